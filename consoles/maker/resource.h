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
