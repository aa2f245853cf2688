// A module file's image as the host loader will lay it out: its ELF header, program
// headers and loadable segments, with the lookups that the checks of its section headers,
// dynamic section, symbols and relocations share.
#pragma once

#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "elf_image.h"

namespace wince::kernel {

// Does [offset, offset + length) lie within `size` bytes? (no overflow)
inline bool fitsWithin(uint64_t offset, uint64_t length, uint64_t size)
{
    return offset <= size && length <= size - offset;
}

// The host loader maps segments in whole pages of this size.
uint64_t loaderPageSize();

inline uint64_t pageDown(uint64_t address)
{
    return address & ~(loaderPageSize() - 1);
}

inline uint64_t pageUp(uint64_t address)
{
    return pageDown(address + loaderPageSize() - 1);
}

struct ElfImageLayout {
    uint64_t size = 0; // the file's
    const ImageReader* read = nullptr;
    ElfW(Ehdr) header {};
    std::vector<ElfW(Phdr)> segments; // every program header, in the file's order
    std::vector<ElfW(Phdr)> loads; // the loadable segments, ascending and apart
    // The dynamic symbol table's section: the loader indexes it without knowing its size.
    uint64_t symbolSectionAddress = 0;
    uint64_t symbolSectionCount = 0;

    // Reads file bytes; false when they are not all in the file.
    bool readFile(uint64_t offset, std::span<unsigned char> out) const;
    // The first program header of `type`, or null.
    const ElfW(Phdr)* segment(uint32_t type) const;
    // The loadable segment whose memory holds [address, address + length), or null.
    const ElfW(Phdr)* loadHolding(uint64_t address, uint64_t length) const;
    // Whether one loadable segment maps [address, address + length) from the file, and
    // from where.
    bool fileOffsetOf(uint64_t address, uint64_t length, uint64_t& offset) const;
    // Reads the bytes mapped at [address, address + out.size()) from the file; false
    // when no loadable segment maps them all from file bytes.
    bool readMapped(uint64_t address, std::span<unsigned char> out) const;

    template <typename T>
    bool readMapped(uint64_t address, T& out) const
    {
        return readMapped(address, std::span(reinterpret_cast<unsigned char*>(&out), sizeof out));
    }
    // `count` records at `address`; nothing is allocated for records that are not there.
    template <typename T>
    bool readMapped(uint64_t address, uint64_t count, std::vector<T>& out) const
    {
        uint64_t offset = 0;
        if (count > UINT64_MAX / sizeof(T) || !fileOffsetOf(address, count * sizeof(T), offset))
            return false;
        out.resize(count);
        return readFile(offset, std::span(reinterpret_cast<unsigned char*>(out.data()), count * sizeof(T)));
    }
    // Calls `visit` with each of `count` records at `address`, read a block at a time
    // (tables run to megabytes in a sanitizer build); the first problem it returns, or
    // `unmapped` when the records are not all mapped from the file.
    template <typename T, typename Visit>
    std::string forEachMapped(uint64_t address, uint64_t count, const char* unmapped, Visit visit) const
    {
        uint64_t offset = 0;
        if (count > UINT64_MAX / sizeof(T) || !fileOffsetOf(address, count * sizeof(T), offset))
            return unmapped;
        std::vector<T> block(std::min<uint64_t>(count, 4096));
        for (uint64_t done = 0; done < count;) {
            const uint64_t n = std::min<uint64_t>(count - done, block.size());
            if (!readFile(offset + done * sizeof(T), std::span(reinterpret_cast<unsigned char*>(block.data()), n * sizeof(T))))
                return unmapped;
            for (uint64_t i = 0; i < n; ++i)
                if (std::string problem = visit(block[i]); !problem.empty())
                    return problem;
            done += n;
        }
        return {};
    }
};

// The dynamic section's entries as the loader reads them (up to DT_NULL).
struct DynamicTable {
    std::map<int64_t, uint64_t> values; // each tag the checks read, given once
    std::vector<uint64_t> strings; // string-table offsets of the names it gives (DT_NEEDED ...)

    bool has(int64_t tag) const { return values.count(tag) != 0; }
    uint64_t at(int64_t tag) const
    {
        auto found = values.find(tag);
        return found == values.end() ? 0 : found->second;
    }
};

// Each returns why the image would harm the process that loads it, or empty. In order:
// the program headers (filling `loads`), the section headers against them, the dynamic
// section, its symbols and hash tables (giving the symbol count), its relocations.
std::string segmentsProblem(ElfImageLayout& image);
std::string sectionsProblem(ElfImageLayout& image);
std::string dynamicProblem(const ElfImageLayout& image, DynamicTable& table);
std::string symbolsProblem(const ElfImageLayout& image, const DynamicTable& table, uint64_t& symbolCount);
std::string relocationsProblem(const ElfImageLayout& image, const DynamicTable& table, uint64_t symbolCount);

} // namespace wince::kernel
