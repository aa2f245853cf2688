// Conformance of the z-order of owned windows and of where activation goes when the
// active window is hidden or destroyed. Each case runs on a thread of its own, so that
// "the thread's windows" are the case's windows only.
#include "test_support.h"

#include <deque>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// One top-level window of a case: made visible in order (each showing activates it),
// then disabled or hidden once all are up.
struct Made {
    // The defaults let a case name only what matters: { "page", "main" } is an enabled, visible
    // window owned by main, while a hidden window without an owner has to spell out all four: {
    // "main", "", false, true }.
    Made(const char* n, const char* o = "", bool d = false, bool h = false) : name(n), owner(o), disabled(d), hidden(h) {}
    std::string name;
    std::string owner; // empty: none
    bool disabled;
    bool hidden;
};

// The windows of a case, on the calling thread, named.
class Desk {
public:
    // Creates the windows in list order, so an owner must come before whatever it owns: the name
    // is looked up among the windows made so far, and a miss fails the test and leaves the new
    // window without an owner.
    explicit Desk(const std::vector<Made>& made)
    {
        for (const Made& m : made) {
            HWND owner = m.owner.empty() ? nullptr : (*this)[m.owner];
            // Widens the name one byte at a time, which is right for ASCII names only.
            std::u16string title(m.name.begin(), m.name.end());
            m_windows.emplace_back(m.name, test::makeWindow(&m_none, title.c_str(), WS_POPUP | WS_VISIBLE, owner));
        }
        // A second pass, so that a window which ends up disabled or hidden was still created
        // visible and enabled and had its turn in the activation order first.
        for (const Made& m : made) {
            if (m.disabled)
                EnableWindow((*this)[m.name], FALSE);
            if (m.hidden)
                ShowWindow((*this)[m.name], SW_HIDE);
        }
    }
    ~Desk()
    {
        // Goes backwards so that owned windows are destroyed before their owners. The IsWindow
        // test skips handles that are already gone, either through a step of the case or along
        // with a destroyed owner.
        for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
            if (IsWindow(it->second))
                DestroyWindow(it->second);
    }
    // The windows were made with the address of this object's m_none and are destroyed by its
    // destructor, so one set of windows must belong to exactly one Desk.
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    HWND operator[](const std::string& name) const
    {
        for (const auto& [n, hwnd] : m_windows)
            if (n == name)
                return hwnd;
        // An unknown name fails the test but does not stop it: the caller goes on with a null
        // handle.
        ADD_FAILURE() << "no window " << name;
        return nullptr;
    }
    // Empty for none, "elsewhere" for a window that is not the case's.
    std::string nameOf(HWND hwnd) const
    {
        // The empty result is what a case writes as its expected foreground when no window should
        // be active.
        if (!hwnd)
            return {};
        for (const auto& [n, h] : m_windows)
            if (h == hwnd)
                return n;
        return "elsewhere";
    }
    // The case's visible windows, topmost first.
    std::vector<std::string> front() const
    {
        // EnumWindows walks the top-level windows from the top of the z-order down, and the vector
        // travels through the LPARAM because a lambda used as a callback cannot capture. Handles
        // are only collected here and are filtered afterwards.
        std::vector<HWND> all;
        EnumWindows(
            [](HWND hwnd, LPARAM out) -> BOOL {
                reinterpret_cast<std::vector<HWND>*>(out)->push_back(hwnd);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&all));
        std::vector<std::string> names;
        for (HWND hwnd : all)
            if (std::string name = nameOf(hwnd); name != "elsewhere" && IsWindowVisible(hwnd))
                names.push_back(name);
        return names;
    }

private:
    // Stays empty. It has to outlive the windows, and does: the destructor's body destroys them
    // before any member goes away.
    test::Handler m_none;
    std::vector<std::pair<std::string, HWND>> m_windows;
};

// Runs `body` on a new thread and waits for it; the thread's windows end with it.
void onOwnThread(const std::function<void()>& body)
{
    // Joining at once keeps whatever the body captured by reference alive while it runs, and keeps
    // two cases from overlapping. An exception that leaves the body would end the process.
    std::thread(body).join();
}

using Names = std::vector<std::string>;

// --- An owned window stays above its owner -------------------------------------------

