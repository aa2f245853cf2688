// What the world does to the program while a person uses it, through the simulated peers
// only: the library's callbacks with hostile arguments, scripted failures, outputs and
// held calls, other programs' dialer posts, serial and stream data, transfers, power
// transitions, media players.
#pragma once

#include <set>
#include <string>

#include "screen.h"
#include "soak_context.h"

namespace soak {

class WorldActions {
public:
    explicit WorldActions(SoakContext& context) : m_context(context) {}

    // A library callback of any kind (`peer kavren fire ...`); the kind, when the library
    // took it.
    std::string fire();
    // A scripted result, output or switch of an entry point, or forgetting them.
    void script();
    // Holding an entry point the program calls, so that its next call blocks.
    void hold();
    void release();
    // Another program posts the registered dialer message (`peer dialer post`).
    void dialer(const Screen& screen);
    void serial();
    void stream();
    void transfer();
    void power();
    // The library switched between world and scripted mode.
    void mode();
    // World mode's own happenings: a call comes in, a remote-control key, an object push.
    void happening();
    void media();
    // The players stand for other programs but live in the console's process: they end
    // before it, so that what the sanitizers report at its exit is the console's.
    void endMedia();

private:
    // Mostly a device of the world, sometimes one it does not have.
    std::string address();
    // An entry point the program has called, often lately (or one every console calls).
    std::string calledEntry();
    // A count switch on an array of devices: empty records then come with the address of no device.
    void givesEmptyRecords(const std::string& entry);

    SoakContext& m_context;
    std::set<std::string> m_players;
};

} // namespace soak
