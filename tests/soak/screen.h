// What a person sees of the program at one moment: its top-level windows, topmost first,
// and the controls of one of them, as the automation channel reports them.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "channel.h"

namespace soak {

struct TopWindow {
    std::string hwnd;
    std::string caption;
    std::string owner; // empty: none
    long long thread = 0;
    int templateId = -1; // -1: not made from a dialog template
    bool visible = false;
    bool enabled = false;
    bool box = false;
    // What the caption shows to tap: "ok" (the caption's OK, control 1), "close" (the
    // close box), or empty: nothing.
    std::string captionButton;
};

struct Control {
    int id = 0;
    std::string cls;
    std::string text;
    bool enabled = false;
    bool visible = false;
    size_t lines = 0; // lines of a list or combo box, rows of a list view
    bool list = false;

    bool usable() const { return enabled && visible; }
    bool button() const { return cls == "BUTTON"; }
    bool edit() const { return cls == "EDIT"; }
};

class Screen {
public:
    // Empty when the program could not be asked.
    static std::optional<Screen> read(Channel& channel);

    const std::vector<TopWindow>& windows() const { return m_windows; }
    // The window a person acts on: the topmost visible dialog or message box (the media
    // players that stand for other programs are not the program's).
    const TopWindow* front() const;
    // The topmost visible dialog or box that is enabled.
    const TopWindow* topmostEnabled() const;
    // The window a person acts on: the front window; while that is disabled (a fault the
    // driver may be told to step around), the topmost enabled one.
    const TopWindow* target() const;
    const TopWindow* find(const std::string& hwnd) const;
    // The threads that own one of the program's windows.
    std::set<long long> windowThreads() const;
    std::set<int> templates() const;
    size_t boxCount() const;

private:
    std::vector<TopWindow> m_windows;
};

// The controls of a window, in tab order; empty when it is gone.
std::vector<Control> readControls(Channel& channel, const std::string& hwnd);

} // namespace soak
