// The writer: turns a tree back into characters in the engine's fixed output form (no
// indentation; line breaks only where a column rule asks for one). It walks the tree
// without recursion, so nesting depth cannot exhaust the stack, and it never emits
// what XML 1.0 cannot hold: C0 controls other than tab, line feed and carriage return
// are dropped and a lone surrogate becomes U+FFFD.
#include "txml.h"
#include "txml_internal.h"

namespace {

// Output is gathered here and handed to the sink a buffer at a time. The writer has no
// effect of its own besides the sink's, so gathering is invisible: the sink sees the
// same units in the same order and the writer stops where the sink first fails.
constexpr int kBufferUnits = 4096;
// Words up to this length are copied without a call.
constexpr int kShortWord = 32;

// Which units of the ASCII range go out unchanged: not C0 controls other than tab, line
// feed and carriage return (dropped), not the terminator, and, when escaping, not the
// four markup characters. Above ASCII only surrogates need a look.
struct PlainUnits {
    unsigned char raw[128] {};
    unsigned char escaped[128] {};
    constexpr PlainUnits()
    {
        for (int c = 0x20; c < 128; ++c)
            raw[c] = escaped[c] = 1;
        raw[0x09] = raw[0x0A] = raw[0x0D] = 1;
        escaped[0x09] = escaped[0x0A] = escaped[0x0D] = 1;
        for (int c : { '&', '<', '>', '"' })
            escaped[c] = 0;
    }
};
constexpr PlainUnits kPlain;

inline bool isPlain(WCHAR u, const unsigned char* ascii)
{
    return u < 128 ? ascii[u] != 0 : static_cast<unsigned>(u - 0xD800) >= 0x800;
}

class Writer {
public:
    Writer(void* context, TxmlCharSink charSink, TxmlRunSink runSink, int column)
        : m_context(context)
        , m_charSink(charSink)
        , m_runSink(runSink)
        , m_column(column)
    {
    }

    int write(TxmlNode* node);

private:
    bool put(WCHAR u)
    {
        if (m_used == kBufferUnits && !flush())
            return false;
        m_buffer[m_used++] = u;
        return true;
    }
    bool putAscii(const char* s)
    {
        for (; *s; ++s) {
            if (!put(static_cast<WCHAR>(*s)))
                return false;
        }
        return true;
    }
    bool flush();
    // Writes s with the XML 1.0 character filter, escaping the four markup characters
    // when asked; *walked (when asked) is the length of s, so it need not be measured
    // again.
    bool putText(const WCHAR* s, bool escape, int* walked = nullptr);
    int putSpecial(const WCHAR* p);
    bool putTagName(const WCHAR* name);
    bool openNode(TxmlNode* node);
    bool closeElement(TxmlNode* element);
    int walk(TxmlNode* node);

    void* m_context;
    TxmlCharSink m_charSink;
    TxmlRunSink m_runSink;
    int m_column;
    int m_used = 0;
    WCHAR m_buffer[kBufferUnits];
};

bool Writer::flush()
{
    const int count = m_used;
    m_used = 0;
    if (count == 0)
        return true;
    if (m_runSink)
        return m_runSink(m_buffer, count, m_context) >= 0;
    for (int i = 0; i < count; ++i) {
        if (m_charSink(m_buffer[i], m_context) < 0)
            return false;
    }
    return true;
}

// A unit that is not plain: a surrogate pair goes out whole, a lone surrogate as
// U+FFFD, a markup character as its reference, a C0 control not at all. The units of s
// it took, or 0 when the sink failed.
int Writer::putSpecial(const WCHAR* p)
{
    const WCHAR u = *p;
    bool ok = true;
    int taken = 1;
    if (u >= 0xD800) {
        if (u <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            ok = put(u) && put(p[1]);
            taken = 2;
        } else {
            ok = put(0xFFFD); // a surrogate without its partner
        }
    } else if (u == '&') {
        ok = putAscii("&amp;");
    } else if (u == '<') {
        ok = putAscii("&lt;");
    } else if (u == '>') {
        ok = putAscii("&gt;");
    } else if (u == '"') {
        ok = putAscii("&quot;");
    } // else a C0 control, dropped
    return ok ? taken : 0;
}

bool Writer::putText(const WCHAR* s, bool escape, int* walked)
{
    const unsigned char* ascii = escape ? kPlain.escaped : kPlain.raw;
    const WCHAR* p = s;
    for (;;) {
        // The common case first: a run of units that go out as they are, copied with
        // the buffer's position in a register.
        WCHAR* out = m_buffer + m_used;
        WCHAR* const limit = m_buffer + kBufferUnits;
        while (out < limit && isPlain(*p, ascii))
            *out++ = *p++;
        m_used = static_cast<int>(out - m_buffer);
        if (out == limit) {
            if (!flush())
                return false;
            continue;
        }
        if (*p == 0)
            break;
        const int taken = putSpecial(p);
        if (taken == 0)
            return false;
        p += taken;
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
    if (!put(quote))
        return false;
    for (const WCHAR* p = name + 1; *p && *p != quote;) {
        if (isPlain(*p, kPlain.escaped)) {
            if (!put(*p++))
                return false;
            continue;
        }
        const int taken = putSpecial(p);
        if (taken == 0)
            return false;
        p += taken;
    }
    return put(quote);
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
        // Most words are short and plain: copied right here while the buffer surely has
        // room; whatever else the word holds goes on through putText from where this
        // copy stopped.
        const WCHAR* p = string;
        if (m_used <= kBufferUnits - kShortWord) {
            WCHAR* out = m_buffer + m_used;
            WCHAR* const limit = out + kShortWord;
            while (out < limit && isPlain(*p, kPlain.escaped))
                *out++ = *p++;
            m_used = static_cast<int>(out - m_buffer);
            if (*p == 0) {
                m_column += static_cast<int>(p - string);
                return true;
            }
        }
        int rest = 0;
        if (!putText(p, true, &rest))
            return false;
        m_column += static_cast<int>(p - string) + rest;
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
    if (!(put('<') && put('/') && putText(name, true, &length) && put('>')))
        return false;
    m_column += length + 3;
    return true;
}

int Writer::write(TxmlNode* node)
{
    const int column = walk(node);
    if (column < 0 || !flush())
        return -1;
    return column;
}

int Writer::walk(TxmlNode* node)
{
    TxmlNode* const stop = node ? node->parent : nullptr;
    TxmlNode* current = node;
    while (current) {
        // Siblings are apart in memory: ask for the one after next while this one is
        // written (the next one was asked for a step ago, so its link is at hand).
        if (TxmlNode* const following = current->next) {
            __builtin_prefetch(following->next);
            __builtin_prefetch(reinterpret_cast<char*>(following) + 64);
        }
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
    Writer writer(context, sink, nullptr, column);
    return writer.write(node);
}

int txmlWriteTreeRuns(TxmlNode* node, void* context, int column, TxmlRunSink sink)
{
    Writer writer(context, nullptr, sink, column);
    return writer.write(node);
}
