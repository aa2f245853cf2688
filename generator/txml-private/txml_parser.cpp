// The parser: reads a document one character at a time from a character source and
// builds the tree. Lenient by design (markup other than elements is kept as elements
// named by the raw markup), but a document that is cut short or malformed is refused
// as a whole: no partial tree ever leaves the parser.
#include "txml.h"
#include "txml_internal.h"

#include <cstring>

namespace {

// Counted in UTF-16 units, not bytes. It must stay well above 4: append() keeps a reserve of four
// units and grows by doubling, so a capacity of 0 could never grow.
constexpr int kInitialBuffer = 64;
// Attribute lookups switch to a hash index once a start tag has this many attributes.
constexpr int kIndexThreshold = 16;

// How a read step leaves the main loop. Ok goes on with the next character. End means the input
// stopped inside a start tag, and finish() then decides and reports. Fail means the problem has
// already been reported, so run() skips finish() and no second message follows.
enum class Step { Ok, End, Fail };

// Character classes of the ASCII range; nothing at or above 127 is white space here.
enum : unsigned char {
    kSpace = 1, // 0x09-0x0D and blank
    kNameEnd = 2, // ends an unquoted attribute name: white space = / > ?
    kValueEnd = 4, // ends an unquoted attribute value: white space = / >
    kEntityChar = 8, // '#' and ASCII letters and digits
};

// Lookup table built at compile time. Classes are bits combined with |=, so one character can
// belong to several of them: '=' ends both names and values.
struct CharClasses {
    unsigned char table[128] {};
    constexpr void add(int c, unsigned char classes) { table[c] |= classes; }
    constexpr CharClasses()
    {
        for (int c = 0x09; c <= 0x0D; ++c)
            add(c, kSpace | kNameEnd | kValueEnd);
        add(' ', kSpace | kNameEnd | kValueEnd);
        add('=', kNameEnd | kValueEnd);
        add('/', kNameEnd | kValueEnd);
        add('>', kNameEnd | kValueEnd);
        // A question mark ends a name but not an unquoted value, so a=x?y reads x?y as the value,
        // while in <a b?> the name is b.
        add('?', kNameEnd);
        add('#', kEntityChar);
        for (int c = '0'; c <= '9'; ++c)
            add(c, kEntityChar);
        for (int c = 'A'; c <= 'Z'; ++c)
            add(c, kEntityChar);
        for (int c = 'a'; c <= 'z'; ++c)
            add(c, kEntityChar);
    }
};
constexpr CharClasses kClasses;

// Takes the raw result of next(). The -1 of an ended input belongs to no class, so a loop that
// runs until some class is met must also test for c < 0, or it would never stop.
inline bool hasClass(int c, unsigned char mask)
{
    return c >= 0 && c < 127 && (kClasses.table[c] & mask) != 0;
}
inline bool isSpace(int c)
{
    return hasClass(c, kSpace);
}

// A growable UTF-16 buffer. Capacity doubles, so collecting a word of any length costs
// linear time.
struct TextBuffer {
    // Owned by the buffer from init() until release(); clear() keeps the block for reuse. After a
    // failed append() data is null and the capacity 0, so neither append() nor text() may be
    // called again.
    WCHAR* data = nullptr;
    int length = 0;
    int capacity = 0;

