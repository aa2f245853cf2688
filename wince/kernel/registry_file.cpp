// REGEDIT4 reader and writer for registry.reg.
#include "registry_file.h"

#include <cstdio>

#include <wince/codepage.h>
#include <wince/hex_digit.h>
#include <wince/registry.h>

namespace wince::kernel::reg {

namespace {

std::string_view trim(std::string_view text)
{
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos)
        return {};
    size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// 1 to 8 hex digits, nothing else.
bool parseHexNumber(std::string_view text, DWORD& out)
{
    if (text.empty() || text.size() > 8)
        return false;
    out = 0;
    for (char c : text) {
        int digit = wince::hexDigit(c);
        if (digit < 0)
            return false;
        out = (out << 4) | static_cast<DWORD>(digit);
    }
    return true;
}

bool decodeUtf8(std::string_view bytes, std::u16string& out)
{
    bool replaced = false;
    return codepage::toWide(CP_UTF8, bytes, out, &replaced) && !replaced;
}

void appendUtf16(std::vector<BYTE>& out, std::u16string_view text)
{
    for (char16_t c : text) {
        out.push_back(static_cast<BYTE>(c & 0xFF));
        out.push_back(static_cast<BYTE>(c >> 8));
    }
}

class Parser {
public:
    Parser(Tree& tree, ParseError& error)
        : m_tree(tree)
        , m_error(error)
    {
    }

    bool run(std::string_view text)
    {
        if (text.substr(0, 3) == "\xEF\xBB\xBF")
            text.remove_prefix(3);
        bool sawSignature = false;
        size_t next = 0;
        size_t physical = 0;
        while (next < text.size()) {
            std::string line = readLine(text, next, physical);
            m_line = physical;
            std::string_view body = trim(line);
            if (!sawSignature) {
                if (body.empty())
                    continue;
                if (body != "REGEDIT4")
                    return fail("the file does not start with REGEDIT4");
                sawSignature = true;
                continue;
            }
            if (body.empty() || body.front() == ';')
                continue;
            if (body.front() == '[') {
                if (!header(body))
                    return false;
                continue;
            }
            if (body.front() != '"' && body.front() != '@')
                return fail("expected a [key] header, a value or a ; comment");
            // A hex list may go on over lines that end in a backslash.
            std::string joined(body);
            while (!joined.empty() && joined.back() == '\\' && isHexValue(joined)) {
                joined.pop_back();
                if (next >= text.size())
                    return fail("the value goes on past the end of the file");
                joined += trim(readLine(text, next, physical));
            }
            if (!valueLine(joined))
                return false;
        }
        if (!sawSignature) {
            m_line = physical == 0 ? 1 : physical;
            return fail("the file does not start with REGEDIT4");
        }
        return true;
    }

private:
    static std::string readLine(std::string_view text, size_t& next, size_t& physical)
    {
        size_t end = text.find('\n', next);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line(text.substr(next, end - next));
        next = end + 1;
        ++physical;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    }

    // Only hex lists continue over lines; a string may itself end in a backslash.
    static bool isHexValue(std::string_view line)
    {
        size_t equals = valueDataStart(line);
        return equals != std::string_view::npos && startsWithNoCase(trim(line.substr(equals)), "hex");
    }

    // Where the data after "name"= starts, or npos.
    static size_t valueDataStart(std::string_view line)
    {
        size_t i = 0;
        if (line[0] == '@') {
            i = 1;
        } else {
            for (i = 1; i < line.size() && line[i] != '"'; ++i)
                if (line[i] == '\\')
                    ++i;
            if (i >= line.size())
                return std::string_view::npos;
            ++i;
        }
        size_t equals = line.find_first_not_of(" \t", i);
        if (equals == std::string_view::npos || line[equals] != '=')
            return std::string_view::npos;
        return equals + 1;
    }

    bool fail(std::string message)
    {
        m_error.line = m_line;
        m_error.message = std::move(message);
        return false;
    }

