// Code pages: conversion between UTF-16 and multibyte text (UTF-8, the device's ANSI
// and OEM code pages, other numbered code pages the C library's iconv knows).
#pragma once

#include <string>
#include <string_view>

#include <wince/types.h>

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400

// MultiByteToWideChar: cbMultiByte -1 converts through the terminator and counts it;
// cchWideChar 0 returns the size needed; a buffer too small gets the characters that
// fit and the call returns 0 with ERROR_INSUFFICIENT_BUFFER. Invalid UTF-8 becomes
// U+FFFD, one per maximal invalid subsequence (Windows Vista and later); bytes another
// code page cannot map become '?'. MB_ERR_INVALID_CHARS turns either into a failure
// with ERROR_NO_UNICODE_TRANSLATION. MB_COMPOSITE and MB_USEGLYPHCHARS are not
// supported (ERROR_INVALID_FLAGS and a debug line).
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);

// WideCharToMultiByte: the same length and buffer rules. Characters the code page
// cannot hold become lpDefaultChar's first byte (else '?') and set *lpUsedDefaultChar;
// each UTF-16 unit of a character outside the BMP counts as one such character.
// Deviation: there is no best-fit mapping, every call behaves as if
// WC_NO_BEST_FIT_CHARS were given. For CP_UTF8 both default-character arguments must
// be null and unpaired surrogates become U+FFFD (WC_ERR_INVALID_CHARS: failure).
// WC_COMPOSITECHECK, WC_DISCARDNS, WC_SEPCHARS and WC_DEFAULTCHAR are not supported.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        LPBOOL lpUsedDefaultChar);

// The device's ANSI code page (device.ini [platform] ansi_code_page, 1252 when unset).
UINT GetACP(void);
// The OEM code page that Windows pairs with the device's ANSI code page (437 for 1252).
UINT GetOEMCP(void);

namespace wince::codepage {
// The code page CP_ACP and CP_OEMCP stand for on this device; others are returned as is.
UINT resolve(UINT codePage);
// Whole-text conversions for the platform's own use (formatting, paths): invalid input
// is replaced as above and `replaced` (when given) reports it. False when the code page
// is not supported.
bool toWide(UINT codePage, std::string_view bytes, std::u16string& out, bool* replaced = nullptr);
bool toMultiByte(UINT codePage, std::u16string_view text, std::string& out, bool* replaced = nullptr);
} // namespace wince::codepage

namespace wince {
// UTF-16 <-> UTF-8 for the platform's and the simulators' own texts (debug lines, sockets,
// JSON, host paths, the device root's text files): invalid input becomes U+FFFD.
std::string toUtf8(std::u16string_view text);
std::u16string fromUtf8(std::string_view bytes);
} // namespace wince
