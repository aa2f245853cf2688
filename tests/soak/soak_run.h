// One soak run: a console on a fresh device, driven for a given time by random actions of
// a person and of the world, each followed by the checks (the program answers within the
// bound, its front window is enabled, its library calls carry addresses the world gave
// it), then closed as a person would, expecting a clean exit with nothing from the
// sanitizers. It prints what it did and, for a failure, the seed and the last actions.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <vector>

#include <console_run.h>

#include "soak_context.h"
#include "user_actions.h"
#include "world_actions.h"

namespace soak {

class SoakRun {
public:
    SoakRun(const SoakOptions& options, const ConsoleProfile& profile, std::ostream& out);
    ~SoakRun();
    SoakRun(const SoakRun&) = delete;
    SoakRun& operator=(const SoakRun&) = delete;

    // 0 when the run found nothing, 1 when it failed.
    int run();

private:
    void start();
    void drive();
    void closeDown();
    void end();

    // The screen after an action, checked: the front window enabled, pages that close.
    std::optional<Screen> observe();
    void act(const Screen& screen);
    // After a fired callback: its delivery, until it has returned or waits in a box (or
    // waits behind one), so that what comes of it shows before the next choice.
    void awaitDelivery(const std::string& kind, unsigned long mark);
    // After a box on a library thread went: that thread, until its callback has returned
    // or waits in a box again.
    void awaitLibraryThread(long long thread);
    // The program idle within the bound; a call held on a window's thread is released.
    void settle();
    bool idle(int timeoutMs);
    bool releaseHoldOnWindowThread();
    void releaseAll(const std::string& why);
    // Told to step around a program that waits on the world: no holds, no scripted
    // failures, fast transfers.
    void relent();
    bool alive();
    // The library calls since the last look: the entries called, the addresses they carry.
    void readJournal();

    void report(std::chrono::steady_clock::duration elapsed);
    std::string stderrTail(size_t lines) const;

    std::ostream& m_out;
    SoakContext m_context;
    UserActions m_user;
    WorldActions m_world;
    console_run::Device m_device;
    // Declared before the console: destroyed after it, once killing it has ended a
    // command the program never answered.
    std::unique_ptr<Channel> m_channel;
    std::unique_ptr<console_run::Console> m_console;
    std::vector<int> m_templates;
    std::set<int> m_reached;
    // The library thread each kind of callback came on.
    std::map<std::string, long long> m_callbackThreads;
    // The last callback seen on each library thread (its journal number).
    std::map<long long, unsigned long> m_lastCallback;
    std::string m_lastTarget;
    unsigned m_targetTurns = 0;
    bool m_closeTried = false;
    int m_exitStatus = -1;
};

} // namespace soak
