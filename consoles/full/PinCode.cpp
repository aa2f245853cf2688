// The PIN's two encodings.
#include "PinCode.h"

#include <cstring>
#include <vector>

#include "KavrenText.h"

namespace {

// The PIN edit shows at most this many units, the terminator included.
const int kPinTextUnits = 255;

} // namespace

CString PinCodeText(const char* buffer, int size)
{
    if (!buffer || size <= 0)
        return CString();
    int length = 0;
    while (length < size && buffer[length])
        ++length;
    std::vector<char> text(buffer, buffer + length);
    text.push_back('\0');
    WCHAR pin[kPinTextUnits] = {};
    Utf8ToBoundedText(text.data(), pin, kPinTextUnits);
    return CString(pin);
}

BOOL PinToLibraryBytes(const CString& pin, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return FALSE;
    std::memset(buffer, 0, static_cast<size_t>(size));
    int length = pin.GetLength();
    if (length == 0)
        return TRUE;
    BOOL bUsedDefault = FALSE;
    int written = WideCharToMultiByte(CP_ACP, 0, pin, length, buffer, size - 1, nullptr, &bUsedDefault);
    BOOL bSame = written > 0 && !bUsedDefault && PinCodeText(buffer, size) == pin;
    if (!bSame)
        std::memset(buffer, 0, static_cast<size_t>(size));
    return bSame;
}
