// The Bluetooth controller behind the library: HCI command packets and BCCMD vendor
// requests. The simulated controller accepts well-formed commands and keeps what they set.
#include <cstring>

#include "entry_points.h"
#include "links.h"

namespace kavren {

namespace {

WORD word(const BYTE* at)
{
    return static_cast<WORD>(at[0] | (at[1] << 8));
}

// Applies one HCI command to the controller; false for a malformed vendor command.
bool execute(State& state, WORD opcode, const BYTE* parameters, size_t length)
{
    switch (opcode) {
    case 0xFC00: // vendor channel: a BCCMD message after its descriptor byte
        if (length < 1 + 10 || parameters[0] != KAVREN_BCCMD_DESCRIPTOR)
            return false;
        // A radio test TXSTART: test id, then the frequency in MHz.
        if (word(parameters + 1 + 6) == BCCMD_VARID_RADIOTEST && length >= 1 + 14
            && word(parameters + 1 + 10) == BCCMD_RADIOTEST_TXSTART)
            state.txFrequency = word(parameters + 1 + 12);
        return true;
    case 0x0C05: // Set_Event_Filter
    case 0x0C1A: // Write_Scan_Enable
    case 0x1009: // Read_BD_ADDR
        return true;
    case 0x1803: // Enable_Device_Under_Test_Mode
        state.deviceUnderTest = true;
        return true;
    default:
        return true; // other commands pass to the controller unexamined
    }
}

} // namespace

namespace entry {

// A UART-form HCI command: 0x01, opcode, parameter length n, n bytes; length counts all.
int SendDataToHostController(int length, const BYTE* packet)
{
    size_t shown = packet && length > 0 && length <= 259 ? static_cast<size_t>(length) : 0;
    Call call("SendDataToHostController", { arg::num("length", length), "packet=" + hexBytes(packet, shown) });
    {
        std::lock_guard guard(sim().lock());
        journalControllerPacket(sim().state(), false, 0, packet, shown);
    }
    if (call.scripted())
        return call.finish(*call.scripted());
    if (!packet || length < KAVREN_HCI_HEADER_BYTES || length > 259 || packet[0] != KAVREN_HCI_COMMAND_PACKET
        || packet[3] != length - KAVREN_HCI_HEADER_BYTES)
        return call.finish(KAVREN_PARAM_INVALID);
    std::lock_guard guard(sim().lock());
    bool known = execute(sim().state(), word(packet + 1), packet + 4, static_cast<size_t>(packet[3]));
    return call.finish(known ? KAVREN_SUCCESS : KAVREN_ERROR);
}

int ExecuteHCICommand(WORD opcode, const BYTE* parameters, int length)
{
    size_t shown = parameters && length > 0 && length <= 255 ? static_cast<size_t>(length) : 0;
    Call call("ExecuteHCICommand",
        { "opcode=" + hex(opcode, 4), "parameters=" + hexBytes(parameters, shown), arg::num("length", length) });
    if (call.scripted())
        return call.finish(*call.scripted());
    if (length < 0 || length > 255 || (length > 0 && !parameters))
        return call.finish(KAVREN_PARAM_INVALID);
    std::lock_guard guard(sim().lock());
    bool known = execute(sim().state(), opcode, parameters, static_cast<size_t>(length));
    return call.finish(known ? KAVREN_SUCCESS : KAVREN_ERROR);
}

// kind 2: a BCCMD request whose reply (the message as GETRESP, status 0) goes to
// response[2..2+L); kind -1: a warm reset, no reply. The response holds 2 + L bytes.
int VendorCommand(int kind, const BYTE* request, BYTE* response)
{
    size_t requestBytes = request ? KAVREN_VENDOR_HEADER_BYTES + (request[2] > 0 ? request[2] - 1u : 0u) : 0;
    Call call("VendorCommand",
        { arg::num("kind", kind), "request=" + hexBytes(request, requestBytes), arg::ptr("response", response) });
    {
        std::lock_guard guard(sim().lock());
        journalControllerPacket(sim().state(), true, kind, request, requestBytes);
    }
    if (!request || (kind != KAVREN_VENDOR_REQUEST && kind != KAVREN_VENDOR_WARM_RESET))
        return call.finish(call.scripted().value_or(KAVREN_PARAM_INVALID));
    BYTE length = request[2];
    size_t messageBytes = length > 0 ? length - 1u : 0u;
    if (request[3] != KAVREN_BCCMD_DESCRIPTOR || messageBytes < 10 || messageBytes % 2 != 0
        || word(request + 4 + 2) * 2u != messageBytes)
        return call.finish(call.scripted().value_or(KAVREN_PARAM_INVALID));
    const BYTE* message = request + KAVREN_VENDOR_HEADER_BYTES;
    WORD varid = word(message + 6);
    {
        std::lock_guard guard(sim().lock());
        State& state = sim().state();
        if (kind == KAVREN_VENDOR_WARM_RESET || varid == BCCMD_VARID_WARM_RESET) {
            ++state.warmResets;
        } else if (varid == BCCMD_VARID_PS && messageBytes >= 16) {
            WORD key = word(message + 10);
            WORD words = word(message + 12);
            std::vector<WORD> data;
            for (size_t i = 0; i < words && 16 + 2 * i + 1 < messageBytes; ++i)
                data.push_back(word(message + 16 + 2 * i));
            state.persistentStore[key] = data;
        }
    }
    if (kind == KAVREN_VENDOR_REQUEST && response) {
        std::vector<BYTE> reply(message, message + messageBytes);
        if (auto scripted = call.scriptedOutput()) {
            reply.clear();
            for (size_t at = 0; at + 1 < scripted->size(); at += 3)
                reply.push_back(static_cast<BYTE>(parseNumber("0x" + scripted->substr(at, 2)).value_or(0)));
        } else {
            reply[0] = BCCMD_GETRESP;
            reply[1] = 0;
            reply[8] = 0; // status: ok
            reply[9] = 0;
        }
        reply.resize(messageBytes + 1, 0);
        response[1] = length;
        std::memcpy(response + 2, reply.data(), length);
        call.output("response=" + hexBytes(response + 1, 1u + length));
    }
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

} // namespace entry
} // namespace kavren
