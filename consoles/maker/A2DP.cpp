// A2DP: the AV remote page's buttons and its close.
#include "A2DP.h"

#include <cstring>

#include "KavrenLoader.h"

BEGIN_MESSAGE_MAP(A2DP, CDialog)
    ON_BN_CLICKED(IDC_AV_PAUSE, OnPause)
    ON_BN_CLICKED(IDC_AV_PLAY, OnPlay)
    ON_BN_CLICKED(IDC_AV_STOP, OnStop)
    ON_BN_CLICKED(IDC_AV_NEXT, OnNext)
    ON_BN_CLICKED(IDC_AV_PREVIOUS, OnPrevious)
    ON_BN_CLICKED(IDC_AV_VOLUME_DOWN, OnVolumeDown)
    ON_BN_CLICKED(IDC_AV_VOLUME_UP, OnVolumeUp)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

A2DP::A2DP(CWnd* pParent) : CDialog(IDD, pParent), m_addr {}, m_bAddrSet(FALSE) {}

void A2DP::SetDevice(const BYTE* pAddr)
{
    m_bAddrSet = pAddr != nullptr;
    if (pAddr)
        std::memcpy(m_addr, pAddr, sizeof(KAVREN_BD_ADDR));
}

void A2DP::OnPlay()
{
    if (theKavren.KAVREN_A2DP_SNK_EnablePlay)
        theKavren.KAVREN_A2DP_SNK_EnablePlay();
    if (theKavren.KAVREN_AVRCPForcePlay)
        theKavren.KAVREN_AVRCPForcePlay();
}

void A2DP::OnPause()
{
    if (theKavren.KAVREN_AVRCPForcePause)
        theKavren.KAVREN_AVRCPForcePause();
    if (theKavren.KAVREN_A2DP_SNK_DisablePlay)
        theKavren.KAVREN_A2DP_SNK_DisablePlay();
}

void A2DP::OnStop()
{
    if (theKavren.KAVREN_AVRCPStop)
        theKavren.KAVREN_AVRCPStop();
}

void A2DP::OnPrevious()
{
    if (theKavren.KAVREN_AVRCPPlayLast)
        theKavren.KAVREN_AVRCPPlayLast();
}

void A2DP::OnNext()
{
    if (theKavren.KAVREN_AVRCPPlayNext)
        theKavren.KAVREN_AVRCPPlayNext();
}

void A2DP::OnVolumeDown()
{
    if (theKavren.KAVREN_AVRCPVolumeDown)
        theKavren.KAVREN_AVRCPVolumeDown();
}

void A2DP::OnVolumeUp()
{
    if (theKavren.KAVREN_AVRCPVolumeUP)
        theKavren.KAVREN_AVRCPVolumeUP();
}

void A2DP::OnDestroy()
{
    CDialog::OnDestroy();
    if (!m_bAddrSet)
        return;
    // The first link that will not go down ends the chain; an unbound
    // KAVREN_Disconnect fails like a failed disconnection.
    if (!theKavren.KAVREN_Disconnect || theKavren.KAVREN_Disconnect(m_addr, KAVREN_CLS_AUDIO_SOURCE) != 0) {
        MessageBox(u"KAVREN_CLS_AUDIO_SOURCE DisConnect Failed!");
        return;
    }
    if (theKavren.KAVREN_Disconnect(m_addr, KAVREN_CLS_AVRCP_TG) != 0) {
        MessageBox(u"KAVREN_CLS_AVRCP_TG DisConnect Failed!");
        return;
    }
    MessageBox(u"A2DP DisConnect!");
}
