// The debug channel: ordered, shared by all threads, echoed to stderr on request.
#include <wince/debug.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace wince::debug {

namespace {
struct Channel {
    std::mutex lock;
    std::vector<std::u16string> entries;
    bool echo = std::getenv("WINCE_DEBUG_STDERR") != nullptr;
};
Channel& channel()
{
    static Channel* c = new Channel; // outlives exit handlers that still write
    return *c;
}

void echo(std::u16string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    std::fwrite(out.data(), 1, out.size(), stderr);
}
} // namespace

void append(std::u16string_view text)
{
    Channel& c = channel();
    std::lock_guard guard(c.lock);
    c.entries.emplace_back(text);
    if (c.echo)
        echo(text);
}

std::vector<std::u16string> entries()
{
    Channel& c = channel();
    std::lock_guard guard(c.lock);
    return c.entries;
}

std::u16string text()
{
    Channel& c = channel();
    std::lock_guard guard(c.lock);
    std::u16string all;
    for (auto& entry : c.entries)
        all += entry;
    return all;
}

void clear()
{
    Channel& c = channel();
    std::lock_guard guard(c.lock);
    c.entries.clear();
}

} // namespace wince::debug

// OutputDebugStringW: the text goes to the debug channel as written; null is ignored.
void OutputDebugStringW(LPCWSTR lpOutputString)
{
    if (lpOutputString)
        wince::debug::append(lpOutputString);
}
