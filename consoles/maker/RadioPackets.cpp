// Building the radio test page's controller packets.
#include "RadioPackets.h"

#include <kavren/KAVREN.h>

namespace {

// Low byte first: 2441 is 0x0989 and goes out as 89 09.
void PutWord(std::vector<BYTE>& out, WORD value)
{
    out.push_back(static_cast<BYTE>(value & 0xFF));
    out.push_back(static_cast<BYTE>(value >> 8));
}

// type SETREQ, length in words (the whole message), sequence, varid, status 0, payload.
std::vector<BYTE> SetRequestMessage(WORD sequence, WORD varid, const std::vector<WORD>& payload)
{
    std::vector<BYTE> message;
    PutWord(message, BCCMD_SETREQ);
    // The five header words count too, so a payload of four words gives 9.
    PutWord(message, static_cast<WORD>(5 + payload.size()));
    PutWord(message, sequence);
    PutWord(message, varid);
    PutWord(message, 0);
    for (WORD word : payload)
        PutWord(message, word);
    return message;
}

std::vector<BYTE> VendorRequest(const std::vector<BYTE>& message)
{
    // The length counts the descriptor and the message, not the bytes before them. It is one byte,
    // so a message may have at most 254 bytes, or 127 words; after five header words and three
    // payload words, 119 are left for key data.
    std::vector<BYTE> request { 0, 0, static_cast<BYTE>(message.size() + 1), KAVREN_BCCMD_DESCRIPTOR };
    request.insert(request.end(), message.begin(), message.end());
    return request;
}

} // namespace

std::vector<BYTE> HciCommandPacket(WORD opcode, const std::vector<BYTE>& parameters)
{
    std::vector<BYTE> packet { KAVREN_HCI_COMMAND_PACKET };
    PutWord(packet, opcode);
    // One byte again, so at most 255 parameters. The event filter command with its three
    // parameters becomes 01 05 0C 03 02 00 02.
    packet.push_back(static_cast<BYTE>(parameters.size()));
    packet.insert(packet.end(), parameters.begin(), parameters.end());
    return packet;
}

std::vector<BYTE> TxStartPacket(WORD frequencyMhz)
{
    const WORD kSequence = 4;
    const WORD kLevel = 0xFF3F;
    const WORD kModulation = 0;
    std::vector<BYTE> parameters { KAVREN_BCCMD_DESCRIPTOR };
    std::vector<BYTE> message = SetRequestMessage(
        kSequence, BCCMD_VARID_RADIOTEST, { BCCMD_RADIOTEST_TXSTART, frequencyMhz, kLevel, kModulation });
    // The descriptor and the 18 message bytes make 19 parameters; with the four bytes
    // HciCommandPacket puts in front, that is 23.
    parameters.insert(parameters.end(), message.begin(), message.end());
    return HciCommandPacket(kHciVendorBccmd, parameters);
}

std::vector<std::vector<BYTE>> DeviceUnderTestPackets()
{
    const BYTE kConnectionSetupFilter = 0x02;
    const BYTE kAllDevices = 0x00;
    const BYTE kAutoAcceptNoRoleSwitch = 0x02;
    const BYTE kInquiryAndPageScan = 0x03;
    return {
        HciCommandPacket(kHciSetEventFilter, { kConnectionSetupFilter, kAllDevices, kAutoAcceptNoRoleSwitch }),
        HciCommandPacket(kHciWriteScanEnable, { kInquiryAndPageScan }),
        HciCommandPacket(kHciReadBdAddr, {}),
        HciCommandPacket(kHciEnableDeviceUnderTestMode, {}),
    };
}

std::vector<BYTE> PersistentStoreWriteRequest(WORD sequence, WORD key, const std::vector<WORD>& data)
{
    const WORD kStores = 0;
    // This count covers the key's data alone, unlike the message's own length word: a trim of 29
    // gives key, 1, 0, 29 inside a message of 9 words.
    std::vector<WORD> payload { key, static_cast<WORD>(data.size()), kStores };
    payload.insert(payload.end(), data.begin(), data.end());
    return VendorRequest(SetRequestMessage(sequence, BCCMD_VARID_PS, payload));
}

std::vector<BYTE> WarmResetRequest(WORD sequence)
{
    // Four zero words bring this message to 9 words, the same length as a write of a one-word key.
    return VendorRequest(SetRequestMessage(sequence, BCCMD_VARID_WARM_RESET, { 0, 0, 0, 0 }));
}
