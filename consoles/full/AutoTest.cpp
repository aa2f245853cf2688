// CAutoTest. Each run (one press of OnOff) has a record of its own that the dialog and the
// run's thread share: the run's flag, under the run lock, and the window it was started
// for. The thread posts its lines through the dialog's post target, so it never waits for
// the dialog, and nothing it posts reaches the dialog once it has withdrawn or another one.
#include "AutoTest.h"

#include <cstdlib>
#include <cstring>

#include "ConsoleMessages.h"
#include "KavrenLoader.h"
#include "LibraryEvents.h"
#include "PostTarget.h"
#include "StackState.h"

IMPLEMENT_DYNAMIC(CAutoTest, CDialog)

BEGIN_MESSAGE_MAP(CAutoTest, CDialog)
    ON_BN_CLICKED(IDC_TEST_ONOFF, OnOnOff)
    ON_WM_DESTROY()
    ON_MESSAGE(WM_AUTOTEST_LINE, OnTestLine)
    ON_MESSAGE(WM_AUTOTEST_ENDED, OnTestEnded)
END_MESSAGE_MAP()

namespace {

// The pause after each start and each stop of the stack.
const DWORD kCycleSleepMs = 2000;
// How long a stop waits for the test's thread.
const DWORD kStopWaitMs = 30000;
// How long the dialog waits for a thread that said it is ending.
const DWORD kEndingWaitMs = 5000;

struct AUTOTEST_RUN {
    BOOL bRunning; // the run goes on while set
    HWND hWnd;     // the dialog that started it; its lines go there while it is published
};

// The cycle number of the running test.
int nCount = 0;

// The open dialog, for the test's thread.
CPostTarget& AutoTestTarget()
{
    static CPostTarget& target = CPostTarget::Create();
    return target;
}

// Guards every run's flag and s_pLiveRun; never destroyed, a test's thread may outlive
// every dialog.
CRITICAL_SECTION& RunLock()
{
    static CRITICAL_SECTION* lock = [] {
        auto* cs = new CRITICAL_SECTION;
        InitializeCriticalSection(cs);
        return cs;
    }();
    return *lock;
}

class CRunLock {
public:
    CRunLock() { EnterCriticalSection(&RunLock()); }
    ~CRunLock() { LeaveCriticalSection(&RunLock()); }
    CRunLock(const CRunLock&) = delete;
    CRunLock& operator=(const CRunLock&) = delete;
};

// The run whose thread has not ended yet (at most one), under the lock.
AUTOTEST_RUN* s_pLiveRun = nullptr;
// Its thread, kept until the next start finds it ended; the user-interface thread's own.
HANDLE s_hAutoTestThread = nullptr;

BOOL IsRunning(const AUTOTEST_RUN* pRun)
{
    CRunLock lock;
    return pRun->bRunning;
}

void AddLine(AUTOTEST_RUN* pRun, const CString& line)
{
    size_t bytes = (static_cast<size_t>(line.GetLength()) + 1) * sizeof(WCHAR);
    auto* pText = static_cast<WCHAR*>(std::malloc(bytes));
    if (!pText)
        return;
    std::memcpy(pText, static_cast<LPCWSTR>(line), bytes);
    if (!AutoTestTarget().PostTo(pRun->hWnd, WM_AUTOTEST_LINE, 0, reinterpret_cast<LPARAM>(pText)))
        std::free(pText);
}

CString CountLine(LPCWSTR format)
{
    CString line;
    line.Format(format, nCount);
    return line;
}

// The stack's start and stop go through its lock and state, as the main dialog's do.
int InitStack()
{
    CStackLock stack;
    if (!stack.IsOpen() || !theKavren.KAVREN_Init)
        return -1;
    int result = theKavren.KAVREN_Init();
    if (result == 0)
        stack.SetRunning(TRUE);
    return result;
}

int UnInitStack()
{
    CStackLock stack;
    if (!stack.IsOpen() || !theKavren.KAVREN_UnInit)
        return -1;
    int result = theKavren.KAVREN_UnInit();
    stack.SetRunning(FALSE);
    return result;
}

// The run's end: its dialog (if still there) hears of it, and the record goes.
void EndRun(AUTOTEST_RUN* pRun)
{
    AutoTestTarget().PostTo(pRun->hWnd, WM_AUTOTEST_ENDED, 0, 0);
    {
        CRunLock lock;
        if (s_pLiveRun == pRun)
            s_pLiveRun = nullptr;
    }
    std::free(pRun);
}

} // namespace

DWORD AutoTestThread(LPVOID pParam)
{
    auto* pRun = static_cast<AUTOTEST_RUN*>(pParam);
    nCount = 1;
    // The flag is read only here: a stop lets the running cycle finish with its UnInit.
    while (IsRunning(pRun)) {
        AddLine(pRun, u"Initing...");
        int result = InitStack();
        AddLine(pRun, CountLine(result == 0 ? u"Init Suc(nCount = %d)" : u"Init Fail(nCount = %d)"));
        Sleep(kCycleSleepMs);
        AddLine(pRun, u"Uninit...");
        result = UnInitStack();
        AddLine(pRun, CountLine(result == 0 ? u"Uninit Suc(nCount = %d)" : u"Uninit Fail(nCount = %d)"));
        ++nCount;
        Sleep(kCycleSleepMs);
    }
    EndRun(pRun);
    return 1;
}