    bool header(std::string_view body)
    {
        if (body.back() != ']')
            return fail("a key header must end with ]");
        std::string_view inner = body.substr(1, body.size() - 2);
        bool remove = !inner.empty() && inner.front() == '-';
        if (remove)
            inner.remove_prefix(1);
        std::u16string path;
        if (!decodeUtf8(inner, path))
            return fail("the key name is not valid UTF-8");
        std::vector<std::u16string_view> parts;
        size_t start = 0;
        while (true) {
            size_t slash = path.find(u'\\', start);
            std::u16string_view part = std::u16string_view(path).substr(start, slash == std::u16string::npos ? std::u16string::npos : slash - start);
            if (part.empty())
                return fail("the key path has an empty name");
            if (part.size() > kMaxKeyNameLength)
                return fail("a key name is longer than " + std::to_string(kMaxKeyNameLength) + " characters");
            parts.push_back(part);
            // The root and the levels below it.
            if (parts.size() > kMaxKeyDepth + 1)
                return fail("the key path is deeper than " + std::to_string(kMaxKeyDepth) + " levels");
            if (slash == std::u16string::npos)
                break;
            start = slash + 1;
        }
        std::shared_ptr<Key> key;
        for (size_t i = 0; i < kRootNames.size(); ++i)
            if (sameName(parts[0], kRootNames[i]))
                key = m_tree.roots[i];
        if (!key)
            return fail("unknown root key");
        if (remove) {
            m_current.reset();
            if (parts.size() == 1)
                return fail("a root key cannot be deleted");
            for (size_t i = 1; key && i < parts.size(); ++i)
                key = key->subkey(parts[i]);
            if (key) {
                key->markDeleted(true);
                key->parent()->subkeys().erase(foldName(key->name()));
            }
            return true;
        }
        for (size_t i = 1; i < parts.size(); ++i)
            key = key->addSubkey(parts[i]);
        m_current = key;
        return true;
    }

    // A "quoted" text with \\ and \" escapes at the start of `rest`; `rest` moves past it.
    bool quoted(std::string_view& rest, std::u16string& out)
    {
        std::string bytes;
        size_t i = 1;
        for (; i < rest.size() && rest[i] != '"'; ++i) {
            if (rest[i] == '\\') {
                if (i + 1 >= rest.size() || (rest[i + 1] != '\\' && rest[i + 1] != '"'))
                    return fail("only \\\\ and \\\" may follow a backslash in a quoted text");
                ++i;
            }
            bytes += rest[i];
        }
        if (i >= rest.size())
            return fail("a quoted text has no closing quote");
        rest.remove_prefix(i + 1);
        if (!decodeUtf8(bytes, out))
            return fail("the text is not valid UTF-8");
        return true;
    }

    bool hexList(std::string_view list, std::vector<BYTE>& out)
    {
        list = trim(list);
        if (list.empty())
            return true;
        size_t start = 0;
        while (true) {
            size_t comma = list.find(',', start);
            std::string_view token = trim(list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
            DWORD byte = 0;
            if (token.size() > 2 || !parseHexNumber(token, byte))
                return fail("a hex list holds bytes of two hex digits separated by commas");
            out.push_back(static_cast<BYTE>(byte));
            if (comma == std::string_view::npos)
                return true;
            start = comma + 1;
        }
    }

    bool valueLine(std::string_view body)
    {
        if (!m_current)
            return fail("a value must follow a [key] header");
        std::u16string name;
        std::string_view rest = body;
        if (rest.front() == '@') {
            rest.remove_prefix(1);
        } else if (!quoted(rest, name)) {
            return false;
        }
        rest = trim(rest);
        if (rest.empty() || rest.front() != '=')
            return fail("expected = after the value name");
        rest = trim(rest.substr(1));

        Value value;
        value.name = name;
        if (!rest.empty() && rest.front() == '"') {
            std::u16string text;
            if (!quoted(rest, text))
                return false;
            if (!trim(rest).empty())
                return fail("unexpected text after the quoted value");
            value.type = REG_SZ;
            appendUtf16(value.data, text);
            appendUtf16(value.data, std::u16string_view(u"\0", 1));
        } else if (rest == "-") {
            m_current->values().remove(name);
            return true;
        } else if (startsWithNoCase(rest, "dword:")) {
            DWORD number = 0;
            if (!parseHexNumber(trim(rest.substr(6)), number))
                return fail("dword: takes 1 to 8 hex digits");
            value.type = REG_DWORD;
            for (int shift = 0; shift < 32; shift += 8)
                value.data.push_back(static_cast<BYTE>(number >> shift));
        } else if (startsWithNoCase(rest, "hex:")) {
            value.type = REG_BINARY;
            if (!hexList(rest.substr(4), value.data))
                return false;
        } else if (startsWithNoCase(rest, "hex(")) {
            size_t close = rest.find("):");
            if (close == std::string_view::npos || !parseHexNumber(rest.substr(4, close - 4), value.type))
                return fail("hex(N): takes a type of 1 to 8 hex digits");
            if (!hexList(rest.substr(close + 2), value.data))
                return false;
        } else {
            return fail("unrecognised value data (expected \"text\", dword:, hex:, hex(N): or -)");
        }
        m_current->values().set(std::move(value));
        return true;
    }

    Tree& m_tree;
    ParseError& m_error;
    size_t m_line = 0;
    std::shared_ptr<Key> m_current;
};

// ---- writing ----

void appendQuoted(std::string& out, std::u16string_view text)
{
    out += '"';
    for (char c : toUtf8(text)) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
}

// The text of a REG_SZ whose bytes are a terminated UTF-16 string that reads back the
// same from the file: no inner NUL, no line break, no unpaired surrogate.
bool readableText(const std::vector<BYTE>& data, std::u16string& text)
{
    if (data.size() < 2 || data.size() % 2 != 0)
        return false;
    size_t count = data.size() / 2 - 1;
    if (data[count * 2] != 0 || data[count * 2 + 1] != 0)
        return false;
    text.clear();
    for (size_t i = 0; i < count; ++i) {
        char16_t c = static_cast<char16_t>(data[i * 2] | (data[i * 2 + 1] << 8));
        if (c == 0 || c == u'\r' || c == u'\n')
            return false;
        text += c;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] >= 0xE000)
                return false;
            ++i;
        } else if (c >= 0xDC00 && c < 0xE000) {
            return false;
        }
    }
    return true;
}

