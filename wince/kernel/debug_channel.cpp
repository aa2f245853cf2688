// The debug channel: ordered, shared by all threads, echoed to stderr on request.
#include <wince/debug.h>

#include <wince/codepage.h>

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
    codepage::toMultiByte(CP_UTF8, text, out);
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
