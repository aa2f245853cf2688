// Helpers of the consoles' in-process tests: the simulator's control, message boxes and
// the debug channel.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <kavren/sim_control.h>

#include "pump_until.h"

namespace vt {

using ::pumpUntil;

// The open message box with that caption, waited for until it is complete; null after `ms`.
inline HWND waitForBox(const WCHAR* caption, int ms = 10000)
{
    HWND box = nullptr;
    pumpUntil([&] { return (box = FindWindowW(WC_DIALOGW, caption)) != nullptr; }, ms);
    // Answered once the box's own loop runs, that is once all of it exists.
    if (box)
        SendMessageW(box, WM_NULL, 0, 0);
    return box;
}

inline std::u16string boxText(HWND box)
{
    WCHAR text[256] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 256);
    return text;
}

// The simulator's control, through a reference of its own on the loaded library.
class SimControl {
public:
    SimControl() : m_module(LoadLibraryW(u"KAVREN.dll")),
        m_client(m_module ? reinterpret_cast<KAVRENSIM_COMMAND>(GetProcAddressW(m_module, KAVRENSIM_COMMAND_NAME))
                          : nullptr)
    {
    }
    ~SimControl()
    {
        if (m_module)
            FreeLibrary(m_module);
    }
    SimControl(const SimControl&) = delete;
    SimControl& operator=(const SimControl&) = delete;
    bool valid() const { return m_client.valid(); }
    std::string command(const std::string& text) const { return m_client.command(text); }
    kavren::SimClient& client() { return m_client; }

private:
    HMODULE m_module;
    kavren::SimClient m_client;
};

// The debug channel's lines since `from` (an index into wince::debug::entries()).
inline std::vector<std::u16string> debugEntriesSince(size_t from)
{
    std::vector<std::u16string> all = wince::debug::entries();
    return from < all.size() ? std::vector<std::u16string>(all.begin() + static_cast<long>(from), all.end())
                             : std::vector<std::u16string>();
}

} // namespace vt
