// The simulated stream device "QDX4:" driven through the automation channel
// (`system stream QDX4: ...`) while a probe reads it as a console's listener would: the
// probe answers each read with the bytes it read, so the replies show what arrived.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probe_run.h"

namespace {

using xproc::describe;
using xproc::Json;
using xproc::Probe;
using xproc::Result;

class StreamChannel : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_probe->waitForWindow("Probe").isObject()); }
    void TearDown() override
    {
        m_probe->ctl({ "close", "Probe" });
        EXPECT_EQ(m_probe->reap(), 2);
    }

    Result stream(const std::vector<std::string>& args) const
    {
        std::vector<std::string> command { "system", "stream", "QDX4:" };
        command.insert(command.end(), args.begin(), args.end());
        return m_probe->ctl(command);
    }
    Result qdx4(const std::string& verb, const std::vector<std::string>& more = {}) const
    {
        std::vector<std::string> args { "qdx4", verb };
        args.insert(args.end(), more.begin(), more.end());
        return m_probe->peer("probe", args);
    }
    // Opens the device in the probe and waits until its first read waits for data.
    void openAndWait() const
    {
        Result opened = qdx4("open");
        ASSERT_TRUE(opened.ok && opened.lines.at(0)["opened"].asBool()) << describe(opened);
        Result blocked = stream({ "wait-blocked", "1", "10000" });
        ASSERT_TRUE(blocked.ok) << describe(blocked);
        EXPECT_EQ(blocked.lines.at(0)["device"].asString(), "QDX4:");
        EXPECT_EQ(blocked.lines.at(0)["open"].asInt(), 1);
        EXPECT_EQ(blocked.lines.at(0)["blocked_reads"].asInt(), 1);
    }
    std::vector<Json> reads() const { return qdx4("reads").lines; }

    static test_root::DeviceRoot declaredRoot()
    {
        test_root::DeviceRoot root = xproc::probeRoot("wince-sc");
        root.setDeviceIniValue("devices", "QDX4", "stream");
        return root;
    }

    test_root::DeviceRoot m_root = declaredRoot();
    std::unique_ptr<Probe> m_probe = std::make_unique<Probe>(m_root, "stream");
};

TEST_F(StreamChannel, RecordsAndShortChunksArriveAsFedAndRepliesComeBackInOrder)
{
    openAndWait();
    ASSERT_TRUE(stream({ "record", "0", "7" }).ok);
    Result one = stream({ "replies", "1", "10000" });
    ASSERT_TRUE(one.ok) << describe(one);
    ASSERT_EQ(one.lines.size(), 1u);
    EXPECT_EQ(one.lines[0]["bytes"].asString(), "0000000007000000");
    ASSERT_EQ(one.lines[0]["words"].size(), 2u);
    EXPECT_EQ(one.lines[0]["words"][0].asInt(), 0);
    EXPECT_EQ(one.lines[0]["words"][1].asInt(), 7);

    // Two records in one command are two transfers; a short chunk is a read of its own;
    // a transfer longer than a read is read in two.
    ASSERT_TRUE(stream({ "record", "0", "1", "0x1", "0xFFFFFFFF" }).ok);
    ASSERT_TRUE(stream({ "feed", "0102", "000000000200000003" }).ok);
    Result four = stream({ "replies", "5", "10000" });
    ASSERT_TRUE(four.ok) << describe(four);
    std::vector<std::string> bytes;
    for (const auto& line : four.lines)
        bytes.push_back(line["bytes"].asString());
    EXPECT_EQ(bytes, (std::vector<std::string> { "0000000001000000", "01000000ffffffff", "0102", "0000000002000000", "03" }));
    EXPECT_EQ(four.lines[1]["words"][1].asNumber(), 4294967295.0);
    EXPECT_TRUE(four.lines[2]["words"].isNull()); // not whole words
    // Taking the replies empties the list.
    Result none = stream({ "replies" });
    ASSERT_TRUE(none.ok);
    EXPECT_TRUE(none.lines.empty());
}

TEST_F(StreamChannel, TheEndEndsEveryLaterRead)
{
    openAndWait();
    ASSERT_TRUE(stream({ "record", "1", "7" }).ok);
    ASSERT_TRUE(stream({ "end" }).ok);
    ASSERT_TRUE(qdx4("wait-end", { "10000" }).lines.at(0)["ended"].asBool());
    std::vector<Json> got = reads();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0]["bytes"].asString(), "0100000007000000");
    EXPECT_TRUE(got[1]["ok"].asBool());
    EXPECT_EQ(got[1]["got"].asInt(), 0);
    EXPECT_TRUE(qdx4("close").lines.at(0)["closed"].asBool());

    // The end stays: a new reader ends at once.
    ASSERT_TRUE(qdx4("open").lines.at(0)["opened"].asBool());
    ASSERT_TRUE(qdx4("wait-end", { "10000" }).lines.at(0)["ended"].asBool());
    got = reads();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(got[2]["ok"].asBool());
    EXPECT_EQ(got[2]["got"].asInt(), 0);
}

