// PathSet: the local-path page, opened from the file-transfer page. Shows the library's
// default local folder, into which downloads go, and saves a new one.
#pragma once

#include <afxwin.h>

#include "resource.h"

class PathSet : public CDialog {
public:
    explicit PathSet(CWnd* pParent = nullptr);

    enum { IDD = IDD_PATHSET };

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    CEdit m_pathEdit;

    afx_msg void OnSavePath();

    DECLARE_MESSAGE_MAP()
};
