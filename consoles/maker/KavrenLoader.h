// The device-maker edition's binding of KAVREN.dll: its module handle and one field per
// entry point it knows, 93 of the library's names in the full edition's field order.
#pragma once

#include <windows.h>

#include <kavren/KAVREN.h>

// The 93 entry points in field order: X(name without the KAVREN_ prefix).
#define SORVANE_ENTRY_POINTS(X)                                                                                    \
    X(Init) X(InitEx) X(UnInit) X(GetSofewareVersion) X(GetDefaultPinCode) X(SetDefaultPinCode) X(GetLocalName)    \
    X(SetLocalName) X(GetLocalBTAddr) X(DeviceDiscovery) X(StopDiscovery) X(SetPairable) X(PairDevice)            \
    X(IsPairDevice) X(UnPairDevice) X(GetRemoteName) X(GetRemoteServices) X(Connect) X(ConnectEx) X(Disconnect)   \
    X(IsConnected) X(RegisterConnectCallback) X(RegisterPairCallback) X(GetAllShortCuts) X(DeleteShortCut)        \
    X(GetModuleString) X(EnableAutoConnectHF) X(DisableAutoConnectHF) X(IsAutoConnectHF) X(HFAP_RegisterCallback) \
    X(HFAP_AnswerCall) X(HFAP_CancelCall) X(HFAP_Dial) X(HFAP_LastNumRedial) X(HFAP_TransmitDTMFCode)             \
    X(HFAP_GetAudioStatus) X(HFAP_Transfer) X(HFAP_TransferBack) X(HFAP_MuteMic) X(HFAP_UnmuteMic)                \
    X(EnableAutoAnswer) X(DisableAutoAnswer) X(IsAutoAnswer) X(BindA2DPToHF) X(UnbindA2DPFromHF)                  \
    X(PIMStartUpdateContacts) X(PIMRegisterCallback) X(PIMGetContacts) X(PIMStartUpdateCalllog) X(PIMGetCalllogs) \
    X(GetPhoneList) X(AVRCPPlay) X(AVRCPPause) X(AVRCPStop) X(AVRCPPlayLast) X(AVRCPPlayNext) X(AVRCPVolumeUP)    \
    X(AVRCPVolumeDown) X(RegPassThrCmdCbk) X(A2DP_SNK_DisablePlay) X(A2DP_SNK_EnablePlay) X(AVRCPForcePlay)       \
    X(AVRCPForcePause) X(EnalbeA2DP) X(DisableA2DP) X(IsA2DPEnable) X(DUNConnect) X(DUNGetCountry)                \
    X(DUNGetProvider) X(DUNGetParams) X(GetClientPort) X(FTPGetRemoteFileList) X(FTPDownLoadFile)                 \
    X(FTPDownLoadDir) X(FTPNewFolder) X(FTPSetRmtDir) X(FTPGetRmtDir) X(FTPPutFile) X(FTPPutDir) X(FTPDeleteFile) \
    X(FTPDeleteDir) X(FTPCancelTransfer) X(FTPRegisterStatusCallback) X(SetDefaultPath) X(GetDefaultPath)         \
    X(GetSavePath) X(GetLastConnectedHFDevice) X(GetLastConnectedAVDevice) X(PIMGetOppContacts)                   \
    X(OPPPushContact) X(SendDataToHostController) X(ExecuteHCICommand) X(VendorCommand)

#define SORVANE_COUNT_ONE(name) +1
#define SORVANE_ENTRY_POINT_COUNT (0 SORVANE_ENTRY_POINTS(SORVANE_COUNT_ONE))
static_assert(SORVANE_ENTRY_POINT_COUNT == 93);

// Loads the library and binds its names when built (before WinMain); frees it when
// destroyed (at process exit). The first name that is missing ends the binding and the
// fields after it stay null; nothing is reported. Written only by the constructor: every
// caller, on any thread, reads the fields without a lock and calls a field only when it
// is not null.
class CKavrenLoader {
public:
    CKavrenLoader();
    ~CKavrenLoader();
    CKavrenLoader(const CKavrenLoader&) = delete;
    CKavrenLoader& operator=(const CKavrenLoader&) = delete;

    HMODULE m_hModule = nullptr;

#define SORVANE_FIELD(name) PFN_KAVREN_##name KAVREN_##name = nullptr;
    SORVANE_ENTRY_POINTS(SORVANE_FIELD)
#undef SORVANE_FIELD
};

// The program's one binding table.
extern CKavrenLoader theKavren;
