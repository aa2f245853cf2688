// Internal to the engine: its allocation calls, tagged with its source name for the
// allocator's failure lines, and small string helpers.
#pragma once

#include "plat_alloc.h"

#define TXML_SOURCE_TAG ".\\txml-private"
#define TXML_MALLOC(size) os_malloc((DWORD)(size), 0, TXML_SOURCE_TAG, __LINE__)
#define TXML_REALLOC(ptr, size) os_reallocLocal((ptr), (DWORD)(size), TXML_SOURCE_TAG, __LINE__)
#define TXML_FREE(ptr) os_free((ptr), TXML_SOURCE_TAG, __LINE__)

// Length of a UTF-16 string in units (the engine's strings are never null here).
inline int txmlLength(const WCHAR* s)
{
    const WCHAR* p = s;
    while (*p)
        ++p;
    return (int)(p - s);
}

inline bool txmlEqual(const WCHAR* a, const WCHAR* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// True when s begins with prefix (ASCII prefix, compared by code units).
inline bool txmlStartsWith(const WCHAR* s, const char* prefix)
{
    if (!s)
        return false;
    for (; *prefix; ++prefix, ++s) {
        if (*s != (WCHAR)(unsigned char)*prefix)
            return false;
    }
    return true;
}

// Attribute arrays keep a capacity of the next power of two above the count, so
// appending one attribute at a time stays linear. The capacity follows from the count.
inline int txmlAttributeCapacity(int count)
{
    int capacity = 4;
    while (capacity < count)
        capacity *= 2;
    return capacity;
}

struct TxmlNode;
// A new node of kind whose name (element) or string (text) is a copy of length units
// of string, kept in the node's own block; appended to parent when one is given.
TxmlNode* txmlNewStringNode(TxmlNode* parent, int kind, const WCHAR* string, int length);
// Appends an attribute that takes over name and value (both from the allocator);
// false when the array cannot grow, the strings then still belong to the caller.
bool txmlAppendAttribute(TxmlNode* element, WCHAR* name, WCHAR* value);
