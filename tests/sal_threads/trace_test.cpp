// The SAL trace: masks, the record format, bounds, the replaceable output and the first
// record of a fresh process.
#include "wait_until.h"

#include <salthreadcommon.h>

#include <cstring>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_lines; // written under the trace lock

void captureLine(const char* line)
{
    g_lines.emplace_back(line);
}

class TraceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_lines.clear();
        std::memset(g_salTraceMasks, 0, sizeof(g_salTraceMasks));
        g_salTraceOutput = captureLine;
        g_salTracePrefix = "";
    }
    void TearDown() override
    {
        std::memset(g_salTraceMasks, 0, sizeof(g_salTraceMasks));
        g_salTraceOutput = SALTraceWriteStdout;
        g_salTracePrefix = "";
    }
    static std::string tid() { return std::to_string(GetCurrentThreadId()); }
    // The sequence number of a record ("> 12-[..."), or -1.
    static long sequenceOf(const std::string& line)
    {
        std::smatch match;
        return std::regex_search(line, match, std::regex("> (\\d+)-\\[")) ? std::stol(match[1]) : -1;
    }
};

struct MaskCase {
    const char* name;
    int category;
    DWORD enabled; // g_salTraceMasks[category], when the category exists
    DWORD recordMask;
    bool written;
};
class TraceMask : public TraceTest, public ::testing::WithParamInterface<MaskCase> { };

