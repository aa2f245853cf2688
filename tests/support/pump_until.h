// Waiting on a thread that owns windows: it must keep dispatching its messages while it
// waits, or what it waits for (a posted reply, a box's own loop) never comes.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>

#include "wait_until.h"

// waitUntil, dispatching the calling thread's messages between the checks of `done`.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    return waitUntil([&] {
        if (done())
            return true;
        MSG msg;
        // Bounded too: threads that post faster than this drains must not hold it here.
        while (std::chrono::steady_clock::now() <= end && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        return done();
    }, timeoutMs);
}
