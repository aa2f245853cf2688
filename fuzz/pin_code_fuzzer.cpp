// Fuzzes the full console's PIN between the library and the settings dialog. The first
// byte chooses the input's role: the library's PIN buffer (filled to its end or not), or
// the text a user typed. The text read from a buffer never holds more than 254
// characters or a NUL; a typed PIN is either refused (and the buffer left zeroed) or
// written so that it reads back unchanged and terminated.
#include "fuzz_device_root.h"

#include <PinCode.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const int kPinBytes = 260;

void check(bool condition)
{
    if (!condition)
        abort();
}

void checkSaved(const CString& pin)
{
    char bytes[kPinBytes];
    std::memset(bytes, 0x55, sizeof(bytes));
    if (!PinToLibraryBytes(pin, bytes, kPinBytes)) {
        for (char b : bytes)
            check(b == 0);
        return;
    }
    check(bytes[kPinBytes - 1] == 0);
    check(PinCodeText(bytes, kPinBytes) == pin);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_device::root();
    if (size == 0)
        return 0;
    const bool typed = data[0] & 1;
    ++data;
    --size;
    if (!typed) {
        // The library's buffer: exactly its size, so that a read beyond it is caught.
        const size_t taken = size < static_cast<size_t>(kPinBytes) ? size : static_cast<size_t>(kPinBytes);
        std::vector<char> buffer(data, data + taken);
        CString text = PinCodeText(buffer.data(), static_cast<int>(buffer.size()));
        check(text.GetLength() <= 254);
        for (int i = 0; i < text.GetLength(); ++i)
            check(text[i] != 0);
        checkSaved(text);
        return 0;
    }
    std::vector<WCHAR> units(size / 2 + 1, 0);
    if (size >= 2)
        std::memcpy(units.data(), data, size / 2 * 2);
    // An edit's text ends at its first NUL.
    checkSaved(CString(units.data()));
    return 0;
}
