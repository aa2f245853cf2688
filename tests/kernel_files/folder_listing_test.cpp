// Kept folder listings: a name in another case is found through a listing that must
// follow every change made to the folder behind the platform's back.
#include "files_fixture.h"

#include <folder_listing.h>
#include <path_map.h>
#include <respelling_cache.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>
#include "wait_until.h"

namespace files_test {
namespace {

namespace fs = std::filesystem;
using wince::kernel::CePath;
using wince::kernel::ceNameOf;
using wince::kernel::mapCePath;
using wince::kernel::keptListing;
using wince::kernel::knownRespelling;
using wince::kernel::parseCePath;
using wince::kernel::listingStampMargin;
using wince::kernel::resolveCePath;
using wince::kernel::setListingClock;

class FolderListingCache : public FilesTest {
protected:
    // "relative host path (exists)", "relative host path (new)" or "error N".
    std::string resolved(std::u16string_view relativeCe)
    {
        CePath parsed;
        DWORD error = 0;
        if (!parseCePath(ce(relativeCe), parsed, &error))
            return "error " + std::to_string(error);
        auto mapped = resolveCePath(parsed, &error);
        if (!mapped)
            return "error " + std::to_string(error);
        return mapped->host.lexically_relative(host()).generic_string() + (mapped->exists ? " (exists)" : " (new)");
    }
    void TearDown() override
    {
        setListingClock(nullptr);
        FilesTest::TearDown();
    }
    // Makes the test's folders old enough for their listings to be kept, without waiting
    // out the margin: once the file system stamps later than all of them (so that any later
    // change gets a later time), the listings' clock stands at their latest time plus the
    // margin. A folder changed after that is never old enough, as just after a change on the
    // real clock.
    void settle() const
    {
        int64_t latest = 0;
        int64_t margin = 0;
        auto note = [&](const fs::path& folder) {
            struct stat info;
            if (stat(folder.c_str(), &info) != 0)
                return;
            latest = std::max({ latest, stampTime(info.st_mtim), stampTime(info.st_ctim) });
            margin = std::max(margin, listingStampMargin(folder));
        };
        for (fs::path folder = host(); folder != fsRoot().parent_path(); folder = folder.parent_path())
            note(folder);
        for (const auto& entry : fs::recursive_directory_iterator(host()))
            if (entry.is_directory() && !entry.is_symlink())
                note(entry.path());
        const fs::path probe = deviceRoot() / "clock probe";
        const bool ticked = waitUntil([&] {
            hostWrite(probe, "tick");
            struct stat info;
            return stat(probe.c_str(), &info) == 0 && stampTime(info.st_ctim) > latest;
        });
        ASSERT_TRUE(ticked) << "the file system's clock stands still";
        s_listingNow = latest + margin;
        setListingClock([] { return s_listingNow.load(); });
    }
    static int64_t stampTime(const timespec& time) { return int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec; }
    static inline std::atomic<int64_t> s_listingNow { 0 };
    // Whether the host stamps times finely enough for a listing to be kept this soon.
    static bool finelyStamped(const fs::path& folder)
    {
        struct stat info;
        return stat(folder.c_str(), &info) == 0 && (info.st_mtim.tv_nsec != 0 || info.st_ctim.tv_nsec != 0);
    }
};

struct ChangeCase {
    const char* name;
    std::function<void(const fs::path& folder)> change; // done behind the platform's back
    const char16_t* lookup; // relative to the case's folder
    const char* expected; // relative to the case's folder
};

// Each case's folder starts with "Alpha.TXT" in it; the listing is read by a lookup in
// another case, the folder is changed on the host, then looked up again.
TEST_F(FolderListingCache, SeesEveryChangeMadeBehindItsBack)
{
    const ChangeCase cases[] = {
        { "renamed", [](const fs::path& f) { fs::rename(f / "Alpha.TXT", f / "Beta.txt"); }, u"alpha.txt", "alpha.txt (new)" },
        { "renamed, new name", [](const fs::path& f) { fs::rename(f / "Alpha.TXT", f / "Beta.txt"); }, u"BETA.TXT", "Beta.txt (exists)" },
        { "created", [](const fs::path& f) { hostWrite(f / "gamma.TXT", "g"); }, u"GAMMA.txt", "gamma.TXT (exists)" },
        { "deleted", [](const fs::path& f) { fs::remove(f / "Alpha.TXT"); }, u"ALPHA.txt", "ALPHA.txt (new)" },
        { "case variant added, exact wins", [](const fs::path& f) { hostWrite(f / "alpha.txt", "a"); }, u"alpha.txt", "alpha.txt (exists)" },
        { "case variant added, smallest wins", [](const fs::path& f) { hostWrite(f / "alpha.txt", "a"); }, u"ALPHA.txt", "Alpha.TXT (exists)" },
        { "renamed to another case", [](const fs::path& f) { fs::rename(f / "Alpha.TXT", f / "ALPHA.txt"); }, u"alpha.TXT", "ALPHA.txt (exists)" },
        { "file became a folder",
            [](const fs::path& f) {
                fs::remove(f / "Alpha.TXT");
                fs::create_directory(f / "ALPHA.TXT");
            },
            u"alpha.txt\\inside", "ALPHA.TXT/inside (new)" },
        { "file became a link",
            [](const fs::path& f) {
                fs::remove(f / "Alpha.TXT");
                fs::create_symlink("/etc/passwd", f / "Alpha.TXT");
            },
            u"ALPHA.TXT", "error 5" },
    };
    // Changes long after the listing was read, and changes within the same clock tick.
    for (bool settled : { true, false }) {
        int number = 0;
        for (const auto& c : cases) {
            const std::string folderName = (settled ? "settled " : "same tick ") + std::to_string(++number);
            const fs::path folder = host(folderName);
            fs::create_directory(folder);
            hostWrite(folder / "Alpha.TXT", "a");
            if (settled)
                settle();
            const std::u16string prefix = std::u16string(ceNameOf(folderName)) + u"\\";
            ASSERT_EQ(resolved(prefix + u"ALPHA.txt"), folderName + "/Alpha.TXT (exists)") << c.name;
            if (settled && finelyStamped(folder)) {
                DWORD error = 0;
                auto mappedFolder = mapCePath(ce(ceNameOf(folderName)), &error);
                ASSERT_TRUE(mappedFolder.has_value());
                EXPECT_NE(keptListing(*mappedFolder), nullptr) << c.name;
            }
            c.change(folder);
            std::string expected = c.expected;
            if (expected.rfind("error", 0) != 0)
                expected = folderName + "/" + expected;
            EXPECT_EQ(resolved(prefix + c.lookup), expected) << c.name << (settled ? ", settled" : ", same tick");
        }
    }
}

TEST_F(FolderListingCache, SeesAFolderReplacedByAnother)
{
    fs::create_directory(host("Box"));
    hostWrite(host("Box/Item.txt"), "old");
    settle();
    ASSERT_EQ(resolved(u"box\\item.TXT"), "Box/Item.txt (exists)");
    fs::rename(host("Box"), host("Old Box"));
    fs::create_directory(host("Box"));
    hostWrite(host("Box/ITEM.txt"), "new");
    EXPECT_EQ(resolved(u"box\\item.TXT"), "Box/ITEM.txt (exists)");
    // A folder's own times reset behind the platform's back still show in its change time.
    struct stat before;
    ASSERT_EQ(stat(host("Box").c_str(), &before), 0);
    settle();
    ASSERT_EQ(resolved(u"BOX\\Item.txt"), "Box/ITEM.txt (exists)");
    fs::rename(host("Box/ITEM.txt"), host("Box/Renamed.txt"));
    const timespec times[2] = { before.st_atim, before.st_mtim };
    ASSERT_EQ(utimensat(AT_FDCWD, host("Box").c_str(), times, 0), 0);
    EXPECT_EQ(resolved(u"BOX\\Item.txt"), "Box/Item.txt (new)");
    EXPECT_EQ(resolved(u"BOX\\renamed.TXT"), "Box/Renamed.txt (exists)");
}

TEST_F(FolderListingCache, CaseVariantsAndNamesNotInUtf8)
{
    fs::create_directory(host("Variants"));
    for (const char* name : { "readme.txt", "README.TXT", "ReadMe.Txt", "\xC3\xA4nderung.txt", "bad\xFFname.txt" })
        hostWrite(host("Variants") / name, name);
    settle();
    // Twice: the first lookup reads the folder, the second uses the kept listing.
    for (int pass = 0; pass < 2; ++pass) {
        const struct {
            const char16_t* lookup;
            const char* expected;
        } cases[] = {
            { u"Variants\\readme.txt", "Variants/readme.txt (exists)" },
            { u"Variants\\ReadMe.Txt", "Variants/ReadMe.Txt (exists)" },
            { u"Variants\\README.txt", "Variants/README.TXT (exists)" }, // the smallest spelling
            { u"VARIANTS\\\u00C4NDERUNG.TXT", "Variants/\xC3\xA4nderung.txt (exists)" },
            { u"variants\\BAD\uFFFDNAME.TXT", "Variants/bad\xFFname.txt (exists)" },
            { u"variants\\missing.txt", "Variants/missing.txt (new)" },
            { u"variants\\missing\\below.txt", "error 3" },
            { u"variants\\readme.txt\\below.txt", "error 3" },
        };
        for (const auto& c : cases)
            EXPECT_EQ(resolved(c.lookup), c.expected) << narrow(c.lookup) << " pass " << pass;
    }
}

// Lookups from several threads while the host renames a file back and forth.
TEST_F(FolderListingCache, LookupsFromManyThreadsWhileTheFolderChanges)
{
    fs::create_directory(host("Busy"));
    for (int i = 0; i < 8; ++i)
        hostWrite(host("Busy") / ("Stable " + std::to_string(i) + ".txt"), "s");
    hostWrite(host("Busy/Flip.txt"), "f");
    settle();
    std::atomic<bool> stop { false };
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            int round = 0;
            while (!stop.load()) {
                const int i = (t + round++) % 8;
                const std::u16string stable = u"busy\\STABLE " + std::u16string(1, char16_t(u'0' + i)) + u".TXT";
                if (resolved(stable) != "Busy/Stable " + std::to_string(i) + ".txt (exists)")
                    ++wrong;
                // Present, absent, or seen in the listing and gone before it was opened.
                const std::string flip = resolved(u"BUSY\\flip.TXT");
                if (flip != "Busy/Flip.txt (exists)" && flip != "Busy/flip.TXT (new)" && flip != "Busy/Flip.txt (new)")
                    ++wrong;
            }
        });
    }
    for (int i = 0; i < 100; ++i) {
        fs::rename(host("Busy/Flip.txt"), host("Busy/Flop.txt"));
        fs::rename(host("Busy/Flop.txt"), host("Busy/Flip.txt"));
    }
    stop = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(resolved(u"BUSY\\flip.TXT"), "Busy/Flip.txt (exists)");
}

