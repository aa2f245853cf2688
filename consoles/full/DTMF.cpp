// DTMF: the touch-tone keypad.
#include "DTMF.h"

#include "DialogFont.h"
#include "KavrenLoader.h"

IMPLEMENT_DYNAMIC(DTMF, CDialog)

BEGIN_MESSAGE_MAP(DTMF, CDialog)
    ON_BN_CLICKED(IDC_KEY_1, OnKey1)
    ON_BN_CLICKED(IDC_KEY_2, OnKey2)
    ON_BN_CLICKED(IDC_KEY_3, OnKey3)
    ON_BN_CLICKED(IDC_KEY_4, OnKey4)
    ON_BN_CLICKED(IDC_KEY_5, OnKey5)
    ON_BN_CLICKED(IDC_KEY_6, OnKey6)
    ON_BN_CLICKED(IDC_KEY_7, OnKey7)
    ON_BN_CLICKED(IDC_KEY_8, OnKey8)
    ON_BN_CLICKED(IDC_KEY_9, OnKey9)
    ON_BN_CLICKED(IDC_KEY_0, OnKey0)
    ON_BN_CLICKED(IDC_KEY_STAR, OnKeyStar)
    ON_BN_CLICKED(IDC_KEY_POUND, OnKeyPound)
END_MESSAGE_MAP()

DTMF::DTMF()
    : CDialog(IDD, nullptr)
{
    CreateDialogFont(m_font, 20);
}

DTMF::~DTMF() = default;

void DTMF::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DTMF_DISPLAY, m_display);
}

BOOL DTMF::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_display.SetFont(&m_font, TRUE);
    return TRUE;
}

void DTMF::SendKey(WCHAR key)
{
    m_strKey = CString(key);
    char code[4] = {};
    WideCharToMultiByte(CP_ACP, 0, m_strKey, -1, code, sizeof(code), nullptr, nullptr);
    m_display.SetWindowText(m_strKey);
    if (theKavren.KAVREN_HFAP_TransmitDTMFCode)
        theKavren.KAVREN_HFAP_TransmitDTMFCode(static_cast<char>(static_cast<signed char>(code[0])));
}

void DTMF::OnKey1() { SendKey(u'1'); }
void DTMF::OnKey2() { SendKey(u'2'); }
void DTMF::OnKey3() { SendKey(u'3'); }
void DTMF::OnKey4() { SendKey(u'4'); }
void DTMF::OnKey5() { SendKey(u'5'); }
void DTMF::OnKey6() { SendKey(u'6'); }
void DTMF::OnKey7() { SendKey(u'7'); }
void DTMF::OnKey8() { SendKey(u'8'); }
void DTMF::OnKey9() { SendKey(u'9'); }
void DTMF::OnKey0() { SendKey(u'0'); }
void DTMF::OnKeyStar() { SendKey(u'*'); }
void DTMF::OnKeyPound() { SendKey(u'#'); }
