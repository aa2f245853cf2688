// Point-to-point message queues: CreateMsgQueue, OpenMsgQueue, ReadMsgQueue,
// WriteMsgQueue, CloseMsgQueue.
#include "msgqueue_object.h"

#include <cstring>
#include <optional>

#include <wince/debug.h>
#include <wince/fault.h>
#include <wince/sync.h>
#include <wince/threads.h>

#include "clock.h"
#include "named_xproc.h"

namespace wince::kernel {

MsgQueueHandle::MsgQueueHandle(std::shared_ptr<MsgQueue> queue, bool reader) : m_queue(std::move(queue)), m_reader(reader)
{
    std::lock_guard guard(WaitHub::mutex());
    ++(m_reader ? m_queue->m_readers : m_queue->m_writers);
}

bool MsgQueueHandle::signaledFor(DWORD) const
{
    if (m_closed)
        return false;
    return m_reader ? !m_queue->m_messages.empty() : !m_queue->full();
}

void MsgQueueHandle::detach()
{
    {
        std::lock_guard guard(WaitHub::mutex());
        if (m_closed)
            return;
        m_closed = true;
        --(m_reader ? m_queue->m_readers : m_queue->m_writers);
    }
    // Blocked calls on this handle end, and the other side may now be broken.
    WaitHub::notify();
}

QueueWriter::QueueWriter(std::shared_ptr<MsgQueue> queue) : m_queue(std::move(queue))
{
    std::lock_guard guard(WaitHub::mutex());
    ++m_queue->m_writers;
}

QueueWriter::~QueueWriter()
{
    {
        std::lock_guard guard(WaitHub::mutex());
        --m_queue->m_writers;
    }
    WaitHub::notify();
}

bool QueueWriter::post(const void* data, DWORD size)
{
    {
        std::lock_guard guard(WaitHub::mutex());
        MsgQueue& queue = *m_queue;
        if (queue.m_readers == 0 && !queue.allowsBroken()) {
            SetLastError(ERROR_PIPE_NOT_CONNECTED);
            return false;
        }
        if (size > queue.m_maxMessage) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return false;
        }
        if (queue.full()) {
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
        auto bytes = static_cast<const BYTE*>(data);
        queue.m_messages.emplace_back(bytes, bytes + size);
    }
    WaitHub::notify();
    return true;
}

std::shared_ptr<MsgQueue> queueOfHandle(HANDLE handle)
{
    auto end = HandleTable::lookupAs<MsgQueueHandle>(handle);
    return end ? end->m_queue : nullptr;
}

} // namespace wince::kernel

using namespace wince::kernel;

