// The log: gate, prefix formats, line ends, bounds, the memory ring and the file sink.
#include "platform_test_support.h"

#include <platform.h>

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include <wince/cstream.h>

namespace {

using platform_test::logMemory;
using platform_test::wide;

// Sends lines into the log by each of its entrances and checks what comes out in memory, on the
// console and in files. A test sets the global level, mask or settings first, writes through the
// macros, log_write, log_output or os_debugPrintf, and reads the result back with logMemory.
// log_write puts a prefix before the message and ends the line, while log_output and
// os_debugPrintf add neither. All this state is global, so the fixture resets it before and after
// each test. The file tests build on the same fixture and configure the sink before writing,
// because the file is opened by a line being written.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override { platform_test::resetLog(); }
    void TearDown() override { platform_test::resetLog(); }
};

// A gated call site, as a module writes it.
void writeGated(const LogLevel& level, const LogModule* module)
{
    if (module)
        PLAT_LOG_MODULE(level, *module, u"gated %d\n", 7);
    else
        PLAT_LOG(level, u"gated %d\n", 7);
}

struct GateCase {
    int logLevel;
    DWORD mask;
    LogLevel level;
    // Null selects the macro without a module, which follows a different rule for the mask.
    const LogModule* module;
    bool written;
};
class LogGate : public LogTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(LogGate, LineIsWrittenOnlyWhenLevelAndModuleAllowIt)
{
    g_logLevel = GetParam().logLevel;
    g_logModuleMask = GetParam().mask;
    writeGated(GetParam().level, GetParam().module);
    // Searches for the message's end only, because the prefix holds a source line and a tick that
    // vary.
    EXPECT_EQ(logMemory().find("gated 7\r\n") != std::string::npos, GetParam().written) << logMemory();
}

// Level 7 lets TRACE through and 6 does not. 0xFFFE and 0x1FFFF both differ from 0xFFFF, so a line
// without a module is dropped; 0xFFFE still holds the platform module's bit 0x20, so that module's
// line passes. 0xFFDF is 0xFFFF without 0x20 and blocks it.
INSTANTIATE_TEST_SUITE_P(Table, LogGate,
    ::testing::Values(
        // The values at load: ERROR and WARNING pass, INFO, DEBUG and TRACE do not.
        GateCase { 2, 0xFFFF, LEVEL_ERROR, nullptr, true }, GateCase { 2, 0xFFFF, LEVEL_WARNING, nullptr, true },
        GateCase { 2, 0xFFFF, LEVEL_INFO, nullptr, false }, GateCase { 2, 0xFFFF, LEVEL_DEBUG, nullptr, false },
        GateCase { 2, 0xFFFF, LEVEL_TRACE, nullptr, false }, GateCase { 2, 0xFFFF, LEVEL_ERROR, &MODULE_PLATFORM, true },
        GateCase { 7, 0xFFFF, LEVEL_TRACE, nullptr, true }, GateCase { 6, 0xFFFF, LEVEL_TRACE, nullptr, false },
        // Without a module the mask must be exactly 0xFFFF; with one its bit must be set.
        GateCase { 2, 0xFFFE, LEVEL_ERROR, nullptr, false }, GateCase { 2, 0xFFFE, LEVEL_ERROR, &MODULE_PLATFORM, true },
        GateCase { 2, 0x1FFFF, LEVEL_ERROR, nullptr, false }, GateCase { 2, 0x20, LEVEL_ERROR, &MODULE_PLATFORM, true },
        GateCase { 2, 0xFFDF, LEVEL_ERROR, &MODULE_PLATFORM, false }, GateCase { 7, 0x02, LEVEL_TRACE, &MODULE_TRAFFIC, true },
        GateCase { 7, 0x20, LEVEL_TRACE, &MODULE_TRAFFIC, false }, GateCase { 0, 0xFFFF, LEVEL_ERROR, nullptr, false }));

struct PrefixCase {
    const char* file;
    const char* module;
    const char* expected;
};
class LogPrefix : public LogTest, public ::testing::WithParamInterface<PrefixCase> {};

