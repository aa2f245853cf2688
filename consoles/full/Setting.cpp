// Setting: read from the library each time the dialog opens; "Save" hands the PIN and
// the name back.
#include "Setting.h"

#include <kavren/KAVREN.h>

#include "KavrenLoader.h"
#include "KavrenText.h"
#include "PinCode.h"

IMPLEMENT_DYNAMIC(Setting, CDialog)

BEGIN_MESSAGE_MAP(Setting, CDialog)
    ON_BN_CLICKED(IDC_SET_SAVE, OnSave)
END_MESSAGE_MAP()

Setting::Setting(CWnd* pParent)
    : CDialog(IDD, pParent)
{
}

Setting::~Setting() = default;

void Setting::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SET_PINCODE, m_editPinCode);
    DDX_Control(pDX, IDC_SET_DEVICENAME, m_editDeviceName);
    DDX_Control(pDX, IDC_SET_MODULETYPE, m_editModuleType);
    DDX_Control(pDX, IDC_SET_BTADDR, m_editBTAddr);
}

BOOL Setting::OnInitDialog()
{
    CDialog::OnInitDialog();

    char pin[KAVREN_PIN_BYTES] = {};
    int nPinSize = KAVREN_PIN_BYTES;
    if (theKavren.KAVREN_GetDefaultPinCode)
        theKavren.KAVREN_GetDefaultPinCode(pin, &nPinSize);
    m_editPinCode.SetWindowText(PinCodeText(pin, KAVREN_PIN_BYTES));

    WCHAR name[KAVREN_NAME_CHARS] = {};
    if (theKavren.KAVREN_GetLocalName)
        theKavren.KAVREN_GetLocalName(name, KAVREN_NAME_CHARS);
    WCHAR version[KAVREN_VERSION_CHARS] = {};
    if (theKavren.KAVREN_GetSofewareVersion)
        theKavren.KAVREN_GetSofewareVersion(version);
    KAVREN_BD_ADDR addr = {};
    if (theKavren.KAVREN_GetLocalBTAddr)
        theKavren.KAVREN_GetLocalBTAddr(addr);
    NKDbgPrintfW(u"[Pellin]addr--%02X:%02X:%02X:%02X:%02X:%02X\r\n", addr[5], addr[4], addr[3], addr[2], addr[1],
                 addr[0]);

    m_editDeviceName.SetWindowText(FieldText(name, KAVREN_NAME_CHARS));
    m_editModuleType.SetWindowText(FieldText(version, KAVREN_VERSION_CHARS));
    m_editBTAddr.SetWindowText(AddressText(addr));
    return TRUE;
}

void Setting::OnSave()
{
    CString pin;
    m_editPinCode.GetWindowText(pin);
    char bytes[KAVREN_PIN_BYTES];
    if (!PinToLibraryBytes(pin, bytes, KAVREN_PIN_BYTES)) {
        // Saved as it stands, the PIN would come back changed.
        MessageBox(u"PinCode Invalid");
        return;
    }
    if (theKavren.KAVREN_SetDefaultPinCode)
        theKavren.KAVREN_SetDefaultPinCode(bytes, KAVREN_PIN_BYTES);
    CString name;
    m_editDeviceName.GetWindowText(name);
    if (theKavren.KAVREN_SetLocalName)
        theKavren.KAVREN_SetLocalName(name);
}
