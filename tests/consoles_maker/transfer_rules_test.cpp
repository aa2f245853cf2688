// The file-transfer page's rules: which names may be transferred, local paths and their
// parent, the name of a new folder, and the progress bar's positions from the library's
// status reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TransferNames.h"
#include "TransferProgress.h"

namespace {

// A name is refused when it is empty, is exactly "." or "..", or holds a slash of either kind.
// Dots alone are no reason to refuse: "..a" and "..." pass, so the check has to compare the whole
// name and not its beginning.
TEST(TransferNames, OnlyPlainComponentsMayBeTransferred)
{
    struct Case {
        std::u16string name;
        bool plain;
    };
    const Case cases[] = {
        { u"a.txt", true }, { u"New Folder (2)", true }, { u"..a", true }, { u"...", true },
        { u"", false }, { u".", false }, { u"..", false }, { u"a\\b", false }, { u"a/b", false },
        { u"..\\a.txt", false }, { u"\\", false }, { u"/etc", false },
    };
    // The narrow copy serves the failure message only; it cuts each UTF-16 unit to a char, which
    // is enough for the ASCII names in this table.
    for (const Case& c : cases)
        EXPECT_EQ(IsPlainEntryName(c.name), c.plain) << std::string(c.name.begin(), c.name.end());
}

// A backslash is put between folder and name only if the folder does not end in one, so an empty
// folder gives a path in the root. The limit applies to the joined result.
TEST(TransferNames, LocalPathsGetOneSeparatorAndAreBounded)
{
    struct Case {
        std::u16string folder;
        std::u16string name;
        // No value means the join was refused for length. Comparing the optionals checks presence
        // and text in one step.
        std::optional<std::u16string> path;
    };
    // One backslash and 250 letters make 251 units. With a trailing backslash the folder has 252,
    // no separator is added, and 252 + 8 = 260 is still too long.
    const std::u16string longFolder = u"\\" + std::u16string(250, u'f');
    const Case cases[] = {
        { u"\\Temp\\", u"a.txt", u"\\Temp\\a.txt" },
        { u"\\Temp", u"a.txt", u"\\Temp\\a.txt" },
        { u"", u"a.txt", u"\\a.txt" },
        { u"\\", u"*", u"\\*" },
        // 251 + 1 + 7 = 259 units fit; one more does not.
        { longFolder, u"1234567", longFolder + u"\\1234567" },
        { longFolder, u"12345678", std::nullopt },
        { longFolder + u"\\", u"12345678", std::nullopt },
    };
    for (const Case& c : cases) {
        auto path = JoinLocalPath(c.folder, c.name);
        EXPECT_EQ(path, c.path) << std::string(c.name.begin(), c.name.end());
        // A refused join has no text to measure, and reading an empty optional is undefined.
        if (path) {
            EXPECT_LE(path->size(), kMaxLocalPath);
        }
    }
}

// One trailing backslash goes first, then everything from the last backslash on, unless that one
// starts the path. "\A\B\" becomes "\A\B", then "\A". A first-level folder is its own parent, so
// going up repeatedly from "\A\B" stops at "\A" and does not reach the root.
TEST(TransferNames, ParentFolderArithmetic)
{
    struct Case {
        std::u16string path;
        std::u16string parent;
    };
    const Case cases[] = {
        { u"\\A\\B\\", u"\\A" },
        { u"\\A\\B", u"\\A" },
        { u"\\A\\", u"\\A" }, // the only backslash left is the first: unchanged
        { u"\\A", u"\\A" },
        { u"\\", u"" },
        { u"", u"" },
        { u"\\My Flash Disk\\Bluetooth\\Inbox\\", u"\\My Flash Disk\\Bluetooth" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParentLocalFolder(c.path), c.parent) << std::string(c.path.begin(), c.path.end());
}

// The plain name is tried before the numbered ones, so "New Folder (1)" alone does not block it.
// Numbers start at 1 and gaps are filled: with the plain name, (1) and (3) taken, the result is
// (2). The comparison is exact, so "new folder" takes nothing.
TEST(TransferNames, NewFolderTakesTheSmallestFreeName)
{
    // Both ends are included. The digits are ASCII, so widening them char by char gives the right
    // UTF-16 text.
    auto numbered = [](int from, int to) {
        std::vector<std::u16string> lines;
        for (int n = from; n <= to; ++n) {
            std::string number = std::to_string(n);
            lines.push_back(u"New Folder (" + std::u16string(number.begin(), number.end()) + u")");
        }
        return lines;
    };
    struct Case {
        const char* what;
        std::vector<std::u16string> lines;
        std::u16string name;
    };
    // Going past 9 shows that numbers are not ranked as text, where "(10)" would sort before
    // "(2)".
    std::vector<std::u16string> upToTen = numbered(1, 10);
    upToTen.insert(upToTen.begin(), u"New Folder");
    std::vector<std::u16string> gap = { u"New Folder", u"New Folder (1)", u"New Folder (3)" };
    const Case cases[] = {
        { "empty", {}, u"New Folder" },
        { "others", { u"a.txt", u"Music" }, u"New Folder" },
        { "plain taken", { u"New Folder", u"New Folder (1)" }, u"New Folder (2)" },
        { "only (1)", { u"New Folder (1)" }, u"New Folder" },
        { "one to ten", upToTen, u"New Folder (11)" },
        { "a gap", gap, u"New Folder (2)" },
        { "case differs", { u"new folder" }, u"New Folder" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FreeNewFolderName(c.lines), c.name) << c.what;
}

// As the library calls back: reserved is not read.
struct Report {
    // The order matches the brace lists below. The chunk is the amount since the previous report
    // and not a running sum: four chunks of 250 complete a total of 1000.
    int first, last, reserved, total, chunk;
};

// Each report gives one entry, kNoPosition when the bar is to stay put. In "quarters" the sums 250
// and 750 are 25 % and 75 %, no multiples of ten, so only 0, 50 and 100 appear. Without a positive
// total no position is given at all.
TEST(TransferProgress, BarPositionsAtMultiplesOfTenPercent)
{
    const int no = CTransferProgress::kNoPosition;
    struct Case {
        const char* what;
        std::vector<Report> reports;
        std::vector<int> positions;
    };
    // In "saved total" the second report gives 20 of 200, so 10 %; its own 999 would have given
    // about 2 %.
    const Case cases[] = {
        { "quarters", { { 1, 0, 0, 1000, 0 }, { 0, 0, 0, 1000, 250 }, { 0, 0, 0, 1000, 250 }, { 0, 0, 0, 1000, 250 }, { 0, 1, 0, 1000, 250 } },
            { 0, no, 50, no, 100 } },
        { "tenths", { { 1, 0, 0, 1000, 0 }, { 0, 0, 0, 1000, 100 }, { 0, 0, 0, 1000, 100 }, { 0, 1, 0, 1000, 800 } },
            { 0, 10, 20, 100 } },
        // Later reports use the first one's total, whatever they carry.
        { "saved total", { { 1, 0, 0, 200, 0 }, { 0, 0, 0, 999, 20 }, { 0, 1, 0, 0, 180 } }, { 0, 10, 100 } },
        { "zero total", { { 1, 0, 0, 0, 0 }, { 0, 1, 0, 0, 10 } }, { no, no } },
        { "negative total", { { 1, 0, 0, -5, 0 }, { 0, 1, 0, -5, 10 } }, { no, no } },
        // A library that reports more than the total, or takes some back, stays in range.
        { "over the total", { { 1, 0, 0, 100, 0 }, { 0, 0, 0, 100, 300 }, { 0, 1, 0, 100, 0 } }, { 0, 100, 100 } },
        { "below zero", { { 1, 0, 0, 100, 0 }, { 0, 1, 0, 100, -50 } }, { 0, 0 } },
        // Near the int limit the 64-bit product stays exact.
        { "two gigabytes", { { 1, 0, 0, 2000000000, 0 }, { 0, 0, 0, 2000000000, 1000000000 }, { 0, 1, 0, 2000000000, 1000000000 } },
            { 0, 50, 100 } },
    };
    for (const Case& c : cases) {
        // A new object for each row keeps the total and sum of one row out of the next.
        CTransferProgress progress;
        std::vector<int> positions;
        for (const Report& r : c.reports)
            positions.push_back(progress.Report(r.first, r.last, r.total, r.chunk));
        EXPECT_EQ(positions, c.positions) << c.what;
    }
}

// The last flag ends a transfer even when the sum is short of the total, and the saved total goes
// with it.
TEST(TransferProgress, TheLastReportStartsTheNextTransferAfresh)
{
    CTransferProgress progress;
    progress.Report(1, 0, 100, 0);
    progress.Report(0, 1, 100, 40); // ended at 40 %
    // A next transfer whose first report is missing has no total: nothing is set.
    EXPECT_EQ(progress.Report(0, 0, 100, 50), CTransferProgress::kNoPosition);
    EXPECT_EQ(progress.Report(0, 1, 100, 50), CTransferProgress::kNoPosition);
    // Only a first report brings a total back; from here positions are given again.
    EXPECT_EQ(progress.Report(1, 0, 100, 0), 0);
    // 35 % is no multiple of ten; the next chunk makes 35 + 65 = 100 and fills the bar.
    EXPECT_EQ(progress.Report(0, 0, 100, 35), CTransferProgress::kNoPosition);
    EXPECT_EQ(progress.Report(0, 1, 100, 65), 100);
}

} // namespace
