// The program headers as the host loader uses them: it maps each loadable segment at its
// address relative to the first, in whole pages and without asking whether they overlap,
// then reads the dynamic segment, the notes and the unwind table from that memory and
// makes the RELRO pages read-only.
#include <map>

#include "elf_image_layout.h"

namespace wince::kernel {

namespace {

// Far beyond any module of this system; the loader reserves the whole span at once.
constexpr uint64_t kLargestSpan = uint64_t { 1 } << 30;
// Every thread gets a copy of the thread-local block.
constexpr uint64_t kLargestThreadBlock = uint64_t { 16 } << 20;

bool isPowerOfTwo(uint64_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

std::string loadsProblem(ElfImageLayout& image)
{
    const uint64_t page = loaderPageSize();
    for (const ElfW(Phdr)& segment : image.segments) {
        if (segment.p_type != PT_LOAD)
            continue;
        const std::string which = "loadable segment " + std::to_string(image.loads.size() + 1);
        if ((segment.p_flags & PF_R) == 0)
            return which + " is not readable";
        if (segment.p_memsz == 0 || segment.p_memsz > kLargestSpan)
            return which + " has a size no module has";
        if (segment.p_filesz > segment.p_memsz)
            return which + " has more bytes in the file than in memory";
        if (!isPowerOfTwo(segment.p_align) || segment.p_align < page || segment.p_align > kLargestSpan)
            return which + " has an alignment the loader cannot map";
        if ((segment.p_vaddr - segment.p_offset) % segment.p_align != 0)
            return which + " has an address and a file offset that disagree";
        if (segment.p_vaddr > UINT64_MAX - kLargestSpan - page)
            return which + " lies at the end of the address space";
        // Mapped in whole pages, one over the other: each must begin on a page of its own.
        if (!image.loads.empty()) {
            const ElfW(Phdr)& previous = image.loads.back();
            if (pageDown(segment.p_vaddr) < pageUp(previous.p_vaddr + previous.p_memsz))
                return which + " overlaps or precedes the one before it";
        }
        image.loads.push_back(segment);
    }
    if (image.loads.empty())
        return "no loadable segments";
    const uint64_t entry = image.header.e_entry;
    const ElfW(Phdr)* code = image.loadHolding(entry, 1);
    if (entry != 0 && (!code || (code->p_flags & PF_X) == 0))
        return "its entry point lies outside its code";
    const ElfW(Phdr)& last = image.loads.back();
    if (pageUp(last.p_vaddr + last.p_memsz) - pageDown(image.loads.front().p_vaddr) > kLargestSpan)
        return "its loadable segments span more than any module";
    return {};
}

// Does the segment's memory show exactly its file bytes?
bool mappedAsInFile(const ElfImageLayout& image, const ElfW(Phdr)& segment)
{
    uint64_t offset = 0;
    return segment.p_filesz == segment.p_memsz && image.fileOffsetOf(segment.p_vaddr, segment.p_filesz, offset)
        && offset == segment.p_offset;
}

std::string segmentProblem(const ElfImageLayout& image, const ElfW(Phdr)& segment)
{
    switch (segment.p_type) {
    case PT_DYNAMIC:
        if (segment.p_filesz == 0 || segment.p_filesz % sizeof(ElfW(Dyn)) != 0
            || segment.p_vaddr % alignof(ElfW(Dyn)) != 0 || !mappedAsInFile(image, segment))
            return "its dynamic segment is not a table its loadable segments map from the file";
        return {};
    case PT_PHDR:
        if (segment.p_offset != image.header.e_phoff
            || segment.p_filesz != uint64_t { image.header.e_phnum } * sizeof(ElfW(Phdr)) || !mappedAsInFile(image, segment))
            return "its program header segment is not its program headers";
        return {};
    case PT_NOTE:
    case PT_GNU_PROPERTY:
        return mappedAsInFile(image, segment) ? "" : "a note segment its loadable segments do not map from the file";
    case PT_GNU_EH_FRAME:
        return segment.p_filesz != 0 && mappedAsInFile(image, segment)
            ? ""
            : "its unwind table segment is not mapped from the file";
    case PT_TLS: {
        // The initial image is copied from the mapped file bytes; the zeroed rest (.tbss)
        // takes no room in the loadable segments.
        uint64_t offset = 0;
        const bool imageMapped = segment.p_filesz == 0
            || (image.fileOffsetOf(segment.p_vaddr, segment.p_filesz, offset) && offset == segment.p_offset);
        if (!isPowerOfTwo(segment.p_align) || segment.p_align > loaderPageSize() || segment.p_memsz > kLargestThreadBlock
            || segment.p_filesz > segment.p_memsz || !imageMapped)
            return "its thread-local segment is not a block the loader can copy";
        return {};
    }
    case PT_GNU_RELRO: {
        // Made read-only in whole pages once relocated: pages of the writable segment it
        // begins in (a linker may round its end up to the page).
        const ElfW(Phdr)* holder = image.loadHolding(segment.p_vaddr, 1);
        uint64_t offset = 0;
        if (!holder || (holder->p_flags & PF_W) == 0 || segment.p_filesz > segment.p_memsz
            || segment.p_memsz > kLargestSpan
            || pageDown(segment.p_vaddr + segment.p_memsz) > pageUp(holder->p_vaddr + holder->p_memsz)
            || (segment.p_filesz != 0
                && (!image.fileOffsetOf(segment.p_vaddr, segment.p_filesz, offset) || offset != segment.p_offset)))
            return "its RELRO segment lies outside its writable loadable segments";
        return {};
    }
    case PT_GNU_STACK:
        // Only its flags mean anything for a library (a program may give a stack size).
        if (segment.p_offset != 0 || segment.p_vaddr != 0 || segment.p_filesz != 0 || segment.p_memsz != 0)
            return "its stack segment describes bytes";
        return (segment.p_flags & PF_X) == 0 ? "" : "it asks for an executable stack";
    case PT_INTERP:
        return fitsWithin(segment.p_offset, segment.p_filesz, image.size) ? "" : "its interpreter lies past the end of the file";
    default:
        return {};
    }
}

} // namespace

std::string segmentsProblem(ElfImageLayout& image)
{
    std::map<uint32_t, unsigned> seen;
    for (size_t i = 0; i < image.segments.size(); ++i) {
        const std::string which = "program header " + std::to_string(i + 1);
        const uint32_t type = image.segments[i].p_type;
        switch (type) {
        case PT_NULL:
        case PT_LOAD:
        case PT_NOTE:
            break;
        case PT_DYNAMIC:
        case PT_INTERP:
        case PT_PHDR:
        case PT_TLS:
        case PT_GNU_EH_FRAME:
        case PT_GNU_STACK:
        case PT_GNU_RELRO:
        case PT_GNU_PROPERTY:
            if (++seen[type] > 1)
                return which + " repeats a segment a library has one of";
            break;
        default:
            return which + " has a type the loader does not know";
        }
    }
    if (std::string problem = loadsProblem(image); !problem.empty())
        return problem;
    if (seen[PT_DYNAMIC] == 0)
        return "no dynamic segment";
    // Without the stack note the loader makes every thread's stack executable.
    if (seen[PT_GNU_STACK] == 0)
        return "it asks for an executable stack";
    for (const ElfW(Phdr)& segment : image.segments)
        if (std::string problem = segmentProblem(image, segment); !problem.empty())
            return problem;
    // What every linker writes, though the loader does not read it: a header that says
    // otherwise was changed after linking.
    for (size_t i = 0; i < image.segments.size(); ++i) {
        const ElfW(Phdr)& segment = image.segments[i];
        const std::string which = "program header " + std::to_string(i + 1);
        if (segment.p_align != 0 && !isPowerOfTwo(segment.p_align))
            return which + " has an alignment that is no power of two";
        if ((segment.p_flags & ~(PF_R | PF_W | PF_X)) != 0)
            return which + " has flags the loader does not know";
        if (segment.p_paddr != segment.p_vaddr)
            return which + " gives two addresses";
    }
    return {};
}

} // namespace wince::kernel
