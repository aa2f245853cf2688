// Resource ids of the sample dialog program.
#pragma once

#define IDD_SAMPLE 100
#define IDI_SAMPLE 128
#define IDC_HELLO 1000
#define IDC_NAME 1001
#define IDC_NAMES 1002
// CheckRadioButton gets IDC_MODE_A and IDC_MODE_B as the ends of a range, so keep the two ids
// adjacent.
#define IDC_MODE_A 1003
#define IDC_MODE_B 1004
#define IDC_LOUD 1005
#define IDC_ADD 1006
#define IDC_ROWS 1007
#define IDC_PROGRESS 1008
#define IDC_WORKER 1009
#define IDC_STATUS 1010
#define IDC_QUIT 1011
#define IDC_BUSY 1012
