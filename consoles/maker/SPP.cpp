// SPP: the port's set-up, its reader and the text both ways.
#include "SPP.h"

#include <cstdlib>
#include <cstring>

#include "ConsoleMessages.h"
#include "LibraryEvents.h"
#include "PostTarget.h"

BEGIN_MESSAGE_MAP(SPP, CDialog)
    ON_BN_CLICKED(IDC_SPP_INIT, OnInit)
    ON_BN_CLICKED(IDC_SPP_SENT, OnSent)
    ON_MESSAGE(WM_SPP_RECEIVED, OnReceived)
    ON_BN_CLICKED(IDC_SPP_CLEAR, OnClear)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// The serial-port page's window, for its reader.
CPostTarget& ReaderTarget()
{
    static CPostTarget& target = CPostTarget::Create();
    return target;
}

// Received characters, breaks and line errors.
const DWORD kReaderEvents = EV_RXCHAR | EV_BREAK | EV_ERR;
static_assert(kReaderEvents == 193);
const DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
static_assert(kPurgeAll == 15);
// The control block's length field.
const DWORD kDcbBytes = 28;
static_assert(sizeof(DCB) == kDcbBytes);

// A copy of what one read gave, posted to the page; freed here when it reaches no window.
void PostReceived(const BYTE* data, DWORD size)
{
    auto* block = static_cast<SPP_RECEIVED*>(std::malloc(offsetof(SPP_RECEIVED, data) + size + 1));
    if (!block)
        return;
    block->size = size;
    std::memcpy(block->data, data, size);
    if (!ReaderTarget().Post(WM_SPP_RECEIVED, 0, reinterpret_cast<LPARAM>(block)))
        std::free(block);
}

} // namespace

DWORD WINAPI ComReadThread(LPVOID param)
{
    HANDLE hPort = static_cast<HANDLE>(param);
    if (!hPort || hPort == INVALID_HANDLE_VALUE)
        return 0;
    PurgeComm(hPort, PURGE_RXCLEAR);
    if (!SetCommMask(hPort, kReaderEvents))
        return 0;
    BYTE buffer[SPP::RECEIVE_BUFFER_BYTES];
    for (;;) {
        DWORD events = 0;
        if (!WaitCommEvent(hPort, &events, nullptr))
            return 0;
        if (events & EV_RXCHAR) {
            std::memset(buffer, 0, sizeof buffer);
            DWORD got = 0;
            // A failed read is posted all the same, as an empty block.
            if (!ReadFile(hPort, buffer, SPP::READ_BYTES, &got, nullptr) || got > SPP::READ_BYTES)
                got = 0;
            PostReceived(buffer, got);
            continue;
        }
        DWORD errors = 0;
        if (events & EV_BREAK) {
            ClearCommBreak(hPort);
            ClearCommError(hPort, &errors, nullptr);
            PurgeComm(hPort, kPurgeAll);
        }
        if (events & (EV_ERR | EV_BREAK)) {
            ClearCommError(hPort, &errors, nullptr);
            PurgeComm(hPort, kPurgeAll);
        }
    }
}

SPP::SPP(CWnd* pParent) : CDialog(IDD, pParent), m_hPort(INVALID_HANDLE_VALUE), m_hReader(nullptr) {}

void SPP::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SPP_TEXT, m_edit);
    DDX_Control(pDX, IDC_SPP_LIST, m_list);
}

BOOL SPP::OnInitDialog()
{
    CDialog::OnInitDialog();
    // What the send buffer holds with its terminator.
    m_edit.LimitText(SEND_BUFFER_BYTES - 1);
    return TRUE;
}

void SPP::OnInit()
{
    DCB dcb {};
    dcb.DCBlength = kDcbBytes;
    BOOL bConfigured = GetCommState(m_hPort, &dcb);
    if (bConfigured) {
        dcb.BaudRate = BAUD_RATE;
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        bConfigured = SetCommState(m_hPort, &dcb);
    }
    if (!bConfigured) {
        ClosePort();
        MessageBox(u"configure sp failed!");
        return;
    }
    COMMTIMEOUTS timeouts {};
    if (!GetCommTimeouts(m_hPort, &timeouts)) {
        ClosePort();
        MessageBox(u" set overtime for parameter ERROR");
        return;
    }
    timeouts.ReadIntervalTimeout = 1;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 50;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 50;
    if (!SetCommTimeouts(m_hPort, &timeouts)) {
        ClosePort();
        MessageBox(u" set overtime for parameter ERROR");
        return;
    }
    // The reader finds the window as soon as it reads.
    ReaderTarget().Publish(m_hWnd);
    m_hReader = CreateThread(nullptr, 0, ComReadThread, m_hPort, 0, nullptr);
    if (!m_hReader)
        return;
    // One reader per port.
    if (CWnd* pInit = GetDlgItem(IDC_SPP_INIT))
        pInit->EnableWindow(FALSE);
    MessageBox(u"SPP OK");
}

void SPP::OnSent()
{
    CString text;
    m_edit.GetWindowText(text);
    char bytes[SEND_BUFFER_BYTES] = {};
    int converted = text.GetLength() == 0
        ? 1
        : WideCharToMultiByte(CP_ACP, 0, text, -1, bytes, SEND_BUFFER_BYTES, nullptr, nullptr);
    // The terminator is not sent; a text the buffer cannot hold is not sent at all.
    if (converted <= 1)
        return;
    DWORD written = 0;
    WriteFile(m_hPort, bytes, static_cast<DWORD>(converted - 1), &written, nullptr);
}

LRESULT SPP::OnReceived(WPARAM, LPARAM lParam)
{
    CEventBlock<SPP_RECEIVED> block = TakeEventBlock<SPP_RECEIVED>(lParam);
    for (const std::u16string& line : m_received.Take(block->data, block->size))
        m_list.AddString(line.c_str());
    return 1;
}

void SPP::OnClear()
{
    m_list.ResetContent();
}

void SPP::OnDestroy()
{
    ReaderTarget().Withdraw(m_hWnd);
    // The reader's wait fails once the port is closed; it has ended before the page goes.
    ClosePort();
    if (m_hReader) {
        WaitForSingleObject(m_hReader, INFINITE);
        CloseHandle(m_hReader);
        m_hReader = nullptr;
    }
    DiscardEventBlocks(m_hWnd, WM_SPP_RECEIVED, WM_SPP_RECEIVED);
    CDialog::OnDestroy();
}

void SPP::ClosePort()
{
    if (m_hPort != INVALID_HANDLE_VALUE && m_hPort != nullptr)
        CloseHandle(m_hPort);
    m_hPort = INVALID_HANDLE_VALUE;
}