struct RaiseCase {
    // Also becomes the last part of the test's name, so it must be unique within the suite and
    // made of letters and digits.
    const char* what;
    std::vector<Made> windows;
    std::function<void(const Desk&)> raise;
    std::string foreground;
    Names front; // visible windows, topmost first
};

// GoogleTest finds this by argument type and prints the case's name on a failure instead of a dump
// of the struct's bytes.
void PrintTo(const RaiseCase& c, std::ostream* os)
{
    *os << c.what;
}

class OwnedWindowsStayAbove : public ::testing::TestWithParam<RaiseCase> {};

TEST_P(OwnedWindowsStayAbove, WhenTheirOwnerIsRaised)
{
    const RaiseCase& c = GetParam();
    onOwnThread([&] {
        Desk desk(c.windows);
        c.raise(desk);
        // Foreground and z-order are checked apart because they can differ: with SWP_NOACTIVATE,
        // main and page rise above other while other stays the foreground window.
        EXPECT_EQ(desk.nameOf(GetForegroundWindow()), c.foreground);
        EXPECT_EQ(desk.front(), c.front);
    });
}

// The last window created starts on top. With main, page, box and other, the order is other, box,
// page, main; raising page lifts box with it but leaves its owner where it was, which gives box,
// page, other, main. Raising main instead would lift the whole chain.
INSTANTIATE_TEST_SUITE_P(Raise, OwnedWindowsStayAbove,
    ::testing::Values(
        RaiseCase { "ActivatingAnOwner", { { "main" }, { "page", "main" }, { "other" } },
                    [](const Desk& d) { SetForegroundWindow(d["main"]); }, "main", { "page", "main", "other" } },
        RaiseCase { "SeveralOwnedKeepTheirOrder", { { "main" }, { "box1", "main" }, { "box2", "main" }, { "other" } },
                    [](const Desk& d) { SetForegroundWindow(d["main"]); }, "main",
                    { "box2", "box1", "main", "other" } },
        RaiseCase { "AChainRisesWhole", { { "main" }, { "page", "main" }, { "box", "page" }, { "other" } },
                    [](const Desk& d) { SetActiveWindow(d["main"]); }, "main", { "box", "page", "main", "other" } },
        RaiseCase { "TheMiddleOfAChainTakesOnlyWhatItOwns",
                    { { "main" }, { "page", "main" }, { "box", "page" }, { "other" } },
                    [](const Desk& d) { SetForegroundWindow(d["page"]); }, "page", { "box", "page", "other", "main" } },
        RaiseCase { "AnOwnedWindowRaisedStaysOverItsOwner", { { "main" }, { "box1", "main" }, { "box2", "main" } },
                    [](const Desk& d) { SetForegroundWindow(d["box1"]); }, "box1", { "box1", "box2", "main" } },
        RaiseCase { "SetWindowPosToTheTopWithoutActivating", { { "main" }, { "page", "main" }, { "other" } },
                    [](const Desk& d) {
                        SetWindowPos(d["main"], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                    },
                    "other", { "page", "main", "other" } },
        RaiseCase { "ShowingAHiddenOwnerAgain", { { "main", "", false, true }, { "page", "main" }, { "other" } },
                    [](const Desk& d) { ShowWindow(d["main"], SW_SHOW); }, "main", { "page", "main", "other" } }),
    [](const auto& info) { return std::string(info.param.what); });

// --- Activation goes to an enabled window --------------------------------------------

enum class LeaveBy { Hidden, Destroyed };

// A step after the windows are up: one of them leaves (hidden or destroyed, as the case
// runs) or is enabled again.
struct DeskStep {
    enum { Leaves, Enabled } kind;
    std::string window;
};

struct HandOffCase {
    const char* what;
    std::vector<Made> windows;
    // Run in order. A Leaves step does not say how the window goes: the LeaveBy parameter decides
    // that for the whole run, so each case is written once and tested both ways.
    std::vector<DeskStep> steps;
    std::string foreground; // empty: none
    // One expectation serves both ways of leaving, since Desk::front() drops hidden windows and
    // destroyed ones are no longer enumerated.
    Names front;
};

void PrintTo(const HandOffCase& c, std::ostream* os)
{
    *os << c.what;
}

void PrintTo(LeaveBy leave, std::ostream* os)
{
    *os << (leave == LeaveBy::Hidden ? "hidden" : "destroyed");
}

class ActivationHandOff : public ::testing::TestWithParam<std::tuple<HandOffCase, LeaveBy>> {};

TEST_P(ActivationHandOff, GoesToAnEnabledVisibleWindowOfTheThread)
{
    // These names are structured bindings, and the lambda below can capture them only from C++20
    // on.
    const auto& [c, leave] = GetParam();
    onOwnThread([&] {
        Desk desk(c.windows);
        for (const DeskStep& step : c.steps) {
            HWND hwnd = desk[step.window];
            if (step.kind == DeskStep::Enabled)
                EnableWindow(hwnd, TRUE);
            else if (leave == LeaveBy::Hidden)
                ShowWindow(hwnd, SW_HIDE);
            else
                DestroyWindow(hwnd);
        }
        // The foreground window is one for all threads, the active window is the calling thread's
        // own. Both must name the same window here, or both be none.
        EXPECT_EQ(desk.nameOf(GetForegroundWindow()), c.foreground);
        EXPECT_EQ(desk.nameOf(GetActiveWindow()), c.foreground) << "the thread's active window";
        EXPECT_EQ(desk.front(), c.front);
    });
}

const DeskStep kBoxLeaves { DeskStep::Leaves, "box" };

// In DisabledOwnerFallsBackToTheTopmostEnabled the order before the step is box, main, upper,
// lower. When box leaves, its owner main is disabled, so upper is activated and thereby rises,
// giving upper, main, lower. In HiddenOwnerFallsBack, destroying main takes the owned box with it,
// so the second step then meets a handle that is already gone.
INSTANTIATE_TEST_SUITE_P(Leaving, ActivationHandOff,
    ::testing::Combine(
        ::testing::Values(
            HandOffCase { "ToItsEnabledOwner", { { "other" }, { "main" }, { "box", "main" } }, { kBoxLeaves }, "main",
                          { "main", "other" } },
            HandOffCase { "BoxOverAPageOnADisabledMain",
                          { { "main", "", true }, { "page", "main" }, { "box", "main" } }, { kBoxLeaves }, "page",
                          { "page", "main" } },
            HandOffCase { "BoxOwnedByThePage", { { "main", "", true }, { "page", "main" }, { "box", "page" } },
                          { kBoxLeaves }, "page", { "page", "main" } },
            HandOffCase { "UpperOfTwoStackedBoxes", { { "main", "", true }, { "box1", "main" }, { "box2", "main" } },
                          { { DeskStep::Leaves, "box2" } }, "box1", { "box1", "main" } },
            HandOffCase { "StackedBoxesTopFirst", { { "main", "", true }, { "box1", "main" }, { "box2", "main" } },
                          { { DeskStep::Leaves, "box2" }, { DeskStep::Enabled, "main" }, { DeskStep::Leaves, "box1" } }, "main",
                          { "main" } },
            HandOffCase { "LowerOfTwoStackedBoxes", { { "main", "", true }, { "box1", "main" }, { "box2", "main" } },
                          { { DeskStep::Leaves, "box1" } }, "box2", { "box2", "main" } },
            HandOffCase { "StackedBoxesLowerFirst", { { "main", "", true }, { "box1", "main" }, { "box2", "main" } },
                          { { DeskStep::Leaves, "box1" }, { DeskStep::Enabled, "main" }, { DeskStep::Leaves, "box2" } }, "main",
                          { "main" } },
            HandOffCase { "DisabledOwnerAndNothingElseEnabled", { { "main", "", true }, { "box", "main" } },
                          { kBoxLeaves }, "", { "main" } },
            HandOffCase { "DisabledOwnerFallsBackToTheTopmostEnabled",
                          { { "lower" }, { "upper" }, { "main", "", true }, { "box", "main" } }, { kBoxLeaves }, "upper",
                          { "upper", "main", "lower" } },
            HandOffCase { "FallbackSkipsADisabledWindow",
                          { { "lower" }, { "upper", "", true }, { "box" } }, { kBoxLeaves }, "lower",
                          { "lower", "upper" } },
            HandOffCase { "HiddenOwnerFallsBack", { { "other" }, { "main" }, { "box", "main" } },
                          { { DeskStep::Leaves, "main" }, kBoxLeaves }, "other", { "other" } }),
        ::testing::Values(LeaveBy::Hidden, LeaveBy::Destroyed)),
    [](const auto& info) {
        // The suffix keeps the names unique, since each case appears once for each way of leaving,
        // as in ToItsEnabledOwner_Hidden.
        return std::string(std::get<0>(info.param).what)
            + (std::get<1>(info.param) == LeaveBy::Hidden ? "_Hidden" : "_Destroyed");
    });

TEST(ActivationHandOffThread, AWindowOfAnotherThreadIsNotTheFallback)
{
    // The first promise hands the window's handle to this thread; the second keeps the other
    // thread, and with it the window, alive until the checks are done.
    std::promise<HWND> made;
    std::promise<void> release;
    test::Handler none;
    std::thread elsewhere([&] {
        made.set_value(test::makeWindow(&none, u"elsewhere", WS_POPUP | WS_VISIBLE));
        release.get_future().wait();
    });
    // Blocks until the other thread's window exists, so it is certain to be up before the case's
    // own windows are made.
    HWND foreign = made.get_future().get();
    onOwnThread([&] {
        Desk desk({ { "main", "", true }, { "box", "main" } });
        // The box's owner is disabled, so the only visible, enabled window left belongs to the
        // other thread. No foreground window at all is expected rather than that one.
        ShowWindow(desk["box"], SW_HIDE);
        EXPECT_EQ(GetForegroundWindow(), nullptr);
        EXPECT_EQ(desk.front(), Names { "main" });
    });
    // Shows that the null foreground above did not come from the other window having gone. This
    // has to precede the release, because the window ends with its thread.
    EXPECT_TRUE(IsWindowVisible(foreign));
    release.set_value();
    elsewhere.join();
}

// A thread that ends with its windows up takes them with it: activation is handed on as
// for a destroyed window, to the owner on another thread only when it is enabled.
class ThreadEndHandOff : public ::testing::TestWithParam<bool> {};

TEST_P(ThreadEndHandOff, GoesToTheOwnerOnlyWhenEnabled)
{
    const bool ownerEnabled = GetParam();
    onOwnThread([&] {
        // The parameter is inverted because the third field of Made means disabled.
        Desk desk({ { "main", "", !ownerEnabled }, { "hidden", "", false, true } });
        HWND owner = desk["main"];
        // A hidden window above the owner: not where activation may go either.
        SetWindowPos(desk["hidden"], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // Declared outside the thread's lambda so the handle can be checked after the thread has
        // ended; the join makes the write visible here.
        HWND gone = nullptr;
        test::Handler none;
        std::thread([&] {
            gone = test::makeWindow(&none, u"worker", WS_POPUP | WS_VISIBLE, owner);
            // Without this the hand-off would prove nothing: the worker's window must hold the
            // activation when its thread ends.
            EXPECT_EQ(GetForegroundWindow(), gone);
        }).join();
        // Nothing in the lambda destroys the window, so its disappearance comes from the end of
        // the thread.
        EXPECT_FALSE(IsWindow(gone));
        EXPECT_EQ(desk.nameOf(GetForegroundWindow()), ownerEnabled ? "main" : "");
    });
}

INSTANTIATE_TEST_SUITE_P(Owner, ThreadEndHandOff, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Enabled" : "Disabled"); });

// --- The same with real modal loops: two boxes over a modal page -----------------------

const wince::res::DialogItem kStackPageItems[] = {
    wince::res::DefPushButton(u"OK", IDOK, 10, 10, 40, 14),
};
const wince::res::Dialog kStackPage { 137, u"page", 0, 0, 200, 120, WS_POPUP | WS_CAPTION | DS_SETFONT, 0,
                                      u"Tahoma", 8, kStackPageItems, std::size(kStackPageItems) };

// Steps run one per WM_APP posted to the main window, inside whichever modal loop runs.
struct StackScript {
    HWND main = nullptr;
    // Null until stackPageProc stores the dialog's handle on WM_INITDIALOG.
    HWND page = nullptr;
    std::deque<std::function<void()>> steps;
    std::vector<std::string> seen;

    // Posts rather than calls, so the step runs later, from whichever message loop is innermost by
    // then.
    void next() const { PostMessageW(main, WM_APP, 0, 0); }
    std::string name(HWND hwnd) const
    {
        if (!hwnd)
            return "none";
        if (hwnd == main)
            return "main";
        if (hwnd == page)
            return "page";
        // MessageBoxW gives out no handle, so a box is found by its caption each time. A box that
        // is not up yields null, which cannot match because a null hwnd has already returned
        // above.
        return hwnd == FindWindowW(WC_DIALOGW, u"First") ? "First"
            : hwnd == FindWindowW(WC_DIALOGW, u"Second") ? "Second" : "elsewhere";
    }
    // The foreground and the visible windows, topmost first.
    void look()
    {
        // Builds one line such as "Second | Second First page main": the foreground window before
        // the bar, the visible windows from the top down after it.
        std::string line = name(GetForegroundWindow()) + " |";
        for (HWND h = GetWindow(main, GW_HWNDFIRST); h; h = GetWindow(h, GW_HWNDNEXT))
            if (std::string n = name(h); n != "elsewhere" && IsWindowVisible(h))
                line += " " + n;
        seen.push_back(line);
    }
    void answer(const char16_t* caption) const
    {
        // Clicks OK through the queue, so the calling step returns before the box closes. A next()
        // posted afterwards lies behind the two mouse messages, so the following step finds the
        // box already answered.
        HWND ok = GetDlgItem(FindWindowW(WC_DIALOGW, caption), IDOK);
        PostMessageW(ok, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        PostMessageW(ok, WM_LBUTTONUP, 0, 0);
    }
};

INT_PTR CALLBACK stackPageProc(HWND hwnd, UINT msg, WPARAM, LPARAM lp)
{
    // The LPARAM is the last argument of DialogBoxIndirectParamW. Posting the first step from here
    // means it runs once the page's modal loop takes messages.
    if (msg == WM_INITDIALOG) {
        auto* script = reinterpret_cast<StackScript*>(lp);
        script->page = hwnd;
        script->next();
        return TRUE;
    }
    return FALSE;
}

class BoxesOverAModalPage : public ::testing::TestWithParam<bool> {};

TEST_P(BoxesOverAModalPage, LeaveThePageInFrontWhicheverIsAnsweredFirst)
{
    const bool topFirst = GetParam();
    onOwnThread([&] {
        StackScript script;
        test::Handler mainHandler = [&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
            if (msg != WM_APP || script.steps.empty())
                return test::kDefault;
            // The step is moved out and removed before it runs, because a step that opens a box
            // enters a nested loop, which calls this handler again for the next step. Left in the
            // queue, the same step would start over.
            auto step = std::move(script.steps.front());
            script.steps.pop_front();
            step();
            return 0;
        };
        script.main = test::makeWindow(&mainHandler, u"main", WS_POPUP | WS_VISIBLE);
        // Library events reach the main window while the page's loop runs: one box each.
        script.steps.push_back([&] {
            // Must come before MessageBoxW, which does not return until the box is answered. The
            // box's own loop then picks up the message and runs the next step.
            script.next();
            MessageBoxW(script.main, u"Pair Error!", u"First", MB_OK);
        });
        script.steps.push_back([&] {
            script.next();
            MessageBoxW(script.main, u"Connect", u"Second", MB_OK);
        });
        script.steps.push_back([&] {
            script.look();
            // With the lower box answered first, the click is dispatched by the loop of Second.
            // The call that opened First is further down the stack and can return only after the
            // one for Second has.
            script.answer(topFirst ? u"Second" : u"First");
            script.next();
        });
        script.steps.push_back([&] {
            script.look();
            script.answer(topFirst ? u"First" : u"Second");
            script.next();
        });
        script.steps.push_back([&] {
            script.look();
            // Both boxes are gone by now, so this ends the page and lets the
            // DialogBoxIndirectParamW call below return IDOK.
            EndDialog(script.page, IDOK);
        });
        EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &kStackPage, script.main, stackPageProc,
                                          reinterpret_cast<LPARAM>(&script)),
                  IDOK);
        script.look();
        EXPECT_TRUE(script.steps.empty());
        const std::string afterFirst = topFirst ? "First | First page main" : "Second | Second page main";
        // One line for each look(): both boxes up, one answered, both answered, and the page
        // closed. Only the second line depends on the order of answering.
        EXPECT_EQ(script.seen, (std::vector<std::string> { "Second | Second First page main", afterFirst,
                                                           "page | page main", "main | main" }));
        // The window refers to mainHandler and, through it, to script, so it has to go before they
        // leave scope.
        DestroyWindow(script.main);
    });
}

INSTANTIATE_TEST_SUITE_P(Order, BoxesOverAModalPage, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "TopFirst" : "LowerFirst"); });

} // namespace
