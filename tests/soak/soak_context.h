// What the parts of a soak run share: the options, the seed's choices, the channel, the
// log, and what the driver has learnt of the world it made (the addresses it gave the
// program, the library calls the program makes, the calls held now).
#pragma once

#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "action_log.h"
#include "channel.h"
#include "console_profile.h"
#include "random_source.h"
#include "soak_options.h"

namespace soak {

// How long the program may take to answer after an action: beyond its own longest wait
// (the stress test's 30-second stop), on a loaded machine under a sanitizer.
constexpr int kBoundMs = 45000;

struct Failure {
    std::string what;
    std::string detail;
};

struct SoakContext {
    SoakContext(const SoakOptions& options, const ConsoleProfile& profile, std::ostream* echo);

    const SoakOptions& options;
    const ConsoleProfile& profile;
    RandomSource random;
    ActionLog log;
    Channel* channel = nullptr;
    std::string mainWindow;

    // Addresses the world has given the program: its file's, those of the library's
    // callbacks and those the driver scripted.
    std::set<std::string> knownAddresses;
    // Entry points (without KAVREN_) the program has called: what holds and scripted
    // results are chosen from.
    std::set<std::string> calledEntries;
    // The last few distinct entry points called, the latest last: what the program is
    // likely to call again soon.
    std::deque<std::string> recentEntries;
    // Entry points held now, and the journal's last sequence number when the first was.
    std::set<std::string> held;
    unsigned long holdMark = 0;
    unsigned long journalSeen = 0;

    std::optional<Failure> failure;
    // Known faults met while told to skip them.
    std::vector<std::string> notes;

    // Records `kind` with the command's words, runs it, records what it answered.
    Result command(const std::string& kind, const std::vector<std::string>& args, const std::string& about = {});
    // The same for `peer kavren WORDS...`.
    Result kavren(const std::string& kind, const std::vector<std::string>& words);
    void fail(std::string what, std::string detail = {});
    void note(const std::string& text);
    void called(const std::string& entry);
    bool skipping(Skip skip) const { return options.skipping(skip); }
};

} // namespace soak
