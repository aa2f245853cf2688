// What a person does with the program's front window: taps on its enabled buttons, typing
// into its edits, choosing list lines, answering message boxes, and closing pages with
// the button their caption shows (OK, or the close box when there is no OK).
#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "screen.h"
#include "soak_context.h"

namespace soak {

class UserActions {
public:
    explicit UserActions(SoakContext& context) : m_context(context) {}

    // The buttons of `target` a tap may go to: on the main window, never those that end it.
    std::vector<const Control*> tappable(const TopWindow& target, const std::vector<Control>& controls) const;
    std::vector<const Control*> editable(const std::vector<Control>& controls) const;
    std::vector<const Control*> choosable(const std::vector<Control>& controls) const;

    // Buttons not tapped yet are chosen first, so that a run opens every page it can.
    void tap(const TopWindow& target, const std::vector<Control>& controls);
    void type(const TopWindow& target, const std::vector<Control>& controls);
    void select(const TopWindow& target, const std::vector<Control>& controls);
    // One of the open message boxes, with one of its buttons; the thread the box ran on
    // (0 when none was answered).
    long long answerBox();
    void tapCloseBox(const TopWindow& box);
    // The caption's OK, or its close box when the window has no OK.
    void close(const TopWindow& target);

    // After each look at the screen: a window that survived close taps for longer than
    // the program may take (the stress test defers its close while it stops) is one no
    // tap closes.
    void checkCloses(const Screen& screen);
    // The distinct buttons tapped so far, by template and control id.
    size_t tappedCount() const { return m_tapped.size(); }

private:
    struct CloseTaps {
        int count = 0;
        std::chrono::steady_clock::time_point first;
    };
    // Enough taps, over longer than the program may take to act on one.
    bool exhausted(const CloseTaps& taps, std::chrono::steady_clock::time_point now) const;

    SoakContext& m_context;
    std::set<std::pair<int, int>> m_tapped;
    std::map<std::string, CloseTaps> m_closeTaps;
    std::string m_pendingClose;
    // The window last closed with the system's close, and its template.
    std::pair<std::string, int> m_systemClosed;
};

// `"caption" (template N)` or `box "caption"`.
std::string describe(const TopWindow& window);

} // namespace soak
