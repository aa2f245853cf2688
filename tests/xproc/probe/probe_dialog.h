// The probe's dialog "Probe", and the windows its Arrange button makes.
#pragma once

#include <afxwin.h>

#define IDD_PROBE 100
#define IDC_ARRANGE 1001

class CProbeDlg : public CDialog {
public:
    CProbeDlg();

protected:
    afx_msg void OnArrange();

    DECLARE_MESSAGE_MAP()
};
