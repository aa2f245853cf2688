#include "test_device_root.h"

#include "ini_text.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test_root {

namespace fs = std::filesystem;

namespace {

// Set in the environment of this program's children: the root they adopt.
constexpr const char* OWNER_VARIABLE = "WINCE_TEST_ROOT";

std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<missing>";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string readOrEmpty(const fs::path& path)
{
    return fs::exists(path) ? readBytes(path) : std::string();
}

void writeBytes(const fs::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// The sample's own files; git's placeholder for an empty folder and the folder's notes
// are not part of the device.
void copySample(const fs::path& from, const fs::path& to)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        if (name == ".keep" || (from == fs::path(TEST_DEVICE_SAMPLE_SOURCE) && name == "README.md"))
            continue;
        if (entry.is_directory()) {
            fs::create_directories(to / name);
            copySample(entry.path(), to / name);
        } else {
            fs::copy_file(entry.path(), to / name);
        }
    }
}

const char16_t* installedPath(Installed what)
{
    switch (what) {
    case Installed::Kavren:
        return u"\\Windows\\KAVREN.dll";
    case Installed::DeviceLibrary:
        return u"\\My Flash Disk\\Orthelin\\device.dll";
    case Installed::Orthelin:
        return u"\\My Flash Disk\\Orthelin\\Orthelin.exe";
    case Installed::Vantorel:
        return u"\\My Flash Disk\\Vantorel\\Vantorel.exe";
    case Installed::Sorvane:
        return u"\\My Flash Disk\\Sorvane\\Sorvane.exe";
    }
    throw std::logic_error("unknown installed file");
}

fs::path underFs(const fs::path& root, std::u16string_view cePath)
{
    fs::path path = root / "fs";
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

} // namespace

