// Links the platform's start-up objects like a program does, and reports at main what
// the static initialisers left: the bootstrap has run once and installed an allocator.
#include <memheap.h>
#include <plat_alloc.h>
#include <plat_file.h>

#include <cstdio>

int main()
{
    const auto& file = os_bufferInputFile();
    int failures = 0;
    auto check = [&](bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "startup probe: %s\n", what);
            ++failures;
        }
    };
    check(g_osMalloc == os_mallocLocal_process, "the process allocator is installed");
    check(g_memoryInitDone, "the memory initialisation ran");
    check(g_processMemHeap != nullptr && g_processMemHeap->partitionCount() == 1, "one process-heap partition");
    check(file.buffer() != nullptr && file.bufferCapacity() == 1024, "the input file holds its 1024-byte buffer");
    check(CMemHeap::owner(file.buffer()) == g_processMemHeap, "the buffer comes from the process heap");
    check(!file.isOpen(), "the input file is closed");
    return failures == 0 ? 0 : 1;
}
