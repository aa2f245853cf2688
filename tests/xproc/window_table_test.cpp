// Conformance of the window calls that reach the top-level windows of another process of
// the device, with a real probe process: what they answer, and that every other call
// refuses such a window loudly. This process plays the other program.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <signal.h>

#include <wince/device_root.h>

#include "probe_run.h"

namespace {

using xproc::Json;
using xproc::Probe;

// The "hwnd" field is text read as base 16, with or without a 0x prefix; text without hex digits
// gives a null handle.
HWND handleOf(const Json& window)
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoull(window["hwnd"].asString().c_str(), nullptr, 16)));
}

std::vector<HWND> allTopLevel()
{
    std::vector<HWND> found;
    // The callback must be a plain function pointer, so the lambda captures nothing and the vector
    // travels through lParam. Returning TRUE keeps the enumeration going to the last window.
    EnumWindows(
        [](HWND hwnd, LPARAM lParam) {
            reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

bool contains(const std::vector<HWND>& list, HWND hwnd)
{
    return std::find(list.begin(), list.end(), hwnd) != list.end();
}

std::u16string programOf(DWORD pid)
{
    // An id that cannot be opened gives a marker text instead of a path, so a comparison in a test
    // fails with something readable.
    HANDLE process = OpenProcess(0, FALSE, pid);
    if (!process)
        return u"<no process>";
    WCHAR path[MAX_PATH] = {};
    // GetModuleFileNameW also takes a process handle here, cast to HMODULE, and then answers with
    // that process's program path.
    DWORD length = GetModuleFileNameW(reinterpret_cast<HMODULE>(process), path, MAX_PATH);
    EXPECT_TRUE(CloseHandle(process));
    return std::u16string(path, length);
}

// The program root these tests and their probes share (xproc_main.cpp).
test_root::DeviceRoot sharedRoot()
{
    return test_root::DeviceRoot::adopt(wince::root::path());
}

class WindowTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_probe = std::make_unique<Probe>(m_root, "table");
        m_dialog = m_probe->waitForWindow("Probe");
        // A fatal failure in SetUp makes gtest skip the test body, so tests can use m_dialog
        // without checking it again. TearDown still runs.
        ASSERT_TRUE(m_dialog.isObject()) << "the probe did not show its dialog";
    }
    void TearDown() override
    {
        // Tests that end the probe themselves have already reaped it. For the others, closing the
        // dialog ends the program, and 2 is the exit code expected of that.
        if (m_probe && m_probe->running()) {
            m_probe->ctl({ "close", "Probe" });
            EXPECT_EQ(m_probe->reap(), 2);
        }
    }

    // Members are destroyed in reverse order, so m_probe goes before the root it was started with.
    // Keep m_root declared first.
    test_root::DeviceRoot m_root = sharedRoot();
    std::unique_ptr<Probe> m_probe;
    Json m_dialog;
};

TEST_F(WindowTable, AnotherProcesssWindowsAreEnumeratedAfterThisProcesssOwn)
{
    // WS_POPUP without a parent makes this a top-level window, which EnumWindows lists.
    HWND own = CreateWindowExW(0, u"STATIC", u"Own", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(own, nullptr);
    const HWND dialog = handleOf(m_dialog);

    std::vector<HWND> all = allTopLevel();
    ASSERT_FALSE(all.empty());
    // The probe's dialog existed before this window was created, so finding own in front shows
    // that the order follows the process and not the age of the window.
    EXPECT_EQ(all.front(), own);
    EXPECT_TRUE(contains(all, dialog));

    EXPECT_TRUE(IsWindow(dialog));
    DWORD pid = 0;
    // The thread id is the return value and the process id comes back through the pointer; both
    // are compared with what the probe side reports.
    EXPECT_EQ(GetWindowThreadProcessId(dialog, &pid), static_cast<DWORD>(m_dialog["thread"].asInt()));
    EXPECT_EQ(pid, static_cast<DWORD>(m_probe->pid()));
    EXPECT_EQ(programOf(pid), u"\\My Flash Disk\\Probe\\Probe.exe");
    // The same variable is used again, so it must change from the probe's id to this process's id.
    EXPECT_NE(GetWindowThreadProcessId(own, &pid), 0u);
    EXPECT_EQ(pid, GetCurrentProcessId());
    // Handles are unique on the device: no window of this process has the dialog's.
    EXPECT_NE(own, dialog);
    EXPECT_TRUE(DestroyWindow(own));
}

TEST_F(WindowTable, EnumerationStopsWhenTheCallbackSaysSo)
{
    int calls = 0;
    // EnumWindows is expected to answer TRUE even though the callback stopped it. The count shows
    // the stop: the probe's dialog guarantees at least one window, and one call is all that may
    // happen.
    EXPECT_TRUE(EnumWindows(
        [](HWND, LPARAM lParam) {
            ++*reinterpret_cast<int*>(lParam);
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&calls)));
    EXPECT_EQ(calls, 1);
}

TEST_F(WindowTable, TheOwnerBringsItsWindowAndLastActivePopupForward)
{
    ASSERT_TRUE(m_probe->ctl({ "click", "Probe", "1001" }).ok);
    // The click is handled in the probe's own message loop. Waiting for idle lets its new windows
    // appear before they are looked up.
    ASSERT_TRUE(m_probe->ctl({ "idle" }).ok);
    const HWND dialog = handleOf(m_probe->window("Probe"));
    const HWND popup = handleOf(m_probe->window("Probe popup"));
    // The foreground must start on a third window; otherwise the checks below could pass without
    // SetForegroundWindow moving anything.
    ASSERT_TRUE(m_probe->window("Probe other")["foreground"].asBool());

    EXPECT_EQ(GetLastActivePopup(dialog), popup);
    EXPECT_EQ(GetLastActivePopup(popup), popup); // an owned window answers itself
    EXPECT_TRUE(SetForegroundWindow(dialog));
    EXPECT_TRUE(m_probe->window("Probe")["foreground"].asBool());
    EXPECT_TRUE(SetForegroundWindow(popup));
    EXPECT_TRUE(m_probe->window("Probe popup")["foreground"].asBool());
    m_probe->ctl({ "close", "Probe other" });
}

TEST_F(WindowTable, OtherCallsRefuseAnotherProcesssWindowLoudly)
{
    const HWND dialog = handleOf(m_dialog);
    struct Case {
        const char* call;
        // True means the call went through, which is the failing outcome here.
        std::function<bool()> succeeded;
    };
    WCHAR text[16];
    RECT rect;
    // For most calls the return value alone tells a refusal. SendMessageW and GetParent may
    // properly answer 0 or null, so they count as refused only when the last error agrees: 0 with
    // ERROR_INVALID_WINDOW_HANDLE is a refusal, 0 with last error 0 counts as success.
    const Case cases[] = {
        { "GetWindowTextW", [&] { return GetWindowTextW(dialog, text, 16) != 0; } },
        { "SetWindowTextW", [&] { return SetWindowTextW(dialog, u"x") != FALSE; } },
        { "GetClientRect", [&] { return GetClientRect(dialog, &rect) != FALSE; } },
        { "GetWindowRect", [&] { return GetWindowRect(dialog, &rect) != FALSE; } },
        { "PostMessageW", [&] { return PostMessageW(dialog, WM_COMMAND, 1, 0) != FALSE; } },
        { "SendMessageW", [&] { return SendMessageW(dialog, WM_GETTEXTLENGTH, 0, 0) != 0 || GetLastError() != ERROR_INVALID_WINDOW_HANDLE; } },
        { "DestroyWindow", [&] { return DestroyWindow(dialog) != FALSE; } },
        { "GetParent", [&] { return GetParent(dialog) != nullptr || GetLastError() != ERROR_INVALID_WINDOW_HANDLE; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // Both the debug text and the last error are reset for each case, so that one call's
        // refusal cannot satisfy the checks of the next.
        wince::debug::clear();
        SetLastError(0);
        EXPECT_FALSE(c.succeeded());
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
        EXPECT_NE(wince::debug::text().find(u"belongs to another process"), std::u16string::npos);
    }
    EXPECT_TRUE(IsWindow(dialog)); // still there, untouched
    // The caption is asked of the probe itself, which shows that SetWindowTextW's "x" never
    // arrived.
    EXPECT_EQ(m_probe->window("Probe")["caption"].asString(), "Probe");
}

TEST_F(WindowTable, AWindowOfAnEndedProcessIsGoneEverywhere)
{
    const HWND dialog = handleOf(m_dialog);
    const DWORD pid = static_cast<DWORD>(m_probe->pid());
    kill(m_probe->pid(), SIGKILL); // no exit handlers: the next reader clears its record
    // reap reports death by a signal as -1000 minus the signal number, so SIGKILL (9) gives -1009,
    // apart from ordinary exit codes.
    EXPECT_EQ(m_probe->reap(), -1000 - SIGKILL);

    EXPECT_FALSE(contains(allTopLevel(), dialog));
    EXPECT_FALSE(IsWindow(dialog));
    SetLastError(0);
    EXPECT_EQ(GetWindowThreadProcessId(dialog, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(SetForegroundWindow(dialog));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(GetLastActivePopup(dialog), nullptr);
    SetLastError(0);
    // A dead process id is refused with ERROR_INVALID_PARAMETER, the same answer as for an id that
    // never existed, while dead window handles give ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_EQ(OpenProcess(0, FALSE, pid), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Each process has a record named by its id and a socket beside it. The killed probe could
    // remove neither, so their absence shows that the calls above cleaned up.
    EXPECT_FALSE(std::filesystem::exists(wince::root::runPath() / "windows" / std::to_string(pid)));
    EXPECT_FALSE(std::filesystem::exists(wince::root::runPath() / "windows" / (std::to_string(pid) + ".sock")));
}

TEST_F(WindowTable, AProbeThatEndsTakesItsWindowsAlong)
{
    // Handle and id are read while the probe is alive, because both are needed after it has ended.
    const HWND dialog = handleOf(m_dialog);
    const DWORD pid = static_cast<DWORD>(m_probe->pid());
    ASSERT_TRUE(m_probe->ctl({ "close", "Probe" }).ok);
    EXPECT_EQ(m_probe->reap(), 2);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_FALSE(std::filesystem::exists(wince::root::runPath() / "windows" / std::to_string(pid)));
    EXPECT_FALSE(std::filesystem::exists(wince::root::runPath() / "processes" / std::to_string(pid)));
}

// OpenProcess and GetModuleFileNameW on process handles, without a probe.
TEST(OpenProcess, AnswersForThisProcessAndRefusesWhatItCannotServe)
{
    WCHAR own[MAX_PATH] = {}, viaHandle[MAX_PATH] = {}, viaPseudo[MAX_PATH] = {};
    ASSERT_NE(GetModuleFileNameW(nullptr, own, MAX_PATH), 0u);
    HANDLE self = OpenProcess(0, FALSE, GetCurrentProcessId());
    ASSERT_NE(self, nullptr);
    EXPECT_NE(GetModuleFileNameW(reinterpret_cast<HMODULE>(self), viaHandle, MAX_PATH), 0u);
    EXPECT_EQ(std::u16string(viaHandle), std::u16string(own));
    // GetCurrentProcess gives a pseudo handle, which needs no CloseHandle, unlike the one from
    // OpenProcess.
    EXPECT_NE(GetModuleFileNameW(reinterpret_cast<HMODULE>(GetCurrentProcess()), viaPseudo, MAX_PATH), 0u);
    EXPECT_EQ(std::u16string(viaPseudo), std::u16string(own));
    EXPECT_TRUE(CloseHandle(self));
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(self), viaHandle, MAX_PATH), 0u); // closed
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    struct Case {
        const char* what;
        BOOL inherit;
        DWORD pid;
    };
    // The first case uses this process's own id, which opened above with inherit FALSE, so the
    // inherit flag alone causes the refusal.
    const Case refused[] = {
        { "inheritable handle", TRUE, GetCurrentProcessId() },
        { "no such process", FALSE, 0x7FFFFFF0u },
        { "process id 0", FALSE, 0 },
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        EXPECT_EQ(OpenProcess(0, c.inherit, c.pid), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}

} // namespace
