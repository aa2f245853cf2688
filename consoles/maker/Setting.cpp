// Setting: reading and saving the PIN and the device name.
#include "Setting.h"

#include "KavrenLoader.h"
#include "KavrenText.h"
#include "PinCode.h"

BEGIN_MESSAGE_MAP(Setting, CDialog)
    ON_BN_CLICKED(IDOK, OnOk)
    ON_BN_CLICKED(IDC_SAVE_PIN, OnSavePin)
    ON_BN_CLICKED(IDC_SAVE_NAME, OnSaveName)
END_MESSAGE_MAP()

namespace {
// The library's PIN buffer here, and the buffer the page hands it.
const int kPinReadBytes = 256;
}

Setting::Setting(CWnd* pParent) : CDialog(IDD, pParent) {}

void Setting::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PIN_CODE, m_pinEdit);
    DDX_Control(pDX, IDC_DEVICE_NAME, m_nameEdit);
}

BOOL Setting::OnInitDialog()
{
    CDialog::OnInitDialog();
    char pin[kPinReadBytes] = {};
    int nLength = kPinReadBytes;
    if (theKavren.KAVREN_GetDefaultPinCode)
        theKavren.KAVREN_GetDefaultPinCode(pin, &nLength);
    m_pinEdit.SetWindowText(PinCodeFromLibrary(pin, kPinReadBytes));
    WCHAR name[KAVREN_NAME_CHARS] = {};
    if (theKavren.KAVREN_GetLocalName)
        theKavren.KAVREN_GetLocalName(name, KAVREN_NAME_CHARS);
    m_nameEdit.SetWindowText(FieldText(name, KAVREN_NAME_CHARS));
    return TRUE;
}

// OK leaves the page open; it closes through Cancel.
void Setting::OnOk() {}

void Setting::OnSavePin()
{
    CString text;
    m_pinEdit.GetWindowText(text);
    char pin[KAVREN_PIN_BYTES];
    // A PIN the library would not give back as typed is not saved in another form.
    if (!PinCodeToLibrary(text, pin, KAVREN_PIN_BYTES)) {
        MessageBox(u"PIN CODE Invalid!");
        return;
    }
    // The library takes the buffer's size, not the PIN's length.
    if (theKavren.KAVREN_SetDefaultPinCode)
        theKavren.KAVREN_SetDefaultPinCode(pin, KAVREN_PIN_BYTES);
}

void Setting::OnSaveName()
{
    CString text;
    m_nameEdit.GetWindowText(text);
    if (theKavren.KAVREN_SetLocalName)
        theKavren.KAVREN_SetLocalName(text);
}
