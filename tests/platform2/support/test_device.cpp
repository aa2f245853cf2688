#include "test_device.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <unistd.h>

#include <windows.h>
#include <wince/system.h>

namespace plat2 {

namespace fs = std::filesystem;

namespace {

TestDevice* s_processDevice = nullptr;

std::string utf8(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

const char* const DEFAULT_SECTIONS[][2] = {
    { "platform", "type=PocketPC\nansi_code_page=1252\n" },
    { "memory", "total_phys=67108864\navail_phys=41943040\ntotal_virtual=33554432\navail_virtual=25165824\n"
                "store_pages=4096\nram_pages=12288\npage_size=4096\nstore_used=2097152\n" },
    { "volumes", "My Flash Disk=268435456,134217728\nStorage Card=104857600,52428800\n" },
};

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
{
    char pattern[] = "/tmp/wince-plat2-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made)
        throw std::runtime_error("cannot make a temporary device root");
    m_root = made;
    m_owner = true;
    fs::create_directories(m_root / "fs" / "My Flash Disk");
    fs::create_directories(m_root / "fs" / "Windows");
    fs::create_directories(m_root / "fs" / "Storage Card");
    fs::create_directories(m_root / "run");
    for (const auto& section : DEFAULT_SECTIONS)
        m_deviceIni[section[0]] = section[1];
    m_deviceIni["programs"] = currentProgramStem() + "=\\My Flash Disk\\Orthelin\\Orthelin.exe\n";
    writeDeviceIni();
    setRegistry("");
    setLibraryAnswers(standardAnswers());
}

TestDevice::TestDevice(fs::path root)
    : m_root(std::move(root))
{
    for (const auto& section : DEFAULT_SECTIONS)
        m_deviceIni[section[0]] = section[1];
    m_deviceIni["programs"] = currentProgramStem() + "=\\My Flash Disk\\Orthelin\\Orthelin.exe\n";
}

TestDevice::~TestDevice()
{
    if (m_owner) {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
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
    const fs::path files = m_root / "fs";
    const fs::path library = files / "My Flash Disk" / "Orthelin" / "device.dll";
    clearExcept(files, library);
    if (!fs::exists(library))
        installDeviceLibrary(u"\\My Flash Disk\\Orthelin");
    fs::create_directories(files / "My Flash Disk");
    fs::create_directories(files / "Windows");
    fs::create_directories(files / "Storage Card");
    m_deviceIni.clear();
    for (const auto& section : DEFAULT_SECTIONS)
        m_deviceIni[section[0]] = section[1];
    m_deviceIni["programs"] = currentProgramStem() + "=\\My Flash Disk\\Orthelin\\Orthelin.exe\n";
    writeDeviceIni();
    setRegistry("");
    setLibraryAnswers(standardAnswers());
}

fs::path TestDevice::hostPath(std::u16string_view cePath) const
{
    fs::path path = m_root / "fs";
    size_t start = 0;
    while (start <= cePath.size()) {
        size_t end = cePath.find(u'\\', start);
        if (end == std::u16string_view::npos)
            end = cePath.size();
        if (end > start)
            path /= utf8(cePath.substr(start, end - start));
        start = end + 1;
    }
    return path;
}

void TestDevice::writeFile(std::u16string_view cePath, std::string_view bytes)
{
    const fs::path path = hostPath(cePath);
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TestDevice::readFile(std::u16string_view cePath) const
{
    std::ifstream in(hostPath(cePath), std::ios::binary);
    if (!in)
        return "<missing>";
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool TestDevice::exists(std::u16string_view cePath) const
{
    return fs::exists(hostPath(cePath));
}

void TestDevice::remove(std::u16string_view cePath)
{
    std::error_code ignored;
    fs::remove_all(hostPath(cePath), ignored);
}

void TestDevice::makeFolder(std::u16string_view cePath)
{
    fs::create_directories(hostPath(cePath));
}

void TestDevice::setRegistry(std::string_view body)
{
    std::ofstream(m_root / "registry.reg", std::ios::binary | std::ios::trunc) << "REGEDIT4\r\n\r\n" << body;
    if (isProcessRoot())
        wince::registry::reload();
}

void TestDevice::setInformation(std::string_view valueLines)
{
    setRegistry("[HKEY_LOCAL_MACHINE\\Information]\r\n" + std::string(valueLines));
}

void TestDevice::setDeviceIniSection(const std::string& section, const std::string& lines)
{
    m_deviceIni[section] = lines;
    writeDeviceIni();
}

void TestDevice::setProgram(std::u16string_view cePath, const std::string& stem)
{
    m_deviceIni["programs"] = stem + "=" + utf8(cePath) + "\n";
    writeDeviceIni();
}

void TestDevice::writeDeviceIni()
{
    std::ofstream out(m_root / "device.ini", std::ios::binary | std::ios::trunc);
    for (const auto& [section, lines] : m_deviceIni)
        out << "[" << section << "]\n" << lines;
    out.close();
    if (isProcessRoot())
        wince::system::resetMemory(); // reads device.ini again, memory model included
}

void TestDevice::installDeviceLibrary(std::u16string_view ceFolder, std::u16string_view name)
{
    const fs::path folder = hostPath(ceFolder);
    fs::create_directories(folder);
    // A new file, never rewritten in place: a loaded copy stays intact.
    const fs::path target = folder / utf8(name);
    const fs::path work = folder / (utf8(name) + ".new");
    fs::copy_file(deviceLibraryFile(), work, fs::copy_options::overwrite_existing);
    fs::rename(work, target);
}

void TestDevice::setLibraryAnswers(std::string_view ini)
{
    std::ofstream(m_root / "device_library.ini", std::ios::binary | std::ios::trunc) << ini;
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

std::string deviceLibraryFile()
{
    return DEVICE_LIBRARY_FILE;
}

} // namespace plat2
