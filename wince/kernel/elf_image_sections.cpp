// The program headers checked against the section headers, which the linker wrote from
// the same layout: a changed program header almost always disagrees with them. The
// loader itself never reads sections, but a library without them is refused here, for
// its segments could not be checked.
#include <algorithm>

#include "elf_image_layout.h"

namespace wince::kernel {

namespace {

// Far more than a library's section names take.
constexpr uint64_t kLargestNameTable = uint64_t { 1 } << 20;

template <typename T>
std::span<unsigned char> bytesOf(T& value)
{
    return std::span(reinterpret_cast<unsigned char*>(&value), sizeof value);
}

struct Sections {
    std::vector<ElfW(Shdr)> headers;
    std::string names;

    std::string nameOf(const ElfW(Shdr)& section) const
    {
        if (section.sh_name >= names.size())
            return {};
        return names.substr(section.sh_name, names.find('\0', section.sh_name) - section.sh_name);
    }

    // For a debug line: the name when it is plain text.
    std::string describe(size_t index) const
    {
        const std::string name = nameOf(headers[index]);
        const bool plain = !name.empty() && name.size() <= 40
            && std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < 0x7f; });
        return plain ? "section " + name : "section " + std::to_string(index);
    }
};

std::string readSections(const ElfImageLayout& image, Sections& out)
{
    const ElfW(Ehdr)& header = image.header;
    if (header.e_shoff == 0)
        return "no section headers to check its segments against";
    if (header.e_shentsize != sizeof(ElfW(Shdr)))
        return "section headers of another form";
    ElfW(Shdr) first;
    if (!image.readFile(header.e_shoff, bytesOf(first)))
        return "cut short inside its section headers";
    // Extended numbering keeps the count and the names' index in the first header.
    const uint64_t count = header.e_shnum != 0 ? header.e_shnum : first.sh_size;
    if (count == 0 || count > image.size / sizeof(ElfW(Shdr)))
        return "cut short inside its section headers";
    out.headers.resize(count);
    if (!image.readFile(header.e_shoff,
            std::span(reinterpret_cast<unsigned char*>(out.headers.data()), count * sizeof(ElfW(Shdr)))))
        return "cut short inside its section headers";
    const uint64_t namesIndex = header.e_shstrndx == SHN_XINDEX ? first.sh_link : header.e_shstrndx;
    if (namesIndex == SHN_UNDEF || namesIndex >= count)
        return "no table of section names";
    const ElfW(Shdr)& table = out.headers[namesIndex];
    if (table.sh_type != SHT_STRTAB || table.sh_size > kLargestNameTable)
        return "no table of section names";
    out.names.resize(table.sh_size);
    if (!image.readFile(table.sh_offset, std::span(reinterpret_cast<unsigned char*>(out.names.data()), out.names.size())))
        return "no table of section names";
    return {};
}

// Sections the program writes once relocation is done: the loader must not make their
// pages read-only.
bool writtenAfterRelocation(const std::string& name)
{
    return name == ".data" || name == ".bss" || (name.starts_with(".data.") && !name.starts_with(".data.rel.ro"))
        || name.starts_with(".bss.");
}

// The note segments begin and end where note sections do.
std::string notesProblem(const ElfImageLayout& image, const std::vector<std::pair<uint64_t, uint64_t>>& notes)
{
    for (const ElfW(Phdr)& segment : image.segments) {
        if (segment.p_type != PT_NOTE && segment.p_type != PT_GNU_PROPERTY)
            continue;
        const uint64_t end = segment.p_vaddr + segment.p_memsz;
        const bool begins = std::any_of(notes.begin(), notes.end(), [&](auto& n) { return n.first == segment.p_vaddr; });
        const bool ends = std::any_of(notes.begin(), notes.end(), [&](auto& n) { return n.second == end; });
        const bool exact = std::any_of(
            notes.begin(), notes.end(), [&](auto& n) { return n.first == segment.p_vaddr && n.second == end; });
        if (!begins || !ends || (segment.p_type == PT_GNU_PROPERTY && !exact))
            return "a note segment that is not its note sections";
    }
    return {};
}

struct ThreadLocalSpan {
    uint64_t start = UINT64_MAX;
    uint64_t imageEnd = 0; // of the sections with initial bytes (.tdata)
    uint64_t end = 0;
};

