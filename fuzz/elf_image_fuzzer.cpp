// Fuzzes the check of a module file's ELF image. The checker may only read inside the
// file, and an image it accepts must hold what the host loader takes on trust: its
// program headers and section headers inside the file, loadable segments in order, apart
// and inside the file, and a dynamic section mapped from the file that ends.
#include <elf_image.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <link.h>
#include <unistd.h>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

bool inside(uint64_t offset, uint64_t length, uint64_t size)
{
    return offset <= size && length <= size - offset;
}

template <typename T>
T at(const uint8_t* data, uint64_t offset)
{
    T value;
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

// The loadable segments of an accepted image, and where the file holds a mapped address.
struct Loads {
    std::vector<ElfW(Phdr)> segments;

    bool fileOffset(uint64_t address, uint64_t length, uint64_t& offset) const
    {
        for (const ElfW(Phdr)& load : segments) {
            if (address >= load.p_vaddr && inside(address - load.p_vaddr, length, load.p_filesz)) {
                offset = load.p_offset + (address - load.p_vaddr);
                return true;
            }
        }
        return false;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string problem = wince::kernel::elfImageProblem(size, [&](uint64_t offset, std::span<unsigned char> out) {
        check(inside(offset, out.size(), size)); // every read was checked against the size first
        std::memcpy(out.data(), data + offset, out.size());
        return true;
    });
    if (!problem.empty())
        return 0;

    check(size >= sizeof(ElfW(Ehdr)));
    const auto header = at<ElfW(Ehdr)>(data, 0);
    check(std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_type == ET_DYN);
    check(header.e_phentsize == sizeof(ElfW(Phdr)) && header.e_phnum > 0);
    check(inside(header.e_phoff, uint64_t { header.e_phnum } * sizeof(ElfW(Phdr)), size));
    check(header.e_shoff != 0 && header.e_shentsize == sizeof(ElfW(Shdr)));
    check(inside(header.e_shoff, uint64_t { header.e_shnum == 0 ? 1u : header.e_shnum } * sizeof(ElfW(Shdr)), size));

    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    Loads loads;
    const ElfW(Phdr)* dynamic = nullptr;
    std::vector<ElfW(Phdr)> segments;
    for (size_t i = 0; i < header.e_phnum; ++i)
        segments.push_back(at<ElfW(Phdr)>(data, header.e_phoff + i * sizeof(ElfW(Phdr))));
    for (const ElfW(Phdr)& segment : segments) {
        if (segment.p_type == PT_DYNAMIC) {
            check(dynamic == nullptr);
            dynamic = &segment;
        }
        if (segment.p_type != PT_LOAD)
            continue;
        check(inside(segment.p_offset, segment.p_filesz, size));
        check(segment.p_filesz <= segment.p_memsz && segment.p_memsz > 0);
        check(segment.p_align >= page && (segment.p_align & (segment.p_align - 1)) == 0);
        check((segment.p_vaddr - segment.p_offset) % segment.p_align == 0);
        if (!loads.segments.empty()) {
            const ElfW(Phdr)& previous = loads.segments.back();
            const uint64_t previousEnd = (previous.p_vaddr + previous.p_memsz + page - 1) & ~(page - 1);
            check((segment.p_vaddr & ~(page - 1)) >= previousEnd);
        }
        loads.segments.push_back(segment);
    }
    check(!loads.segments.empty());

    // The dynamic section is what the loader reads from the mapped file bytes, to DT_NULL.
    check(dynamic != nullptr && dynamic->p_filesz == dynamic->p_memsz && dynamic->p_filesz > 0);
    uint64_t offset = 0;
    check(loads.fileOffset(dynamic->p_vaddr, dynamic->p_filesz, offset) && offset == dynamic->p_offset);
    bool ended = false;
    for (uint64_t i = 0; !ended && i < dynamic->p_filesz / sizeof(ElfW(Dyn)); ++i)
        ended = at<ElfW(Dyn)>(data, offset + i * sizeof(ElfW(Dyn))).d_tag == DT_NULL;
    check(ended);
    return 0;
}
