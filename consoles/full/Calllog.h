// CCalllog: the call-log dialog: one of the connected phone's call lists (received,
// dialled or missed) downloaded through the library, as rows of name and number.
#pragma once

#include <afxcmn.h>

#include <kavren/KAVREN.h>

#include "resource.h"

class CCalllog : public CDialog {
    DECLARE_DYNAMIC(CCalllog)
public:
    CCalllog();
    ~CCalllog() override;

    enum { IDD = IDD_CALLLOG };

    // Adds the row of one entry to the open call-log dialog's list; a record address
    // below 2 (as a signed number) adds nothing. Returns nFirst.
    static int AddCalllogRow(int nFirst, const KAVREN_CALLLOG_ITEM* pItem);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    CListCtrl m_list;
    CFont m_font;

    afx_msg void OnInComing();
    afx_msg LRESULT OnCalllogEvent(WPARAM wParam, LPARAM lParam);
    afx_msg void OnMissCall();
    afx_msg void OnOutGoing();
    afx_msg void OnDestroy();

    DECLARE_MESSAGE_MAP()

private:
    void StartDownload(int kind);
    // Named entries go to the top, number-only ones to the second row.
    void AddRow(const KAVREN_CALLLOG_ITEM& item);
};

// The library's PIM callback of this dialog: it posts WM_CALLLOG_EVENT to the open
// call-log dialog, and drops the status when none is open.
void CalllogPimCallback(int status);