TEST_P(TraceMask, RecordIsWrittenWhenItsCategoryMaskSharesABit)
{
    const MaskCase& c = GetParam();
    if (c.category >= 0 && c.category < SAL_TRACE_CATEGORIES)
        g_salTraceMasks[c.category] = c.enabled;
    SALTraceBegin("/src/x/masked.cpp", 12);
    SALTrace(c.category, c.recordMask, "value %d", 5);
    ASSERT_EQ(g_lines.size(), c.written ? 1u : 0u);
    if (c.written) {
        EXPECT_NE(g_lines[0].find("-D-" + std::to_string(c.category) + "-masked.cpp-12-value 5\n"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TraceMask,
    ::testing::Values(MaskCase { "same_bit", 1, 0x40, 0x40, true }, MaskCase { "other_bit", 1, 0x40, 0x20, false },
        MaskCase { "one_shared_bit", 1, 0x41, 0x05, true }, MaskCase { "all_bits", 3, 0xFFFFFFFF, 0x1, true },
        MaskCase { "category_zero", 0, 0x1, 0x1, true }, MaskCase { "mask_zero", 2, 0, 0x40, false },
        MaskCase { "record_mask_zero", 1, 0xFFFFFFFF, 0, false },
        MaskCase { "last_category", SAL_TRACE_CATEGORIES - 1, 0x2, 0x2, true },
        MaskCase { "category_too_large", SAL_TRACE_CATEGORIES, 0xFFFFFFFF, 0xFFFFFFFF, false },
        MaskCase { "negative_category", -1, 0xFFFFFFFF, 0xFFFFFFFF, false }),
    [](const ::testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

TEST_F(TraceTest, RecordCarriesPrefixSequenceThreadCategoryFileAndLine)
{
    g_salTraceMasks[2] = 0x8;
    g_salTracePrefix = "gps";
    SALTraceBegin("/a/b/reader.cpp", 77);
    SALTrace(2, 0x8, "got %d bytes from %s", 12, "COM3:");
    SALTraceBegin("noslash.cpp", 5);
    SALTrace(2, 0x8, "second");
    ASSERT_EQ(g_lines.size(), 2u);
    const long first = sequenceOf(g_lines[0]);
    EXPECT_GT(first, 0);
    EXPECT_EQ(g_lines[0], "gps> " + std::to_string(first) + "-[" + tid() + "]-D-2-reader.cpp-77-got 12 bytes from COM3:\n");
    EXPECT_EQ(g_lines[1], "gps> " + std::to_string(first + 1) + "-[" + tid() + "]-D-2-noslash.cpp-5-second\n");
}

TEST_F(TraceTest, ThreadNameReplacesTheIdUntilTheNextBegin)
{
    g_salTraceMasks[1] = 0x1;
    SALTraceBegin("t.cpp", 1);
    g_salTraceThreadName = "tuner";
    SALTrace(1, 0x1, "named");
    SALTraceBegin("t.cpp", 2);
    SALTrace(1, 0x1, "unnamed");
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_NE(g_lines[0].find("-[tuner]-D-1-t.cpp-1-named\n"), std::string::npos) << g_lines[0];
    EXPECT_NE(g_lines[1].find("-[" + tid() + "]-D-1-t.cpp-2-unnamed\n"), std::string::npos) << g_lines[1];
}

TEST_F(TraceTest, SuppressedRecordTakesNoSequenceNumber)
{
    g_salTraceMasks[1] = 0x1;
    SALTraceBegin("s.cpp", 1);
    SALTrace(1, 0x1, "a");
    SALTraceBegin("s.cpp", 2);
    SALTrace(1, 0x2, "suppressed");
    SALTraceBegin("s.cpp", 3);
    SALTrace(1, 0x1, "b");
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_EQ(sequenceOf(g_lines[1]), sequenceOf(g_lines[0]) + 1);
}

struct BoundCase {
    const char* name;
    int overRoom; // the message's length minus the room the line has left for it
    bool messageKept;
    bool lineFeedKept;
};
class TraceBound : public TraceTest, public ::testing::WithParamInterface<BoundCase> { };

// The line holds at most 1023 characters; a piece that does not fit is left out whole.
TEST_P(TraceBound, PiecesThatDoNotFitAreLeftOut)
{
    g_salTraceMasks[1] = 0x1;
    SALTraceBegin("b.cpp", 9);
    SALTrace(1, 0x1, "");
    ASSERT_EQ(g_lines.size(), 1u);
    const size_t head = g_lines[0].size() - 1; // the record without message and line feed
    g_lines.clear();

    const size_t room = 1023 - head;
    const std::string message(static_cast<size_t>(static_cast<int>(room) + GetParam().overRoom), 'm');
    SALTraceBegin("b.cpp", 9);
    SALTrace(1, 0x1, "%s", message.c_str());
    ASSERT_EQ(g_lines.size(), 1u);
    const std::string& line = g_lines[0];
    EXPECT_LE(line.size(), 1023u);
    EXPECT_EQ(line.find('m') != std::string::npos, GetParam().messageKept);
    EXPECT_EQ(!line.empty() && line.back() == '\n', GetParam().lineFeedKept);
    if (GetParam().messageKept) {
        EXPECT_EQ(line.substr(head, message.size()), message);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TraceBound,
    ::testing::Values(BoundCase { "room_for_line_feed", -1, true, true }, BoundCase { "fills_the_line", 0, true, false },
        BoundCase { "one_too_long", 1, false, true }, BoundCase { "far_too_long", 2000, false, true }),
    [](const ::testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

TEST_F(TraceTest, RecordsOfManyThreadsNeverInterleave)
{
    g_salTraceMasks[4] = 0x10;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i) {
                SALTraceBegin("many.cpp", t);
                SALTrace(4, 0x10, "thread %d record %d", t, i);
            }
        });
    for (auto& thread : threads)
        thread.join();
    ASSERT_EQ(g_lines.size(), 200u);
    std::vector<long> sequences;
    for (const std::string& line : g_lines) {
        EXPECT_TRUE(std::regex_match(line, std::regex("> \\d+-\\[\\d+\\]-D-4-many\\.cpp-(\\d)-thread \\1 record \\d+\n"))) << line;
        sequences.push_back(sequenceOf(line));
    }
    for (size_t i = 1; i < sequences.size(); ++i)
        EXPECT_EQ(sequences[i], sequences[i - 1] + 1);
}

TEST(TraceOutput, DefaultOutputWritesTheLineToStandardOutput)
{
    ::testing::internal::CaptureStdout();
    SALTraceWriteStdout("to stdout\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "to stdout\n");
}

// The state at load, in a fresh process: nothing is written while every mask is 0; with bit
// 0x40 of category 1 the first thread entry writes the first record of the process.
class StartProbe : public SALThread {
public:
    StartProbe()
        : SALThread(0, 0, 4)
    {
    }
    ~StartProbe() override { stop(TRUE); }

protected:
    void execute() override { }
};

[[noreturn]] void firstRecordInAFreshProcess()
{
    g_salTraceOutput = captureLine;
    bool ok = true;
    {
        StartProbe quiet;
        ok = ok && quiet.start() && quiet.stop(TRUE) && g_lines.empty();
    }
    g_salTraceMasks[1] = 0x40;
    StartProbe probe;
    ok = ok && probe.start() && probe.stop(TRUE);
    const std::string expected = "> 1-[" + std::to_string(probe.threadId()) + "]-D-1-salthreadcommon.cpp-";
    ok = ok && g_lines.size() == 1 && g_lines[0].rfind(expected, 0) == 0
        && std::regex_match(g_lines[0].substr(expected.size()), std::regex("\\d+-Thread entrypoint reached !\n"));
    if (!ok)
        std::fprintf(stderr, "records: %zu, first: %s\n", g_lines.size(), g_lines.empty() ? "" : g_lines[0].c_str());
    std::fflush(stderr);
    std::_Exit(ok ? 0 : 1);
}

TEST(TraceFreshProcess, FirstThreadEntryWritesRecordOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(firstRecordInAFreshProcess(), ::testing::ExitedWithCode(0), "");
}

} // namespace
