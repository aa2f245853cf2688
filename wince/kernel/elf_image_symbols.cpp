// The symbol table and what the loader walks to search it: the hash tables (whose bucket
// counts it divides by and whose chains it follows), the version tables (followed by
// their next-offsets to the last), and each symbol's value where the loader calls or
// copies it.
#include <algorithm>

#include "elf_image_layout.h"

namespace wince::kernel {

namespace {

bool isPowerOfTwo(uint64_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

std::string hashProblem(const ElfImageLayout& image, uint64_t address, uint64_t& symbolCount)
{
    uint32_t head[2];
    if (!image.readMapped(address, head))
        return "its hash table is not mapped from the file";
    const uint32_t buckets = head[0];
    const uint32_t chains = head[1];
    std::vector<uint32_t> words;
    if (buckets == 0 || !image.readMapped(address + sizeof head, uint64_t { buckets } + chains, words))
        return "its hash table is not mapped from the file";
    // Each symbol is on one chain once: a chain that leaves the table or comes round again
    // would send the loader's search astray.
    std::vector<bool> seen(chains);
    for (uint32_t b = 0; b < buckets; ++b) {
        for (uint32_t i = words[b]; i != 0; i = words[buckets + i]) {
            if (i >= chains || seen[i])
                return "its hash table's chains are broken";
            seen[i] = true;
        }
    }
    symbolCount = std::max<uint64_t>(symbolCount, chains);
    return {};
}

// The chain words of a GNU hash table, read a block at a time.
class ChainWords {
public:
    ChainWords(const ElfImageLayout& image, uint64_t address)
        : m_image(image)
        , m_address(address)
    {
    }

    bool at(uint64_t index, uint32_t& word)
    {
        if (index < m_first || index - m_first >= m_block.size()) {
            m_first = index;
            if (!m_image.readMapped(m_address + index * sizeof word, kBlock, m_block)
                && !m_image.readMapped(m_address + index * sizeof word, 1, m_block))
                return false;
        }
        word = m_block[index - m_first];
        return true;
    }

private:
    static constexpr uint64_t kBlock = 1024;
    const ElfImageLayout& m_image;
    uint64_t m_address;
    uint64_t m_first = 0;
    std::vector<uint32_t> m_block;
};

std::string gnuHashProblem(const ElfImageLayout& image, uint64_t address, uint64_t& symbolCount)
{
    uint32_t head[4];
    if (!image.readMapped(address, head))
        return "its GNU hash table is not mapped from the file";
    const uint32_t bucketCount = head[0];
    const uint32_t firstSymbol = head[1];
    const uint32_t filterWords = head[2];
    const uint32_t filterShift = head[3];
    // The loader divides by the bucket count and masks with the filter's size.
    if (bucketCount == 0 || !isPowerOfTwo(filterWords) || filterShift >= 32)
        return "its GNU hash table is broken";
    const uint64_t filter = address + sizeof head;
    uint64_t offset = 0;
    if (!image.fileOffsetOf(filter, uint64_t { filterWords } * sizeof(ElfW(Addr)), offset))
        return "its GNU hash table is not mapped from the file";
    std::vector<uint32_t> buckets;
    const uint64_t bucketsAt = filter + uint64_t { filterWords } * sizeof(ElfW(Addr));
    if (!image.readMapped(bucketsAt, bucketCount, buckets))
        return "its GNU hash table is not mapped from the file";

    // A chain runs from its bucket's first symbol to the first word with its low bit set.
    std::sort(buckets.begin(), buckets.end());
    ChainWords chain(image, bucketsAt + uint64_t { bucketCount } * sizeof(uint32_t));
    uint64_t runEnd = 0;
    bool walked = false;
    symbolCount = std::max<uint64_t>(symbolCount, firstSymbol);
    for (uint32_t start : buckets) {
        if (start == 0)
            continue;
        if (start < firstSymbol)
            return "its GNU hash table's chains are broken";
        if (walked && start <= runEnd)
            continue; // inside the run already walked: it ends where that one does
        uint64_t index = start;
        for (uint32_t word = 0;; ++index) {
            if (!chain.at(index - firstSymbol, word))
                return "its GNU hash table's chains are broken";
            if (word & 1)
                break;
        }
        runEnd = index;
        walked = true;
        symbolCount = std::max<uint64_t>(symbolCount, index + 1);
    }
    return {};
}

// Walks the version needs and definitions to their ends; the highest version index.
std::string versionsProblem(const ElfImageLayout& image, const DynamicTable& table, uint64_t& highest)
{
    const uint64_t stringsSize = table.at(DT_STRSZ);
    if (table.has(DT_VERNEED)) {
        uint64_t records = 0;
        for (uint64_t address = table.at(DT_VERNEED);;) {
            ElfW(Verneed) need;
            if (!image.readMapped(address, need) || need.vn_version != VER_NEED_CURRENT || need.vn_file >= stringsSize)
                return "its version needs are broken";
            for (uint64_t at = address + need.vn_aux;;) {
                ElfW(Vernaux) entry;
                if (!image.readMapped(at, entry) || entry.vna_name >= stringsSize)
                    return "its version needs are broken";
                highest = std::max<uint64_t>(highest, entry.vna_other & 0x7fff);
                if (entry.vna_next == 0)
                    break;
                if (entry.vna_next < sizeof entry)
                    return "its version needs are broken";
                at += entry.vna_next;
            }
            ++records;
            if (need.vn_next == 0)
                break;
            if (need.vn_next < sizeof need)
                return "its version needs are broken";
            address += need.vn_next;
        }
        if (table.has(DT_VERNEEDNUM) && records != table.at(DT_VERNEEDNUM))
            return "its version needs are broken";
    }
    if (table.has(DT_VERDEF)) {
        uint64_t records = 0;
        for (uint64_t address = table.at(DT_VERDEF);;) {
            ElfW(Verdef) definition;
            if (!image.readMapped(address, definition) || definition.vd_version != VER_DEF_CURRENT)
                return "its version definitions are broken";
            highest = std::max<uint64_t>(highest, definition.vd_ndx & 0x7fff);
            // The loader reads the first name even of a definition that claims none.
            uint64_t at = address + definition.vd_aux;
            for (unsigned n = 0; n < std::max<unsigned>(definition.vd_cnt, 1); ++n) {
                ElfW(Verdaux) name;
                if (!image.readMapped(at, name) || name.vda_name >= stringsSize)
                    return "its version definitions are broken";
                if (name.vda_next == 0)
                    break;
                if (name.vda_next < sizeof name)
                    return "its version definitions are broken";
                at += name.vda_next;
            }
            ++records;
            if (definition.vd_next == 0)
                break;
            if (definition.vd_next < sizeof definition)
                return "its version definitions are broken";
            address += definition.vd_next;
        }
        if (table.has(DT_VERDEFNUM) && records != table.at(DT_VERDEFNUM))
            return "its version definitions are broken";
    }
    return {};
}

std::string symbolProblem(const ElfImageLayout& image, const ElfW(Sym)& symbol, uint64_t stringsSize)
{
    if (symbol.st_name >= stringsSize)
        return "a symbol's name lies past the end of its string table";
    if (symbol.st_shndx == SHN_UNDEF || symbol.st_shndx >= SHN_LORESERVE)
        return {};
    switch (ELF64_ST_TYPE(symbol.st_info)) { // the same for both classes
    case STT_TLS: {
        const ElfW(Phdr)* tls = image.segment(PT_TLS);
        if (!tls || !fitsWithin(symbol.st_value, symbol.st_size, tls->p_memsz))
            return "a thread-local symbol outside its thread-local segment";
        return {};
    }
    case STT_FUNC:
    case STT_GNU_IFUNC: {
        // The loader calls an indirect function's resolver while it relocates.
        const ElfW(Phdr)* load = image.loadHolding(symbol.st_value, symbol.st_size);
        if (!load || (load->p_flags & PF_X) == 0)
            return "a function outside its executable segments";
        return {};
    }
    case STT_OBJECT:
        return image.loadHolding(symbol.st_value, symbol.st_size) ? "" : "a data symbol outside its loadable segments";
    default:
        return {};
    }
}

} // namespace

std::string symbolsProblem(const ElfImageLayout& image, const DynamicTable& table, uint64_t& symbolCount)
{
    symbolCount = 0;
    if (table.has(DT_HASH))
        if (std::string problem = hashProblem(image, table.at(DT_HASH), symbolCount); !problem.empty())
            return problem;
    if (table.has(DT_GNU_HASH))
        if (std::string problem = gnuHashProblem(image, table.at(DT_GNU_HASH), symbolCount); !problem.empty())
            return problem;
    // The hash tables cover the symbols that are looked up; relocations also name the others.
    if (table.at(DT_SYMTAB) != image.symbolSectionAddress || symbolCount > image.symbolSectionCount)
        return "its symbol table is not its dynamic symbol section";
    symbolCount = image.symbolSectionCount;
    std::string problem = image.forEachMapped<ElfW(Sym)>(table.at(DT_SYMTAB), symbolCount,
        "its symbol table is not mapped from the file",
        [&](const ElfW(Sym)& symbol) { return symbolProblem(image, symbol, table.at(DT_STRSZ)); });
    if (!problem.empty())
        return problem;

    uint64_t highest = 0;
    if (problem = versionsProblem(image, table, highest); !problem.empty())
        return problem;
    if (!table.has(DT_VERSYM))
        return {};
    // The loader looks each index up in a table as long as the highest it was given.
    return image.forEachMapped<ElfW(Half)>(table.at(DT_VERSYM), symbolCount,
        "its symbol versions are not mapped from the file", [&](ElfW(Half) version) -> std::string {
            if ((version & 0x7fff) > std::max<uint64_t>(highest, 1))
                return "a symbol has a version it neither defines nor needs";
            return {};
        });
}

} // namespace wince::kernel
