// KAVREN.dll, the Bluetooth stack library both consoles drive: its records, callback
// types, codes and the signatures of its 131 entry points. The library and its callers
// include this one header. The window messages that carry the library's events inside a
// console are the consoles' own (consoles/common/ConsoleMessages.h).
//
// Conventions every entry point keeps: an int result (0 = success where a call reports
// success); arrays in two calls (null buffer: the count is set; then the buffer and the
// same count, never more records than that); a device as a pointer to its 6 address
// bytes; UTF-16 text in records; callbacks on the library's own threads only.
#pragma once

#include <cstddef>

#include <windows.h>

// ---- Records (little-endian, packed exactly as listed) -------------------------------

// A device address; byte 0 is the least significant, shown last.
typedef BYTE KAVREN_BD_ADDR[6];

// Discovered and paired devices.
typedef struct KAVREN_DEVICE_INFO {
    KAVREN_BD_ADDR addr;
    WCHAR name[64];
} KAVREN_DEVICE_INFO;

// Dial-up countries and providers; items with an empty name are not listed.
typedef struct KAVREN_DUN_ITEM {
    DWORD id;
    WCHAR name[64];
} KAVREN_DUN_ITEM;

// The five strings of a dial-up connection, passed as five separate pointers.
#define KAVREN_DUN_TEXT_CHARS 260
typedef struct KAVREN_DUN_PARAMS {
    WCHAR dialNumber[KAVREN_DUN_TEXT_CHARS];
    WCHAR userName[KAVREN_DUN_TEXT_CHARS];
    WCHAR password[KAVREN_DUN_TEXT_CHARS];
    WCHAR reserved[KAVREN_DUN_TEXT_CHARS];
    WCHAR initCommand[KAVREN_DUN_TEXT_CHARS];
} KAVREN_DUN_PARAMS;

typedef struct KAVREN_CONTACT {
    WCHAR name[32];
    WCHAR homeNumber[41];
    WCHAR workNumber[41];
    WCHAR cellNumber[41];
} KAVREN_CONTACT;

typedef struct KAVREN_CALLLOG_ITEM {
    DWORD kind; // not read by the consoles: the log the entry came from
    WCHAR name[32];
    WCHAR number[41];
    WCHAR time[41]; // not read by the consoles
} KAVREN_CALLLOG_ITEM;

// A contact received by object push: eleven strings; 0 is the name.
#define KAVREN_OPP_FIELDS 11
#define KAVREN_OPP_FIELD_CHARS 255
typedef struct KAVREN_OPP_CONTACT {
    WCHAR fields[KAVREN_OPP_FIELDS][KAVREN_OPP_FIELD_CHARS];
} KAVREN_OPP_CONTACT;

// One phone, or one entry (phone book) of a phone when entryName is not empty.
typedef struct KAVREN_PHONE_INFO {
    WCHAR name[64];
    WCHAR entryName[64];
} KAVREN_PHONE_INFO;

// One service of a remote device; serviceClass is its UUID16, usable with KAVREN_Connect.
typedef struct KAVREN_SERVICE_INFO {
    SHORT serviceClass;
    WCHAR name[80];
} KAVREN_SERVICE_INFO;

// One remote folder entry: a heap block (malloc) that the list callback frees with free().
typedef WIN32_FIND_DATAW KAVREN_FTP_ITEM;

// Lengths of the single values passed by pointer, in characters (bytes for the PIN).
#define KAVREN_VERSION_CHARS 40
#define KAVREN_NAME_CHARS 64
#define KAVREN_PIN_BYTES 260
#define KAVREN_PATH_CHARS 256
// KAVREN_HFAP_Dial takes a number of at most this many bytes (ANSI code page, counted
// without a terminator); a longer one is refused with KAVREN_PARAM_INVALID.
#define KAVREN_DIAL_MAX_BYTES 254

