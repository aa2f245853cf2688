// Runs the platform library's tests on a device root of their own.
#include "platform_test_support.h"

#include <platform.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

constexpr const char* ROOT_OWNER = "PLATFORM_TESTS_ROOT";

void layOutDevice(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    fs::create_directories(root / "fs" / "My Flash Disk");
    fs::create_directories(root / "fs" / "Windows");
    fs::create_directories(root / "fs" / "Storage Card");
    fs::create_directories(root / "fs" / "Big Card");
    std::ofstream(root / "registry.reg") << "REGEDIT4\r\n\r\n";
    std::ofstream(root / "device.ini") << "[platform]\n"
                                          "type=PocketPC\n"
                                          "ansi_code_page=1252\n"
                                          "[memory]\n"
                                          "total_phys=67108864\n"
                                          "avail_phys=41943040\n"
                                          "total_virtual=33554432\n"
                                          "avail_virtual=25165824\n"
                                          "store_pages=4096\n"
                                          "ram_pages=12288\n"
                                          "page_size=4096\n"
                                          "[volumes]\n"
                                          "My Flash Disk=268435456,134217728\n"
                                          "Storage Card=104857600,52428800\n"
                                          "Big Card=4294967296,1073741824\n";
}

} // namespace

int main(int argc, char** argv)
{
    // Death-test children re-run this program: they inherit the parent's device root.
    std::filesystem::path root;
    bool owner = false;
    if (const char* inherited = std::getenv(ROOT_OWNER)) {
        root = inherited;
    } else {
        char pattern[] = "/tmp/wince-platform-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
            return 2;
        root = made;
        owner = true;
        layOutDevice(root);
        setenv(ROOT_OWNER, made, 1);
    }
    setenv("WINCE_ROOT", root.c_str(), 1);

    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int result = RUN_ALL_TESTS();
    if (owner)
        std::filesystem::remove_all(root);
    return result;
}
