#include "test_device.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <gtest/gtest.h>
#include <test_device_root.h>

#include <wince/device_root.h>

namespace format_test {

namespace {

test_root::DeviceRoot*& device()
{
    static test_root::DeviceRoot* made = nullptr;
    return made;
}

std::string deviceIni(const std::string& codePage)
{
    return "[platform]\ntype=PocketPC\nansi_code_page=" + codePage + "\n";
}

// Laid out from empty: the code-page tests pin device.ini whole.
class DeviceRoot : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_root = std::make_unique<test_root::DeviceRoot>(test_root::DeviceRoot::empty("wince-format"));
        std::filesystem::create_directories(m_root->path() / "fs");
        m_root->setRegistry("REGEDIT4\n\n").setDeviceIni(deviceIni("1252"));
        device() = m_root.get();
        // The platform reads WINCE_ROOT once, on first use: no test has run yet.
        m_root->useForThisProcess();
    }
    void TearDown() override
    {
        device() = nullptr;
        m_root.reset();
    }

private:
    std::unique_ptr<test_root::DeviceRoot> m_root;
};

[[maybe_unused]] ::testing::Environment* const g_deviceRoot = ::testing::AddGlobalTestEnvironment(new DeviceRoot);

} // namespace

void setAnsiCodePage(const std::string& codePage)
{
    device()->setDeviceIni(deviceIni(codePage));
    wince::root::reload();
}

} // namespace format_test