static_assert(sizeof(KAVREN_BD_ADDR) == 6);
static_assert(sizeof(KAVREN_DEVICE_INFO) == 134 && offsetof(KAVREN_DEVICE_INFO, name) == 6);
static_assert(sizeof(KAVREN_DUN_ITEM) == 132 && offsetof(KAVREN_DUN_ITEM, name) == 4);
static_assert(sizeof(KAVREN_DUN_PARAMS) == 5 * 520 && offsetof(KAVREN_DUN_PARAMS, initCommand) == 4 * 520);
static_assert(sizeof(KAVREN_CONTACT) == 310);
static_assert(offsetof(KAVREN_CONTACT, homeNumber) == 64 && offsetof(KAVREN_CONTACT, workNumber) == 146
    && offsetof(KAVREN_CONTACT, cellNumber) == 228);
static_assert(sizeof(KAVREN_CALLLOG_ITEM) == 232);
static_assert(offsetof(KAVREN_CALLLOG_ITEM, name) == 4 && offsetof(KAVREN_CALLLOG_ITEM, number) == 68
    && offsetof(KAVREN_CALLLOG_ITEM, time) == 150);
static_assert(sizeof(KAVREN_OPP_CONTACT) == 5610 && sizeof(KAVREN_OPP_CONTACT::fields[0]) == 510);
static_assert(sizeof(KAVREN_PHONE_INFO) == 256 && offsetof(KAVREN_PHONE_INFO, entryName) == 128);
static_assert(sizeof(KAVREN_SERVICE_INFO) == 162 && offsetof(KAVREN_SERVICE_INFO, name) == 2);
static_assert(offsetof(KAVREN_FTP_ITEM, dwFileAttributes) == 0 && offsetof(KAVREN_FTP_ITEM, cFileName) == 40);

// ---- Callback types ---------------------------------------------------------------------

// connected: nonzero = the service came up; code: a connection-event code.
typedef int (*KAVREN_CONNECT_CALLBACK)(BOOL connected, BYTE* addr, short code);
typedef int (*KAVREN_PAIR_CALLBACK)(BOOL succeeded, BYTE* addr);
// Once per device found with finished = 0, then once with finished nonzero (record unused).
typedef int (*KAVREN_DISCOVERY_CALLBACK)(BOOL finished, KAVREN_DEVICE_INFO info);
// param points to UTF-8 text or to one byte for the events that carry one.
typedef int (*KAVREN_HFAP_CALLBACK)(UINT event, LPARAM param);
typedef void (*KAVREN_PIM_CALLBACK)(int status);
// An AV/C pass-through key from the remote device; state nonzero = pressed.
typedef int (*KAVREN_PASSTHR_CALLBACK)(int operationId, int state);
// Once per entry of a listing, then once with null when the listing is complete.
typedef int (*KAVREN_FTP_LIST_CALLBACK)(KAVREN_FTP_ITEM* item);
// first == 1 carries the total; chunk is the amount done since the last report.
typedef void (*KAVREN_FTP_STATUS_CALLBACK)(int first, int last, int reserved, int total, int chunk);
// A file received by object push, with the local path it was saved to.
typedef void (*KAVREN_FTP_RECEIVE_CALLBACK)(const WCHAR* path);
// The library asks its host to mute (nonzero) or unmute its own audio.
typedef void (*KAVREN_MUTE_CALLBACK)(BOOL mute);
// Whether the connected phone offers phone-book access.
typedef void (*KAVREN_PHONE_SUPPORT_CALLBACK)(BOOL supported);

// ---- Codes ------------------------------------------------------------------------------

// Results. Calls report 0 on success; the other values are the library's failures.
#define KAVREN_SUCCESS 0
#define KAVREN_ERROR 1 // general failure (stack not started, unknown device, ...)
#define KAVREN_ALREADY_CONNECTED 5 // KAVREN_Connect
#define KAVREN_ALREADY_PAIRED 13 // KAVREN_PairDevice

// Service codes of KAVREN_Connect, KAVREN_ConnectEx, KAVREN_Disconnect, KAVREN_IsConnected.
#define KAVREN_SVC_HF 1
#define KAVREN_SVC_DUN 3
#define KAVREN_SVC_FTP 4
#define KAVREN_SVC_SPP 5
#define KAVREN_CLS_AUDIO_SOURCE 0x110A
#define KAVREN_CLS_AVRCP_TG 0x110C
#define KAVREN_CLS_AVRCP_CT 0x110E

