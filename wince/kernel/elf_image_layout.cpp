// Lookups in a module image's loadable segments: which one holds an address, and where
// the file holds the bytes mapped there.
#include "elf_image_layout.h"

#include <unistd.h>

namespace wince::kernel {

uint64_t loaderPageSize()
{
    static const uint64_t size = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    return size;
}

bool ElfImageLayout::readFile(uint64_t offset, std::span<unsigned char> out) const
{
    return fitsWithin(offset, out.size(), size) && (*read)(offset, out);
}

const ElfW(Phdr)* ElfImageLayout::segment(uint32_t type) const
{
    for (const ElfW(Phdr)& each : segments)
        if (each.p_type == type)
            return &each;
    return nullptr;
}

const ElfW(Phdr)* ElfImageLayout::loadHolding(uint64_t address, uint64_t length) const
{
    for (const ElfW(Phdr)& load : loads)
        if (address >= load.p_vaddr && fitsWithin(address - load.p_vaddr, length, load.p_memsz))
            return &load;
    return nullptr;
}

bool ElfImageLayout::fileOffsetOf(uint64_t address, uint64_t length, uint64_t& offset) const
{
    for (const ElfW(Phdr)& load : loads) {
        if (address >= load.p_vaddr && fitsWithin(address - load.p_vaddr, length, load.p_filesz)) {
            offset = load.p_offset + (address - load.p_vaddr);
            return true;
        }
    }
    return false;
}

bool ElfImageLayout::readMapped(uint64_t address, std::span<unsigned char> out) const
{
    uint64_t offset = 0;
    return fileOffsetOf(address, out.size(), offset) && readFile(offset, out);
}

} // namespace wince::kernel
