// Sorvane's file-transfer page and local-path page against the simulated library's remote
// folder tree (world mode): browsing both sides, transfers with their progress, failures
// and cancellation, deletes, new folders, names that must not be transferred, and the
// default local folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "case_name.h"
#include "page_helpers.h"
#include "wait_until.h"

namespace {

using sts::Device;
using sts::Sorvane;
using Texts = std::vector<std::string>;

constexpr int kFtpPage = 137;
constexpr int kPathSetPage = 139;
constexpr int kList = 1008;
enum Button {
    kGetRemote = 1050,
    kGetLocal = 1051,
    kUpDir = 1052,
    kNextDir = 1053,
    kDownLoad = 1054,
    kNewFolder = 1055,
    kUpLoad = 1056,
    kDelete = 1057,
    kCancel = 1058,
    kProgress = 1059,
    kSetLocalPath = 1064,
};

const char* const kTransferWorld = R"(
[adapter]
name = Test Adapter
address = 00:11:22:33:44:55
download_path = \My Flash Disk\Downloads

[timing]
connect_ms = 5
transfer_chunk_ms = 0
transfer_chunk_bytes = 100

[device 06:05:04:03:02:01]
name = Phone One
services = hf, ftp
paired = yes
folder = \Pictures
file = \Pictures\a.jpg | 1000
file = \notes.txt | text:hello
folder = \Music
)";

// The world with "New Folder" and "New Folder (1)" to "New Folder (10)" at the root.
std::string worldWithNewFolders()
{
    std::string world = kTransferWorld;
    world += "folder = \\New Folder\n";
    for (int n = 1; n <= 10; ++n)
        world += "folder = \\New Folder (" + std::to_string(n) + ")\n";
    return world;
}

Device transferDevice(const std::string& world = kTransferWorld)
{
    Device device;
    device.world = world;
    return device;
}

std::filesystem::path hostPath(const Sorvane& app, const std::string& cePath)
{
    std::string relative = cePath.substr(1);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return app.root() / "fs" / relative;
}

// The stack started, Phone One selected and the file-transfer page open over its link.
std::string openFtp(Sorvane& app)
{
    std::filesystem::create_directories(hostPath(app, "\\My Flash Disk\\Downloads\\Sub"));
    std::ofstream(hostPath(app, "\\My Flash Disk\\Downloads\\x.txt")) << "local text";
    sts::start(app);
    app.click(1007);
    EXPECT_EQ(app.lineTexts(), Texts { "Phone One" });
    app.select(0);
    app.click(1042);
    std::string page = app.waitForPage(kFtpPage);
    sts::acceptConnectionBox(app, "Ftp");
    return page;
}

Texts lines(const Sorvane& app, const std::string& page)
{
    return app.lineTextsOf(page, kList);
}

// Waits for the page's list to show `expected` (remote entries arrive from the library's thread).
bool listShows(const Sorvane& app, const std::string& page, const Texts& expected)
{
    bool shown = waitUntil([&] { return lines(app, page) == expected; }, 10000);
    EXPECT_TRUE(shown) << "the list shows " << ::testing::PrintToString(lines(app, page));
    return shown;
}

int indexOf(const Sorvane& app, const std::string& page, const std::string& text)
{
    Texts shown = lines(app, page);
    auto at = std::find(shown.begin(), shown.end(), text);
    return at == shown.end() ? -1 : static_cast<int>(at - shown.begin());
}

void selectLine(const Sorvane& app, const std::string& page, const std::string& text)
{
    int index = indexOf(app, page, text);
    ASSERT_GE(index, 0) << text;
    app.selectIn(page, kList, index);
}

// The only box's text once it is open, answered.
std::string boxText(const Sorvane& app)
{
    app.waitForBoxes(1);
    return sts::answerBoxText(app);
}

std::map<int, bool> enabledButtons(const Sorvane& app, const std::string& page)
{
    std::map<int, bool> out;
    for (int id : { kDownLoad, kUpLoad, kDelete, kNewFolder })
        out[id] = app.enabledIn(page, id);
    return out;
}