std::string utf8(std::u16string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

fs::path installedFile(Installed what)
{
    return underFs(TEST_DEVICE_SAMPLE_ROOT, installedPath(what));
}

DeviceRoot::DeviceRoot(fs::path path, bool owner)
    : m_path(std::move(path))
    , m_owner(owner)
{
}

DeviceRoot::DeviceRoot(DeviceRoot&& other) noexcept
    : m_path(std::move(other.m_path))
    , m_owner(other.m_owner)
{
    other.m_owner = false;
}

DeviceRoot& DeviceRoot::operator=(DeviceRoot&& other) noexcept
{
    if (this != &other) {
        if (m_owner) {
            std::error_code ignored;
            fs::remove_all(m_path, ignored);
        }
        m_path = std::move(other.m_path);
        m_owner = other.m_owner;
        other.m_owner = false;
    }
    return *this;
}

DeviceRoot::~DeviceRoot()
{
    if (m_owner) {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
}

DeviceRoot DeviceRoot::made(std::string_view tag)
{
    std::string pattern = (fs::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary device root " + pattern);
    return DeviceRoot(pattern, true);
}

DeviceRoot DeviceRoot::empty(std::string_view tag)
{
    return made(tag);
}

DeviceRoot DeviceRoot::sample(std::string_view tag)
{
    DeviceRoot root = made(tag);
    copySample(TEST_DEVICE_SAMPLE_SOURCE, root.m_path);
    fs::create_directories(root.m_path / "run");
    return root;
}

DeviceRoot DeviceRoot::adopt(fs::path folder)
{
    return DeviceRoot(std::move(folder), false);
}

DeviceRoot DeviceRoot::forThisProgram(const std::function<DeviceRoot()>& make)
{
    if (const char* inherited = std::getenv(OWNER_VARIABLE)) {
        DeviceRoot root = adopt(inherited);
        root.useForThisProcess();
        return root;
    }
    DeviceRoot root = make();
    setenv(OWNER_VARIABLE, root.m_path.c_str(), 1);
    root.useForThisProcess();
    return root;
}

fs::path DeviceRoot::hostPath(std::u16string_view cePath) const
{
    return underFs(m_path, cePath);
}

DeviceRoot& DeviceRoot::editRootFile(const char* name, const std::function<std::string(std::string_view)>& edit)
{
    writeBytes(m_path / name, edit(readOrEmpty(m_path / name)));
    return *this;
}

DeviceRoot& DeviceRoot::setRegistry(std::string_view text)
{
    return writeRootFile("registry.reg", text);
}

DeviceRoot& DeviceRoot::setRegistryValue(std::string_view key, std::string_view name, std::string_view data)
{
    const std::string quoted = "\"" + std::string(name) + "\"";
    return editRootFile("registry.reg", [&](std::string_view text) {
        return withLine(text.empty() ? "REGEDIT4\n" : text, key, quoted, quoted + "=" + std::string(data));
    });
}

DeviceRoot& DeviceRoot::setDeviceIni(std::string_view text)
{
    return writeRootFile("device.ini", text);
}

DeviceRoot& DeviceRoot::setDeviceIniValue(std::string_view section, std::string_view key, std::string_view value)
{
    return editRootFile("device.ini", [&](std::string_view text) {
        return withLine(text, section, key, std::string(key) + "=" + std::string(value));
    });
}

DeviceRoot& DeviceRoot::setDeviceIniSection(std::string_view section, std::string_view lines)
{
    return editRootFile("device.ini", [&](std::string_view text) { return withSection(text, section, lines); });
}

DeviceRoot& DeviceRoot::setLibraryAnswers(std::string_view text)
{
    return writeRootFile("device_library.ini", text);
}

DeviceRoot& DeviceRoot::setLibraryAnswer(std::string_view section, std::string_view key, std::string_view value)
{
    return editRootFile("device_library.ini", [&](std::string_view text) {
        return withLine(text, section, key, std::string(key) + "=" + std::string(value));
    });
}

DeviceRoot& DeviceRoot::setWorld(std::string_view text)
{
    return writeRootFile("bluetooth.world", text);
}

DeviceRoot& DeviceRoot::setWorldValue(std::string_view section, std::string_view key, std::string_view value)
{
    return editRootFile("bluetooth.world", [&](std::string_view text) {
        return withLine(text, section, key, std::string(key) + " = " + std::string(value));
    });
}

DeviceRoot& DeviceRoot::makeFolder(std::u16string_view cePath)
{
    fs::create_directories(hostPath(cePath));
    return *this;
}

DeviceRoot& DeviceRoot::writeFile(std::u16string_view cePath, std::string_view bytes)
{
    const fs::path path = hostPath(cePath);
    fs::create_directories(path.parent_path());
    writeBytes(path, bytes);
    return *this;
}

DeviceRoot& DeviceRoot::copyFile(const fs::path& hostFile, std::u16string_view cePath)
{
    const fs::path target = hostPath(cePath);
    fs::create_directories(target.parent_path());
    fs::path work = target;
    work += ".new";
    fs::copy_file(hostFile, work, fs::copy_options::overwrite_existing);
    fs::rename(work, target);
    return *this;
}

DeviceRoot& DeviceRoot::install(Installed what)
{
    return install(what, installedPath(what));
}

DeviceRoot& DeviceRoot::install(Installed what, std::u16string_view cePath)
{
    return copyFile(installedFile(what), cePath);
}

DeviceRoot& DeviceRoot::remove(std::u16string_view cePath)
{
    std::error_code ignored;
    fs::remove_all(hostPath(cePath), ignored);
    return *this;
}

bool DeviceRoot::exists(std::u16string_view cePath) const
{
    return fs::exists(hostPath(cePath));
}

std::string DeviceRoot::readFile(std::u16string_view cePath) const
{
    return readBytes(hostPath(cePath));
}

DeviceRoot& DeviceRoot::writeRootFile(const fs::path& relative, std::string_view bytes)
{
    fs::create_directories((m_path / relative).parent_path());
    writeBytes(m_path / relative, bytes);
    return *this;
}

std::string DeviceRoot::readRootFile(const fs::path& relative) const
{
    return readBytes(m_path / relative);
}

void DeviceRoot::useForThisProcess() const
{
    setenv("WINCE_ROOT", m_path.c_str(), 1);
}

std::string DeviceRoot::environmentEntry() const
{
    return "WINCE_ROOT=" + m_path.string();
}

} // namespace test_root
