// tamrix::CLoadDll over the simulated device library: loading, missing entry points,
// and a second load into an object that already holds a library.
#include "test_device.h"
#include "log_capture.h"
#include "test_support.h"

#include <loaddll.h>

#include <string>

#include <platform.h>

#include <gtest/gtest.h>

namespace {

using tamrix_test::TestDevice;

// Each test starts from the device's baseline, so a script that hides entry points in one test
// does not reach the library that another test installs.
class LoadDllTest : public ::testing::Test {
protected:
    void SetUp() override { TestDevice::process().resetToBaseline(); }

    // A copy of the library in a folder of its own: a new file is loaded afresh and reads
    // the answers (hidden entry points included) as they stand now.
    std::u16string install(std::u16string_view folder)
    {
        TestDevice::process().installDeviceLibrary(folder);
        return std::u16string(folder) + u"\\device.dll";
    }
};

// Without a module both accessors give null and the lookup stays silent, unlike a failed lookup in
// a loaded library, which logs an error.
TEST_F(LoadDllTest, NothingIsLookedUpBeforeALoad)
{
    LogCapture log;
    tamrix::CLoadDll library;
    EXPECT_EQ(library.getProcAddress(u"construct"), nullptr);
    EXPECT_EQ(library.module(), nullptr);
    EXPECT_EQ(log.text(), "");
}

TEST_F(LoadDllTest, AFailedLoadLeavesNoModuleAndLooksUpNothing)
{
    LogCapture log;
    tamrix::CLoadDll library;
    EXPECT_FALSE(library.loadLibrary(u"\\My Flash Disk\\Nowhere\\device.dll"));
    EXPECT_EQ(library.module(), nullptr);
    // 126 is ERROR_MOD_NOT_FOUND. It is still in g_lastError after loadLibrary() has written its
    // error line, so a caller can read the cause afterwards.
    EXPECT_EQ(g_lastError, static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_TRUE(log.has("ERROR, CLoadDll::loadLibrary(\\My Flash Disk\\Nowhere\\device.dll): LoadLibrary() failed, error 126\r\n"))
        << log.text();
    // Takes the number of lines the failed load wrote, so the comparison below shows that the
    // lookup added none.
    const size_t lines = log.count("\r\n");
    EXPECT_EQ(library.getProcAddress(u"construct"), nullptr);
    EXPECT_EQ(log.count("\r\n"), lines) << "silent without a module";
}

TEST_F(LoadDllTest, EntryPointsAreFoundByWideName)
{
    const std::u16string path = install(u"\\My Flash Disk\\LoadA");
    tamrix::CLoadDll library;
    ASSERT_TRUE(library.loadLibrary(path.c_str()));
    EXPECT_EQ(std::u16string(library.path()), path);
    EXPECT_NE(library.getProcAddress(u"construct"), nullptr);
    EXPECT_NE(library.getProcAddress(u"getGPSType"), nullptr);
    // The capture starts after the load and the two good lookups, so the failing one is alone in
    // the log. Its code is printed in hex, 0x7f for 127, where a failed load prints its error in
    // decimal.
    LogCapture log;
    EXPECT_EQ(library.getProcAddress(u"noSuchEntry"), nullptr);
    EXPECT_EQ(g_lastError, static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(log.has("ERROR, CLoadDll::getProcAddress(noSuchEntry): GetProcAddress() failed, error 0x7f\r\n")) << log.text();
}

TEST_F(LoadDllTest, HiddenEntryPointsAreMissingOneLineEach)
{
    // The answers must be set before install(): the new copy reads them as it is loaded, and names
    // listed under [hidden] are then missing from it. Names not listed are still found.
    TestDevice::process().setLibraryAnswers(TestDevice::standardAnswers() + "[hidden]\nnames=getLCID, getGPSType\n");
    const std::u16string path = install(u"\\My Flash Disk\\Hidden");
    tamrix::CLoadDll library;
    ASSERT_TRUE(library.loadLibrary(path.c_str()));
    LogCapture log;
    EXPECT_EQ(library.getProcAddress(u"getLCID"), nullptr);
    EXPECT_EQ(library.getProcAddress(u"getGPSType"), nullptr);
    EXPECT_NE(library.getProcAddress(u"getRegionVersion"), nullptr);
    EXPECT_EQ(log.count("GetProcAddress() failed"), 2u);
    EXPECT_TRUE(log.has("CLoadDll::getProcAddress(getLCID)"));
}

TEST_F(LoadDllTest, ALongPathIsCutBeforeItIsLoaded)
{
    // The prefix has 15 characters, so the path has 315. The object keeps MAX_PATH - 1 = 259 of
    // them, leaving room for the terminator, and both the stored path and the error line show the
    // cut form.
    const std::u16string path = u"\\My Flash Disk\\" + std::u16string(300, u'p');
    tamrix::CLoadDll library;
    LogCapture log;
    EXPECT_FALSE(library.loadLibrary(path.c_str()));
    EXPECT_EQ(std::u16string(library.path()), path.substr(0, MAX_PATH - 1));
    EXPECT_TRUE(log.has("CLoadDll::loadLibrary(" + std::string(path.begin(), path.begin() + MAX_PATH - 1) + "): LoadLibrary() failed"));
}

TEST_F(LoadDllTest, LoadingTheSameLibraryAgainKeepsTheOneHeld)
{
    const std::u16string path = install(u"\\My Flash Disk\\Again");
    {
        // The inner scope ends the object's life before the module is looked up by path, so the
        // destructor's release is part of what is tested.
        tamrix::CLoadDll library;
        ASSERT_TRUE(library.loadLibrary(path.c_str()));
        const HMODULE first = library.module();
        LogCapture log;
        EXPECT_TRUE(library.loadLibrary(path.c_str()));
        EXPECT_EQ(library.module(), first);
        EXPECT_TRUE(log.has("CLoadDll::loadLibrary(" + tamrix_test::narrow(path.c_str()) + "): " + tamrix_test::narrow(path.c_str()) + " already loaded"));
    }
    // One reference was taken, and the destructor gave it back: the library is gone.
    EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr);
}

TEST_F(LoadDllTest, LoadingAnotherLibraryFreesTheOneHeldFirst)
{
    const std::u16string first = install(u"\\My Flash Disk\\First");
    const std::u16string second = install(u"\\My Flash Disk\\Second");
    tamrix::CLoadDll library;
    ASSERT_TRUE(library.loadLibrary(first.c_str()));
    // Shows that the first library can be found by path while it is held; without this the null
    // expected after the second load would prove nothing.
    ASSERT_NE(GetModuleHandleW(first.c_str()), nullptr);
    ASSERT_TRUE(library.loadLibrary(second.c_str()));
    EXPECT_EQ(GetModuleHandleW(first.c_str()), nullptr);
    EXPECT_NE(GetModuleHandleW(second.c_str()), nullptr);
    EXPECT_EQ(std::u16string(library.path()), second);
    library.unload();
    EXPECT_EQ(library.module(), nullptr);
    EXPECT_EQ(GetModuleHandleW(second.c_str()), nullptr);
    EXPECT_EQ(std::u16string(library.path()), second) << "the path stays after unload";
}

} // namespace