std::string threadLocalProblem(const ElfW(Phdr)* tls, const ThreadLocalSpan& span)
{
    if (!tls)
        return {};
    if (span.end == 0)
        return "a thread-local segment without thread-local sections";
    const uint64_t imageSize = span.imageEnd == 0 ? 0 : span.imageEnd - tls->p_vaddr;
    const uint64_t size = span.end - tls->p_vaddr;
    const uint64_t padded = (size + tls->p_align - 1) & ~(tls->p_align - 1);
    if (tls->p_vaddr != span.start || tls->p_filesz != imageSize || tls->p_memsz < size || tls->p_memsz > padded)
        return "its thread-local segment is not its thread-local sections";
    return {};
}

} // namespace

std::string sectionsProblem(ElfImageLayout& image)
{
    Sections sections;
    if (std::string problem = readSections(image, sections); !problem.empty())
        return problem;
    const ElfW(Phdr)* dynamic = image.segment(PT_DYNAMIC);
    const ElfW(Phdr)* tls = image.segment(PT_TLS);
    const ElfW(Phdr)* relro = image.segment(PT_GNU_RELRO);
    const ElfW(Phdr)* unwind = image.segment(PT_GNU_EH_FRAME);
    bool dynamicFound = false;
    bool unwindFound = false;
    ThreadLocalSpan threadLocal;
    std::vector<std::pair<uint64_t, uint64_t>> notes;

    for (size_t i = 1; i < sections.headers.size(); ++i) {
        const ElfW(Shdr)& section = sections.headers[i];
        if ((section.sh_flags & SHF_ALLOC) == 0 || section.sh_size == 0 || section.sh_type == SHT_NULL)
            continue;
        const bool inFile = section.sh_type != SHT_NOBITS;
        if (section.sh_flags & SHF_TLS) {
            if (!tls || section.sh_addr < tls->p_vaddr
                || !fitsWithin(section.sh_addr - tls->p_vaddr, section.sh_size, inFile ? tls->p_filesz : tls->p_memsz))
                return sections.describe(i) + " lies outside its thread-local segment";
            threadLocal.start = std::min<uint64_t>(threadLocal.start, section.sh_addr);
            threadLocal.end = std::max<uint64_t>(threadLocal.end, section.sh_addr + section.sh_size);
            if (!inFile)
                continue; // .tbss takes no room in the loadable segments
            threadLocal.imageEnd = std::max<uint64_t>(threadLocal.imageEnd, section.sh_addr + section.sh_size);
        }
        const ElfW(Phdr)* load = image.loadHolding(section.sh_addr, section.sh_size);
        if (!load)
            return sections.describe(i) + " lies outside its loadable segments";
        uint64_t offset = 0;
        if (inFile && (!image.fileOffsetOf(section.sh_addr, section.sh_size, offset) || offset != section.sh_offset))
            return sections.describe(i) + " is not where its loadable segment maps it";
        // The loader zeroes only what lies past the segment's file bytes.
        if (!inFile && section.sh_addr - load->p_vaddr < load->p_filesz)
            return sections.describe(i) + " would start with bytes of the file";
        if ((section.sh_flags & SHF_EXECINSTR) && (load->p_flags & PF_X) == 0)
            return sections.describe(i) + " holds code in a segment that is not executable";
        if ((section.sh_flags & SHF_WRITE) && (load->p_flags & PF_W) == 0)
            return sections.describe(i) + " is written to in a segment that is not writable";
        if (section.sh_type == SHT_DYNSYM) {
            if (image.symbolSectionCount != 0 || section.sh_entsize != sizeof(ElfW(Sym)))
                return "its dynamic symbol table's section is not one of this host's form";
            image.symbolSectionAddress = section.sh_addr;
            image.symbolSectionCount = section.sh_size / sizeof(ElfW(Sym));
        }
        if (section.sh_type == SHT_DYNAMIC) {
            if (dynamicFound || section.sh_addr != dynamic->p_vaddr || section.sh_size != dynamic->p_memsz)
                return "its dynamic segment is not its dynamic section";
            dynamicFound = true;
        }
        if (unwind && section.sh_addr == unwind->p_vaddr && section.sh_size == unwind->p_memsz)
            unwindFound = true;
        if (section.sh_type == SHT_NOTE)
            notes.emplace_back(section.sh_addr, section.sh_addr + section.sh_size);
        if (relro && writtenAfterRelocation(sections.nameOf(section))
            && section.sh_addr < pageDown(relro->p_vaddr + relro->p_memsz)
            && section.sh_addr + section.sh_size > pageDown(relro->p_vaddr))
            return sections.describe(i) + " lies in the pages made read-only after relocation";
    }
    if (!dynamicFound)
        return "its dynamic segment is not its dynamic section";
    if (unwind && !unwindFound)
        return "its unwind table segment is not one of its sections";
    if (std::string problem = notesProblem(image, notes); !problem.empty())
        return problem;
    return threadLocalProblem(tls, threadLocal);
}

} // namespace wince::kernel