    bool init()
    {
        data = (WCHAR*)TXML_MALLOC(kInitialBuffer * sizeof(WCHAR));
        capacity = data ? kInitialBuffer : 0;
        return data != nullptr;
    }
    void release()
    {
        TXML_FREE(data);
        data = nullptr;
        length = capacity = 0;
    }
    void clear() { length = 0; }
    // Stores a code point (a pair of units above 0xFFFF); false when growing failed,
    // the buffer is then freed and the failure reported.
    bool append(int codePoint)
    {
        // Four free units cover the largest append, a surrogate pair, plus the terminator that
        // text() writes. With a capacity of 64 the buffer grows to 128 once 61 units are stored.
        if (capacity - length < 4) {
            const int grown = capacity * 2;
            WCHAR* larger = (WCHAR*)TXML_REALLOC(data, grown * sizeof(WCHAR));
            if (!larger) {
                release();
                txmlReportError(u"Unable to expand string buffer to %d bytes!", grown * 2);
                return false;
            }
            data = larger;
            capacity = grown;
        }
        // Splits a code point into a surrogate pair. For 0x1F600 the offset is 0xF600: its upper
        // bits 0x3D give 0xD83D and its low ten bits 0x200 give 0xDE00.
        if (codePoint >= 0x10000) {
            data[length++] = (WCHAR)(0xD800 | ((codePoint - 0x10000) >> 10));
            data[length++] = (WCHAR)(0xDC00 | ((codePoint - 0x10000) & 0x3FF));
        } else {
            data[length++] = (WCHAR)codePoint;
        }
        return true;
    }
    // The collected text, terminated (append always leaves room for the terminator).
    const WCHAR* text()
    {
        data[length] = 0;
        return data;
    }
    // A node named by, or holding, the collected text.
    TxmlNode* newNode(TxmlNode* parent, int kind) { return txmlNewStringNode(parent, kind, data, length); }
    TxmlNode* newText(TxmlNode* parent, int whitespace)
    {
        // The flag is set after creation because txmlNewStringNode() zeroes the node and takes no
        // whitespace argument.
        TxmlNode* node = newNode(parent, TXML_TEXT);
        if (node)
            node->value.text.whitespace = whitespace;
        return node;
    }
    // Exact comparison, not a prefix test: the final check refuses collected text longer than the
    // literal. readTag() relies on this to recognise an opening at the very character that
    // completes it.
    bool is(const char* ascii) const
    {
        int i = 0;
        for (; ascii[i]; ++i) {
            if (i >= length || data[i] != (WCHAR)ascii[i])
                return false;
        }
        return i == length;
    }
    bool endsWith(const char* ascii) const
    {
        const int n = (int)strlen(ascii);
        if (length < n)
            return false;
        for (int i = 0; i < n; ++i) {
            if (data[length - n + i] != (WCHAR)ascii[i])
                return false;
        }
        return true;
    }
};

// Xor, then multiply, one UTF-16 unit at a time in the manner of FNV-1a. The unsigned arithmetic
// is meant to wrap; callers reduce the result with the table's mask.
unsigned hashName(const WCHAR* s)
{
    unsigned h = 2166136261u;
    for (; *s; ++s)
        h = (h ^ *s) * 16777619u;
    return h;
}

// Open-addressing index of one start tag's attributes by name, so that a tag with many
// attributes is read in linear time.
struct AttributeIndex {
    // Positions are stored rather than pointers because txmlAppendAttribute() may move the
    // attribute array when it grows. The table size is a power of two, so mask, which is size - 1,
    // can replace a modulo.
    int* slots = nullptr; // attribute index + 1, 0 for an empty slot
    int mask = 0;

    ~AttributeIndex() { TXML_FREE(slots); }

    int find(const TxmlNode* element, const WCHAR* name) const
    {
        const TxmlAttribute* attributes = element->value.element.attributes;
        // Below the threshold no table exists and a plain scan of the few attributes is enough.
        if (!slots) {
            for (int i = 0; i < element->value.element.attributeCount; ++i) {
                if (txmlEqual(attributes[i].name, name))
                    return i;
            }
            return -1;
        }
        // Linear probing that wraps at the end of the table. It ends on a match or an empty slot,
        // and an empty slot always exists because added() keeps the table at most half full.
        for (unsigned s = hashName(name) & mask;; s = (s + 1) & mask) {
            if (slots[s] == 0)
                return -1;
            if (txmlEqual(attributes[slots[s] - 1].name, name))
                return slots[s] - 1;
        }
    }
    // Called after each append; false when the index could not be (re)built.
    bool added(const TxmlNode* element)
    {
        const int count = element->value.element.attributeCount;
        if (count < kIndexThreshold)
            return true;
        // The first build happens at 16 attributes with 64 slots. The 33rd attribute makes 66 > 64
        // and rebuilds with 256 slots, the first doubling of 64 that reaches 4 * 33 = 132.
        if (!slots || count * 2 > mask + 1)
            return rebuild(element);
        insert(element, count - 1);
        return true;
    }

private:
    // Does not look for an equal name. The caller has already run find() and appends only names
    // that are not there yet, so each name takes one slot.
    void insert(const TxmlNode* element, int index)
    {
        unsigned s = hashName(element->value.element.attributes[index].name) & mask;
        while (slots[s] != 0)
            s = (s + 1) & mask;
        slots[s] = index + 1;
    }
    bool rebuild(const TxmlNode* element)
    {
        const int count = element->value.element.attributeCount;
        int size = 64;
        while (size < count * 4)
            size *= 2;
        TXML_FREE(slots);
        slots = (int*)TXML_MALLOC(size * sizeof(int));
        if (!slots)
            return false;
        memset(slots, 0, size * sizeof(int));
        mask = size - 1;
        for (int i = 0; i < count; ++i)
            insert(element, i);
        return true;
    }
};

// Every node is attached to the tree as soon as it is created, under the open element or the
// holder. A failing step therefore just returns: discardAll() frees whatever was built, including
// a half-read start tag. A parser object serves one run().
class Parser {
public:
    Parser(void* context, TxmlCharSource source)
        : m_context(context)
        , m_source(source)
    {
    }

