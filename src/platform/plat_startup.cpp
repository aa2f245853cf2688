// The platform's objects that a program builds before WinMain. Programs link this unit
// (target tamrix_platform_startup); unit tests leave it out, so that they choose when
// the memory bootstrap runs. The heap locks it relies on are built ahead of it
// (initfuncs.cpp).
#include "plat_file.h"

namespace {

// The process-wide buffered input file. Its 1024-byte buffer is the program's first
// allocation through the platform allocator, which starts the memory bootstrap.
struct BufferInputFile : tamrix::COSBufferInputFile {
    BufferInputFile() { SetBufferSize(1024); }
};

BufferInputFile s_bufferInputFile;

} // namespace

const tamrix::COSBufferInputFile& os_bufferInputFile()
{
    return s_bufferInputFile;
}
