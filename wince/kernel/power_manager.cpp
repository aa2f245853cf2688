// The power manager: RequestPowerNotifications / StopPowerNotifications, and the
// transitions that tests and the automation channel drive (wince/system.h).
#include <cstring>
#include <mutex>
#include <vector>

#include <wince/debug.h>
#include <wince/fault.h>
#include <wince/power.h>
#include <wince/system.h>

#include "msgqueue_object.h"

namespace wince::kernel {

namespace {

class PowerNotification : public KernelObject {
public:
    PowerNotification(std::shared_ptr<MsgQueue> queue, DWORD kinds) : m_writer(std::move(queue)), m_kinds(kinds) {}
    const char* typeName() const override { return "power notification"; }
    void handleClosed() override;

    QueueWriter m_writer;
    const DWORD m_kinds;
};

struct Registry {
    std::mutex lock;
    std::vector<std::shared_ptr<PowerNotification>> notifications;
};
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

void PowerNotification::handleClosed()
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    std::erase_if(r.notifications, [&](auto& n) { return n.get() == this; });
}

// Message, Flags, Length, then the state name with its terminator (Length bytes).
std::vector<BYTE> record(DWORD message, DWORD flags, std::u16string_view name)
{
    const DWORD length = name.empty() ? 0 : static_cast<DWORD>((name.size() + 1) * sizeof(WCHAR));
    std::vector<BYTE> bytes(12 + length, 0);
    std::memcpy(bytes.data(), &message, 4);
    std::memcpy(bytes.data() + 4, &flags, 4);
    std::memcpy(bytes.data() + 8, &length, 4);
    if (length)
        std::memcpy(bytes.data() + 12, name.data(), name.size() * sizeof(WCHAR));
    return bytes;
}

void broadcast(DWORD message, DWORD flags, std::u16string_view name)
{
    const auto bytes = record(message, flags, name);
    std::vector<std::shared_ptr<PowerNotification>> targets;
    {
        Registry& r = registry();
        std::lock_guard guard(r.lock);
        targets = r.notifications;
    }
    for (auto& target : targets) {
        if (!(target->m_kinds & message))
            continue;
        if (!target->m_writer.post(bytes.data(), static_cast<DWORD>(bytes.size())) && GetLastError() != ERROR_PIPE_NOT_CONNECTED)
            debug::append(u"wince: power notification dropped: the queue is full or its messages are too short\r\n");
    }
}

} // namespace

} // namespace wince::kernel

using namespace wince::kernel;

// RequestPowerNotifications: see power.h. The queue gets a writer of the power manager
// until the notifications stop.
HANDLE RequestPowerNotifications(HANDLE hMsgQ, DWORD Flags)
{
    if (wince::fault::shouldFail("RequestPowerNotifications"))
        return nullptr;
    if (Flags == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto queue = queueOfHandle(hMsgQ);
    if (!queue)
        return nullptr;
    auto notification = std::make_shared<PowerNotification>(std::move(queue), Flags);
    {
        Registry& r = registry();
        std::lock_guard guard(r.lock);
        r.notifications.push_back(notification);
    }
    SetLastError(ERROR_SUCCESS);
    return HandleTable::insert(notification);
}

// StopPowerNotifications: see power.h.
DWORD StopPowerNotifications(HANDLE h)
{
    if (!HandleTable::lookupAs<PowerNotification>(h))
        return ERROR_INVALID_HANDLE;
    HandleTable::close(h);
    return ERROR_SUCCESS;
}

namespace wince::system {

void powerTransition(DWORD powerStateFlags, std::u16string_view stateName)
{
    broadcast(PBT_TRANSITION, powerStateFlags, stateName);
}

void powerResume()
{
    broadcast(PBT_RESUME, 0, {});
}

void suspendAndResume()
{
    powerTransition(POWER_STATE_SUSPEND, u"suspend");
    powerResume();
    powerTransition(POWER_STATE_ON, u"on");
}

} // namespace wince::system
