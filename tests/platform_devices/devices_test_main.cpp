// Runs the device-facing platform tests on a device root of their own: a flash disk, a
// storage card that is not mounted yet, two more volumes that can be mounted, and an
// empty Information key.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/wince-devices-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made)
        return 2;
    const fs::path root = made;
    fs::create_directories(root / "fs" / "My Flash Disk");
    fs::create_directories(root / "fs" / "Windows");
    std::ofstream(root / "registry.reg") << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Information]\r\n";
    std::ofstream(root / "device.ini") << "[platform]\ntype=PocketPC\nansi_code_page=1252\n"
                                          "[volumes]\n"
                                          "My Flash Disk=268435456,134217728\n"
                                          "Storage Card=104857600,52428800\n"
                                          "Storage Card2=104857600,52428800\n"
                                          "SD Karte=104857600,52428800\n";
    setenv("WINCE_ROOT", made, 1);
    // The watcher's cycle is 10 ms and a wait of up to 1000 ms; the platform clock runs faster.
    setenv("WINCE_TIME_SCALE", "20", 0);

    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code error;
    fs::remove_all(root, error);
    return result;
}
