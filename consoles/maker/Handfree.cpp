// Handfree: the phone page.
#include "Handfree.h"

#include "Callog.h"
#include "DialNumber.h"
#include "HfEventNumber.h"
#include "KavrenLoader.h"
#include "Keypads.h"
#include "LibraryCallbacks.h"
#include "PhoneBook.h"
#include "TDMF.h"

namespace {
// The buffer the dialled number is handed to the library in.
constexpr int kDialBytes = 256;
} // namespace

BEGIN_MESSAGE_MAP(Handfree, CDialog)
    ON_BN_CLICKED(IDC_HF_DAIL, OnDail)
    ON_BN_CLICKED(IDC_HF_CLEAR, OnClear)
    ON_BN_CLICKED(IDC_HF_HANGUP, OnHangUp)
    ON_KEYPAD(kPhonePageKeys, AppendKey)
    ON_REGISTERED_MESSAGE(WM_ZUROUTMSG_DIALERSTATE, OnDialerState)
    ON_BN_CLICKED(IDC_HF_ANSWER, OnAnswer)
    ON_BN_CLICKED(IDC_HF_PHONEBOOK, OnPhoneBook)
    ON_BN_CLICKED(IDC_HF_DTMF, OnDTMF)
    ON_BN_CLICKED(IDC_HF_TRANSFER, OnTransfer)
    ON_BN_CLICKED(IDC_HF_CALLOG, OnCallog)
    ON_MESSAGE(WM_KAVREN_HFEVENT, OnKavrenHfEvent)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

Handfree::Handfree(CWnd* pParent) : CDialog(IDD, pParent) {}

Handfree::~Handfree() = default;

void Handfree::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_HF_NUMBER, m_edit);
    DDX_Control(pDX, IDC_HF_STATUS, m_status);
}

BOOL Handfree::OnInitDialog()
{
    CDialog::OnInitDialog();
    // What does not fit the library's dial buffer cannot be typed.
    m_edit.SetLimitText(DIAL_NUMBER_MAX_CHARS);
    // From now on the library's hands-free events reach this page.
    PhonePageTarget().Publish(m_hWnd);
    // Registered anew by each page; never unregistered.
    if (theKavren.KAVREN_HFAP_RegisterCallback)
        theKavren.KAVREN_HFAP_RegisterCallback(0, HfEventCallback);
    return TRUE;
}

void Handfree::OnDestroy()
{
    // No event reaches the page any more; what is queued is dropped.
    PhonePageTarget().Withdraw(m_hWnd);
    DiscardEventBlocks(m_hWnd, WM_KAVREN_HFEVENT, WM_KAVREN_HFEVENT);
    CDialog::OnDestroy();
}

void Handfree::AppendKey(WCHAR key)
{
    // The keyed number stops where the edit's limit does.
    if (m_strKeyed.GetLength() < DIAL_NUMBER_MAX_CHARS)
        m_strKeyed += key;
    m_edit.SetWindowText(m_strKeyed);
}

void Handfree::OnClear()
{
    m_edit.SetWindowText(u"");
    m_strKeyed.Empty();
    m_edit.SetWindowText(m_strKeyed);
}

void Handfree::OnDail()
{
    CString text;
    m_edit.GetWindowText(text);
    char number[kDialBytes];
    int length = 0;
    // A number that does not fit whole is not dialled: a cut one would call someone else.
    if (!DialNumberBytes(text, number, kDialBytes, length))
        return;
    if (theKavren.KAVREN_HFAP_Dial)
        theKavren.KAVREN_HFAP_Dial(number, length);
}

void Handfree::OnHangUp()
{
    if (theKavren.KAVREN_HFAP_CancelCall)
        theKavren.KAVREN_HFAP_CancelCall();
}

void Handfree::OnAnswer()
{
    if (theKavren.KAVREN_HFAP_AnswerCall)
        theKavren.KAVREN_HFAP_AnswerCall();
}

void Handfree::OnTransfer()
{
    if (!theKavren.KAVREN_HFAP_GetAudioStatus)
        return;
    // Audio on the device (nonzero) goes back to the phone, else it comes to the device;
    // an unbound move fails like a failed one.
    int result = -1;
    if (theKavren.KAVREN_HFAP_GetAudioStatus() != 0) {
        if (theKavren.KAVREN_HFAP_TransferBack)
            result = theKavren.KAVREN_HFAP_TransferBack();
    } else if (theKavren.KAVREN_HFAP_Transfer) {
        result = theKavren.KAVREN_HFAP_Transfer();
    }
    if (result != 0)
        MessageBox(u"Trans Fail");
}

void Handfree::OnPhoneBook()
{
    PhoneBook dlg;
    dlg.DoModal();
}

void Handfree::OnCallog()
{
    CCallog dlg;
    dlg.DoModal();
}

void Handfree::OnDTMF()
{
    TDMF dlg;
    dlg.DoModal();
}

void Handfree::ShowStatus(LPCWSTR text)
{
    m_status.ResetContent();
    m_status.AddString(text);
}

BOOL Handfree::ShowCallState(UINT event)
{
    switch (event) {
    case KAVREN_HFP_EV_HANGUP_IND:
        ShowStatus(u"HangUp");
        return TRUE;
    case KAVREN_HFP_EV_TALKING_IND:
        ShowStatus(u"On Talking...");
        return TRUE;
    case KAVREN_HFP_EV_DIALING_IND:
        ShowStatus(u"dailing...");
        return TRUE;
    case KAVREN_HFP_EV_INCOMING_IND:
        ShowStatus(u"Incoming...");
        return TRUE;
    default:
        return FALSE;
    }
}

void Handfree::OnHfEvent(UINT event, const HFEVENT_PARAM* number)
{
    NKDbgPrintfW(u"*************************nMsgId:%d", static_cast<int>(event));
    switch (event) {
    case KAVREN_HFP_EV_AUDIO_CONN_ESTABLISHED_IND:
        NKDbgPrintfW(u"KAVREN_HFP_EV_AUDIO_CONN_ESTABLISHED_IND\r\n");
        break;
    case VESKA_HFP_EV_AUDIO_CONN_RELEASED_IND:
        NKDbgPrintfW(u"VESKA_HFP_EV_AUDIO_CONN_RELEASED_IND\r\n");
        break;
    case KAVREN_HFP_EV_NUMBER_A_IND:
    case KAVREN_HFP_EV_NUMBER_B_IND:
        // The keyed number stays: the next key goes on from what the keys typed.
        m_edit.SetWindowText(u"");
        m_edit.SetWindowText(HfEventNumber(number));
        break;
    default:
        ShowCallState(event);
        break;
    }
}

LRESULT Handfree::OnKavrenHfEvent(WPARAM wParam, LPARAM lParam)
{
    auto param = TakeEventBlock<HFEVENT_PARAM>(lParam);
    OnHfEvent(static_cast<UINT>(wParam), param.get());
    return 0;
}

LRESULT Handfree::OnDialerState(WPARAM wParam, LPARAM)
{
    // Another program's post: lParam is not ours to read, so only the call states are
    // taken from it.
    UINT event = static_cast<UINT>(wParam);
    if (!HfEventNeedsParam(event))
        ShowCallState(event);
    return 1;
}
