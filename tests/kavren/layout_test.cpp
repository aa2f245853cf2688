// The contract header: record layouts (its static_asserts hold wherever it is included),
// the entry points' signatures as the call sites use them, and the 131 exports in the
// binding table's field order.
#include <type_traits>

#include "kavren_fixture.h"

namespace {

template <typename F, typename G> constexpr bool same = std::is_same_v<F, G>;

static_assert(same<PFN_KAVREN_Init, int (*)()>);
static_assert(same<PFN_KAVREN_SetIntegrateTL, int (*)(int)>);
static_assert(same<PFN_KAVREN_GetSofewareVersion, int (*)(WCHAR*)>);
static_assert(same<PFN_KAVREN_GetDefaultPinCode, int (*)(char*, int*)>);
static_assert(same<PFN_KAVREN_SetDefaultPinCode, int (*)(const char*, int)>);
static_assert(same<PFN_KAVREN_GetLocalName, int (*)(WCHAR*, int)>);
static_assert(same<PFN_KAVREN_SetLocalName, int (*)(const WCHAR*)>);
static_assert(same<PFN_KAVREN_GetLocalBTAddr, int (*)(BYTE*)>);
static_assert(same<PFN_KAVREN_DeviceDiscovery, int (*)(KAVREN_DISCOVERY_CALLBACK)>);
static_assert(same<PFN_KAVREN_PairDevice, int (*)(const BYTE*)>);
static_assert(same<PFN_KAVREN_GetRemoteName, int (*)(const BYTE*, WCHAR*)>);
static_assert(same<PFN_KAVREN_GetRemoteServices, int (*)(const BYTE*, KAVREN_SERVICE_INFO*, int*)>);
static_assert(same<PFN_KAVREN_Connect, int (*)(const BYTE*, short)>);
static_assert(same<PFN_KAVREN_ConnectEx, int (*)(const BYTE*, short, int)>);
static_assert(same<PFN_KAVREN_GetAllShortCuts, int (*)(KAVREN_DEVICE_INFO*, int*)>);
static_assert(same<PFN_KAVREN_HFAP_RegisterCallback, int (*)(int, KAVREN_HFAP_CALLBACK)>);
static_assert(same<PFN_KAVREN_HFAP_Dial, int (*)(const char*, int)>);
static_assert(same<PFN_KAVREN_HFAP_TransmitDTMFCode, int (*)(char)>);
static_assert(same<PFN_KAVREN_PIMStartUpdateContacts, int (*)(const WCHAR*)>);
static_assert(same<PFN_KAVREN_PIMGetContacts, int (*)(KAVREN_CONTACT*, int*)>);
static_assert(same<PFN_KAVREN_PIMStartUpdateCalllogEx, int (*)(int)>);
static_assert(same<PFN_KAVREN_PIMGetCalllogs, int (*)(KAVREN_CALLLOG_ITEM*, int*)>);
static_assert(same<PFN_KAVREN_GetPhoneList, int (*)(KAVREN_PHONE_INFO*, int*)>);
static_assert(same<PFN_KAVREN_PIMGetOppContacts, int (*)(KAVREN_OPP_CONTACT*, int*)>);
static_assert(same<PFN_KAVREN_RegPassThrCmdCbk, int (*)(KAVREN_PASSTHR_CALLBACK)>);
static_assert(same<PFN_KAVREN_DUNGetProvider, int (*)(DWORD, KAVREN_DUN_ITEM*, int*)>);
static_assert(same<PFN_KAVREN_DUNGetParams, int (*)(DWORD, WCHAR*, WCHAR*, WCHAR*, WCHAR*, WCHAR*)>);
static_assert(same<PFN_KAVREN_DUNConnect,
    int (*)(const BYTE*, const WCHAR*, const WCHAR*, const WCHAR*, const WCHAR*, const WCHAR*)>);
static_assert(same<PFN_KAVREN_FTPGetRemoteFileList, int (*)(const WCHAR*, KAVREN_FTP_LIST_CALLBACK, int)>);
static_assert(same<PFN_KAVREN_FTPDownLoadFile, int (*)(const WCHAR*, const WCHAR*)>);
static_assert(same<PFN_KAVREN_FTPRegisterStatusCallback, int (*)(KAVREN_FTP_STATUS_CALLBACK)>);
static_assert(same<PFN_KAVREN_GetDefaultPath, int (*)(WCHAR*)>);
static_assert(same<PFN_KAVREN_SendDataToHostController, int (*)(int, const BYTE*)>);
static_assert(same<PFN_KAVREN_VendorCommand, int (*)(int, const BYTE*, BYTE*)>);
static_assert(same<KAVREN_CONNECT_CALLBACK, int (*)(BOOL, BYTE*, short)>);
static_assert(same<KAVREN_DISCOVERY_CALLBACK, int (*)(BOOL, KAVREN_DEVICE_INFO)>);
static_assert(same<KAVREN_HFAP_CALLBACK, int (*)(UINT, LPARAM)>);
static_assert(same<KAVREN_PIM_CALLBACK, void (*)(int)>);
static_assert(same<KAVREN_PASSTHR_CALLBACK, int (*)(int, int)>);
static_assert(same<KAVREN_FTP_STATUS_CALLBACK, void (*)(int, int, int, int, int)>);

// The binding table's names in field order, as the consoles declare their fields.
const char* const kFieldOrder[] = { "LoadProfileDrvs", "UnLoadProfileDrvs", "GetZURMode", "SetIntegrateTL", "Init",
    "InitEx", "BTDeviceUnplug", "StartBluetooth", "UnInit", "Reset", "GetSofewareVersion", "GetDefaultPinCode",
    "SetDefaultPinCode", "GetLocalName", "SetLocalName", "GetLocalBTAddr", "DeviceDiscovery", "DeviceDiscoveryEx",
    "StopDiscovery", "SetPairable", "PairDevice", "IsPairDevice", "UnPairDevice", "GetRemoteName", "GetRemoteServices",
    "Connect", "ConnectEx", "Disconnect", "IsConnected", "RegisterConnectCallback", "RegisterPairCallback",
    "GetAllShortCuts", "DeleteShortCut", "GetModuleString", "EnableAutoConnectHF", "DisableAutoConnectHF",
    "IsAutoConnectHF", "Set140PO", "HFAP_RegisterCallback", "RegisterMuteFunc", "HFAP_AnswerCall", "HFAP_CancelCall",
    "HFAP_Dial", "HFAP_LastNumRedial", "HFAP_TransmitDTMFCode", "HFAP_GetAudioStatus", "HFAP_Transfer",
    "HFAP_TransferBack", "HFAP_MuteMic", "HFAP_UnmuteMic", "SetMicGainLevel", "HoldActiveToAnswerInComing",
    "ReleaseActiveToAnswerInComing", "RejectInComingCall", "HoldInComingCall", "AcceptHoldInComingCall",
    "RejectHoldInComingCall", "GetCurrentCalls", "AddHeldToConvertion", "HoldPrivateIndex", "EnableAutoAnswer",
    "DisableAutoAnswer", "IsAutoAnswer", "BindA2DPToHF", "UnbindA2DPFromHF", "StartVoiceRecog", "StopVoiceRecog",
    "SetPhoneSpkVol", "SetSpeakerVolume", "GetSpeakerVolume", "GetSignalBattch", "GetCurrentPhoneID",
    "PIMStartUpdateContacts", "PIMStartUpdateContactsEx", "PIMRegisterCallback", "PIMRegisterCallbackEx",
    "PIMGetContacts", "PIMStartUpdateCalllog", "PIMStartUpdateCalllogEx", "PIMStopUpdate", "PIMGetCalllogs",
    "GetPhoneList", "PIMGetContactName", "PIMRegPhoneSurpportOrNotCB", "AVRCPPlay", "AVRCPPause", "AVRCPStop",
    "AVRCPPlayLast", "AVRCPPlayNext", "AVRCPVolumeUP", "AVRCPVolumeDown", "RegPassThrCmdCbk", "A2DP_SNK_DisablePlay",
    "A2DP_SNK_EnablePlay", "A2DP_SNK_GetDevVolume", "A2DP_SNK_SetDevVolume", "AVRCPForcePlay", "AVRCPForcePause",
    "EnalbeA2DP", "DisableA2DP", "IsA2DPEnable", "DUNConnect", "DUNGetCountry", "DUNGetProvider", "DUNGetParams",
    "GetClientPort", "FTPGetRemoteFileList", "FTPDownLoadFile", "FTPDownLoadDir", "FTPNewFolder", "FTPSetRmtDir",
    "FTPGetRmtDir", "FTPPutFile", "FTPPutDir", "FTPDeleteFile", "FTPDeleteDir", "FTPCancelTransfer",
    "FTPRegisterStatusCallback", "SetDefaultPath", "GetDefaultPath", "FTPRegisterDealReceiveFileCB", "GetSavePath",
    "GetLastConnectedHFDevice", "GetLastConnectedAVDevice", "PIMGetOppContacts", "OPPPushContact",
    "SendDataToHostController", "ExecuteHCICommand", "VendorCommand", "ExcuteCmd", "RegistryWnd" };

#define KAVREN_TEST_NAME(name, result, params) #name,
const char* const kHeaderOrder[] = { KAVREN_ENTRY_POINTS(KAVREN_TEST_NAME) };
#undef KAVREN_TEST_NAME

static_assert(std::size(kFieldOrder) == 131 && std::size(kHeaderOrder) == 131);

class Exports : public kt::KavrenTest {};

TEST_F(Exports, HeaderListsTheEntryPointsInFieldOrder)
{
    for (size_t i = 0; i < std::size(kFieldOrder); ++i)
        EXPECT_STREQ(kHeaderOrder[i], kFieldOrder[i]) << "field " << i + 1;
}

TEST_F(Exports, EveryEntryPointIsFoundByNameAndNothingElseIs)
{
    for (const char* name : kFieldOrder) {
        SetLastError(0);
        EXPECT_NE(kt::lookUp(std::string("KAVREN_") + name), nullptr) << name;
    }
    SetLastError(0);
    EXPECT_EQ(kt::lookUp("KAVREN_NoSuchEntry"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    // Names are exact, as on the device.
    EXPECT_EQ(kt::lookUp("kavren_init"), nullptr);
}

TEST_F(Exports, EntryPointsAreTheLibrarysOwnCodeAndWork)
{
    // A bound pointer is callable and reaches the simulator (its journal sees the call).
    EXPECT_EQ(KAVREN(Init)(), KAVREN_SUCCESS);
    auto journal = kt::control().journal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back().name, "KAVREN_Init");
    EXPECT_EQ(journal.back().text, "KAVREN_Init() = 0");
}

} // namespace
