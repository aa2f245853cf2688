/*
 * Runs each command on a worker thread so that the caller can stop waiting at a deadline. run()
 * leaves a request under the lock, serve() takes it, performs it unlocked and leaves the answer;
 * one condition variable signals both ways.
 */
#include "channel.h"

#include <chrono>

namespace soak {

namespace {
// A program that has ended refuses connections at once; a live one accepts at once.
constexpr int kConnectMs = 5000;
}

Channel::Channel(const std::string& socketPath)
    : m_client(socketPath, kConnectMs)
    , m_worker([this] { serve(); })
{
}

Channel::~Channel()
{
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_worker.join();
}

void Channel::serve()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [&] { return m_stopping || m_request; });
        // A request still pending at shutdown is served first; the worker ends only when there is
        // none.
        if (!m_request)
            return;
        std::vector<std::string> args = std::move(*m_request);
        m_request.reset();
        m_busy = true;
        // Unlocked during the command, or run() could not time out and stuck() would block.
        lock.unlock();
        Result result = m_client.command(args);
        lock.lock();
        m_busy = false;
        m_answer = std::move(result);
        m_changed.notify_all();
    }
}

Result Channel::run(const std::vector<std::string>& args, int deadlineMs)
{
    std::unique_lock lock(m_lock);
    if (m_stuck || m_busy) {
        Result refused;
        refused.error = "the channel is stuck: an earlier command was never answered";
        return refused;
    }
    m_answer.reset();
    m_request = args;
    m_changed.notify_all();
    if (!m_changed.wait_for(lock, std::chrono::milliseconds(deadlineMs), [&] { return m_answer.has_value(); })) {
        // Never cleared. The late answer may still arrive in m_answer, and a later command would
        // otherwise take it for its own.
        m_stuck = true;
        Result late;
        // Whole seconds, rounded down: 1500 ms reads as 1 s.
        late.error = "no answer within " + std::to_string(deadlineMs / 1000) + " s";
        return late;
    }
    Result result = std::move(*m_answer);
    m_answer.reset();
    return result;
}

std::vector<std::string> Channel::kavren(const std::vector<std::string>& words)
{
    std::vector<std::string> args { "peer", "kavren" };
    args.insert(args.end(), words.begin(), words.end());
    Result result = run(args);
    if (!result.ok)
        return { "error " + result.error };
    std::vector<std::string> lines;
    for (const auto& line : result.lines)
        lines.push_back(line["line"].asString());
    return lines;
}

bool Channel::stuck() const
{
    std::lock_guard guard(m_lock);
    return m_stuck;
}

} // namespace soak
