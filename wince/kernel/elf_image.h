// The ELF image of a module file, checked before the host loader maps any of it: the
// loader trusts the headers, maps segments without looking at the file's size and follows
// the dynamic section's addresses, so a file cut short (an interrupted copy) or with one
// header byte changed faults inside the loader instead of failing the load.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace wince::kernel {

// Fills `out` with the image's bytes at `offset`; false when they are not all there.
using ImageReader = std::function<bool(uint64_t offset, std::span<unsigned char> out)>;

// Why an image of `size` bytes is no shared object this host can load; empty when it is
// one: an ELF header of this host's class, byte order and machine for a shared object,
// whose program headers, every loadable segment's file bytes and the section header
// table all lie within the file; loadable segments in order and apart, every other
// segment inside the mapped file bytes, all agreeing with the section headers; a dynamic
// section whose tables, hash chains, version records, symbols and relocations stay
// inside the segments the loader maps. Reads only through `read`, each time within `size`.
std::string elfImageProblem(uint64_t size, const ImageReader& read);

// The same for an open file, which must also be a regular one.
std::string elfImageProblem(int fd);

} // namespace wince::kernel
