// Lays out a temporary device root with KAVREN.dll in \Windows and points WINCE_ROOT at
// it before the platform first reads it. A child scenario (KAVREN_TEST_SCENARIO) runs in a
// process of its own on a root it is given, for what must hold from the first lookup on.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

#include "kavren_fixture.h"

namespace kt {
void setRoot(const std::filesystem::path& path);
int runScenario(const std::string& name);
} // namespace kt

namespace {

void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace

int main(int argc, char** argv)
{
    if (const char* scenario = std::getenv("KAVREN_TEST_SCENARIO"))
        return kt::runScenario(scenario);
    std::string pattern = (std::filesystem::temp_directory_path() / "wince-kavren-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    std::filesystem::path root = pattern;
    std::filesystem::create_directories(root / "fs" / "Windows");
    std::filesystem::create_directories(root / "fs" / "My Flash Disk" / "Downloads");
    std::filesystem::create_directories(root / "fs" / "My Flash Disk" / "KavrenTest");
    std::filesystem::copy_file(KAVREN_LIBRARY_FILE, root / "fs" / "Windows" / "KAVREN.dll");
    writeFile(root / "registry.reg", "REGEDIT4\n");
    writeFile(root / "device.ini",
        "[platform]\nansi_code_page=1252\n[programs]\nkavren_tests=\\My Flash Disk\\KavrenTest\\KavrenTest.exe\n");
    writeFile(root / "bluetooth.world", kt::kTestWorld);
    kt::setRoot(root);
    setenv("WINCE_ROOT", pattern.c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(root);
    return result;
}
