// The default PIN's two encodings.
#include "PinCode.h"

#include <cstring>
#include <string>

#include "KavrenText.h"

CString PinCodeFromLibrary(const char* buffer, int size)
{
    if (!buffer || size <= 0)
        return CString();
    // The library may fill its buffer without a terminator.
    std::string text(buffer, static_cast<size_t>(size));
    text.resize(std::strlen(text.c_str()));
    WCHAR pin[260] = {};
    Utf8ToBoundedText(text.c_str(), pin, 255);
    return CString(pin);
}

BOOL PinCodeToLibrary(LPCWSTR pin, char* buffer, int size)
{
    if (!pin || !buffer || size <= 0)
        return FALSE;
    std::memset(buffer, 0, static_cast<size_t>(size));
    if (!pin[0])
        return TRUE;
    // Each of the two conversions fails when the text does not fit with its terminator.
    std::string utf8(static_cast<size_t>(size), '\0');
    BOOL bUsedDefault = FALSE;
    int nAnsi = WideCharToMultiByte(CP_ACP, 0, pin, -1, buffer, size, nullptr, &bUsedDefault);
    int nUtf8 = WideCharToMultiByte(CP_UTF8, 0, pin, -1, utf8.data(), size, nullptr, nullptr);
    // The library reads the PIN back as UTF-8: only text both encodings write alike
    // comes back as it was saved.
    if (nAnsi > 0 && !bUsedDefault && nAnsi == nUtf8 && std::memcmp(buffer, utf8.data(), static_cast<size_t>(nAnsi)) == 0)
        return TRUE;
    std::memset(buffer, 0, static_cast<size_t>(size));
    return FALSE;
}
