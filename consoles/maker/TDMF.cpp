// TDMF: the DTMF keypad. Its template has * on 1030 and 0 on 1031, the other way round
// from the phone page; each key sends the character its caption shows.
#include "TDMF.h"

#include "KavrenLoader.h"

BEGIN_MESSAGE_MAP(TDMF, CDialog)
    ON_BN_CLICKED(IDC_KEY_1, OnKey1)
    ON_BN_CLICKED(IDC_KEY_2, OnKey2)
    ON_BN_CLICKED(IDC_KEY_3, OnKey3)
    ON_BN_CLICKED(IDC_KEY_4, OnKey4)
    ON_BN_CLICKED(IDC_KEY_5, OnKey5)
    ON_BN_CLICKED(IDC_KEY_6, OnKey6)
    ON_BN_CLICKED(IDC_KEY_7, OnKey7)
    ON_BN_CLICKED(IDC_KEY_8, OnKey8)
    ON_BN_CLICKED(IDC_KEY_9, OnKey9)
    ON_BN_CLICKED(IDC_DTMF_KEY_STAR, OnKeyStar)
    ON_BN_CLICKED(IDC_DTMF_KEY_0, OnKey0)
    ON_BN_CLICKED(IDC_KEY_POUND, OnKeyPound)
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

void TDMF::OnKey1() { SendKey(u'1'); }
void TDMF::OnKey2() { SendKey(u'2'); }
void TDMF::OnKey3() { SendKey(u'3'); }
void TDMF::OnKey4() { SendKey(u'4'); }
void TDMF::OnKey5() { SendKey(u'5'); }
void TDMF::OnKey6() { SendKey(u'6'); }
void TDMF::OnKey7() { SendKey(u'7'); }
void TDMF::OnKey8() { SendKey(u'8'); }
void TDMF::OnKey9() { SendKey(u'9'); }
void TDMF::OnKeyStar() { SendKey(u'*'); }
void TDMF::OnKey0() { SendKey(u'0'); }
void TDMF::OnKeyPound() { SendKey(u'#'); }
