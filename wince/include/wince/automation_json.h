// The automation channel's JSON, read and written with nlohmann-json. Every answer line
// is one compact object, UTF-8, its members in the order they were added; non-ASCII
// text is written as it is, `"` and `\` escaped, newline, carriage return and tab as
// \n \r \t, every other control character as \u00xx (lower-case hex).
#pragma once

#include <climits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include <wince/codepage.h>

namespace wince::automation {

// A JSON value whose object members keep the order they were added in.
using JsonValue = nlohmann::ordered_json;

// The bytes as valid UTF-8: each invalid sequence becomes U+FFFD, by the platform's own
// UTF-8 rules (wince::codepage).
inline std::string validUtf8(std::string_view bytes)
{
    bool ascii = true;
    for (char c : bytes)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        return std::string(bytes);
    std::u16string wide;
    bool replaced = false;
    wince::codepage::toWide(CP_UTF8, bytes, wide, &replaced);
    if (!replaced)
        return std::string(bytes);
    std::string out;
    wince::codepage::toMultiByte(CP_UTF8, wide, out);
    return out;
}

// The channel's text of a value. Its strings must be valid UTF-8 (validUtf8); a value
// that holds other bytes throws nlohmann::json::type_error.
inline std::string jsonText(const JsonValue& value)
{
    std::string text = value.dump();
    if (text.find('\\') == std::string::npos)
        return text;
    // nlohmann writes backspace and form feed as \b and \f; the channel writes them as
    // \u0008 and \u000c, as it writes every control character but \n, \r and \t.
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char escaped = text[++i];
        if (escaped == 'b') {
            out += "\\u0008";
        } else if (escaped == 'f') {
            out += "\\u000c";
        } else {
            out += '\\';
            out += escaped;
        }
    }
    return out;
}

// A JSON string literal (quotes included) for UTF-8 text; invalid bytes become U+FFFD.
inline std::string jsonString(std::string_view utf8)
{
    return jsonText(JsonValue(validUtf8(utf8)));
}

// Builds one JSON object, member by member, in order. Text is made valid UTF-8.
class JsonObject {
public:
    JsonObject& add(std::string_view key, std::string_view utf8) { return set(key, validUtf8(utf8)); }
    JsonObject& add(std::string_view key, const std::string& utf8) { return set(key, validUtf8(utf8)); }
    JsonObject& add(std::string_view key, const char* utf8) { return set(key, validUtf8(utf8)); }
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    JsonObject& add(std::string_view key, T number)
    {
        return set(key, number);
    }
    JsonObject& add(std::string_view key, bool value) { return set(key, value); }
    JsonObject& addNull(std::string_view key) { return set(key, nullptr); }
    // An array or object built by the caller (its strings valid UTF-8).
    JsonObject& addValue(std::string_view key, JsonValue value) { return set(key, std::move(value)); }
    // A value that is already JSON text; text that is not JSON throws
    // nlohmann::json::parse_error, failing the command rather than the line.
    JsonObject& addRaw(std::string_view key, std::string_view json) { return set(key, JsonValue::parse(json)); }
    std::string str() const { return jsonText(m_value); }

private:
    JsonObject& set(std::string_view key, JsonValue value)
    {
        m_value[validUtf8(key)] = std::move(value);
        return *this;
    }
    JsonValue m_value = JsonValue::object();
};

// A parsed JSON value (what the client reads back): a read-only view into the parsed
// text, which every view taken from it shares.
class Json {
public:
    Json() = default;
    // A null value when the text is not JSON.
    static Json parse(std::string_view text)
    {
        JsonValue value = JsonValue::parse(text, nullptr, false);
        if (value.is_discarded())
            return Json();
        auto root = std::make_shared<const JsonValue>(std::move(value));
        const JsonValue* node = root.get();
        return Json(std::move(root), node);
    }

    bool isNull() const { return !m_node || m_node->is_null(); }
    bool isBool() const { return m_node && m_node->is_boolean(); }
    bool isNumber() const { return m_node && m_node->is_number(); }
    bool isString() const { return m_node && m_node->is_string(); }
    bool isArray() const { return m_node && m_node->is_array(); }
    bool isObject() const { return m_node && m_node->is_object(); }
    bool asBool() const { return isBool() && m_node->get<bool>(); }
    double asNumber() const { return isNumber() ? m_node->get<double>() : 0; }
    // Integers exactly; other numbers truncated, 0 outside the range of long long.
    long long asInt() const
    {
        if (!isNumber())
            return 0;
        if (m_node->is_number_unsigned()) {
            auto value = m_node->get<unsigned long long>();
            return value <= static_cast<unsigned long long>(LLONG_MAX) ? static_cast<long long>(value) : 0;
        }
        if (m_node->is_number_integer())
            return m_node->get<long long>();
        double value = m_node->get<double>();
        return value >= -9.2e18 && value <= 9.2e18 ? static_cast<long long>(value) : 0;
    }
    std::string asString() const { return isString() ? m_node->get<std::string>() : std::string(); }
    // Elements of an array, members of an object; 0 for anything else.
    size_t size() const { return isArray() || isObject() ? m_node->size() : 0; }
    // Members and elements; a null value when missing.
    Json operator[](std::string_view key) const
    {
        if (!isObject())
            return Json();
        auto it = m_node->find(std::string(key));
        return it == m_node->end() ? Json() : Json(m_root, &*it);
    }
    Json operator[](size_t index) const
    {
        if (!isArray() || index >= m_node->size())
            return Json();
        return Json(m_root, &(*m_node)[index]);
    }
    bool has(std::string_view key) const { return isObject() && m_node->contains(std::string(key)); }

private:
    Json(std::shared_ptr<const JsonValue> root, const JsonValue* node) : m_root(std::move(root)), m_node(node) {}
    std::shared_ptr<const JsonValue> m_root;
    const JsonValue* m_node = nullptr;
};

} // namespace wince::automation
