// The one way a test waits for what another thread or process does: it polls.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

// Calls `done` until it holds or `timeoutMs` real milliseconds have passed; whether it
// held. The pause between calls grows from 1 to 20 ms: a quick change is seen at once,
// and a slow one (a peer process asked over a socket) is not asked a thousand times a second.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::chrono::milliseconds pause(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    return true;
}
