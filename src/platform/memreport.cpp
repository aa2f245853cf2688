// os_printMemoryStatus: the device's memory and the allocator's two heaps as a table of
// fixed columns, cut into blocks that fit a line of fewer than 120 characters.
#include "memheap.h"
#include "plat_alloc.h"
#include "platform.h"

#include <salmutex.h>

#include <algorithm>
#include <cstring>

namespace {

// Prints the system's memory figures and those of the two heaps as a text table on the debug
// output. The entry point gathers the values, taking a heap's lock just while it reads that heap,
// and lays them out as columns that carry a unit and a group. The printer then chooses how many
// columns fit a line, keeps groups together where it can, and prints the name, value and megabyte
// rows for them before it turns to the next columns. Text is built in fixed stack buffers and cut
// when too long.
enum RowKind { ROW_NAMES = 0, ROW_VALUES = 1, ROW_MEGABYTES = 2 };
enum Unit { UNIT_COUNT = 0, UNIT_BYTES = 1, UNIT_PERCENT = 2 };

struct TableRow {
    const char* firstLabel;
    const char* otherLabel;
    int firstLength;
    int otherLength;
    RowKind kind;
};

// Columns of one group must stand side by side, since printTable finds a group by comparing
// neighbours; the numbers themselves may have gaps. nameLength must match name, because the cell
// width is computed from it.
struct TableColumn {
    const char* name;
    int nameLength;
    DWORD value;
    Unit unit;
    int group;
};

constexpr int LINE_LIMIT = 120;
constexpr int LINE_CHARS = 256;
constexpr int CELL_CHARS = 32;

void heapFigures(CMemHeap* heap, SALMutex& mutex, DWORD* total, DWORD* freeBytes, DWORD* used)
{
    *total = *freeBytes = *used = 0;
    // The zeros are the result for a heap that does not exist. They also give the percentage a
    // value when the heap has no partitions, as getStatistics leaves it alone then.
    if (!heap)
        return;
    // When the shared heap needs a new partition, this thread comes here through os_bigMallocLocal
    // with g_sharedHeapMutex already held, so that mutex must let its holder lock it again.
    SALMutexLock guard(&mutex);
    heap->getStatistics(total, freeBytes, used);
}

void cellText(const TableRow& row, const TableColumn& column, char* text)
{
    text[0] = '\0';
    switch (row.kind) {
    case ROW_NAMES:
        _snprintf(text, CELL_CHARS - 1, "%s", column.name);
        break;
    case ROW_VALUES:
        _snprintf(text, CELL_CHARS - 1, "%u%s", column.value, column.unit == UNIT_PERCENT ? "%" : "");
        break;
    case ROW_MEGABYTES:
        // Counts and percentages leave their cell empty in this row; 4194304 bytes print as 4.00.
        if (column.unit == UNIT_BYTES)
            _snprintf(text, CELL_CHARS - 1, "%.2f", column.value / 1048576.0);
        break;
    }
    text[CELL_CHARS - 1] = '\0';
}

// Appends text right-aligned in width, then "|"; the line is cut at LINE_CHARS - 1.
void appendCell(char* line, int* length, const char* text, int width)
{
    char cell[LINE_CHARS];
    _snprintf(cell, LINE_CHARS - 1, "%*s|", width, text);
    cell[LINE_CHARS - 1] = '\0';
    for (const char* c = cell; *c && *length < LINE_CHARS - 1; ++c)
        line[(*length)++] = *c;
    line[*length] = '\0';
}

// Each pass of the outer loop prints one block of rows. With a 13-character label and a longest
// column name of 10, labelPart is 14 and cellPart 12, so the 17 columns of os_printMemoryStatus
// come out in blocks of 5, 8 and 4.
void printTable(const TableRow* rows, int rowCount, const TableColumn* columns, int columnCount)
{
    int labelWidth = 0;
    for (int r = 0; r < rowCount; ++r)
        labelWidth = std::max({ labelWidth, rows[r].firstLength, rows[r].otherLength });
    int cellWidth = 0;
    for (int c = 0; c < columnCount; ++c)
        cellWidth = std::max(cellWidth, columns[c].nameLength + 1);
    const int labelPart = labelWidth + 1;
    const int cellPart = cellWidth + 1;

    bool firstBlock = true;
    for (int start = 0; start < columnCount;) {
        // The first group, cut if need be; then whole groups while they fit.
        int end = start;
        while (end < columnCount && columns[end].group == columns[start].group)
            ++end;
        int n = end - start;
        // One column is kept even when it does not fit; with none, start would not advance and the
        // loop would not end. The added 1 counts the newline.
        while (n > 1 && labelPart + n * cellPart + 1 >= LINE_LIMIT)
            --n;
        // The rest of a cut group opens the next block, so no further group may be added behind
        // the cut.
        const bool cut = start + n < end;
        end = start + n;
        int length = labelPart + n * cellPart;
        while (!cut && end < columnCount) {
            int groupEnd = end;
            while (groupEnd < columnCount && columns[groupEnd].group == columns[end].group)
                ++groupEnd;
            const int groupColumns = groupEnd - end;
            if (length + groupColumns * cellPart + 1 >= LINE_LIMIT)
                break;
            length += groupColumns * cellPart;
            end = groupEnd;
        }

        for (int r = 0; r < rowCount; ++r) {
            char line[LINE_CHARS];
            int lineLength = 0;
            line[0] = '\0';
            appendCell(line, &lineLength, firstBlock ? rows[r].firstLabel : rows[r].otherLabel, labelWidth);
            for (int c = start; c < end; ++c) {
                char text[CELL_CHARS];
                cellText(rows[r], columns[c], text);
                appendCell(line, &lineLength, text, cellWidth);
            }
            // A line that already has 255 characters goes without its newline, so that the
            // terminator still fits the buffer.
            if (lineLength < LINE_CHARS - 1)
                line[lineLength++] = '\n';
            line[lineLength] = '\0';
            // The line is passed as an argument, not as the format, because it can contain percent
            // signs.
            os_debugPrintf("%s", line);
        }
        os_debugPrintf("%s", "\n");
        firstBlock = false;
        start = end;
    }
}

} // namespace

