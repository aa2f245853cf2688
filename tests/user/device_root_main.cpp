// The window-layer tests run on a temporary device root, named before the platform
// first reads WINCE_ROOT.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("wince-user-tests-" + std::to_string(getpid()));
    fs::create_directories(root / "fs" / "Windows");
    fs::create_directories(root / "run");
    std::ofstream(root / "registry.reg") << "REGEDIT4\n";
    std::ofstream(root / "device.ini") << "[platform]\ntype=PocketPC\noem=Test Navigator\n"
                                          "[display]\nwidth=480\nheight=272\nmode=landscape\n";
    setenv("WINCE_ROOT", root.c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    std::error_code error;
    fs::remove_all(root, error);
    return result;
}
