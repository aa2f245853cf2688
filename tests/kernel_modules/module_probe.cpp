// A program for the process tests: reports what its entry point was given, and shows
// the order in which its static objects and exit handlers run.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string utf8(LPCWSTR text)
{
    std::string out;
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size > 1) {
        out.resize(static_cast<size_t>(size));
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
        out.pop_back();
    }
    return out;
}

struct Announcer {
    explicit Announcer(const char* name)
        : m_name(name)
    {
        std::printf("built %s\n", m_name);
    }
    ~Announcer() { std::printf("destroyed %s\n", m_name); }
    const char* m_name;
};

// Built in this order because one translation unit defines them in this order.
Announcer g_first("first");
Announcer g_second("second");

} // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow)
{
    WCHAR path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::printf("path=%s\n", utf8(path).c_str());
    std::printf("instance=%s\n", hInstance == GetModuleHandleW(nullptr) ? "program" : "other");
    std::printf("previous=%s\n", hPrevInstance ? "set" : "null");
    std::printf("command line=[%s]\n", utf8(lpCmdLine).c_str());
    std::printf("show=%d\n", nCmdShow);
    std::printf("debug=%s\n", utf8(wince::debug::text().c_str()).c_str());
    const char* mode = std::getenv("PROBE_MODE");
    if (mode && std::string(mode) == "exit") {
        std::atexit([] { std::printf("atexit handler\n"); });
        ExitProcess(3);
    }
    return 7;
}
