// MoveFileExW: a rename that may replace an existing file in one step.
#pragma once

#include <wince/types.h>

#define MOVEFILE_REPLACE_EXISTING 0x00000001u

BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);
