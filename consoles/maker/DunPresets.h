// The dial-up page's built-in presets: six sets of the five strings of a dial-up
// connection. The page dials with preset 1 only; presets 3 to 6 log in with the device's
// preset login, and preset 3 names the device's access point. Both are settings of the
// device, read from the registry (HKEY_LOCAL_MACHINE\Software\Sorvane\Dun, values
// "PresetLogin" and "PresetAccessPoint"); the login is a secret and never written to any
// log or shown.
#pragma once

#include <afxwin.h>

#include <kavren/KAVREN.h>

#define DUN_PRESET_COUNT 6

struct DunPresetSettings {
    // Four upper-case letters; "MOLT" when the device sets none or another text.
    CString login;
    // A domain name (letters, digits, '.' and '-', at most 63 characters); the default
    // when the device sets none or another text.
    CString accessPoint;
};

// The settings as the device's registry holds them.
DunPresetSettings ReadDunPresetSettings();

// Fills `params` (all five strings, zeroed first) with preset `number` (1 to 6); FALSE
// with `params` left zeroed for any other number.
BOOL BuildDunPreset(int number, const DunPresetSettings& settings, KAVREN_DUN_PARAMS& params);
