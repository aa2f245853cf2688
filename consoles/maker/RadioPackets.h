// The packets the radio test page hands the Bluetooth controller: HCI commands in their
// UART transport form (KAVREN_SendDataToHostController) and CSR BCCMD requests in the
// library's vendor form (KAVREN_VendorCommand). Multi-byte fields are little-endian.
#pragma once

#include <windows.h>

#include <vector>

// The HCI commands of the device-under-test mode.
constexpr WORD kHciSetEventFilter = 0x0C05;
constexpr WORD kHciWriteScanEnable = 0x0C1A;
constexpr WORD kHciReadBdAddr = 0x1009;
constexpr WORD kHciEnableDeviceUnderTestMode = 0x1803;
// The vendor opcode that carries a BCCMD message.
constexpr WORD kHciVendorBccmd = 0xFC00;

// Indicator 0x01, opcode, parameter length, the parameters.
std::vector<BYTE> HciCommandPacket(WORD opcode, const std::vector<BYTE>& parameters);

// The continuous transmission at `frequencyMhz`: the radio test TXSTART on the BCCMD
// channel, always with the sequence number 4; 23 bytes.
std::vector<BYTE> TxStartPacket(WORD frequencyMhz);

// The four packets of the device-under-test mode, in the order they are sent:
// Set_Event_Filter (auto-accept all connections), Write_Scan_Enable (inquiry and page
// scan), Read_BD_ADDR, Enable_Device_Under_Test_Mode.
std::vector<std::vector<BYTE>> DeviceUnderTestPackets();

// A vendor request: two bytes 0, the length byte L = 2 * words + 1, the descriptor, the
// BCCMD message.
std::vector<BYTE> PersistentStoreWriteRequest(WORD sequence, WORD key, const std::vector<WORD>& data);
std::vector<BYTE> WarmResetRequest(WORD sequence);

// The response buffer a vendor request needs: byte 0, the length byte and the largest
// reply the length byte can announce.
constexpr size_t kVendorResponseBytes = 2 + 255;
