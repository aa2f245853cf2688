// CCalllog: the call-log dialog.
#include "Calllog.h"

#include <cstdint>
#include <cstdlib>

#include "CalllogLine.h"
#include "ConsoleMessages.h"
#include "DialogFont.h"
#include "HandFree.h"
#include "KavrenLoader.h"
#include "KavrenText.h"
#include "PimStatusText.h"
#include "PostTarget.h"
#include "RecordArray.h"

namespace {

// The window CalllogPimCallback posts to: the open call-log dialog, or none.
CPostTarget& CalllogTarget()
{
    static CPostTarget& target = CPostTarget::Create();
    return target;
}

// The dialog reports a failed download as an empty log and shows no KAVREN_PIM_NEEDPATCH.
const PIM_STATUS_WORDING kCalllogWording = { u" NO Item Value", FALSE };

// The record count the library writes on each KAVREN_PIMGetCalllogs call.
int s_nCalllogCount = 0;

} // namespace

IMPLEMENT_DYNAMIC(CCalllog, CDialog)

BEGIN_MESSAGE_MAP(CCalllog, CDialog)
    ON_BN_CLICKED(IDC_CL_INCOMING, OnInComing)
    ON_MESSAGE(WM_CALLLOG_EVENT, OnCalllogEvent)
    ON_BN_CLICKED(IDC_CL_MISSCALL, OnMissCall)
    ON_BN_CLICKED(IDC_CL_OUTGOING, OnOutGoing)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CCalllog::CCalllog()
    : CDialog(IDD, nullptr)
{
}

CCalllog::~CCalllog() = default;

void CCalllog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CL_LIST, m_list);
}

BOOL CCalllog::OnInitDialog()
{
    CDialog::OnInitDialog();
    CreateDialogFont(m_font, 15);
    m_list.SetFont(&m_font, TRUE);
    m_list.ModifyStyle(LVS_TYPEMASK, LVS_REPORT);
    m_list.InsertColumn(0, u"NAME", LVCFMT_LEFT);
    m_list.SetColumnWidth(0, 80);
    m_list.InsertColumn(1, u"Number", LVCFMT_LEFT);
    m_list.SetColumnWidth(1, 118);
    m_list.DeleteAllItems();
    CalllogTarget().Publish(m_hWnd);
    return TRUE;
}

void CCalllog::OnDestroy()
{
    // A status that arrives from now on is dropped.
    CalllogTarget().Withdraw(m_hWnd);
    CDialog::OnDestroy();
}

void CCalllog::StartDownload(int kind)
{
    m_list.DeleteAllItems();
    if (theKavren.KAVREN_PIMRegisterCallback)
        theKavren.KAVREN_PIMRegisterCallback(CalllogPimCallback);
    if (theKavren.KAVREN_PIMStartUpdateCalllogEx)
        theKavren.KAVREN_PIMStartUpdateCalllogEx(kind);
    SetWindowText(u"Syncing...");
}

void CCalllog::OnInComing()
{
    StartDownload(KAVREN_CALLLOG_INCOMING);
}

void CCalllog::OnMissCall()
{
    StartDownload(KAVREN_CALLLOG_MISSED);
}

void CCalllog::OnOutGoing()
{
    StartDownload(KAVREN_CALLLOG_OUTGOING);
}

LRESULT CCalllog::OnCalllogEvent(WPARAM wParam, LPARAM)
{
    int status = static_cast<int>(wParam);
    switch (status) {
    case KAVREN_PIM_CALLLOG_READY: {
        s_nCalllogCount = 0;
        if (!theKavren.KAVREN_PIMGetCalllogs || theKavren.KAVREN_PIMGetCalllogs(nullptr, &s_nCalllogCount) != 0)
            break;
        int nFirst = s_nCalllogCount;
        if (nFirst <= 0)
            break;
        auto* pItems = static_cast<KAVREN_CALLLOG_ITEM*>(AllocateRecords(nFirst, sizeof(KAVREN_CALLLOG_ITEM)));
        if (!pItems)
            return 0;
        s_nCalllogCount = nFirst;
        theKavren.KAVREN_PIMGetCalllogs(pItems, &s_nCalllogCount);
        // Added to what the list holds: the list is emptied when a download starts.
        int nCount = RecordsToRead(nFirst, s_nCalllogCount);
        for (int i = 0; i < nCount; ++i)
            AddRow(pItems[i]);
        std::free(pItems);
        break;
    }
    default:
        if (LPCWSTR text = PimStatusText(status, kCalllogWording))
            MessageBox(text);
        break;
    }
    SetWindowText(u"CallLog");
    return 1;
}

void CCalllog::AddRow(const KAVREN_CALLLOG_ITEM& item)
{
    InsertCalllogLine(m_list, item);
}

int CCalllog::AddCalllogRow(int nFirst, const KAVREN_CALLLOG_ITEM* pItem)
{
    if (reinterpret_cast<intptr_t>(pItem) < 2)
        return nFirst;
    CCalllog* pDlg = g_pCalllogDlg;
    if (pDlg && ::IsWindow(pDlg->GetSafeHwnd()))
        pDlg->AddRow(*pItem);
    return nFirst;
}

void CalllogPimCallback(int status)
{
    switch (status) {
    case KAVREN_PIM_FAIL:
    case KAVREN_PIM_CALLLOG_READY:
    case KAVREN_PARAM_INVALID:
    case KAVREN_NO_CONN:
    case KAVREN_CALL_ALREADYEXIST:
        CalllogTarget().Post(WM_CALLLOG_EVENT, static_cast<WPARAM>(status), 0);
        break;
    default:
        break;
    }
}
