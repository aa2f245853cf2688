#include "bench_device.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace bench_device {

namespace {
struct Root {
    Root()
    {
        char pattern[] = "/tmp/wince-platform-bench-XXXXXX";
        if (const char* made = mkdtemp(pattern))
            path = made;
        namespace fs = std::filesystem;
        fs::create_directories(fs::path(path) / "fs" / "My Flash Disk");
        std::ofstream(fs::path(path) / "registry.reg") << "REGEDIT4\r\n\r\n";
        std::ofstream(fs::path(path) / "device.ini") << "[platform]\ntype=PocketPC\n";
        setenv("WINCE_ROOT", path.c_str(), 1);
    }
    ~Root() { std::filesystem::remove_all(path); }
    std::string path;
};
} // namespace

const std::string& root()
{
    static Root instance;
    return instance.path;
}

} // namespace bench_device