bool progressVisible(const Sorvane& app, const std::string& page)
{
    return app.controlsOf(page)[kProgress]["visible"].asBool();
}

int progressPosition(const Sorvane& app, const std::string& page)
{
    return static_cast<int>(app.controlsOf(page)[kProgress]["position"].asInt());
}

TEST(SorvaneFtpPage, BrowsesTheRemoteTreeInItsThreeModes)
{
    Sorvane app(transferDevice());
    std::string page = openFtp(app);
    ASSERT_FALSE(page.empty());
    auto controls = app.controlsOf(page);
    for (const auto& [id, text] : std::map<int, std::string> { { kSetLocalPath, "SetLocalPath" },
             { kNewFolder, "NewFolder" }, { kGetRemote, "GetRemote" }, { kGetLocal, "GetLocal" }, { kUpDir, "UPDIR" },
             { kNextDir, "NextDir" }, { kUpLoad, "UpLoad" }, { kDownLoad, "DownLoad" }, { kDelete, "Delete" },
             { kCancel, "CancelTransfer" } })
        EXPECT_EQ(controls[id]["text"].asString(), text) << id;
    // Local mode at the start: uploads only; no bar.
    EXPECT_EQ(enabledButtons(app, page),
        (std::map<int, bool> { { kDownLoad, false }, { kUpLoad, true }, { kDelete, false }, { kNewFolder, false } }));
    EXPECT_FALSE(progressVisible(app, page));
    EXPECT_TRUE(lines(app, page).empty());

    unsigned long mark = app.journalMark();
    app.clickIn(page, kGetRemote);
    ASSERT_TRUE(listShows(app, page, { "Music", "notes.txt", "Pictures" }));
    EXPECT_EQ(app.callsSince(mark),
        Texts { "KAVREN_FTPGetRemoteFileList(folder=null, callback=set, mode=0)" });
    std::vector<long long> folderFlags;
    for (const auto& line : app.linesOf(page, kList))
        folderFlags.push_back(line.data);
    EXPECT_EQ(folderFlags, (std::vector<long long> { 1, 0, 1 }));
    EXPECT_EQ(enabledButtons(app, page),
        (std::map<int, bool> { { kDownLoad, true }, { kUpLoad, false }, { kDelete, true }, { kNewFolder, true } }));

    selectLine(app, page, "Pictures");
    mark = app.journalMark();
    app.clickIn(page, kNextDir);
    ASSERT_TRUE(listShows(app, page, { "a.jpg" }));
    EXPECT_EQ(app.callsSince(mark),
        Texts { "KAVREN_FTPGetRemoteFileList(folder=\"Pictures\", callback=set, mode=2)" });

    mark = app.journalMark();
    app.clickIn(page, kUpDir);
    ASSERT_TRUE(listShows(app, page, { "Music", "notes.txt", "Pictures" }));
    EXPECT_EQ(app.callsSince(mark), Texts { "KAVREN_FTPGetRemoteFileList(folder=null, callback=set, mode=1)" });

    // NextDir without a line.
    app.clickIn(page, kGetRemote);
    ASSERT_TRUE(listShows(app, page, { "Music", "notes.txt", "Pictures" }));
    app.clickIn(page, kNextDir);
    EXPECT_EQ(boxText(app), "Invalid choice");
    app.close(page);
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvaneFtpPage, BrowsesLocalFoldersUpAndDown)
{
    Sorvane app(transferDevice());
    std::string page = openFtp(app);
    ASSERT_FALSE(page.empty());
    app.clickIn(page, kGetLocal);
    EXPECT_EQ(lines(app, page), (Texts { "Sub", "x.txt" }));
    EXPECT_EQ(enabledButtons(app, page),
        (std::map<int, bool> { { kDownLoad, false }, { kUpLoad, true }, { kDelete, false }, { kNewFolder, false } }));
    // A file is no folder to enter; no line is no choice.
    selectLine(app, page, "x.txt");
    app.clickIn(page, kNextDir);
    EXPECT_EQ(boxText(app), "Chose Fold Please");
    std::ofstream(hostPath(app, "\\My Flash Disk\\Downloads\\Sub\\inner.txt")) << "inner";
    selectLine(app, page, "Sub");
    app.clickIn(page, kNextDir);
    EXPECT_EQ(lines(app, page), Texts { "inner.txt" });
    app.clickIn(page, kNextDir);
    EXPECT_EQ(boxText(app), "Invalid choice");
    // \My Flash Disk\Downloads\Sub\ -> \My Flash Disk\Downloads\ -> \My Flash Disk\ -> \My Flash Disk\ ...
    app.clickIn(page, kUpDir);
    EXPECT_EQ(lines(app, page), (Texts { "Sub", "x.txt" }));
    app.clickIn(page, kUpDir);
    Texts flashDisk = lines(app, page);
    EXPECT_NE(std::find(flashDisk.begin(), flashDisk.end(), "Downloads"), flashDisk.end());
    app.clickIn(page, kUpDir);
    EXPECT_EQ(lines(app, page), flashDisk);
    app.close(page);
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvaneFtpPage, DownloadWritesIntoTheDefaultFolder)
{
    Sorvane app(transferDevice());
    std::string page = openFtp(app);
    ASSERT_FALSE(page.empty());
    app.clickIn(page, kGetRemote);
    ASSERT_TRUE(listShows(app, page, { "Music", "notes.txt", "Pictures" }));
    selectLine(app, page, "Pictures");
    app.clickIn(page, kNextDir);
    ASSERT_TRUE(listShows(app, page, { "a.jpg" }));
    selectLine(app, page, "a.jpg");
    unsigned long mark = app.journalMark();
    app.clickIn(page, kDownLoad);
    EXPECT_EQ(boxText(app), "DOWNLOAD OK");
    Texts calls = app.callsSince(mark);
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                  "KAVREN_FTPDownLoadFile(remote=\"a.jpg\", local=\"\\\\My Flash Disk\\\\Downloads\\\\a.jpg\")"),
        calls.end())
        << ::testing::PrintToString(calls);
    EXPECT_EQ(std::filesystem::file_size(hostPath(app, "\\My Flash Disk\\Downloads\\a.jpg")), 1000u);
    // Eleven reports of 0 % to 100 %: the bar ends full and hidden again.
    size_t reports = 0;
    for (const auto& call : app.journal(mark))
        reports += call.callback && call.name == "transfer" ? 1 : 0;
    EXPECT_EQ(reports, 11u);
    EXPECT_EQ(progressPosition(app, page), 100);
    EXPECT_FALSE(progressVisible(app, page));
    EXPECT_TRUE(app.enabledIn(page, kDownLoad));
    app.close(page);
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvaneFtpPage, ProgressFollowsTheReportsAtMultiplesOfTenPercent)
{
    Sorvane app(transferDevice());
    std::string page = openFtp(app);
    ASSERT_FALSE(page.empty());
    app.clickIn(page, kGetRemote);
    ASSERT_TRUE(listShows(app, page, { "Music", "notes.txt", "Pictures" }));
    selectLine(app, page, "notes.txt");
    // The transfer waits in the library while the test reports its progress.
    app.simOk("hold FTPDownLoadFile");
    app.simOk("result FTPDownLoadFile 0");
    app.clickIn(page, kDownLoad);
    ASSERT_TRUE(waitUntil([&] { return app.sim("held FTPDownLoadFile") == "ok 1"; }, 10000));
    EXPECT_TRUE(progressVisible(app, page));
    // One transfer at a time.
    EXPECT_FALSE(app.enabledIn(page, kDownLoad));
    EXPECT_FALSE(app.enabledIn(page, kUpLoad));
    struct Step {
        const char* report;
        int position;
    };
    const Step steps[] = {
        { "fire transfer 1 0 0 1000 0 wait", 0 },
        { "fire transfer 0 0 0 1000 250 wait", 0 },  // 25 %: not set
        { "fire transfer 0 0 0 1000 250 wait", 50 },
        { "fire transfer 0 0 0 1000 150 wait", 50 },  // 65 %
        { "fire transfer 0 0 0 1000 50 wait", 70 },
        { "fire transfer 0 0 0 1000 5000 wait", 100 }, // beyond the total: full, no more
    };
    for (const Step& step : steps) {
        app.simOk(step.report);
        app.idle();
        EXPECT_EQ(progressPosition(app, page), step.position) << step.report;
    }
    app.simOk("release FTPDownLoadFile");
    EXPECT_EQ(boxText(app), "DOWNLOAD OK");
    EXPECT_FALSE(progressVisible(app, page));
    EXPECT_TRUE(app.enabledIn(page, kDownLoad));
    app.close(page);
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvaneFtpPage, AFailingTransferShowsItsError)
{
    Sorvane app(transferDevice());
    std::string page = openFtp(app);
    ASSERT_FALSE(page.empty());
    app.clickIn(page, kGetRemote);
    ASSERT_TRUE(listShows(app, page, { "Music", "notes.txt", "Pictures" }));
    selectLine(app, page, "Pictures");
    app.clickIn(page, kNextDir);
    ASSERT_TRUE(listShows(app, page, { "a.jpg" }));
    selectLine(app, page, "a.jpg");
    app.simOk("transfer fail-after 500");
    app.clickIn(page, kDownLoad);
    EXPECT_EQ(boxText(app), "DOWNLOAD error");
    EXPECT_FALSE(std::filesystem::exists(hostPath(app, "\\My Flash Disk\\Downloads\\a.jpg")));
    EXPECT_FALSE(progressVisible(app, page));
    // Uploads fail the same way.
    app.clickIn(page, kGetLocal);
    selectLine(app, page, "x.txt");
    app.simOk("transfer fail-after 0");
    app.clickIn(page, kUpLoad);
    EXPECT_EQ(boxText(app), "UpLoad Error");
    app.close(page);
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvaneFtpPage, UploadSendsTheLocalEntry)
{
    Sorvane app(transferDevice());
    std::string page = openFtp(app);
    ASSERT_FALSE(page.empty());
    app.clickIn(page, kGetLocal);
    selectLine(app, page, "x.txt");
    unsigned long mark = app.journalMark();
    app.clickIn(page, kUpLoad);
    EXPECT_EQ(boxText(app), "UpLoad OK");
    Texts calls = app.callsSince(mark);
    EXPECT_EQ(calls.front(), "KAVREN_FTPRegisterStatusCallback(callback=set)");
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                  "KAVREN_FTPPutFile(local=\"\\\\My Flash Disk\\\\Downloads\\\\x.txt\", remote=\"x.txt\")"),
        calls.end())
        << ::testing::PrintToString(calls);
    selectLine(app, page, "Sub");
    app.clickIn(page, kUpLoad);
    EXPECT_EQ(boxText(app), "UpLoad OK");
    app.clickIn(page, kGetRemote);
    ASSERT_TRUE(listShows(app, page, { "Music", "notes.txt", "Pictures", "Sub", "x.txt" }));
    app.close(page);
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvaneFtpPage, DeleteRemovesTheRemoteEntry)
{
    Sorvane app(transferDevice());
    std::string page = openFtp(app);
    ASSERT_FALSE(page.empty());
    app.clickIn(page, kGetRemote);
    ASSERT_TRUE(listShows(app, page, { "Music", "notes.txt", "Pictures" }));
    app.clickIn(page, kDelete);
    EXPECT_EQ(boxText(app), "Invalid choice");
    struct Case {
        const char* line;
        const char* call;
    };
    for (const Case& c : { Case { "notes.txt", "KAVREN_FTPDeleteFile(name=\"notes.txt\")" },
             Case { "Music", "KAVREN_FTPDeleteDir(name=\"Music\")" } }) {
        selectLine(app, page, c.line);
        unsigned long mark = app.journalMark();
        app.clickIn(page, kDelete);
        EXPECT_EQ(boxText(app), "Delete OK");
        EXPECT_EQ(app.callsSince(mark), Texts { c.call });
        EXPECT_EQ(indexOf(app, page, c.line), -1);
    }
    app.simOk("result FTPDeleteDir 1");
    selectLine(app, page, "Pictures");
    app.clickIn(page, kDelete);
    EXPECT_EQ(boxText(app), "Delete error");
    EXPECT_EQ(lines(app, page), Texts { "Pictures" });
    // Local mode never deletes: the button is off.
    app.clickIn(page, kGetLocal);
    EXPECT_FALSE(app.enabledIn(page, kDelete));
    app.close(page);
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvaneFtpPage, NewFolderTakesTheSmallestFreeNumber)
{
    Sorvane app(transferDevice(worldWithNewFolders()));
    std::string page = openFtp(app);
    ASSERT_FALSE(page.empty());
    app.clickIn(page, kGetRemote);
    ASSERT_TRUE(waitUntil([&] { return lines(app, page).size() == 14; }, 10000));
    unsigned long mark = app.journalMark();
    app.clickIn(page, kNewFolder);
    EXPECT_EQ(boxText(app), "NewFolder OK");
    EXPECT_EQ(app.callsSince(mark), Texts { "KAVREN_FTPNewFolder(name=\"New Folder (11)\")" });
    EXPECT_GE(indexOf(app, page, "New Folder (11)"), 0);
    // The library's refusal.
    app.simOk("result FTPNewFolder 1");
    app.clickIn(page, kNewFolder);
    EXPECT_EQ(boxText(app), "NewFolder Error");
    EXPECT_EQ(indexOf(app, page, "New Folder (12)"), -1);
    app.close(page);
    EXPECT_EQ(app.closeWithOk(), 0);
}