    TxmlNode* run();

private:
    // Returns the next code point, or -1 for good once the input has ended: m_atEnd keeps the
    // source from being called again. Characters cannot be pushed back, so a reader that stops at
    // a delimiter has consumed it and must pass it on or handle it itself.
    int next()
    {
        if (m_atEnd)
            return -1;
        const int c = m_source(m_context, &m_state);
        if (c >= 0 && c <= 0x10FFFF)
            return c;
        m_atEnd = true;
        if (m_state == TXML_ENCODING_ERROR || c > 0x10FFFF) {
            // Remembered beyond this call because the readers see only -1, the same as a normal
            // end. finish() checks the flag and refuses the document even if its elements were
            // closed.
            m_codingError = true;
            txmlReportError(u"Coding error in the input under parent <%ls>!", parentName());
        }
        return -1;
    }
    // The end of the input inside a construct that needs more: the construct's message,
    // unless a coding error was already reported.
    Step earlyEnd(const WCHAR* message)
    {
        if (!m_codingError)
            txmlReportError(message);
        return Step::Fail;
    }
    const WCHAR* parentName() const
    {
        return m_parent && m_parent->value.element.name ? m_parent->value.element.name : u"null";
    }
    TxmlNode* attachPoint() { return m_parent ? m_parent : m_holder; }

    Step readTag();
    Step readComment();
    Step readCdata();
    Step readProcessingInstruction();
    Step readDeclaration(int c);
    Step readEndTag(int c);
    Step readStartTag(int c);
    // '>', '/' or '?' that ended the tag, -1 at the end of the input, -2 on an error.
    int readAttributes(TxmlNode* element);
    int endAttributes(TxmlNode* element, int ending);
    int readEntity();
    bool appendEntity(TextBuffer& buffer);
    TxmlNode* finish();
    void discardAll();

