// Arrays that the library fills in two calls: the first call reports a count, the
// console allocates that many records, the second call fills them and reports the count
// again. What the library reports is bounded before it is used.
#pragma once

#include <cstddef>
#include <cstdlib>

// Zeroed room for `count` records of `size` bytes, to be freed with free(); null for a
// count <= 0, and for a size the device's 32-bit address space cannot hold (what a
// failed allocation means there).
void* AllocateRecords(int count, size_t size);

// The records to read after the second call: the smaller of the two counts, 0 when
// either is <= 0.
int RecordsToRead(int firstCount, int secondCount);

// A whole array read with the library's two calls, `getList(records, &count)`: the records
// (free() them) and their count, or null and 0 when the entry point is absent, the library
// reports none, or there is no room for them.
template <typename Record, typename GetList>
Record* ReadRecordArray(GetList getList, int& count)
{
    count = 0;
    if (!getList)
        return nullptr;
    int firstCount = 0;
    getList(nullptr, &firstCount);
    auto* records = static_cast<Record*>(AllocateRecords(firstCount, sizeof(Record)));
    if (!records)
        return nullptr;
    int secondCount = firstCount;
    getList(records, &secondCount);
    count = RecordsToRead(firstCount, secondCount);
    if (count == 0) {
        std::free(records);
        return nullptr;
    }
    return records;
}
