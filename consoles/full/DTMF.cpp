// DTMF: the touch-tone keypad.
#include "DTMF.h"

#include "DialogFont.h"
#include "KavrenLoader.h"
#include "Keypads.h"

IMPLEMENT_DYNAMIC(DTMF, CDialog)

BEGIN_MESSAGE_MAP(DTMF, CDialog)
    ON_KEYPAD(kKeypadKeys, SendKey)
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
