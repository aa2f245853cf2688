// The device's table of top-level windows: each process that owns top-level windows
// keeps a record of them (handle and thread, topmost first) in the run folder
// (run/windows/<pid>) and answers requests about them on a socket beside it
// (run/windows/<pid>.sock). This is what lets a process see another's top-level windows
// (EnumWindows, IsWindow, GetWindowThreadProcessId) and bring one to the front
// (SetForegroundWindow, GetLastActivePopup). Internal to wince_user.
#pragma once

#include <optional>
#include <vector>

#include "window_table_text.h"

namespace wince::user {

// A handle that names a window of another process of the device (its process id is not
// this process's).
bool isForeignHandle(HWND hwnd);

// Writes this process's record again when its top-level windows or their order changed.
// Called after every change that can do so, with no lock of the window layer held.
void publishTopLevelWindows();

struct ForeignWindow {
    HWND hwnd = nullptr;
    DWORD pid = 0;
    DWORD thread = 0;
};
// The top-level windows of the device's other live processes: by process id, each
// process's topmost first.
std::vector<ForeignWindow> foreignTopLevelWindows();
std::optional<ForeignWindow> findForeignWindow(HWND hwnd);

// Asks the window's owner to run the call on it. Failures set the last error
// (ERROR_INVALID_WINDOW_HANDLE when the owner does not answer).
BOOL foreignSetForegroundWindow(HWND hwnd);
HWND foreignGetLastActivePopup(HWND hwnd);

// The debug line for a call that does not reach another process's windows; sets
// ERROR_INVALID_WINDOW_HANDLE. Safe under the window lock.
void reportForeignHandle(HWND hwnd);

} // namespace wince::user
