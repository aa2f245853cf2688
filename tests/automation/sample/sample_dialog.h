// The sample program's only dialog.
#pragma once

#include <afxwin.h>
#include <afxcmn.h>

class CSampleDlg : public CDialog {
public:
    CSampleDlg();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnHello();
    afx_msg void OnAdd();
    afx_msg void OnQuit();
    afx_msg void OnWorker();
    afx_msg void OnNamesChanged();
    afx_msg void OnBusy();
    afx_msg LRESULT OnWorkerAnswer(WPARAM wParam, LPARAM lParam);

    CListBox m_names;
    CListCtrl m_rows;
    CProgressCtrl m_progress;
    CString m_name;

    DECLARE_MESSAGE_MAP()
};
