#include "registry_test_root.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <root_environment.h>

namespace regtest {

namespace {
test_root::DeviceRoot* g_root = nullptr;
} // namespace

std::filesystem::path root()
{
    return g_root->path();
}

void useRegistryFile(std::string_view text)
{
    g_root->setRegistry(text);
    wince::registry::reload();
}

std::string registryFileText()
{
    return std::filesystem::exists(root() / "registry.reg") ? g_root->readRootFile("registry.reg") : std::string();
}

bool debugChannelHas(std::u16string_view text)
{
    return wince::debug::text().find(text) != std::u16string::npos;
}

std::vector<BYTE> utf16Bytes(std::u16string_view text, bool terminated)
{
    std::vector<BYTE> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<BYTE>(c & 0xFF));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    if (terminated) {
        bytes.push_back(0);
        bytes.push_back(0);
    }
    return bytes;
}

} // namespace regtest

int main(int argc, char** argv)
{
    // Laid out from empty: the registry-file tests check that the root holds exactly
    // device.ini, fs and registry.reg, the last written back by the platform.
    return test_root::runTests(argc, argv, [] {
        test_root::DeviceRoot made = test_root::DeviceRoot::empty("wince-registry");
        made.makeFolder(u"\\Windows").setDeviceIni("[platform]\ntype=PocketPC\n").setRegistry("REGEDIT4\n");
        return made;
    }, [](test_root::DeviceRoot& root) { regtest::g_root = &root; });
}
