// The sample program's dialog: buttons, a sorted list, a list view, a progress bar, and
// message boxes on its own thread and on a worker thread.
#include "sample_dialog.h"

#include "resource.h"

#define WM_WORKER_ANSWER (WM_APP + 1)

BEGIN_MESSAGE_MAP(CSampleDlg, CDialog)
    ON_BN_CLICKED(IDC_HELLO, OnHello)
    ON_BN_CLICKED(IDC_ADD, OnAdd)
    ON_BN_CLICKED(IDC_QUIT, OnQuit)
    ON_BN_CLICKED(IDC_WORKER, OnWorker)
    ON_BN_CLICKED(IDC_BUSY, OnBusy)
    ON_CONTROL(LBN_SELCHANGE, IDC_NAMES, OnNamesChanged)
    ON_MESSAGE(WM_WORKER_ANSWER, OnWorkerAnswer)
END_MESSAGE_MAP()

CSampleDlg::CSampleDlg() : CDialog(IDD_SAMPLE) {}

void CSampleDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_NAMES, m_names);
    DDX_Control(pDX, IDC_ROWS, m_rows);
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
    DDX_Text(pDX, IDC_NAME, m_name);
}

BOOL CSampleDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetIcon(AfxGetApp()->LoadIcon(IDI_SAMPLE), TRUE);
    CheckRadioButton(IDC_MODE_A, IDC_MODE_B, IDC_MODE_A);
    m_rows.InsertColumn(0, u"NAME", LVCFMT_LEFT, 80);
    m_rows.InsertColumn(1, u"Number", LVCFMT_LEFT, 118);
    OutputDebugStringW(u"[Sample]started\r\n");
    return TRUE;
}

void CSampleDlg::OnHello()
{
    MessageBox(u"Hello there");
}

void CSampleDlg::OnAdd()
{
    UpdateData(TRUE);
    int at = m_names.AddString(m_name);
    m_names.SetItemData(at, static_cast<DWORD_PTR>(m_names.GetCount()));
    int row = m_rows.InsertItem(0, m_name);
    CString number;
    number.Format(u"%d", m_names.GetCount());
    m_rows.SetItemText(row, 1, number);
    m_rows.SetItemData(row, static_cast<DWORD_PTR>(m_names.GetCount() * 10));
    m_progress.SetPos(m_names.GetCount() * 25);
}

void CSampleDlg::OnQuit()
{
    EndDialog(IDCANCEL);
}

namespace {
DWORD workerBox(LPVOID parameter)
{
    HWND dialog = static_cast<HWND>(parameter);
    int answer = MessageBoxW(dialog, u"From worker", u"Worker", MB_YESNO);
    PostMessageW(dialog, WM_WORKER_ANSWER, static_cast<WPARAM>(answer), 0);
    return 0;
}
} // namespace

void CSampleDlg::OnWorker()
{
    HANDLE thread = CreateThread(nullptr, 0, workerBox, m_hWnd, 0, nullptr);
    if (thread)
        CloseHandle(thread);
}

void CSampleDlg::OnNamesChanged()
{
    CString line, status;
    m_names.GetText(m_names.GetCurSel(), line);
    status.Format(u"selected %s", static_cast<LPCWSTR>(line));
    SetDlgItemText(IDC_STATUS, status);
}

// Keeps the dialog's thread from its messages until the file "\rest" appears, so that a
// test sees it busy for as long as it needs, however slowly it runs.
void CSampleDlg::OnBusy()
{
    while (GetFileAttributesW(u"\\rest") == INVALID_FILE_ATTRIBUTES)
        Sleep(10);
    SetDlgItemText(IDC_STATUS, u"rested");
}

LRESULT CSampleDlg::OnWorkerAnswer(WPARAM wParam, LPARAM)
{
    CString status;
    status.Format(u"answer %d", static_cast<int>(wParam));
    SetDlgItemText(IDC_STATUS, status);
    return 1;
}
