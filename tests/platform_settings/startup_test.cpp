// The generator's start-up before WinMain, as a program that links the platform's start-up
// objects runs it: on a copy of the sample device and on fixture devices.
#include "test_device.h"
#include "test_support.h"

#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

using tamrix_test::TestDevice;

// Runs a separate probe program on a prepared device and checks what its start-up left behind. A
// child process is needed because the work under test happens before main and so happens once per
// process. runProbe() points the child at the device's root, then splits its output into named
// facts and start-up log text, which the tests compare. The device has to be fully prepared before
// that call, since the probe reads it while starting.
constexpr const char* PROBE_STEM = "settings_startup_probe";

struct StartUp {
    int exitCode = -1;
    std::map<std::string, std::string> facts; // the probe's "@ name=value" lines
    std::string log; // everything else it printed: the log lines

    // A fact the probe did not print yields a visible marker, so the comparison fails with a
    // readable message and the map gains no entry. The marker is static because a reference to it
    // is returned.
    const std::string& operator[](const std::string& name) const
    {
        static const std::string missing = "<missing>";
        auto it = facts.find(name);
        return it == facts.end() ? missing : it->second;
    }
    // Counts matches that do not overlap, stepping on by the length of the part, which therefore
    // must not be empty.
    size_t count(const std::string& part) const
    {
        size_t found = 0;
        for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + part.size()))
            ++found;
        return found;
    }
};

StartUp runProbe(const TestDevice& device)
{
    const tamrix_test::ChildResult child = tamrix_test::runProgram(SETTINGS_STARTUP_PROBE, {},
        { { "WINCE_ROOT", device.root().string() }, { "WINCE_TIME_SCALE", "50" } });
    StartUp result;
    result.exitCode = child.exitCode;
    std::istringstream lines(child.output);
    std::string line;
    bool inMain = false;
    while (std::getline(lines, line)) {
        if (line.rfind("@ ", 0) == 0) {
            // This marker has no equals sign, so it only switches the state and adds no fact.
            if (line == "@ main")
                inMain = true;
            const size_t equals = line.find('=');
            // Splits at the first equals sign, after the two characters of the prefix. In "@
            // hardwareSection=HWVersion=3" the name is hardwareSection and the value keeps its own
            // sign: HWVersion=3.
            if (equals != std::string::npos)
                result.facts[line.substr(2, equals - 2)] = line.substr(equals + 1);
        } else if (!inMain) {
            // Log lines are kept only until main starts, so counts describe the start-up alone and
            // not what the probe's own calls log later.
            result.log += line + "\n";
        }
    }
    return result;
}

// A device made by the test, with the probe installed as the generator.
class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_device.setProgram(u"\\My Flash Disk\\Orthelin\\Orthelin.exe", PROBE_STEM);
        m_device.installDeviceLibrary(u"\\My Flash Disk\\Orthelin");
    }

    // Created anew for each test, so changes to it need no reset.
    TestDevice m_device;
};

TEST_F(StartUpTest, ASampleDeviceCopyStartsWithItsSettingsAndTunedMemory)
{
    // The sample names the real programs; the probe takes the generator's place. The
    // card's folder is there, as on the test's own devices.
    test_root::DeviceRoot root = test_root::DeviceRoot::sample("wince-tamrix");
    root.install(test_root::Installed::DeviceLibrary)
        .makeFolder(u"\\Storage Card")
        .setDeviceIniValue("programs", PROBE_STEM, "\\My Flash Disk\\Orthelin\\Orthelin.exe");
    TestDevice sample(std::move(root));

    const StartUp run = runProbe(sample);
    // Stops here on failure, since the facts of a probe that did not finish say nothing; the log
    // is shown instead.
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run["allocator"], "shared") << run.log;
    EXPECT_EQ(run["memoryInitDone"], "1");
    EXPECT_EQ(run["settingsPending"], "0");
    EXPECT_EQ(run["sharedHeap"], "1");
    EXPECT_EQ(run["bufferCapacity"], "1024");
    EXPECT_EQ(run["hardwareSection"], "HWVersion=3");
    EXPECT_EQ(run["gpsSection"], "GPS=ATHEROS");
    EXPECT_EQ(run["gpsBaudRate"], "115200");
    EXPECT_EQ(run["keyHome"], "36");
    EXPECT_EQ(run["mapCacheSizeMax"], std::to_string(0x1800000));
    EXPECT_EQ(run["mapCacheSizeMin"], std::to_string(0x800000));
    EXPECT_EQ(run["minStoragePage"], "900");
    EXPECT_EQ(run["bigMallocBound"], std::to_string(0x10000));
    EXPECT_EQ(run["libraryLoaded"], "1");
    EXPECT_EQ(run["libraryPath"], "\\MY FLASH DISK\\ORTHELIN\\device.dll");
    EXPECT_EQ(run["storePages"], "656") << run.log;
    EXPECT_EQ(run["allocated"], "1");
    EXPECT_EQ(run.count("tamrix::CDeviceSettings::construct(): Time taken"), 1u) << "built once";
    EXPECT_EQ(run.count("wince_organiseMemory(): Dumping memory stats"), 1u);
    EXPECT_EQ(run.count("SetBestMemoryDivision: SetMemoryDivision(656) okay"), 1u);
    EXPECT_EQ(run.count("os_mallocBootstrap"), 0u) << "nothing allocated while the memory system started";
}

