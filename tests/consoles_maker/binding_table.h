// The device-maker edition's binding table as its design fixes it: each field's entry
// point, in field order, with its place in the order of the lookups.
#pragma once

#include <string>
#include <vector>

namespace binding {

struct Entry {
    const char* name; // without the KAVREN_ prefix
    int load;         // 1..93
};

inline const std::vector<Entry>& sorvaneTable()
{
    static const std::vector<Entry> table = {
        { "Init", 1 }, { "InitEx", 2 }, { "UnInit", 4 }, { "GetSofewareVersion", 3 }, { "GetDefaultPinCode", 5 },
        { "SetDefaultPinCode", 6 }, { "GetLocalName", 7 }, { "SetLocalName", 8 }, { "GetLocalBTAddr", 9 },
        { "DeviceDiscovery", 11 }, { "StopDiscovery", 12 }, { "SetPairable", 13 }, { "PairDevice", 14 },
        { "IsPairDevice", 15 }, { "UnPairDevice", 16 }, { "GetRemoteName", 17 }, { "GetRemoteServices", 18 },
        { "Connect", 19 }, { "ConnectEx", 20 }, { "Disconnect", 21 }, { "IsConnected", 22 },
        { "RegisterConnectCallback", 28 }, { "RegisterPairCallback", 29 }, { "GetAllShortCuts", 23 },
        { "DeleteShortCut", 24 }, { "GetModuleString", 10 }, { "EnableAutoConnectHF", 25 },
        { "DisableAutoConnectHF", 26 }, { "IsAutoConnectHF", 27 }, { "HFAP_RegisterCallback", 30 },
        { "HFAP_AnswerCall", 31 }, { "HFAP_CancelCall", 32 }, { "HFAP_Dial", 33 }, { "HFAP_LastNumRedial", 34 },
        { "HFAP_TransmitDTMFCode", 35 }, { "HFAP_GetAudioStatus", 36 }, { "HFAP_Transfer", 37 },
        { "HFAP_TransferBack", 38 }, { "HFAP_MuteMic", 39 }, { "HFAP_UnmuteMic", 40 }, { "EnableAutoAnswer", 41 },
        { "DisableAutoAnswer", 42 }, { "IsAutoAnswer", 43 }, { "BindA2DPToHF", 44 }, { "UnbindA2DPFromHF", 45 },
        { "PIMStartUpdateContacts", 46 }, { "PIMRegisterCallback", 47 }, { "PIMGetContacts", 49 },
        { "PIMStartUpdateCalllog", 48 }, { "PIMGetCalllogs", 50 }, { "GetPhoneList", 51 }, { "AVRCPPlay", 52 },
        { "AVRCPPause", 53 }, { "AVRCPStop", 54 }, { "AVRCPPlayLast", 55 }, { "AVRCPPlayNext", 56 },
        { "AVRCPVolumeUP", 57 }, { "AVRCPVolumeDown", 58 }, { "RegPassThrCmdCbk", 64 },
        { "A2DP_SNK_DisablePlay", 63 }, { "A2DP_SNK_EnablePlay", 62 }, { "AVRCPForcePlay", 89 },
        { "AVRCPForcePause", 90 }, { "EnalbeA2DP", 59 }, { "DisableA2DP", 60 }, { "IsA2DPEnable", 61 },
        { "DUNConnect", 65 }, { "DUNGetCountry", 66 }, { "DUNGetProvider", 67 }, { "DUNGetParams", 68 },
        { "GetClientPort", 69 }, { "FTPGetRemoteFileList", 70 }, { "FTPDownLoadFile", 71 },
        { "FTPDownLoadDir", 72 }, { "FTPNewFolder", 73 }, { "FTPSetRmtDir", 74 }, { "FTPGetRmtDir", 75 },
        { "FTPPutFile", 76 }, { "FTPPutDir", 77 }, { "FTPDeleteFile", 78 }, { "FTPDeleteDir", 79 },
        { "FTPCancelTransfer", 80 }, { "FTPRegisterStatusCallback", 81 }, { "SetDefaultPath", 82 },
        { "GetDefaultPath", 83 }, { "GetSavePath", 84 }, { "GetLastConnectedHFDevice", 85 },
        { "GetLastConnectedAVDevice", 86 }, { "PIMGetOppContacts", 87 }, { "OPPPushContact", 88 },
        { "SendDataToHostController", 91 }, { "ExecuteHCICommand", 92 }, { "VendorCommand", 93 },
    };
    return table;
}

// The name looked up at load step `step`.
inline std::string nameAtStep(int step)
{
    for (const Entry& entry : sorvaneTable())
        if (entry.load == step)
            return entry.name;
    return {};
}

} // namespace binding
