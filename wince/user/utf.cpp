// UTF-16 <-> UTF-8 for the platform's own channels, through the kernel's code pages.
#include "utf.h"

#include <wince/codepage.h>

namespace wince::user {

std::string toUtf8(std::u16string_view text)
{
    std::string out;
    wince::codepage::toMultiByte(CP_UTF8, text, out);
    return out;
}

std::u16string fromUtf8(std::string_view text)
{
    std::u16string out;
    wince::codepage::toWide(CP_UTF8, text, out);
    return out;
}

} // namespace wince::user