TEST_P(LogPrefix, PrefixCarriesFileNameLineTickModuleAndLevel)
{
    // File, line, level text and tick are fixed here, so the whole output line can be compared
    // exactly.
    LogRecord record(GetParam().file, 42, "WARNING", 123456);
    record.module = GetParam().module;
    log_write(&record, u"%ls=%d", u"value", -3);
    EXPECT_EQ(logMemory(), GetParam().expected);
}

// The file name is what follows the last slash or backslash. A leading "MODULE_" is dropped from
// the module, which is then joined to the level by a hyphen; a name without that start, such as
// TUNER, is used whole.
INSTANTIATE_TEST_SUITE_P(Table, LogPrefix,
    ::testing::Values(PrefixCase { "C:\\src\\platform\\plat_file.cpp", nullptr, "plat_file.cpp(42):, 123456, WARNING, value=-3\r\n" },
        PrefixCase { "plat_file.cpp", nullptr, "plat_file.cpp(42):, 123456, WARNING, value=-3\r\n" },
        PrefixCase { "/work/src/platform/memheap.cpp", nullptr, "memheap.cpp(42):, 123456, WARNING, value=-3\r\n" },
        PrefixCase { "a\\b.cpp", "MODULE_PLATFORM", "b.cpp(42):, 123456, PLATFORM-WARNING, value=-3\r\n" },
        PrefixCase { "a\\b.cpp", "TUNER", "b.cpp(42):, 123456, TUNER-WARNING, value=-3\r\n" }));

// log_write changes the record it is given, so a caller that reads or reuses the record afterwards
// sees the short module name.
TEST_F(LogTest, ModulePrefixIsStrippedOnTheRecord)
{
    LogRecord record("x.cpp", 1, "ERROR", 0);
    record.module = "MODULE_TRAFFIC";
    log_write(&record, u"m");
    EXPECT_STREQ(record.module, "TRAFFIC");
}

TEST_F(LogTest, ExactlyOneLineFeedEndsEveryLine)
{
    // One record serves all three calls. A message with its own line feed gets no second one, and
    // an empty message still yields a complete line.
    LogRecord record("x.cpp", 1, "ERROR", 5);
    log_write(&record, u"with\n");
    log_write(&record, u"without");
    log_write(&record, u"");
    EXPECT_EQ(logMemory(), "x.cpp(1):, 5, ERROR, with\r\nx.cpp(1):, 5, ERROR, without\r\nx.cpp(1):, 5, ERROR, \r\n");
}

// Messages around the line's bound: the line feed and terminator always fit, and the
// sink keeps the first 1023 characters.
class LogBound : public LogTest, public ::testing::WithParamInterface<int> {};

TEST_P(LogBound, LongMessageIsCutAndStillEndsInsideTheLine)
{
    const std::string prefix = "x.cpp(1):, 5, ERROR, ";
    // Two characters are held back for the line feed and the terminator. The prefix takes 21, so
    // the message may have LOG_LINE_CHARS - 23 characters before it is cut.
    const int room = LOG_LINE_CHARS - 2 - static_cast<int>(prefix.size());
    const int length = room + GetParam();
    std::u16string message(static_cast<size_t>(length), u'a');
    LogRecord record("x.cpp", 1, "ERROR", 5);
    log_write(&record, u"%ls", message.c_str());
    // The smaller of length and room models the first cut, made while the line is built; the
    // substr below models the second, made by the sink.
    const std::string line = prefix + std::string(static_cast<size_t>(std::min(length, room)), 'a');
    // Longer than the sink's buffer: the first 1023 characters, without the line feed.
    EXPECT_EQ(logMemory(), line.substr(0, LOG_TEXT_CHARS - 1));
}
// The offsets run from one character below the room, through an exact fit, to 500 above it.
INSTANTIATE_TEST_SUITE_P(AroundTheBound, LogBound, ::testing::Values(-1, 0, 1, 2, 3, 500));

// 21 characters of prefix, 900 of message and the two of the line end make 923, which is below the
// sink's limit, so nothing may be lost.
TEST_F(LogTest, ShortLinesPassWhole)
{
    std::u16string message(900, u'b');
    LogRecord record("x.cpp", 1, "ERROR", 5);
    log_write(&record, u"%ls", message.c_str());
    EXPECT_EQ(logMemory(), "x.cpp(1):, 5, ERROR, " + std::string(900, 'b') + "\r\n");
}

