// FTP: the file-transfer page. Browses the folders of the remote device of the
// file-transfer link and of this device, downloads into the library's default folder,
// uploads from the local folder shown, deletes remote entries, makes remote folders and
// cancels the running transfer, with a progress bar.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include <string>

#include <kavren/KAVREN.h>

#include "resource.h"

// A remote folder's item as WM_FTP_ITEM carries it (ConsoleMessages.h).
struct FTP_ITEM_EVENT {
    BOOL bFolder;
    WCHAR name[MAX_PATH];
};

class FTP : public CDialog {
public:
    explicit FTP(CWnd* pParent = nullptr);

    enum { IDD = IDD_FTP };

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    CListBox m_list;
    CProgressCtrl m_progress;
    // 1 while the list shows a local folder.
    BOOL m_bLocalMode;
    // The local folder shown; ends in a backslash once a folder has been listed.
    std::u16string m_localPath;
    // The running transfer's thread, or null: one transfer at a time.
    HANDLE m_hTransfer;

    afx_msg void OnGetRemote();
    afx_msg void OnGetLocal();
    afx_msg void OnUpDir();
    afx_msg void OnNextDir();
    afx_msg void OnDownLoad();
    afx_msg void OnNewFolder();
    afx_msg void OnUpLoad();
    afx_msg void OnDelete();
    afx_msg void OnCancelTransfer();
    afx_msg void OnSetLocalPath();
    afx_msg LRESULT OnItem(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnProgress(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTransferEnded(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();

    DECLARE_MESSAGE_MAP()

private:
    // Lists `path` (made to end in a backslash) into the list; FALSE with a box when the
    // search pattern would be too long, the list then unchanged.
    BOOL ListLocalFolder(std::u16string& path);
    void EmptyList();
    std::u16string LineText(int nIndex) const;
    // The buttons that act in the mode shown, and no second transfer while one runs.
    void EnableButtons();
    void EnableItem(int nID, BOOL bEnable);
    // Starts the transfer thread of a job; FALSE when the thread could not be made.
    BOOL StartTransfer(BOOL bUpload, BOOL bFolder, const std::u16string& remote, const std::u16string& local);
};

// The library's callbacks and the page's transfer threads; they reach the page only
// while it is open, by posting to it.
int RemoteFileItemCallback(KAVREN_FTP_ITEM* item);
void TransferStatusCallback(int first, int last, int reserved, int total, int chunk);
DWORD WINAPI DownloadThread(LPVOID job);
DWORD WINAPI UploadThread(LPVOID job);
