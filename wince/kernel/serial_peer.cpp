// Simulated serial ports: the peer at the other end of the line is driven by tests and
// simulated libraries through wince::system::SerialPeer.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <wince/system.h>

#include "clock.h"
#include "device_manager.h"
#include "serial_port.h"

namespace wince::kernel::serial {

namespace {

constexpr auto kStallPoll = std::chrono::milliseconds(5);

// The simulated line takes every byte at once and hands it to the peer, unless the peer
// stalled it: then the write's first bytes go out and the rest waits for the write's
// time-out or abort.
class SimLine : public Line {
public:
    bool transmit(const BYTE* data, DWORD size, DWORD* sent, const Deadline& deadline,
        const std::function<bool()>& aborted) override
    {
        std::function<void(std::span<const BYTE>)> handler;
        DWORD taken = size;
        {
            std::lock_guard guard(m_lock);
            if (m_stallAfter) {
                taken = std::min(size, *m_stallAfter);
                m_stallAfter.reset();
            }
            handler = m_handler;
            if (!handler)
                m_written.insert(m_written.end(), data, data + taken);
        }
        m_changed.notify_all();
        if (handler)
            handler(std::span<const BYTE>(data, taken));
        *sent = taken;
        if (taken < size)
            holdUntil(deadline, aborted);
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
    void stallNextWrite(DWORD bytes)
    {
        std::lock_guard guard(m_lock);
        m_stallAfter = bytes;
    }

private:
    // A stalled line sends nothing more before the write's time-out or its abort.
    static void holdUntil(const Deadline& deadline, const std::function<bool()>& aborted)
    {
        while (!aborted()) {
            auto pause = std::chrono::steady_clock::duration(kStallPoll);
            if (deadline) {
                const auto left = *deadline - std::chrono::steady_clock::now();
                if (left <= std::chrono::steady_clock::duration::zero())
                    return;
                pause = std::min(pause, left);
            }
            std::this_thread::sleep_for(pause);
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<BYTE> m_written;
    std::function<void(std::span<const BYTE>)> m_handler;
    std::optional<DWORD> m_stallAfter;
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
    void stallNextWrite(DWORD bytes) override { m_line->stallNextWrite(bytes); }
    void failNextRead(DWORD error) override { m_port->failNextRead(error); }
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