TEST_F(StreamChannel, AFailureFailsTheNextReadWithItsError)
{
    openAndWait();
    ASSERT_TRUE(stream({ "fail", "5" }).ok);
    ASSERT_TRUE(qdx4("wait-end", { "10000" }).lines.at(0)["ended"].asBool());
    std::vector<Json> got = reads();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0]["ok"].asBool());
    EXPECT_EQ(got[0]["error"].asInt(), 5);
    Result state = stream({ "state" });
    EXPECT_EQ(state.lines.at(0)["blocked_reads"].asInt(), 0);
    EXPECT_EQ(state.lines.at(0)["open"].asInt(), 1);
    EXPECT_TRUE(qdx4("close").lines.at(0)["closed"].asBool());
    EXPECT_EQ(stream({ "state" }).lines.at(0)["open"].asInt(), 0);
}

TEST_F(StreamChannel, ClosingTheDeviceWakesABlockedRead)
{
    openAndWait();
    EXPECT_TRUE(qdx4("close").lines.at(0)["closed"].asBool());
    ASSERT_TRUE(qdx4("wait-end", { "10000" }).lines.at(0)["ended"].asBool());
    std::vector<Json> got = reads();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0]["ok"].asBool());
    EXPECT_EQ(got[0]["error"].asInt(), 6); // ERROR_INVALID_HANDLE
    Result state = stream({ "state" });
    EXPECT_EQ(state.lines.at(0)["open"].asInt(), 0);
    EXPECT_EQ(state.lines.at(0)["blocked_reads"].asInt(), 0);
}

TEST_F(StreamChannel, RefusalsAreReportedAsErrors)
{
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const std::string usage = "usage: system stream DEVICE feed HEX... | record WORD WORD... | end | fail [ERROR] | "
                              "replies [COUNT [TIMEOUT_MS]] | state | wait-blocked [COUNT [TIMEOUT_MS]]";
    const Case cases[] = {
        { { "system", "stream", "QDX4:", "feed", "0g" }, "not bytes in hex: 0g" },
        { { "system", "stream", "QDX4:", "feed", "012" }, "not bytes in hex: 012" },
        { { "system", "stream", "QDX4:", "feed" }, usage },
        { { "system", "stream", "QDX4:", "record", "0" }, usage },
        { { "system", "stream", "QDX4:", "record", "0", "4294967296" }, "a record is two 32-bit numbers: 0 4294967296" },
        { { "system", "stream", "QDX4:", "fail", "0" }, "an error code is a nonzero number: 0" },
        { { "system", "stream", "QDX4", "state" }, "not a device name: QDX4 (three letters, a digit and a colon, like QDX4:)" },
        { { "system", "stream", "QDX5:", "state" }, "no simulated stream device QDX5: (device.ini [devices] declares one as QDX5=stream)" },
        { { "system", "stream", "QDX4:", "replies", "1", "50" }, "fewer than 1 replies after 50 ms" },
        { { "system", "stream", "QDX4:", "wait-blocked", "1", "50" }, "fewer than 1 reads blocked after 50 ms" },
        { { "system", "stream", "QDX4:", "rewind" }, usage },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[3]);
        Result result = m_probe->ctl(c.args);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error);
    }
}

// Without a declaration in device.ini there is no such device.
TEST(StreamChannelUndeclared, TheDeviceIsAbsent)
{
    test_root::DeviceRoot root = xproc::probeRoot("wince-sc");
    root.setDeviceIniSection("devices", "");
    Probe probe(root, "absent");
    ASSERT_TRUE(probe.waitForWindow("Probe").isObject());
    Result opened = probe.peer("probe", { "qdx4", "open" });
    ASSERT_TRUE(opened.ok);
    EXPECT_FALSE(opened.lines.at(0)["opened"].asBool());
    EXPECT_EQ(opened.lines.at(0)["error"].asInt(), 55); // ERROR_DEV_NOT_EXIST
    Result state = probe.ctl({ "system", "stream", "QDX4:", "state" });
    EXPECT_FALSE(state.ok);
    probe.ctl({ "close", "Probe" });
    EXPECT_EQ(probe.reap(), 2);
}

} // namespace
