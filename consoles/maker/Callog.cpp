// CCallog: the call-log page.
#include "Callog.h"

#include <cstdlib>

#include "CalllogLine.h"
#include "ConsoleMessages.h"
#include "DialogFont.h"
#include "KavrenLoader.h"
#include "PimStatusBox.h"
#include "PostTarget.h"
#include "RecordArray.h"

namespace {

// The window CalllogPimCallback posts to: the open call-log page, or none.
CPostTarget& CalllogTarget()
{
    static CPostTarget& target = CPostTarget::Create();
    return target;
}

} // namespace

BEGIN_MESSAGE_MAP(CCallog, CDialog)
    ON_BN_CLICKED(IDC_CL_QUIT, OnQuit)
    ON_BN_CLICKED(IDC_CL_SYNC, OnSync)
    ON_MESSAGE(WM_CALLLOG_EVENT, OnCalllogEvent)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CCallog::CCallog(CWnd* pParent) : CDialog(IDD, pParent) {}

void CCallog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CL_LIST, m_list);
}

BOOL CCallog::OnInitDialog()
{
    CDialog::OnInitDialog();
    CreateDialogFont(m_font, 15);
    m_list.SetFont(&m_font, TRUE);
    m_list.ModifyStyle(LVS_TYPEMASK, LVS_REPORT);
    m_list.InsertColumn(0, u"NAME", LVCFMT_LEFT, 80);
    m_list.InsertColumn(1, u"Number", LVCFMT_LEFT, 118);
    m_list.DeleteAllItems();
    CalllogTarget().Publish(m_hWnd);
    return TRUE;
}

void CCallog::OnDestroy()
{
    // A status that arrives from now on is dropped.
    CalllogTarget().Withdraw(m_hWnd);
    CDialog::OnDestroy();
}

void CCallog::OnQuit()
{
    OnCancel();
}

void CCallog::OnSync()
{
    if (theKavren.KAVREN_PIMRegisterCallback)
        theKavren.KAVREN_PIMRegisterCallback(CalllogPimCallback);
    if (theKavren.KAVREN_PIMStartUpdateCalllog)
        theKavren.KAVREN_PIMStartUpdateCalllog();
    SetWindowText(u"Syncing...");
}

BOOL CCallog::AddCalllog()
{
    int nFirst = 0;
    if (!theKavren.KAVREN_PIMGetCalllogs || theKavren.KAVREN_PIMGetCalllogs(nullptr, &nFirst) != 0)
        return TRUE;
    if (nFirst <= 0)
        return TRUE;
    auto* pItems = static_cast<KAVREN_CALLLOG_ITEM*>(AllocateRecords(nFirst, sizeof(KAVREN_CALLLOG_ITEM)));
    if (!pItems)
        return FALSE;
    int nSecond = nFirst;
    theKavren.KAVREN_PIMGetCalllogs(pItems, &nSecond);
    // Added to what the list shows.
    int nCount = RecordsToRead(nFirst, nSecond);
    for (int i = 0; i < nCount; ++i)
        InsertCalllogLine(m_list, pItems[i]);
    std::free(pItems);
    return TRUE;
}

LRESULT CCallog::OnCalllogEvent(WPARAM wParam, LPARAM)
{
    int status = static_cast<int>(wParam);
    if (status == KAVREN_PIM_CALLLOG_READY) {
        if (!AddCalllog())
            return 0;
    } else if (LPCWSTR text = PimStatusBoxText(status)) {
        MessageBox(text);
    }
    SetWindowText(u"CallLog");
    return 1;
}

void CalllogPimCallback(int status)
{
    switch (status) {
    case KAVREN_PIM_FAIL:
    case KAVREN_PIM_NEEDPATCH:
    case KAVREN_PIM_PHONELIST_READY:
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
