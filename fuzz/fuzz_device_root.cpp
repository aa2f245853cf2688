#include "fuzz_device_root.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fuzz_device {

namespace {
struct Root {
    Root()
    {
        char pattern[] = "/tmp/wince-fuzz-XXXXXX";
        if (const char* made = mkdtemp(pattern))
            path = made;
        std::filesystem::create_directories(std::filesystem::path(path) / "fs");
        std::ofstream(std::filesystem::path(path) / "registry.reg") << "REGEDIT4\r\n\r\n";
        std::ofstream(std::filesystem::path(path) / "device.ini") << "[platform]\ntype=PocketPC\n";
        setenv("WINCE_ROOT", path.c_str(), 1);
    }
    ~Root()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};
} // namespace

const std::string& root()
{
    static Root instance;
    return instance.path;
}

} // namespace fuzz_device
