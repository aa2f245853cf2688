// Records that the processes of one device keep about themselves in the device root's run
// folder, for the platform's cross-process services (the process table, the table of
// top-level windows). For the platform only; product code never includes this.
//
// A record is the file run/<folder>/<pid>, which its process keeps locked for as long as
// it runs: a reader tells a live process's record from one left by a process that ended
// (even one that was killed) by that lock, and removes the dead one together with its
// companion files (run/<folder>/<pid>.*, a socket for instance).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <wince/types.h>

namespace wince::run {

// Writes this process's record in run/<folder>, replacing what it held. False (with a
// debug line) when the run folder cannot be used.
bool publish(const std::string& folder, const std::string& text);
// Removes this process's record (its process goes on running).
void withdraw(const std::string& folder);

struct Record {
    DWORD pid = 0;
    std::string text;
};
// The records of the live processes, in the order of their process ids.
std::vector<Record> read(const std::string& folder);
// The record of one live process.
std::optional<Record> readOne(const std::string& folder, DWORD pid);

// A companion file of this process's record: run/<folder>/<pid>.<suffix>.
std::filesystem::path companion(const std::string& folder, DWORD pid, const std::string& suffix);

} // namespace wince::run
