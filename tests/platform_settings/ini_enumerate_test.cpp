// tamrix::CIniFileEnumerate: the sections and keys that the handlers see, over fixture files.
#include "test_device.h"
#include "test_support.h"

#include <inifileenumerate.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using tamrix_test::TestDevice;

// Each call of walk() writes this file anew, so no case depends on the content of another.
constexpr const char16_t* WALK_INI_PATH = u"\\My Flash Disk\\walk.ini";

// What the handlers saw, as "[section]" and "section:key=value" texts.
std::vector<std::string> s_seen;
// Sections whose keys the section handler leaves alone; empty: every section is walked.
std::string s_skippedSection;
// The handler answers FALSE after this section, which ends the walk. Empty means that no section
// of these cases stops it.
std::string s_stopAfter;

// The handlers are plain functions, so they leave their findings in the file-level s_seen.
// Returning TRUE asks for the next key.
BOOL keyHandler(tamrix::CIniFileEnumerate*, const char* section, const char* key, const char* value)
{
    s_seen.push_back(std::string(section) + ":" + key + "=" + value);
    return TRUE;
}

// The keys are walked from inside the section handler, while enumerate() is still running. The
// header is recorded first, so s_seen keeps the order of the file.
BOOL sectionHandler(tamrix::CIniFileEnumerate* enumerator, const char* section)
{
    s_seen.push_back(std::string("[") + section + "]");
    if (section != s_skippedSection)
        enumerator->enumerateKeys(section, keyHandler);
    return section != s_stopAfter;
}

// Gives the handlers' record for one file. The checks are EXPECT because gtest's ASSERT macros
// cannot be used in a function that returns a value.
std::vector<std::string> walk(const std::string& content)
{
    TestDevice::process().writeFile(WALK_INI_PATH, content);
    s_seen.clear();
    tamrix::CIniFileEnumerate ini;
    EXPECT_TRUE(ini.open(WALK_INI_PATH));
    // TRUE is expected even for the case whose handler stops early: ending the walk on request is
    // not a failure.
    EXPECT_TRUE(ini.enumerate(sectionHandler));
    return s_seen;
}

struct WalkCase {
    const char* what;
    std::string content;
    std::vector<std::string> seen;
    std::string skipped = "";
    std::string stopAfter = "";
};

class EnumerateWalk : public ::testing::TestWithParam<WalkCase> {
protected:
    void SetUp() override { TestDevice::process().resetToBaseline(); }
};

TEST_P(EnumerateWalk, HandsOverSectionsAndKeys)
{
    const WalkCase& c = GetParam();
    // Both texts outlive a case, so they are set each time, also to empty.
    s_skippedSection = c.skipped;
    s_stopAfter = c.stopAfter;
    EXPECT_EQ(walk(c.content), c.seen) << c.what;
}

// The semicolon and the line end make up two of the bytes, so before must be at least 2; a smaller
// number would wrap around in the unsigned subtraction.
std::string padded(size_t before, const std::string& text)
{
    // A comment line of `before` bytes in all, then text.
    return ";" + std::string(before - 2, 'p') + "\n" + text;
}

