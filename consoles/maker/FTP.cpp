// FTP: browsing, transfers, deletes and new folders.
#include "FTP.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "ConsoleMessages.h"
#include "KavrenLoader.h"
#include "LibraryEvents.h"
#include "PathSet.h"
#include "PostTarget.h"
#include "TransferNames.h"
#include "TransferProgress.h"

BEGIN_MESSAGE_MAP(FTP, CDialog)
    ON_BN_CLICKED(IDC_FTP_GETREMOTE, OnGetRemote)
    ON_BN_CLICKED(IDC_FTP_GETLOCAL, OnGetLocal)
    ON_BN_CLICKED(IDC_FTP_UPDIR, OnUpDir)
    ON_BN_CLICKED(IDC_FTP_NEXTDIR, OnNextDir)
    ON_BN_CLICKED(IDC_FTP_DOWNLOAD, OnDownLoad)
    ON_BN_CLICKED(IDC_FTP_NEWFOLDER, OnNewFolder)
    ON_BN_CLICKED(IDC_FTP_UPLOAD, OnUpLoad)
    ON_BN_CLICKED(IDC_FTP_DELETE, OnDelete)
    ON_BN_CLICKED(IDC_FTP_CANCEL, OnCancelTransfer)
    ON_BN_CLICKED(IDC_FTP_SETLOCALPATH, OnSetLocalPath)
    ON_MESSAGE(WM_FTP_ITEM, OnItem)
    ON_MESSAGE(WM_FTP_PROGRESS, OnProgress)
    ON_MESSAGE(WM_FTP_TRANSFER_ENDED, OnTransferEnded)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// How long closing the page asks a running transfer to stop; a library that ignores the
// cancel leaves the transfer to end on its own, with no page to report to.
const DWORD kCancelWaitMs = 5000;
const DWORD kCancelRetryMs = 100;

// The open file-transfer page, for the callbacks and the transfer threads.
CPostTarget& OpenPage()
{
    static CPostTarget& page = CPostTarget::Create();
    return page;
}

// The status of the running transfer, shared by all transfers. Never destroyed: a library
// thread or a transfer that outlived its page may still report while the exit handlers run.
CTransferProgress& Progress()
{
    static CTransferProgress* progress = new CTransferProgress;
    return *progress;
}

// The library's default folder: 256 units, terminated whatever the library wrote.
std::u16string DefaultPath()
{
    WCHAR path[KAVREN_PATH_CHARS] = {};
    if (theKavren.KAVREN_GetDefaultPath)
        theKavren.KAVREN_GetDefaultPath(path);
    path[KAVREN_PATH_CHARS - 1] = 0;
    return path;
}

// One transfer: what the thread hands the library, and the page that started it. Owned
// by the thread once it runs.
struct TransferJob {
    BOOL bFolder;
    std::u16string remote;
    std::u16string local;
    HWND hPage;
};

// Only the page that started the transfer hears of its end; a later page has its own.
void PostEnded(const TransferJob& job, BOOL bUpload, int result)
{
    OpenPage().PostTo(job.hPage, WM_FTP_TRANSFER_ENDED, bUpload, result);
}

} // namespace