struct Hostile {
    const char* what;
    const char* name; // as the control channel takes it
    const char* line; // as the list shows it
};

void PrintTo(const Hostile& c, std::ostream* os)
{
    *os << c.what;
}

class SorvaneFtpHostileName : public ::testing::TestWithParam<Hostile> {};

// A listing entry that is not one plain name is neither downloaded into nor uploaded from
// anywhere: a late entry can reach the list in either mode.
TEST_P(SorvaneFtpHostileName, IsRefusedForDownloadAndUpload)
{
    const Hostile& c = GetParam();
    Sorvane app(transferDevice());
    std::string page = openFtp(app);
    ASSERT_FALSE(page.empty());
    app.clickIn(page, kGetRemote);
    ASSERT_TRUE(listShows(app, page, { "Music", "notes.txt", "Pictures" }));
    for (bool upload : { false, true }) {
        if (upload)
            app.clickIn(page, kGetLocal);
        app.simOk(std::string("fire listing 0 ") + c.name + " wait");
        ASSERT_TRUE(waitUntil([&] { return indexOf(app, page, c.line) >= 0; }, 10000)) << upload;
        selectLine(app, page, c.line);
        unsigned long mark = app.journalMark();
        app.clickIn(page, upload ? kUpLoad : kDownLoad);
        EXPECT_EQ(boxText(app), "Invalid choice") << upload;
        EXPECT_TRUE(app.callsSince(mark).empty()) << ::testing::PrintToString(app.callsSince(mark));
        EXPECT_FALSE(progressVisible(app, page));
    }
    app.close(page);
    EXPECT_EQ(app.closeWithOk(), 0);
}

