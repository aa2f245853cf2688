// The binding table of KAVREN.dll as the console's design fixes it: the 131 entry points
// in field order and the order in which the names are looked up.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace binding {

// The binding table's 131 entry points in field order.
inline const char* const kFieldOrder =
    "LoadProfileDrvs UnLoadProfileDrvs GetZURMode SetIntegrateTL Init InitEx BTDeviceUnplug StartBluetooth UnInit "
    "Reset GetSofewareVersion GetDefaultPinCode SetDefaultPinCode GetLocalName SetLocalName GetLocalBTAddr "
    "DeviceDiscovery DeviceDiscoveryEx StopDiscovery SetPairable PairDevice IsPairDevice UnPairDevice GetRemoteName "
    "GetRemoteServices Connect ConnectEx Disconnect IsConnected RegisterConnectCallback RegisterPairCallback "
    "GetAllShortCuts DeleteShortCut GetModuleString EnableAutoConnectHF DisableAutoConnectHF IsAutoConnectHF Set140PO "
    "HFAP_RegisterCallback RegisterMuteFunc HFAP_AnswerCall HFAP_CancelCall HFAP_Dial HFAP_LastNumRedial "
    "HFAP_TransmitDTMFCode HFAP_GetAudioStatus HFAP_Transfer HFAP_TransferBack HFAP_MuteMic HFAP_UnmuteMic "
    "SetMicGainLevel HoldActiveToAnswerInComing ReleaseActiveToAnswerInComing RejectInComingCall HoldInComingCall "
    "AcceptHoldInComingCall RejectHoldInComingCall GetCurrentCalls AddHeldToConvertion HoldPrivateIndex "
    "EnableAutoAnswer DisableAutoAnswer IsAutoAnswer BindA2DPToHF UnbindA2DPFromHF StartVoiceRecog StopVoiceRecog "
    "SetPhoneSpkVol SetSpeakerVolume GetSpeakerVolume GetSignalBattch GetCurrentPhoneID PIMStartUpdateContacts "
    "PIMStartUpdateContactsEx PIMRegisterCallback PIMRegisterCallbackEx PIMGetContacts PIMStartUpdateCalllog "
    "PIMStartUpdateCalllogEx PIMStopUpdate PIMGetCalllogs GetPhoneList PIMGetContactName PIMRegPhoneSurpportOrNotCB "
    "AVRCPPlay AVRCPPause AVRCPStop AVRCPPlayLast AVRCPPlayNext AVRCPVolumeUP AVRCPVolumeDown RegPassThrCmdCbk "
    "A2DP_SNK_DisablePlay A2DP_SNK_EnablePlay A2DP_SNK_GetDevVolume A2DP_SNK_SetDevVolume AVRCPForcePlay "
    "AVRCPForcePause EnalbeA2DP DisableA2DP IsA2DPEnable DUNConnect DUNGetCountry DUNGetProvider DUNGetParams "
    "GetClientPort FTPGetRemoteFileList FTPDownLoadFile FTPDownLoadDir FTPNewFolder FTPSetRmtDir FTPGetRmtDir "
    "FTPPutFile FTPPutDir FTPDeleteFile FTPDeleteDir FTPCancelTransfer FTPRegisterStatusCallback SetDefaultPath "
    "GetDefaultPath FTPRegisterDealReceiveFileCB GetSavePath GetLastConnectedHFDevice GetLastConnectedAVDevice "
    "PIMGetOppContacts OPPPushContact SendDataToHostController ExecuteHCICommand VendorCommand ExcuteCmd RegistryWnd";

// The lookup order, by field number.
inline const int kLookupRuns[][2] = {
    { 1, 6 }, { 11, 11 }, { 7, 10 }, { 12, 16 }, { 34, 34 }, { 17, 29 }, { 32, 33 }, { 35, 38 }, { 30, 31 },
    { 39, 50 }, { 72, 72 }, { 61, 63 }, { 59, 60 }, { 64, 65 }, { 74, 74 }, { 73, 73 }, { 75, 76 }, { 78, 80 },
    { 84, 84 }, { 77, 77 }, { 81, 83 }, { 85, 91 }, { 99, 101 }, { 94, 94 }, { 93, 93 }, { 95, 95 }, { 51, 51 },
    { 96, 96 }, { 92, 92 }, { 102, 120 }, { 122, 126 }, { 97, 98 }, { 127, 129 }, { 66, 67 }, { 71, 71 },
    { 68, 68 }, { 121, 121 }, { 69, 70 }, { 130, 131 }, { 53, 58 }, { 52, 52 },
};

inline std::vector<std::string> fieldNames()
{
    std::vector<std::string> names;
    std::istringstream in(kFieldOrder);
    for (std::string word; in >> word;)
        names.push_back("KAVREN_" + word);
    return names;
}

inline std::vector<std::string> lookupOrder()
{
    std::vector<std::string> fields = fieldNames();
    std::vector<std::string> order;
    for (const auto& run : kLookupRuns)
        for (int n = run[0]; n <= run[1]; ++n)
            order.push_back(fields.at(static_cast<size_t>(n - 1)));
    return order;
}

} // namespace binding
