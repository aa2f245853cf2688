// Entry points that tests hold: a call of a held entry point blocks on the caller's thread
// (after its journal line opened) until the test releases it, so that a test can see what
// the console does meanwhile. Only calls; callbacks are never held.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace kavren {

class Holds {
public:
    // Calls of `entry` ("KAVREN_Init") from now on block until it is released.
    void hold(const std::string& entry);
    // Lets the blocked calls of `entry` go and stops holding it.
    void release(const std::string& entry);
    void releaseAll();
    // Calls of `entry` blocked now.
    int waiting(const std::string& entry) const;
    // Returns at once unless `entry` is held; then when it is released.
    void pass(const std::string& entry);

private:
    mutable std::mutex m_lock;
    std::condition_variable m_released;
    std::set<std::string> m_held;
    std::map<std::string, int> m_waiting;
};

} // namespace kavren
