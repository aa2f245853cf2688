// Code-page conversions: UTF-8 by a small codec of our own (Windows' replacement rules
// differ from iconv's), every other code page through the C library's iconv.
#include <wince/codepage.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <wince/debug.h>
#include <wince/device_root.h>
#include <wince/errors.h>

namespace wince::codepage {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Where converted units go: a buffer of fixed size, or nowhere when only counting.
template <typename Unit> struct Output {
    Unit* dst = nullptr;
    size_t capacity = 0;
    size_t length = 0;
    bool overflow = false;

    bool fits(size_t units)
    {
        if (dst && length + units > capacity) {
            overflow = true;
            return false;
        }
        return true;
    }
    void put(Unit unit)
    {
        if (dst)
            dst[length] = unit;
        ++length;
    }
};

struct Outcome {
    bool supported = true;
    bool replaced = false; // invalid or unmappable input was replaced (or stopped the run)
};

// UTF-8 lead bytes: sequence length (0: never valid) and the range its second byte may take,
// which rules out overlong forms, surrogates and values above U+10FFFF.
struct Lead {
    uint8_t length;
    uint8_t low;
    uint8_t high;
};
constexpr std::array<Lead, 256> kLeads = [] {
    std::array<Lead, 256> table{};
    for (int b = 0; b < 0x80; ++b)
        table[b] = {1, 0, 0};
    for (int b = 0xC2; b <= 0xDF; ++b)
        table[b] = {2, 0x80, 0xBF};
    for (int b = 0xE0; b <= 0xEF; ++b)
        table[b] = {3, 0x80, 0xBF};
    table[0xE0] = {3, 0xA0, 0xBF};
    table[0xED] = {3, 0x80, 0x9F};
    for (int b = 0xF0; b <= 0xF4; ++b)
        table[b] = {4, 0x80, 0xBF};
    table[0xF0] = {4, 0x90, 0xBF};
    table[0xF4] = {4, 0x80, 0x8F};
    return table;
}();

bool putCodePoint(Output<char16_t>& out, char32_t cp)
{
    if (cp >= 0x10000) {
        if (!out.fits(2))
            return false;
        cp -= 0x10000;
        out.put(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        return true;
    }
    if (!out.fits(1))
        return false;
    out.put(static_cast<char16_t>(cp));
    return true;
}

// Each maximal invalid subsequence becomes one U+FFFD, as Windows (Vista and later) and
// the Unicode recommendation do.
Outcome decodeUtf8(std::string_view bytes, Output<char16_t>& out, bool stopOnInvalid)
{
    Outcome result;
    size_t i = 0;
    while (i < bytes.size()) {
        uint8_t b = static_cast<uint8_t>(bytes[i]);
        const Lead& lead = kLeads[b];
        char32_t cp = b;
        size_t used = 1;
        bool valid = lead.length != 0;
        if (lead.length > 1) {
            cp = b & (0x7F >> lead.length);
            for (size_t k = 1; k < lead.length; ++k) {
                if (i + k >= bytes.size()) {
                    valid = false;
                    break;
                }
                uint8_t c = static_cast<uint8_t>(bytes[i + k]);
                if (c < (k == 1 ? lead.low : 0x80) || c > (k == 1 ? lead.high : 0xBF)) {
                    valid = false;
                    break;
                }
                cp = (cp << 6) | (c & 0x3F);
                used = k + 1;
            }
        }
        if (!valid) {
            result.replaced = true;
            if (stopOnInvalid)
                return result;
            cp = kReplacementCharacter;
        }
        if (!putCodePoint(out, cp))
            return result;
        i += used;
    }
    return result;
}

// Unpaired surrogates become U+FFFD.
Outcome encodeUtf8(std::u16string_view text, Output<char>& out, bool stopOnInvalid)
{
    Outcome result;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            result.replaced = true;
            if (stopOnInvalid)
                return result;
            cp = kReplacementCharacter;
        }
        size_t length = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        if (!out.fits(length))
            return result;
        if (length == 1) {
            out.put(static_cast<char>(cp));
            continue;
        }
        static constexpr uint8_t kLeadMarks[] = {0, 0, 0xC0, 0xE0, 0xF0};
        out.put(static_cast<char>(kLeadMarks[length] | (cp >> (6 * (length - 1)))));
        for (size_t k = length - 1; k-- > 0;)
            out.put(static_cast<char>(0x80 | ((cp >> (6 * k)) & 0x3F)));
    }
    return result;
}

