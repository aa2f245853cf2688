// A window that a library callback posts to from the library's thread: a dialog
// publishes its window when it has one and withdraws it when its destruction begins.
// Posts happen under the same lock, so nothing is posted to a window that has closed,
// and a handle saved for one dialog never reaches another window.
#pragma once

#include <windows.h>

class CPostTarget {
public:
    CPostTarget();
    ~CPostTarget();
    CPostTarget(const CPostTarget&) = delete;
    CPostTarget& operator=(const CPostTarget&) = delete;

    void Publish(HWND hWnd);
    // Only when hWnd is the published window: a later dialog's window stays.
    void Withdraw(HWND hWnd);
    // FALSE when no window is published or the post failed.
    BOOL Post(UINT message, WPARAM wParam, LPARAM lParam);
    // The same, only while hWnd is the published window.
    BOOL PostTo(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    CRITICAL_SECTION m_lock;
    HWND m_hWnd = nullptr;
};
