#include "RecordArray.h"

#include <cstdint>
#include <cstdlib>

void* AllocateRecords(int count, size_t size)
{
    if (count <= 0 || size == 0 || static_cast<uint64_t>(count) > UINT32_MAX / size)
        return nullptr;
    return std::calloc(static_cast<size_t>(count), size);
}

int RecordsToRead(int firstCount, int secondCount)
{
    if (firstCount <= 0 || secondCount <= 0)
        return 0;
    return firstCount < secondCount ? firstCount : secondCount;
}
