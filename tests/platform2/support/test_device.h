// Device roots for the tests of the platform library II and the framework II: the one
// this test process runs on, and further ones for programs started as children.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace plat2 {

class TestDevice {
public:
    // A new root in a temporary folder: fs/My Flash Disk, fs/Windows, fs/Storage Card,
    // an empty registry, the memory and volumes of a small device.
    TestDevice();
    // Adopts an existing root (the one a parent process made); not removed at the end.
    explicit TestDevice(std::filesystem::path root);
    ~TestDevice();

    TestDevice(const TestDevice&) = delete;
    TestDevice& operator=(const TestDevice&) = delete;

    // The root this process runs on (WINCE_ROOT), made by main().
    static TestDevice& process();
    static void setProcessDevice(TestDevice* device);

    // The state every test starts from: an empty registry, device.ini as made, the
    // standard library answers, and an empty file system but for the program's
    // folder with its device library.
    void resetToBaseline();

    const std::filesystem::path& root() const { return m_root; }
    // The host path of a CE path ("\My Flash Disk\x.ini").
    std::filesystem::path hostPath(std::u16string_view cePath) const;

    void writeFile(std::u16string_view cePath, std::string_view bytes);
    std::string readFile(std::u16string_view cePath) const;
    bool exists(std::u16string_view cePath) const;
    void remove(std::u16string_view cePath);
    void makeFolder(std::u16string_view cePath);

    // registry.reg as given (REGEDIT4 header added); reloaded when this process runs here.
    void setRegistry(std::string_view body);
    // A registry with just these REGEDIT4 value lines under HKLM\Information.
    void setInformation(std::string_view valueLines);

    // A device.ini section ("memory", "programs", ...) replaced by these key=value lines.
    void setDeviceIniSection(const std::string& section, const std::string& lines);
    // The CE path of the program named `stem` (this test program by default).
    void setProgram(std::u16string_view cePath, const std::string& stem = currentProgramStem());

    // Copies the simulated device library into a CE folder of this device.
    void installDeviceLibrary(std::u16string_view ceFolder, std::u16string_view name = u"device.dll");
    // device_library.ini: the library's answers.
    void setLibraryAnswers(std::string_view ini);

    // The standard answers of a Farlin A6110 in the library's file format.
    static std::string standardAnswers();
    static std::string currentProgramStem();

private:
    void writeDeviceIni();
    bool isProcessRoot() const;

    std::filesystem::path m_root;
    bool m_owner = false;
    std::map<std::string, std::string> m_deviceIni;
};

// The host path of the simulated device library as built.
std::string deviceLibraryFile();

} // namespace plat2
