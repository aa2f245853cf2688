// CCallog: the call-log page: the phone's call log as the library synchronised it, as
// lines of name and number. Each synchronisation adds its lines to those shown.
#pragma once

#include <afxcmn.h>

#include "resource.h"

class CCallog : public CDialog {
public:
    explicit CCallog(CWnd* pParent = nullptr);

    enum { IDD = IDD_CALLOG };

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    CListCtrl m_list;
    CFont m_font;

    afx_msg void OnQuit();
    afx_msg void OnSync();
    afx_msg LRESULT OnCalllogEvent(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();

    DECLARE_MESSAGE_MAP()

private:
    // Adds the library's call log to the list; FALSE when the allocation failed.
    BOOL AddCalllog();
};

// The library's PIM callback of this page: posts the statuses the page takes as
// WM_CALLLOG_EVENT to the open call-log page, and drops them when none is open.
void CalllogPimCallback(int status);
