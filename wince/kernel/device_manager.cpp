// The device manager: device names ("COM3:", "QDX4:") and the drivers behind them.
#include "device_manager.h"

#include <map>
#include <mutex>

#include <wince/debug.h>
#include <wince/device_root.h>
#include <wince/files.h>
#include <wince/ini_text.h>

namespace wince::kernel {

namespace {
struct Registry {
    std::mutex lock;
    std::map<std::u16string, std::shared_ptr<DeviceDriver>> drivers;
};
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}
} // namespace

bool isDeviceName(std::u16string_view name)
{
    auto letter = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    return name.size() == 5 && letter(name[0]) && letter(name[1]) && letter(name[2]) && name[3] >= u'0'
        && name[3] <= u'9' && name[4] == u':';
}

std::u16string deviceKey(std::u16string_view name)
{
    std::u16string key(name);
    for (char16_t& c : key)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    return key;
}

bool registerDevice(std::u16string_view name, std::shared_ptr<DeviceDriver> driver)
{
    if (!isDeviceName(name))
        return false;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    return r.drivers.emplace(deviceKey(name), std::move(driver)).second;
}

void unregisterDevice(std::u16string_view name, const DeviceDriver* driver)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    auto it = r.drivers.find(deviceKey(name));
    if (it != r.drivers.end() && it->second.get() == driver)
        r.drivers.erase(it);
}

std::shared_ptr<DeviceDriver> findDevice(std::u16string_view name)
{
    if (!isDeviceName(name))
        return nullptr;
    const std::u16string key = deviceKey(name);
    {
        Registry& r = registry();
        std::lock_guard guard(r.lock);
        auto it = r.drivers.find(key);
        if (it != r.drivers.end())
            return it->second;
    }
    // device.ini [devices] names a device without its colon: "QDX4=stream".
    std::string section(key.begin(), key.end() - 1);
    std::string kind = text::lower(root::setting("devices", section));
    if (kind.empty())
        return nullptr;
    if (kind != "stream") {
        debug::append(u"wince: device.ini [devices] names a kind of device that is not simulated; only stream devices are\r\n");
        return nullptr;
    }
    return makeDeclaredStreamDevice(key);
}

// Devices are opened as existing devices (OPEN_EXISTING, or OPEN_ALWAYS which means the
// same for a device); other dispositions fail with ERROR_INVALID_PARAMETER. A registered
// simulated device (or one device.ini [devices] declares) comes first, then a host serial
// port named in device.ini; an unknown name fails with ERROR_DEV_NOT_EXIST.
std::shared_ptr<IoObject> openDevice(const std::u16string& name, DWORD access, DWORD share, DWORD disposition)
{
    if (disposition != OPEN_EXISTING && disposition != OPEN_ALWAYS) {
        debug::append(u"CreateFileW: a device opens only with OPEN_EXISTING or OPEN_ALWAYS\r\n");
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::u16string key = deviceKey(name);
    if (auto driver = findDevice(key))
        return driver->open(access, share);
    if (key.compare(0, 3, u"COM") == 0)
        return openHostSerialPort(key, access);
    SetLastError(ERROR_DEV_NOT_EXIST);
    return nullptr;
}

} // namespace wince::kernel
