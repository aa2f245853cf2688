#include "test_device.h"

#include <stdexcept>
#include <vector>

#include <windows.h>
#include <wince/system.h>

namespace tamrix_test {

namespace fs = std::filesystem;

namespace {

TestDevice* s_processDevice = nullptr;

const char* const BASELINE_DEVICE_INI = "[platform]\ntype=PocketPC\nansi_code_page=1252\n"
                                        "[memory]\ntotal_phys=67108864\navail_phys=41943040\ntotal_virtual=33554432\n"
                                        "avail_virtual=25165824\nstore_pages=4096\nram_pages=12288\npage_size=4096\n"
                                        "store_used=2097152\n"
                                        "[volumes]\nMy Flash Disk=268435456,134217728\nStorage Card=104857600,52428800\n";

constexpr const char16_t* PROGRAM_PATH = u"\\My Flash Disk\\Orthelin\\Orthelin.exe";

// Empties folder but for `keep` and the folders on the way to it.
void clearExcept(const fs::path& folder, const fs::path& keep)
{
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder))
        entries.push_back(entry.path());
    for (const fs::path& path : entries) {
        if (path == keep)
            continue;
        const std::string prefix = path.string() + "/";
        if (keep.string().rfind(prefix, 0) == 0 && fs::is_directory(path))
            clearExcept(path, keep);
        else
            fs::remove_all(path);
    }
}

} // namespace

TestDevice::TestDevice()
    : m_root(test_root::DeviceRoot::empty("wince-tamrix"))
{
    m_root.makeFolder(u"\\My Flash Disk").makeFolder(u"\\Windows").makeFolder(u"\\Storage Card");
    std::filesystem::create_directories(m_root.path() / "run");
    m_root.setDeviceIni(BASELINE_DEVICE_INI);
    setProgram(PROGRAM_PATH);
    setRegistry("");
    setLibraryAnswers(standardAnswers());
}

TestDevice::TestDevice(test_root::DeviceRoot root)
    : m_root(std::move(root))
{
}

TestDevice& TestDevice::process()
{
    if (!s_processDevice)
        throw std::logic_error("no process device");
    return *s_processDevice;
}

void TestDevice::setProcessDevice(TestDevice* device)
{
    s_processDevice = device;
}

bool TestDevice::isProcessRoot() const
{
    return s_processDevice == this;
}

void TestDevice::resetToBaseline()
{
    const fs::path files = root() / "fs";
    const fs::path library = hostPath(u"\\My Flash Disk\\Orthelin\\device.dll");
    clearExcept(files, library);
    if (!fs::exists(library))
        installDeviceLibrary(u"\\My Flash Disk\\Orthelin");
    m_root.makeFolder(u"\\My Flash Disk").makeFolder(u"\\Windows").makeFolder(u"\\Storage Card");
    m_root.setDeviceIni(BASELINE_DEVICE_INI);
    setProgram(PROGRAM_PATH);
    setRegistry("");
    setLibraryAnswers(standardAnswers());
}

void TestDevice::setRegistry(std::string_view body)
{
    m_root.setRegistry("REGEDIT4\r\n\r\n" + std::string(body));
    if (isProcessRoot())
        wince::registry::reload();
}

void TestDevice::setInformation(std::string_view valueLines)
{
    setRegistry("[HKEY_LOCAL_MACHINE\\Information]\r\n" + std::string(valueLines));
}

void TestDevice::setDeviceIniSection(const std::string& section, const std::string& lines)
{
    m_root.setDeviceIniSection(section, lines);
    deviceIniChanged();
}

void TestDevice::setProgram(std::u16string_view cePath, const std::string& stem)
{
    m_root.setDeviceIniSection("programs", stem + "=" + test_root::utf8(cePath) + "\n");
    deviceIniChanged();
}

void TestDevice::deviceIniChanged()
{
    if (isProcessRoot())
        wince::system::resetMemory(); // reads device.ini again, memory model included
}

void TestDevice::installDeviceLibrary(std::u16string_view ceFolder, std::u16string_view name)
{
    std::u16string cePath(ceFolder);
    cePath += u'\\';
    cePath += name;
    m_root.install(test_root::Installed::DeviceLibrary, cePath);
}

std::string TestDevice::standardAnswers()
{
    return "[identity]\n"
           "name=FARLIN_A6110\n"
           "display_name=Farlin A6110\n"
           "hardware_version=3\n"
           "hardware_version_text=HW 3.0\n"
           "serial=00112233445566778899aabbccddeeff\n"
           "[sku]\n"
           "project_code=PX6110\n"
           "sku_id=EU01\n"
           "[features]\n"
           "hw1=1\nhw2=0\nhw3=1\nsw18=1\n"
           "[region]\n"
           "lcid=1033\nregion_version=7\n"
           "[time]\n"
           "first_use=2014-03-05 07:08:09\n"
           "[gps]\n"
           "type=3\n";
}

std::string TestDevice::currentProgramStem()
{
    std::error_code ec;
    std::string stem = fs::read_symlink("/proc/self/exe", ec).stem().string();
    for (char& c : stem) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return stem;
}

} // namespace tamrix_test