int RemoteFileItemCallback(KAVREN_FTP_ITEM* item)
{
    if (!item)
        return 1;
    auto* event = static_cast<FTP_ITEM_EVENT*>(std::calloc(1, sizeof(FTP_ITEM_EVENT)));
    if (event) {
        event->bFolder = (item->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        std::memcpy(event->name, item->cFileName, sizeof(event->name) - sizeof(WCHAR));
        if (!OpenPage().Post(WM_FTP_ITEM, 0, reinterpret_cast<LPARAM>(event)))
            std::free(event);
    }
    // The library allocated the item with the C runtime.
    std::free(item);
    return 1;
}

void TransferStatusCallback(int first, int last, int /*reserved*/, int total, int chunk)
{
    int position = Progress().Report(first, last, total, chunk);
    if (position != CTransferProgress::kNoPosition)
        OpenPage().Post(WM_FTP_PROGRESS, static_cast<WPARAM>(position), 0);
}

DWORD WINAPI DownloadThread(LPVOID param)
{
    std::unique_ptr<TransferJob> job(static_cast<TransferJob*>(param));
    auto download = job->bFolder ? theKavren.KAVREN_FTPDownLoadDir : theKavren.KAVREN_FTPDownLoadFile;
    // An unbound entry point fails like a failed transfer.
    int result = download ? download(job->remote.c_str(), job->local.c_str()) : KAVREN_ERROR;
    PostEnded(*job, FALSE, result);
    return 0;
}

DWORD WINAPI UploadThread(LPVOID param)
{
    std::unique_ptr<TransferJob> job(static_cast<TransferJob*>(param));
    auto upload = job->bFolder ? theKavren.KAVREN_FTPPutDir : theKavren.KAVREN_FTPPutFile;
    int result = upload ? upload(job->local.c_str(), job->remote.c_str()) : KAVREN_ERROR;
    PostEnded(*job, TRUE, result);
    return 0;
}

FTP::FTP(CWnd* pParent) : CDialog(IDD, pParent), m_bLocalMode(TRUE), m_hTransfer(nullptr) {}

void FTP::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FTP_LIST, m_list);
    DDX_Control(pDX, IDC_FTP_PROGRESS, m_progress);
}

BOOL FTP::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_progress.ShowWindow(SW_HIDE);
    m_bLocalMode = TRUE;
    EnableButtons();
    OpenPage().Publish(m_hWnd);
    return TRUE;
}

void FTP::OnGetRemote()
{
    m_bLocalMode = FALSE;
    EnableButtons();
    EmptyList();
    if (theKavren.KAVREN_FTPGetRemoteFileList)
        theKavren.KAVREN_FTPGetRemoteFileList(nullptr, RemoteFileItemCallback, KAVREN_FTP_LIST_CURRENT);
}

void FTP::OnGetLocal()
{
    m_bLocalMode = TRUE;
    std::u16string path = DefaultPath();
    if (ListLocalFolder(path))
        m_localPath = path;
    EnableButtons();
}

void FTP::OnUpDir()
{
    EmptyList();
    if (!m_bLocalMode) {
        if (theKavren.KAVREN_FTPGetRemoteFileList)
            theKavren.KAVREN_FTPGetRemoteFileList(nullptr, RemoteFileItemCallback, KAVREN_FTP_LIST_PARENT);
        return;
    }
    m_localPath = ParentLocalFolder(m_localPath);
    ListLocalFolder(m_localPath);
}

void FTP::OnNextDir()
{
    int nSel = m_list.GetCurSel();
    if (nSel == LB_ERR) {
        MessageBox(u"Invalid choice");
        return;
    }
    std::u16string name = LineText(nSel);
    if (!m_bLocalMode) {
        EmptyList();
        if (theKavren.KAVREN_FTPGetRemoteFileList)
            theKavren.KAVREN_FTPGetRemoteFileList(name.c_str(), RemoteFileItemCallback, KAVREN_FTP_LIST_CHILD);
        return;
    }
    if (!m_list.GetItemData(nSel)) {
        MessageBox(u"Chose Fold Please");
        return;
    }
    std::optional<std::u16string> path = JoinLocalPath(m_localPath, name);
    if (!path) {
        MessageBox(u"Path too long");
        return;
    }
    if (ListLocalFolder(*path))
        m_localPath = *path;
}

