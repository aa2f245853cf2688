// Arrays that the library fills in two calls: the first call reports a count, the
// console allocates that many records, the second call fills them and reports the count
// again. What the library reports is bounded before it is used.
#pragma once

#include <cstddef>

// Zeroed room for `count` records of `size` bytes, to be freed with free(); null for a
// count <= 0, and for a size the device's 32-bit address space cannot hold (what a
// failed allocation means there).
void* AllocateRecords(int count, size_t size);

// The records to read after the second call: the smaller of the two counts, 0 when
// either is <= 0.
int RecordsToRead(int firstCount, int secondCount);
