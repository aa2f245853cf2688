// Checks of a module file's ELF headers against the file's size.
#include "elf_image.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace wince::kernel {

namespace {

#if defined(__x86_64__)
constexpr uint16_t kHostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kHostMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr uint16_t kHostMachine = EM_386;
#elif defined(__arm__)
constexpr uint16_t kHostMachine = EM_ARM;
#elif defined(__riscv)
constexpr uint16_t kHostMachine = EM_RISCV;
#else
#error "modules need this host's ELF machine number"
#endif

constexpr unsigned char kHostClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kHostData = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

// Does [offset, offset + length) lie within a file of `size` bytes? (no overflow)
bool within(uint64_t offset, uint64_t length, uint64_t size)
{
    return offset <= size && length <= size - offset;
}

} // namespace

std::string elfImageProblem(uint64_t size, const ImageReader& read)
{
    if (size == 0)
        return "the file is empty";
    unsigned char magic[SELFMAG];
    if (size < SELFMAG || !read(0, magic) || std::memcmp(magic, ELFMAG, SELFMAG) != 0)
        return "not an ELF file";
    ElfW(Ehdr) header;
    if (size < sizeof header || !read(0, std::span(reinterpret_cast<unsigned char*>(&header), sizeof header)))
        return "cut short inside its ELF header";
    if (header.e_ident[EI_CLASS] != kHostClass || header.e_ident[EI_DATA] != kHostData)
        return "an ELF file of another word size or byte order";
    if (header.e_ident[EI_VERSION] != EV_CURRENT || header.e_version != EV_CURRENT)
        return "an ELF file of an unknown version";
    if (header.e_machine != kHostMachine)
        return "an ELF file for another machine";
    if (header.e_type != ET_DYN)
        return "not a shared object";
    if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 || header.e_phnum == PN_XNUM)
        return "no program headers of this host's form";

    const uint64_t tableSize = uint64_t { header.e_phnum } * sizeof(ElfW(Phdr));
    if (!within(header.e_phoff, tableSize, size))
        return "cut short inside its program headers";
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    if (!read(header.e_phoff, std::span(reinterpret_cast<unsigned char*>(segments.data()), tableSize)))
        return "cut short inside its program headers";
    unsigned loadable = 0;
    for (const ElfW(Phdr)& segment : segments) {
        if (segment.p_type != PT_LOAD)
            continue;
        ++loadable;
        if (within(segment.p_offset, segment.p_filesz, size))
            continue;
        return segment.p_offset >= size ? "loadable segment " + std::to_string(loadable) + " lies past the end of the file"
                                        : "cut short inside loadable segment " + std::to_string(loadable);
    }

    // Extended numbering keeps the real count in the first header: that one must be there.
    if (header.e_shoff != 0) {
        const uint64_t count = header.e_shnum == 0 ? 1 : header.e_shnum;
        if (!within(header.e_shoff, count * header.e_shentsize, size))
            return "cut short inside its section headers";
    }
    return {};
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
