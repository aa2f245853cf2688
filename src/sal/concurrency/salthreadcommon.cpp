// SALCondVar, SALThread and the SAL trace.
#include "salthreadcommon.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// ---- SALCondVar -----------------------------------------------------------------------

SALCondVar::SALCondVar()
{
    InitializeCriticalSection(&m_lock);
    m_valid = true;
}

SALCondVar::~SALCondVar()
{
    if (!m_valid)
        return;
    m_valid = false;
    DeleteCriticalSection(&m_lock);
    for (int i = 0; i < m_spareCount; ++i)
        CloseHandle(m_spare[i]);
    m_spareCount = 0;
}

// Under m_lock.
HANDLE SALCondVar::takeEvent()
{
    if (m_spareCount > 0)
        return m_spare[--m_spareCount];
    return CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

// Under m_lock; only events known to be unsignalled come back here.
void SALCondVar::recycleEvent(HANDLE event)
{
    if (m_spareCount < 2)
        m_spare[m_spareCount++] = event;
    else
        CloseHandle(event);
}

// Under m_lock: true when the record was still queued (no signal took it).
bool SALCondVar::unlink(Waiter* waiter)
{
    Waiter* previous = nullptr;
    for (Waiter* w = m_head; w; previous = w, w = w->next) {
        if (w != waiter)
            continue;
        if (previous)
            previous->next = w->next;
        else
            m_head = w->next;
        if (m_tail == w)
            m_tail = previous;
        return true;
    }
    return false;
}

BOOL SALCondVar::wait(SALMutex* mutex, DWORD timeoutMs)
{
    if (!m_valid)
        return FALSE;
    Waiter self { nullptr, nullptr };
    EnterCriticalSection(&m_lock);
    self.event = takeEvent();
    if (!self.event) {
        LeaveCriticalSection(&m_lock);
        return FALSE;
    }
    if (m_tail)
        m_tail->next = &self;
    else
        m_head = &self;
    m_tail = &self;
    LeaveCriticalSection(&m_lock);

    mutex->unlock();
    const DWORD outcome = WaitForSingleObject(self.event, timeoutMs);
    mutex->lock();

    // A signal takes the record off the list and sets the event under m_lock. So a record
    // still queued means no signal came, whatever the wait said; a record gone means the
    // signal came, also when the wait timed out just before it.
    EnterCriticalSection(&m_lock);
    const bool signalled = !unlink(&self);
    if (outcome == WAIT_OBJECT_0 || (outcome == WAIT_TIMEOUT && !signalled))
        recycleEvent(self.event); // consumed by the wait, or never set
    else
        CloseHandle(self.event); // possibly set after the wait gave up: it must wake nobody else
    LeaveCriticalSection(&m_lock);
    return signalled ? TRUE : FALSE;
}

BOOL SALCondVar::signal()
{
    if (!m_valid)
        return FALSE;
    EnterCriticalSection(&m_lock);
    if (Waiter* oldest = m_head) {
        m_head = oldest->next;
        if (!m_head)
            m_tail = nullptr;
        EventModify(oldest->event, EVENT_SET);
    }
    LeaveCriticalSection(&m_lock);
    return TRUE;
}

int SALCondVar::waiterCount()
{
    if (!m_valid)
        return 0;
    EnterCriticalSection(&m_lock);
    int count = 0;
    for (Waiter* w = m_head; w; w = w->next)
        ++count;
    LeaveCriticalSection(&m_lock);
    return count;
}

int SALCondVar::spareCount()
{
    if (!m_valid)
        return 0;
    EnterCriticalSection(&m_lock);
    const int count = m_spareCount;
    LeaveCriticalSection(&m_lock);
    return count;
}

// ---- SALThread ------------------------------------------------------------------------

SALThread::SALThread(DWORD firstWord, DWORD tag, int priority)
    : m_firstWord(firstWord)
    , m_tag(tag)
    , m_priority(priority)
{
}

SALThread::~SALThread()
{
    // The owner should have stopped the thread in the derived destructor; stopping it here
    // at least ends it before the rest of the object goes.
    m_mutex.lock();
    const bool live = m_running || m_thread;
    m_mutex.unlock();
    if (live) {
        OutputDebugStringW(u"SALThread::~SALThread(): thread not stopped by its owner, stopping it now\r\n");
        stop(TRUE);
    }
}

int SALThread::platformPriority(int level)
{
    switch (level) {
    case 1:
        return THREAD_PRIORITY_TIME_CRITICAL;
    case 2:
        return THREAD_PRIORITY_HIGHEST;
    case 3:
        return THREAD_PRIORITY_ABOVE_NORMAL;
    case 5:
        return THREAD_PRIORITY_BELOW_NORMAL;
    case 6:
        return THREAD_PRIORITY_LOWEST;
    case 7:
        return THREAD_PRIORITY_IDLE;
    default:
        return THREAD_PRIORITY_NORMAL;
    }
}

BOOL SALThread::start()
{
    m_mutex.lock();
    if (m_running) {
        m_mutex.unlock();
        return FALSE;
    }
    if (m_thread) {
        // The last body has ended (running is clear) but was never joined: joined here, so
        // that its handle is not lost and its last signal cannot end this start's wait.
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        m_thread = nullptr;
    }
    // A stop request stays: a stopped object that starts again runs a body that sees it
    // at once, and a stop asked for before the start is not lost.
    m_thread = CreateThread(nullptr, 0, threadEntry, this, 0, &m_threadId);
    if (m_thread) {
        SetThreadPriority(m_thread, platformPriority(m_priority));
        // The new thread sets running under the mutex, which this wait releases: its
        // signal cannot come before this thread is queued.
        m_condition.wait(&m_mutex, INFINITE);
    }
    const BOOL created = m_thread != nullptr;
    m_mutex.unlock();
    return created;
}

DWORD SALThread::getTag()
{
    return m_tag;
}

BOOL SALThread::stop(BOOL wait)
{
    requestStop();
    if (!wait)
        return TRUE;
    m_mutex.lock();
    while (m_running)
        m_condition.wait(&m_mutex, INFINITE);
    HANDLE thread = m_thread;
    m_thread = nullptr;
    m_mutex.unlock();
    if (thread) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    return TRUE;
}

BOOL SALThread::setPriority()
{
    m_mutex.lock();
    HANDLE thread = m_thread;
    const int priority = platformPriority(m_priority);
    m_mutex.unlock();
    return SetThreadPriority(thread, priority);
}

bool SALThread::isRunning()
{
    m_mutex.lock();
    const bool running = m_running;
    m_mutex.unlock();
    return running;
}

DWORD SALThread::threadEntry(void* parameter)
{
    SALTraceBegin(__FILE__, __LINE__);
    SALTrace(1, 0x40, "Thread entrypoint reached !");
    auto* self = static_cast<SALThread*>(parameter);
    if (!self)
        return 0;

    self->m_mutex.lock();
    self->m_running = true;
    self->m_mutex.unlock();
    self->m_condition.signal();

    self->execute();

    self->m_mutex.lock();
    self->m_running = false;
    self->m_mutex.unlock();
    self->m_condition.signal();
    return 0;
}

// ---- SAL trace ------------------------------------------------------------------------

SALTraceOutputFn g_salTraceOutput = SALTraceWriteStdout;
DWORD g_salTraceMasks[SAL_TRACE_CATEGORIES] {};
const char* g_salTracePrefix = "";
const char* g_salTraceThreadName = nullptr;

namespace {

// The trace lock is made by the first tracing thread and never destroyed: records may be
// written from static destructors and threads that outlive main.
CRITICAL_SECTION g_traceSection;
LONG volatile g_traceLockState = 0; // 0 not initialised, 1 being initialised, 2 ready

// What the record being built knows; guarded by the trace lock.
LONG g_traceSequence = 0;
const char* g_traceFile = "";
int g_traceLine = 0;
char g_traceLineBuffer[SAL_TRACE_LINE_BYTES];
int g_traceLength = 0;

constexpr int TRACE_MAX_LENGTH = SAL_TRACE_LINE_BYTES - 1;

// Appends one piece; a piece that does not fit in the rest of the line is left out.
void appendPiece(const char* format, va_list args)
{
    if (g_traceLength >= TRACE_MAX_LENGTH)
        return;
    const int room = TRACE_MAX_LENGTH - g_traceLength;
    const int written = _vsnprintf(g_traceLineBuffer + g_traceLength, static_cast<size_t>(room), format, args);
    if (written >= 0 && written <= room)
        g_traceLength += written;
    g_traceLineBuffer[g_traceLength] = '\0';
}

void append(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    appendPiece(format, args);
    va_end(args);
}

} // namespace

void SALTraceLock()
{
    if (InterlockedCompareExchange(&g_traceLockState, 1, 0) == 0) {
        InitializeCriticalSection(&g_traceSection);
        InterlockedExchange(&g_traceLockState, 2);
    } else {
        while (InterlockedCompareExchange(&g_traceLockState, 2, 2) != 2)
            Sleep(10);
    }
    EnterCriticalSection(&g_traceSection);
}

void SALTraceUnlock()
{
    LeaveCriticalSection(&g_traceSection);
}

void SALTraceBegin(const char* file, int line)
{
    SALTraceLock();
    g_salTraceThreadName = nullptr;
    const char* name = file ? file : "";
    if (const char* slash = std::strrchr(name, '/'))
        name = slash + 1;
    g_traceFile = name;
    g_traceLine = line;
}

void SALTrace(int category, DWORD mask, const char* format, ...)
{
    const bool enabled = category >= 0 && category < SAL_TRACE_CATEGORIES && (g_salTraceMasks[category] & mask) != 0;
    if (enabled) {
        ++g_traceSequence;
        if (g_salTraceThreadName)
            append("%s> %ld-[%s]-", g_salTracePrefix, g_traceSequence, g_salTraceThreadName);
        else
            append("%s> %ld-[%d]-", g_salTracePrefix, g_traceSequence, static_cast<int>(GetCurrentThreadId()));
        append("D-%d-", category);
        append("%s-%d-", g_traceFile, g_traceLine);
        va_list args;
        va_start(args, format);
        appendPiece(format, args);
        va_end(args);
        append("\n");
        if (g_salTraceOutput)
            g_salTraceOutput(g_traceLineBuffer);
        g_traceLength = 0;
        g_traceLineBuffer[0] = '\0';
    }
    SALTraceUnlock();
}

void SALTraceWriteStdout(const char* line)
{
    static FILE* const out = stdout;
    std::fputs(line, out);
    std::fflush(out);
}
