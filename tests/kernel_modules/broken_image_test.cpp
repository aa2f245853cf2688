// LoadLibraryW on files that are no loadable image: cut short (an interrupted copy), a
// segment placed past the end, a dynamic section the loader would trust to its harm,
// no section headers, empty, a FIFO, a folder. Each fails with an error and a debug
// line; the host loader never maps them, so the process lives on.
#include <windows.h>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <stdexcept>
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

// Where the file holds a mapped address.
size_t fileOffsetOf(const std::string& image, uint64_t address)
{
    for (size_t i = 0; i < headerOf(image).e_phnum; ++i) {
        ElfW(Phdr) segment = segmentOf(image, i);
        if (segment.p_type == PT_LOAD && address >= segment.p_vaddr && address - segment.p_vaddr < segment.p_filesz)
            return segment.p_offset + (address - segment.p_vaddr);
    }
    throw std::runtime_error("the address is not mapped from the file");
}

// The file offsets of the dynamic section's entries with `tag`.
std::vector<size_t> dynamicEntries(const std::string& image, int64_t tag)
{
    std::vector<size_t> found;
    for (size_t i = 0; i < headerOf(image).e_phnum; ++i) {
        ElfW(Phdr) segment = segmentOf(image, i);
        for (size_t at = segment.p_offset; segment.p_type == PT_DYNAMIC && at < segment.p_offset + segment.p_filesz;
             at += sizeof(ElfW(Dyn))) {
            ElfW(Dyn) entry;
            std::memcpy(&entry, image.data() + at, sizeof entry);
            if (entry.d_tag == tag)
                found.push_back(at);
        }
    }
    if (found.empty())
        throw std::runtime_error("the dynamic section has no such entry");
    return found;
}

uint64_t dynamicValue(const std::string& image, int64_t tag)
{
    ElfW(Dyn) entry;
    std::memcpy(&entry, image.data() + dynamicEntries(image, tag).front(), sizeof entry);
    return entry.d_un.d_val;
}

// The dynamic symbol `name`'s file offset.
size_t dynamicSymbol(const std::string& image, const std::string& name)
{
    const size_t strings = fileOffsetOf(image, dynamicValue(image, DT_STRTAB));
    for (size_t at = fileOffsetOf(image, dynamicValue(image, DT_SYMTAB)); at < strings; at += sizeof(ElfW(Sym))) {
        ElfW(Sym) symbol;
        std::memcpy(&symbol, image.data() + at, sizeof symbol);
        if (image.compare(strings + symbol.st_name, name.size() + 1, name.c_str(), name.size() + 1) == 0)
            return at;
    }
    throw std::runtime_error("no such dynamic symbol");
}

template <typename T>
void put(std::string& image, size_t offset, const T& value)
{
    std::memcpy(image.data() + offset, &value, sizeof value);
}

// A tag the loader passes over.
constexpr ElfW(Sxword) kMeaninglessTag = DT_LOOS;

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
    // The dynamic section's end and the linker's spare entries after it given a tag of no
    // meaning: the loader would read on past the section.
    { "DynamicSectionWithoutEnd", Kind::Image,
        [](const std::string& good) {
            std::string image = good;
            for (size_t at : dynamicEntries(good, DT_NULL))
                put(image, at + offsetof(ElfW(Dyn), d_tag), kMeaninglessTag);
            return image;
        },
        ERROR_BAD_EXE_FORMAT, "\\My Flash Disk\\App\\DynamicSectionWithoutEnd.dll: its dynamic section has no end" },
    // The loader takes the size of a relocation entry for granted once there are relocations.
    { "RelocationsWithoutEntrySize", Kind::Image,
        [](const std::string& good) {
            std::string image = good;
            put(image, dynamicEntries(good, DT_RELAENT).front() + offsetof(ElfW(Dyn), d_tag), kMeaninglessTag);
            return image;
        },
        ERROR_BAD_EXE_FORMAT, "\\My Flash Disk\\App\\RelocationsWithoutEntrySize.dll: relocations without their size" },
    // The first relocation made to write into the code, which is mapped read-only.
    { "RelocationIntoTheCode", Kind::Image,
        [](const std::string& good) {
            std::string image = good;
            const size_t first = fileOffsetOf(good, dynamicValue(good, DT_RELA));
            put(image, first + offsetof(ElfW(Rela), r_offset), static_cast<ElfW(Addr)>(dynamicValue(good, DT_INIT)));
            return image;
        },
        ERROR_BAD_EXE_FORMAT,
        "\\My Flash Disk\\App\\RelocationIntoTheCode.dll: a relocation writes outside its writable segments" },
    // An export whose address lies past every segment: GetProcAddressW would hand it out.
    { "ExportOutsideTheCode", Kind::Image,
        [](const std::string& good) {
            std::string image = good;
            put(image, dynamicSymbol(good, "ModuleOrigin") + offsetof(ElfW(Sym), st_value), ElfW(Addr) { 0x40000000 });
            return image;
        },
        ERROR_BAD_EXE_FORMAT, "\\My Flash Disk\\App\\ExportOutsideTheCode.dll: a function outside its executable segments" },
    // Without section headers its segments cannot be checked against them.
    { "WithoutSectionHeaders", Kind::Image,
        [](const std::string& good) {
            std::string image = good;
            put(image, offsetof(ElfW(Ehdr), e_shoff), ElfW(Off) { 0 });
            put(image, offsetof(ElfW(Ehdr), e_shnum), ElfW(Half) { 0 });
            put(image, offsetof(ElfW(Ehdr), e_shstrndx), ElfW(Half) { 0 });
            return image;
        },
        ERROR_BAD_EXE_FORMAT,
        "\\My Flash Disk\\App\\WithoutSectionHeaders.dll: no section headers to check its segments against" },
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
