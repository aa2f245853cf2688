#include "HfEventNumber.h"

#include <cstring>

#include "KavrenText.h"

namespace {
// The number as it arrives, and the characters it may take with its terminator.
constexpr int kEventBytes = 260;
constexpr int kEventChars = 255;
} // namespace

CString HfEventNumber(const HFEVENT_PARAM* param)
{
    if (!param || param->bCut)
        return CString();
    char utf8[kEventBytes] = {};
    std::memcpy(utf8, param->text, strnlen(param->text, kEventBytes - 1));
    WCHAR number[kEventChars] = {};
    Utf8ToWholeText(utf8, number, kEventChars);
    return CString(number);
}
