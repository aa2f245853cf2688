// The channel's commands as a client calls them: name, arguments and what each does.
// The server dispatches by this table (commands.cpp) and wince-ctl prints its usage
// from it, so that neither can name a command the other does not know.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace wince::automation::commands {

struct Command {
    std::string_view name;
    std::string_view arguments; // [OPTIONAL], REPEATED...
    std::string_view help;
};

inline constexpr Command kCommands[] = {
    { "windows", "", "every window" },
    { "controls", "WINDOW", "the controls of a window (handle or exact caption)" },
    { "click", "WINDOW ID", "tap a control (ID 1 on a caption OK button: IDOK)" },
    { "type", "WINDOW ID TEXT", "type into a control (\\b erases, \\\\ is a backslash)" },
    { "select", "WINDOW ID INDEX", "tap a line of a list" },
    { "close", "WINDOW", "the window's close button" },
    { "boxes", "", "open message boxes" },
    { "answer", "BOX [BUTTON]", "press a box's button (OK, Cancel, Yes, No, ...)" },
    { "idle", "[TIMEOUT_MS]", "wait until the program waits for messages" },
    { "debug", "", "the debug channel's lines" },
    { "resources", "", "the program's resources (language, dialogs, version block)" },
    { "screenshot", "FILE.png", "the device screen as a PNG file" },
    { "system", "NAME ARGS...", "the simulated system (power FLAGS, mount NAME, unmount NAME)" },
    { "peer", "NAME ARGS...", "a simulated peer or library" },
    { "exit-code", "", "the exit code of a program that has ended" },
    { "wait-exit", "[TIMEOUT_MS]", "wait for the program to end" },
};

// The arguments a command cannot go without: those neither [optional] nor repeated.
constexpr size_t requiredArguments(std::string_view arguments)
{
    size_t count = 0;
    size_t at = 0;
    while (at < arguments.size()) {
        size_t end = arguments.find(' ', at);
        if (end == std::string_view::npos)
            end = arguments.size();
        std::string_view word = arguments.substr(at, end - at);
        if (!word.empty() && word.front() != '[' && !word.ends_with("..."))
            ++count;
        at = end + 1;
    }
    return count;
}

// One line per command: the command with its arguments, then what it does.
inline std::string usageLines()
{
    constexpr size_t kColumn = 29; // where the descriptions start
    std::string text;
    for (const Command& command : kCommands) {
        std::string call = "  " + std::string(command.name);
        if (!command.arguments.empty())
            call += " " + std::string(command.arguments);
        call.resize(std::max(call.size() + 1, kColumn + 2), ' ');
        text += call + std::string(command.help) + "\n";
    }
    return text;
}

} // namespace wince::automation::commands
