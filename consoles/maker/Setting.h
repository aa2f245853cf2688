// Setting: the settings page: the default PIN offered when pairing and the name remote
// devices see.
#pragma once

#include <afxwin.h>

#include "resource.h"

class Setting : public CDialog {
public:
    explicit Setting(CWnd* pParent = nullptr);

    enum { IDD = IDD_SETTING };

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    CEdit m_pinEdit;
    CEdit m_nameEdit;

    afx_msg void OnOk();
    afx_msg void OnSavePin();
    afx_msg void OnSaveName();

    DECLARE_MESSAGE_MAP()
};
