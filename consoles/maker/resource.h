// Resource ids of Sorvane.
#pragma once

#define IDR_MAINFRAME 128

// Main page: template 102 (portrait) and 103 (landscape and square displays).
#define IDD_SORVANE_DIALOG 102
#define IDD_SORVANE_DIALOG_WIDE 103
#define IDD_SETTING 129
#define IDD_A2DP 134

#define IDC_STATIC_PLACEHOLDER 200

// Main page.
#define IDC_BLUEINIT 1000
#define IDC_CONNECT 1001
#define IDC_SEARCHDEVICE 1003
#define IDC_LIST 1005
#define IDC_SETTING 1006
#define IDC_RECORD 1007
#define IDC_DISCONNECT 1011
#define IDC_HANDFREE 1012
#define IDC_PAIRDEVICE 1016
#define IDC_UNPAIRDEVICE 1017
#define IDC_GETSERVICES 1018
#define IDC_A2DP 1039
#define IDC_DUN 1040
#define IDC_SPP 1041
#define IDC_FTP 1042
#define IDC_RFTEST 1073

// Settings page.
#define IDC_PIN_CODE 1009
#define IDC_DEVICE_NAME 1010
#define IDC_SAVE_PIN 1014
#define IDC_SAVE_NAME 1015

// AV remote page.
#define IDC_AV_PLAY 1040
#define IDC_AV_PAUSE 1041
#define IDC_AV_STOP 1042
#define IDC_AV_PREVIOUS 1043
#define IDC_AV_NEXT 1044
#define IDC_AV_VOLUME_DOWN 1045
#define IDC_AV_VOLUME_UP 1046

// Phone page, DTMF keypad, contacts, dial-up and call-log pages.
#define IDD_HANDFREE 131
#define IDD_DTMF 132
#define IDD_PHONEBOOK 133
#define IDD_DUN 135
#define IDD_CALLOG 140

// Keys 1 to 9 and # of the phone page and the DTMF keypad; 0 and * differ between them.
#define IDC_KEY_1 1021
#define IDC_KEY_2 1022
#define IDC_KEY_3 1023
#define IDC_KEY_4 1024
#define IDC_KEY_5 1025
#define IDC_KEY_6 1026
#define IDC_KEY_7 1027
#define IDC_KEY_8 1028
#define IDC_KEY_9 1029
#define IDC_KEY_POUND 1032

// Phone page.
#define IDC_HF_STATUS 1008
#define IDC_HF_NUMBER 1009
#define IDC_HF_DAIL 1017
#define IDC_HF_CLEAR 1018
#define IDC_HF_PHONEBOOK 1019
#define IDC_HF_HANGUP 1020
#define IDC_HF_KEY_0 1030
#define IDC_HF_KEY_STAR 1031
#define IDC_HF_ANSWER 1033
#define IDC_HF_DTMF 1034
#define IDC_HF_TRANSFER 1061
#define IDC_HF_CALLOG 1071

// DTMF keypad.
#define IDC_DTMF_NUMBER 1009
#define IDC_DTMF_KEY_STAR 1030
#define IDC_DTMF_KEY_0 1031

// Contacts page.
#define IDC_PB_PHONELIST 1005
#define IDC_PB_SYNC 1034
#define IDC_PB_CONTACTS 1035
#define IDC_PB_VIEW 1037

// Call-log page.
#define IDC_CL_LIST 1068
#define IDC_CL_SYNC 1069
#define IDC_CL_QUIT 1070

// Dial-up page.
#define IDC_DUN_HANGUP 1020
#define IDC_DUN_GETCOUNTRY 1045
#define IDC_DUN_LIST 1046
#define IDC_DUN_GETPROVIDER 1047
#define IDC_DUN_DIAL 1048
#define IDC_DUN_ONEKEY 1072
#define IDC_DUN_CUSTOM 1079
// File-transfer, local-path, serial-port and radio test pages.
#define IDD_SPP 136
#define IDD_FTP 137
#define IDD_PATHSET 139
#define IDD_RFTEST 141

#define IDC_SPP_INIT 1000
#define IDC_SPP_LIST 1008
#define IDC_SPP_TEXT 1009
#define IDC_SPP_CLEAR 1018
#define IDC_SPP_SENT 1049

#define IDC_FTP_LIST 1008
#define IDC_FTP_GETREMOTE 1050
#define IDC_FTP_GETLOCAL 1051
#define IDC_FTP_UPDIR 1052
#define IDC_FTP_NEXTDIR 1053
#define IDC_FTP_DOWNLOAD 1054
#define IDC_FTP_NEWFOLDER 1055
#define IDC_FTP_UPLOAD 1056
#define IDC_FTP_DELETE 1057
#define IDC_FTP_CANCEL 1058
#define IDC_FTP_PROGRESS 1059
#define IDC_FTP_SETLOCALPATH 1064

#define IDC_PATH_LABEL 1065
#define IDC_PATH_EDIT 1066
#define IDC_PATH_SAVE 1067

#define IDC_RF_SET_FREQ 1074
#define IDC_RF_SET_FTRIM 1075
#define IDC_RF_TEST_MODE 1076
#define IDC_RF_FREQ 1077
#define IDC_RF_FTRIM 1078