TEST_F(LogTest, LineFeedsGetCarriageReturnsInTheSink)
{
    // log_output takes the text as it stands, with no prefix, so the carriage returns are the only
    // change to be seen.
    log_output(u"a\nb\n");
    EXPECT_EQ(logMemory(), "a\r\nb\r\n");
}

TEST_F(LogTest, CarriageReturnsStopAtTheSinkBound)
{
    // 1022 characters, then line feeds: the last one that fits brings the text to 1024.
    std::u16string text(1022, u'c');
    // The input has 1025 characters. Only the first line feed survives, and its added carriage
    // return makes 1022 + 2 = 1024; the other two are dropped.
    text += u"\n\n\n";
    log_output(u"%ls", text.c_str());
    EXPECT_EQ(logMemory(), std::string(1022, 'c') + "\r\n");
}

struct PrintfCase {
    const char* format;
    const char* expected;
};
class DebugPrintf : public LogTest, public ::testing::WithParamInterface<PrintfCase> {};

// In a wide format on this platform %s would mean a wide string, so widening the characters alone
// would misread a narrow argument. The table holds the meaning of the narrow format: %s and %hs
// take narrow text, %S and %ls wide text.
TEST_P(DebugPrintf, NarrowFormatIsWidenedWithItsStringConversions)
{
    // The argument must have the type that the format reads, and the order of the tests matters.
    // The letter searches are loose: "no line feed added" contains an f and is passed a number,
    // which is harmless because the format reads no argument.
    const char* format = GetParam().format;
    // Every case takes the same arguments; a format uses what it names.
    if (std::string(format).find("%S") != std::string::npos)
        os_debugPrintf(format, u"wide");
    else if (std::string(format).find('f') != std::string::npos)
        os_debugPrintf(format, 3.14159);
    else if (std::string(format).find("%ls") != std::string::npos)
        os_debugPrintf(format, u"wide");
    else if (std::string(format).find('d') != std::string::npos)
        os_debugPrintf(format, 42);
    else
        os_debugPrintf(format, "narrow");
    EXPECT_EQ(logMemory(), GetParam().expected);
}

// Flags, width and precision must survive the rewriting: "%8.3s" takes "nar" from "narrow" and
// pads it on the left to eight characters, and "%%" stays a plain percent sign.
INSTANTIATE_TEST_SUITE_P(Table, DebugPrintf,
    ::testing::Values(PrintfCase { "[%s]", "[narrow]" }, PrintfCase { "[%S]", "[wide]" }, PrintfCase { "[%hs]", "[narrow]" },
        PrintfCase { "[%ls]", "[wide]" }, PrintfCase { "[%-8s]", "[narrow  ]" }, PrintfCase { "[%8.3s]", "[     nar]" },
        PrintfCase { "[%5.2f]", "[ 3.14]" }, PrintfCase { "100%% [%d]", "100% [42]" }, PrintfCase { "[%+05d]", "[+0042]" },
        PrintfCase { "no line feed added", "no line feed added" }, PrintfCase { "%s\n", "narrow\r\n" }));

TEST_F(LogTest, DebugPrintfCutsItsFormatAndText)
{
    // Here the format itself is too long and has no conversions; the second half has a short
    // format whose result is too long. Both end at 1023 characters.
    std::string format(1500, 'f');
    os_debugPrintf(format.c_str());
    EXPECT_EQ(logMemory(), std::string(1023, 'f'));
    platform_test::resetLog();
    os_debugPrintf("%s", std::string(2000, 'g').c_str());
    EXPECT_EQ(logMemory(), std::string(1023, 'g'));
}

