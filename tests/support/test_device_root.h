// The device root a test runs on: a temporary folder holding a copy of the sample device
// (or nothing, for a test that lays out a minimal or a malformed root itself), changed
// where the test needs it, and removed at the end.
//
//   auto root = test_root::DeviceRoot::sample("wince-user");
//   root.setDeviceIniValue("platform", "oem", "Test Navigator").install(test_root::Installed::Kavren);
//   root.useForThisProcess(); // WINCE_ROOT, before the platform first reads it
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace test_root {

// What the build installs into its copy of the sample device; a test root gets a copy
// only when it asks, at the same CE path unless it names another.
enum class Installed {
    Kavren,        // \Windows\KAVREN.dll, the simulated Bluetooth stack library
    DeviceLibrary, // \My Flash Disk\Orthelin\device.dll, the simulated device library
    Orthelin,      // \My Flash Disk\Orthelin\Orthelin.exe
    Vantorel,      // \My Flash Disk\Vantorel\Vantorel.exe
    Sorvane,       // \My Flash Disk\Sorvane\Sorvane.exe
};

class DeviceRoot {
public:
    // The sample device as the build lays it out: device.ini, registry.reg,
    // device_library.ini, bluetooth.world, fs/ and run/. Left out: what the build installs
    // (see install), the signing key it generates and whatever programs wrote into the
    // build's copy. `tag` starts the folder's name (keep it short where a Unix socket
    // lives in the root).
    static DeviceRoot sample(std::string_view tag);
    // An empty folder.
    static DeviceRoot empty(std::string_view tag);
    // A root another process made and removes: used here, never removed here.
    static DeviceRoot adopt(std::filesystem::path folder);
    // The root this test program runs on, named in WINCE_ROOT. The first process makes it
    // with `make`; a child that runs this program again (a death test) adopts its
    // parent's instead. Call it before anything reads WINCE_ROOT.
    static DeviceRoot forThisProgram(const std::function<DeviceRoot()>& make);

    DeviceRoot(DeviceRoot&& other) noexcept;
    DeviceRoot& operator=(DeviceRoot&& other) noexcept;
    DeviceRoot(const DeviceRoot&) = delete;
    DeviceRoot& operator=(const DeviceRoot&) = delete;
    ~DeviceRoot();

    const std::filesystem::path& path() const { return m_path; }
    // The host path of a CE path: "\My Flash Disk\x.ini" is <root>/fs/My Flash Disk/x.ini.
    std::filesystem::path hostPath(std::u16string_view cePath) const;

    // registry.reg: the whole file as given (a malformed one too), or one value set.
    // `data` is written as REGEDIT4 has it: "\"text\"", "dword:00000001".
    DeviceRoot& setRegistry(std::string_view text);
    DeviceRoot& setRegistryValue(std::string_view key, std::string_view name, std::string_view data);

    // device.ini: the whole file, one value, or one section's lines ("key=value\n"...).
    DeviceRoot& setDeviceIni(std::string_view text);
    DeviceRoot& setDeviceIniValue(std::string_view section, std::string_view key, std::string_view value);
    DeviceRoot& setDeviceIniSection(std::string_view section, std::string_view lines);

    // device_library.ini: the simulated device library's answers.
    DeviceRoot& setLibraryAnswers(std::string_view text);
    DeviceRoot& setLibraryAnswer(std::string_view section, std::string_view key, std::string_view value);

    // bluetooth.world: the simulated Bluetooth stack library's world.
    DeviceRoot& setWorld(std::string_view text);
    DeviceRoot& setWorldValue(std::string_view section, std::string_view key, std::string_view value);

    // Files on the device (CE paths; folders on the way are made).
    DeviceRoot& makeFolder(std::u16string_view cePath);
    DeviceRoot& writeFile(std::u16string_view cePath, std::string_view bytes);
    // A copy of a host file; a new file renamed into place, so that a loaded copy of what
    // was there before stays intact.
    DeviceRoot& copyFile(const std::filesystem::path& hostFile, std::u16string_view cePath);
    DeviceRoot& install(Installed what);
    DeviceRoot& install(Installed what, std::u16string_view cePath);
    DeviceRoot& remove(std::u16string_view cePath);
    bool exists(std::u16string_view cePath) const;
    // The file's bytes, or "<missing>".
    std::string readFile(std::u16string_view cePath) const;

    // A file of the root itself, beside fs/ (out of reach of CE paths).
    DeviceRoot& writeRootFile(const std::filesystem::path& relative, std::string_view bytes);
    std::string readRootFile(const std::filesystem::path& relative) const;

    // Names this root in WINCE_ROOT for this process and the children it starts.
    void useForThisProcess() const;
    // "WINCE_ROOT=<root>", for a child's environment.
    std::string environmentEntry() const;

private:
    DeviceRoot(std::filesystem::path path, bool owner);
    static DeviceRoot made(std::string_view tag);
    DeviceRoot& editRootFile(const char* name, const std::function<std::string(std::string_view)>& edit);

    std::filesystem::path m_path;
    bool m_owner = false;
};

// The host file the build installed into its copy of the sample device.
std::filesystem::path installedFile(Installed what);

// UTF-8 of a UTF-16 text (CE paths, texts for the root's files).
std::string utf8(std::u16string_view text);

} // namespace test_root
