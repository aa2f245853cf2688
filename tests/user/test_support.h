// Helpers of the window-layer tests: a plain window class, message pumping (pump_until.h).
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "pump_until.h"

namespace test {

using ::pumpUntil;

// A registered class whose procedure forwards to a std::function kept in GWL_USERDATA.
using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

inline LRESULT CALLBACK forwardingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* handler = reinterpret_cast<Handler*>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
    if (handler && *handler) {
        LRESULT result = (*handler)(hwnd, msg, wp, lp);
        if (result != -12345)
            return result;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// Returned by a Handler to let DefWindowProcW answer.
constexpr LRESULT kDefault = -12345;

inline const WCHAR* testClass()
{
    static bool registered = [] {
        WNDCLASSW wc {};
        wc.lpfnWndProc = forwardingProc;
        wc.lpszClassName = u"TestWindow";
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    return u"TestWindow";
}

inline HWND makeWindow(Handler* handler, const WCHAR* title = u"test", DWORD style = WS_POPUP, HWND parent = nullptr,
                       int id = 0)
{
    return CreateWindowExW(0, testClass(), title, style, 0, 0, 100, 80, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, handler);
}

inline std::u16string windowText(HWND hwnd)
{
    WCHAR buffer[512];
    int n = GetWindowTextW(hwnd, buffer, 512);
    return std::u16string(buffer, static_cast<size_t>(n));
}

} // namespace test
