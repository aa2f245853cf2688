// The world file: the sample device's world reads cleanly; lines the library cannot use
// are skipped and named, the rest still counts. Remote folders nest no deeper than the
// limit, whether listed in the file or made later; a wide folder keeps its order.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kavren_fixture.h"

namespace {

class WorldFile : public kt::KavrenTest {};

TEST_F(WorldFile, SampleDeviceWorldHasAPhoneAndAnAudioDevice)
{
    const char* source = std::getenv("WINCE_SOURCE_DIR");
    if (!source)
        GTEST_SKIP() << "WINCE_SOURCE_DIR names the source tree under CTest";
    std::string path = std::string(source) + "/devices/sample/bluetooth.world";
    command("reset " + path);
    std::string state = kt::control().command("state");
    EXPECT_EQ(state.find("world-problem"), std::string::npos) << state;
    ASSERT_EQ(KAVREN(Init)(), 0);
    const BYTE phone[6] = { 0x02, 0x7C, 0x51, 0xA4, 0x1E, 0x00 };
    const BYTE speaker[6] = { 0x9E, 0x33, 0xA0, 0x18, 0x0D, 0x00 };
    KAVREN_SERVICE_INFO services[8] = {};
    int count = 8;
    ASSERT_EQ(KAVREN(GetRemoteServices)(phone, services, &count), 0);
    EXPECT_EQ(services[0].serviceClass, 0x111F);
    count = 8;
    ASSERT_EQ(KAVREN(GetRemoteServices)(speaker, services, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(services[0].serviceClass, KAVREN_CLS_AUDIO_SOURCE);
}

TEST_F(WorldFile, BadLinesAreSkippedAndNamed)
{
    kt::useWorld("[adapter]\n"
                 "name = Still Here\n"
                 "address = not an address\n"
                 "[device 01:02:03]\n"
                 "name = lost\n"
                 "[device 06:05:04:03:02:01]\n"
                 "name = Kept\n"
                 "services = hf, teleport\n"
                 "dun_country = x | y\n"
                 "file = \\..\\escape.txt | 10\n"
                 "[nowhere]\n"
                 "orphan\n");
    std::string state = kt::control().command("state");
    for (const char* line : { "line 3: bad address", "line 4: a device section needs an address",
             "line 8: unknown service teleport", "line 9: dun_country = id | name", "line 10: bad file path",
             "line 11: unknown section [nowhere]", "line 12: no '=' in the line" })
        EXPECT_NE(state.find(line), std::string::npos) << line << "\n" << state;
    EXPECT_NE(state.find("device 06:05:04:03:02:01 \"Kept\""), std::string::npos);
    EXPECT_EQ(state.find("lost"), std::string::npos);
    WCHAR name[64] = {};
    ASSERT_EQ(KAVREN(GetLocalName)(name, 64), 0);
    EXPECT_EQ(std::u16string(name), u"Still Here");
}

TEST_F(WorldFile, MissingWorldIsAnEmptyWorld)
{
    std::string reply = kt::control().command("reset " + (kt::root() / "none.world").string());
    EXPECT_EQ(reply.rfind("ok no world file", 0), 0u) << reply;
    int count = -1;
    ASSERT_EQ(KAVREN(GetAllShortCuts)(nullptr, &count), 0);
    EXPECT_EQ(count, 0);
}

// ---- Remote folder trees ----------------------------------------------------------------

const BYTE kTreePhone[6] = { 1, 2, 3, 4, 5, 6 };

std::string hostText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// A phone offering file transfer, its device section ending with `lines` (from line 6),
// linked for file transfer.
class RemoteTree : public kt::KavrenTest {
protected:
    void connectTo(const std::string& lines)
    {
        kt::useWorld("[timing]\nconnect_ms = 0\ntransfer_chunk_ms = 0\n"
                     "[device 06:05:04:03:02:01]\nservices = ftp\n"
            + lines + "\n");
        ASSERT_EQ(KAVREN(Init)(), 0);
        KAVREN(RegisterConnectCallback)(kt::recordConnect);
        KAVREN(FTPRegisterStatusCallback)(kt::recordTransfer);
        ASSERT_EQ(KAVREN(Connect)(kTreePhone, KAVREN_SVC_FTP), 0);
        ASSERT_TRUE(kt::Recorder::instance().waitForEvents("connect", 1));
    }

    // The remote current folder's entries, folders with a backslash, then "(end)".
    std::vector<std::string> listing()
    {
        kt::Recorder::instance().clear();
        EXPECT_EQ(KAVREN(FTPGetRemoteFileList)(nullptr, kt::recordListing, KAVREN_FTP_LIST_CURRENT), 0);
        EXPECT_TRUE(waitUntil([] {
            auto events = kt::Recorder::instance().events("listing");
            return !events.empty() && events.back().values[0] == -1;
        }));
        std::vector<std::string> names;
        for (const auto& e : kt::Recorder::instance().events("listing"))
            names.push_back(e.text + (e.values[0] == FILE_ATTRIBUTE_DIRECTORY ? "\\" : ""));
        return names;
    }

    // The world file's skipped lines, as `state` names them.
    static std::vector<std::string> skippedLines()
    {
        std::vector<std::string> lines;
        std::stringstream state(kt::control().command("state"));
        const std::string mark = "world-problem ";
        for (std::string line; std::getline(state, line);)
            if (line.rfind(mark, 0) == 0)
                lines.push_back(line.substr(mark.size()));
        return lines;
    }

    static std::filesystem::path hostPath(const std::string& flashDiskRelative)
    {
        return kt::root() / "fs" / "My Flash Disk" / flashDiskRelative;
    }
};

TEST_F(RemoteTree, AWideFolderIsListedInNameOrderAndALaterLineWins)
{
    std::string lines = "file = \\Wide\\b.txt | text:first b\n"
                        "file = \\Wide\\A.txt | text:a\n"
                        "folder = \\Wide\\c\\inner\n"
                        "file = \\WIDE\\B.TXT | text:second b\n" // the same file: the later line, its spelling too
                        "file = \\wide\\C | text:c\n" // the folder c becomes a file
                        "folder = \\Wide\\C\\again\n" // a file has no folders
                        "file = \\Wide\\_last.txt | 1";
    // Listed backwards, read in name order.
    std::vector<std::string> expected = { "A.txt", "B.TXT", "C" };
    for (int i = 1999; i >= 0; --i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%04d.txt", i);
        lines += std::string("\nfile = \\Wide\\") + name + " | text:" + std::to_string(i);
        expected.insert(expected.begin() + 3, name);
    }
    expected.insert(expected.end(), { "_last.txt", "(end)" });
    ASSERT_NO_FATAL_FAILURE(connectTo(lines));
    EXPECT_EQ(skippedLines(), std::vector<std::string> { "line 11: bad folder path" });
    ASSERT_EQ(KAVREN(FTPSetRmtDir)(u"\\wide"), 0);
    EXPECT_EQ(listing(), expected);
    ASSERT_EQ(KAVREN(FTPDownLoadFile)(u"b.txt", u"\\My Flash Disk\\b.txt"), 0);
    EXPECT_EQ(hostText(hostPath("b.txt")), "second b");
    ASSERT_EQ(KAVREN(FTPDownLoadFile)(u"c", u"\\My Flash Disk\\c.txt"), 0);
    EXPECT_EQ(hostText(hostPath("c.txt")), "c");
    ASSERT_EQ(KAVREN(FTPDownLoadFile)(u"F1234.TXT", u"\\My Flash Disk\\f1234.txt"), 0);
    EXPECT_EQ(hostText(hostPath("f1234.txt")), "1234");
}

// ---- Folder depth ------------------------------------------------------------------------

constexpr size_t kDepthLimit = 64;

// `count` nested folders named d, as a remote path: "\d\d...\d".
std::string nestedFolders(size_t count)
{
    std::string path;
    path.reserve(2 * count);
    for (size_t i = 0; i < count; ++i)
        path += "\\d";
    return path;
}

std::u16string wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

struct DepthCase {
    const char* name;
    bool file; // a file line under the folders, else a folder line
    size_t folders;
    bool kept;

    std::string line() const
    {
        return file ? "file = " + nestedFolders(folders) + "\\f.txt | text:deep" : "folder = " + nestedFolders(folders);
    }
};

void PrintTo(const DepthCase& c, std::ostream* os)
{
    *os << c.name;
}

const DepthCase kDepths[] = {
    { "FolderAtTheLimit", false, kDepthLimit, true },
    { "FolderOneLevelBeyond", false, kDepthLimit + 1, false },
    { "FileAtTheLimit", true, kDepthLimit, true },
    { "FileOneLevelBeyond", true, kDepthLimit + 1, false },
    { "FolderAMillionLevelsDeep", false, 1000000, false },
};

class FolderDepth : public RemoteTree, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(FolderDepth, DeeperThanTheLimitTheLineIsSkippedWhole)
{
    const DepthCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(connectTo(c.line()));
    const std::u16string target = u"\\My Flash Disk\\" + wide(c.name);
    if (c.kept) {
        EXPECT_EQ(skippedLines(), std::vector<std::string> {});
        ASSERT_EQ(KAVREN(FTPSetRmtDir)(wide(nestedFolders(kDepthLimit)).c_str()), 0);
        const std::vector<std::string> deepest = c.file ? std::vector<std::string> { "f.txt", "(end)" }
                                                        : std::vector<std::string> { "(end)" };
        EXPECT_EQ(listing(), deepest);
        // A folder download walks the whole tree.
        ASSERT_EQ(KAVREN(FTPSetRmtDir)(u"\\"), 0);
        EXPECT_EQ(KAVREN(FTPDownLoadDir)(u"d", target.c_str()), 0);
        std::filesystem::path downloaded = hostPath(c.name);
        for (size_t level = 1; level < kDepthLimit; ++level)
            downloaded /= "d";
        EXPECT_TRUE(std::filesystem::is_directory(downloaded)) << downloaded;
        if (c.file) {
            EXPECT_EQ(hostText(downloaded / "f.txt"), "deep");
        }
    } else {
        EXPECT_EQ(skippedLines(), std::vector<std::string> { "line 6: folders nest at most 64 levels" });
        EXPECT_EQ(listing(), std::vector<std::string> { "(end)" });
        EXPECT_EQ(KAVREN(FTPDownLoadDir)(u"d", target.c_str()), KAVREN_ERROR);
    }
    // Starting over lets the old tree go.
    std::string reply = kt::control().command("reset " + (kt::root() / "none.world").string());
    EXPECT_EQ(reply.rfind("ok no world file", 0), 0u) << reply;
}

INSTANTIATE_TEST_SUITE_P(WorldFile, FolderDepth, ::testing::ValuesIn(kDepths),
    [](const ::testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.name); });

// What a console adds at a depth of the remote tree: an entry x.
struct GrowthCase {
    const char* name;
    size_t depth;
    enum Action { NewFolder, PutFile, PutFolder, PutNestedFolder } action;
    int result;
    std::vector<std::string> listed;
};

void PrintTo(const GrowthCase& c, std::ostream* os)
{
    *os << c.name;
}

const GrowthCase kGrowths[] = {
    { "NewFolderBelowTheLimit", kDepthLimit - 1, GrowthCase::NewFolder, KAVREN_SUCCESS, { "d\\", "x\\", "(end)" } },
    { "NewFolderAtTheLimit", kDepthLimit, GrowthCase::NewFolder, KAVREN_ERROR, { "(end)" } },
    { "FileUploadAtTheLimit", kDepthLimit, GrowthCase::PutFile, KAVREN_SUCCESS, { "x", "(end)" } },
    { "FolderUploadReachingTheLimit", kDepthLimit - 1, GrowthCase::PutFolder, KAVREN_SUCCESS,
        { "d\\", "x\\", "(end)" } },
    { "FolderUploadAtTheLimit", kDepthLimit, GrowthCase::PutFolder, KAVREN_ERROR, { "(end)" } },
    { "NestedFolderUploadBeyondTheLimit", kDepthLimit - 1, GrowthCase::PutNestedFolder, KAVREN_ERROR,
        { "d\\", "(end)" } },
};

class TreeGrowth : public RemoteTree, public ::testing::WithParamInterface<GrowthCase> {};

TEST_P(TreeGrowth, NoFolderIsMadeDeeperThanTheLimit)
{
    const GrowthCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(connectTo("folder = " + nestedFolders(kDepthLimit)));
    std::filesystem::create_directories(hostPath("up/folder"));
    std::filesystem::create_directories(hostPath("up/nested/inner"));
    std::ofstream(hostPath("up/x.txt")) << "x";
    std::ofstream(hostPath("up/folder/x.txt")) << "x";
    std::ofstream(hostPath("up/nested/inner/x.txt")) << "x";
    ASSERT_EQ(KAVREN(FTPSetRmtDir)(wide(nestedFolders(c.depth)).c_str()), 0);
    int result = -1;
    switch (c.action) {
    case GrowthCase::NewFolder:
        result = KAVREN(FTPNewFolder)(u"x");
        break;
    case GrowthCase::PutFile:
        result = KAVREN(FTPPutFile)(u"\\My Flash Disk\\up\\x.txt", u"x");
        break;
    case GrowthCase::PutFolder:
        result = KAVREN(FTPPutDir)(u"\\My Flash Disk\\up\\folder", u"x");
        break;
    case GrowthCase::PutNestedFolder:
        result = KAVREN(FTPPutDir)(u"\\My Flash Disk\\up\\nested", u"x");
        break;
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(listing(), c.listed);
}

INSTANTIATE_TEST_SUITE_P(WorldFile, TreeGrowth, ::testing::ValuesIn(kGrowths),
    [](const ::testing::TestParamInfo<GrowthCase>& info) { return std::string(info.param.name); });

} // namespace