const char* utf16Name()
{
    return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

// iconv descriptors are costly to open and not thread-safe: idle ones are kept here and
// lent to one conversion at a time.
class ConverterPool {
public:
    iconv_t acquire(UINT codePage, bool toWide)
    {
        {
            std::lock_guard guard(m_lock);
            for (size_t i = 0; i < m_idle.size(); ++i) {
                if (m_idle[i].codePage == codePage && m_idle[i].toWide == toWide) {
                    iconv_t cd = m_idle[i].cd;
                    m_idle.erase(m_idle.begin() + static_cast<std::ptrdiff_t>(i));
                    return cd;
                }
            }
        }
        std::string name = "CP" + std::to_string(codePage);
        return toWide ? iconv_open(utf16Name(), name.c_str()) : iconv_open(name.c_str(), utf16Name());
    }

    void release(UINT codePage, bool toWide, iconv_t cd)
    {
        iconv(cd, nullptr, nullptr, nullptr, nullptr); // back to the initial shift state
        std::lock_guard guard(m_lock);
        if (m_idle.size() >= kMaxIdle) {
            iconv_close(cd);
            return;
        }
        m_idle.push_back({codePage, toWide, cd});
    }

private:
    static constexpr size_t kMaxIdle = 16;
    struct Idle {
        UINT codePage;
        bool toWide;
        iconv_t cd;
    };
    std::mutex m_lock;
    std::vector<Idle> m_idle;
};

ConverterPool& pool()
{
    static auto* p = new ConverterPool; // lent out during exit handlers too
    return *p;
}

class Converter {
public:
    Converter(UINT codePage, bool toWide)
        : m_codePage(codePage)
        , m_toWide(toWide)
        , m_cd(pool().acquire(codePage, toWide))
    {
    }
    ~Converter()
    {
        if (valid())
            pool().release(m_codePage, m_toWide, m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

private:
    UINT m_codePage;
    bool m_toWide;
    iconv_t m_cd;
};

// Runs iconv over `in`, writing into `out` (or a scratch area when counting). A unit of
// input iconv rejects is skipped and replaced by `replacement`.
template <typename Unit>
Outcome runIconv(UINT codePage, bool toWide, const char* inBytes, size_t inSize, size_t inStep,
                 Output<Unit>& out, Unit replacement, bool stopOnInvalid)
{
    Outcome result;
    Converter converter(codePage, toWide);
    if (!converter.valid()) {
        result.supported = false;
        return result;
    }
    char* in = const_cast<char*>(inBytes);
    size_t inLeft = inSize;
    Unit scratch[256];
    bool flushed = false;
    while (!flushed) {
        char* start = reinterpret_cast<char*>(out.dst ? out.dst + out.length : scratch);
        size_t room = (out.dst ? out.capacity - out.length : std::size(scratch)) * sizeof(Unit);
        char* outPtr = start;
        size_t outLeft = room;
        size_t rc;
        if (inLeft) {
            rc = iconv(converter.get(), &in, &inLeft, &outPtr, &outLeft);
        } else {
            // Input done: let a stateful code page return to its initial state.
            rc = iconv(converter.get(), nullptr, nullptr, &outPtr, &outLeft);
            flushed = rc != static_cast<size_t>(-1);
        }
        int error = errno;
        out.length += static_cast<size_t>(outPtr - start) / sizeof(Unit);
        if (rc != static_cast<size_t>(-1))
            continue;
        if (error == E2BIG) {
            if (out.dst) {
                out.overflow = true;
                return result;
            }
            continue;
        }
        // EILSEQ (cannot map) or EINVAL (sequence cut off by the end of input).
        result.replaced = true;
        if (stopOnInvalid || !inLeft)
            return result;
        if (!out.fits(1))
            return result;
        out.put(replacement);
        size_t step = std::min(inStep, inLeft);
        in += step;
        inLeft -= step;
    }
    return result;
}

// Windows code pages that hold no shift state and map 0x00-0x7F to ASCII one for one:
// ASCII text converts in them without iconv, so a program that only ever handles ASCII
// never loads the C library's conversion modules.
bool asciiSuperset(UINT codePage)
{
    switch (codePage) {
    case 1250:
    case 1251:
    case 1252:
    case 1253:
    case 1254:
    case 1256:
    case 1257: return true;
    default: return false;
    }
}

template <typename From> bool allAscii(std::basic_string_view<From> text)
{
    return std::all_of(text.begin(), text.end(), [](From unit) { return static_cast<uint32_t>(unit) < 0x80; });
}

// Copies ASCII units across, stopping where the output is full (as iconv would).
template <typename From, typename To> Outcome copyAscii(std::basic_string_view<From> text, Output<To>& out)
{
    for (From unit : text) {
        if (!out.fits(1))
            break;
        out.put(static_cast<To>(unit));
    }
    return Outcome{};
}

Outcome decode(UINT codePage, std::string_view bytes, Output<char16_t>& out, bool stopOnInvalid)
{
    if (codePage == CP_UTF8)
        return decodeUtf8(bytes, out, stopOnInvalid);
    if (asciiSuperset(codePage) && allAscii(bytes))
        return copyAscii(bytes, out);
    return runIconv<char16_t>(codePage, true, bytes.data(), bytes.size(), 1, out, u'?', stopOnInvalid);
}

Outcome encode(UINT codePage, std::u16string_view text, Output<char>& out, char defaultChar, bool stopOnInvalid)
{
    if (codePage == CP_UTF8)
        return encodeUtf8(text, out, stopOnInvalid);
    if (asciiSuperset(codePage) && allAscii(text))
        return copyAscii(text, out);
    return runIconv<char>(codePage, false, reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t),
                          sizeof(char16_t), out, defaultChar, stopOnInvalid);
}

void reportUnsupported(const char* call, const std::string& what)
{
    std::string line = std::string("wince: ") + call + ": " + what + "\r\n";
    wince::debug::append(std::u16string(line.begin(), line.end()));
}

UINT ansiCodePage()
{
    long value = wince::root::settingNumber("platform", "ansi_code_page", 1252);
    return value > 0 && value <= 65535 ? static_cast<UINT>(value) : 1252;
}

} // namespace

UINT resolve(UINT codePage)
{
    if (codePage == CP_ACP)
        return ansiCodePage();
    if (codePage == CP_OEMCP)
        return GetOEMCP();
    return codePage;
}

bool toWide(UINT codePage, std::string_view bytes, std::u16string& out, bool* replaced)
{
    codePage = resolve(codePage);
    // Every code page yields at most one UTF-16 unit per byte; count first otherwise.
    out.resize(bytes.size());
    Output<char16_t> sink{out.data(), out.size()};
    Outcome result = decode(codePage, bytes, sink, false);
    if (sink.overflow) {
        Output<char16_t> counter;
        decode(codePage, bytes, counter, false);
        out.resize(counter.length);
        sink = Output<char16_t>{out.data(), out.size()};
        result = decode(codePage, bytes, sink, false);
    }
    out.resize(sink.length);
    if (replaced)
        *replaced = result.replaced;
    return result.supported;
}

bool toMultiByte(UINT codePage, std::u16string_view text, std::string& out, bool* replaced)
{
    codePage = resolve(codePage);
    out.resize(text.size() * 4 + 8);
    Output<char> sink{out.data(), out.size()};
    Outcome result = encode(codePage, text, sink, '?', false);
    if (sink.overflow) {
        Output<char> counter;
        encode(codePage, text, counter, '?', false);
        out.resize(counter.length);
        sink = Output<char>{out.data(), out.size()};
        result = encode(codePage, text, sink, '?', false);
    }
    out.resize(sink.length);
    if (replaced)
        *replaced = result.replaced;
    return result.supported;
}

} // namespace wince::codepage

