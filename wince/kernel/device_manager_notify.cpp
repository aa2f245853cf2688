// Device notifications of the device manager (RequestDeviceNotifications) and the storage
// volumes whose mounting they report. A volume is a name of device.ini [volumes]; it is
// mounted while its folder is in the device's fs/, and an unmounted volume's folder waits
// in the device root's cards/ folder, so the mount state is the file system's own.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include <wince/debug.h>
#include <wince/device_root.h>
#include <wince/devices.h>
#include <wince/fault.h>
#include <wince/system.h>
#include <wince/unknwn.h>

#include "msgqueue_object.h"

namespace fs = std::filesystem;

namespace wince::kernel {

namespace {

class DeviceNotification : public KernelObject {
public:
    explicit DeviceNotification(std::shared_ptr<MsgQueue> queue) : m_writer(std::move(queue)) {}
    const char* typeName() const override { return "device notification"; }
    void handleClosed() override;

    QueueWriter m_writer;
};

// One lock for the listeners and the mount state, so that a replay and a mount never
// interleave their records.
struct Registry {
    std::mutex lock;
    std::vector<std::shared_ptr<DeviceNotification>> notifications;
};
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

void DeviceNotification::handleClosed()
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    std::erase_if(r.notifications, [&](auto& n) { return n.get() == this; });
}

// The DEVDETAIL record: class, reserved, attached, cbName, the name and its terminator.
std::vector<BYTE> record(const std::u16string& name, bool attached)
{
    const int cbName = static_cast<int>((name.size() + 1) * sizeof(WCHAR));
    const DWORD reserved = 0;
    const BOOL fAttached = attached ? TRUE : FALSE;
    std::vector<BYTE> bytes(28 + cbName, 0);
    std::memcpy(bytes.data(), &FATFS_MOUNT_GUID, 16);
    std::memcpy(bytes.data() + 16, &reserved, 4);
    std::memcpy(bytes.data() + 20, &fAttached, 4);
    std::memcpy(bytes.data() + 24, &cbName, 4);
    std::memcpy(bytes.data() + 28, name.data(), name.size() * sizeof(WCHAR));
    return bytes;
}

void post(DeviceNotification& target, const std::vector<BYTE>& bytes)
{
    if (!target.m_writer.post(bytes.data(), static_cast<DWORD>(bytes.size())) && GetLastError() != ERROR_PIPE_NOT_CONNECTED)
        debug::append(u"wince: device notification dropped: the queue is full or its messages are too short\r\n");
}

// Under the registry's lock.
void broadcast(const std::u16string& name, bool attached)
{
    const auto bytes = record(name, attached);
    for (auto& target : registry().notifications)
        post(*target, bytes);
}

bool sameName(std::u16string_view a, std::u16string_view b)
{
    auto fold = [](char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - u'a' + u'A') : c; };
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

bool isVolume(const std::u16string& name)
{
    return !root::setting("volumes", fs::path(name).string()).empty();
}

// The folder in `folder` whose name is `name` in any case; empty when none.
std::u16string findFolder(const fs::path& folder, std::u16string_view name)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::u16string entryName = entry.path().filename().u16string();
        if (sameName(entryName, name) && entry.is_directory(error))
            return entryName;
    }
    return {};
}

// A volume name is one plain path component.
bool plainName(std::u16string_view name)
{
    if (name.empty() || name == u"." || name == u"..")
        return false;
    for (char16_t c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c < 0x20)
            return false;
    return true;
}

bool refuse(const std::u16string& what, std::u16string_view name)
{
    std::u16string line = u"wince: volume \"";
    line += name;
    line += u"\" ";
    line += what;
    line += u"\r\n";
    debug::append(line);
    return false;
}

// Under the registry's lock.
std::vector<std::u16string> mounted()
{
    std::vector<std::u16string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root::fsPath(), error)) {
        std::u16string name = entry.path().filename().u16string();
        if (entry.is_directory(error) && isVolume(name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

} // namespace wince::kernel

using namespace wince::kernel;

// RequestDeviceNotifications: see devices.h. The queue gets a writer of the device
// manager until the notifications stop.
HANDLE RequestDeviceNotifications(const GUID* devclass, HANDLE hMsgQ, BOOL fAll)
{
    if (wince::fault::shouldFail("RequestDeviceNotifications"))
        return nullptr;
    if (devclass && !IsEqualGUID(*devclass, FATFS_MOUNT_GUID)) {
        wince::debug::append(u"RequestDeviceNotifications: only the FAT mount class is served\r\n");
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto queue = queueOfHandle(hMsgQ);
    if (!queue)
        return nullptr;
    auto notification = std::make_shared<DeviceNotification>(std::move(queue));
    {
        Registry& r = registry();
        std::lock_guard guard(r.lock);
        r.notifications.push_back(notification);
        if (fAll)
            for (const auto& name : mounted())
                post(*notification, record(name, true));
    }
    SetLastError(ERROR_SUCCESS);
    return HandleTable::insert(notification);
}

// StopDeviceNotifications: FALSE with ERROR_INVALID_HANDLE for anything but a handle of
// RequestDeviceNotifications.
BOOL StopDeviceNotifications(HANDLE h)
{
    if (!HandleTable::lookupAs<DeviceNotification>(h))
        return FALSE;
    return HandleTable::close(h) ? TRUE : FALSE;
}

namespace wince::system {

bool mountVolume(std::u16string_view name)
{
    std::u16string volume(name);
    if (!plainName(volume) || !isVolume(volume))
        return refuse(u"is not a volume of this device", volume);
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const fs::path fsFolder = root::fsPath();
    if (!findFolder(fsFolder, volume).empty())
        return refuse(u"is mounted already", volume);
    std::error_code error;
    const fs::path cards = root::path() / "cards";
    std::u16string kept = findFolder(cards, volume);
    if (!kept.empty()) {
        fs::rename(cards / kept, fsFolder / kept, error);
        volume = kept;
    } else {
        fs::create_directories(fsFolder / volume, error);
    }
    if (error)
        return refuse(u"cannot be mounted: " + fs::path(error.message()).u16string(), volume);
    broadcast(volume, true);
    return true;
}

bool unmountVolume(std::u16string_view name)
{
    std::u16string volume(name);
    if (!plainName(volume) || !isVolume(volume))
        return refuse(u"is not a volume of this device", volume);
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const fs::path fsFolder = root::fsPath();
    std::u16string present = findFolder(fsFolder, volume);
    if (present.empty())
        return refuse(u"is not mounted", volume);
    const fs::path cards = root::path() / "cards";
    if (!findFolder(cards, present).empty())
        return refuse(u"cannot be unmounted: cards/ holds a folder of that name", volume);
    std::error_code error;
    fs::create_directories(cards, error);
    fs::rename(fsFolder / present, cards / present, error);
    if (error)
        return refuse(u"cannot be unmounted: " + fs::path(error.message()).u16string(), volume);
    broadcast(present, false);
    return true;
}

std::vector<std::u16string> mountedVolumes()
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    return mounted();
}

} // namespace wince::system
