#include "registry_test_root.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace regtest {

namespace {
std::filesystem::path g_root;

void writeFile(const std::filesystem::path& path, std::string_view text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}
} // namespace

std::filesystem::path root()
{
    return g_root;
}

void useRegistryFile(std::string_view text)
{
    writeFile(g_root / "registry.reg", text);
    wince::registry::reload();
}

std::string registryFileText()
{
    std::ifstream in(g_root / "registry.reg", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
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
    std::string pattern = (std::filesystem::temp_directory_path() / "wince-registry-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    regtest::g_root = pattern;
    std::filesystem::create_directories(regtest::g_root / "fs" / "Windows");
    regtest::writeFile(regtest::g_root / "device.ini", "[platform]\ntype=PocketPC\n");
    regtest::writeFile(regtest::g_root / "registry.reg", "REGEDIT4\n");
    setenv("WINCE_ROOT", pattern.c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(regtest::g_root);
    return result;
}