void appendHexList(std::string& out, const std::vector<BYTE>& data)
{
    static const char digits[] = "0123456789abcdef";
    size_t column = out.size() - (out.rfind('\n') + 1);
    for (size_t i = 0; i < data.size(); ++i) {
        // Lines stay under 80 columns, as regedit wraps them.
        if (column + 3 > 77 && i > 0) {
            out += "\\\n  ";
            column = 2;
        }
        out += digits[data[i] >> 4];
        out += digits[data[i] & 0xF];
        column += 2;
        if (i + 1 < data.size()) {
            out += ',';
            ++column;
        }
    }
}

void appendValue(std::string& out, const Value& value)
{
    if (value.name.empty())
        out += '@';
    else
        appendQuoted(out, value.name);
    out += '=';
    std::u16string text;
    if (value.type == REG_SZ && readableText(value.data, text)) {
        appendQuoted(out, text);
    } else if (value.type == REG_DWORD && value.data.size() == 4) {
        DWORD number = static_cast<DWORD>(value.data[0]) | (static_cast<DWORD>(value.data[1]) << 8)
            | (static_cast<DWORD>(value.data[2]) << 16) | (static_cast<DWORD>(value.data[3]) << 24);
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "dword:%08x", number);
        out += buffer;
    } else {
        if (value.type == REG_BINARY) {
            out += "hex:";
        } else {
            char buffer[24];
            std::snprintf(buffer, sizeof buffer, "hex(%x):", value.type);
            out += buffer;
        }
        appendHexList(out, value.data);
    }
    out += '\n';
}

void appendKey(std::string& out, const Key& key, const std::u16string& path)
{
    out += '\n';
    out += '[';
    out += toUtf8(path);
    out += "]\n";
    for (const Value& value : key.values())
        appendValue(out, value);
    for (const auto& [folded, subkey] : key.subkeys())
        appendKey(out, *subkey, path + u'\\' + subkey->name());
}

} // namespace

bool parseRegistryText(std::string_view text, Tree& tree, ParseError& error)
{
    error = ParseError {};
    return Parser(tree, error).run(text);
}

std::string formatRegistryText(const Tree& tree)
{
    std::string out = "REGEDIT4\n";
    // HKEY_LOCAL_MACHINE first: it holds nearly everything a device keeps.
    static constexpr size_t order[] = { 2, 1, 0, 3 };
    for (size_t index : order) {
        const Key& root = *tree.roots[index];
        std::u16string path(kRootNames[index]);
        if (!root.values().empty()) {
            out += "\n[" + toUtf8(path) + "]\n";
            for (const Value& value : root.values())
                appendValue(out, value);
        }
        for (const auto& [folded, subkey] : root.subkeys())
            appendKey(out, *subkey, path + u'\\' + subkey->name());
    }
    return out;
}

} // namespace wince::kernel::reg
