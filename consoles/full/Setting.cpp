// Setting: read from the library each time the dialog opens; "Save" hands the PIN and
// the name back.
#include "Setting.h"

#include <cstring>

#include <kavren/KAVREN.h>

#include "KavrenLoader.h"
#include "KavrenText.h"

IMPLEMENT_DYNAMIC(Setting, CDialog)

BEGIN_MESSAGE_MAP(Setting, CDialog)
    ON_BN_CLICKED(IDC_SET_SAVE, OnSave)
END_MESSAGE_MAP()

namespace {

// The PIN edit shows at most this many units, the terminator included.
const int kPinTextUnits = 255;

// The library's PIN, UTF-8 in a buffer that it may have filled to its end without a
// terminator: read no further than the buffer.
CString PinText(const char* buffer, int size)
{
    char text[KAVREN_PIN_BYTES + 1] = {};
    int length = 0;
    while (length < size && length < KAVREN_PIN_BYTES && buffer[length])
        ++length;
    std::memcpy(text, buffer, static_cast<size_t>(length));
    WCHAR pin[KAVREN_PIN_BYTES] = {};
    Utf8ToBoundedText(text, pin, kPinTextUnits);
    return CString(pin);
}

} // namespace

BOOL PinToLibraryBytes(const CString& pin, char* buffer, int size)
{
    std::memset(buffer, 0, static_cast<size_t>(size));
    int length = pin.GetLength();
    if (length == 0)
        return TRUE;
    BOOL bUsedDefault = FALSE;
    int written = WideCharToMultiByte(CP_ACP, 0, pin, length, buffer, size - 1, nullptr, &bUsedDefault);
    BOOL bSame = written > 0 && !bUsedDefault;
    if (bSame) {
        // Read back as the dialog reads the library's PIN.
        WCHAR back[KAVREN_PIN_BYTES] = {};
        int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, buffer, written, back, KAVREN_PIN_BYTES);
        bSame = units == length && std::memcmp(back, static_cast<LPCWSTR>(pin), sizeof(WCHAR) * static_cast<size_t>(length)) == 0;
    }
    if (!bSame)
        std::memset(buffer, 0, static_cast<size_t>(size));
    return bSame;
}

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
    m_editPinCode.SetWindowText(PinText(pin, KAVREN_PIN_BYTES));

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
