// The soak driver's automation channel: the commands of wince::automation::Client, each
// with a deadline. A program that stops answering must end the run with a report, not
// hang the driver; once a command has missed its deadline the channel is stuck and every
// later command fails at once (killing the program unblocks it).
#pragma once

#include <wince/automation.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace soak {

using wince::automation::Json;
using wince::automation::Result;

class Channel {
public:
    explicit Channel(const std::string& socketPath);
    // Waits for the command in flight: kill the program first when the channel is stuck.
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    Result run(const std::vector<std::string>& args, int deadlineMs = kDeadlineMs);
    // `peer kavren WORDS...`: the library's reply, its lines as text ("error ..." on refusal).
    std::vector<std::string> kavren(const std::vector<std::string>& words);
    bool stuck() const;

    // Longer than any wait the driver asks the program for except `idle`, which adds it.
    static constexpr int kDeadlineMs = 60000;

private:
    void serve();

    wince::automation::Client m_client;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::optional<std::vector<std::string>> m_request;
    std::optional<Result> m_answer;
    bool m_busy = false;
    bool m_stuck = false;
    bool m_stopping = false;
    std::thread m_worker;
};

} // namespace soak
