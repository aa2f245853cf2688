// The relocations, which the loader applies without a look at where they write: each
// writes inside a writable segment (any loadable one for a library that relocates its
// text), names a symbol the table has, and an indirect function's resolver, which the
// loader calls, lies in an executable segment.
#include "elf_host.h"
#include "elf_image_layout.h"

namespace wince::kernel {

namespace {

using Relocation = std::conditional_t<elf_host::kRelocationsHaveAddends, ElfW(Rela), ElfW(Rel)>;

class Targets {
public:
    Targets(const ElfImageLayout& image, const DynamicTable& table)
        : m_image(image)
        , m_anySegment(table.has(DT_TEXTREL) || (table.at(DT_FLAGS) & DF_TEXTREL) != 0)
    {
    }

    bool writable(uint64_t address) const
    {
        const ElfW(Phdr)* load = m_image.loadHolding(address, sizeof(ElfW(Addr)));
        return load && (m_anySegment || (load->p_flags & PF_W) != 0);
    }

private:
    const ElfImageLayout& m_image;
    bool m_anySegment;
};

std::string relocationProblem(const ElfImageLayout& image, const Targets& targets, const Relocation& relocation,
    uint64_t symbolCount)
{
    if (!targets.writable(relocation.r_offset))
        return "a relocation writes outside its writable segments";
    const uint64_t symbol = elf_host::relocationSymbol(relocation.r_info);
    if (symbol != 0 && symbol >= symbolCount)
        return "a relocation names a symbol it does not have";
    const uint32_t type = elf_host::relocationType(relocation.r_info);
    if (type == elf_host::kCopyRelocation)
        return "a copy relocation, which only programs have";
    if (type == elf_host::kIndirectRelocation) {
        ElfW(Addr) resolver = 0;
        if constexpr (elf_host::kRelocationsHaveAddends)
            resolver = static_cast<ElfW(Addr)>(relocation.r_addend);
        else if (!image.readMapped(relocation.r_offset, resolver))
            return "an indirect function outside its executable segments";
        const ElfW(Phdr)* load = image.loadHolding(resolver, 1);
        if (!load || (load->p_flags & PF_X) == 0)
            return "an indirect function outside its executable segments";
    }
    return {};
}

#ifdef DT_RELR
// Packed relative relocations: an address, then bitmaps of the words that follow it.
std::string packedProblem(const ElfImageLayout& image, const Targets& targets, uint64_t address, uint64_t size)
{
    constexpr uint64_t kWord = sizeof(ElfW(Addr));
    constexpr unsigned kBits = 8 * sizeof(ElfW(Relr));
    if (size % sizeof(ElfW(Relr)) != 0)
        return "its relocations are not mapped from the file";
    uint64_t next = 0;
    bool based = false;
    return image.forEachMapped<ElfW(Relr)>(address, size / sizeof(ElfW(Relr)), "its relocations are not mapped from the file",
        [&](ElfW(Relr) entry) -> std::string {
            if ((entry & 1) == 0) {
                if (!targets.writable(entry))
                    return "a relocation writes outside its writable segments";
                next = entry + kWord;
                based = true;
                return {};
            }
            if (!based)
                return "its packed relocations begin without an address";
            for (unsigned bit = 1; bit < kBits; ++bit)
                if (((entry >> bit) & 1) != 0 && !targets.writable(next + (bit - 1) * kWord))
                    return "a relocation writes outside its writable segments";
            next += (kBits - 1) * kWord;
            return {};
        });
}
#endif

} // namespace

std::string relocationsProblem(const ElfImageLayout& image, const DynamicTable& table, uint64_t symbolCount)
{
    const Targets targets(image, table);
    const std::pair<int64_t, int64_t> tables[] = { { elf_host::kRelocationTable, elf_host::kRelocationTableSize },
        { DT_JMPREL, DT_PLTRELSZ } };
    for (auto [start, size] : tables) {
        if (!table.has(start))
            continue;
        if (table.at(size) % sizeof(Relocation) != 0)
            return "its relocations are not mapped from the file";
        std::string problem = image.forEachMapped<Relocation>(table.at(start), table.at(size) / sizeof(Relocation),
            "its relocations are not mapped from the file",
            [&](const Relocation& relocation) { return relocationProblem(image, targets, relocation, symbolCount); });
        if (!problem.empty())
            return problem;
    }
#ifdef DT_RELR
    if (table.has(DT_RELR))
        return packedProblem(image, targets, table.at(DT_RELR), table.at(DT_RELRSZ));
#endif
    return {};
}

} // namespace wince::kernel