void os_printMemoryStatus(const char* title)
{
    MEMORYSTATUS status {};
    status.dwLength = sizeof(status);
    GlobalMemoryStatus(&status);
    DWORD sharedSize, sharedFree, sharedUsed, processSize, processFree, processUsed;
    heapFigures(g_sharedMemHeap, g_sharedHeapMutex, &sharedSize, &sharedFree, &sharedUsed);
    heapFigures(g_processMemHeap, g_processHeapMutex, &processSize, &processFree, &processUsed);
    const DWORD usedPhys = status.dwTotalPhys - status.dwAvailPhys;
    const DWORD usedVirt = status.dwTotalVirtual - status.dwAvailVirtual;

    const char* label = title ? title : "";
    const int labelLength = static_cast<int>(std::strlen(label));
    const TableRow rows[] = {
        { "MEMORYSTATUS", "memorystatus", 12, 12, ROW_NAMES },
        { label, label, labelLength, labelLength, ROW_VALUES },
        { "MB", "MB", 2, 2, ROW_MEGABYTES },
    };
    const TableColumn columns[] = {
        { "TickCount", 9, GetTickCount(), UNIT_COUNT, 0 },
        { "TotalPhys", 9, status.dwTotalPhys, UNIT_BYTES, 1 },
        { "AvailPhys", 9, status.dwAvailPhys, UNIT_BYTES, 1 },
        { "UsedPhys", 8, usedPhys, UNIT_BYTES, 1 },
        { "UsedPages", 9, usedPhys / 4096, UNIT_COUNT, 1 },
        { "TotalVirt", 9, status.dwTotalVirtual, UNIT_BYTES, 2 },
        { "AvailVirt", 9, status.dwAvailVirtual, UNIT_BYTES, 2 },
        { "UsedVirt", 8, usedVirt, UNIT_BYTES, 2 },
        { "UsedVPages", 10, usedVirt / 4096, UNIT_COUNT, 2 },
        { "MemLoad", 7, status.dwMemoryLoad, UNIT_PERCENT, 2 },
        { "ShHeapSize", 10, sharedSize, UNIT_BYTES, 3 },
        { "ShHeapFree", 10, sharedFree, UNIT_BYTES, 3 },
        { "ShHeapUsed", 10, sharedUsed, UNIT_PERCENT, 3 },
        { "PrHeapSize", 10, processSize, UNIT_BYTES, 4 },
        { "PrHeapFree", 10, processFree, UNIT_BYTES, 4 },
        { "PrHeapUsed", 10, processUsed, UNIT_PERCENT, 4 },
        { "ImageCache", 10, g_imageCacheSize, UNIT_BYTES, 6 },
    };
    os_debugPrintf("%s", "\n");
    printTable(rows, 3, columns, static_cast<int>(sizeof(columns) / sizeof(columns[0])));
}