INSTANTIATE_TEST_SUITE_P(Names, SorvaneFtpHostileName,
    ::testing::Values(Hostile { "DotDot", "..", ".." }, Hostile { "Dot", ".", "." },
        Hostile { "Backslash", "a\\b", "a\\b" }, Hostile { "Slash", "a/b", "a/b" },
        Hostile { "ParentPath", "..\\a.txt", "..\\a.txt" }, Hostile { "Empty", "\"\"", "" }),
    [](const auto& info) { return std::string(info.param.what); });

TEST(SorvaneFtpPage, APathBeyondItsBufferIsRefused)
{
    Sorvane app(transferDevice());
    std::string page = openFtp(app);
    ASSERT_FALSE(page.empty());
    app.clickIn(page, kGetRemote);
    ASSERT_TRUE(listShows(app, page, { "Music", "notes.txt", "Pictures" }));
    // 200 units of folder and 100 of name make more than 259.
    app.simOk("output GetDefaultPath \\" + std::string(199, 'd'));
    std::string name(100, 'n');
    app.simOk("fire listing 0 " + name + " wait");
    ASSERT_TRUE(waitUntil([&] { return indexOf(app, page, name) >= 0; }, 10000));
    selectLine(app, page, name);
    unsigned long mark = app.journalMark();
    app.clickIn(page, kDownLoad);
    EXPECT_EQ(boxText(app), "Path too long");
    for (const auto& call : app.callsSince(mark))
        EXPECT_EQ(call.find("FTPDownLoad"), std::string::npos) << call;
    app.close(page);
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvaneFtpPage, ClosingDuringATransferCancelsAndWaitsForIt)
{
    Sorvane app(transferDevice());
    std::string page = openFtp(app);
    ASSERT_FALSE(page.empty());
    app.clickIn(page, kGetRemote);
    ASSERT_TRUE(listShows(app, page, { "Music", "notes.txt", "Pictures" }));
    selectLine(app, page, "Pictures");
    app.clickIn(page, kNextDir);
    ASSERT_TRUE(listShows(app, page, { "a.jpg" }));
    selectLine(app, page, "a.jpg");
    // 100 reports 50 platform ms apart: several seconds.
    app.simOk("transfer chunk 50 10");
    unsigned long mark = app.journalMark();
    app.clickIn(page, kDownLoad);
    ASSERT_TRUE(waitUntil([&] { return app.sim("transfer state").find("running=1") != std::string::npos; }, 10000));
    app.close(page);
    EXPECT_TRUE(app.waitForWindowGone(kFtpPage));
    // The transfer has ended before the page was gone: cancelled, its result shown nowhere.
    EXPECT_NE(app.sim("transfer state").find("running=0"), std::string::npos);
    Texts names = app.callNamesSince(mark);
    EXPECT_NE(std::find(names.begin(), names.end(), "KAVREN_FTPCancelTransfer"), names.end());
    bool failed = false;
    for (const auto& call : app.journal(mark))
        failed = failed || (call.name == "KAVREN_FTPDownLoadFile" && call.text.find(") = 1") != std::string::npos);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(app.boxes().empty());
    EXPECT_FALSE(std::filesystem::exists(hostPath(app, "\\My Flash Disk\\Downloads\\a.jpg")));
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvaneFtpPage, ALibraryThatIgnoresTheCancelHoldsTheClosingPageOnlySoLong)
{
    // The transfer ends later with no page to report to, or is still held when the
    // program ends.
    for (bool endsLater : { true, false }) {
        SCOPED_TRACE(endsLater ? "ends later" : "held at exit");
        Device device = transferDevice();
        device.timeScale = 20; // the page asks for 5 platform seconds
        Sorvane app(device);
        std::string page = openFtp(app);
        ASSERT_FALSE(page.empty());
        app.clickIn(page, kGetRemote);
        ASSERT_TRUE(listShows(app, page, { "Music", "notes.txt", "Pictures" }));
        selectLine(app, page, "notes.txt");
        app.simOk("hold FTPDownLoadFile");
        app.clickIn(page, kDownLoad);
        ASSERT_TRUE(waitUntil([&] { return app.sim("held FTPDownLoadFile") == "ok 1"; }, 10000));
        unsigned long mark = app.journalMark();
        app.close(page);
        EXPECT_TRUE(app.waitForWindowGone(kFtpPage));
        Texts names = app.callNamesSince(mark);
        EXPECT_GE(std::count(names.begin(), names.end(), "KAVREN_FTPCancelTransfer"), 2) << "asked again while it waited";
        EXPECT_EQ(app.sim("held FTPDownLoadFile"), "ok 1") << "the transfer outlives its page";
        EXPECT_TRUE(app.enabled(1042)) << "the main page answers";
        if (endsLater) {
            app.simOk("release FTPDownLoadFile");
            ASSERT_TRUE(waitUntil([&] {
                // The call's line, opened when it was made, gets its result.
                for (const auto& call : app.journal())
                    if (call.name == "KAVREN_FTPDownLoadFile" && call.text.find(") = ") != std::string::npos)
                        return true;
                return false;
            }, 10000));
            app.idle();
            EXPECT_TRUE(app.boxes().empty());
        }
        EXPECT_EQ(app.closeWithOk(), 0);
    }
}

