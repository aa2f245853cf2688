// Simulated stream devices ("QDX4:"): tests and peers feed transfers, the program reads
// them with ReadFile and answers with WriteFile, which the device records.
#include <condition_variable>
#include <cstring>
#include <utility>
#include <deque>
#include <mutex>

#include <wince/files.h>
#include <wince/system.h>

#include "clock.h"
#include "device_manager.h"

namespace wince::kernel {

namespace {

class SimStreamDevice;

class StreamHandle : public IoObject {
public:
    StreamHandle(std::shared_ptr<SimStreamDevice> device, DWORD access) : m_device(std::move(device)), m_access(access) {}
    const char* typeName() const override { return "stream device"; }
    BOOL read(void* buffer, DWORD toRead, DWORD* got) override;
    BOOL write(const void* buffer, DWORD toWrite, DWORD* put) override;
    void handleClosed() override;

    bool m_closed = false; // under the device's lock

private:
    std::shared_ptr<SimStreamDevice> m_device;
    DWORD m_access;
};

class SimStreamDevice : public system::StreamDevice, public DeviceDriver, public std::enable_shared_from_this<SimStreamDevice> {
public:
    explicit SimStreamDevice(std::u16string name) : m_name(std::move(name)) {}

    // DeviceDriver: any number of opens; the sharing mode is not checked.
    std::shared_ptr<IoObject> open(DWORD access, DWORD) override
    {
        std::lock_guard guard(m_lock);
        if (m_removed) {
            SetLastError(ERROR_DEV_NOT_EXIST);
            return nullptr;
        }
        ++m_open;
        return std::make_shared<StreamHandle>(shared_from_this(), access);
    }

    // system::StreamDevice
    void feed(std::span<const BYTE> bytes) override
    {
        if (!bytes.empty())
            push(Item { std::vector<BYTE>(bytes.begin(), bytes.end()), 0, ERROR_SUCCESS, false });
    }
    void end() override { push(Item { {}, 0, ERROR_SUCCESS, true }); }
    void fail(DWORD error) override { push(Item { {}, 0, error == ERROR_SUCCESS ? DWORD(ERROR_GEN_FAILURE) : error, false }); }
    std::vector<std::vector<BYTE>> takeReplies() override
    {
        std::lock_guard guard(m_lock);
        return std::exchange(m_replies, {});
    }
    bool waitForReplies(size_t count, DWORD timeoutMs) override
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_until(lock, clock::deadlineAfter(timeoutMs), [&] { return m_replies.size() >= count; });
    }
    size_t openHandles() const override
    {
        std::lock_guard guard(m_lock);
        return m_open;
    }
    size_t blockedReads() const override
    {
        std::lock_guard guard(m_lock);
        return m_blocked;
    }
    bool waitForBlockedReads(size_t count, DWORD timeoutMs) const override
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_until(lock, clock::deadlineAfter(timeoutMs), [&] { return m_blocked >= count; });
    }
    void remove() override
    {
        unregisterDevice(m_name, this);
        {
            std::lock_guard guard(m_lock);
            m_removed = true;
        }
        m_changed.notify_all();
    }

    // The program's side.
    BOOL read(StreamHandle& handle, void* buffer, DWORD toRead, DWORD* got)
    {
        *got = 0;
        std::unique_lock lock(m_lock);
        for (;;) {
            if (handle.m_closed)
                return fail(lock, ERROR_INVALID_HANDLE);
            if (m_removed)
                return fail(lock, ERROR_DEV_NOT_EXIST);
            if (toRead == 0)
                return TRUE;
            if (!m_items.empty()) {
                Item& item = m_items.front();
                if (item.end)
                    return TRUE; // the end stays: every later read gets 0 bytes too
                if (item.error != ERROR_SUCCESS) {
                    DWORD error = item.error;
                    m_items.pop_front();
                    return fail(lock, error);
                }
                DWORD n = static_cast<DWORD>(std::min<size_t>(toRead, item.bytes.size() - item.offset));
                std::memcpy(buffer, item.bytes.data() + item.offset, n);
                item.offset += n;
                if (item.offset == item.bytes.size())
                    m_items.pop_front();
                *got = n;
                return TRUE;
            }
            ++m_blocked;
            m_changed.notify_all();
            m_changed.wait(lock);
            --m_blocked;
        }
    }

    BOOL write(StreamHandle& handle, const void* buffer, DWORD toWrite, DWORD* put)
    {
        {
            std::lock_guard guard(m_lock);
            if (handle.m_closed) {
                SetLastError(ERROR_INVALID_HANDLE);
                return FALSE;
            }
            if (m_removed) {
                SetLastError(ERROR_DEV_NOT_EXIST);
                return FALSE;
            }
            auto bytes = static_cast<const BYTE*>(buffer);
            m_replies.emplace_back(bytes, bytes + toWrite);
            *put = toWrite;
        }
        m_changed.notify_all();
        return TRUE;
    }

    void close(StreamHandle& handle)
    {
        {
            std::lock_guard guard(m_lock);
            if (handle.m_closed)
                return;
            handle.m_closed = true;
            --m_open;
        }
        m_changed.notify_all();
    }

private:
    // A transfer, a failure (error) or the end of the stream.
    struct Item {
        std::vector<BYTE> bytes;
        size_t offset;
        DWORD error;
        bool end;
    };

    void push(Item item)
    {
        {
            std::lock_guard guard(m_lock);
            m_items.push_back(std::move(item));
        }
        m_changed.notify_all();
    }
    static BOOL fail(std::unique_lock<std::mutex>&, DWORD error)
    {
        SetLastError(error);
        return FALSE;
    }

    const std::u16string m_name;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::deque<Item> m_items;
    std::vector<std::vector<BYTE>> m_replies;
    size_t m_open = 0;
    size_t m_blocked = 0;
    bool m_removed = false;
};

// ReadFile on the device: blocks until a transfer, the end or a failure is there; a
// handle closed by another thread ends it with ERROR_INVALID_HANDLE, a removed device
// with ERROR_DEV_NOT_EXIST. Needs GENERIC_READ (ERROR_ACCESS_DENIED).
BOOL StreamHandle::read(void* buffer, DWORD toRead, DWORD* got)
{
    if (!(m_access & GENERIC_READ)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return m_device->read(*this, buffer, toRead, got);
}

// WriteFile on the device: the bytes are recorded as one reply. Needs GENERIC_WRITE.
BOOL StreamHandle::write(const void* buffer, DWORD toWrite, DWORD* put)
{
    if (!(m_access & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return m_device->write(*this, buffer, toWrite, put);
}

void StreamHandle::handleClosed()
{
    m_device->close(*this);
}

} // namespace

std::shared_ptr<DeviceDriver> makeDeclaredStreamDevice(std::u16string_view name)
{
    auto device = std::make_shared<SimStreamDevice>(deviceKey(name));
    if (registerDevice(name, device))
        return device;
    return findDevice(name); // another thread registered it first
}

} // namespace wince::kernel

namespace wince::system {

std::shared_ptr<StreamDevice> createStreamDevice(std::u16string_view name)
{
    auto device = std::make_shared<kernel::SimStreamDevice>(kernel::deviceKey(name));
    if (!kernel::registerDevice(name, device))
        return nullptr;
    return device;
}

std::shared_ptr<StreamDevice> streamDevice(std::u16string_view name)
{
    return std::dynamic_pointer_cast<StreamDevice>(kernel::findDevice(name));
}

} // namespace wince::system
