// Device roots for the tests of the platform library's settings and the framework's view
// of the device: the one this test process runs on, and further ones for programs started
// as children. The suite's conventions over the shared device-root fixture.
#pragma once

#include <test_device_root.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace tamrix_test {

class TestDevice {
public:
    // A new root in a temporary folder: fs/My Flash Disk, fs/Windows, fs/Storage Card,
    // an empty registry, the memory and volumes of a small device. Not the sample device:
    // these tests pin what each file holds and that nothing else (paths.xml, the settings)
    // is there unless a test puts it there.
    TestDevice();
    // A root laid out elsewhere (the sample device, the one a parent process made).
    explicit TestDevice(test_root::DeviceRoot root);

    // Hands the root over, to be kept by another TestDevice.
    test_root::DeviceRoot release() { return std::move(m_root); }

    TestDevice(const TestDevice&) = delete;
    TestDevice& operator=(const TestDevice&) = delete;

    // The root this process runs on (WINCE_ROOT), made by main().
    static TestDevice& process();
    static void setProcessDevice(TestDevice* device);

    // The state every test starts from: an empty registry, device.ini as made, the
    // standard library answers, and an empty file system but for the program's
    // folder with its device library.
    void resetToBaseline();

    const std::filesystem::path& root() const { return m_root.path(); }
    // The host path of a CE path ("\My Flash Disk\x.ini").
    std::filesystem::path hostPath(std::u16string_view cePath) const { return m_root.hostPath(cePath); }

    void writeFile(std::u16string_view cePath, std::string_view bytes) { m_root.writeFile(cePath, bytes); }
    std::string readFile(std::u16string_view cePath) const { return m_root.readFile(cePath); }
    bool exists(std::u16string_view cePath) const { return m_root.exists(cePath); }
    void remove(std::u16string_view cePath) { m_root.remove(cePath); }
    void makeFolder(std::u16string_view cePath) { m_root.makeFolder(cePath); }

    // registry.reg as given (REGEDIT4 header added); reloaded when this process runs here.
    void setRegistry(std::string_view body);
    // A registry with just these REGEDIT4 value lines under HKLM\Information.
    void setInformation(std::string_view valueLines);

    // A device.ini section ("memory", "programs", ...) replaced by these key=value lines.
    void setDeviceIniSection(const std::string& section, const std::string& lines);
    // The CE path of the program named `stem` (this test program by default), the only
    // one device.ini names.
    void setProgram(std::u16string_view cePath, const std::string& stem = currentProgramStem());

    // Copies the simulated device library into a CE folder of this device.
    void installDeviceLibrary(std::u16string_view ceFolder, std::u16string_view name = u"device.dll");
    // device_library.ini: the library's answers.
    void setLibraryAnswers(std::string_view ini) { m_root.setLibraryAnswers(ini); }

    // The standard answers of a Farlin A6110 in the library's file format.
    static std::string standardAnswers();
    static std::string currentProgramStem();

private:
    void deviceIniChanged();
    bool isProcessRoot() const;

    test_root::DeviceRoot m_root;
};

} // namespace tamrix_test