TEST(SorvaneFtpPage, CancelWithoutATransferIsAnError)
{
    Sorvane app(transferDevice());
    std::string page = openFtp(app);
    ASSERT_FALSE(page.empty());
    app.clickIn(page, kCancel);
    EXPECT_EQ(boxText(app), "Cancel Error");
    app.simOk("result FTPCancelTransfer 0");
    app.clickIn(page, kCancel);
    EXPECT_EQ(boxText(app), "Cancel Ok");
    app.close(page);
    EXPECT_EQ(app.closeWithOk(), 0);
}

// The sample device as it is laid out, with its own world: its download folder is there,
// so the first download of a remote file lands in it.
TEST(SorvaneFtpPage, TheFirstDownloadOnTheSampleDeviceSucceeds)
{
    Device device;
    std::ifstream world(std::filesystem::path(std::getenv("WINCE_SOURCE_DIR")) / "devices/sample/bluetooth.world");
    device.world.assign(std::istreambuf_iterator<char>(world), std::istreambuf_iterator<char>());
    ASSERT_NE(device.world.find("download_path = \\My Flash Disk\\Bluetooth"), std::string::npos);
    Sorvane app(device);
    sts::start(app);
    app.click(1007);
    ASSERT_EQ(app.lineTexts(), (Texts { "Tamsin's Phone", "Harbour Speaker" }));
    app.select(0);
    app.click(1042);
    std::string page = app.waitForPage(kFtpPage);
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(boxText(app), "Connect  with Tamsin's Phone And service is Ftp");
    app.clickIn(page, kGetRemote);
    ASSERT_TRUE(listShows(app, page, { "Music", "notes.txt", "Pictures" }));
    selectLine(app, page, "notes.txt");
    app.clickIn(page, kDownLoad);
    EXPECT_EQ(boxText(app), "DOWNLOAD OK");
    std::ifstream written(hostPath(app, "\\My Flash Disk\\Bluetooth\\notes.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()),
        "Bring the charger.");
    app.close(page);
    EXPECT_EQ(app.closeWithOk(), 0);
}

// A remote file named like the loaded library, downloaded into \Windows: the library's
// file is not written while it is loaded, so the download fails and the program lives on
// with its library whole.
class SorvaneFtpOverTheLibrary : public ::testing::TestWithParam<const char*> {};

TEST_P(SorvaneFtpOverTheLibrary, FailsAndLeavesTheLibraryWhole)
{
    const std::string name = GetParam();
    std::string world = kTransferWorld;
    world.replace(world.find("\\My Flash Disk\\Downloads"), std::string("\\My Flash Disk\\Downloads").size(), "\\Windows");
    world += "file = \\" + name + " | text:not a library\n";
    Sorvane app(transferDevice(world));
    const std::filesystem::path library = hostPath(app, "\\Windows\\KAVREN.dll");
    auto contents = [&] {
        std::string bytes(std::filesystem::file_size(library), '\0');
        std::ifstream(library, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return bytes;
    };
    const std::string before = contents();
    ASSERT_GT(before.size(), 4096u);
    std::string page = openFtp(app);
    ASSERT_FALSE(page.empty());
    app.clickIn(page, kGetRemote);
    ASSERT_TRUE(listShows(app, page, { name, "Music", "notes.txt", "Pictures" }));
    selectLine(app, page, name);
    unsigned long mark = app.journalMark();
    app.clickIn(page, kDownLoad);
    const std::string box = boxText(app);
    EXPECT_TRUE(contents() == before) << "the library's file has " << contents().size() << " of its " << before.size()
                                      << " bytes";
    ASSERT_EQ(box, "DOWNLOAD error");
    Texts calls = app.callsSince(mark);
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                  "KAVREN_FTPDownLoadFile(remote=\"" + name + "\", local=\"\\\\Windows\\\\" + name + "\")"),
        calls.end())
        << ::testing::PrintToString(calls);
    // The program and its library answer: another download lands beside it.
    EXPECT_FALSE(progressVisible(app, page));
    selectLine(app, page, "notes.txt");
    app.clickIn(page, kDownLoad);
    EXPECT_EQ(boxText(app), "DOWNLOAD OK");
    EXPECT_EQ(std::filesystem::file_size(hostPath(app, "\\Windows\\notes.txt")), 5u);
    app.close(page);
    EXPECT_EQ(app.closeWithOk(), 0);
    EXPECT_TRUE(contents() == before);
}

