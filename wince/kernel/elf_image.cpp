// Checks of a module file's ELF image before the host loader maps it: first against the
// file's size, then everything the loader and the unwinder take on trust.
#include "elf_image.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "elf_host.h"
#include "elf_image_layout.h"

namespace wince::kernel {

namespace {

// More than any linker writes for a library; the loader copies the table onto the stack.
constexpr uint16_t kMostProgramHeaders = 128;

std::string identityProblem(const ElfW(Ehdr)& header)
{
    if (header.e_ident[EI_CLASS] != elf_host::kClass || header.e_ident[EI_DATA] != elf_host::kData)
        return "an ELF file of another word size or byte order";
    if (header.e_ident[EI_VERSION] != EV_CURRENT || header.e_version != EV_CURRENT)
        return "an ELF file of an unknown version";
    if (header.e_ident[EI_OSABI] != ELFOSABI_SYSV && header.e_ident[EI_OSABI] != ELFOSABI_GNU)
        return "an ELF file for another operating system";
    // The loader refuses ABI versions and identification bytes it does not know.
    if (header.e_ident[EI_ABIVERSION] != 0)
        return "an ELF file of an unknown ABI version";
    for (size_t i = EI_PAD; i < EI_NIDENT; ++i)
        if (header.e_ident[i] != 0)
            return "an ELF file with unknown identification bytes";
    if (header.e_machine != elf_host::kMachine)
        return "an ELF file for another machine";
    if ((header.e_flags & ~elf_host::kKnownHeaderFlags) != 0)
        return "an ELF file with flags this machine does not define";
    if (header.e_type != ET_DYN)
        return "not a shared object";
    if (header.e_ehsize != sizeof(ElfW(Ehdr)))
        return "an ELF header of another size";
    if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 || header.e_phnum == PN_XNUM)
        return "no program headers of this host's form";
    if (header.e_phnum > kMostProgramHeaders)
        return "more program headers than a library has";
    if (header.e_phoff % alignof(ElfW(Phdr)) != 0)
        return "its program headers are not aligned";
    return {};
}

} // namespace

std::string elfImageProblem(uint64_t size, const ImageReader& read)
{
    if (size == 0)
        return "the file is empty";
    unsigned char magic[SELFMAG];
    if (size < SELFMAG || !read(0, magic) || std::memcmp(magic, ELFMAG, SELFMAG) != 0)
        return "not an ELF file";
    ElfImageLayout image;
    image.size = size;
    image.read = &read;
    ElfW(Ehdr)& header = image.header;
    if (!image.readFile(0, std::span(reinterpret_cast<unsigned char*>(&header), sizeof header)))
        return "cut short inside its ELF header";
    if (std::string problem = identityProblem(header); !problem.empty())
        return problem;

    const uint64_t tableSize = uint64_t { header.e_phnum } * sizeof(ElfW(Phdr));
    image.segments.resize(header.e_phnum);
    if (!image.readFile(header.e_phoff, std::span(reinterpret_cast<unsigned char*>(image.segments.data()), tableSize)))
        return "cut short inside its program headers";
    unsigned loadable = 0;
    for (const ElfW(Phdr)& segment : image.segments) {
        if (segment.p_type != PT_LOAD)
            continue;
        ++loadable;
        if (fitsWithin(segment.p_offset, segment.p_filesz, size))
            continue;
        return segment.p_offset >= size ? "loadable segment " + std::to_string(loadable) + " lies past the end of the file"
                                        : "cut short inside loadable segment " + std::to_string(loadable);
    }
    // Extended numbering keeps the real count in the first header: that one must be there.
    if (header.e_shoff != 0) {
        const uint64_t count = header.e_shnum == 0 ? 1 : header.e_shnum;
        if (!fitsWithin(header.e_shoff, count * header.e_shentsize, size))
            return "cut short inside its section headers";
    }

    DynamicTable dynamic;
    uint64_t symbolCount = 0;
    std::string problem = segmentsProblem(image);
    if (problem.empty())
        problem = sectionsProblem(image);
    if (problem.empty())
        problem = dynamicProblem(image, dynamic);
    if (problem.empty())
        problem = symbolsProblem(image, dynamic, symbolCount);
    if (problem.empty())
        problem = relocationsProblem(image, dynamic, symbolCount);
    return problem;
}

std::string elfImageProblem(int fd)
{
    struct stat info;
    if (fstat(fd, &info) != 0)
        return std::strerror(errno);
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    return elfImageProblem(static_cast<uint64_t>(info.st_size), [fd](uint64_t offset, std::span<unsigned char> out) {
        size_t done = 0;
        while (done < out.size()) {
            ssize_t n = pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    });
}

} // namespace wince::kernel
