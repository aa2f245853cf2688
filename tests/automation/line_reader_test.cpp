// The channel's line reader: lines cut anywhere come out whole, a line over the limit is
// refused by its start as soon as it is known to be too long, and each byte is searched
// for the newline once, however small the pieces it arrives in.
#include "line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace {

using wince::automation::protocol::LineReader;

struct Reading {
    const char* name;
    size_t limit;
    std::vector<std::string> pieces;
    std::vector<std::string> seen; // each line, "!" and its start when refused, "..." for more
};

// Appends each piece and takes every line it completes.
std::vector<std::string> readAll(LineReader& reader, const std::vector<std::string>& pieces)
{
    std::vector<std::string> seen;
    std::string line;
    for (const auto& piece : pieces) {
        reader.append(piece);
        for (;;) {
            LineReader::Status status = reader.next(line);
            if (status == LineReader::Status::more) {
                seen.push_back("...");
                break;
            }
            if (status == LineReader::Status::tooLong) {
                seen.push_back("!" + line);
                return seen;
            }
            seen.push_back(line);
        }
    }
    return seen;
}

class LineReading : public ::testing::TestWithParam<Reading> {};

TEST_P(LineReading, GivesTheLinesAsSent)
{
    LineReader reader(GetParam().limit);
    EXPECT_EQ(readAll(reader, GetParam().pieces), GetParam().seen);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineReading,
    ::testing::Values(
        Reading { "OneLine", 8, { "abc\n" }, { "abc", "..." } },
        Reading { "CutAnywhere", 8, { "a", "bc", "\nd", "ef\n" }, { "...", "...", "abc", "...", "def", "..." } },
        Reading { "SeveralInOnePiece", 8, { "a\n\nb\nc" }, { "a", "", "b", "..." } },
        Reading { "TheLimitItself", 4, { "abcd\n" }, { "abcd", "..." } },
        Reading { "OneOverWithItsNewline", 4, { "abcde\n" }, { "!abcd" } },
        Reading { "OneOverBeforeItsNewline", 4, { "abc", "de" }, { "...", "!abcd" } },
        Reading { "TheLimitIsPerLine", 4, { "abcd\nefgh\n" }, { "abcd", "efgh", "..." } }),
    [](const auto& info) { return std::string(info.param.name); });

// A long line arriving a byte at a time is searched once, not again from its start with
// each byte; lines taken one by one from one piece are searched once too.
TEST(LineReader, SearchesEachByteOnce)
{
    const size_t length = 200000;
    LineReader reader;
    std::string line;
    for (size_t i = 0; i < length; ++i) {
        reader.append("x");
        ASSERT_EQ(reader.next(line), LineReader::Status::more);
    }
    reader.append("\n");
    ASSERT_EQ(reader.next(line), LineReader::Status::line);
    EXPECT_EQ(line.size(), length);
    EXPECT_EQ(reader.scanned(), length + 1);

    std::string many;
    for (int i = 0; i < 1000; ++i)
        many += "ab\n";
    reader.append(many);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(reader.next(line), LineReader::Status::line);
    EXPECT_EQ(reader.scanned(), length + 1 + many.size());
}

// Read from a socket: a line, then the end of the stream before the next is whole.
TEST(LineReader, ReadsFromASocketToItsEnd)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const std::string sent = "first\tline\nunfinished";
    ASSERT_EQ(::write(pair[1], sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    ::close(pair[1]);
    LineReader reader;
    std::string line;
    EXPECT_EQ(wince::automation::protocol::readLine(pair[0], reader, line), LineReader::Status::line);
    EXPECT_EQ(line, "first\tline");
    EXPECT_EQ(wince::automation::protocol::readLine(pair[0], reader, line), LineReader::Status::more);
    ::close(pair[0]);
}

} // namespace