    void* m_context;
    TxmlCharSource m_source;
    // Handed to the source by address on each call, so the source can change it. next() also looks
    // for TXML_ENCODING_ERROR in it after a negative result.
    int m_state = TXML_ENCODING_UTF8;
    bool m_atEnd = false;
    bool m_codingError = false;
    TextBuffer m_text;
    // Nodes made while no element is open hang here, so that none is lost; only the
    // document's topmost node leaves it.
    TxmlNode* m_holder = nullptr;
    // The innermost open element, or null at the top level. It is never set to m_holder, so error
    // messages name no holder, and text outside an open element is dropped instead of stored.
    TxmlNode* m_parent = nullptr;
};

// Reads what follows '&' up to and including ';' and returns the code point, or -1 after reporting
// the reason. Numeric references are computed here; names are resolved by the registered
// callbacks.
int Parser::readEntity()
{
    WCHAR name[64];
    int length = 0;
    int c;
    for (;;) {
        c = next();
        if (!hasClass(c, kEntityChar))
            break;
        // 63 characters plus the terminator fill the array. On leaving here c is still an entity
        // character and not ';', so the check after the loop refuses the reference.
        if (length == 63) {
            txmlReportError(u"Entity name too long under parent <%ls>!", parentName());
            break;
        }
        name[length++] = (WCHAR)c;
    }
    name[length] = 0;
    if (c != ';') {
        txmlReportError(u"Character entity \"%ls\" not terminated under parent <%ls>!", name, parentName());
        return -1;
    }
    int codePoint = -1;
    // "#65" is read as decimal and "#x41" as hexadecimal, 4 * 16 + 1; both give 65. Without any
    // digit the value stays 0, which the control character test at the end refuses.
    if (name[0] == '#') {
        const bool hex = name[1] == 'x';
        long value = 0;
        bool outOfRange = false;
        for (const WCHAR* p = name + (hex ? 2 : 1);; ++p) {
            int digit;
            if (*p >= '0' && *p <= '9')
                digit = *p - '0';
            else if (hex && *p >= 'a' && *p <= 'f')
                digit = *p - 'a' + 10;
            else if (hex && *p >= 'A' && *p <= 'F')
                digit = *p - 'A' + 10;
            else
                break;
            // Once the value has passed 0x10FFFF it is no longer extended, so a long run of digits
            // cannot overflow it.
            if (!outOfRange)
                value = value * (hex ? 16 : 10) + digit;
            if (value > 0x10FFFF)
                outOfRange = true;
        }
        // Surrogates are not characters of their own; TextBuffer::append() creates them in pairs
        // from code points above 0xFFFF.
        if (outOfRange || (value >= 0xD800 && value <= 0xDFFF)) {
            txmlReportError(u"Character reference \"%ls;\" out of range under parent <%ls>!", name, parentName());
            return -1;
        }
        codePoint = (int)value;
    } else {
        // The callbacks are asked in table order and the first non-negative answer wins; empty
        // entries count as no answer.
        for (TxmlEntityCallback callback : g_txmlEntityCallbacks) {
            codePoint = callback ? callback(name) : -1;
            if (codePoint >= 0)
                break;
        }
        if (codePoint < 0) {
            txmlReportError(u"Entity name \"%ls;\" not supported under parent <%ls>!", name, parentName());
            return -1;
        }
    }
    if (codePoint < 0x20 && codePoint != 0x09 && codePoint != 0x0A && codePoint != 0x0D) {
        txmlReportError(u"Bad control character 0x%02x under parent <%ls> not allowed by XML standard!", codePoint,
                        parentName());
        return -1;
    }
    return codePoint;
}

// Both ways to fail have reported their reason by the time this returns false, so callers only
// have to stop.
bool Parser::appendEntity(TextBuffer& buffer)
{
    const int codePoint = readEntity();
    return codePoint >= 0 && buffer.append(codePoint);
}

// Entered with "!--" already collected. The comment becomes a childless element named by its raw
// text, and m_parent stays as it is, so what follows is added beside the comment and not below it.
Step Parser::readComment()
{
    for (;;) {
        const int c = next();
        if (c < 0)
            return earlyEnd(u"Early EOF in comment node!");
        const int n = m_text.length;
        if (c == '>' && n > 4 && m_text.data[n - 1] == '-' && m_text.data[n - 2] == '-' && m_text.data[n - 3] != '-')
            break;
        if (!m_text.append(c))
            return Step::Fail;
    }
    if (!m_text.newNode(attachPoint(), TXML_ELEMENT)) {
        txmlReportError(u"Unable to add comment node to parent <%ls>!", parentName());
        return Step::Fail;
    }
    return Step::Ok;
}

// Entered with "![CDATA[" collected. Entities are not expanded, and a '>' counts as the end only
// right after "]]": <![CDATA[a>b]]> becomes an element named ![CDATA[a>b]].
Step Parser::readCdata()
{
    for (;;) {
        const int c = next();
        if (c < 0)
            return earlyEnd(u"Early EOF in CDATA node!");
        if (c == '>' && m_text.endsWith("]]"))
            break;
        if (!m_text.append(c))
            return Step::Fail;
    }
    if (!m_text.newNode(attachPoint(), TXML_ELEMENT)) {
        txmlReportError(u"Unable to add CDATA node to parent <%ls>!", parentName());
        return Step::Fail;
    }
    return Step::Ok;
}

Step Parser::readProcessingInstruction()
{
    for (;;) {
        const int c = next();
        if (c < 0)
            return earlyEnd(u"Early EOF in processing instruction node!");
        if (c == '>' && m_text.endsWith("?"))
            break;
        if (!m_text.append(c))
            return Step::Fail;
    }
    TxmlNode* node = m_text.newNode(attachPoint(), TXML_ELEMENT);
    if (!node) {
        txmlReportError(u"Unable to add processing instruction node to parent <%ls>!", u"null");
        return Step::Fail;
    }
    // The instruction becomes the open element, so the nodes after it turn into its children.
    // After a leading <?xml ...?> the root element hangs below that node, and finish() accepts
    // that it is never closed.
    m_parent = node;
    return Step::Ok;
}

// c is the character that ended the name in readTag(). It is not in m_text yet, so the loop starts
// with it; the blank after "!DOCTYPE" is kept this way. A '>' that comes from an entity does not
// end the declaration, since only the raw character is tested.
Step Parser::readDeclaration(int c)
{
    while (c != '>') {
        if (c < 0)
            return earlyEnd(u"Early EOF in declaration node!");
        if (c == '&') {
            if (!appendEntity(m_text))
                return Step::Fail;
        } else if (!m_text.append(c)) {
            return Step::Fail;
        }
        c = next();
    }
    TxmlNode* node = m_text.newNode(attachPoint(), TXML_ELEMENT);
    if (!node) {
        txmlReportError(u"Unable to add declaration node to parent <%ls>!", parentName());
        return Step::Fail;
    }
    m_parent = node;
    return Step::Ok;
}

Step Parser::readEndTag(int c)
{
    // The collected text still begins with '/', which the + 1 skips for the comparison.
    if (!m_parent || !txmlEqual(m_text.text() + 1, m_parent->value.element.name)) {
        txmlReportError(u"Mismatched close tag <%ls> under parent <%ls>!", m_text.text(), parentName());
        return Step::Fail;
    }
    while (c >= 0 && c != '>')
        c = next();
    // Going up from a topmost element gives null rather than the holder, which keeps the rule that
    // m_parent never points to it.
    m_parent = m_parent->parent == m_holder ? nullptr : m_parent->parent;
    return Step::Ok;
}

// c is the delimiter after the name: white space leads to the attributes, '/' must be followed
// directly by '>', and a plain '>' is used as the ending unchanged. Only an ending of '/' leaves
// the element closed.
Step Parser::readStartTag(int c)
{
    TxmlNode* element = m_text.newNode(attachPoint(), TXML_ELEMENT);
    if (!element) {
        txmlReportError(u"Unable to add element node to parent <%ls>!", parentName());
        return Step::Fail;
    }
    int ending = c;
    if (isSpace(c)) {
        ending = readAttributes(element);
        if (ending == -2)
            return Step::Fail;
    } else if (c == '/') {
        const int after = next();
        if (after >= 0 && after != '>') {
            txmlReportError(u"Expected > but got '%c' instead for element <%ls/>!", after, element->value.element.name);
            return Step::Fail;
        }
        ending = after < 0 ? -1 : '/';
    }
    if (ending != '/')
        m_parent = element;
    // Cut short inside the tag: the element stays open, which the end of input refuses.
    return ending < 0 ? Step::End : Step::Ok;
}

Step Parser::readTag()
{
    m_text.clear();
    int c;
    bool markup = false; // the name began with '?' or '!'
    for (;;) {
        c = next();
        // A '/' ends the name only after something has been collected. As the first character it
        // is stored, which is how </a> arrives below as "/a" and is taken for an end tag.
        if (c < 0 || isSpace(c) || c == '>' || (c == '/' && m_text.length > 0))
            break;
        if (c == '&') {
            if (!appendEntity(m_text))
                return Step::Fail;
        } else if (!m_text.append(c)) {
            return Step::Fail;
        }
        if (m_text.length == 1)
            markup = m_text.data[0] == '?' || m_text.data[0] == '!';
        // The openings are tested after each character because comments, CDATA and instructions
        // may contain blanks and '>', which would otherwise end the name. The longest of them,
        // "![CDATA[", has 8 units, so longer names skip the tests.
        if (markup && m_text.length <= 8) {
            if (m_text.is("!--"))
                return readComment();
            if (m_text.is("![CDATA["))
                return readCdata();
            if (m_text.is("?"))
                return readProcessingInstruction();
        }
    }
    if (m_text.length > 0 && m_text.data[0] == '?')
        return readProcessingInstruction();
    if (m_text.length > 0 && m_text.data[0] == '!')
        return readDeclaration(c);
    if (m_text.length > 0 && m_text.data[0] == '/')
        return readEndTag(c);
    return readStartTag(c);
}

// Called after a '/' or '?' that must be followed directly by '>'. Returns that same character
// when it is, otherwise the -1 or -2 that readAttributes() passes on.
int Parser::endAttributes(TxmlNode* element, int ending)
{
    const int c = next();
    if (c == '>')
        return ending;
    if (c < 0)
        return -1;
    txmlReportError(u"Expected '>' after '%c' for element %ls, but got '%c'!", ending, element->value.element.name, c);
    return -2;
}

int Parser::readAttributes(TxmlNode* element)
{
    // Separate from m_text, and reused for all attributes of the tag. The loop is left only by
    // break, so both buffers are released at the one exit below.
    TextBuffer name;
    TextBuffer value;
    if (!name.init()) {
        txmlReportError(u"Unable to allocate memory for name!");
        return -2;
    }
    if (!value.init()) {
        name.release();
        txmlReportError(u"Unable to allocate memory for value!");
        return -2;
    }
    AttributeIndex index;
    int result;
    for (;;) {
        int c = next();
        if (c < 0) {
            result = -1;
            break;
        }
        if (isSpace(c))
            continue;
        if (c == '/' || c == '?') {
            result = endAttributes(element, c);
            break;
        }
        if (c == '>') {
            result = '>';
            break;
        }

        name.clear();
        bool ok = true;
        if (c == '"' || c == '\'') {
            const int quote = c;
            // The quotes stay part of a quoted name. The closing one is appended before the test
            // ends the loop, so "x y" is stored with both its quotes.
            ok = name.append(c);
            while (ok) {
                c = next();
                if (c < 0)
                    break;
                ok = c == '&' ? appendEntity(name) : name.append(c);
                if (c == quote)
                    break;
            }
        } else {
            while (ok) {
                ok = c == '&' ? appendEntity(name) : name.append(c);
                c = next();
                if (c < 0 || hasClass(c, kNameEnd))
                    break;
            }
        }
        if (!ok) {
            result = -2;
            break;
        }

        const int existing = index.find(element, name.text());
        // A name may come again only while it has no value: a a="x" is accepted and ends with one
        // attribute, whereas a="" a="x" is refused, because an empty value is a string and not
        // null.
        if (existing >= 0 && element->value.element.attributes[existing].value) {
            txmlReportError(u"Attribute '%ls' written twice in element %ls!", name.text(), element->value.element.name);
            result = -2;
            break;
        }

        WCHAR* valueCopy = nullptr;
        bool valueGiven = false;
        if (c == '=') {
            c = next();
            if (c < 0) {
                txmlReportError(u"Missing value for attribute '%ls' in element %ls!", name.text(),
                                element->value.element.name);
                result = -2;
                break;
            }
            value.clear();
            if (c == '"' || c == '\'') {
                const int quote = c;
                while (ok) {
                    c = next();
                    if (c < 0 || c == quote)
                        break;
                    // An entity leaves c at '&', so the character it produces is never compared
                    // with the quote: "a&#34;b" gives a"b and does not end early.
                    ok = c == '&' ? appendEntity(value) : value.append(c);
                }
            } else {
                ok = value.append(c);
                while (ok) {
                    c = next();
                    if (c < 0 || hasClass(c, kValueEnd))
                        break;
                    ok = c == '&' ? appendEntity(value) : value.append(c);
                }
            }
            if (!ok) {
                result = -2;
                break;
            }
            valueGiven = true;
            valueCopy = txmlCopyText(value.text());
        }

        // A null copy is a failure only when a value was written; an attribute without one is
        // stored with a null value.
        bool stored = !valueGiven || valueCopy;
        if (stored && existing >= 0) {
            // Written first without a value: the later value fills it in.
            element->value.element.attributes[existing].value = valueCopy;
        } else if (stored) {
            WCHAR* nameCopy = txmlCopyText(name.text());
            if (nameCopy && txmlAppendAttribute(element, nameCopy, valueCopy)) {
                // From here on the element owns both strings. If the index cannot be built they
                // must not be freed here, as discardAll() frees them with the element.
                stored = index.added(element);
            } else {
                TXML_FREE(nameCopy);
                TXML_FREE(valueCopy);
                stored = false;
            }
        }
        if (!stored) {
            txmlReportError(u"Unable to allocate memory for attribute '%ls' in element %ls!", name.text(),
                            element->value.element.name);
            result = -2;
            break;
        }

        // An unquoted name or value has already consumed its delimiter, so the end of the tag must
        // be handled here; the next round would read past it. After a quoted value c is the quote
        // and the loop goes on.
        if (c == '/' || c == '?') {
            result = endAttributes(element, c);
            break;
        }
        if (c == '>') {
            result = '>';
            break;
        }
    }
    name.release();
    value.release();
    return result;
}

void Parser::discardAll()
{
    txmlDestroyNode(m_holder);
    m_holder = nullptr;
    m_parent = nullptr;
}

// Reaches the result from the element still open at the end: for <?xml ...?><a/> that is the
// instruction, which is returned with a below it. With nothing open the result is null.
TxmlNode* Parser::finish()
{
    if (m_codingError)
        return nullptr;
    if (!m_parent)
        return nullptr;
    // Processing instructions and declarations are never closed; any other element
    // still open means the document was cut short.
    for (TxmlNode* open = m_parent; open != m_holder; open = open->parent) {
        const WCHAR* name = open->value.element.name;
        if (name[0] != '?' && name[0] != '!') {
            txmlReportError(u"Early EOF: element <%ls> not closed!", name);
            return nullptr;
        }
    }
    TxmlNode* top = m_parent;
    while (top->parent != m_holder)
        top = top->parent;
    // Must come before discardAll(), which destroys everything still below the holder. Unlinking
    // takes the tree out of it, while comments and other topmost nodes beside it are freed.
    txmlUnlinkNode(top);
    return top;
}

// Splits text into one node per word, each flagged when white space came before it. <a>one two</a>
// gives "one" with 0 and "two" with 1. White space from an entity does not split, as it is
// appended to the word.
TxmlNode* Parser::run()
{
    m_holder = txmlNewNode(nullptr, TXML_ELEMENT);
    if (!m_holder || !m_text.init()) {
        TXML_FREE(m_holder);
        txmlReportError(u"Unable to allocate string buffer!");
        return nullptr;
    }
    int whitespace = 0;
    Step step = Step::Ok;
    for (;;) {
        const int c = next();
        if (c < 0)
            break;
        const bool space = isSpace(c);
        if ((c == '<' || space) && m_text.length > 0) {
            if (m_parent && !m_text.newText(m_parent, whitespace)) {
                txmlReportError(u"Unable to add value node of type %s to parent <%ls>!", u"TXML_TEXT", parentName());
                step = Step::Fail;
                break;
            }
            m_text.clear();
            whitespace = space ? 1 : 0;
        } else if (space) {
            whitespace = 1;
        }
        if (c == '<') {
            // White space directly before a tag has no word to carry its flag, so an empty text
            // node records it: in <a>one <b/></a> such a node stands between "one" and b.
            if (whitespace && m_parent && !txmlNewText(m_parent, 1, u"")) {
                txmlReportError(u"Unable to add value node of type %s to parent <%ls>!", u"TXML_TEXT", parentName());
                step = Step::Fail;
                break;
            }
            whitespace = 0;
            step = readTag();
            if (step != Step::Ok)
                break;
            m_text.clear(); // the tag's name is not text
        } else if (c == '&') {
            if (!appendEntity(m_text)) {
                step = Step::Fail;
                break;
            }
        } else if (!space && !m_text.append(c)) {
            step = Step::Fail;
            break;
        }
    }
    m_text.release();
    // Step::End still goes through finish(), which finds the unclosed element and reports it.
    TxmlNode* top = step == Step::Fail ? nullptr : finish();
    discardAll();
    return top;
}

} // namespace

// The returned tree belongs to the caller, to be freed with txmlDestroyNode(); null means the
// document was refused.
TxmlNode* txmlLoadData(void* context, TxmlCharSource source)
{
    Parser parser(context, source);
    return parser.run();
}
