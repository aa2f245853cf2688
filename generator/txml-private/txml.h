// txml: the framework's small XML engine. A tree of TxmlNode, a lenient parser that
// reads one character at a time from a callback, and a writer with a fixed output form.
// Names and text are UTF-16; every node, string and array comes from os_malloc.
#pragma once

#include <windows.h>

#define TXML_ELEMENT 0
#define TXML_TEXT 4

// Encoding state of a character source: the parser starts it at TXML_ENCODING_UTF8 and
// passes it on every call. A source that meets undecodable input sets
// TXML_ENCODING_ERROR before it answers -1, so the parser can tell a coding error from
// the end of the input.
#define TXML_ENCODING_UTF8 0
#define TXML_ENCODING_UTF16BE 1
#define TXML_ENCODING_UTF16LE 2
#define TXML_ENCODING_ERROR 3

// Text wraps at this column when the writer places blanks and attributes.
#define TXML_WRAP_COLUMN 72

struct TxmlAttribute {
    WCHAR* name;
    WCHAR* value; // null for an attribute written without a value
};

struct TxmlNode {
    INT kind; // TXML_ELEMENT or TXML_TEXT
    TxmlNode* next;
    TxmlNode* previous;
    TxmlNode* parent;
    TxmlNode* firstChild;
    TxmlNode* lastChild;
    union {
        struct {
            WCHAR* name;
            INT attributeCount;
            TxmlAttribute* attributes;
        } element;
        struct {
            INT whitespace; // 1 when white space came before the word
            WCHAR* string;
        } text;
    } value;
};

// Character source: the next code point, or -1 at the end of the input or on an error.
typedef int (*TxmlCharSource)(void* context, int* encodingState);
// Character sink: 0, or a negative value when the character could not be written.
typedef int (*TxmlCharSink)(int c, void* context);
// Run sink: takes count UTF-16 units at once and must leave exactly what count calls of
// the matching character sink, one per unit in order, would leave, stopping where that
// sink would first have failed. 0, or a negative value on that failure.
typedef int (*TxmlRunSink)(const WCHAR* units, int count, void* context);
// Receives every message of the engine.
typedef void (*TxmlErrorHandler)(const WCHAR* message);
// Resolves a named entity to its code point, or -1.
typedef int (*TxmlEntityCallback)(const WCHAR* name);

extern TxmlErrorHandler g_txmlErrorHandler;
#define TXML_ENTITY_CALLBACK_COUNT 1
extern TxmlEntityCallback g_txmlEntityCallbacks[TXML_ENTITY_CALLBACK_COUNT];

// Tree operations.
TxmlNode* txmlNewNode(TxmlNode* parent, int kind);
TxmlNode* txmlAddElement(TxmlNode* parent, const WCHAR* name);
TxmlNode* txmlNewText(TxmlNode* parent, int whitespace, const WCHAR* text);
void txmlUnlinkNode(TxmlNode* node);
void txmlDestroyNode(TxmlNode* node);
TxmlNode* txmlNextInTree(TxmlNode* node, TxmlNode* top, BOOL descend);
TxmlNode* txmlFindNamedElement(TxmlNode* node, TxmlNode* top, const WCHAR* name);
const WCHAR* txmlAttributeValue(const TxmlNode* element, const WCHAR* name);
void txmlPutAttribute(TxmlNode* element, const WCHAR* name, const WCHAR* value);
int txmlDropAttribute(TxmlNode* element, const WCHAR* name);
WCHAR* txmlCopyText(const WCHAR* text);

// The named-entity table's lookup (the one entry of g_txmlEntityCallbacks).
int txmlEntityValue(const WCHAR* name);

// Reads a whole document; the topmost node of the tree, or null.
TxmlNode* txmlLoadData(void* context, TxmlCharSource source);
// Writes node and its following siblings with their subtrees; the column after the
// last character, or -1 when the sink failed.
int txmlWriteTree(TxmlNode* node, void* context, int column, TxmlCharSink sink);
// The same output handed over in runs of units rather than one character per call.
int txmlWriteTreeRuns(TxmlNode* node, void* context, int column, TxmlRunSink sink);

// Formats a message (printf style, "%ls" for UTF-16 strings, "%c" for characters) and
// hands it to g_txmlErrorHandler.
void txmlReportError(const WCHAR* format, ...);
