// The consoles' shared parts in one process: a temporary device root with the simulated
// KAVREN.dll, named in WINCE_ROOT before the platform first reads it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("console-common-" + std::to_string(getpid()));
    fs::create_directories(root / "fs" / "Windows");
    fs::create_directories(root / "fs" / "My Flash Disk" / "Console");
    fs::create_directories(root / "run");
    fs::copy_file(KAVREN_LIBRARY_FILE, root / "fs" / "Windows" / "KAVREN.dll");
    std::ofstream(root / "registry.reg") << "REGEDIT4\n";
    std::ofstream(root / "device.ini") << "[platform]\ntype=PocketPC\nansi_code_page=1252\n"
                                          "[display]\nwidth=480\nheight=272\n"
                                          "[programs]\nconsole_common_tests=\\My Flash Disk\\Console\\Console.exe\n";
    std::ofstream(root / "bluetooth.world") << "[library]\nmode = scripted\n";
    setenv("WINCE_ROOT", root.c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    std::error_code error;
    fs::remove_all(root, error);
    return result;
}
