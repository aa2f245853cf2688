// The headless display: no window on a desktop. The screen is painted only when a
// screenshot asks for it (wince-ctl screenshot).
#pragma once

#include <atomic>

#include <wince/display.h>

namespace wince::display {

class HeadlessBackend final : public Backend {
public:
    const char* name() const override { return "headless"; }
    void windowChanged(HWND, Change) override { m_changes.fetch_add(1, std::memory_order_relaxed); }
    unsigned long changes() const { return m_changes.load(std::memory_order_relaxed); }

private:
    std::atomic<unsigned long> m_changes { 0 };
};

} // namespace wince::display