INSTANTIATE_TEST_SUITE_P(Names, SorvaneFtpOverTheLibrary, ::testing::Values("KAVREN.dll", "kavren.DLL"),
    [](const auto& info) { return caseName(info.param); });

TEST(SorvaneLocalPathPage, ShowsAndSavesTheDefaultFolder)
{
    Sorvane app(transferDevice());
    std::string ftp = openFtp(app);
    ASSERT_FALSE(ftp.empty());
    app.clickIn(ftp, kSetLocalPath);
    std::string page = app.waitForPage(kPathSetPage);
    ASSERT_FALSE(page.empty());
    auto controls = app.controlsOf(page);
    EXPECT_EQ(controls[1065]["text"].asString(), "Set Local Path:");
    EXPECT_EQ(controls[1067]["text"].asString(), "SavePath");
    std::string before = controls[1066]["text"].asString();
    EXPECT_EQ(before, "\\My Flash Disk\\Downloads");
    app.typeIn(page, 1066, std::string(before.size(), '\b') + "\\My Flash Disk\\Sub");
    unsigned long mark = app.journalMark();
    app.clickIn(page, 1067);
    EXPECT_EQ(app.callsSince(mark), Texts { "KAVREN_SetDefaultPath(folder=\"\\\\My Flash Disk\\\\Sub\")" });
    EXPECT_TRUE(app.boxes().empty());
    app.close(page);
    EXPECT_TRUE(app.waitForWindowGone(kPathSetPage));
    // Downloads go to the new folder; the local list starts there.
    std::filesystem::create_directories(hostPath(app, "\\My Flash Disk\\Sub"));
    std::ofstream(hostPath(app, "\\My Flash Disk\\Sub\\here.txt")) << "here";
    app.clickIn(ftp, kGetLocal);
    EXPECT_EQ(lines(app, ftp), Texts { "here.txt" });
    app.clickIn(ftp, kSetLocalPath);
    page = app.waitForPage(kPathSetPage);
    EXPECT_EQ(app.controlsOf(page)[1066]["text"].asString(), "\\My Flash Disk\\Sub");
    app.close(page);
    app.close(ftp);
    EXPECT_EQ(app.closeWithOk(), 0);
}

} // namespace
