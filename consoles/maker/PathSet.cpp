// PathSet: reading and saving the library's default local folder.
#include "PathSet.h"

#include <kavren/KAVREN.h>

#include "KavrenLoader.h"

BEGIN_MESSAGE_MAP(PathSet, CDialog)
    ON_BN_CLICKED(IDC_PATH_SAVE, OnSavePath)
END_MESSAGE_MAP()

PathSet::PathSet(CWnd* pParent) : CDialog(IDD, pParent) {}

void PathSet::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PATH_EDIT, m_pathEdit);
}

BOOL PathSet::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Zeroed, so that an unbound entry point leaves an empty edit box. The last character is set
    // to 0 below because SetWindowText reads up to a terminator.
    WCHAR path[KAVREN_PATH_CHARS] = {};
    if (theKavren.KAVREN_GetDefaultPath)
        theKavren.KAVREN_GetDefaultPath(path);
    path[KAVREN_PATH_CHARS - 1] = 0;
    m_pathEdit.SetWindowText(path);
    return TRUE;
}

void PathSet::OnSavePath()
{
    CString text;
    m_pathEdit.GetWindowText(text);
    // The text is handed over as typed, an empty one included.
    if (theKavren.KAVREN_SetDefaultPath)
        theKavren.KAVREN_SetDefaultPath(text);
}
