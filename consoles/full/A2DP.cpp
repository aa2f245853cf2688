// A2DP: one library call per button; nothing is shown.
#include "A2DP.h"

#include "KavrenLoader.h"

IMPLEMENT_DYNAMIC(A2DP, CDialog)

BEGIN_MESSAGE_MAP(A2DP, CDialog)
    ON_WM_DESTROY()
    ON_BN_CLICKED(IDC_AV_PLAY, OnPlay)
    ON_BN_CLICKED(IDC_AV_PAUSE, OnPause)
    ON_BN_CLICKED(IDC_AV_STOP, OnStop)
    ON_BN_CLICKED(IDC_AV_NEXT, OnNext)
    ON_BN_CLICKED(IDC_AV_PREVIOUS, OnPrevious)
    ON_BN_CLICKED(IDC_AV_VOLUME_UP, OnVolumeUp)
    ON_BN_CLICKED(IDC_AV_VOLUME_DOWN, OnVolumeDown)
    ON_BN_CLICKED(IDC_AV_QUIT, OnQuit)
END_MESSAGE_MAP()

A2DP::A2DP(CWnd* pParent)
    : CDialog(IDD, pParent)
    , m_pDevAddr(nullptr)
{
}

A2DP::~A2DP() = default;

void A2DP::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
}

void A2DP::OnDestroy()
{
    CDialog::OnDestroy();
}

void A2DP::OnPlay()
{
    if (theKavren.KAVREN_AVRCPPlay)
        theKavren.KAVREN_AVRCPPlay();
}

void A2DP::OnPause()
{
    if (theKavren.KAVREN_AVRCPPause)
        theKavren.KAVREN_AVRCPPause();
}

void A2DP::OnStop()
{
    if (theKavren.KAVREN_AVRCPStop)
        theKavren.KAVREN_AVRCPStop();
}

void A2DP::OnNext()
{
    if (theKavren.KAVREN_AVRCPPlayNext)
        theKavren.KAVREN_AVRCPPlayNext();
}

void A2DP::OnPrevious()
{
    if (theKavren.KAVREN_AVRCPPlayLast)
        theKavren.KAVREN_AVRCPPlayLast();
}

void A2DP::OnVolumeUp()
{
    if (theKavren.KAVREN_AVRCPVolumeUP)
        theKavren.KAVREN_AVRCPVolumeUP();
}

void A2DP::OnVolumeDown()
{
    if (theKavren.KAVREN_AVRCPVolumeDown)
        theKavren.KAVREN_AVRCPVolumeDown();
}

void A2DP::OnQuit()
{
    OnCancel();
}
