// The running program's module path, for the class library (its application name).
#include <windows.h>

#include <wince/user/platform.h>

namespace wince::user {

std::u16string modulePath()
{
    WCHAR buffer[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::u16string(buffer, length) : std::u16string();
}

} // namespace wince::user
