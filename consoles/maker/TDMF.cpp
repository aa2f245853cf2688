// TDMF: the DTMF keypad. Its template has * on 1030 and 0 on 1031, the other way round
// from the phone page; each key sends the character its caption shows.
#include "TDMF.h"

#include "KavrenLoader.h"
#include "Keypads.h"

BEGIN_MESSAGE_MAP(TDMF, CDialog)
    ON_KEYPAD(kDtmfKeys, SendKey)
END_MESSAGE_MAP()

TDMF::TDMF(CWnd* pParent) : CDialog(IDD, pParent) {}

void TDMF::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DTMF_NUMBER, m_edit);
}

void TDMF::SendKey(WCHAR key)
{
    m_strKey = CString(key);
    char code[4] = {};
    WideCharToMultiByte(CP_ACP, 0, m_strKey, -1, code, sizeof(code), nullptr, nullptr);
    m_edit.SetWindowText(m_strKey);
    if (theKavren.KAVREN_HFAP_TransmitDTMFCode)
        theKavren.KAVREN_HFAP_TransmitDTMFCode(code[0]);
}
