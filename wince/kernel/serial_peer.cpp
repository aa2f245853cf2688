// Simulated serial ports: the peer at the other end of the line is driven by tests and
// simulated libraries through wince::system::SerialPeer.
#include <condition_variable>
#include <mutex>
#include <utility>

#include <wince/system.h>

#include "clock.h"
#include "device_manager.h"
#include "serial_port.h"

namespace wince::kernel::serial {

namespace {

// The simulated line takes every byte at once and hands it to the peer.
class SimLine : public Line {
public:
    bool transmit(const BYTE* data, DWORD size, DWORD* sent, const Deadline&, const std::function<bool()>&) override
    {
        std::function<void(std::span<const BYTE>)> handler;
        {
            std::lock_guard guard(m_lock);
            handler = m_handler;
            if (!handler)
                m_written.insert(m_written.end(), data, data + size);
        }
        m_changed.notify_all();
        if (handler)
            handler(std::span<const BYTE>(data, size));
        *sent = size;
        return true;
    }
    bool configure(const DCB&) override { return true; }
    void control(DWORD) override {}

    std::vector<BYTE> takeWritten()
    {
        std::lock_guard guard(m_lock);
        return std::exchange(m_written, {});
    }
    bool waitForWritten(size_t count, DWORD timeoutMs)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_until(lock, clock::deadlineAfter(timeoutMs), [&] { return m_written.size() >= count; });
    }
    void onWrite(std::function<void(std::span<const BYTE>)> handler)
    {
        std::lock_guard guard(m_lock);
        m_handler = std::move(handler);
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<BYTE> m_written;
    std::function<void(std::span<const BYTE>)> m_handler;
};

class SimSerialPeer : public system::SerialPeer, public DeviceDriver {
public:
    explicit SimSerialPeer(std::u16string name)
        : m_name(std::move(name)), m_line(std::make_shared<SimLine>()), m_port(std::make_shared<Port>(m_line))
    {
    }

    // DeviceDriver: ports open exclusively whatever the sharing asked.
    std::shared_ptr<IoObject> open(DWORD access, DWORD) override { return m_port->open(access); }

    void feed(std::span<const BYTE> bytes) override { m_port->receive(bytes.data(), bytes.size()); }
    void setModemLines(DWORD modemStatus) override { m_port->modemLines(modemStatus); }
    void sendBreak() override { m_port->breakReceived(); }
    void lineError(DWORD errors) override { m_port->lineErrors(errors); }
    std::vector<BYTE> takeWritten() override { return m_line->takeWritten(); }
    bool waitForWritten(size_t count, DWORD timeoutMs) override { return m_line->waitForWritten(count, timeoutMs); }
    void onWrite(std::function<void(std::span<const BYTE>)> handler) override { m_line->onWrite(std::move(handler)); }
    DCB commState() const override { return m_port->state(); }
    COMMTIMEOUTS commTimeouts() const override { return m_port->timeouts(); }
    bool isOpen() const override { return m_port->isOpen(); }
    DWORD controlLines() const override { return m_port->controlLines(); }
    size_t blockedCalls() const override { return m_port->blockedCalls(); }
    bool waitForBlockedCalls(size_t count, DWORD timeoutMs) const override { return m_port->waitForBlockedCalls(count, timeoutMs); }
    void remove() override
    {
        unregisterDevice(m_name, this);
        m_port->remove();
    }

private:
    const std::u16string m_name;
    const std::shared_ptr<SimLine> m_line;
    const std::shared_ptr<Port> m_port;
};

} // namespace

} // namespace wince::kernel::serial

namespace wince::system {

std::shared_ptr<SerialPeer> createSerialPeer(std::u16string_view name)
{
    const std::u16string key = kernel::deviceKey(name);
    if (!kernel::isDeviceName(key) || key.compare(0, 3, u"COM") != 0)
        return nullptr;
    auto peer = std::make_shared<kernel::serial::SimSerialPeer>(key);
    if (!kernel::registerDevice(key, peer))
        return nullptr;
    return peer;
}

} // namespace wince::system