namespace {

bool validOptions(const MSGQUEUEOPTIONS* options)
{
    return options && options->dwSize == sizeof(MSGQUEUEOPTIONS);
}

// Waits on the hub until `ready` holds, the handle closes or the time-out passes.
// Returns false (with the last error) unless `ready` held; under `lock`.
template <typename Ready, typename Broken>
bool waitFor(std::unique_lock<std::mutex>& lock, MsgQueueHandle& end, DWORD timeout, Ready ready, Broken broken)
{
    const auto deadline = wince::clock::deadlineAfter(timeout == INFINITE ? 0 : timeout);
    std::optional<BlockedWait> blocked;
    for (;;) {
        if (end.m_closed) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        if (ready())
            return true;
        if (broken()) {
            SetLastError(ERROR_PIPE_NOT_CONNECTED);
            return false;
        }
        if (timeout == 0) {
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
        if (!blocked)
            blocked.emplace(std::vector<KernelObject*> { &end });
        if (timeout == INFINITE)
            WaitHub::changed().wait(lock);
        else if (WaitHub::changed().wait_until(lock, deadline) == std::cv_status::timeout)
            timeout = 0; // one last look before giving up
    }
}

} // namespace

// CreateMsgQueue: see msgqueue.h. MSGQUEUE_NOPRECOMMIT is accepted (nothing is
// committed ahead anyway).
HANDLE CreateMsgQueue(LPCWSTR lpszName, LPMSGQUEUEOPTIONS lpOptions)
{
    if (wince::fault::shouldFail("CreateMsgQueue"))
        return nullptr;
    if (!validOptions(lpOptions) || lpOptions->cbMaxMessage == 0
        || (lpOptions->dwFlags & ~(MSGQUEUE_NOPRECOMMIT | MSGQUEUE_ALLOW_BROKEN))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool reader = lpOptions->bReadAccess != FALSE;
    auto make = [&] { return std::make_shared<MsgQueue>(lpOptions->dwFlags, lpOptions->dwMaxMessages, lpOptions->cbMaxMessage); };
    if (!lpszName || !*lpszName) {
        HANDLE handle = HandleTable::insert(std::make_shared<MsgQueueHandle>(make(), reader));
        SetLastError(ERROR_SUCCESS);
        return handle;
    }
    std::u16string name(lpszName);
    if (name.size() >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    std::lock_guard guard(NamedObjects::mutex());
    DWORD result = ERROR_SUCCESS;
    std::shared_ptr<MsgQueue> queue;
    if (auto existing = NamedObjects::find(name)) {
        queue = std::dynamic_pointer_cast<MsgQueue>(existing);
        if (!queue) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        result = ERROR_ALREADY_EXISTS;
    } else {
        queue = make();
        // The other processes of the device see that the name is taken (named_xproc.h);
        // the queue itself, and what is written to it, stays this process's own.
        auto claim = xproc::claim(name);
        if (claim.heldElsewhere)
            result = ERROR_ALREADY_EXISTS;
        queue = xproc::holding(queue, claim.hold);
        NamedObjects::add(name, queue);
    }
    HANDLE handle = HandleTable::insert(std::make_shared<MsgQueueHandle>(queue, reader));
    SetLastError(result);
    return handle;
}

// OpenMsgQueue: see msgqueue.h. Deviation: queues of other processes cannot be opened.
HANDLE OpenMsgQueue(HANDLE hSrcProc, HANDLE hMsgQ, LPMSGQUEUEOPTIONS lpOptions)
{
    if (!validOptions(lpOptions)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (hSrcProc != GetCurrentProcess()) {
        wince::debug::append(u"OpenMsgQueue: a queue of another process is not supported\r\n");
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto queue = queueOfHandle(hMsgQ);
    if (!queue)
        return nullptr;
    HANDLE handle = HandleTable::insert(std::make_shared<MsgQueueHandle>(queue, lpOptions->bReadAccess != FALSE));
    SetLastError(ERROR_SUCCESS);
    return handle;
}

// ReadMsgQueue: see msgqueue.h. Reading through a writer handle fails with
// ERROR_ACCESS_DENIED.
BOOL ReadMsgQueue(HANDLE hMsgQ, LPVOID lpBuffer, DWORD cbBufferSize, LPDWORD lpNumberOfBytesRead, DWORD dwTimeout,
    DWORD* pdwFlags)
{
    if (wince::fault::shouldFail("ReadMsgQueue"))
        return FALSE;
    if (!lpNumberOfBytesRead || !pdwFlags || (!lpBuffer && cbBufferSize)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpNumberOfBytesRead = 0;
    *pdwFlags = 0;
    auto end = HandleTable::lookupAs<MsgQueueHandle>(hMsgQ);
    if (!end)
        return FALSE;
    if (!end->m_reader) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    MsgQueue& queue = *end->m_queue;
    {
        std::unique_lock lock(WaitHub::mutex());
        bool ready = waitFor(
            lock, *end, dwTimeout, [&] { return !queue.m_messages.empty(); },
            [&] { return queue.m_writers == 0 && !queue.allowsBroken(); });
        if (!ready)
            return FALSE;
        auto& message = queue.m_messages.front();
        const DWORD size = static_cast<DWORD>(message.size());
        *lpNumberOfBytesRead = size;
        if (size > cbBufferSize) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        if (size)
            std::memcpy(lpBuffer, message.data(), size);
        queue.m_messages.pop_front();
    }
    // A writer may be waiting for room.
    WaitHub::notify();
    return TRUE;
}

// WriteMsgQueue: see msgqueue.h. Writing through a reader handle fails with
// ERROR_ACCESS_DENIED.
BOOL WriteMsgQueue(HANDLE hMsgQ, LPVOID lpBuffer, DWORD cbDataSize, DWORD dwTimeout, DWORD dwFlags)
{
    if (wince::fault::shouldFail("WriteMsgQueue"))
        return FALSE;
    if (dwFlags == MSGQUEUE_MSGALERT) {
        wince::debug::append(u"WriteMsgQueue: MSGQUEUE_MSGALERT is not supported\r\n");
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (dwFlags || !lpBuffer || cbDataSize == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto end = HandleTable::lookupAs<MsgQueueHandle>(hMsgQ);
    if (!end)
        return FALSE;
    if (end->m_reader) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    MsgQueue& queue = *end->m_queue;
    if (cbDataSize > queue.m_maxMessage) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    {
        std::unique_lock lock(WaitHub::mutex());
        bool ready = waitFor(
            lock, *end, dwTimeout, [&] { return !queue.full() && (queue.m_readers > 0 || queue.allowsBroken()); },
            [&] { return queue.m_readers == 0 && !queue.allowsBroken(); });
        if (!ready)
            return FALSE;
        auto bytes = static_cast<const BYTE*>(lpBuffer);
        queue.m_messages.emplace_back(bytes, bytes + cbDataSize);
    }
    WaitHub::notify();
    return TRUE;
}

// CloseMsgQueue: see msgqueue.h.
BOOL CloseMsgQueue(HANDLE hMsgQ)
{
    if (!HandleTable::lookupAs<MsgQueueHandle>(hMsgQ))
        return FALSE;
    return HandleTable::close(hMsgQ) ? TRUE : FALSE;
}
