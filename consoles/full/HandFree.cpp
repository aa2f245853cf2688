// HandFree: the hands-free dialog.
#include "HandFree.h"

#include <cstring>

#include <mmsystem.h>

#include "Calllog.h"
#include "DTMF.h"
#include "DialNumber.h"
#include "DialogFont.h"
#include "HfEventNumber.h"
#include "KavrenLoader.h"
#include "KavrenText.h"
#include "Keypads.h"
#include "LibraryEvents.h"
#include "Vantorel.h"

CCalllog* g_pCalllogDlg = nullptr;

IMPLEMENT_DYNAMIC(HandFree, CDialog)

BEGIN_MESSAGE_MAP(HandFree, CDialog)
    ON_KEYPAD(kKeypadKeys, AppendKey)
    ON_BN_CLICKED(IDC_HF_CLEAR, OnClear)
    ON_BN_CLICKED(IDC_HF_DAIL, OnDail)
    ON_BN_CLICKED(IDC_HF_REDIAL, OnReDial)
    ON_BN_CLICKED(IDC_HF_HANGUP, OnHangUp)
    ON_BN_CLICKED(IDC_HF_ANSWER, OnAnswer)
    ON_BN_CLICKED(IDC_HF_DTMF, OnDTMF)
    ON_BN_CLICKED(IDC_HF_MUTE, OnMute)
    ON_BN_CLICKED(IDC_HF_UNMUTE, OnUnMute)
    ON_BN_CLICKED(IDC_HF_TRANSFER, OnTransfer)
    ON_BN_CLICKED(IDC_HF_QUIT, OnQuit)
    ON_REGISTERED_MESSAGE(WM_ZUROUTMSG_DIALERSTATE_HF, OnDialerState)
    ON_BN_CLICKED(IDC_HF_CALLLOG, OnCalllog)
    ON_BN_CLICKED(IDC_HF_HOLDTOANSW, OnHoldToAnswer)
    ON_BN_CLICKED(IDC_HF_RELTOANSWER, OnReleaseToAnswer)
    ON_BN_CLICKED(IDC_HF_HOLDINCOM, OnHoldInComing)
    ON_BN_CLICKED(IDC_HF_REJECTINCOM, OnRejectInComing)
    ON_BN_CLICKED(IDC_HF_ACCEPTHOLDINCOM, OnAcceptHoldInComing)
    ON_BN_CLICKED(IDC_HF_REJECTHOLDINCOM, OnRejectHoldInComing)
    ON_BN_CLICKED(IDC_HF_GETCURCALL, OnGetCurrentCalls)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

HandFree::HandFree(BYTE* pAddr)
    : CDialog(IDD, nullptr)
    , m_pAddr(pAddr)
{
}

HandFree::~HandFree() = default;

void HandFree::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_HF_NUMBER, m_edit);
    DDX_Control(pDX, IDC_HF_STATUS, m_status);
}

BOOL HandFree::OnInitDialog()
{
    CDialog::OnInitDialog();
    CreateDialogFont(m_font, 20);
    m_status.SetFont(&m_font, TRUE);
    m_edit.SetFont(&m_font, TRUE);
    return TRUE;
}

void HandFree::OnDestroy()
{
    CDialog::OnDestroy();
}

void HandFree::AppendKey(WCHAR key)
{
    m_strKeypad += key;
    m_edit.SetWindowText(m_strKeypad);
}

void HandFree::OnClear()
{
    m_edit.SetWindowText(u"");
    m_strKeypad.Empty();
}

void HandFree::OnDail()
{
    // What the edit shows is dialled, typed or not.
    CString text;
    m_edit.GetWindowText(text);
    char number[KAVREN_DIAL_MAX_BYTES + 1];
    int length = 0;
    // A number that does not fit whole is not dialled.
    if (!DialNumberBytes(text, number, sizeof(number), length))
        return;
    if (theKavren.KAVREN_HFAP_Dial)
        theKavren.KAVREN_HFAP_Dial(number, length);
}

void HandFree::OnReDial()
{
    if (theKavren.KAVREN_HFAP_LastNumRedial)
        theKavren.KAVREN_HFAP_LastNumRedial();
}

void HandFree::OnHangUp()
{
    if (theKavren.KAVREN_HFAP_CancelCall)
        theKavren.KAVREN_HFAP_CancelCall();
}

void HandFree::OnAnswer()
{
    if (theKavren.KAVREN_HFAP_AnswerCall)
        theKavren.KAVREN_HFAP_AnswerCall();
}

void HandFree::OnDTMF()
{
    DTMF dlg;
    dlg.DoModal();
}

void HandFree::OnMute()
{
    if (theKavren.KAVREN_HFAP_MuteMic)
        theKavren.KAVREN_HFAP_MuteMic();
}

void HandFree::OnUnMute()
{
    if (theKavren.KAVREN_HFAP_UnmuteMic)
        theKavren.KAVREN_HFAP_UnmuteMic();
}

