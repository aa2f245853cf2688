// Sorvane's radio test page: the controller packets of its three buttons byte for byte, as
// the simulated library's controller journal keeps them, the sequence numbers of the
// vendor requests, the 100 ms pauses around the warm reset, and the boxes.
#include <gtest/gtest.h>

#include <sstream>

#include "page_helpers.h"

namespace {

using sts::Sorvane;
using Texts = std::vector<std::string>;

constexpr int kRfTestPage = 141;
constexpr int kFreqEdit = 1077;
constexpr int kFtrimEdit = 1078;
constexpr int kSetFreq = 1074;
constexpr int kSetFtrim = 1075;
constexpr int kTestMode = 1076;

struct Packet {
    unsigned long tick;
    std::string kind; // "hci", "vendor 2", "vendor -1"
    std::string bytes;
};

std::vector<Packet> packets(const Sorvane& app)
{
    std::istringstream reply(app.sim("controller packets"));
    std::string line;
    std::getline(reply, line);
    EXPECT_EQ(line, "ok");
    std::vector<Packet> out;
    while (std::getline(reply, line)) {
        Packet packet;
        size_t first = line.find(' ');
        size_t last = line.rfind(' ');
        packet.tick = std::stoul(line.substr(0, first));
        packet.kind = line.substr(first + 1, last - first - 1);
        packet.bytes = line.substr(last + 1);
        out.push_back(packet);
    }
    return out;
}

std::vector<std::string> kindsAndBytes(const std::vector<Packet>& sent)
{
    std::vector<std::string> out;
    for (const auto& p : sent)
        out.push_back(p.kind + " " + p.bytes);
    return out;
}

std::string openRfTest(Sorvane& app)
{
    EXPECT_FALSE(app.waitForMainDialog().empty());
    app.click(1073);
    return app.waitForPage(kRfTestPage);
}

// The one open box: text, caption and owner; answered.
struct Box {
    std::string text;
    std::string caption;
    std::string owner;
};

Box answer(const Sorvane& app)
{
    std::vector<sts::Json> open = app.waitForBoxes(1);
    EXPECT_EQ(open.size(), 1u);
    if (open.empty())
        return {};
    Box box { open[0]["text"].asString(), open[0]["caption"].asString(),
        open[0]["owner"].isNull() ? std::string("none") : open[0]["owner"].asString() };
    app.answerBox();
    return box;
}

void setEdit(const Sorvane& app, const std::string& page, int id, const std::string& text)
{
    std::string before = app.textOf(page, id);
    app.typeIn(page, id, std::string(before.size(), '\b') + text);
}

const std::string kTxStart2441 = "0100FC13C202000900040004500000010089093FFF0000";

TEST(SorvaneRfTestPage, StartsWithItsTextsAndValues)
{
    Sorvane app;
    ASSERT_FALSE(app.waitForMainDialog().empty());
    unsigned long mark = app.journalMark();
    std::string page = openRfTest(app);
    ASSERT_FALSE(page.empty());
    // Opening calls nothing.
    EXPECT_TRUE(app.callsSince(mark).empty());
    auto controls = app.controlsOf(page);
    EXPECT_EQ(controls[kFreqEdit]["text"].asString(), "2441");
    EXPECT_EQ(controls[kFtrimEdit]["text"].asString(), "29");
    EXPECT_EQ(controls[kSetFreq]["text"].asString(), "Set TX Freq(2402-2495)");
    EXPECT_EQ(controls[kSetFtrim]["text"].asString(), "Set XTAL Ftrim ");
    EXPECT_EQ(controls[kTestMode]["text"].asString(), "Enter Test Mode");
    EXPECT_TRUE(packets(app).empty());
    app.close(page);
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvaneRfTestPage, SetFreqSendsTheTransmitTest)
{
    Sorvane app;
    std::string page = openRfTest(app);
    ASSERT_FALSE(page.empty());
    app.clickIn(page, kSetFreq);
    Box box = answer(app);
    EXPECT_EQ(box.text, "SetFreq (2441)OK");
    EXPECT_EQ(box.caption, "Note");
    EXPECT_EQ(box.owner, page);
    EXPECT_EQ(kindsAndBytes(packets(app)), Texts { "hci " + kTxStart2441 });
    // Other frequencies of the range, and the library's refusal.
    app.simOk("controller clear");
    setEdit(app, page, kFreqEdit, "2402");
    app.simOk("result SendDataToHostController 1");
    app.clickIn(page, kSetFreq);
    EXPECT_EQ(answer(app).text, "SetFreq (2402)ERROR");
    EXPECT_EQ(kindsAndBytes(packets(app)), Texts { "hci 0100FC13C20200090004000450000001006209" "3FFF0000" });
    app.close(page);
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvaneRfTestPage, SetFtrimWritesTheTrimThenResetsWithPauses)
{
    Sorvane app;
    std::string page = openRfTest(app);
    ASSERT_FALSE(page.empty());
    app.clickIn(page, kSetFtrim);
    Box box = answer(app);
    EXPECT_EQ(box.text, "SetFtrim (29)OK");
    EXPECT_EQ(box.caption, "Note");
    std::vector<Packet> sent = packets(app);
    EXPECT_EQ(kindsAndBytes(sent),
        (Texts { "vendor 2 000013C2020009000000037000" "00F601010000001D00",
            "vendor -1 000013C2020009000100024000000000000000000000" }));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_GE(sent[1].tick - sent[0].tick, 100u);
    // The counter goes on: the next press writes with 2 and resets with 3; the TX test
    // keeps its 4 and takes no number.
    app.simOk("controller clear");
    app.clickIn(page, kSetFreq);
    answer(app);
    setEdit(app, page, kFtrimEdit, "-1");
    app.clickIn(page, kSetFtrim);
    EXPECT_EQ(answer(app).text, "SetFtrim (65535)OK");
    EXPECT_EQ(kindsAndBytes(packets(app)),
        (Texts { "hci " + kTxStart2441, "vendor 2 000013C2020009000200037000" "00F60101000000FFFF",
            "vendor -1 000013C2020009000300024000000000000000000000" }));
    // A refused write: no reset.
    app.simOk("controller clear");
    app.simOk("result VendorCommand 1");
    app.clickIn(page, kSetFtrim);
    EXPECT_EQ(answer(app).text, "SetFtrim (65535)ERROR");
    EXPECT_EQ(packets(app).size(), 1u);
    app.close(page);
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvaneRfTestPage, EnterTestModeSendsTheFourCommands)
{
    Sorvane app;
    std::string page = openRfTest(app);
    ASSERT_FALSE(page.empty());
    app.clickIn(page, kTestMode);
    Box box = answer(app);
    EXPECT_EQ(box.text, "EnterTestMode (OK)");
    EXPECT_EQ(box.caption, "Note");
    EXPECT_EQ(kindsAndBytes(packets(app)),
        (Texts { "hci 01050C03020002", "hci 011A0C0103", "hci 01091000", "hci 01031800" }));
    app.close(page);
    EXPECT_EQ(app.closeWithOk(), 0);
}

struct FailingStep {
    const char* what;
    const char* results;
    const char* alert;
    size_t sent;
};

void PrintTo(const FailingStep& c, std::ostream* os)
{
    *os << c.what;
}

class SorvaneRfTestFailingStep : public ::testing::TestWithParam<FailingStep> {};

TEST_P(SorvaneRfTestFailingStep, StopsWithItsAlert)
{
    const FailingStep& c = GetParam();
    Sorvane app;
    std::string page = openRfTest(app);
    ASSERT_FALSE(page.empty());
    app.simOk(std::string("result SendDataToHostController ") + c.results);
    app.clickIn(page, kTestMode);
    Box alert = answer(app);
    EXPECT_EQ(alert.text, c.alert);
    EXPECT_EQ(alert.caption, "Alert");
    EXPECT_EQ(alert.owner, "none");
    Box note = answer(app);
    EXPECT_EQ(note.text, "EnterTestMode (Fail)");
    EXPECT_EQ(note.caption, "Note");
    EXPECT_EQ(packets(app).size(), c.sent);
    app.close(page);
    EXPECT_EQ(app.closeWithOk(), 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, SorvaneRfTestFailingStep,
    ::testing::Values(FailingStep { "SetEventFilter", "1", "TxHCISetEvent_Filter Fail!", 1 },
        FailingStep { "WriteScanEnable", "0 1", "TxHCIWrite_Scan_Enable Fail!", 2 },
        FailingStep { "ReadBdAddr", "0 0 1", "TxHCIRead_Local_Addr Fail!", 3 },
        FailingStep { "EnableDut", "0 0 0 1", "TxHCIEnable_Device_Under_Test_Mode Fail!", 4 }),
    [](const auto& info) { return std::string(info.param.what); });

struct Input {
    const char* what;
    int edit;
    int button;
    const char* text;
    const char* box; // the refusal, or the box of a value taken
    size_t sent;
};

void PrintTo(const Input& c, std::ostream* os)
{
    *os << c.what;
}

class SorvaneRfTestInput : public ::testing::TestWithParam<Input> {};

TEST_P(SorvaneRfTestInput, IsTakenOrRefusedBeforeAnythingIsSent)
{
    const Input& c = GetParam();
    Sorvane app;
    std::string page = openRfTest(app);
    ASSERT_FALSE(page.empty());
    setEdit(app, page, c.edit, c.text);
    app.clickIn(page, c.button);
    Box box = answer(app);
    EXPECT_EQ(box.text, c.box);
    EXPECT_EQ(box.caption, "Note");
    EXPECT_EQ(packets(app).size(), c.sent);
    app.close(page);
    EXPECT_EQ(app.closeWithOk(), 0);
}

INSTANTIATE_TEST_SUITE_P(Values, SorvaneRfTestInput,
    ::testing::Values(Input { "FreqLowest", kFreqEdit, kSetFreq, "2402", "SetFreq (2402)OK", 1 },
        Input { "FreqHighest", kFreqEdit, kSetFreq, "2495", "SetFreq (2495)OK", 1 },
        Input { "FreqBelow", kFreqEdit, kSetFreq, "2401", "Invalid frequency (2402-2495)", 0 },
        Input { "FreqAbove", kFreqEdit, kSetFreq, "2496", "Invalid frequency (2402-2495)", 0 },
        Input { "FreqWrapping", kFreqEdit, kSetFreq, "67977", "Invalid frequency (2402-2495)", 0 },
        Input { "FreqNegative", kFreqEdit, kSetFreq, "-2441", "Invalid frequency (2402-2495)", 0 },
        Input { "FreqText", kFreqEdit, kSetFreq, "24x1", "Invalid frequency (2402-2495)", 0 },
        Input { "FreqEmpty", kFreqEdit, kSetFreq, "", "Invalid frequency (2402-2495)", 0 },
        Input { "TrimText", kFtrimEdit, kSetFtrim, "abc", "Invalid trim value", 0 },
        Input { "TrimEmpty", kFtrimEdit, kSetFtrim, "", "Invalid trim value", 0 },
        Input { "TrimZero", kFtrimEdit, kSetFtrim, "0", "SetFtrim (0)OK", 2 },
        Input { "TrimWide", kFtrimEdit, kSetFtrim, "65566", "SetFtrim (30)OK", 2 }),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