TEST_F(StartUpTest, ABareDeviceStartsOnTheProcessHeapWithBuiltInSettings)
{
    // Without the library the start-up has neither device answers nor settings: the settings stay
    // pending and built-in values apply. Memory is still divided, to 656 pages.
    m_device.remove(u"\\My Flash Disk\\Orthelin\\device.dll");
    const StartUp run = runProbe(m_device);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run["allocator"], "process");
    EXPECT_EQ(run["settingsPending"], "1");
    EXPECT_EQ(run["libraryLoaded"], "0");
    // Differs from the path in the failure checked below, so more than one place was tried before
    // the start-up gave up.
    EXPECT_EQ(run["libraryPath"], "\\My Flash Disk\\Program Files\\Tamrix\\device.dll");
    EXPECT_EQ(run["hardwareSection"], "HWVersion=-1");
    EXPECT_EQ(run["gpsSection"], "GPS=SIRF");
    EXPECT_EQ(run["mapCacheSizeMax"], std::to_string(0x01100000));
    EXPECT_EQ(run["bigMallocBound"], "0");
    EXPECT_EQ(run["storePages"], "656") << "an unknown model is tuned";
    EXPECT_GE(run.count("ERROR, init_readSettingFromPathsFile(): Can't find file \\My Flash Disk\\paths.xml"), 1u) << run.log;
    EXPECT_GE(run.count("CLoadDll::loadLibrary(\\MY FLASH DISK\\ORTHELIN\\device.dll): LoadLibrary() failed, error 126"), 1u);
    EXPECT_EQ(run.count("Time taken"), 0u);
}

TEST_F(StartUpTest, DebugIniOverridesTheDeviceSettings)
{
    // The settings group moves the settings folder to \Nav on the internal volume, where the next
    // file is written.
    m_device.writeFile(u"\\My Flash Disk\\paths.xml",
        "<paths><filegroup><name>settings</name><basepath>\\Nav</basepath></filegroup></paths>");
    m_device.writeFile(u"\\My Flash Disk\\Nav\\device_settings.ini",
        "[Default]\nSharedMemHeap=TRUE\nBigMallocBound=0x8000\nMinStoragePage=500\n");
    // Overrides value by value: BigMallocBound is in both files and becomes 0x20000 (131072),
    // while MinStoragePage, given only in the device settings, stays 500.
    m_device.writeFile(u"\\Storage Card\\debug.ini", "[Quenta_CE]\nBigMallocBound=0x20000\n");
    const StartUp run = runProbe(m_device);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run["allocator"], "shared");
    EXPECT_EQ(run["bigMallocBound"], std::to_string(0x20000));
    EXPECT_EQ(run["minStoragePage"], "500");
    EXPECT_EQ(run.count("sys_getMemorySettings(): BigMallocBound = 131072, read from debug.ini"), 1u) << run.log;
}

TEST_F(StartUpTest, SettingsWithoutTheSharedHeapKeepTheProcessAllocator)
{
    // With no paths.xml on the device, this is the folder where the settings are found.
    m_device.writeFile(u"\\My Flash Disk\\Program Files\\Tamrix\\Quenta_CE\\UserData\\device_settings.ini",
        "[Default]\nSharedMemHeap=FALSE\nMapCacheSizeMin=0x100000\n");
    const StartUp run = runProbe(m_device);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run["allocator"], "process");
    // Tells this case from the bare device, which also ends on the process allocator but with its
    // settings still pending.
    EXPECT_EQ(run["settingsPending"], "0");
    EXPECT_EQ(run["sharedHeap"], "0");
    EXPECT_EQ(run["mapCacheSizeMin"], std::to_string(0x100000));
}

TEST_F(StartUpTest, AWindowsMobileDeviceKeepsItsDivision)
{
    // Replaces the library's answers as a whole, so the device identifies itself as Windows Mobile
    // and the memory tuning is not entered; the division stays at 4096 pages instead of 656.
    m_device.setLibraryAnswers("[identity]\nname=PLATFORM_WM6\n");
    const StartUp run = runProbe(m_device);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run["memoryInitDone"], "1");
    EXPECT_EQ(run["storePages"], "4096");
    EXPECT_EQ(run.count("wince_organiseMemory"), 0u) << run.log;
}

TEST_F(StartUpTest, ALibraryWithoutTheDeviceNameIsTunedAsAnUnknownModel)
{
    // Adds to the standard answers, hiding one function: the library still loads, but looking up
    // getDeviceName fails with 0x7f (ERROR_PROC_NOT_FOUND). Tuning goes ahead without the name.
    m_device.setLibraryAnswers(TestDevice::standardAnswers() + "[hidden]\nnames=getDeviceName\n");
    const StartUp run = runProbe(m_device);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run["libraryLoaded"], "1");
    EXPECT_EQ(run["storePages"], "656");
    EXPECT_EQ(run.count("CLoadDll::getProcAddress(getDeviceName): GetProcAddress() failed, error 0x7f"), 1u) << run.log;
}

} // namespace
