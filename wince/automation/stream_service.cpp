// `system stream DEVICE ...`: feeds a simulated stream device ("QDX4:") and reads what the
// program wrote to it. Waits are in real milliseconds, like the channel's other waits.
#include "server_internal.h"
#include "stream_command.h"

#include <chrono>
#include <thread>

#include <wince/system.h>

namespace wince::automation {

namespace {

using Clock = std::chrono::steady_clock;

std::string deviceText(const std::u16string& device)
{
    return std::string(device.begin(), device.end()); // a device name is ASCII
}

std::string stateLine(const std::u16string& name, const wince::system::StreamDevice& device)
{
    return JsonObject()
        .add("device", deviceText(name))
        .add("open", static_cast<int64_t>(device.openHandles()))
        .add("blocked_reads", static_cast<int64_t>(device.blockedReads()))
        .str();
}

// Polls `ready` until it holds or `timeoutMs` real milliseconds have passed.
template <typename Ready> bool waitFor(uint32_t timeoutMs, Ready ready)
{
    // The steady clock keeps the deadline right when the host's time of day is changed.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Tested before the deadline, so a timeout of 0 still checks once and a condition met
        // during the last sleep still counts. The sleep can carry the wait a few milliseconds past
        // the deadline.
        if (ready())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string replyLine(const std::vector<BYTE>& bytes)
{
    JsonObject line;
    line.add("bytes", hexText(bytes));
    // Only a reply of whole 32-bit words gets a word list: 8 bytes give two numbers, 5 bytes give
    // null, and an empty reply gives an empty list.
    if (bytes.size() % 4 == 0) {
        JsonValue words = JsonValue::array();
        // Least significant byte first, so 02 00 00 00 reads as 2. Each byte is made unsigned
        // before the shift, since a promoted int would have its sign bit reached by a byte of 0x80
        // or more shifted by 24.
        for (size_t i = 0; i < bytes.size(); i += 4)
            words.push_back(static_cast<uint32_t>(bytes[i]) | static_cast<uint32_t>(bytes[i + 1]) << 8
                            | static_cast<uint32_t>(bytes[i + 2]) << 16 | static_cast<uint32_t>(bytes[i + 3]) << 24);
        line.addValue("words", words);
    } else {
        line.addNull("words");
    }
    return line.str();
}

} // namespace

// Parses the whole command and finds the device before acting, so a malformed command changes
// nothing. Feeding, ending and failing answer with an empty reply; the other kinds add lines.
Reply streamService(const std::vector<std::string>& args)
{
    std::string error;
    auto command = parseStreamCommand(args, error);
    if (!command)
        return Reply::failure(error);
    auto device = wince::system::streamDevice(command->device);
    // The first four characters drop the colon, so for "QDX4:" the hint reads QDX4=stream.
    if (!device)
        return Reply::failure("no simulated stream device " + deviceText(command->device)
                              + " (device.ini [devices] declares one as " + deviceText(command->device).substr(0, 4)
                              + "=stream)");
    Reply reply;
    switch (command->kind) {
    case StreamCommand::Kind::Feed:
    case StreamCommand::Kind::Record:
        // The parser has already turned records into bytes, so both kinds are fed alike, one call
        // for each transfer to keep their boundaries.
        for (const auto& transfer : command->transfers)
            device->feed(transfer);
        break;
    case StreamCommand::Kind::End:
        device->end();
        break;
    case StreamCommand::Kind::Fail:
        device->fail(command->error);
        break;
    case StreamCommand::Kind::Replies:
        // waitFor does the waiting and passes 0 to the device on each poll. A timeout returns
        // before takeReplies, so this command then takes no replies.
        if (!waitFor(command->timeoutMs, [&] { return device->waitForReplies(command->count, 0); }))
            return Reply::failure("fewer than " + std::to_string(command->count) + " replies after "
                                  + std::to_string(command->timeoutMs) + " ms");
        for (const auto& bytes : device->takeReplies())
            reply.lines.push_back(replyLine(bytes));
        break;
    case StreamCommand::Kind::WaitBlocked:
        // More blocked reads than asked for also satisfy the wait, and a COUNT of 0 succeeds on
        // the first poll.
        if (!waitFor(command->timeoutMs, [&] { return device->blockedReads() >= command->count; }))
            return Reply::failure("fewer than " + std::to_string(command->count) + " reads blocked after "
                                  + std::to_string(command->timeoutMs) + " ms");
        // The line reads the counts afresh, so blocked_reads can differ from the number that ended
        // the wait.
        reply.lines.push_back(stateLine(command->device, *device));
        break;
    case StreamCommand::Kind::State:
        reply.lines.push_back(stateLine(command->device, *device));
        break;
    }
    return reply;
}

} // namespace wince::automation
