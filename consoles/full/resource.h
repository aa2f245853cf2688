// Resource ids of Vantorel.
#pragma once

#define IDR_MAINFRAME 128

// Main dialog: template 102 (portrait) and 103 (landscape and square displays).
#define IDD_VANTOREL_DIALOG 102
#define IDD_VANTOREL_DIALOG_WIDE 103

#define IDC_STATIC_LEGAL 200
#define IDC_START 1000
#define IDC_LIST 1001
#define IDC_SEARCHDEVICE 1002
#define IDC_SETTING 1003
#define IDC_DAIL 1004
#define IDC_A2DP 1005
#define IDC_CONNECT 1006
#define IDC_DISCONNECT 1007
#define IDC_PHONEBOOK 1008
#define IDC_SIRI 1009
#define IDC_CLEAR 1011
#define IDC_QUIT 1030
#define IDC_DUN 1031
#define IDC_ENDSIRI 1032
#define IDC_SPP 1033
#define IDC_TEST 1034
#define IDC_RECORD 1037
#define IDC_RADIO_140 1046
#define IDC_RADIO_173 1047
#define IDC_RADIO_DEFAULT 1048

// Local settings (129), AV remote control (133), dial-up (134) and stress test (136).
#define IDD_SETTING 129
#define IDD_A2DP 133
#define IDD_DUN 134
#define IDD_AUTOTEST 136

#define IDC_DUN_GETCOUNTRY 3
#define IDC_DUN_GETPROVIDER 4
#define IDC_DUN_DAIL 1023
#define IDC_DUN_HANGUP 1025
#define IDC_DUN_LIST 1038

#define IDC_AV_PLAY 1033
#define IDC_AV_PAUSE 1034
#define IDC_AV_STOP 1035
#define IDC_AV_NEXT 1036
#define IDC_AV_PREVIOUS 1037
#define IDC_AV_VOLUME_DOWN 1038
#define IDC_AV_VOLUME_UP 1039
#define IDC_AV_QUIT 1040

#define IDC_SET_PINCODE 1004
#define IDC_SET_DEVICENAME 1005
#define IDC_SET_SAVE 1006
#define IDC_SET_MODULETYPE 1007
#define IDC_SET_BTADDR 1044

#define IDC_TEST_LIST 1041
#define IDC_TEST_ONOFF 1042

// Hands-free dialog (template 130), DTMF keypad (131), contacts (132) and call logs (135).
#define IDD_HANDFREE 130
#define IDD_DTMF 131
#define IDD_PHONEBOOK 132
#define IDD_CALLLOG 135

// The twelve keys of the hands-free and DTMF keypads.
#define IDC_KEY_1 1011
#define IDC_KEY_2 1012
#define IDC_KEY_3 1013
#define IDC_KEY_4 1014
#define IDC_KEY_5 1015
#define IDC_KEY_6 1016
#define IDC_KEY_7 1017
#define IDC_KEY_8 1018
#define IDC_KEY_9 1019
#define IDC_KEY_0 1020
#define IDC_KEY_STAR 1021
#define IDC_KEY_POUND 1022

#define IDC_HF_NUMBER 1008
#define IDC_HF_STATUS 1010
#define IDC_HF_DAIL 1023
#define IDC_HF_CLEAR 1024
#define IDC_HF_HANGUP 1025
#define IDC_HF_ANSWER 1026
#define IDC_HF_DTMF 1027
#define IDC_HF_TRANSFER 1028
#define IDC_HF_MUTE 1029
#define IDC_HF_QUIT 1030
#define IDC_HF_UNMUTE 1031
#define IDC_HF_CALLLOG 1032
#define IDC_HF_REDIAL 1033
#define IDC_HF_HOLDTOANSW 1043
#define IDC_HF_RELTOANSWER 1044
#define IDC_HF_HOLDINCOM 1045
#define IDC_HF_REJECTINCOM 1046
#define IDC_HF_ACCEPTHOLDINCOM 1047
#define IDC_HF_REJECTHOLDINCOM 1048
#define IDC_HF_GETCURCALL 1049

#define IDC_DTMF_DISPLAY 1030

#define IDC_PB_PHONELIST 1001
#define IDC_PB_CONTACTS 1031
#define IDC_PB_SYNC 1032
#define IDC_PB_STOP 1033

#define IDC_CL_MISSCALL 1030
#define IDC_CL_LIST 1032
#define IDC_CL_INCOMING 1039
#define IDC_CL_OUTGOING 1040
