#include "ipc_device.h"

#include <cstdlib>
#include <memory>
#include <gtest/gtest.h>
#include <test_device_root.h>
#include <unistd.h>

#include <wince/device_root.h>

namespace ipc_test {

namespace {

test_root::DeviceRoot*& device()
{
    static test_root::DeviceRoot* made = nullptr;
    return made;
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

// Laid out from empty: the tests pin device.ini whole (memory figures, volumes) and which
// cards are in.
class DeviceRoot : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_root = std::make_unique<test_root::DeviceRoot>(test_root::DeviceRoot::empty("wince-ipc"));
        m_root->makeFolder(u"\\My Flash Disk").makeFolder(u"\\Windows").setRegistry("REGEDIT4\n\n").setDeviceIni(kStandardIni);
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

[[maybe_unused]] ::testing::Environment* const g_root = ::testing::AddGlobalTestEnvironment(new DeviceRoot);

} // namespace

std::filesystem::path root()
{
    return device()->path();
}

void writeDeviceIni(const std::string& extra)
{
    device()->setDeviceIni(kStandardIni + extra);
    wince::root::reload();
}

std::filesystem::path childProgram()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "kernel_ipc_child";
}

} // namespace ipc_test