CAutoTest::CAutoTest(CWnd* pParent)
    : CDialog(IDD, pParent)
    , m_bStopping(FALSE)
    , m_bCloseAfterStop(FALSE)
    , m_nCloseResult(IDCANCEL)
{
}

BOOL CAutoTest::OnInitDialog()
{
    CDialog::OnInitDialog();
    AutoTestTarget().Publish(m_hWnd);
    return TRUE;
}

void CAutoTest::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TEST_LIST, m_list);
    DDX_Control(pDX, IDC_TEST_ONOFF, m_btnOnOff);
}

void CAutoTest::OnOnOff()
{
    CString caption;
    m_btnOnOff.GetWindowText(caption);
    if (caption.Find(u"OnOff") >= 0)
        StartTest();
    else
        StopTest();
}

void CAutoTest::StartTest()
{
    if (s_hAutoTestThread) {
        // A thread of an earlier run is still finishing: one test at a time.
        if (WaitForSingleObject(s_hAutoTestThread, 0) == WAIT_TIMEOUT)
            return;
        CloseHandle(s_hAutoTestThread);
        s_hAutoTestThread = nullptr;
    }
    auto* pRun = static_cast<AUTOTEST_RUN*>(std::calloc(1, sizeof(AUTOTEST_RUN)));
    if (!pRun)
        return;
    pRun->bRunning = TRUE;
    pRun->hWnd = m_hWnd;
    {
        CRunLock lock;
        s_pLiveRun = pRun;
    }
    m_btnOnOff.SetWindowText(u"Cancle");
    s_hAutoTestThread = CreateThread(nullptr, 0, AutoTestThread, pRun, 0, nullptr);
    if (!s_hAutoTestThread) {
        {
            CRunLock lock;
            s_pLiveRun = nullptr;
        }
        std::free(pRun);
        m_btnOnOff.SetWindowText(u"OnOff");
    }
}

void CAutoTest::StopTest()
{
    {
        CRunLock lock;
        if (s_pLiveRun && s_pLiveRun->hWnd == m_hWnd)
            s_pLiveRun->bRunning = FALSE;
    }
    m_btnOnOff.EnableWindow(FALSE);
    m_bStopping = TRUE;
    BOOL bEnded = WaitForTestThread(kStopWaitMs);
    m_bStopping = FALSE;
    m_btnOnOff.SetWindowText(u"OnOff");
    // Else WM_AUTOTEST_ENDED enables the button once the thread is done.
    if (bEnded)
        m_btnOnOff.EnableWindow(TRUE);
    if (m_bCloseAfterStop) {
        m_bCloseAfterStop = FALSE;
        EndDialog(m_nCloseResult);
    }
}

BOOL CAutoTest::WaitForTestThread(DWORD dwTimeout)
{
    if (!s_hAutoTestThread)
        return TRUE;
    const DWORD dwStart = GetTickCount();
    for (;;) {
        DWORD dwElapsed = GetTickCount() - dwStart;
        DWORD dwLeft = dwElapsed < dwTimeout ? dwTimeout - dwElapsed : 0;
        DWORD dwWait = MsgWaitForMultipleObjects(1, &s_hAutoTestThread, FALSE, dwLeft, QS_ALLINPUT);
        if (dwWait == WAIT_OBJECT_0)
            break;
        if (dwWait != WAIT_OBJECT_0 + 1)
            return FALSE;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Not this loop's to end: the modal loop sees it again.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return FALSE;
            }
            if (!IsDialogMessageW(m_hWnd, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }
    CloseHandle(s_hAutoTestThread);
    s_hAutoTestThread = nullptr;
    return TRUE;
}

BOOL CAutoTest::HasLiveRun() const
{
    CRunLock lock;
    return s_pLiveRun && s_pLiveRun->hWnd == m_hWnd;
}

BOOL CAutoTest::StopBeforeClose(int nResult)
{
    if (m_bStopping) {
        m_bCloseAfterStop = TRUE;
        m_nCloseResult = nResult;
        return FALSE;
    }
    if (HasLiveRun())
        StopTest();
    return TRUE;
}

void CAutoTest::OnOK()
{
    if (StopBeforeClose(IDOK))
        CDialog::OnOK();
}

void CAutoTest::OnCancel()
{
    if (StopBeforeClose(IDCANCEL))
        CDialog::OnCancel();
}

LRESULT CAutoTest::OnTestLine(WPARAM, LPARAM lParam)
{
    auto line = TakeEventBlock<WCHAR>(lParam);
    if (line)
        m_list.AddString(line.get());
    return 0;
}

LRESULT CAutoTest::OnTestEnded(WPARAM, LPARAM)
{
    // A stop under way sees the end itself.
    if (m_bStopping)
        return 0;
    // The thread has posted this as its last word; it is about to return.
    if (s_hAutoTestThread && WaitForSingleObject(s_hAutoTestThread, kEndingWaitMs) == WAIT_OBJECT_0) {
        CloseHandle(s_hAutoTestThread);
        s_hAutoTestThread = nullptr;
    }
    m_btnOnOff.EnableWindow(TRUE);
    return 0;
}

void CAutoTest::OnDestroy()
{
    // The run's thread finishes its cycle with nowhere to write.
    AutoTestTarget().Withdraw(m_hWnd);
    {
        CRunLock lock;
        if (s_pLiveRun && s_pLiveRun->hWnd == m_hWnd)
            s_pLiveRun->bRunning = FALSE;
    }
    DiscardEventBlocks(m_hWnd, WM_AUTOTEST_LINE, WM_AUTOTEST_LINE);
    CDialog::OnDestroy();
}
