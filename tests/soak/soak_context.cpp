/*
 * Holds the state that the parts of a run share and the few operations that keep it consistent.
 * Commands to the program go through command(), which writes the action to the log, runs it on the
 * channel and adds what came back. The channel is null until the owner sets it, so it must be set
 * before the first command. fail(), note() and called() gather what the run has found out.
 */
#include "soak_context.h"

#include <algorithm>

#include "soak_world.h"

namespace soak {

namespace {
constexpr size_t kLastActions = 50;

// Short plain words go in as they are; an empty one, one over 48 characters or one with blanks,
// quotes, backslashes or control characters named here goes through shown(), so that the borders
// between arguments stay visible in the log.
std::string joined(const std::vector<std::string>& args)
{
    std::string text;
    for (const auto& arg : args) {
        bool plain = !arg.empty() && arg.size() <= 48 && arg.find_first_of(" \"\\\b\r\n\t") == std::string::npos;
        text += (text.empty() ? "" : " ") + (plain ? arg : shown(arg));
    }
    return text;
}
} // namespace

// options and profile are kept as references, so both must outlive the context.
SoakContext::SoakContext(const SoakOptions& options, const ConsoleProfile& profile, std::ostream* echo)
    : options(options)
    , profile(profile)
    , random(options.seed)
    , log(kLastActions, echo)
    , knownAddresses(worldAddresses().begin(), worldAddresses().end())
{
}

Result SoakContext::command(const std::string& kind, const std::vector<std::string>& args, const std::string& about)
{
    // Logged before it runs, so that a command that gets no answer is still the last action in the
    // log.
    log.add(kind, (about.empty() ? "" : about + ": ") + "wince-ctl " + joined(args));
    Result result = channel->run(args);
    if (!result.ok) {
        log.outcome("refused: " + result.error);
    } else if (args.size() > 1 && args[0] == "peer" && !result.lines.empty()) {
        // A peer command's reply is worth a look in the log, but just its first line, cut to 60
        // characters.
        std::string first = result.lines[0]["line"].asString();
        if (!first.empty())
            log.outcome(first.substr(0, 60));
    }
    return result;
}

Result SoakContext::kavren(const std::string& kind, const std::vector<std::string>& words)
{
    std::vector<std::string> args { "peer", "kavren" };
    args.insert(args.end(), words.begin(), words.end());
    return command(kind, args);
}

void SoakContext::fail(std::string what, std::string detail)
{
    // The first failure stays: later ones are often its consequences, and the report shows one.
    if (!failure)
        failure = Failure { std::move(what), std::move(detail) };
}

void SoakContext::called(const std::string& entry)
{
    constexpr size_t kRecent = 12;
    calledEntries.insert(entry);
    auto seen = std::find(recentEntries.begin(), recentEntries.end(), entry);
    // An entry called again moves to the end instead of standing there twice, so the queue holds
    // up to twelve different names, the oldest in front.
    if (seen != recentEntries.end())
        recentEntries.erase(seen);
    recentEntries.push_back(entry);
    if (recentEntries.size() > kRecent)
        recentEntries.pop_front();
}

void SoakContext::note(const std::string& text)
{
    for (const auto& seen : notes)
        if (seen == text)
            return;
    notes.push_back(text);
}

} // namespace soak
