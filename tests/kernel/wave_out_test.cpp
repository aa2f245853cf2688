// Conformance of waveOutMessage and the simulated wave driver behind it: what it answers,
// what it records, and what it refuses.
#include <windows.h>
#include <mmsystem.h>

#include <wince/system.h>

#include <gtest/gtest.h>
#include <thread>

namespace {

// Sends messages through waveOutMessage and reads back what the simulated driver logged. The log
// and the debug channel are shared by the process: the fixture empties the log before each test,
// while tests on debug lines remember the count beforehand and look only at what was added. A null
// device handle is accepted and delivered, unsupported messages are still logged, and a made-up
// handle is refused before it reaches the log.
class WaveOut : public ::testing::Test {
protected:
    void SetUp() override { wince::system::clearAudioMessages(); }
};

struct MessageCase {
    UINT message;
    MMRESULT result;
};

TEST_F(WaveOut, AnswersTheDriversOwnMessagesAndNotSupportedForOthers)
{
    // The row 1068 lies directly below WODM_BT_SCO_ON, which is 1069, so a range check that is one
    // too wide would show up here.
    const MessageCase cases[] = {
        { WODM_BT_SCO_ON, MMSYSERR_NOERROR },
        { WODM_BT_SCO_OFF, MMSYSERR_NOERROR },
        { 0, MMSYSERR_NOTSUPPORTED },
        { 1068, MMSYSERR_NOTSUPPORTED },
        { 1071, MMSYSERR_NOTSUPPORTED },
        { 0xFFFFFFFFu, MMSYSERR_NOTSUPPORTED },
    };
    for (const auto& c : cases)
        EXPECT_EQ(waveOutMessage(nullptr, c.message, 7, 9), c.result) << c.message;
    std::vector<wince::system::AudioMessage> seen = wince::system::audioMessages();
    // The sizes must match before the loop uses one index for both arrays.
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].message, cases[i].message);
        EXPECT_EQ(seen[i].result, cases[i].result);
        EXPECT_EQ(seen[i].param1, 7u);
        EXPECT_EQ(seen[i].param2, 9u);
    }
}

TEST_F(WaveOut, RecordsTheSendersThreadAndTheTimeInOrder)
{
    DWORD before = GetTickCount();
    DWORD other = 0;
    std::thread sender([&] {
        other = GetCurrentThreadId();
        waveOutMessage(nullptr, WODM_BT_SCO_ON, 0, 0);
    });
    // Joining before the second send fixes the order of the two records, and makes the plain
    // variable other readable here.
    sender.join();
    waveOutMessage(nullptr, WODM_BT_SCO_OFF, 0, 0);
    DWORD after = GetTickCount();

    std::vector<wince::system::AudioMessage> seen = wince::system::audioMessages();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, static_cast<UINT>(WODM_BT_SCO_ON));
    EXPECT_EQ(seen[0].thread, other);
    EXPECT_EQ(seen[1].message, static_cast<UINT>(WODM_BT_SCO_OFF));
    EXPECT_EQ(seen[1].thread, GetCurrentThreadId());
    EXPECT_NE(seen[0].thread, seen[1].thread);
    for (const auto& m : seen) {
        // Both sends happen between the two tick readings, so each recorded time has to fall
        // within them.
        EXPECT_GE(m.time, before);
        EXPECT_LE(m.time, after);
    }
    EXPECT_LE(seen[0].time, seen[1].time);

    wince::system::clearAudioMessages();
    EXPECT_TRUE(wince::system::audioMessages().empty());
}

TEST_F(WaveOut, AHandleThatNoOpenReturnedIsRefusedAndNotDelivered)
{
    size_t lines = wince::debug::entries().size();
    EXPECT_EQ(waveOutMessage(reinterpret_cast<HWAVEOUT>(0x1234), WODM_BT_SCO_ON, 0, 0),
              static_cast<MMRESULT>(MMSYSERR_INVALHANDLE));
    EXPECT_TRUE(wince::system::audioMessages().empty());
    std::vector<std::u16string> all = wince::debug::entries();
    // The refusal leaves exactly one line in the debug channel, though nothing was delivered.
    ASSERT_EQ(all.size(), lines + 1);
    EXPECT_NE(all.back().find(u"not an open wave device"), std::u16string::npos);
}

TEST_F(WaveOut, EachDeliveredMessageWritesOneDebugLine)
{
    size_t lines = wince::debug::entries().size();
    waveOutMessage(nullptr, WODM_BT_SCO_ON, 0, 0);
    waveOutMessage(nullptr, 4242, 1, 2);
    std::vector<std::u16string> all = wince::debug::entries();
    ASSERT_EQ(all.size(), lines + 2);
    EXPECT_EQ(all[lines], u"wave driver: message 1069 (WODM_BT_SCO_ON), 0, 0 -> 0\r\n");
    // The number after the arrow is the result returned to the caller, so an unsupported message
    // is logged with its error, 8, and its parameters.
    EXPECT_EQ(all[lines + 1], u"wave driver: message 4242 (not supported), 1, 2 -> 8\r\n");
}

TEST_F(WaveOut, IsAnExportOfCoredll)
{
    HMODULE core = GetModuleHandleW(u"coredll.dll");
    ASSERT_NE(core, nullptr);
    // Going through a plain function pointer type keeps compilers from warning about a direct cast
    // between unrelated signatures.
    auto entry = reinterpret_cast<MMRESULT (*)(HWAVEOUT, UINT, DWORD, DWORD)>(
        reinterpret_cast<void (*)()>(GetProcAddressW(core, u"waveOutMessage")));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(nullptr, WODM_BT_SCO_OFF, 0, 0), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    // The message sent through the looked-up address reaches the same log as a direct call.
    EXPECT_EQ(wince::system::audioMessages().size(), 1u);
}

} // namespace
