// The wave-out side of the audio system that programs reach: waveOutMessage to the
// device's wave driver. The driver is simulated: it keeps a record of every message it
// receives (wince/system.h reads it) and answers the messages this device's driver knows.
#pragma once

#include <wince/types.h>

typedef UINT MMRESULT;
struct HWAVEOUT__;
typedef HWAVEOUT__* HWAVEOUT;

#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_BADDEVICEID 2
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NOTSUPPORTED 8

// The private messages of this device's wave driver: route the voice of a Bluetooth
// hands-free link (SCO) through the device's speaker and microphone, or stop doing so.
#define WODM_BT_SCO_ON 1069
#define WODM_BT_SCO_OFF 1070

// waveOutMessage: sends uMsg with its two parameters to the wave driver. A null handle
// names wave device 0, the device's only one; this platform opens no wave devices, so
// any other handle is MMSYSERR_INVALHANDLE (with a debug line). The driver answers
// WODM_BT_SCO_ON and WODM_BT_SCO_OFF with MMSYSERR_NOERROR and every other message with
// MMSYSERR_NOTSUPPORTED. Each message the driver receives is recorded and written to the
// debug channel.
MMRESULT waveOutMessage(HWAVEOUT hwo, UINT uMsg, DWORD dw1, DWORD dw2);
