// Internal to the XML documents: their log lines (source file "xmlfile", no module)
// and helpers shared by documents, nodes and child lists.
#pragma once

#include "platform.h"
#include "txml.h"

#define XML_LOG(level, ...)                                                                  \
    do {                                                                                     \
        if (log_isEnabled((level).number)) {                                                 \
            LogRecord xmlLogRecord_("xmlfile", __LINE__, (level).text, GetTickCount());      \
            log_write(&xmlLogRecord_, __VA_ARGS__);                                          \
        }                                                                                    \
    } while (0)

namespace tamrix {

// The sized text output of the framework's getters: copies text when it fits (the rest
// of the buffer zero-filled, the last unit 0); otherwise sets *size to the length plus
// 1, logs `message` at DEBUG and answers FALSE. A null buffer counts as no room.
BOOL xmlCopySizedText(const WCHAR* text, WCHAR* buffer, DWORD* size, const WCHAR* message);

// Element children: direct children of element kind whose name does not begin "!--".
bool xmlIsElementChild(const TxmlNode* node);
int xmlCountElementChildren(const TxmlNode* element);

// Storage of elements that a child list unlinked from their document: kept until the
// document's tree is destroyed, since node objects may still stand for them.
void xmlKeepDetached(const TxmlNode* document, TxmlNode* element);
void xmlFreeDetached(const TxmlNode* document);

} // namespace tamrix
