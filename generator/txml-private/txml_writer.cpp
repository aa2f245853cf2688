// The writer: turns a tree back into characters in the engine's fixed output form (no
// indentation; line breaks only where a column rule asks for one). It walks the tree
// without recursion, so nesting depth cannot exhaust the stack, and it never emits
// what XML 1.0 cannot hold: C0 controls other than tab, line feed and carriage return
// are dropped and a lone surrogate becomes U+FFFD.
#include "txml.h"
#include "txml_internal.h"

namespace {

class Writer {
public:
    Writer(void* context, TxmlCharSink sink, int column)
        : m_context(context)
        , m_sink(sink)
        , m_column(column)
    {
    }

    int write(TxmlNode* node);

private:
    bool put(int c) { return m_sink(c, m_context) >= 0; }
    bool putAscii(const char* s)
    {
        for (; *s; ++s) {
            if (!put(*s))
                return false;
        }
        return true;
    }
    // Writes s with the XML 1.0 character filter, escaping the four markup characters
    // when asked. Stops at the end of s or, when `until` is not 0, before that unit;
    // *walked (when asked) is the number of units passed, so s need not be measured again.
    bool putText(const WCHAR* s, bool escape, WCHAR until = 0, int* walked = nullptr);
    bool putTagName(const WCHAR* name);
    bool openNode(TxmlNode* node);
    bool closeElement(TxmlNode* element);

    void* m_context;
    TxmlCharSink m_sink;
    int m_column;
};

// What the writer does with each unit: pass it, escape it (markup characters), drop it
// (C0 controls), or look at its partner (surrogates).
constexpr unsigned char kPass = 0;
constexpr unsigned char kEscape = 1;
constexpr unsigned char kDrop = 2;
constexpr unsigned char kSurrogate = 3;

struct AsciiActions {
    unsigned char table[128] {};
    constexpr AsciiActions()
    {
        for (int c = 0; c < 0x20; ++c)
            table[c] = kDrop;
        table[0x09] = table[0x0A] = table[0x0D] = kPass;
        for (int c : { '&', '<', '>', '"' })
            table[c] = kEscape;
    }
};
constexpr AsciiActions kAscii;

bool Writer::putText(const WCHAR* s, bool escape, WCHAR until, int* walked)
{
    const WCHAR* p = s;
    for (; *p && *p != until; ++p) {
        const WCHAR u = *p;
        // The common case first: a character that goes out as it is.
        const unsigned char action = u < 128 ? kAscii.table[u] : (u >= 0xD800 && u <= 0xDFFF) ? kSurrogate : kPass;
        if (action == kPass || (action == kEscape && !escape)) {
            if (!put(u))
                return false;
            continue;
        }
        bool ok = true;
        if (action == kDrop) {
            continue;
        } else if (u >= 0xD800 && u <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            ok = put(u) && put(p[1]);
            ++p;
        } else if (action == kSurrogate) {
            ok = put(0xFFFD); // a surrogate without its partner
        } else if (u == '&') {
            ok = putAscii("&amp;");
        } else if (u == '<') {
            ok = putAscii("&lt;");
        } else if (u == '>') {
            ok = putAscii("&gt;");
        } else {
            ok = putAscii("&quot;");
        }
        if (!ok)
            return false;
    }
    if (walked)
        *walked = static_cast<int>(p - s);
    return true;
}

// A quoted name is written as its quote, the escaped characters up to the matching
// quote, and the quote; any other name unchanged.
bool Writer::putTagName(const WCHAR* name)
{
    if (name[0] != '"' && name[0] != '\'')
        return putText(name, false);
    const WCHAR quote = name[0];
    return put(quote) && putText(name + 1, true, quote) && put(quote);
}

bool Writer::openNode(TxmlNode* node)
{
    if (node->kind == TXML_TEXT) {
        const WCHAR* string = node->value.text.string ? node->value.text.string : u"";
        if (node->value.text.whitespace && m_column > 0) {
            if (m_column > TXML_WRAP_COLUMN) {
                if (!put('\n'))
                    return false;
                m_column = 0;
            } else {
                if (!put(' '))
                    return false;
                m_column += 1;
            }
        }
        int length = 0;
        if (!putText(string, true, 0, &length))
            return false;
        m_column += length;
        return true;
    }

    const WCHAR* name = node->value.element.name ? node->value.element.name : u"";
    if (!put('<'))
        return false;
    if (name[0] == '?' || txmlStartsWith(name, "!--") || txmlStartsWith(name, "![CDATA[")) {
        if (!putText(name, false))
            return false;
        // The declaration forces the next whitespace-led text onto a new line.
        if (txmlStartsWith(name, "?xml"))
            m_column = TXML_WRAP_COLUMN;
    } else if (!putTagName(name)) {
        return false;
    }
    m_column += txmlLength(name) + 1;

    for (int i = 0; i < node->value.element.attributeCount; ++i) {
        const TxmlAttribute& attribute = node->value.element.attributes[i];
        int width = txmlLength(attribute.name);
        if (attribute.value)
            width += txmlLength(attribute.value) + 3;
        if (m_column + width > TXML_WRAP_COLUMN) {
            if (!put('\n'))
                return false;
            m_column = 0;
        } else {
            if (!put(' '))
                return false;
            m_column += 1;
        }
        if (!putTagName(attribute.name))
            return false;
        if (attribute.value && !(put('=') && put('"') && putText(attribute.value, true) && put('"')))
            return false;
        m_column += width;
    }

    if (node->firstChild) {
        if (!put('>'))
            return false;
        m_column += 1;
    } else if (name[0] == '!' || name[0] == '?') {
        if (!put('>'))
            return false;
        m_column += 1;
    } else {
        if (!putAscii(" />"))
            return false;
        m_column += 3;
    }
    return true;
}

bool Writer::closeElement(TxmlNode* element)
{
    const WCHAR* name = element->value.element.name ? element->value.element.name : u"";
    if (name[0] == '!' || name[0] == '?')
        return true;
    int length = 0;
    if (!(put('<') && put('/') && putText(name, true, 0, &length) && put('>')))
        return false;
    m_column += length + 3;
    return true;
}

int Writer::write(TxmlNode* node)
{
    TxmlNode* const stop = node ? node->parent : nullptr;
    TxmlNode* current = node;
    while (current) {
        if (!openNode(current))
            return -1;
        if (current->kind == TXML_ELEMENT && current->firstChild) {
            current = current->firstChild;
            continue;
        }
        // Done with current: on to its next sibling, closing each element we climb out of.
        while (!current->next) {
            current = current->parent;
            if (current == stop)
                return m_column;
            if (!closeElement(current))
                return -1;
        }
        current = current->next;
    }
    return m_column;
}

} // namespace

int txmlWriteTree(TxmlNode* node, void* context, int column, TxmlCharSink sink)
{
    Writer writer(context, sink, column);
    return writer.write(node);
}
