/*
 * Gives the device tests their host folder from WINCE_ROOT, sets or removes string values under
 * the Information key, and collects posted messages through a window. The message list only grows:
 * take() drains the queue into it and returns the whole list, so waitFor() compares a running
 * total, not a fresh batch.
 */
#include "devices_test_support.h"
#include "wait_until.h"

#include <cstdlib>

namespace devices_test {

std::filesystem::path root()
{
    const char* path = std::getenv("WINCE_ROOT");
    return path ? std::filesystem::path(path) : std::filesystem::path();
}

void setInformationString(const WCHAR* name, const WCHAR* text)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Information", 0, nullptr, 0, 0, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    if (text) {
        const std::u16string value(text);
        // The byte count includes the terminating null: a four-character text is stored as 10
        // bytes.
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
    // A class name can be registered only once per process, so later windows reuse the first
    // registration.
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
    // A timeout is not reported here; the caller sees a shorter list.
    waitUntil([&] { return take().size() >= count; }, timeoutMs);
    return m_taken;
}

} // namespace devices_test