namespace wince {

std::string toUtf8(std::u16string_view text)
{
    std::string out;
    codepage::toMultiByte(CP_UTF8, text, out);
    return out;
}

std::u16string fromUtf8(std::string_view bytes)
{
    std::u16string out;
    codepage::toWide(CP_UTF8, bytes, out);
    return out;
}

} // namespace wince

using namespace wince::codepage;

// GetACP: the device's ANSI code page, a fact of the simulated hardware.
UINT GetACP(void)
{
    return resolve(CP_ACP);
}

// GetOEMCP: the OEM code page Windows pairs with the ANSI one; East Asian and Thai
// code pages serve as both.
UINT GetOEMCP(void)
{
    switch (resolve(CP_ACP)) {
    case 1250: return 852;
    case 1251: return 866;
    case 1253: return 737;
    case 1254: return 857;
    case 1255: return 862;
    case 1256: return 720;
    case 1257: return 775;
    case 874:
    case 932:
    case 936:
    case 949:
    case 950:
    case 1258:
    case CP_UTF8: return resolve(CP_ACP);
    default: return 437;
    }
}

// MultiByteToWideChar: Windows' length, buffer and error rules (see codepage.h).
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar)
{
    if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 || (cchWideChar > 0 && !lpWideCharStr)
        || static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UINT codePage = resolve(CodePage);
    if (codePage == CP_UTF8) {
        if (dwFlags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
    } else {
        if ((dwFlags & ~static_cast<DWORD>(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS))
            || (dwFlags & (MB_PRECOMPOSED | MB_COMPOSITE)) == (MB_PRECOMPOSED | MB_COMPOSITE)) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        if (dwFlags & (MB_COMPOSITE | MB_USEGLYPHCHARS)) {
            reportUnsupported("MultiByteToWideChar", "MB_COMPOSITE and MB_USEGLYPHCHARS are not supported");
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
    }
    size_t length = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    bool strict = dwFlags & MB_ERR_INVALID_CHARS;
    Output<char16_t> out{cchWideChar ? lpWideCharStr : nullptr, static_cast<size_t>(cchWideChar)};
    Outcome result = decode(codePage, std::string_view(lpMultiByteStr, length), out, strict);
    if (!result.supported) {
        reportUnsupported("MultiByteToWideChar", "code page " + std::to_string(codePage) + " is not supported");
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (strict && result.replaced) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (out.overflow) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return static_cast<int>(out.length);
}

// WideCharToMultiByte: Windows' length, buffer and error rules (see codepage.h).
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar)
{
    if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 || (cbMultiByte > 0 && !lpMultiByteStr)
        || static_cast<const void*>(lpWideCharStr) == static_cast<const void*>(lpMultiByteStr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UINT codePage = resolve(CodePage);
    if (codePage == CP_UTF8) {
        if (dwFlags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        if (lpDefaultChar || lpUsedDefaultChar) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    } else {
        constexpr DWORD kComposition = WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR;
        if (dwFlags & ~(kComposition | WC_NO_BEST_FIT_CHARS)) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        if (dwFlags & kComposition) {
            reportUnsupported("WideCharToMultiByte", "WC_COMPOSITECHECK and its companions are not supported");
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        if (lpUsedDefaultChar)
            *lpUsedDefaultChar = FALSE;
    }
    size_t length = 0;
    if (cchWideChar == -1) {
        while (lpWideCharStr[length])
            ++length;
        ++length;
    } else {
        length = static_cast<size_t>(cchWideChar);
    }
    bool strict = dwFlags & WC_ERR_INVALID_CHARS;
    char defaultChar = lpDefaultChar ? lpDefaultChar[0] : '?';
    Output<char> out{cbMultiByte ? lpMultiByteStr : nullptr, static_cast<size_t>(cbMultiByte)};
    Outcome result = encode(codePage, std::u16string_view(lpWideCharStr, length), out, defaultChar, strict);
    if (!result.supported) {
        reportUnsupported("WideCharToMultiByte", "code page " + std::to_string(codePage) + " is not supported");
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (lpUsedDefaultChar && result.replaced)
        *lpUsedDefaultChar = TRUE;
    if (strict && result.replaced) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (out.overflow) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (out.length > static_cast<size_t>(INT_MAX)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return static_cast<int>(out.length);
}
