// LoadLibraryW on files that are no loadable image: cut short (an interrupted copy), a
// segment placed past the end, empty, a FIFO, a folder. Each fails with an error and a
// debug line; the host loader never maps them, so the process lives on.
#include <windows.h>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <wince/debug.h>

#include "modules_test_root.h"

namespace {

namespace fs = std::filesystem;

std::string goodImage()
{
    std::ifstream in(TEST_MODULE_WINDOWS, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

ElfW(Ehdr) headerOf(const std::string& image)
{
    ElfW(Ehdr) header;
    std::memcpy(&header, image.data(), sizeof header);
    return header;
}

ElfW(Phdr) segmentOf(const std::string& image, size_t index)
{
    ElfW(Phdr) segment;
    std::memcpy(&segment, image.data() + headerOf(image).e_phoff + index * sizeof segment, sizeof segment);
    return segment;
}

// The program-header indexes of the loadable segments that hold file bytes.
std::vector<size_t> loadableSegments(const std::string& image)
{
    std::vector<size_t> found;
    for (size_t i = 0; i < headerOf(image).e_phnum; ++i)
        if (segmentOf(image, i).p_type == PT_LOAD && segmentOf(image, i).p_filesz > 0)
            found.push_back(i);
    return found;
}

enum class Kind { Image, Fifo, Folder };

struct BrokenImage {
    const char* what;
    Kind kind;
    std::string (*make)(const std::string& good); // the bytes, for Kind::Image
    DWORD error;
    const char* line; // what the debug line says after "wince: LoadLibraryW(<name>): "
};

void PrintTo(const BrokenImage& c, std::ostream* out)
{
    *out << c.what;
}

const BrokenImage kBrokenImages[] = {
    { "CutInsideTheHeader", Kind::Image, [](const std::string& good) { return good.substr(0, 40); }, ERROR_BAD_EXE_FORMAT,
        "\\My Flash Disk\\App\\CutInsideTheHeader.dll: cut short inside its ELF header" },
    { "CutInsideTheProgramHeaders", Kind::Image,
        [](const std::string& good) {
            ElfW(Ehdr) header = headerOf(good);
            return good.substr(0, header.e_phoff + header.e_phnum * sizeof(ElfW(Phdr)) - 8);
        },
        ERROR_BAD_EXE_FORMAT, "\\My Flash Disk\\App\\CutInsideTheProgramHeaders.dll: cut short inside its program headers" },
    // The code cut in the middle: the data after it would be mapped from past the end.
    { "CutInsideALoadableSegment", Kind::Image,
        [](const std::string& good) {
            ElfW(Phdr) code = segmentOf(good, loadableSegments(good).at(1));
            return good.substr(0, code.p_offset + code.p_filesz / 2);
        },
        ERROR_BAD_EXE_FORMAT, "\\My Flash Disk\\App\\CutInsideALoadableSegment.dll: cut short inside loadable segment 2" },
    // The file whole, but its last segment said to lie 64 KB-aligned beyond its end.
    { "SegmentOffsetPastTheEnd", Kind::Image,
        [](const std::string& good) {
            std::string image = good;
            size_t index = loadableSegments(good).back();
            ElfW(Phdr) last = segmentOf(good, index);
            last.p_offset += (good.size() + 0xFFFF) & ~size_t { 0xFFFF };
            std::memcpy(image.data() + headerOf(good).e_phoff + index * sizeof last, &last, sizeof last);
            return image;
        },
        ERROR_BAD_EXE_FORMAT, "lies past the end of the file" },
    { "CutInsideTheSectionHeaders", Kind::Image,
        [](const std::string& good) { return good.substr(0, headerOf(good).e_shoff + 10); }, ERROR_BAD_EXE_FORMAT,
        "\\My Flash Disk\\App\\CutInsideTheSectionHeaders.dll: cut short inside its section headers" },
    { "EmptyFile", Kind::Image, [](const std::string&) { return std::string(); }, ERROR_BAD_EXE_FORMAT,
        "\\My Flash Disk\\App\\EmptyFile.dll: the file is empty" },
    { "Fifo", Kind::Fifo, nullptr, ERROR_BAD_EXE_FORMAT, "\\My Flash Disk\\App\\Fifo.dll: not a regular file" },
    // The search passes a folder over; with nothing after it the module is not found.
    { "Folder", Kind::Folder, nullptr, ERROR_MOD_NOT_FOUND, "\\Windows\\Folder.dll is a folder, not a module" },
};

class BrokenImages : public ::testing::TestWithParam<BrokenImage> {
protected:
    void SetUp() override { wince::debug::clear(); }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove(m_made, ignored);
    }

    // Lays the case out as "<what>.dll", in the program's folder (a folder in \Windows, so
    // that the search comes to its end).
    void layOut(const BrokenImage& c)
    {
        const std::string file = std::string(c.what) + ".dll";
        m_made = modtest::root() / "fs" / (c.kind == Kind::Folder ? "Windows" : "My Flash Disk/App") / file;
        if (c.kind == Kind::Fifo)
            ASSERT_EQ(mkfifo(m_made.c_str(), 0644), 0) << std::strerror(errno);
        else if (c.kind == Kind::Folder)
            ASSERT_TRUE(fs::create_directory(m_made));
        else
            std::ofstream(m_made, std::ios::binary) << c.make(goodImage());
    }

    fs::path m_made;
};

TEST_P(BrokenImages, FailWithTheirErrorAndADebugLine)
{
    const BrokenImage& c = GetParam();
    layOut(c);
    std::u16string name(c.what, c.what + std::strlen(c.what));
    // A load that blocked (on the FIFO) would hang the test: it runs on a thread of its own.
    auto load = std::async(std::launch::async, [&] {
        SetLastError(0);
        HMODULE module = LoadLibraryW(name.c_str());
        return std::make_pair(module, GetLastError());
    });
    if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        if (c.kind == Kind::Fifo)
            ::close(::open(m_made.c_str(), O_WRONLY | O_NONBLOCK)); // lets the load go
        FAIL() << "LoadLibraryW did not return";
    }
    auto [module, error] = load.get();
    EXPECT_EQ(module, nullptr);
    EXPECT_EQ(error, c.error);
    const std::string expected = "wince: LoadLibraryW(" + std::string(c.what) + "): ";
    std::string text;
    for (char16_t u : wince::debug::text())
        text += u < 0x80 ? static_cast<char>(u) : '?';
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_NE(text.find(c.line), std::string::npos) << text;

    // The loader goes on working.
    HMODULE good = LoadLibraryW(u"OnlyWin.dll");
    EXPECT_NE(good, nullptr);
    EXPECT_TRUE(FreeLibrary(good));
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenImages, ::testing::ValuesIn(kBrokenImages), ::testing::PrintToStringParamName());

// The host loader knows a module by the descriptor it was opened through. A library that
// stays mapped after its FreeLibrary (here one the test itself holds) keeps that name, so
// the number must never come to stand for another file.
TEST(ModuleNames, ALibraryStillMappedKeepsItsDescriptorFromOtherModules)
{
    const std::string host = (modtest::root() / "fs" / "Windows" / "OnlyWin.dll").string();
    void* held = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(held, nullptr) << dlerror();
    auto origin = [](HMODULE module) {
        auto entry = reinterpret_cast<int (*)()>(GetProcAddressW(module, u"ModuleOrigin"));
        return entry ? entry() : -1;
    };
    for (int round = 0; round < 3; ++round) {
        HMODULE windows = LoadLibraryW(u"OnlyWin.dll");
        ASSERT_NE(windows, nullptr);
        EXPECT_EQ(origin(windows), 2);
        EXPECT_TRUE(FreeLibrary(windows));

        HMODULE program = LoadLibraryW(u"\\My Flash Disk\\App\\Shared.dll");
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(origin(program), 1) << "round " << round;
        EXPECT_TRUE(FreeLibrary(program));
    }
    dlclose(held);
}

} // namespace
