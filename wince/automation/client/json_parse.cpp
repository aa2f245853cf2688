// A small JSON reader for the client side of the automation channel.
#include <wince/automation.h>

#include <cstdlib>

namespace wince::automation {

class JsonParser {
public:
    explicit JsonParser(std::string_view text) : m_text(text) {}

    bool value(Json& out)
    {
        skip();
        if (m_at >= m_text.size())
            return false;
        char c = m_text[m_at];
        if (c == '{')
            return object(out);
        if (c == '[')
            return array(out);
        if (c == '"') {
            std::string s;
            if (!string(s))
                return false;
            out.m_value = std::move(s);
            return true;
        }
        if (literal("true")) {
            out.m_value = true;
            return true;
        }
        if (literal("false")) {
            out.m_value = false;
            return true;
        }
        if (literal("null")) {
            out.m_value = std::monostate {};
            return true;
        }
        return number(out);
    }

    bool atEnd()
    {
        skip();
        return m_at == m_text.size();
    }

private:
    void skip()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' || m_text[m_at] == '\r'))
            ++m_at;
    }

    bool literal(std::string_view word)
    {
        if (m_text.substr(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }

    bool number(Json& out)
    {
        std::string digits;
        while (m_at < m_text.size() && std::string_view("+-0123456789.eE").find(m_text[m_at]) != std::string_view::npos)
            digits += m_text[m_at++];
        if (digits.empty())
            return false;
        char* end = nullptr;
        double value = std::strtod(digits.c_str(), &end);
        if (!end || *end)
            return false;
        out.m_value = value;
        return true;
    }

    static void appendUtf8(std::string& out, unsigned code)
    {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool hex4(unsigned& code)
    {
        if (m_at + 4 > m_text.size())
            return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            char c = m_text[m_at++];
            code <<= 4;
            if (c >= '0' && c <= '9')
                code |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                code |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                code |= static_cast<unsigned>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    bool string(std::string& out)
    {
        ++m_at; // the opening quote
        while (m_at < m_text.size()) {
            char c = m_text[m_at++];
            if (c == '"')
                return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_at >= m_text.size())
                return false;
            char e = m_text[m_at++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                unsigned code;
                if (!hex4(code))
                    return false;
                if (code >= 0xD800 && code < 0xDC00 && m_text.substr(m_at, 2) == "\\u") {
                    m_at += 2;
                    unsigned low;
                    if (!hex4(low))
                        return false;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(out, code);
                break;
            }
            default: out += e;
            }
        }
        return false;
    }

    bool array(Json& out)
    {
        ++m_at;
        Json::Array items;
        skip();
        if (m_at < m_text.size() && m_text[m_at] == ']') {
            ++m_at;
            out.m_value = std::move(items);
            return true;
        }
        for (;;) {
            Json item;
            if (!value(item))
                return false;
            items.push_back(std::move(item));
            skip();
            if (m_at >= m_text.size())
                return false;
            char c = m_text[m_at++];
            if (c == ']')
                break;
            if (c != ',')
                return false;
        }
        out.m_value = std::move(items);
        return true;
    }

    bool object(Json& out)
    {
        ++m_at;
        Json::Object members;
        skip();
        if (m_at < m_text.size() && m_text[m_at] == '}') {
            ++m_at;
            out.m_value = std::move(members);
            return true;
        }
        for (;;) {
            skip();
            std::string key;
            if (m_at >= m_text.size() || m_text[m_at] != '"' || !string(key))
                return false;
            skip();
            if (m_at >= m_text.size() || m_text[m_at++] != ':')
                return false;
            Json item;
            if (!value(item))
                return false;
            members.emplace_back(std::move(key), std::move(item));
            skip();
            if (m_at >= m_text.size())
                return false;
            char c = m_text[m_at++];
            if (c == '}')
                break;
            if (c != ',')
                return false;
        }
        out.m_value = std::move(members);
        return true;
    }

    std::string_view m_text;
    size_t m_at = 0;
};

Json Json::parse(std::string_view text)
{
    JsonParser parser(text);
    Json out;
    if (!parser.value(out) || !parser.atEnd())
        return Json();
    return out;
}

size_t Json::size() const
{
    if (isArray())
        return std::get<Array>(m_value).size();
    if (isObject())
        return std::get<Object>(m_value).size();
    return 0;
}

const Json& Json::operator[](std::string_view key) const
{
    static const Json null;
    if (!isObject())
        return null;
    for (const auto& [name, value] : std::get<Object>(m_value))
        if (name == key)
            return value;
    return null;
}

const Json& Json::operator[](size_t index) const
{
    static const Json null;
    if (!isArray() || index >= std::get<Array>(m_value).size())
        return null;
    return std::get<Array>(m_value)[index];
}

bool Json::has(std::string_view key) const
{
    if (!isObject())
        return false;
    for (const auto& member : std::get<Object>(m_value))
        if (member.first == key)
            return true;
    return false;
}

} // namespace wince::automation
