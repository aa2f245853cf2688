// CRFTest: the radio test page, for production and certification tests of the device's
// Bluetooth radio: a continuous transmission at a chosen frequency, the crystal trim
// written into the controller's persistent store, and the device-under-test mode.
#pragma once

#include <afxwin.h>

#include <vector>

#include "resource.h"

class CRFTest : public CDialog {
public:
    explicit CRFTest(CWnd* pParent = nullptr);

    enum { IDD = IDD_RFTEST };
    // The transmit frequencies in MHz the button names.
    enum { MIN_TX_MHZ = 2402, MAX_TX_MHZ = 2495 };

    // Each returns the library's result, 0 when the controller took the request; an
    // unbound entry point fails.
    int StartTxTest(WORD frequencyMhz);
    int WritePsKey(WORD key, WORD words, const WORD* data);
    int WarmReset();
    // 1 when all four packets were sent; the first failing step shows its box and ends it.
    int EnterDutMode();

protected:
    BOOL OnInitDialog() override;

    afx_msg void OnSetFreq();
    afx_msg void OnSetFtrim();
    afx_msg void OnEnterTestMode();

    DECLARE_MESSAGE_MAP()

private:
    int SendVendorRequest(int kind, const std::vector<BYTE>& request);
    void ShowNote(const CString& text);
};
