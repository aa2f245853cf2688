// The dial-up presets and the settings they read.
#include "DunPresets.h"

#include <cstring>

namespace {

// Builds the strings of a dial-up connection from a fixed table and two registry settings.
// ReadDunPresetSettings starts from the defaults and replaces each one only by a registry text
// that passes its check. BuildDunPreset checks the settings again, so it also holds for settings
// filled in elsewhere.
const WCHAR kSettingsKey[] = u"Software\\Sorvane\\Dun";
const WCHAR kDefaultLogin[] = u"MOLT";
const WCHAR kDefaultAccessPoint[] = u"uninet";
constexpr int kAccessPointMaxChars = 63;

// One preset as data: which strings log in, which command starts the link.
struct DunPreset {
    LPCWSTR dialNumber;
    bool logsIn;
    // The initialisation command; for the access-point preset, the part before the name.
    LPCWSTR initCommand;
    bool namesAccessPoint;
};

const DunPreset kPresets[DUN_PRESET_COUNT] = {
    { u"*99***1#", false, u"+CGDCONT=1,\"IP\",\"CMNET\"", false },
    { u"*99#", false, u"+CGDCONT=1,\"IP\",\"", false },
    { u"*99***1#", true, u"+CGDCONT=1,\"IP\",\"", true },
    { u"#777", true, u"+CGDCONT=1,\"IP\",\"", false },
    { u"#777", true, u"+CGDCONT=1,\"IP\",\"", false },
    { u"#777", true, u"+CGDCONT=1,\"IP\",\"", false },
};

CString RegistryText(HKEY hKey, LPCWSTR name)
{
    WCHAR value[kAccessPointMaxChars + 2] = {};
    DWORD type = 0;
    // One character is held back from the size, so the zeroed last one ends the text even if the
    // registry value has no terminator. The 64 characters left hold the longest access point, 63,
    // and its terminator; a longer value fails the query and gives an empty string.
    DWORD bytes = sizeof(value) - sizeof(WCHAR);
    if (RegQueryValueExW(hKey, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes) != ERROR_SUCCESS
        || type != REG_SZ)
        return CString();
    return CString(value);
}

bool IsLogin(const CString& text)
{
    if (text.GetLength() != 4)
        return false;
    LPCWSTR p = text;
    for (int i = 0; i < 4; ++i)
        if (p[i] < u'A' || p[i] > u'Z')
            return false;
    return true;
}

// The name goes between quotes in the initialisation command, so a quote, comma or space in it
// would change the command. None of them is allowed here.
bool IsAccessPoint(const CString& text)
{
    if (text.IsEmpty() || text.GetLength() > kAccessPointMaxChars)
        return false;
    LPCWSTR p = text;
    for (int i = 0; i < text.GetLength(); ++i) {
        WCHAR c = p[i];
        bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.'
            || c == u'-';
        if (!allowed)
            return false;
    }
    return true;
}

// Copies `text` into a field of the five strings; it always fits.
void Put(WCHAR (&field)[KAVREN_DUN_TEXT_CHARS], const CString& text)
{
    int length = text.GetLength() < KAVREN_DUN_TEXT_CHARS - 1 ? text.GetLength() : KAVREN_DUN_TEXT_CHARS - 1;
    std::memcpy(field, static_cast<LPCWSTR>(text), static_cast<size_t>(length) * sizeof(WCHAR));
    field[length] = 0;
}

} // namespace

DunPresetSettings ReadDunPresetSettings()
{
    DunPresetSettings settings { kDefaultLogin, kDefaultAccessPoint };
    HKEY hKey = nullptr;
    // Without the key both defaults stand. Once it is open, each value falls back on its own.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return settings;
    CString login = RegistryText(hKey, u"PresetLogin");
    if (IsLogin(login))
        settings.login = login;
    CString accessPoint = RegistryText(hKey, u"PresetAccessPoint");
    if (IsAccessPoint(accessPoint))
        settings.accessPoint = accessPoint;
    RegCloseKey(hKey);
    return settings;
}

BOOL BuildDunPreset(int number, const DunPresetSettings& settings, KAVREN_DUN_PARAMS& params)
{
    // Zeroed before the number is checked, so a refused number leaves no old strings behind. It
    // also leaves the reserved string empty, and the login fields of presets that do not log in.
    std::memset(&params, 0, sizeof(params));
    if (number < 1 || number > DUN_PRESET_COUNT)
        return FALSE;
    const DunPreset& preset = kPresets[number - 1];
    Put(params.dialNumber, preset.dialNumber);
    // Only a login of the settings' own form is handed on: it cannot break the strings.
    if (preset.logsIn && IsLogin(settings.login)) {
        Put(params.userName, settings.login);
        Put(params.password, settings.login);
    }
    CString command = preset.initCommand;
    // Preset 3 ends in an open quote, so the name and the closing quote are added here: with the
    // default, the command ends in "IP","uninet".
    if (preset.namesAccessPoint)
        command += (IsAccessPoint(settings.accessPoint) ? settings.accessPoint : CString(kDefaultAccessPoint)) + u"\"";
    Put(params.initCommand, command);
    return TRUE;
}