// The padded cases place a token over the end of the read window: the key abcdef covers bytes 2044
// to 2049, the ten digits 2044 to 2053 and [Device] 2045 to 2052. If WINDOW changes, these
// paddings must change with it. Some other results are easy to miss: "[D]ab=1" gives the key b,
// and "k=\tv x" gives a key "v x" without a value.
INSTANTIATE_TEST_SUITE_P(Cases, EnumerateWalk,
    ::testing::Values(
        WalkCase { "CR LF lines", "[Default]\r\na=1\r\nb=2\r\n", { "[Default]", "Default:a=1", "Default:b=2" } },
        WalkCase { "LF lines", "[Default]\na=1\nb=2\n", { "[Default]", "Default:a=1", "Default:b=2" } },
        WalkCase { "CR lines", "[Default]\ra=1\rb=2\r", { "[Default]", "Default:a=1", "Default:b=2" } },
        WalkCase { "a remark behind the value", "[D]\na=1 ; note\n", { "[D]", "D:a=1 " } },
        WalkCase { "a // remark", "[D]\na=1// note\nb=2\n", { "[D]", "D:a=1", "D:b=2" } },
        WalkCase { "no last line end", "[D]\nc=3", { "[D]", "D:c=3" } },
        WalkCase { "a key alone", "[D]\nkey\nx=1\n", { "[D]", "D:key=", "D:x=1" } },
        WalkCase { "a key alone at the end", "[D]\nkey", { "[D]", "D:key=" } },
        WalkCase { "a section not walked is passed over", "[A]\na=1\n[B]\nb=2\n", { "[A]", "[B]", "B:b=2" }, "A" },
        WalkCase { "the byte behind ] is passed over", "[D]ab=1\n", { "[D]", "D:b=1" } },
        WalkCase { "a header behind a value", "[A]\na=1[Other]\nb=2\n", { "[A]", "[Other]", "Other:b=2" } },
        WalkCase { "blanks around =", "[D]\nk = v\n", { "[D]", "D:k = v" } },
        WalkCase { "a tab behind = drops the key", "[D]\nk=\tv x\n", { "[D]", "D:v x=" } },
        WalkCase { "a tab in a value ends it", "[D]\nk=1\t2\n", { "[D]", "D:k=1", "D:2=" } },
        WalkCase { "comment lines", "[D]\n;c=1\n// d=2\nk=v\n", { "[D]", "D:k=v" } },
        WalkCase { "comments around headers", "; [Not]\n[D] ; x\nk=v\n", { "[D]", "D:k=v" } },
        WalkCase { "bytes of 0x80 and above end a key", "[D]\nk\xC3\xA9=1\n", { "[D]", "D:k=1" } },
        WalkCase { "== is passed over", "[D]\nk==v\n", { "[D]", "D:k=v" } },
        WalkCase { "an empty value", "[D]\nk=\nx=1\n", { "[D]", "D:k=", "D:x=1" } },
        WalkCase { "a handler that stops the walk", "[A]\na=1\n[B]\nb=2\n", { "[A]", "A:a=1" }, "", "A" },
        WalkCase { "a header without its ] at the end", "[A]\na=1\n[Bro", { "[A]", "A:a=1" } },
        WalkCase { "an empty file", "", {} },
        WalkCase { "a key across the window's end", padded(2040, "[D]\nabcdef=123\n"), { "[D]", "D:abcdef=123" } },
        WalkCase { "a value across the window's end", padded(2038, "[D]\nk=0123456789\nz=9\n"), { "[D]", "D:k=0123456789", "D:z=9" } },
        WalkCase { "a header across the window's end", padded(2045, "[Device]\nk=v\n"), { "[Device]", "Device:k=v" } },
        WalkCase { "a comment across the window's end", "[D]\n" + padded(2045, ";abc\nk=v\n"), { "[D]", "D:k=v" } },
        WalkCase { "a comment longer than the window", "[D]\n;" + std::string(5000, 'c') + "\nk=v\n", { "[D]", "D:k=v" } },
        WalkCase { "many sections", [] {
            // The 200 short sections come to 2380 bytes, so the walk has to refill its window
            // between sections.
            std::string text;
            for (int i = 0; i < 200; ++i)
                text += "[S" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
            return text;
        }(), [] {
            std::vector<std::string> seen;
            for (int i = 0; i < 200; ++i) {
                seen.push_back("[S" + std::to_string(i) + "]");
                seen.push_back("S" + std::to_string(i) + ":k=" + std::to_string(i));
            }
            return seen;
        }() }),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return "Case" + std::to_string(info.index); });

// The value keeps its first WINDOW bytes and the rest of the line is dropped. The count of 3 shows
// that the remainder was not taken for another key.
TEST(EnumerateLimits, AValueLongerThanTheWindowIsCutAndTheWalkGoesOn)
{
    TestDevice::process().resetToBaseline();
    s_skippedSection.clear();
    s_stopAfter.clear();
    const std::vector<std::string> seen = walk("[D]\nk=" + std::string(3000, 'v') + "\nnext=1\n");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], "D:k=" + std::string(tamrix::CIniFileEnumerate::WINDOW, 'v'));
    EXPECT_EQ(seen[2], "D:next=1");
}

// Only the name is cut; the surplus letters are passed over up to the =, so the value 1 is still
// found.
TEST(EnumerateLimits, AKeyLongerThanItsBufferIsCut)
{
    TestDevice::process().resetToBaseline();
    s_skippedSection.clear();
    s_stopAfter.clear();
    const std::vector<std::string> seen = walk("[D]\n" + std::string(200, 'k') + "=1\n");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], "D:" + std::string(tamrix::CIniFileEnumerate::MAX_KEY, 'k') + "=1");
}

TEST(EnumerateOpen, AMissingFileDoesNotOpenAndAClosedWalkSeesNothing)
{
    TestDevice::process().resetToBaseline();
    tamrix::CIniFileEnumerate ini;
    EXPECT_FALSE(ini.open(u"\\My Flash Disk\\missing.ini"));
    s_seen.clear();
    // Without an open file, enumerate() answers TRUE and calls no handler, so its result cannot be
    // used to tell whether a file was there.
    EXPECT_TRUE(ini.enumerate(sectionHandler));
    EXPECT_TRUE(s_seen.empty());
}

} // namespace