// Opens in another case remember where they led; every change made behind the platform's
// back must still show in the next open, at once.
class RespelledOpens : public FolderListingCache {
protected:
    // The file's bytes through CreateFileW and ReadFile, or "error N".
    static std::string openAndRead(const std::u16string& cePath)
    {
        HANDLE file = CreateFileW(cePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return "error " + std::to_string(GetLastError());
        char buffer[64];
        DWORD got = 0;
        const BOOL read = ReadFile(file, buffer, sizeof buffer, &got, nullptr);
        CloseHandle(file);
        return read ? std::string(buffer, got) : "error " + std::to_string(GetLastError());
    }
    static std::u16string upper(std::u16string text)
    {
        for (char16_t& c : text)
            if (c >= u'a' && c <= u'z')
                c = static_cast<char16_t>(c - u'a' + u'A');
        return text;
    }
    static bool remembered(const std::u16string& cePath)
    {
        CePath parsed;
        DWORD error = 0;
        return parseCePath(cePath, parsed, &error) && knownRespelling(parsed.relative) != nullptr;
    }
    static size_t openDescriptors()
    {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
            ++count;
        return count;
    }
};

struct RespelledCase {
    const char* name;
    // Done behind the platform's back to the case's folder (which holds "Alpha.TXT").
    std::function<void(const fs::path& folder)> change;
    const char* expected; // what opening "<FOLDER>\ALPHA.TXT", all in capitals, reads
};

TEST_F(RespelledOpens, SeeEveryChangeMadeBehindTheirBack)
{
    const fs::path outside = deviceRoot() / "outside folder";
    fs::create_directories(outside);
    hostWrite(outside / "Alpha.TXT", "outside");
    auto moveAway = [](const fs::path& f) { fs::rename(f, f.parent_path() / (f.filename().string() + " moved")); };
    const RespelledCase cases[] = {
        { "unchanged", [](const fs::path&) {}, "alpha" },
        { "written to", [](const fs::path& f) { hostWrite(f / "Alpha.TXT", "written"); }, "written" },
        { "renamed", [](const fs::path& f) { fs::rename(f / "Alpha.TXT", f / "Beta.txt"); }, "error 2" },
        { "deleted", [](const fs::path& f) { fs::remove(f / "Alpha.TXT"); }, "error 2" },
        { "replaced by another file",
            [](const fs::path& f) {
                fs::remove(f / "Alpha.TXT");
                hostWrite(f / "alpha.txt", "other file");
            },
            "other file" },
        { "exact spelling created", [](const fs::path& f) { hostWrite(f / "ALPHA.TXT", "exact"); }, "exact" },
        { "smaller spelling created", [](const fs::path& f) { hostWrite(f / "ALPHA.txt", "smaller"); }, "smaller" },
        { "file became a folder",
            [](const fs::path& f) {
                fs::remove(f / "Alpha.TXT");
                fs::create_directory(f / "Alpha.TXT");
            },
            "error 5" },
        { "file became a link inside",
            [](const fs::path& f) {
                hostWrite(f / "Target.txt", "target");
                fs::remove(f / "Alpha.TXT");
                fs::create_symlink("Target.txt", f / "Alpha.TXT");
            },
            "target" },
        { "file became a link out",
            [&](const fs::path& f) {
                fs::remove(f / "Alpha.TXT");
                fs::create_symlink(outside / "Alpha.TXT", f / "Alpha.TXT");
            },
            "error 5" },
        { "folder renamed to the exact spelling",
            [](const fs::path& f) { fs::rename(f, f.parent_path() / upper(f.filename().u16string())); }, "alpha" },
        { "folder replaced",
            [&](const fs::path& f) {
                moveAway(f);
                fs::create_directory(f);
                hostWrite(f / "ALPHA.TXT", "new folder");
            },
            "new folder" },
        { "folder deleted",
            [&](const fs::path& f) { fs::remove_all(f); }, "error 3" },
        { "exact spelling of the folder created",
            [](const fs::path& f) {
                const fs::path shadow = f.parent_path() / upper(f.filename().u16string());
                fs::create_directory(shadow);
                hostWrite(shadow / "Alpha.TXT", "shadow");
            },
            "shadow" },
        { "folder became a link inside",
            [&](const fs::path& f) {
                moveAway(f);
                fs::create_symlink(f.filename().string() + " moved", f);
            },
            "alpha" },
        { "folder became a link out",
            [&](const fs::path& f) {
                moveAway(f);
                fs::create_symlink(outside, f);
            },
            "error 5" },
    };
    // Changes long after the path was first opened, and changes within the same clock tick.
    for (bool settled : { true, false }) {
        int number = 0;
        for (const auto& c : cases) {
            const std::string folderName = (settled ? "settled " : "same tick ") + std::to_string(++number);
            const fs::path folder = host(folderName);
            fs::create_directory(folder);
            hostWrite(folder / "Alpha.TXT", "alpha");
            if (settled)
                settle();
            const std::u16string path = upper(ce(ceNameOf(folderName) + u"\\Alpha.txt"));
            // Twice: the first open resolves the names, the second may reuse what it found.
            ASSERT_EQ(openAndRead(path), "alpha") << c.name;
            ASSERT_EQ(openAndRead(path), "alpha") << c.name;
            if (settled && finelyStamped(folder)) {
                EXPECT_TRUE(remembered(path)) << c.name;
            }
            c.change(folder);
            EXPECT_EQ(openAndRead(path), c.expected) << c.name << (settled ? ", settled" : ", same tick");
        }
    }
}

// More paths and folders than are remembered: every open still reads the right file, and
// the descriptors kept for folders stay few.
TEST_F(RespelledOpens, StayRightAndBoundedPastWhatIsRemembered)
{
    constexpr int kFolders = 40;
    constexpr int kFiles = 8;
    for (int f = 0; f < kFolders; ++f) {
        fs::create_directory(host("Folder " + std::to_string(f)));
        for (int i = 0; i < kFiles; ++i)
            hostWrite(host("Folder " + std::to_string(f) + "/File " + std::to_string(i) + ".txt"), std::to_string(f * 100 + i));
    }
    settle();
    auto path = [&](int f, int i) { return upper(ce(u"Folder " + ceNameOf(std::to_string(f)) + u"\\File " + ceNameOf(std::to_string(i)) + u".txt")); };
    const size_t before = openDescriptors();
    int wrong = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int f = 0; f < kFolders; ++f)
            for (int i = 0; i < kFiles; ++i)
                wrong += openAndRead(path(f, i)) != std::to_string(f * 100 + i);
    EXPECT_EQ(wrong, 0);
    EXPECT_LE(openDescriptors(), before + 33); // a bounded set of folders, and fs/ itself
    // A file renamed in one folder among many still shows.
    fs::rename(host("Folder 7/File 3.txt"), host("Folder 7/Gone.txt"));
    EXPECT_EQ(openAndRead(path(7, 3)), "error 2");
    EXPECT_EQ(openAndRead(path(7, 4)), "704");
}

// Opens in another case from several threads while the host renames the file back and forth.
TEST_F(RespelledOpens, FromManyThreadsWhileTheFolderChanges)
{
    fs::create_directory(host("Busy"));
    hostWrite(host("Busy/Flip.txt"), "flip");
    hostWrite(host("Busy/Stable.txt"), "stable");
    settle();
    std::atomic<bool> stop { false };
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                if (openAndRead(upper(ce(u"busy\\stable.txt"))) != "stable")
                    ++wrong;
                const std::string flip = openAndRead(upper(ce(u"busy\\flip.txt")));
                if (flip != "flip" && flip != "error 2")
                    ++wrong;
            }
        });
    }
    for (int i = 0; i < 100; ++i) {
        fs::rename(host("Busy/Flip.txt"), host("Busy/Flop.txt"));
        fs::rename(host("Busy/Flop.txt"), host("Busy/Flip.txt"));
    }
    stop = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(openAndRead(upper(ce(u"busy\\flip.txt"))), "flip");
    fs::remove(host("Busy/Flip.txt"));
    EXPECT_EQ(openAndRead(upper(ce(u"busy\\flip.txt"))), "error 2");
}

} // namespace
} // namespace files_test
