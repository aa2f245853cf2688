#include "test_device.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include <wince/device_root.h>

namespace format_test {

namespace {

std::filesystem::path& rootFolder()
{
    static std::filesystem::path folder;
    return folder;
}

void writeDeviceIni(const std::string& codePage)
{
    std::ofstream ini(rootFolder() / "device.ini", std::ios::trunc);
    ini << "[platform]\ntype=PocketPC\nansi_code_page=" << codePage << "\n";
}

class DeviceRoot : public ::testing::Environment {
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/wince-format-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        rootFolder() = pattern;
        std::filesystem::create_directories(rootFolder() / "fs");
        std::ofstream(rootFolder() / "registry.reg") << "REGEDIT4\n\n";
        writeDeviceIni("1252");
        // The platform reads WINCE_ROOT once, on first use: no test has run yet.
        setenv("WINCE_ROOT", pattern, 1);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(rootFolder(), ignored);
    }
};

[[maybe_unused]] ::testing::Environment* const g_deviceRoot = ::testing::AddGlobalTestEnvironment(new DeviceRoot);

} // namespace

void setAnsiCodePage(const std::string& codePage)
{
    writeDeviceIni(codePage);
    wince::root::reload();
}

} // namespace format_test
