// Message queues behind CreateMsgQueue: the queue itself and the reader/writer handles.
#pragma once

#include <deque>
#include <vector>

#include <wince/msgqueue.h>

#include "kernel_object.h"

namespace wince::kernel {

// The queue; named queues are found through NamedObjects. Everything below is read and
// changed under WaitHub::mutex().
class MsgQueue : public KernelObject {
public:
    MsgQueue(DWORD flags, DWORD maxMessages, DWORD maxMessage)
        : m_flags(flags), m_maxMessages(maxMessages), m_maxMessage(maxMessage)
    {
    }
    const char* typeName() const override { return "msgqueue"; }

    bool full() const { return m_maxMessages != 0 && m_messages.size() >= m_maxMessages; }
    bool allowsBroken() const { return m_flags & MSGQUEUE_ALLOW_BROKEN; }

    const DWORD m_flags;
    const DWORD m_maxMessages;
    const DWORD m_maxMessage;
    std::deque<std::vector<BYTE>> m_messages;
    unsigned m_readers = 0;
    unsigned m_writers = 0;
};

// One handle's end of a queue.
class MsgQueueHandle : public KernelObject {
public:
    // Counts itself as a reader or writer of the queue (takes WaitHub::mutex()).
    MsgQueueHandle(std::shared_ptr<MsgQueue> queue, bool reader);
    const char* typeName() const override { return "msgqueue handle"; }
    bool isWaitable() const override { return true; }
    // A reader is signalled while a message waits, a writer while there is room.
    bool signaledFor(DWORD) const override;
    void handleClosed() override { detach(); }
    void detach();

    const std::shared_ptr<MsgQueue> m_queue;
    const bool m_reader;
    bool m_closed = false; // under WaitHub::mutex()
};

// A writer the system holds on a queue (power manager, device manager): it never
// blocks; a message that does not fit now is dropped.
class QueueWriter {
public:
    explicit QueueWriter(std::shared_ptr<MsgQueue> queue);
    ~QueueWriter();
    QueueWriter(const QueueWriter&) = delete;
    QueueWriter& operator=(const QueueWriter&) = delete;
    // False (last error set) when no reader holds the queue, the queue is full or the
    // message is too long.
    bool post(const void* data, DWORD size);
    const std::shared_ptr<MsgQueue>& queue() const { return m_queue; }

private:
    std::shared_ptr<MsgQueue> m_queue;
};

// The queue behind a queue handle of this process; null with ERROR_INVALID_HANDLE.
std::shared_ptr<MsgQueue> queueOfHandle(HANDLE handle);

} // namespace wince::kernel
