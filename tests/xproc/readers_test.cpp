// The readers of what other processes and tests send: the window table's records and its
// owners' requests and answers, and the arguments of `system stream` and `peer media`.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "media_command.h"
#include "stream_command.h"
#include "window_table_text.h"

namespace {

using namespace wince::user;

HWND handle(uint64_t value)
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
}

TEST(WindowRecord, ReadsBackWhatItWrites)
{
    const std::vector<TableEntry> windows { { handle(0x0000303900010010ull), 12345 }, { handle(0x0000303900010014ull), 7 } };
    std::string text = windowRecordText(windows);
    EXPECT_EQ(text, "0x303900010010 12345\n0x303900010014 7\n");
    std::vector<TableEntry> back = parseWindowRecord(text, 0x3039);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].hwnd, windows[0].hwnd);
    EXPECT_EQ(back[1].thread, 7u);
    EXPECT_TRUE(parseWindowRecord("", 0x3039).empty());
    EXPECT_EQ(processOfHandle(windows[0].hwnd), 0x3039u);
}

TEST(WindowRecord, ARecordThatIsNotOneCountsAsEmpty)
{
    const char* broken[] = {
        "0x303900010010 12345",           // no line end
        "0x303900010010\n",               // no thread
        "303900010010 1\n",               // no 0x
        "0x303900010010 -1\n",            // negative thread
        "0x303900010010 99999999999\n",   // thread past 32 bits
        "0x303900010010 1 2\n",           // more than two fields
        "0x999900010010 1\n",             // a window of another process
        "0x303900000000 1\n",             // no window number
        "0x3039000100100000000 1\n",      // past 64 bits
        "0x303900010010 1\ngarbage\n",    // one bad line spoils the record
        "0x30390001001g 1\n",
    };
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(parseWindowRecord(text, 0x3039).empty());
    }
    EXPECT_TRUE(parseWindowRecord("0x10010 1\n", 0).empty());
}

TEST(OwnerRequest, RequestsAndAnswersReadBack)
{
    const HWND window = handle(0x0000303900010010ull);
    for (Request kind : { Request::Foreground, Request::LastActivePopup }) {
        std::string text = requestText(RequestLine { kind, window });
        ASSERT_EQ(text.back(), '\n');
        text.pop_back();
        auto back = parseRequest(text);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->request, kind);
        EXPECT_EQ(back->hwnd, window);
    }
    struct Case {
        const char* line;
        bool read;
    };
    const Case requests[] = { { "foreground 0x10", true }, { "popup 0x10", true }, { "foreground", false },
                              { "foreground 16", false }, { "Foreground 0x10", false }, { "popup 0x10 ", false },
                              { "close 0x10", false } };
    for (const auto& c : requests)
        EXPECT_EQ(parseRequest(c.line).has_value(), c.read) << c.line;

    auto ok = parseAnswer("ok");
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->ok);
    auto popup = parseAnswer("0x303900010014");
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->hwnd, handle(0x303900010014ull));
    auto error = parseAnswer("error 1400");
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->ok);
    EXPECT_EQ(error->error, 1400u);
    for (const char* bad : { "", "0x0", "error", "error x", "OK", "0x" })
        EXPECT_FALSE(parseAnswer(bad)) << bad;
    EXPECT_EQ(answerText(Answer { false, nullptr, 1400 }), "error 1400\n");
}

TEST(StreamCommand, ReadsEveryForm)
{
    using wince::automation::parseStreamCommand;
    using Kind = wince::automation::StreamCommand::Kind;
    std::string error;
    auto record = parseStreamCommand({ "qdx4:", "record", "0", "0x10", "1", "4294967295" }, error);
    ASSERT_TRUE(record) << error;
    EXPECT_EQ(record->kind, Kind::Record);
    EXPECT_EQ(record->device, u"qdx4:");
    ASSERT_EQ(record->transfers.size(), 2u);
    EXPECT_EQ(wince::automation::hexText(record->transfers[0]), "0000000010000000");
    EXPECT_EQ(wince::automation::hexText(record->transfers[1]), "01000000ffffffff");
    auto feed = parseStreamCommand({ "QDX4:", "feed", "aB", "00" }, error);
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->transfers, (std::vector<std::vector<uint8_t>> { { 0xAB }, { 0x00 } }));
    auto fail = parseStreamCommand({ "QDX4:", "fail" }, error);
    ASSERT_TRUE(fail);
    EXPECT_EQ(fail->error, 31u);
    auto replies = parseStreamCommand({ "QDX4:", "replies" }, error);
    ASSERT_TRUE(replies);
    EXPECT_EQ(replies->count, 0u);
    EXPECT_EQ(replies->timeoutMs, 10000u);
    auto blocked = parseStreamCommand({ "QDX4:", "wait-blocked", "2", "300" }, error);
    ASSERT_TRUE(blocked);
    EXPECT_EQ(blocked->count, 2u);
    EXPECT_EQ(blocked->timeoutMs, 300u);
    auto waitOne = parseStreamCommand({ "QDX4:", "wait-blocked" }, error);
    ASSERT_TRUE(waitOne);
    EXPECT_EQ(waitOne->count, 1u);

    const std::vector<std::vector<std::string>> refused {
        {}, { "QDX4:" }, { "QDX:", "state" }, { "QDX44", "state" }, { "QDX4:", "state", "x" },
        { "QDX4:", "record", "1", "2", "3" }, { "QDX4:", "record", "-1", "2" }, { "QDX4:", "record", "0x", "2" },
        { "QDX4:", "feed", "" }, { "QDX4:", "fail", "1", "2" }, { "QDX4:", "replies", "1", "2", "3" },
        { "QDX4:", "replies", "x" }, { "QDX4:", "end", "now" },
    };
    for (const auto& args : refused) {
        EXPECT_FALSE(parseStreamCommand(args, error)) << testing::PrintToString(args);
        EXPECT_FALSE(error.empty());
    }
}

TEST(MediaCommand, ReadsEveryForm)
{
    using media::MediaCommand;
    std::string error;
    auto start = media::parseMediaCommand({ "start", "Media Player", "-5", "0", "315", "200" }, error);
    ASSERT_TRUE(start) << error;
    EXPECT_EQ(start->kind, MediaCommand::Kind::Start);
    EXPECT_EQ(start->title, u"Media Player");
    ASSERT_TRUE(start->geometry);
    EXPECT_EQ(start->geometry->left, -5);
    EXPECT_EQ(start->geometry->bottom, 200);
    auto plain = media::parseMediaCommand({ "start", "TCPMP" }, error);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->geometry);
    auto wide = media::parseMediaCommand({ "messages", "Lecteur \xc3\xa9" }, error);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->title, u"Lecteur \u00e9");
    EXPECT_TRUE(media::parseMediaCommand({ "list" }, error));
    EXPECT_TRUE(error.empty());

    const std::vector<std::vector<std::string>> refused {
        {}, { "list", "x" }, { "start" }, { "start", "" }, { "start", "A", "1", "2", "3" },
        { "start", "A", "0", "0", "-1", "0" }, { "start", "A", "0", "0", "40000", "10" }, { "geometry", "A" },
        { "stop", "A", "now" }, { "play", "A" }, { "messages", std::string("A\0B", 3) }, { "messages", "\xff" },
    };
    for (const auto& args : refused) {
        EXPECT_FALSE(media::parseMediaCommand(args, error)) << testing::PrintToString(args);
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
