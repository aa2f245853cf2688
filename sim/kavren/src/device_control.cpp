// The serial peer, the transfers' timing and failure, and the controller's packet journal,
// as the control channel reaches them.
#include "device_control.h"

#include <sstream>

#include "device_command.h"
#include "simulator.h"

namespace kavren {

namespace {

std::string hexOf(const std::vector<BYTE>& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (BYTE b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// The peer of the serial link's port, or null (then `error` says why).
std::shared_ptr<wince::system::SerialPeer> peer(bool open, std::string& error)
{
    std::lock_guard guard(sim().lock());
    State& state = sim().state();
    if (open)
        openSerialPort(state);
    if (!state.serialPeer)
        error = "error no serial port: no serial-port link is up (serial open makes the port COM"
            + std::to_string(state.world.adapter.serialPort) + ": without one)";
    return state.serialPeer;
}

std::string portState(const wince::system::SerialPeer& port)
{
    DCB dcb = port.commState();
    COMMTIMEOUTS timeouts = port.commTimeouts();
    std::ostringstream out;
    out << "ok open=" << (port.isOpen() ? 1 : 0) << " baud=" << dcb.BaudRate << " bytesize=" << int(dcb.ByteSize)
        << " parity=" << int(dcb.Parity) << " stopbits=" << int(dcb.StopBits) << " dcblength=" << dcb.DCBlength
        << " read-interval=" << timeouts.ReadIntervalTimeout
        << " read-multiplier=" << timeouts.ReadTotalTimeoutMultiplier
        << " read-constant=" << timeouts.ReadTotalTimeoutConstant
        << " write-multiplier=" << timeouts.WriteTotalTimeoutMultiplier
        << " write-constant=" << timeouts.WriteTotalTimeoutConstant << " blocked=" << port.blockedCalls();
    return out.str();
}

} // namespace

std::string runSerialCommand(const std::vector<std::string>& words)
{
    std::string problem;
    auto command = parseSerialCommand(words, problem);
    if (!command)
        return "error " + problem;
    using Kind = SerialCommand::Kind;
    if (command->kind == Kind::Echo) {
        std::lock_guard guard(sim().lock());
        sim().state().serialEcho = command->echo;
        applySerialEcho(sim().state());
        return "ok";
    }
    std::string error;
    auto port = peer(command->kind == Kind::Open, error);
    if (!port)
        return error;
    switch (command->kind) {
    case Kind::Open:
    case Kind::State:
    case Kind::Echo:
        return portState(*port);
    case Kind::Feed:
        for (const auto& arrival : command->arrivals)
            port->feed(std::span<const BYTE>(arrival.data(), arrival.size()));
        return "ok";
    case Kind::Break:
        port->sendBreak();
        return "ok";
    case Kind::Error:
        port->lineError(command->errors);
        return "ok";
    case Kind::Written:
        if (command->count > 0 && !port->waitForWritten(command->count, command->timeoutMs))
            return "error fewer than " + std::to_string(command->count) + " bytes were written in time";
        return "ok " + hexOf(port->takeWritten());
    case Kind::WaitBlocked:
        if (!port->waitForBlockedCalls(command->count, command->timeoutMs))
            return "error fewer than " + std::to_string(command->count) + " calls wait in the port";
        return portState(*port);
    }
    return "error " + problem;
}

std::string runTransferCommand(const std::vector<std::string>& words)
{
    std::string problem;
    auto command = parseTransferCommand(words, problem);
    if (!command)
        return "error " + problem;
    std::lock_guard guard(sim().lock());
    State& state = sim().state();
    if (command->kind == TransferCommand::Kind::Chunk) {
        state.world.timing.chunkMs = command->chunkMs;
        state.world.timing.chunkBytes = command->chunkBytes;
    } else if (command->kind == TransferCommand::Kind::FailAfter) {
        state.transferFailAfter = command->failAfter;
    }
    return "ok chunk-ms=" + std::to_string(state.world.timing.chunkMs)
        + " chunk-bytes=" + std::to_string(state.world.timing.chunkBytes) + " fail-after="
        + (state.transferFailAfter ? std::to_string(*state.transferFailAfter) : std::string("off"))
        + " running=" + (state.transfer.running ? "1" : "0");
}

std::string runControllerCommand(const std::vector<std::string>& words)
{
    std::string problem;
    auto command = parseControllerCommand(words, problem);
    if (!command)
        return "error " + problem;
    std::lock_guard guard(sim().lock());
    State& state = sim().state();
    if (command->kind == ControllerCommand::Kind::Clear) {
        state.controllerPackets.clear();
        return "ok";
    }
    std::string reply = "ok";
    for (const auto& packet : state.controllerPackets) {
        reply += "\n" + std::to_string(packet.tick) + " ";
        reply += packet.vendor ? "vendor " + std::to_string(packet.vendorKind) : std::string("hci");
        reply += " " + hexOf(packet.bytes);
    }
    return reply;
}

} // namespace kavren