void FTP::OnDownLoad()
{
    // Downloads take remote entries: the list must show the remote folder.
    if (m_bLocalMode || m_hTransfer)
        return;
    int nSel = m_list.GetCurSel();
    std::u16string name = nSel == LB_ERR ? std::u16string() : LineText(nSel);
    // A name that is not one plain component could land outside the default folder.
    if (!IsPlainEntryName(name) || name.size() > kMaxLocalPath) {
        MessageBox(u"Invalid choice");
        return;
    }
    std::optional<std::u16string> target = JoinLocalPath(DefaultPath(), name);
    if (!target) {
        MessageBox(u"Path too long");
        return;
    }
    BOOL bFolder = m_list.GetItemData(nSel) != 0;
    if (theKavren.KAVREN_FTPRegisterStatusCallback)
        theKavren.KAVREN_FTPRegisterStatusCallback(TransferStatusCallback);
    StartTransfer(FALSE, bFolder, name, *target);
}

void FTP::OnUpLoad()
{
    // Uploads take local entries: the list must show the local folder.
    if (!m_bLocalMode || m_hTransfer)
        return;
    int nSel = m_list.GetCurSel();
    std::u16string name = nSel == LB_ERR ? std::u16string() : LineText(nSel);
    if (!IsPlainEntryName(name)) {
        MessageBox(u"Invalid choice");
        return;
    }
    std::optional<std::u16string> source = JoinLocalPath(m_localPath, name);
    if (!source) {
        MessageBox(u"Path too long");
        return;
    }
    BOOL bFolder = m_list.GetItemData(nSel) != 0;
    if (theKavren.KAVREN_FTPRegisterStatusCallback)
        theKavren.KAVREN_FTPRegisterStatusCallback(TransferStatusCallback);
    if (!StartTransfer(TRUE, bFolder, name, *source))
        MessageBox(u"Thread upload File Fail");
}

void FTP::OnDelete()
{
    // Deletes act on the remote folder shown, never on a local name.
    if (m_bLocalMode)
        return;
    int nSel = m_list.GetCurSel();
    if (nSel == LB_ERR) {
        MessageBox(u"Invalid choice");
        return;
    }
    std::u16string name = LineText(nSel);
    auto remove = m_list.GetItemData(nSel) ? theKavren.KAVREN_FTPDeleteDir : theKavren.KAVREN_FTPDeleteFile;
    if (!remove || remove(name.c_str()) != 0) {
        MessageBox(u"Delete error");
        return;
    }
    m_list.DeleteString(static_cast<UINT>(nSel));
    MessageBox(u"Delete OK");
}

void FTP::OnNewFolder()
{
    if (m_bLocalMode)
        return;
    std::vector<std::u16string> lines;
    for (int i = 0, n = m_list.GetCount(); i < n; ++i)
        lines.push_back(LineText(i));
    std::u16string name = FreeNewFolderName(lines);
    if (!theKavren.KAVREN_FTPNewFolder || theKavren.KAVREN_FTPNewFolder(name.c_str()) != 0) {
        MessageBox(u"NewFolder Error");
        return;
    }
    int nIndex = m_list.AddString(name.c_str());
    if (nIndex >= 0)
        m_list.SetItemData(nIndex, 1);
    MessageBox(u"NewFolder OK");
}

void FTP::OnCancelTransfer()
{
    if (!theKavren.KAVREN_FTPCancelTransfer || theKavren.KAVREN_FTPCancelTransfer() != 0) {
        MessageBox(u"Cancel Error");
        return;
    }
    MessageBox(u"Cancel Ok");
}

void FTP::OnSetLocalPath()
{
    PathSet dlg(this);
    dlg.DoModal();
}

LRESULT FTP::OnItem(WPARAM, LPARAM lParam)
{
    CEventBlock<FTP_ITEM_EVENT> event = TakeEventBlock<FTP_ITEM_EVENT>(lParam);
    int nIndex = m_list.AddString(event->name);
    if (nIndex >= 0)
        m_list.SetItemData(nIndex, event->bFolder ? 1 : 0);
    return 0;
}

LRESULT FTP::OnProgress(WPARAM wParam, LPARAM)
{
    m_progress.SetPos(static_cast<int>(wParam));
    return 0;
}

