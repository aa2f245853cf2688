// The device manager: placeholder until device drivers exist; every device name is unknown.
#include "io_object.h"

namespace wince::kernel {

bool isDeviceName(std::u16string_view name)
{
    auto letter = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    return name.size() == 5 && letter(name[0]) && letter(name[1]) && letter(name[2]) && name[3] >= u'0'
        && name[3] <= u'9' && name[4] == u':';
}

std::shared_ptr<IoObject> openDevice(const std::u16string&, DWORD, DWORD, DWORD)
{
    SetLastError(ERROR_DEV_NOT_EXIST);
    return nullptr;
}

} // namespace wince::kernel