// Connection-event codes (third argument of KAVREN_CONNECT_CALLBACK).
#define KAVREN_SVC_A2DP 2
#define KAVREN_SVC_A2DP_STREAM 6
#define KAVREN_SVC_NFC 7

// Hands-free events (first argument of KAVREN_HFAP_CALLBACK).
#define KAVREN_HFP_EV_AUDIO_CONN_ESTABLISHED_IND 3
// Code 4 keeps the library's VESKA_ name on purpose; Sorvane's debug line prints it so.
#define VESKA_HFP_EV_AUDIO_CONN_RELEASED_IND 4
#define KAVREN_HFP_EV_HANGUP_IND 5
#define KAVREN_HFP_EV_TALKING_IND 6
#define KAVREN_HFP_EV_DIALING_IND 7
#define KAVREN_HFP_EV_INCOMING_IND 8
#define KAVREN_HFP_EV_NUMBER_A_IND 10 // UTF-8 number
#define KAVREN_HFP_EV_NUMBER_B_IND 11 // UTF-8 number
#define KAVREN_HFP_EV_NETWORK_AVAILABLE_IND 15
#define KAVREN_HFP_EV_NETWORK_UNAVAILABLE_IND 16
#define KAVREN_HFP_EV_SIGNAL_IND 17 // one byte
#define KAVREN_HFP_EV_BATTERY_IND 18 // one byte
#define KAVREN_HFP_EV_ROAMING_IND 19
#define KAVREN_HFP_EV_NO_ROAMING_IND 20
#define KAVREN_HFP_EV_TEXT_IND 21 // UTF-8 text
#define KAVREN_HFP_EV_NEW_INCOMING_HELD_IND 22
#define KAVREN_HFP_EV_NEW_CALL_IND 23 // UTF-8 number
#define KAVREN_HFP_EV_NEW_INCOMING_ACTIVE_IND 24
#define KAVREN_HFP_EV_NEW_INCOMING_RELEASED_IND 25

// PIM statuses (argument of KAVREN_PIM_CALLBACK).
#define KAVREN_PIM_CONTACTS_READY 1
#define KAVREN_PIM_FAIL 2
#define KAVREN_PIM_NEEDPATCH 3
#define KAVREN_PIM_PHONELIST_READY 4
#define KAVREN_PIM_CALLLOG_READY 5
#define KAVREN_PIM_OPP_READY 6
#define KAVREN_PARAM_INVALID 10
#define KAVREN_NO_CONN 11
#define KAVREN_CALL_ALREADYEXIST 12

// Call logs of KAVREN_PIMStartUpdateCalllogEx.
#define KAVREN_CALLLOG_INCOMING 0
#define KAVREN_CALLLOG_OUTGOING 1
#define KAVREN_CALLLOG_MISSED 2

// KAVREN_FTPGetRemoteFileList modes.
#define KAVREN_FTP_LIST_CURRENT 0
#define KAVREN_FTP_LIST_PARENT 1
#define KAVREN_FTP_LIST_CHILD 2

// AV/C panel pass-through operation ids (KAVREN_PASSTHR_CALLBACK).
#define AVRCP_OP_PLAY 0x44
#define AVRCP_OP_STOP 0x45
#define AVRCP_OP_PAUSE 0x46
#define AVRCP_OP_FORWARD 0x4B
#define AVRCP_OP_BACKWARD 0x4C

// ---- Controller packets -------------------------------------------------------------------

// KAVREN_SendDataToHostController: an HCI command in its UART transport form:
// indicator 0x01, opcode (little-endian), parameter length n, n parameter bytes.
#define KAVREN_HCI_COMMAND_PACKET 0x01
#define KAVREN_HCI_HEADER_BYTES 4

// KAVREN_VendorCommand kinds.
#define KAVREN_VENDOR_REQUEST 2 // a BCCMD request that expects a reply
#define KAVREN_VENDOR_WARM_RESET (-1)

// Vendor request: 2 bytes 0, L = 2 * message words + 1, descriptor 0xC2, the BCCMD message.
// Response: byte 0 unused, byte 1 L, then L bytes of reply.
#define KAVREN_VENDOR_HEADER_BYTES 4
#define KAVREN_BCCMD_DESCRIPTOR 0xC2

