// Setting: the local Bluetooth side as the library reports it (PIN, name, version,
// address); the PIN and the name can be saved back.
#pragma once

#include <afxwin.h>

#include "resource.h"

class Setting : public CDialog {
    DECLARE_DYNAMIC(Setting)
public:
    explicit Setting(CWnd* pParent = nullptr);
    ~Setting() override;

    enum { IDD = IDD_SETTING };

    CEdit m_editPinCode;
    CEdit m_editDeviceName;
    // The library's software version.
    CEdit m_editModuleType;
    CEdit m_editBTAddr;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnSave();

    DECLARE_MESSAGE_MAP()
};
