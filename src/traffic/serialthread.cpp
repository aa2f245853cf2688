// The GPS receive thread.
#include "serialthread.h"

#include "plat_alloc.h"
#include "plat_serial.h"
#include "platform.h"
#include "sdcardfuncs.h"

#include <algorithm>
#include <cstring>

std::atomic<HWND> g_gpsSentenceWindow { nullptr };
std::atomic<UINT> g_gpsSentenceMessage { 0 };
std::atomic<BOOL> g_gpsLineEvents { FALSE };
std::atomic<BOOL> g_copyGpsToUsb { FALSE };

char g_gpsSentence[GPS_SENTENCE_CHARS];
WORD g_gpsSentenceCount = 0;

namespace {

constexpr DWORD CLOSED_PORT_PAUSE_MS = 100;

} // namespace

void GPSMsgProcessChar(char c)
{
    if (g_gpsSentenceCount >= GPS_SENTENCE_CHARS)
        g_gpsSentenceCount = 0; // never past the buffer, whoever set the count
    g_gpsSentence[g_gpsSentenceCount++] = c;
    const bool full = g_gpsSentenceCount >= GPS_SENTENCE_CHARS;
    if (!full && c != '\n')
        return;

    const WORD count = g_gpsSentenceCount;
    g_gpsSentenceCount = 0;
    char* block = static_cast<char*>(os_malloc(count + 1u, 0, __FILE__, __LINE__));
    if (!block)
        return; // the characters are dropped
    std::memcpy(block, g_gpsSentence, count);
    block[count] = 0;
    if (full) {
        PLAT_LOG(LEVEL_ERROR, u"GPSMsgProcessChar(0x%x): GPS buffer overflow, sending contents - %hs\n",
            static_cast<unsigned>(static_cast<BYTE>(c)), block);
    }
    // The receiver owns a block that arrived; one that could not be posted is ours to free.
    // Without a consumer window the block would land in this thread's own queue, which
    // nothing reads.
    const HWND window = g_gpsSentenceWindow.load();
    if (!window
        || !PostMessageW(window, g_gpsSentenceMessage.load(), reinterpret_cast<WPARAM>(block),
            static_cast<LPARAM>(count)))
        os_free(block, __FILE__, __LINE__);
}

RxThread::RxThread(int priority)
    : SALThread(0, 0, priority)
{
}

RxThread::~RxThread()
{
    stop(TRUE);
}

void RxThread::armPort()
{
    if (g_GpsPort.isOpen())
        g_GpsPort.setCommMask(g_gpsLineEvents.load() ? GPS_LINE_EVENT_MASK : GPS_CHAR_EVENT_MASK);
}

void RxThread::execute()
{
    PLAT_LOG(LEVEL_TRACE, u"RxThread::execute()+");
    m_first = TRUE; // the first pass drains what waits already
    armPort();
    if (!g_stopAllThreads.load()) {
        for (;;) {
            if (stopRequested())
                break;
            rxCycle();
            if (g_stopAllThreads.load())
                break;
        }
    }
    PLAT_LOG(LEVEL_TRACE, u"RxThread::execute()-");
}

void RxThread::rxCycle()
{
    if (!g_GpsPort.isOpen()) {
        Sleep(CLOSED_PORT_PAUSE_MS);
        return;
    }
    if (!m_first) {
        const DWORD events = g_GpsPort.waitCommEvent();
        if (!(events & (EV_RXCHAR | EV_RXFLAG))) {
            PLAT_LOG(LEVEL_WARNING, u"%hs(): dwCommModemStatus == 0x%x", "tamrix::RxThread::execute", events);
            return;
        }
    }
    DWORD size = GPS_READ_BUFFER_BYTES;
    if (g_gpsLineEvents.load()) {
        const DWORD waiting = g_GpsPort.clearError();
        if (m_first && waiting == 0) {
            PLAT_LOG(LEVEL_DEBUG, u"RxThread::execute(): No more bytes to read so turn off bFirst\n");
            m_first = FALSE;
            return;
        }
        size = std::min<DWORD>(waiting, GPS_READ_BUFFER_BYTES);
    }
    const DWORD got = g_GpsPort.read(m_readBuffer, size);
    if (got == 0) {
        PLAT_LOG(LEVEL_ERROR, u"RxThread::execute(): %d bytes of %d read from COM port (0x%p): error %d", 0,
            static_cast<int>(size), static_cast<void*>(&g_GpsPort), static_cast<int>(GetLastError()));
        if (m_first) {
            PLAT_LOG(LEVEL_DEBUG, u"RxThread::execute(): No more bytes to read so turn off bFirst\n");
            m_first = FALSE;
        }
        return;
    }
    tamrix::Comm* usb = g_pUsbSerialPort;
    if (g_copyGpsToUsb.load() && usb && usb->write(m_readBuffer, got) == 0) {
        PLAT_LOG(LEVEL_ERROR, u"RxThread::execute(): Zero bytes written to USB serial COM port: error %d",
            static_cast<int>(GetLastError()));
    }
    for (DWORD i = 0; i < got; ++i)
        GPSMsgProcessChar(static_cast<char>(m_readBuffer[i]));
}