// BCCMD messages (16-bit little-endian words): type, length in words, sequence number,
// variable id, status, payload.
#define BCCMD_GETREQ 0
#define BCCMD_GETRESP 1
#define BCCMD_SETREQ 2
#define BCCMD_VARID_WARM_RESET 0x4002
#define BCCMD_VARID_RADIOTEST 0x5004
#define BCCMD_VARID_PS 0x7003
#define BCCMD_RADIOTEST_TXSTART 1
#define PSKEY_ANA_FTRIM 0x01F6

// ---- Entry points -------------------------------------------------------------------------

// The 131 entry points in the binding table's field order: X(name without the KAVREN_
// prefix, result type, parameter list).
#define KAVREN_ENTRY_POINTS(X)                                                                                     \
    X(LoadProfileDrvs, int, (void))                                                                                \
    X(UnLoadProfileDrvs, int, (void))                                                                              \
    X(GetZURMode, int, (void))                                                                                     \
    X(SetIntegrateTL, int, (int mode))                                                                             \
    X(Init, int, (void))                                                                                           \
    X(InitEx, int, (int mode))                                                                                     \
    X(BTDeviceUnplug, int, (void))                                                                                 \
    X(StartBluetooth, int, (void))                                                                                 \
    X(UnInit, int, (void))                                                                                         \
    X(Reset, int, (void))                                                                                          \
    X(GetSofewareVersion, int, (WCHAR * version))                                                                  \
    X(GetDefaultPinCode, int, (char* pin, int* capacity))                                                          \
    X(SetDefaultPinCode, int, (const char* pin, int size))                                                         \
    X(GetLocalName, int, (WCHAR * name, int chars))                                                                \
    X(SetLocalName, int, (const WCHAR* name))                                                                      \
    X(GetLocalBTAddr, int, (BYTE * addr))                                                                          \
    X(DeviceDiscovery, int, (KAVREN_DISCOVERY_CALLBACK callback))                                                  \
    X(DeviceDiscoveryEx, int, (KAVREN_DISCOVERY_CALLBACK callback, int seconds))                                   \
    X(StopDiscovery, int, (void))                                                                                  \
    X(SetPairable, int, (BOOL pairable))                                                                           \
    X(PairDevice, int, (const BYTE* addr))                                                                         \
    X(IsPairDevice, int, (const BYTE* addr))                                                                       \
    X(UnPairDevice, int, (const BYTE* addr))                                                                       \
    X(GetRemoteName, int, (const BYTE* addr, WCHAR* name))                                                         \
    X(GetRemoteServices, int, (const BYTE* addr, KAVREN_SERVICE_INFO* services, int* count))                       \
    X(Connect, int, (const BYTE* addr, short service))                                                             \
    X(ConnectEx, int, (const BYTE* addr, short service, int flags))                                                \
    X(Disconnect, int, (const BYTE* addr, short service))                                                          \
    X(IsConnected, int, (const BYTE* addr, short service))                                                         \
    X(RegisterConnectCallback, int, (KAVREN_CONNECT_CALLBACK callback))                                            \
    X(RegisterPairCallback, int, (KAVREN_PAIR_CALLBACK callback))                                                  \
    X(GetAllShortCuts, int, (KAVREN_DEVICE_INFO * devices, int* count))                                            \
    X(DeleteShortCut, int, (const BYTE* addr))                                                                     \
    X(GetModuleString, int, (WCHAR * text, int chars))                                                             \
    X(EnableAutoConnectHF, int, (void))                                                                            \
    X(DisableAutoConnectHF, int, (void))                                                                           \
    X(IsAutoConnectHF, int, (void))                                                                                \
    X(Set140PO, int, (int value))                                                                                  \
    X(HFAP_RegisterCallback, int, (int reserved, KAVREN_HFAP_CALLBACK callback))                                   \
    X(RegisterMuteFunc, int, (KAVREN_MUTE_CALLBACK callback))                                                      \
    X(HFAP_AnswerCall, int, (void))                                                                                \
    X(HFAP_CancelCall, int, (void))                                                                                \
    X(HFAP_Dial, int, (const char* number, int length))                                                            \
    X(HFAP_LastNumRedial, int, (void))                                                                             \
    X(HFAP_TransmitDTMFCode, int, (char code))                                                                     \
    X(HFAP_GetAudioStatus, int, (void))                                                                            \
    X(HFAP_Transfer, int, (void))                                                                                  \
    X(HFAP_TransferBack, int, (void))                                                                              \
    X(HFAP_MuteMic, int, (void))                                                                                   \
    X(HFAP_UnmuteMic, int, (void))                                                                                 \
    X(SetMicGainLevel, int, (int level))                                                                           \
    X(HoldActiveToAnswerInComing, int, (void))                                                                     \
    X(ReleaseActiveToAnswerInComing, int, (void))                                                                  \
    X(RejectInComingCall, int, (void))                                                                             \
    X(HoldInComingCall, int, (void))                                                                               \
    X(AcceptHoldInComingCall, int, (void))                                                                         \
    X(RejectHoldInComingCall, int, (void))                                                                         \
    X(GetCurrentCalls, int, (void))                                                                                \
    X(AddHeldToConvertion, int, (void))                                                                            \
    X(HoldPrivateIndex, int, (int index))                                                                          \
    X(EnableAutoAnswer, int, (void))                                                                               \
    X(DisableAutoAnswer, int, (void))                                                                              \
    X(IsAutoAnswer, int, (void))                                                                                   \
    X(BindA2DPToHF, int, (void))                                                                                   \
    X(UnbindA2DPFromHF, int, (void))                                                                               \
    X(StartVoiceRecog, int, (void))                                                                                \
    X(StopVoiceRecog, int, (void))                                                                                 \
    X(SetPhoneSpkVol, int, (int volume))                                                                           \
    X(SetSpeakerVolume, int, (int volume))                                                                         \
    X(GetSpeakerVolume, int, (void))                                                                               \
    X(GetSignalBattch, int, (BYTE * signal, BYTE* battery))                                                        \
    X(GetCurrentPhoneID, int, (BYTE * addr))                                                                       \
    X(PIMStartUpdateContacts, int, (const WCHAR* phone))                                                           \
    X(PIMStartUpdateContactsEx, int, (const WCHAR* phone, int flags))                                              \
    X(PIMRegisterCallback, int, (KAVREN_PIM_CALLBACK callback))                                                    \
    X(PIMRegisterCallbackEx, int, (KAVREN_PIM_CALLBACK callback))                                                  \
    X(PIMGetContacts, int, (KAVREN_CONTACT * contacts, int* count))                                                \
    X(PIMStartUpdateCalllog, int, (void))                                                                          \
    X(PIMStartUpdateCalllogEx, int, (int kind))                                                                    \
    X(PIMStopUpdate, int, (void))                                                                                  \
    X(PIMGetCalllogs, int, (KAVREN_CALLLOG_ITEM * items, int* count))                                              \
    X(GetPhoneList, int, (KAVREN_PHONE_INFO * phones, int* count))                                                 \
    X(PIMGetContactName, int, (const WCHAR* number, WCHAR* name, int chars))                                       \
    X(PIMRegPhoneSurpportOrNotCB, int, (KAVREN_PHONE_SUPPORT_CALLBACK callback))                                   \
    X(AVRCPPlay, int, (void))                                                                                      \
    X(AVRCPPause, int, (void))                                                                                     \
    X(AVRCPStop, int, (void))                                                                                      \
    X(AVRCPPlayLast, int, (void))                                                                                  \
    X(AVRCPPlayNext, int, (void))                                                                                  \
    X(AVRCPVolumeUP, int, (void))                                                                                  \
    X(AVRCPVolumeDown, int, (void))                                                                                \
    X(RegPassThrCmdCbk, int, (KAVREN_PASSTHR_CALLBACK callback))                                                   \
    X(A2DP_SNK_DisablePlay, int, (void))                                                                           \
    X(A2DP_SNK_EnablePlay, int, (void))                                                                            \
    X(A2DP_SNK_GetDevVolume, int, (void))                                                                          \
    X(A2DP_SNK_SetDevVolume, int, (int volume))                                                                    \
    X(AVRCPForcePlay, int, (void))                                                                                 \
    X(AVRCPForcePause, int, (void))                                                                                \
    X(EnalbeA2DP, int, (void))                                                                                     \
    X(DisableA2DP, int, (void))                                                                                    \
    X(IsA2DPEnable, int, (void))                                                                                   \
    X(DUNConnect, int,                                                                                             \
        (const BYTE* addr, const WCHAR* dialNumber, const WCHAR* userName, const WCHAR* password,                  \
            const WCHAR* reserved, const WCHAR* initCommand))                                                      \
    X(DUNGetCountry, int, (KAVREN_DUN_ITEM * items, int* count))                                                   \
    X(DUNGetProvider, int, (DWORD country, KAVREN_DUN_ITEM* items, int* count))                                    \
    X(DUNGetParams, int,                                                                                           \
        (DWORD provider, WCHAR * dialNumber, WCHAR * userName, WCHAR * password, WCHAR * reserved,                 \
            WCHAR * initCommand))                                                                                  \
    X(GetClientPort, int, (void))                                                                                  \
    X(FTPGetRemoteFileList, int, (const WCHAR* folder, KAVREN_FTP_LIST_CALLBACK callback, int mode))               \
    X(FTPDownLoadFile, int, (const WCHAR* remote, const WCHAR* local))                                             \
    X(FTPDownLoadDir, int, (const WCHAR* remote, const WCHAR* local))                                              \
    X(FTPNewFolder, int, (const WCHAR* name))                                                                      \
    X(FTPSetRmtDir, int, (const WCHAR* folder))                                                                    \
    X(FTPGetRmtDir, int, (WCHAR * folder, int chars))                                                              \
    X(FTPPutFile, int, (const WCHAR* local, const WCHAR* remote))                                                  \
    X(FTPPutDir, int, (const WCHAR* local, const WCHAR* remote))                                                   \
    X(FTPDeleteFile, int, (const WCHAR* name))                                                                     \
    X(FTPDeleteDir, int, (const WCHAR* name))                                                                      \
    X(FTPCancelTransfer, int, (void))                                                                              \
    X(FTPRegisterStatusCallback, int, (KAVREN_FTP_STATUS_CALLBACK callback))                                       \
    X(SetDefaultPath, int, (const WCHAR* folder))                                                                  \
    X(GetDefaultPath, int, (WCHAR * folder))                                                                       \
    X(FTPRegisterDealReceiveFileCB, int, (KAVREN_FTP_RECEIVE_CALLBACK callback))                                   \
    X(GetSavePath, int, (WCHAR * folder, int chars))                                                               \
    X(GetLastConnectedHFDevice, int, (BYTE * addr))                                                                \
    X(GetLastConnectedAVDevice, int, (BYTE * addr))                                                                \
    X(PIMGetOppContacts, int, (KAVREN_OPP_CONTACT * contacts, int* count))                                         \
    X(OPPPushContact, int, (const BYTE* addr, const WCHAR* file))                                                  \
    X(SendDataToHostController, int, (int length, const BYTE* packet))                                             \
    X(ExecuteHCICommand, int, (WORD opcode, const BYTE* parameters, int length))                                   \
    X(VendorCommand, int, (int kind, const BYTE* request, BYTE* response))                                         \
    X(ExcuteCmd, int, (const WCHAR* command))                                                                      \
    X(RegistryWnd, int, (HWND window))

// PFN_KAVREN_Init, PFN_KAVREN_Connect, ...: the type of each entry point's table field.
#define KAVREN_DECLARE_PFN(name, result, params) typedef result(*PFN_KAVREN_##name) params;
KAVREN_ENTRY_POINTS(KAVREN_DECLARE_PFN)
#undef KAVREN_DECLARE_PFN

#define KAVREN_COUNT_ONE(name, result, params) +1
#define KAVREN_ENTRY_POINT_COUNT (0 KAVREN_ENTRY_POINTS(KAVREN_COUNT_ONE))
static_assert(KAVREN_ENTRY_POINT_COUNT == 131);