TEST_F(LogTest, MemoryRingWrapsAndReadsInOrder)
{
    std::string all;
    // The 120 lines come to 3130 characters with their line ends, more than the ring holds, so it
    // must wrap during the loop. Until the total reaches LOG_MEMORY_CHARS - 1 the wrapped flag has
    // to stay clear.
    for (int i = 0; i < 120; ++i) {
        const std::string line = "line " + std::to_string(i) + " of the ring test";
        log_output(u"%hs\n", line.c_str());
        all += line + "\r\n";
        if (all.size() < LOG_MEMORY_CHARS - 1) {
            EXPECT_FALSE(g_logSettings.memoryWrapped);
        }
    }
    EXPECT_TRUE(g_logSettings.memoryWrapped);
    const std::string ring = logMemory();
    ASSERT_GE(ring.size(), LOG_MEMORY_CHARS - 2u);
    // Whatever the ring has kept must be the unbroken tail of everything written, which checks
    // both the order and the joint where the ring wrapped.
    EXPECT_EQ(ring, all.substr(all.size() - ring.size()));
    // The newest text starts at the first element and ends with the terminator.
    EXPECT_EQ(*g_logMemoryEnd, 0);
    EXPECT_EQ(g_logMemoryEnd, g_logMemoryCursor);
    // Read as a plain string, the array gives only the text from its first element to the
    // terminator, that is, what was written since the last wrap.
    const std::string newest = platform_test::narrow(g_logMemory);
    EXPECT_EQ(all.substr(all.size() - newest.size()), newest);
}

TEST_F(LogTest, RingWrapsAfter2047Characters)
{
    // The sink takes at most 1023 characters a call.
    log_output(u"%ls", std::u16string(1023, u'x').c_str());
    log_output(u"%ls", std::u16string(1023, u'x').c_str());
    EXPECT_FALSE(g_logSettings.memoryWrapped);
    // Two writes of 1023 fill elements 0 to 2045, and the terminator stands at 2046.
    EXPECT_EQ(g_logMemoryEnd, &g_logMemory[2046]);
    // This character takes element 2046 and the terminator takes 2047, the last one. The ring is
    // then full, so the cursor returns to the start and the wrapped flag is set.
    log_output(u"y");
    EXPECT_TRUE(g_logSettings.memoryWrapped);
    EXPECT_EQ(g_logMemory[LOG_MEMORY_CHARS - 1], 0);
    EXPECT_EQ(g_logMemoryCursor, g_logMemory);
    log_output(u"z");
    EXPECT_EQ(g_logMemory[0], u'z');
    EXPECT_EQ(g_logMemory[1], 0);
    // The "z" and its terminator overwrite two of the oldest characters. Reading starts after that
    // terminator: elements 2 to 2045 give 2044 times "x", then come "y" and, from the start, "z".
    EXPECT_EQ(logMemory(), std::string(2044, 'x') + "yz");
}

TEST_F(LogTest, ConcurrentWritersNeverInterleave)
{
    std::vector<std::thread> threads;
    // Four writers of 300 lines at 29 characters each produce 34800 characters, far more than the
    // ring holds, so reading begins somewhere inside a line. The first piece is therefore skipped.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 300; ++i)
                os_debugPrintf("writer %d line %03d ends here\n", t, i);
        });
    }
    // The ring is read only after all writers have ended, so it cannot change during the check.
    for (auto& thread : threads)
        thread.join();
    const std::string ring = logMemory();
    // Every complete line in the ring is one writer's whole line.
    size_t start = ring.find("\r\n") + 2;
    int lines = 0;
    for (size_t end; (end = ring.find("\r\n", start)) != std::string::npos; start = end + 2, ++lines) {
        const std::string line = ring.substr(start, end - start);
        EXPECT_EQ(line.rfind("writer ", 0), 0u) << line;
        // One-digit writer numbers and three-digit line numbers make every line equally long, so a
        // mixed or cut line shows in its length.
        EXPECT_EQ(line.size(), std::string("writer 0 line 000 ends here").size()) << line;
    }
    // Guards against an empty check: if the loop found no lines, the expectations inside it would
    // never run.
    EXPECT_GT(lines, 40);
}

TEST_F(LogTest, ConsoleGetsTheNarrowText)
{
    g_logSettings.toConsole = TRUE;
    ::testing::internal::CaptureStdout();
    os_debugPrintf("to the %s\n", "console");
    // Pushes out text still waiting in the stream's buffer, so that the capture includes it.
    fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "to the console\r\n");
}

