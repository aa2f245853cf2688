// Lays out a temporary device root and points WINCE_ROOT at it before the platform first
// reads it, then runs the tests.
#include "files_fixture.h"

#include <fstream>
#include <sstream>
#include <root_environment.h>
#include <wince/fault.h>

namespace files_test {

namespace {
std::filesystem::path g_root;

const char* const kDeviceIni = R"([platform]
ansi_code_page=1252

[memory]
store_pages=4096
page_size=4096

[volumes]
My Flash Disk=1073741824,805306368
Storage Card=4294967296, 3221225472
Broken Card=12345
Away Card=1000,500

[time]
bias_minutes=-60
)";
} // namespace

const std::filesystem::path& deviceRoot()
{
    return g_root;
}

std::string hostRead(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<missing>";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void hostWrite(const std::filesystem::path& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

void FilesTest::SetUp()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_folder = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : m_folder)
        if (c == '/')
            c = '_';
    std::filesystem::remove_all(host());
    std::filesystem::create_directories(host());
}

void FilesTest::TearDown()
{
    wince::fault::clear();
    std::error_code ec;
    std::filesystem::permissions(host(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
}

std::u16string FilesTest::ce(std::u16string_view name) const
{
    std::u16string path = u"\\My Flash Disk\\";
    for (char c : m_folder)
        path += static_cast<char16_t>(c);
    if (!name.empty()) {
        path += u'\\';
        path += name;
    }
    return path;
}

std::filesystem::path FilesTest::host(const std::string& name) const
{
    auto folder = fsRoot() / "My Flash Disk" / m_folder;
    return name.empty() ? folder : folder / name;
}

HANDLE FilesTest::open(std::u16string_view name, DWORD access, DWORD share, DWORD disposition, DWORD flags) const
{
    return CreateFileW(ce(name).c_str(), access, share, nullptr, disposition, flags, nullptr);
}

} // namespace files_test

int main(int argc, char** argv)
{
    // Laid out from empty: the conformance tables pin every volume and folder of the root.
    return test_root::runTests(argc, argv, [] {
        test_root::DeviceRoot made = test_root::DeviceRoot::empty("wince_files");
        for (const char16_t* folder : { u"\\My Flash Disk", u"\\Windows", u"\\Storage Card", u"\\Broken Card" })
            made.makeFolder(folder);
        made.setRegistry("REGEDIT4\r\n\r\n").setDeviceIni(files_test::kDeviceIni).writeRootFile("secret.txt", "outside fs");
        return made;
    }, [](test_root::DeviceRoot& root) { files_test::g_root = root.path(); });
}
