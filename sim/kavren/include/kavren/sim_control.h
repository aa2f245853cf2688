// Control of the simulated KAVREN.dll for tests and for `wince-ctl peer kavren ...`:
// one text command interface, exported by the simulator and found with GetProcAddress.
//
// Commands (the reply starts with "ok" or "error"; sim/kavren/WORLD.md lists them all):
//   reset [host-path]            mode [world|scripted]       state       threads
//   journal [since N] | journal clear
//   result NAME V...             output NAME V...            (result|output NAME clear)
//   switch count|change|unterminated|hf-param ...            hide|show NAME...|all
//   hold NAME...                 release NAME...|all         held NAME
//   fire connect|pair|discovery|hf|pim|passthrough|transfer|listing|received|mute|phone-support ... [wait]
//   ring NUMBER                  press KEY                   push
#pragma once

#include <string>
#include <vector>

#include <windows.h>

// Runs one command; writes the reply (cut to replySize - 1 and terminated) and returns
// the reply's full length, so that a caller with too small a buffer can ask again.
typedef int (*KAVRENSIM_COMMAND)(const char* command, char* reply, int replySize);
#define KAVRENSIM_COMMAND_NAME u"KavrenSim_Command"

namespace kavren {

// One journal line: "12 0x1004 KAVREN_Connect(addr=06:05:04:03:02:01, service=1) = 0"
// or "13 0x1010 callback connect(connected=1, ...) -> 1".
struct SimJournalLine {
    unsigned long sequence = 0;
    DWORD thread = 0;
    bool callback = false;
    std::string name;
    std::string text; // the line after the thread id
};

// The C++ client tests use: a thin wrapper over KavrenSim_Command.
class SimClient {
public:
    explicit SimClient(KAVRENSIM_COMMAND command)
        : m_command(command)
    {
    }
    bool valid() const { return m_command != nullptr; }

    std::string command(const std::string& text) const
    {
        if (!m_command)
            return "error the simulator is not loaded";
        // The library's threads may add to what a reply reports (the journal) between two
        // calls: ask again until the whole reply fits.
        std::string reply(256, '\0');
        for (;;) {
            int length = m_command(text.c_str(), reply.data(), static_cast<int>(reply.size()));
            if (length < 0)
                return {};
            if (length < static_cast<int>(reply.size())) {
                reply.resize(static_cast<size_t>(length));
                return reply;
            }
            reply.assign(static_cast<size_t>(length) + 1, '\0');
        }
    }

    // True when the reply starts with "ok".
    bool ok(const std::string& text) const { return command(text).rfind("ok", 0) == 0; }

    std::vector<SimJournalLine> journal(unsigned long since = 0) const
    {
        std::vector<SimJournalLine> lines;
        std::string reply = command("journal since " + std::to_string(since));
        size_t at = reply.find('\n');
        while (at != std::string::npos && at + 1 < reply.size()) {
            size_t end = reply.find('\n', at + 1);
            std::string line = reply.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
            at = end;
            SimJournalLine entry;
            size_t space = line.find(' ');
            size_t second = line.find(' ', space + 1);
            if (space == std::string::npos || second == std::string::npos)
                continue;
            entry.sequence = std::stoul(line.substr(0, space));
            entry.thread = static_cast<DWORD>(std::stoul(line.substr(space + 1, second - space - 1), nullptr, 16));
            entry.text = line.substr(second + 1);
            entry.callback = entry.text.rfind("callback ", 0) == 0;
            std::string call = entry.callback ? entry.text.substr(9) : entry.text;
            entry.name = call.substr(0, call.find('('));
            lines.push_back(entry);
        }
        return lines;
    }

private:
    KAVRENSIM_COMMAND m_command;
};

} // namespace kavren
