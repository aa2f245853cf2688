// The radio test page's controller packets, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RadioPackets.h"

namespace {

std::vector<BYTE> bytes(std::initializer_list<int> values)
{
    std::vector<BYTE> out;
    for (int v : values)
        out.push_back(static_cast<BYTE>(v));
    return out;
}

TEST(RadioPackets, TransmitTestAt2441)
{
    EXPECT_EQ(TxStartPacket(2441), bytes({ 0x01, 0x00, 0xFC, 0x13, 0xC2, 0x02, 0x00, 0x09, 0x00, 0x04, 0x00, 0x04,
                                       0x50, 0x00, 0x00, 0x01, 0x00, 0x89, 0x09, 0x3F, 0xFF, 0x00, 0x00 }));
}

TEST(RadioPackets, TransmitTestCarriesTheFrequencyLittleEndian)
{
    for (WORD mhz : { 2402, 2480, 2495 }) {
        std::vector<BYTE> packet = TxStartPacket(mhz);
        ASSERT_EQ(packet.size(), 23u);
        EXPECT_EQ(packet[17] | packet[18] << 8, mhz);
        EXPECT_EQ(packet[3], packet.size() - 4);
    }
}

TEST(RadioPackets, PersistentStoreWriteOfTheTrim)
{
    EXPECT_EQ(PersistentStoreWriteRequest(0, 0x01F6, { 29 }),
        bytes({ 0x00, 0x00, 0x13, 0xC2, 0x02, 0x00, 0x09, 0x00, 0x00, 0x00, 0x03, 0x70, 0x00, 0x00, 0xF6, 0x01, 0x01,
            0x00, 0x00, 0x00, 0x1D, 0x00 }));
    // Two data words: two more message words, L grows by 4.
    std::vector<BYTE> two = PersistentStoreWriteRequest(0x1234, 0x0001, { 0xBEEF, 0x0102 });
    EXPECT_EQ(two.size(), 4u + 2 * 10);
    EXPECT_EQ(two[2], 2 * 10 + 1);
    EXPECT_EQ(two[6], 10);
    EXPECT_EQ(two[8] | two[9] << 8, 0x1234);
    EXPECT_EQ(two[16] | two[17] << 8, 2);
    EXPECT_EQ(two[22] | two[23] << 8, 0x0102);
}

TEST(RadioPackets, WarmReset)
{
    EXPECT_EQ(WarmResetRequest(1), bytes({ 0x00, 0x00, 0x13, 0xC2, 0x02, 0x00, 0x09, 0x00, 0x01, 0x00, 0x02, 0x40,
                                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 }));
}

TEST(RadioPackets, DeviceUnderTestModeInItsOrder)
{
    EXPECT_EQ(DeviceUnderTestPackets(), (std::vector<std::vector<BYTE>> {
                                            bytes({ 0x01, 0x05, 0x0C, 0x03, 0x02, 0x00, 0x02 }),
                                            bytes({ 0x01, 0x1A, 0x0C, 0x01, 0x03 }),
                                            bytes({ 0x01, 0x09, 0x10, 0x00 }),
                                            bytes({ 0x01, 0x03, 0x18, 0x00 }),
                                        }));
}

} // namespace
