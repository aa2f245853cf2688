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
