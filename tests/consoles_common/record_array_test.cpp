// Record arrays from the library's two-call fetches: what is allocated and what is read.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "RecordArray.h"

namespace {

struct AllocationCase {
    int count;
    size_t size;
    bool allocated;
};

TEST(AllocateRecords, RefusesCountsThatAreNoneOrTooLargeForTheDevice)
{
    const AllocationCase cases[] = {
        { 1, 310, true },
        { 100, 5610, true },
        { 0, 310, false },
        { -1, 310, false },
        { INT32_MIN, 232, false },
        // A 32-bit device cannot address 4 GiB: 16777216 phone records of 256 bytes.
        { 16777216, 256, false },
        { INT32_MAX, 310, false },
        { 765598, 5610, false },
    };
    for (const auto& c : cases) {
        void* records = AllocateRecords(c.count, c.size);
        EXPECT_EQ(records != nullptr, c.allocated) << c.count << " x " << c.size;
        if (records) {
            const auto* bytes = static_cast<const unsigned char*>(records);
            size_t total = static_cast<size_t>(c.count) * c.size;
            EXPECT_EQ(bytes[0], 0);
            EXPECT_EQ(bytes[total - 1], 0) << "zeroed";
        }
        std::free(records);
    }
}

TEST(RecordsToRead, TheSmallerOfTwoCountsAndNothingForNone)
{
    const int cases[][3] = {
        { 3, 3, 3 }, { 3, 2, 2 }, { 2, 5, 2 }, { 0, 4, 0 }, { 4, 0, 0 }, { -1, 4, 0 }, { 4, -7, 0 }, { INT32_MAX, 1, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordsToRead(c[0], c[1]), c[2]) << c[0] << ", " << c[1];
}

struct Listing {
    int firstCount;  // what the counting call reports
    int secondCount; // what the filling call reports
    int expected;    // records handed back
};

// The library as a stand-in: reports its counts and fills what it is given.
const Listing* g_listing = nullptr;
int g_calls = 0;

int FakeGetList(int* records, int* count)
{
    ++g_calls;
    if (!records) {
        *count = g_listing->firstCount;
        return 0;
    }
    for (int i = 0; i < *count; ++i)
        records[i] = i + 1;
    *count = g_listing->secondCount;
    return 0;
}

TEST(ReadRecordArray, ReadsWhatBothCallsAgreeOnOrNothing)
{
    const Listing cases[] = {
        { 3, 3, 3 },
        { 5, 2, 2 },   // fewer on the second call: only those are read
        { 2, 9, 2 },   // more on the second call: no more than was allocated
        { 0, 4, 0 },   // none to allocate
        { -3, 3, 0 },
        { 4, 0, 0 },   // gone between the calls
        { 4, -1, 0 },
    };
    for (const auto& c : cases) {
        g_listing = &c;
        int count = -7;
        int* records = ReadRecordArray<int>(&FakeGetList, count);
        EXPECT_EQ(count, c.expected) << c.firstCount << "/" << c.secondCount;
        EXPECT_EQ(records != nullptr, c.expected > 0) << c.firstCount << "/" << c.secondCount;
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(records[i], i + 1);
        std::free(records);
    }
}

TEST(ReadRecordArray, AnAbsentEntryPointReadsNothing)
{
    int (*absent)(int*, int*) = nullptr;
    int count = -7;
    g_calls = 0;
    EXPECT_EQ(ReadRecordArray<int>(absent, count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(g_calls, 0);
}

} // namespace