// The file sink, on the test device's flash disk.
class LogFile : public LogTest {
protected:
    // Runs the base set-up first and then removes leftover files. An old x.txt would otherwise
    // change which numbered name is chosen.
    void SetUp() override
    {
        LogTest::SetUp();
        for (const char* name : { "x.txt", "x00.txt", "x01.txt", "x.text", "x00.tex", "plain", "plain00", "n.txt" })
            DeleteFileW(path(name).c_str());
    }
    static std::u16string path(const std::string& name) { return u"\\My Flash Disk\\" + wide(name); }
    // Only fills in the settings and opens nothing, so it must be called before the first line
    // that should reach the file.
    static void configure(const char* name, bool numbered, bool narrowText = false)
    {
        g_logSettings.toFile = TRUE;
        g_logSettings.numberedFiles = numbered;
        g_logSettings.narrowText = narrowText;
        std::snprintf(g_logSettings.logFileName, MAX_PATH, "\\My Flash Disk\\%s", name);
    }
    // Builds the expected file bytes: the mark FF FE, then each character with its low byte first
    // and a zero after it, so "a" becomes 61 00. It is right for ASCII text only.
    static std::string utf16(const std::string& text)
    {
        std::string bytes = "\xFF\xFE";
        for (char c : text) {
            bytes += c;
            bytes += '\0';
        }
        return bytes;
    }
};

TEST_F(LogFile, PlainNameIsWrittenAsUtf16WithByteOrderMark)
{
    configure("x.txt", false);
    os_debugPrintf("a\nb\n");
    // Two lines from one call give a single mark at the start of the file, and the carriage
    // returns are in the file as well as in memory.
    EXPECT_EQ(platform_test::readDeviceFile(path("x.txt")), utf16("a\r\nb\r\n"));
    EXPECT_EQ(logMemory(), "a\r\nb\r\n");
}

TEST_F(LogFile, NarrowTextHasNoByteOrderMark)
{
    configure("n.txt", false, true);
    os_debugPrintf("narrow %d\n", 1);
    EXPECT_EQ(platform_test::readDeviceFile(path("n.txt")), "narrow 1\r\n");
}

TEST_F(LogFile, FailedOpenIsRetriedByTheNextLine)
{
    g_logSettings.toFile = TRUE;
    // The folder does not exist yet, so the first line cannot open its file. The setting stays on
    // and the line still reaches the memory ring.
    std::snprintf(g_logSettings.logFileName, MAX_PATH, "\\My Flash Disk\\later\\x.txt");
    os_debugPrintf("first\n");
    EXPECT_NE(g_lastError, 0u);
    EXPECT_TRUE(g_logSettings.toFile);
    EXPECT_EQ(logMemory(), "first\r\n");
    ASSERT_TRUE(CreateDirectoryW(u"\\My Flash Disk\\later", nullptr));
    os_debugPrintf("second\n");
    // Only the second line is in the file: a line written while the open failed is not stored and
    // added later.
    EXPECT_EQ(platform_test::readDeviceFile(u"\\My Flash Disk\\later\\x.txt"), utf16("second\r\n"));
    platform_test::resetLog();
    // The file goes before the folder, because RemoveDirectoryW removes only an empty one.
    DeleteFileW(u"\\My Flash Disk\\later\\x.txt");
    RemoveDirectoryW(u"\\My Flash Disk\\later");
}

struct NumberedCase {
    const char* configured;
    // These files are created beforehand with the content "old", so the test can also see that
    // none of them was overwritten.
    std::vector<const char*> existing;
    const char* chosen;
};
class LogNumbered : public LogFile, public ::testing::WithParamInterface<NumberedCase> {};

TEST_P(LogNumbered, FirstFreeNumberedNameIsUsed)
{
    for (const char* name : GetParam().existing)
        platform_test::writeDeviceFile(path(name), "old");
    configure(GetParam().configured, true);
    os_debugPrintf("numbered\n");
    // The chosen name is written back into the settings, replacing the configured one.
    EXPECT_EQ(std::string(g_logSettings.logFileName), "\\My Flash Disk\\" + std::string(GetParam().chosen));
    EXPECT_EQ(platform_test::readDeviceFile(path(GetParam().chosen)), utf16("numbered\r\n"));
    for (const char* name : GetParam().existing)
        EXPECT_EQ(platform_test::readDeviceFile(path(name)), "old") << name;
}

