// A window that other threads post to: the main window for the library's events, a page
// for its statuses, items and received data. The window publishes itself once it exists
// and withdraws when its destruction begins; posts happen under the same lock, so after a
// withdrawal nothing new reaches the window, and a handle saved for one window never
// reaches another.
//
// A target is never destroyed: a library thread, a transfer or a reader may still post
// while the exit handlers run. Each owner keeps the one Create gives it in a function
// static.
#pragma once

#include <windows.h>

class CPostTarget {
public:
    static CPostTarget& Create();
    ~CPostTarget() = delete;
    CPostTarget(const CPostTarget&) = delete;
    CPostTarget& operator=(const CPostTarget&) = delete;

    void Publish(HWND hWnd);
    // Only when hWnd is the published window: a later window stays.
    void Withdraw(HWND hWnd);
    // FALSE when no window is published or the post failed; the caller keeps what lParam
    // points to.
    BOOL Post(UINT message, WPARAM wParam, LPARAM lParam);
    // The same, only while hWnd is the published window.
    BOOL PostTo(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    CPostTarget();

    CRITICAL_SECTION m_lock;
    HWND m_hWnd = nullptr;
};
