// The dynamic section, read from the file as the loader reads it from memory: up to its
// DT_NULL, each table it names lies in the mapped file bytes with its size, each name
// inside the string table, and the entries the loader takes for granted are there.
#include "elf_host.h"
#include "elf_image_layout.h"

namespace wince::kernel {

namespace {

// The tags whose values the checks read; each may be given once.
bool isReadTag(int64_t tag)
{
    switch (tag) {
    case DT_PLTRELSZ:
    case DT_PLTGOT:
    case DT_HASH:
    case DT_STRTAB:
    case DT_SYMTAB:
    case DT_RELA:
    case DT_RELASZ:
    case DT_RELAENT:
    case DT_STRSZ:
    case DT_SYMENT:
    case DT_INIT:
    case DT_FINI:
    case DT_SONAME:
    case DT_RPATH:
    case DT_REL:
    case DT_RELSZ:
    case DT_RELENT:
    case DT_PLTREL:
    case DT_TEXTREL:
    case DT_JMPREL:
    case DT_INIT_ARRAY:
    case DT_FINI_ARRAY:
    case DT_INIT_ARRAYSZ:
    case DT_FINI_ARRAYSZ:
    case DT_RUNPATH:
    case DT_FLAGS:
    case DT_PREINIT_ARRAY:
    case DT_PREINIT_ARRAYSZ:
#ifdef DT_RELR
    case DT_RELRSZ:
    case DT_RELR:
    case DT_RELRENT:
#endif
    case DT_GNU_HASH:
    case DT_VERSYM:
    case DT_VERDEF:
    case DT_VERDEFNUM:
    case DT_VERNEED:
    case DT_VERNEEDNUM:
        return true;
    default:
        return false;
    }
}

// Tags that name a string; the first three may come many times.
bool namesAString(int64_t tag)
{
    return tag == DT_NEEDED || tag == DT_AUXILIARY || tag == DT_FILTER || tag == DT_SONAME || tag == DT_RPATH
        || tag == DT_RUNPATH;
}

std::string readTable(const ElfImageLayout& image, DynamicTable& table)
{
    const ElfW(Phdr)& segment = *image.segment(PT_DYNAMIC);
    std::vector<ElfW(Dyn)> entries(segment.p_filesz / sizeof(ElfW(Dyn)));
    if (!image.readFile(segment.p_offset,
            std::span(reinterpret_cast<unsigned char*>(entries.data()), entries.size() * sizeof(ElfW(Dyn)))))
        return "cut short inside its dynamic section";
    for (const ElfW(Dyn)& entry : entries) {
        const int64_t tag = entry.d_tag;
        if (tag == DT_NULL)
            return {};
        if (namesAString(tag))
            table.strings.push_back(entry.d_un.d_val);
        if (tag == DT_NEEDED || tag == DT_AUXILIARY || tag == DT_FILTER || !isReadTag(tag))
            continue;
        if (!table.values.emplace(tag, entry.d_un.d_val).second)
            return "its dynamic section gives an entry twice";
    }
    return "its dynamic section has no end";
}

// What the host's loader asserts rather than checks.
std::string entriesProblem(const DynamicTable& table)
{
    using namespace elf_host;
    using Relocation = std::conditional_t<kRelocationsHaveAddends, ElfW(Rela), ElfW(Rel)>;
    if (table.has(kForeignRelocationTable) || table.has(kForeignRelocationTableSize)
        || table.has(kForeignRelocationEntrySize) || (table.has(DT_PLTREL) && table.at(DT_PLTREL) != uint64_t(kRelocationTable)))
        return "relocations of a kind this host does not use";
    if (table.has(kRelocationTable)
        && (!table.has(kRelocationTableSize) || table.at(kRelocationEntrySize) != sizeof(Relocation)))
        return "relocations without their size";
    if (table.has(DT_JMPREL) && (!table.has(DT_PLTRELSZ) || !table.has(DT_PLTREL)))
        return "relocations without their size";
#ifdef DT_RELR
    if (table.has(DT_RELR) && (!table.has(DT_RELRSZ) || table.at(DT_RELRENT) != sizeof(ElfW(Relr))))
        return "relocations without their size";
#endif
    if (table.has(DT_SYMENT) && table.at(DT_SYMENT) != sizeof(ElfW(Sym)))
        return "symbols of another form";
    if (!table.has(DT_STRTAB) || !table.has(DT_STRSZ) || !table.has(DT_SYMTAB))
        return "no symbol table";
    if (!table.has(DT_HASH) && !table.has(DT_GNU_HASH))
        return "no symbol hash table";
    return {};
}

std::string addressesProblem(const ElfImageLayout& image, const DynamicTable& table)
{
    const uint64_t strings = table.at(DT_STRTAB);
    const uint64_t stringsSize = table.at(DT_STRSZ);
    uint64_t offset = 0;
    char last = 1;
    if (stringsSize == 0 || !image.fileOffsetOf(strings, stringsSize, offset)
        || !image.readMapped(strings + stringsSize - 1, last) || last != '\0')
        return "its string table is not mapped from the file";
    for (uint64_t name : table.strings)
        if (name >= stringsSize)
            return "a name past the end of its string table";

    for (int64_t tag : { DT_INIT, DT_FINI }) {
        const ElfW(Phdr)* load = table.has(tag) ? image.loadHolding(table.at(tag), 1) : nullptr;
        if (table.has(tag) && (!load || (load->p_flags & PF_X) == 0))
            return "its initialisation code lies outside its executable segments";
    }
    const std::pair<int64_t, int64_t> arrays[] = { { DT_INIT_ARRAY, DT_INIT_ARRAYSZ }, { DT_FINI_ARRAY, DT_FINI_ARRAYSZ },
        { DT_PREINIT_ARRAY, DT_PREINIT_ARRAYSZ } };
    for (auto [array, size] : arrays) {
        if (!table.has(array))
            continue;
        if (!table.has(size) || table.at(size) % sizeof(ElfW(Addr)) != 0 || table.at(array) % alignof(ElfW(Addr)) != 0
            || !image.loadHolding(table.at(array), table.at(size)))
            return "its initialisation arrays lie outside its loadable segments";
    }
    if (table.has(DT_PLTGOT)) {
        const ElfW(Phdr)* load = image.loadHolding(table.at(DT_PLTGOT), 3 * sizeof(ElfW(Addr)));
        if (!load || (load->p_flags & PF_W) == 0)
            return "its global offset table lies outside its writable segments";
    }
    return {};
}

} // namespace

std::string dynamicProblem(const ElfImageLayout& image, DynamicTable& table)
{
    if (std::string problem = readTable(image, table); !problem.empty())
        return problem;
    if (std::string problem = entriesProblem(table); !problem.empty())
        return problem;
    return addressesProblem(image, table);
}

} // namespace wince::kernel