LRESULT FTP::OnTransferEnded(WPARAM wParam, LPARAM lParam)
{
    if (m_hTransfer) {
        // The thread posts as its last step.
        WaitForSingleObject(m_hTransfer, INFINITE);
        CloseHandle(m_hTransfer);
        m_hTransfer = nullptr;
    }
    m_progress.ShowWindow(SW_HIDE);
    EnableButtons();
    BOOL bUpload = wParam != 0;
    if (static_cast<int>(lParam) != 0)
        MessageBox(bUpload ? u"UpLoad Error" : u"DOWNLOAD error");
    else
        MessageBox(bUpload ? u"UpLoad OK" : u"DOWNLOAD OK");
    return 0;
}

void FTP::OnDestroy()
{
    // Nothing reaches this window any more; a running transfer is cancelled and waited for,
    // for a while. The transfer's thread keeps nothing of the page.
    OpenPage().Withdraw(m_hWnd);
    if (m_hTransfer) {
        // A cancel that comes before the library has begun the transfer is asked again.
        DWORD started = GetTickCount();
        do {
            if (theKavren.KAVREN_FTPCancelTransfer)
                theKavren.KAVREN_FTPCancelTransfer();
        } while (WaitForSingleObject(m_hTransfer, kCancelRetryMs) == WAIT_TIMEOUT
                 && GetTickCount() - started < kCancelWaitMs);
        CloseHandle(m_hTransfer);
        m_hTransfer = nullptr;
    }
    DiscardEventBlocks(m_hWnd, WM_FTP_ITEM, WM_FTP_ITEM);
    CDialog::OnDestroy();
}

BOOL FTP::ListLocalFolder(std::u16string& path)
{
    std::optional<std::u16string> pattern = JoinLocalPath(path, u"*");
    if (!pattern) {
        MessageBox(u"Path too long");
        return FALSE;
    }
    EmptyList();
    WIN32_FIND_DATAW found {};
    HANDLE hFind = FindFirstFileW(pattern->c_str(), &found);
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            found.cFileName[MAX_PATH - 1] = 0;
            int nIndex = m_list.AddString(found.cFileName);
            if (nIndex >= 0)
                m_list.SetItemData(nIndex, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0);
        } while (FindNextFileW(hFind, &found));
        FindClose(hFind);
    }
    // The pattern without its "*": the folder with its backslash.
    path = pattern->substr(0, pattern->size() - 1);
    return TRUE;
}

void FTP::EmptyList()
{
    // Entries of an earlier listing still on their way belong to it.
    DiscardEventBlocks(m_hWnd, WM_FTP_ITEM, WM_FTP_ITEM);
    m_list.ResetContent();
}

std::u16string FTP::LineText(int nIndex) const
{
    CString text;
    m_list.GetText(nIndex, text);
    return static_cast<LPCWSTR>(text);
}

void FTP::EnableButtons()
{
    BOOL bIdle = m_hTransfer == nullptr;
    EnableItem(IDC_FTP_DOWNLOAD, !m_bLocalMode && bIdle);
    EnableItem(IDC_FTP_UPLOAD, m_bLocalMode && bIdle);
    EnableItem(IDC_FTP_DELETE, !m_bLocalMode);
    EnableItem(IDC_FTP_NEWFOLDER, !m_bLocalMode);
}

void FTP::EnableItem(int nID, BOOL bEnable)
{
    if (CWnd* pItem = GetDlgItem(nID))
        pItem->EnableWindow(bEnable);
}

BOOL FTP::StartTransfer(BOOL bUpload, BOOL bFolder, const std::u16string& remote, const std::u16string& local)
{
    auto* job = new TransferJob { bFolder, remote, local, m_hWnd };
    m_progress.ShowWindow(SW_SHOW);
    m_hTransfer = CreateThread(nullptr, 0, bUpload ? UploadThread : DownloadThread, job, 0, nullptr);
    if (!m_hTransfer) {
        delete job;
        m_progress.ShowWindow(SW_HIDE);
        EnableButtons();
        return FALSE;
    }
    EnableButtons();
    return TRUE;
}
