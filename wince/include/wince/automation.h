// The automation channel: a test or script drives a running program through a Unix
// socket named by WINCE_AUTOMATION. The program's side (the server, in the window
// layer) reads the live windows and acts as a user would; simulated peers and the
// simulated system register handlers for the `peer` and `system` commands. The client
// side (`wince-ctl` and the C++ Client below) sends one command per connection.
//
// Protocol: the client writes one line, the command and its arguments separated by
// tabs (a tab, newline or backslash inside an argument is written \t, \n, \\). The
// server answers with lines "= {json}" (one JSON object each, UTF-8), then "ok" or
// "error {json string}".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace wince::automation {

// --- JSON text ----------------------------------------------------------------------

// A JSON string literal (quotes included) for UTF-8 text; invalid UTF-8 bytes are
// written as U+FFFD.
inline std::string jsonString(std::string_view utf8);

// Builds one JSON object, member by member, in order.
class JsonObject {
public:
    JsonObject& add(std::string_view key, std::string_view utf8);
    JsonObject& add(std::string_view key, const char* utf8) { return add(key, std::string_view(utf8)); }
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    JsonObject& add(std::string_view name, T number)
    {
        key(name);
        m_body += std::to_string(number);
        return *this;
    }
    JsonObject& add(std::string_view key, bool value);
    JsonObject& addNull(std::string_view key);
    // A value that is already JSON text (an array or object).
    JsonObject& addRaw(std::string_view key, std::string_view json);
    std::string str() const { return "{" + m_body + "}"; }

private:
    void key(std::string_view name);
    std::string m_body;
};

inline std::string jsonString(std::string_view utf8)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Copy a well-formed sequence; anything else becomes U+FFFD.
            size_t length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
            bool valid = length > 0 && i + length <= utf8.size();
            for (size_t k = 1; valid && k < length; ++k)
                valid = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
            if (valid) {
                out.append(utf8.substr(i, length));
                i += length - 1;
            } else {
                out += "\xEF\xBF\xBD";
            }
        }
    }
    return out + "\"";
}

inline void JsonObject::key(std::string_view name)
{
    if (!m_body.empty())
        m_body += ',';
    m_body += jsonString(name);
    m_body += ':';
}

inline JsonObject& JsonObject::add(std::string_view name, std::string_view utf8)
{
    key(name);
    m_body += jsonString(utf8);
    return *this;
}

inline JsonObject& JsonObject::add(std::string_view name, bool value)
{
    key(name);
    m_body += value ? "true" : "false";
    return *this;
}

inline JsonObject& JsonObject::addNull(std::string_view name)
{
    key(name);
    m_body += "null";
    return *this;
}

inline JsonObject& JsonObject::addRaw(std::string_view name, std::string_view json)
{
    key(name);
    m_body += json;
    return *this;
}

// A parsed JSON value (what the client reads back).
class Json {
public:
    using Array = std::vector<Json>;
    using Object = std::vector<std::pair<std::string, Json>>;

    Json() = default;
    static Json parse(std::string_view text); // a null value when the text is not JSON

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isBool() const { return std::holds_alternative<bool>(m_value); }
    bool isNumber() const { return std::holds_alternative<double>(m_value); }
    bool isString() const { return std::holds_alternative<std::string>(m_value); }
    bool isArray() const { return std::holds_alternative<Array>(m_value); }
    bool isObject() const { return std::holds_alternative<Object>(m_value); }
    bool asBool() const { return isBool() && std::get<bool>(m_value); }
    double asNumber() const { return isNumber() ? std::get<double>(m_value) : 0; }
    long long asInt() const { return static_cast<long long>(asNumber()); }
    std::string asString() const { return isString() ? std::get<std::string>(m_value) : std::string(); }
    size_t size() const;
    // Members and elements; a null value when missing.
    const Json& operator[](std::string_view key) const;
    const Json& operator[](size_t index) const;
    bool has(std::string_view key) const;

private:
    std::variant<std::monostate, bool, double, std::string, Array, Object> m_value;
    friend class JsonParser;
};

// --- The program's side ---------------------------------------------------------------

// What a handler answers: JSON objects, one per line, or an error.
struct Reply {
    std::vector<std::string> lines;
    std::string error; // empty: success
    static Reply failure(std::string message)
    {
        Reply reply;
        reply.error = std::move(message);
        return reply;
    }
};
using Handler = std::function<Reply(const std::vector<std::string>& args)>;

// `peer NAME ARGS...` reaches the handler a simulated peer or library registered under
// NAME (callable from a library the program loaded). Handlers run on the automation
// server's threads.
void registerPeer(const std::string& name, Handler handler);
void unregisterPeer(const std::string& name);
// `system NAME ARGS...` (power, mount, unmount) reaches the simulated system's handler.
void registerSystem(const std::string& name, Handler handler);
void unregisterSystem(const std::string& name);

// True when this process serves WINCE_AUTOMATION.
bool serving();

// --- The client's side ----------------------------------------------------------------

struct Result {
    bool ok = false;
    std::vector<Json> lines;
    std::vector<std::string> text; // each line's JSON as received
    std::string error;
};

class Client {
public:
    // `socketPath` empty: $WINCE_AUTOMATION. Connecting retries until the program
    // accepts or `connectTimeoutMs` has passed.
    explicit Client(std::string socketPath = {}, int connectTimeoutMs = 5000);

    Result command(const std::vector<std::string>& args) const;

    Result windows() const { return command({ "windows" }); }
    Result controls(const std::string& window) const { return command({ "controls", window }); }
    Result click(const std::string& window, int id) const { return command({ "click", window, std::to_string(id) }); }
    Result type(const std::string& window, int id, const std::string& text) const
    {
        return command({ "type", window, std::to_string(id), text });
    }
    Result select(const std::string& window, int id, int index) const
    {
        return command({ "select", window, std::to_string(id), std::to_string(index) });
    }
    Result close(const std::string& window) const { return command({ "close", window }); }
    Result boxes() const { return command({ "boxes" }); }
    Result answer(const std::string& box, const std::string& button = "OK") const
    {
        return command({ "answer", box, button });
    }
    Result idle(int timeoutMs = 10000) const { return command({ "idle", std::to_string(timeoutMs) }); }
    Result debug() const { return command({ "debug" }); }
    Result system(const std::vector<std::string>& args) const;
    Result peer(const std::string& name, const std::vector<std::string>& args) const;
    // The exit code of a program that has ended (from "<socket>.exit").
    Result exitCode() const;
    // Waits for the program to end and returns its exit code.
    Result waitExit(int timeoutMs = 30000) const;

    const std::string& socketPath() const { return m_socket; }

private:
    std::string m_socket;
    int m_connectTimeoutMs;
};

// The file where a program that served `socketPath` leaves its exit code.
inline std::string exitCodePath(const std::string& socketPath)
{
    return socketPath + ".exit";
}

} // namespace wince::automation
