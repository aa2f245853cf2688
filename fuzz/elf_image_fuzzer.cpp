// Fuzzes the check of a module file's ELF image. The checker may only read inside the
// file, and an image it accepts must have its program headers, every loadable segment's
// file bytes and its section header table inside the file.
#include <elf_image.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <link.h>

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

    ElfW(Ehdr) header;
    check(size >= sizeof header);
    std::memcpy(&header, data, sizeof header);
    check(std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_type == ET_DYN);
    check(header.e_phentsize == sizeof(ElfW(Phdr)) && header.e_phnum > 0);
    check(inside(header.e_phoff, uint64_t { header.e_phnum } * sizeof(ElfW(Phdr)), size));
    for (size_t i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment;
        std::memcpy(&segment, data + header.e_phoff + i * sizeof segment, sizeof segment);
        if (segment.p_type == PT_LOAD)
            check(inside(segment.p_offset, segment.p_filesz, size));
    }
    if (header.e_shoff != 0 && header.e_shnum != 0)
        check(inside(header.e_shoff, uint64_t { header.e_shnum } * header.e_shentsize, size));
    return 0;
}
