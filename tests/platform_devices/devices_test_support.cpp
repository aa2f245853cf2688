#include "devices_test_support.h"
#include "wait_until.h"

#include <platform.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>
#include <wince/cstream.h>

namespace devices_test {

namespace {
int s_captures = 0;
} // namespace

std::filesystem::path root()
{
    const char* path = std::getenv("WINCE_ROOT");
    return path ? std::filesystem::path(path) : std::filesystem::path();
}

LogCapture::LogCapture(int level)
{
    const std::string name = "devices-log-" + std::to_string(getpid()) + "-" + std::to_string(s_captures++) + ".txt";
    m_hostFile = (root() / "fs" / name).string();
    if (g_logSettings.logFile)
        fclose(g_logSettings.logFile);
    g_logSettings = LogSettings {};
    g_logSettings.toFile = TRUE;
    g_logSettings.narrowText = TRUE;
    std::snprintf(g_logSettings.logFileName, sizeof(g_logSettings.logFileName), "\\%s", name.c_str());
    g_logLevel = level;
    g_logModuleMask = LOG_MODULE_MASK_ALL;
}

LogCapture::~LogCapture()
{
    if (g_logSettings.logFile)
        fclose(g_logSettings.logFile);
    g_logSettings = LogSettings {};
    g_logLevel = 2;
    g_logModuleMask = LOG_MODULE_MASK_ALL;
    std::remove(m_hostFile.c_str());
}

std::string LogCapture::text() const
{
    std::ifstream in(m_hostFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t LogCapture::count(std::string_view part) const
{
    const std::string all = text();
    size_t n = 0;
    for (size_t at = all.find(part); at != std::string::npos; at = all.find(part, at + part.size()))
        ++n;
    return n;
}

void setInformationString(const WCHAR* name, const WCHAR* text)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Information", 0, nullptr, 0, 0, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    if (text) {
        const std::u16string value(text);
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
            static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
    } else {
        RegDeleteValueW(key, name);
    }
    RegCloseKey(key);
}

MessageWindow::MessageWindow(UINT message)
    : m_message(message)
{
    static const bool registered = [] {
        WNDCLASSW wc {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"DevicesTestWindow";
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    m_window = CreateWindowExW(0, u"DevicesTestWindow", u"devices", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
        nullptr);
}

MessageWindow::~MessageWindow()
{
    DestroyWindow(m_window);
}

std::vector<std::pair<WPARAM, LPARAM>> MessageWindow::take()
{
    MSG msg;
    while (PeekMessageW(&msg, m_window, m_message, m_message, PM_REMOVE))
        m_taken.emplace_back(msg.wParam, msg.lParam);
    return m_taken;
}

std::vector<std::pair<WPARAM, LPARAM>> MessageWindow::waitFor(size_t count, int timeoutMs)
{
    waitUntil([&] { return take().size() >= count; }, timeoutMs);
    return m_taken;
}

} // namespace devices_test
