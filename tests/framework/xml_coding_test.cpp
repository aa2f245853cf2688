// XML character coding over files: decoding UTF-8 and UTF-16, encoding UTF-8, and the
// narrow conversion of the skeleton's root name.
#include "xml_test_support.h"
#include "xmlstream.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <wince/fault.h>

namespace {

using tamrix::XmlStream;

// One scratch file for decoding and encoding alike. The helpers write it anew on each call, so no
// test depends on what another left there.
const std::u16string kFile = u"\\My Flash Disk\\coding.bin";

// The state goes into xmlGetChar and comes back changed: it starts as UTF-8, turns to UTF-16 at a
// byte order mark and to the error value at bad input.
struct Decoded {
    std::vector<int> codePoints;
    int state = TXML_ENCODING_UTF8;
};

Decoded decodeFile(const std::string& bytes)
{
    xml_test::writeHostFile(xml_test::hostPath(kFile), bytes);
    XmlStream stream;
    stream.prepareForReading();
    Decoded decoded;
    // Without the file there is nothing to decode; the failure is recorded and the empty result
    // returned.
    if (!stream.file.os_wfopen(kFile.c_str(), u"r")) {
        ADD_FAILURE() << "cannot open the test file";
        return decoded;
    }
    // A negative answer means the end of the file as well as a coding error. The state alone tells
    // the two apart, which is why it is returned with the code points.
    for (int c; (c = xmlGetChar(&stream, &decoded.state)) >= 0;)
        decoded.codePoints.push_back(c);
    // The end stays the end.
    EXPECT_EQ(xmlGetChar(&stream, &decoded.state), -1);
    return decoded;
}

// The name becomes part of the test's name, so it has to be unique and made of letters and digits.
struct Decoding {
    const char* name;
    std::string bytes;
    std::vector<int> codePoints;
    int state;
};

// Bytes with zeros among them need an explicit length, or the string would stop at the first zero.
// Splitting a literal before an A or a B keeps that letter out of the hex escape. The pair D83D
// DE00 stands for 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600.
const Decoding kDecodings[] = {
    { "Empty", "", {}, TXML_ENCODING_UTF8 },
    { "Ascii", "ab", { 'a', 'b' }, TXML_ENCODING_UTF8 },
    { "Utf8MultiByte", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", { 0xE9, 0x20AC, 0x1F600 }, TXML_ENCODING_UTF8 },
    { "Utf8LargestAndSmallest", "\xC2\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF", { 0x80, 0xFFFF, 0x10FFFF }, TXML_ENCODING_UTF8 },
    { "Utf8ByteOrderMarkIsACharacter", "\xEF\xBB\xBF<", { 0xFEFF, '<' }, TXML_ENCODING_UTF8 },
    { "Utf16LittleEndian", std::string("\xFF\xFE" "A\0\xE9\0\x3D\xD8\x00\xDE", 10), { 'A', 0xE9, 0x1F600 },
      TXML_ENCODING_UTF16LE },
    { "Utf16BigEndian", std::string("\xFE\xFF\0A\xD8\x3D\xDE\x00", 8), { 'A', 0x1F600 }, TXML_ENCODING_UTF16BE },
    { "Utf16PairInEitherOrder", std::string("\xFF\xFE\x00\xDE\x3D\xD8", 6), { 0x1F600 }, TXML_ENCODING_UTF16LE },
    { "Utf16OddLengthLosesTheLastByte", std::string("\xFF\xFE" "A\0B", 5), { 'A' }, TXML_ENCODING_UTF16LE },
    // Coding errors end the input and mark the state.
    { "Latin1Byte", "\xE9" "a", {}, TXML_ENCODING_ERROR },
    { "StrayContinuationByte", "x\x80", { 'x' }, TXML_ENCODING_ERROR },
    { "FiveByteLead", "\xF8\x88\x80\x80\x80", {}, TXML_ENCODING_ERROR },
    { "HalfAByteOrderMark", "\xFE" "A", {}, TXML_ENCODING_ERROR },
    { "OverlongTwoBytes", "\xC0\x80", {}, TXML_ENCODING_ERROR },
    { "OverlongThreeBytes", "\xE0\x80\xAF", {}, TXML_ENCODING_ERROR },
    { "OverlongFourBytes", "\xF0\x8F\xBF\xBF", {}, TXML_ENCODING_ERROR },
    { "EncodedSurrogate", "\xED\xA0\x80", {}, TXML_ENCODING_ERROR },
    { "AboveUnicode", "\xF4\x90\x80\x80", {}, TXML_ENCODING_ERROR },
    { "SequenceCutByTheEnd", "a\xE2\x82", { 'a' }, TXML_ENCODING_ERROR },
    { "Utf16LoneHighSurrogate", std::string("\xFF\xFE\x3D\xD8" "A\0", 6), {}, TXML_ENCODING_ERROR },
    { "Utf16TwoHighSurrogates", std::string("\xFF\xFE\x3D\xD8\x3D\xD8", 6), {}, TXML_ENCODING_ERROR },
    { "Utf16SurrogateCutByTheEnd", std::string("\xFF\xFE\x3D\xD8", 4), {}, TXML_ENCODING_ERROR },
};

class DecodingTest : public ::testing::TestWithParam<Decoding> { };

// Characters before an error still count: "x" followed by a stray byte gives the x and then the
// error state.
TEST_P(DecodingTest, CodePointsAndState)
{
    const Decoded decoded = decodeFile(GetParam().bytes);
    EXPECT_EQ(decoded.codePoints, GetParam().codePoints);
    EXPECT_EQ(decoded.state, GetParam().state);
}

INSTANTIATE_TEST_SUITE_P(Files, DecodingTest, ::testing::ValuesIn(kDecodings),
                         [](const ::testing::TestParamInfo<Decoding>& info) { return std::string(info.param.name); });

TEST(Decoding, SequencesAcrossBlockBoundaries)
{
    std::string bytes;
    // This makes 15000 bytes. Three divides no power of two, so a block of such a size ends inside
    // a sequence, and the rest has to be joined with the next block.
    for (int i = 0; i < 5000; ++i)
        bytes += "\xE2\x82\xAC";
    const Decoded decoded = decodeFile(bytes);
    EXPECT_EQ(decoded.codePoints, std::vector<int>(5000, 0x20AC));
    EXPECT_EQ(decoded.state, TXML_ENCODING_UTF8);
}

TEST(Decoding, Utf16UnitSplitByABlockBoundaryIsKept)
{
    // One UTF-8 byte before the mark puts every unit at an odd offset, so a block ends
    // in the middle of one.
    std::string bytes = std::string("a\xFF\xFE", 3);
    // AC 20 is the euro sign with the low byte first. The mark counts although a character stands
    // before it, and with 12003 bytes in the file the units run on past a block's end.
    for (int i = 0; i < 6000; ++i)
        bytes += std::string("\xAC\x20", 2);
    const Decoded decoded = decodeFile(bytes);
    std::vector<int> expected(1, 'a');
    expected.insert(expected.end(), 6000, 0x20AC);
    EXPECT_EQ(decoded.codePoints, expected);
    EXPECT_EQ(decoded.state, TXML_ENCODING_UTF16LE);
}

// Encodes units through xmlPutChar into a file and answers the file's bytes.
std::string encode(const std::u16string& units, bool* failed = nullptr)
{
    // Answers what reached the file even after a failure, so callers can compare partial output.
    XmlStream stream;
    stream.prepareForWriting();
    if (!stream.file.os_wfopen(kFile.c_str(), u"w")) {
        ADD_FAILURE() << "cannot create the test file";
        return {};
    }
    bool ok = true;
    // Once a unit fails, the remaining ones are not written.
    for (char16_t unit : units)
        ok = ok && xmlPutChar(unit, &stream) == 0;
    // Taken before the flush, which answers the number of bytes written. Anything other than what
    // was waiting in the buffer is a failure.
    const DWORD pending = (DWORD)(stream.cursor - stream.buffer);
    ok = ok && xmlFlushStream(&stream) == pending;
    // Closed before the host file is read back.
    stream.file.close();
    if (failed)
        *failed = !ok;
    return xml_test::readHostFile(xml_test::hostPath(kFile));
}

// The same through xmlPutUnits, runLength units per call.
std::string encodeRuns(const std::u16string& units, size_t runLength, bool* failed = nullptr)
{
    XmlStream stream;
    stream.prepareForWriting();
    if (!stream.file.os_wfopen(kFile.c_str(), u"w")) {
        ADD_FAILURE() << "cannot create the test file";
        return {};
    }
    bool ok = true;
    // The run length must not be 0, or the loop would not advance. Ten units in runs of four go
    // out as 4, 4 and 2.
    for (size_t at = 0; ok && at < units.size(); at += runLength) {
        const size_t count = std::min(runLength, units.size() - at);
        ok = xmlPutUnits(units.data() + at, (int)count, &stream) == 0;
    }
    const DWORD pending = (DWORD)(stream.cursor - stream.buffer);
    ok = ok && xmlFlushStream(&stream) == pending;
    stream.file.close();
    if (failed)
        *failed = !ok;
    return xml_test::readHostFile(xml_test::hostPath(kFile));
}

// Texts whose wide characters fall on the flush threshold (8188 bytes) in every way.
std::vector<std::u16string> thresholdTexts()
{
    std::vector<std::u16string> texts;
    // Eleven lengths on both sides of the threshold. After 8187 narrow characters, for example, a
    // two-byte character covers byte 8188 and the one behind it.
    for (int before = 8180; before <= 8190; ++before) {
        // Forms of two, three and four bytes, and a reversed pair with a letter between its
        // halves. The 20000 characters that follow fill further blocks.
        for (const std::u16string& wide : { std::u16string(u"\u00e9"), std::u16string(u"\u20ac"),
                                            std::u16string(u"\xD83D\xDE00"), std::u16string(u"\xDE00x\xD83D") })
            texts.push_back(std::u16string(before, u'a') + wide + std::u16string(20000, u'b') + wide);
    }
    return texts;
}

TEST(Encoding, RunsGiveTheBytesOfSingleUnits)
{
    std::vector<std::u16string> texts = thresholdTexts();
    texts.push_back(u"");
    // Runs of three cut some of these surrogate pairs in two, so the first half has to be
    // remembered from one call to the next.
    texts.push_back(xml_test::repeat(u"x\u00e9\u20ac\xD83D\xDE00", 5000));
    texts.push_back(u"a\xD83D"); // the pending surrogate is dropped either way
    for (const std::u16string& units : texts) {
        const std::string bytes = encode(units);
        // The last length takes the whole text in one call; the added 1 keeps it above zero for
        // the empty text.
        for (size_t runLength : { (size_t)1, (size_t)3, (size_t)4096, units.size() + 1 })
            EXPECT_EQ(encodeRuns(units, runLength), bytes) << units.size() << " units by " << runLength;
    }
}

TEST(Encoding, RunsFlushWhereSingleUnitsDo)
{
    // The second block's write fails: what reached the file is the first block, the same
    // bytes single units leave there.
    for (const std::u16string& units : thresholdTexts()) {
        wince::fault::set("WriteFile", 1, ERROR_DISK_FULL);
        bool charsFailed = false;
        const std::string chars = encode(units, &charsFailed);
        // Set again because the first encoding has used up the fault; both need one good write
        // followed by a failing one.
        wince::fault::set("WriteFile", 1, ERROR_DISK_FULL);
        bool runsFailed = false;
        const std::string runs = encodeRuns(units, 4096, &runsFailed);
        wince::fault::clear();
        EXPECT_TRUE(charsFailed);
        EXPECT_TRUE(runsFailed);
        EXPECT_EQ(runs, chars) << units.size();
        // Shows that a full first block was written. Two empty files would also be equal.
        EXPECT_GE(chars.size(), 8188u);
    }
}

// A surrogate waits until its other half arrives, and the pair is written at that point. D83D, x,
// DE00 therefore gives the x first and the four bytes after it.
TEST(Encoding, Utf8Forms)
{
    const struct {
        std::u16string units;
        std::string bytes;
    } cases[] = {
        { u"a", "a" },
        { u"\u00e9", "\xC3\xA9" },
        { u"\u20ac", "\xE2\x82\xAC" },
        { u"\xD83D\xDE00", "\xF0\x9F\x98\x80" },
        { u"\xDE00\xD83D", "\xF0\x9F\x98\x80" }, // either order, as the reader accepts
        { u"\xD83Dx\xDE00", "x\xF0\x9F\x98\x80" }, // what stands between is written in place
        { u"a\xD83D", "a" }, // a pending surrogate at the end is dropped
    };
    for (const auto& c : cases)
        EXPECT_EQ(encode(c.units), c.bytes) << c.bytes;
}

TEST(Encoding, LongOutputIsWrittenInBlocksWithTheSameBytes)
{
    std::u16string units;
    std::string bytes;
    // Each round adds four units that take 3 + 4 + 1 = 8 bytes, 56000 in all, so the buffer is
    // flushed several times on the way.
    for (int i = 0; i < 7000; ++i) {
        units += u"\u20ac\xD83D\xDE00z";
        bytes += "\xE2\x82\xAC\xF0\x9F\x98\x80z";
    }
    EXPECT_EQ(encode(units), bytes);
}

TEST(Encoding, FailedWriteIsReported)
{
    // More than one block, so the very first write already fails while characters are being put,
    // before the final flush.
    std::u16string units(20000, u'x');
    wince::fault::set("WriteFile", 0, ERROR_DISK_FULL);
    bool failed = false;
    encode(units, &failed);
    wince::fault::clear();
    EXPECT_TRUE(failed);
}

TEST(ConvertToUtf8, NarrowCopies)
{
    // A null text and an empty one both give an empty string that has to be freed, not a null
    // pointer.
    const struct {
        const char16_t* text;
        std::string narrow;
    } cases[] = { { u"device", "device" }, { u"\u00e9\u20ac", "\xC3\xA9\xE2\x82\xAC" }, { u"", "" }, { nullptr, "" } };
    for (const auto& c : cases) {
        char* narrow = nullptr;
        EXPECT_TRUE(convertToUtf8(&narrow, c.text));
        ASSERT_NE(narrow, nullptr);
        EXPECT_EQ(std::string(narrow), c.narrow);
        freeConvertedText(&narrow);
        EXPECT_EQ(narrow, nullptr);
        // Freeing sets the pointer to null, and a second call on the null pointer is allowed.
        freeConvertedText(&narrow);
    }
}

TEST(ConvertToUtf8, AfterAFailureTheAnsiCodePageIsUsed)
{
    // The flag is shared by the whole process. It has to be clear at the start, since the test
    // leaves it clear at the end.
    ASSERT_FALSE(g_utf8Unavailable);
    g_utf8Unavailable = TRUE;
    char* narrow = nullptr;
    // The checks up to the reset do not stop the test, so a failure cannot leave the flag set for
    // later conversions.
    EXPECT_TRUE(convertToUtf8(&narrow, u"\u00e9\u20ac"));
    // One byte per character: E9 for the accented letter and 80 for the euro sign, where UTF-8
    // takes two and three.
    EXPECT_EQ(std::string(narrow), "\xE9\x80"); // code page 1252
    freeConvertedText(&narrow);
    g_utf8Unavailable = FALSE;
}

} // namespace