// The plain name is used if it is free, otherwise two digits go before the dot, counting from 00.
// The extension is cut to three letters, so "x.text" leads to "x00.tex"; without a dot the digits
// go at the end.
INSTANTIATE_TEST_SUITE_P(Table, LogNumbered,
    ::testing::Values(NumberedCase { "x.txt", {}, "x.txt" }, NumberedCase { "x.txt", { "x.txt" }, "x00.txt" },
        NumberedCase { "x.txt", { "x.txt", "x00.txt" }, "x01.txt" }, NumberedCase { "x.text", { "x.text" }, "x00.tex" },
        NumberedCase { "plain", { "plain" }, "plain00" }));

TEST_F(LogFile, AllHundredNumbersTakenStopsTheFileButNotTheLine)
{
    platform_test::writeDeviceFile(path("x.txt"), "old");
    // Together with x.txt this takes every candidate from x00.txt to x99.txt, with the same
    // padding to two digits.
    for (int i = 0; i < 100; ++i)
        platform_test::writeDeviceFile(path("x" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt"), "old");
    configure("x.txt", true);
    os_debugPrintf("kept in memory\n");
    // Running out of names turns the file output off for good, unlike a failed open, which leaves
    // it on for another try.
    EXPECT_FALSE(g_logSettings.toFile);
    EXPECT_EQ(g_logSettings.logFile, nullptr);
    EXPECT_EQ(logMemory(), "kept in memory\r\n");
    // Starts at 2 because x00.txt and x01.txt are already in the list that the fixture deletes.
    for (int i = 2; i < 100; ++i)
        DeleteFileW(path("x" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt").c_str());
}

TEST_F(LogFile, TooLongNumberedNameDropsThatLineEverywhere)
{
    // The configured name exists and has 255 characters: no room for the digits. That line
    // reaches no output at all, not even the memory ring; later lines go on without the file.
    const std::string folder = "\\My Flash Disk\\";
    // The folder has 15 characters and the extension 4, so 236 letters bring the whole path to
    // 255. With two digits it would be 257.
    const std::string name = std::string(255 - folder.size() - 4, 'L') + ".txt";
    platform_test::writeDeviceFile(path(name), "old");
    g_logSettings.toFile = TRUE;
    g_logSettings.numberedFiles = TRUE;
    std::snprintf(g_logSettings.logFileName, MAX_PATH, "%s%s", folder.c_str(), name.c_str());
    // Confirms that the name was stored uncut; a shorter one would leave room for the digits and
    // test something else.
    ASSERT_EQ(std::strlen(g_logSettings.logFileName), 255u);
    g_logSettings.toConsole = TRUE;
    ::testing::internal::CaptureStdout();
    os_debugPrintf("dropped\n");
    // By now the file output is off, so this line passes to the console and the memory ring as
    // usual.
    os_debugPrintf("next\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "next\r\n");
    EXPECT_FALSE(g_logSettings.toFile);
    EXPECT_EQ(g_logSettings.logFile, nullptr);
    EXPECT_EQ(logMemory(), "next\r\n");
    EXPECT_EQ(platform_test::readDeviceFile(path(name)), "old");
    DeleteFileW(path(name).c_str());
}

// One character shorter than the refused length: 254 plus two digits makes 256, which is accepted.
// The two tests together fix the limit from both sides.
TEST_F(LogFile, NumberedNameOfTwoHundredFiftyFourCharactersGetsItsDigits)
{
    const std::string folder = "\\My Flash Disk\\";
    const std::string stem = std::string(254 - folder.size() - 4, 'S');
    platform_test::writeDeviceFile(path(stem + ".txt"), "old");
    g_logSettings.toFile = TRUE;
    g_logSettings.numberedFiles = TRUE;
    std::snprintf(g_logSettings.logFileName, MAX_PATH, "%s%s.txt", folder.c_str(), stem.c_str());
    ASSERT_EQ(std::strlen(g_logSettings.logFileName), 254u);
    os_debugPrintf("kept\n");
    EXPECT_EQ(logMemory(), "kept\r\n");
    EXPECT_EQ(platform_test::readDeviceFile(path(stem + "00.txt")), utf16("kept\r\n"));
    platform_test::resetLog();
    // These long names are not in the fixture's list, so the test removes both files itself.
    DeleteFileW(path(stem + ".txt").c_str());
    DeleteFileW(path(stem + "00.txt").c_str());
}

} // namespace
