#include "ipc_device.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include <wince/device_root.h>

namespace ipc_test {

namespace {

std::filesystem::path& folder()
{
    static std::filesystem::path path;
    return path;
}

const char* const kStandardIni = "[memory]\n"
                                 "total_phys=67108864\n"
                                 "avail_phys=41943040\n"
                                 "total_virtual=33554432\n"
                                 "avail_virtual=25165824\n"
                                 "store_pages=4096\n"
                                 "ram_pages=12288\n"
                                 "page_size=4096\n"
                                 "store_used=2097152\n"
                                 "[volumes]\n"
                                 "My Flash Disk=1073741824,805306368\n"
                                 "Storage Card=4294967296,3221225472\n";

class DeviceRoot : public ::testing::Environment {
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/wince-ipc-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder() = pattern;
        std::filesystem::create_directories(folder() / "fs" / "My Flash Disk");
        std::filesystem::create_directories(folder() / "fs" / "Windows");
        std::ofstream(folder() / "registry.reg") << "REGEDIT4\n\n";
        std::ofstream(folder() / "device.ini") << kStandardIni;
        // The platform reads WINCE_ROOT once, on first use: no test has run yet.
        setenv("WINCE_ROOT", pattern, 1);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder(), ignored);
    }
};

[[maybe_unused]] ::testing::Environment* const g_root = ::testing::AddGlobalTestEnvironment(new DeviceRoot);

} // namespace

std::filesystem::path root()
{
    return folder();
}

void writeDeviceIni(const std::string& extra)
{
    std::ofstream(folder() / "device.ini", std::ios::trunc) << kStandardIni << extra;
    wince::root::reload();
}

std::filesystem::path childProgram()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "kernel_ipc_child";
}

} // namespace ipc_test