void HandFree::OnTransfer()
{
    if (!theKavren.KAVREN_HFAP_GetAudioStatus)
        return;
    int status = theKavren.KAVREN_HFAP_GetAudioStatus();
    // An unbound move fails like a failed one.
    int result = 0;
    if (status == 0)
        result = theKavren.KAVREN_HFAP_Transfer ? theKavren.KAVREN_HFAP_Transfer() : -1;
    else if (status == 1)
        result = theKavren.KAVREN_HFAP_TransferBack ? theKavren.KAVREN_HFAP_TransferBack() : -1;
    if (result != 0)
        MessageBox(u"Trans Fail");
}

void HandFree::OnQuit()
{
    OnCancel();
}

void HandFree::OnCalllog()
{
    CCalllog dlg;
    g_pCalllogDlg = &dlg;
    dlg.DoModal();
    g_pCalllogDlg = nullptr;
}

void HandFree::OnHoldToAnswer()
{
    if (theKavren.KAVREN_HoldActiveToAnswerInComing)
        theKavren.KAVREN_HoldActiveToAnswerInComing();
}

void HandFree::OnReleaseToAnswer()
{
    if (theKavren.KAVREN_ReleaseActiveToAnswerInComing)
        theKavren.KAVREN_ReleaseActiveToAnswerInComing();
}

void HandFree::OnHoldInComing()
{
    if (theKavren.KAVREN_HoldInComingCall)
        theKavren.KAVREN_HoldInComingCall();
}

void HandFree::OnRejectInComing()
{
    if (theKavren.KAVREN_RejectInComingCall)
        theKavren.KAVREN_RejectInComingCall();
}

void HandFree::OnAcceptHoldInComing()
{
    if (theKavren.KAVREN_AcceptHoldInComingCall)
        theKavren.KAVREN_AcceptHoldInComingCall();
}

void HandFree::OnRejectHoldInComing()
{
    if (theKavren.KAVREN_RejectHoldInComingCall)
        theKavren.KAVREN_RejectHoldInComingCall();
}

void HandFree::OnGetCurrentCalls()
{
    if (theKavren.KAVREN_GetCurrentCalls)
        theKavren.KAVREN_GetCurrentCalls();
}

void HandFree::ShowStatus(LPCWSTR text)
{
    m_status.ResetContent();
    m_status.AddString(text);
}

LRESULT HandFree::OnDialerState(WPARAM wParam, LPARAM)
{
    // Another program's post: lParam is not ours to read.
    UINT event = static_cast<UINT>(wParam);
    if (!HfEventNeedsParam(event))
        OnHfEvent(event, nullptr);
    return 1;
}

void HandFree::OnHfEvent(UINT event, const HFEVENT_PARAM* param)
{
    switch (event) {
    case KAVREN_HFP_EV_AUDIO_CONN_ESTABLISHED_IND:
        NKDbgPrintfW(u"[Pellin]Sco Conn\r\n");
        waveOutMessage(nullptr, WODM_BT_SCO_ON, 0, 0);
        break;
    case VESKA_HFP_EV_AUDIO_CONN_RELEASED_IND:
        NKDbgPrintfW(u"[Pellin]Sco DisConn\r\n");
        waveOutMessage(nullptr, WODM_BT_SCO_OFF, 0, 0);
        break;
    case KAVREN_HFP_EV_HANGUP_IND:
        ShowStatus(u"HangUp");
        break;
    case KAVREN_HFP_EV_TALKING_IND:
        ShowStatus(u"On Talking...");
        break;
    case KAVREN_HFP_EV_DIALING_IND:
        ShowStatus(u"dailing...");
        break;
    case KAVREN_HFP_EV_INCOMING_IND:
        ShowStatus(u"Incoming...");
        break;
    case KAVREN_HFP_EV_NUMBER_A_IND:
    case KAVREN_HFP_EV_NUMBER_B_IND:
        // The keypad string stays: the next key goes on from what the keypad typed.
        m_edit.SetWindowText(HfEventNumber(param));
        break;
    case KAVREN_HFP_EV_ROAMING_IND:
        ShowStatus(u"Roaming...");
        break;
    case KAVREN_HFP_EV_NO_ROAMING_IND:
        ShowStatus(u"NoRoaming...");
        break;
    case KAVREN_HFP_EV_NEW_INCOMING_HELD_IND:
        ShowStatus(u"NewInComing Hold...");
        break;
    case KAVREN_HFP_EV_NEW_CALL_IND: {
        CString line;
        line.Format(u"NewCall %s", static_cast<LPCWSTR>(HfEventNumber(param)));
        ShowStatus(line);
        break;
    }
    case KAVREN_HFP_EV_NEW_INCOMING_ACTIVE_IND:
        ShowStatus(u"NewInComing Active...");
        break;
    case KAVREN_HFP_EV_NEW_INCOMING_RELEASED_IND:
        ShowStatus(u"NewInComing Release...");
        break;
    default:
        break;
    }
}
