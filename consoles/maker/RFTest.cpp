// CRFTest: the controller requests behind the radio test page's buttons.
#include "RFTest.h"

#include <kavren/KAVREN.h>

#include "KavrenLoader.h"
#include "RadioPackets.h"

BEGIN_MESSAGE_MAP(CRFTest, CDialog)
    ON_BN_CLICKED(IDC_RF_SET_FREQ, OnSetFreq)
    ON_BN_CLICKED(IDC_RF_SET_FTRIM, OnSetFtrim)
    ON_BN_CLICKED(IDC_RF_TEST_MODE, OnEnterTestMode)
END_MESSAGE_MAP()

namespace {

// The BCCMD sequence number of the next vendor request; lives for the process.
WORD s_bccmdSequence = 0;

// The pause the controller needs around a warm reset.
const DWORD kResetPauseMs = 100;

// An unbound entry point gives KAVREN_ERROR, so callers need only compare the result with 0.
int SendPacket(const std::vector<BYTE>& packet)
{
    if (!theKavren.KAVREN_SendDataToHostController)
        return KAVREN_ERROR;
    return theKavren.KAVREN_SendDataToHostController(static_cast<int>(packet.size()), packet.data());
}

} // namespace

CRFTest::CRFTest(CWnd* pParent) : CDialog(IDD, pParent) {}

BOOL CRFTest::OnInitDialog()
{
    CDialog::OnInitDialog();
    ::SetDlgItemInt(m_hWnd, IDC_RF_FREQ, 2441, TRUE);
    ::SetDlgItemInt(m_hWnd, IDC_RF_FTRIM, 29, TRUE);
    return TRUE;
}

int CRFTest::StartTxTest(WORD frequencyMhz)
{
    return SendPacket(TxStartPacket(frequencyMhz));
}

// `data` must hold at least `words` values; they are copied before the request is built. The
// sequence number is shared with WarmReset: the first trim of a process writes with 0 and resets
// with 1. After 65535 it wraps to 0.
int CRFTest::WritePsKey(WORD key, WORD words, const WORD* data)
{
    std::vector<WORD> values(data, data + words);
    return SendVendorRequest(KAVREN_VENDOR_REQUEST, PersistentStoreWriteRequest(s_bccmdSequence++, key, values));
}

int CRFTest::WarmReset()
{
    return SendVendorRequest(KAVREN_VENDOR_WARM_RESET, WarmResetRequest(s_bccmdSequence++));
}

int CRFTest::EnterDutMode()
{
    static const LPCWSTR kFailures[] = {
        u"TxHCISetEvent_Filter Fail!",
        u"TxHCIWrite_Scan_Enable Fail!",
        u"TxHCIRead_Local_Addr Fail!",
        u"TxHCIEnable_Device_Under_Test_Mode Fail!",
    };
    std::vector<std::vector<BYTE>> packets = DeviceUnderTestPackets();
    for (size_t step = 0; step < packets.size(); ++step) {
        // The step indexes both arrays, so kFailures must keep the order and number of the packets
        // from DeviceUnderTestPackets. Packets sent before a failing step are not taken back.
        if (SendPacket(packets[step]) != 0) {
            ::MessageBoxW(nullptr, kFailures[step], u"Alert", MB_OK);
            return 0;
        }
    }
    return 1;
}

void CRFTest::OnSetFreq()
{
    BOOL bNumber = FALSE;
    // Read as signed, so -5 arrives as -5 and fails the range check. The check runs on the full
    // int, before the cast to WORD could fold a larger number into the range.
    int value = static_cast<int>(::GetDlgItemInt(m_hWnd, IDC_RF_FREQ, &bNumber, TRUE));
    // Only what the button names reaches the radio.
    if (!bNumber || value < MIN_TX_MHZ || value > MAX_TX_MHZ) {
        ShowNote(u"Invalid frequency (2402-2495)");
        return;
    }
    CString text;
    text.Format(u"SetFreq (%d)", static_cast<int>(static_cast<WORD>(value)));
    text += StartTxTest(static_cast<WORD>(value)) != 0 ? u"ERROR" : u"OK";
    ShowNote(text);
}

void CRFTest::OnSetFtrim()
{
    BOOL bNumber = FALSE;
    int value = static_cast<int>(::GetDlgItemInt(m_hWnd, IDC_RF_FTRIM, &bNumber, TRUE));
    if (!bNumber) {
        ShowNote(u"Invalid trim value");
        return;
    }
    WORD trim = static_cast<WORD>(value);
    CString text;
    text.Format(u"SetFtrim (%d)", static_cast<int>(trim));
    // The reset follows only a successful write, so that the controller restarts with the trim it
    // has just stored. One pause lets the write settle, the other lets the restart finish before
    // the note appears.
    if (WritePsKey(PSKEY_ANA_FTRIM, 1, &trim) == 0) {
        Sleep(kResetPauseMs);
        WarmReset();
        Sleep(kResetPauseMs);
        text += u"OK";
    } else {
        text += u"ERROR";
    }
    ShowNote(text);
}

void CRFTest::OnEnterTestMode()
{
    ShowNote(EnterDutMode() ? u"EnterTestMode (OK)" : u"EnterTestMode (Fail)");
}

int CRFTest::SendVendorRequest(int kind, const std::vector<BYTE>& request)
{
    if (!theKavren.KAVREN_VendorCommand)
        return KAVREN_ERROR;
    // Room for any reply the length byte can announce; the page does not read it.
    BYTE response[kVendorResponseBytes] = {};
    // The reply buffer announces the same length as the request, whose length byte is at index 2.
    // For a one-word key that is 19: nine message words make 18 bytes, plus the descriptor.
    response[1] = request[2];
    return theKavren.KAVREN_VendorCommand(kind, request.data(), response);
}

void CRFTest::ShowNote(const CString& text)
{
    MessageBox(text, u"Note", MB_OK | MB_TOPMOST);
}
