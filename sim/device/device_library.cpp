// The simulated maker's device library: answers from the device root's device_library.ini.
#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>

#include <windows.h>
#include <wince/codepage.h>
#include <wince/debug.h>
#include <wince/device_file.h>
#include <wince/device_root.h>
#include <wince/ini_text.h>
#include <wince/time.h>

namespace {

using wince::text::IniLine;
using wince::text::lower;
using wince::text::readIniLine;
using wince::text::trim;

// Called by log() with g_lock already released, so a callback may itself call into this library.
typedef void (*LogCallback)(const char* file, int line, int level, const WCHAR* message);

struct Config {
    // A key is the section and the name joined by a dot, so [identity] serial=0A1B is found as
    // "identity.serial". When a key is repeated, the later line replaces the earlier one.
    std::map<std::string, std::string> values; // "section.key" (lower case)
    // Entry point names told to fail. Unlike the keys above they are not lowered, so they must
    // match the spelling the code passes, as in "getLCID".
    std::set<std::string> failing;
    // Only readHiddenNames() uses this set; a later load() by construct() refills it without
    // changing which names resolve.
    std::set<std::string> hidden;
};

// Guards g_loaded, g_config and g_log. It is not recursive, so no function here may call value(),
// text() or log() while holding it.
std::mutex g_lock;
bool g_loaded = false;
Config g_config;
LogCallback g_log = nullptr;

// The caller holds g_lock.
void load()
{
    // Starting from an empty Config lets a reload forget entries that have since been removed from
    // the file.
    g_config = Config();
    // Set before the file is read, so a file that cannot be read is reported once for each load()
    // and not again on each lookup.
    g_loaded = true;
    wince::root::DeviceFileText file = wince::root::readDeviceFile(wince::root::path() / "device_library.ini");
    if (file.state == wince::root::FileState::Unreadable) {
        std::u16string problem;
        wince::codepage::toWide(CP_UTF8, file.problem, problem);
        wince::debug::append(u"device.dll: device_library.ini cannot be read (" + problem + u"); it answers as without the file\r\n");
    }
    std::istringstream in(file.text);
    std::string raw, section;
    while (std::getline(in, raw)) {
        IniLine line = readIniLine(raw, true); // "key=value ; what it answers"
        if (line.kind == IniLine::Kind::Section)
            section = lower(line.name);
        else if (line.kind == IniLine::Kind::Entry)
            g_config.values[section + "." + lower(line.name)] = std::move(line.value);
    }
    // operator[] adds an empty value when the key is absent, which gives an empty list without a
    // separate check. "getLCID, ,getGPSType" yields two names: blanks around a name are trimmed
    // and the empty piece is skipped.
    std::stringstream names(g_config.values["fail.names"]);
    std::string name;
    while (std::getline(names, name, ','))
        if (!trim(name).empty())
            g_config.failing.insert(trim(name));
    std::stringstream hidden(g_config.values["hidden.names"]);
    while (std::getline(hidden, name, ','))
        if (!trim(name).empty())
            g_config.hidden.insert(trim(name));
}

// Looks a value up; false when absent or when the entry point is told to fail.
bool value(const char* entry, const char* key, std::string* out)
{
    // Held for the whole lookup, since a load() on another thread replaces the map the iterator
    // points into.
    std::lock_guard guard(g_lock);
    if (!g_loaded)
        load();
    // Tested before the key, so a failing entry point answers false even when its value is
    // present.
    if (g_config.failing.count(entry))
        return false;
    // The key must be given in lower case, because load() lowers sections and names.
    auto it = g_config.values.find(key);
    if (it == g_config.values.end())
        return false;
    *out = it->second;
    return true;
}

// Reads with base 0, so the prefix picks the base: "0x409" is 1033, "010" is 8 and "10" is 10.
// *out may be written even when the answer is false, so callers use it only after true.
bool numberValue(const char* entry, const char* key, long long* out)
{
    std::string text;
    // An empty text has to be refused here: strtoll would stop at its terminator at once, and the
    // test at the end would take it for a whole number.
    if (!value(entry, key, &text) || text.empty())
        return false;
    char* end = nullptr;
    *out = std::strtoll(text.c_str(), &end, 0);
    // The number must fill the text; "12ab" stops at 'a' and is refused.
    return end && *end == '\0';
}

// size counts WCHARs including the terminator. An absent value leaves the buffer untouched, while
// one that does not fit leaves an empty string.
BOOL text(const char* entry, const char* key, WCHAR* buffer, DWORD size)
{
    if (!buffer || size == 0)
        return FALSE;
    std::string utf8;
    if (!value(entry, key, &utf8))
        return FALSE;
    std::u16string wide;
    wince::codepage::toWide(CP_UTF8, utf8, wide);
    // Measured after conversion, in UTF-16 units: "ABC" needs a size of 4, and with 3 the caller
    // gets an empty string, not a shortened one.
    if (wide.size() + 1 > size) {
        buffer[0] = 0;
        return FALSE;
    }
    std::memcpy(buffer, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
    return TRUE;
}

void log(int level, const char16_t* message)
{
    LogCallback callback;
    {
        // Only the pointer is copied under the lock. Calling back while holding it would deadlock
        // a callback that enters this library again.
        std::lock_guard guard(g_lock);
        callback = g_log;
    }
    if (callback)
        callback("device_library.cpp", __LINE__, level, message);
}

} // namespace

// The entry points proper; the exported names at the end of the file resolve to them.
namespace entry {

// Loads the file again on each call, whatever g_loaded says, so this is how a changed file takes
// effect.
BOOL construct(LogCallback callback)
{
    {
        std::lock_guard guard(g_lock);
        g_log = callback;
        load();
        // Checked after load(), so the answer follows the file as it is now. The callback stays
        // stored even when this fails.
        if (g_config.failing.count("construct"))
            return FALSE;
    }
    // Stands outside the guarded block because log() takes g_lock itself.
    log(4, u"device library constructed");
    return TRUE;
}

// Capacity in *length (0: the caller did not say, 260 bytes assumed); answers the count.
BOOL getDeviceSerialNumber(BYTE* buffer, DWORD* length)
{
    if (!buffer || !length)
        return FALSE;
    std::string hex;
    if (!value("getDeviceSerialNumber", "identity.serial", &hex))
        return FALSE;
    // With only whole pairs of hex digits let through, std::stoul below cannot throw and each
    // result fits a byte. An empty serial passes and answers TRUE with a count of 0.
    if (hex.size() % 2 != 0 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return FALSE;
    DWORD needed = static_cast<DWORD>(hex.size() / 2);
    DWORD capacity = *length ? *length : 260;
    // Too small a buffer is left unwritten and *length tells the size to ask with next time.
    if (needed > capacity) {
        *length = needed;
        return FALSE;
    }
    // Byte i comes from characters 2i and 2i + 1: for "0A1B", i = 1 reads "1B" and stores 27.
    for (DWORD i = 0; i < needed; ++i)
        buffer[i] = static_cast<BYTE>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    *length = needed;
    return TRUE;
}

BOOL getDeviceName(WCHAR* buffer, DWORD size) { return text("getDeviceName", "identity.name", buffer, size); }
BOOL getDeviceDisplayName(WCHAR* buffer, DWORD size) { return text("getDeviceDisplayName", "identity.display_name", buffer, size); }
BOOL getHardwareVersionString(WCHAR* buffer, DWORD size) { return text("getHardwareVersionString", "identity.hardware_version_text", buffer, size); }

BOOL getHardwareVersion(int* version)
{
    long long v;
    if (!version || !numberValue("getHardwareVersion", "identity.hardware_version", &v))
        return FALSE;
    *version = static_cast<int>(v);
    return TRUE;
}

// Four (buffer, size) pairs; a null buffer with size 0 asks for nothing.
BOOL getSKUSettings(WCHAR* s1, DWORD n1, WCHAR* s2, DWORD n2, WCHAR* s3, DWORD n3, WCHAR* s4, DWORD n4)
{
    std::string ignored;
    {
        // The failing list is checked here as well as in value(), because the loop below takes a
        // false from value() for an absent key and would still answer TRUE. The block ends before
        // text() locks again.
        std::lock_guard guard(g_lock);
        if (!g_loaded)
            load();
        if (g_config.failing.count("getSKUSettings"))
            return FALSE;
    }
    const char* keys[4] = { "sku.project_code", "sku.sku_id", "sku.sku3", "sku.sku4" };
    WCHAR* buffers[4] = { s1, s2, s3, s4 };
    DWORD sizes[4] = { n1, n2, n3, n4 };
    BOOL ok = TRUE;
    for (int i = 0; i < 4; ++i) {
        if (!buffers[i] && sizes[i] == 0)
            continue;
        // Ends the call at once; buffers of earlier pairs have already been filled.
        if (!buffers[i])
            return FALSE;
        if (!text("getSKUSettings", keys[i], buffers[i], sizes[i])) {
            if (sizes[i] > 0)
                buffers[i][0] = 0;
            // text() answers FALSE both for an absent key and for one that does not fit; this
            // second lookup tells them apart. An absent key gives an empty string and leaves ok as
            // it is. The loop goes on either way, so later pairs are still filled.
            if (value("getSKUSettings", keys[i], &ignored))
                ok = FALSE; // present but too long for the buffer
        }
    }
    return ok;
}

namespace {
BOOL feature(const char* entry, const char* prefix, DWORD featureNumber, BOOL* enabled)
{
    if (!enabled)
        return FALSE;
    {
        // Without this check a failing entry point would look like a feature that is off, since
        // numberValue() answers false for both.
        std::lock_guard guard(g_lock);
        if (!g_loaded)
            load();
        if (g_config.failing.count(entry))
            return FALSE;
    }
    // A feature the file does not name is off.
    long long v = 0;
    // Number 7 with prefix "hw" looks up "features.hw7", the line hw7= in [features]. A value that
    // is not a number counts as off too.
    std::string key = std::string("features.") + prefix + std::to_string(featureNumber);
    *enabled = numberValue(entry, key.c_str(), &v) && v != 0;
    return TRUE;
}
} // namespace

BOOL isHWFeatureEnabled(DWORD number, BOOL* enabled) { return feature("isHWFeatureEnabled", "hw", number, enabled); }
BOOL isSWFeatureEnabled(DWORD number, BOOL* enabled) { return feature("isSWFeatureEnabled", "sw", number, enabled); }

BOOL readFirstUseTimeStore(FILETIME* time)
{
    std::string text;
    if (!time || !value("readFirstUseTimeStore", "time.first_use", &text))
        return FALSE;
    // Zeroed because the text carries neither milliseconds nor a day of the week.
    SYSTEMTIME st {};
    int year, month, day, hour, minute, second;
    // All six fields are required, as in "2012-03-04 05:06:07"; a date alone gives 3 and is
    // refused.
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6)
        return FALSE;
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    st.wSecond = static_cast<WORD>(second);
    return SystemTimeToFileTime(&st, time);
}

namespace {
// The cast keeps the low 32 bits, so "-1" is answered as 4294967295.
BOOL dword(const char* entry, const char* key, DWORD* out)
{
    long long v;
    if (!out || !numberValue(entry, key, &v))
        return FALSE;
    *out = static_cast<DWORD>(v);
    return TRUE;
}
} // namespace

BOOL getLCID(DWORD* lcid) { return dword("getLCID", "region.lcid", lcid); }
BOOL getRegionVersion(DWORD* version) { return dword("getRegionVersion", "region.region_version", version); }
BOOL getGPSType(DWORD* type) { return dword("getGPSType", "gps.type", type); }

// Entry points that no caller of the system uses: bound by name, answering FALSE.
#define UNUSED_ENTRY(name) \
    BOOL name(void) { return FALSE; }
// Each name in DEVICE_ENTRY_POINTS needs a definition in this namespace, because its resolver
// takes the address of entry::name.
UNUSED_ENTRY(getExternalSerialNumber)
UNUSED_ENTRY(getSKUID)
UNUSED_ENTRY(setSKUID)
UNUSED_ENTRY(getHWFeatureSetting)
UNUSED_ENTRY(getSWFeatureSetting)
UNUSED_ENTRY(setBrightness)
UNUSED_ENTRY(getBrightness)
UNUSED_ENTRY(setContrast)
UNUSED_ENTRY(getContrast)
UNUSED_ENTRY(setScreenBacklight)
UNUSED_ENTRY(getScreenBacklight)
UNUSED_ENTRY(setTouchScreenLock)
UNUSED_ENTRY(getTouchScreenLock)
UNUSED_ENTRY(setScreenLock)
UNUSED_ENTRY(getScreenLock)
UNUSED_ENTRY(getTemperature)
UNUSED_ENTRY(writeTSCalibrationStore)
UNUSED_ENTRY(readTSCalibrationStore)
UNUSED_ENTRY(writeLastValidTimeStore)
UNUSED_ENTRY(readLastValidTimeStore)
UNUSED_ENTRY(writeFirstUseTimeStore)
UNUSED_ENTRY(setUSB)
UNUSED_ENTRY(getUSBBitmapsSettings)
UNUSED_ENTRY(getUSBBitmapsData)
UNUSED_ENTRY(getBufferSignature)
UNUSED_ENTRY(verifyBufferSignature)
UNUSED_ENTRY(upgradeFirmware)
UNUSED_ENTRY(updateFirmware)

} // namespace entry

// The 41 exported names in the order of the maker's table.
#define DEVICE_ENTRY_POINTS(X)                                                                        \
    X(construct) X(getDeviceSerialNumber) X(getExternalSerialNumber) X(getDeviceName)                \
    X(getDeviceDisplayName) X(getHardwareVersion) X(getHardwareVersionString) X(getSKUID) X(setSKUID) \
    X(getSKUSettings) X(isHWFeatureEnabled) X(getHWFeatureSetting) X(isSWFeatureEnabled)             \
    X(getSWFeatureSetting) X(setBrightness) X(getBrightness) X(setContrast) X(getContrast)          \
    X(setScreenBacklight) X(getScreenBacklight) X(setTouchScreenLock) X(getTouchScreenLock)         \
    X(setScreenLock) X(getScreenLock) X(getTemperature) X(writeTSCalibrationStore)                  \
    X(readTSCalibrationStore) X(writeLastValidTimeStore) X(readLastValidTimeStore)                  \
    X(writeFirstUseTimeStore) X(readFirstUseTimeStore) X(setUSB) X(getLCID) X(getRegionVersion)     \
    X(getUSBBitmapsSettings) X(getUSBBitmapsData) X(getGPSType) X(getBufferSignature)               \
    X(verifyBufferSignature) X(upgradeFirmware) X(updateFirmware)

namespace {

// Numbers the names by their place in DEVICE_ENTRY_POINTS: Index_construct is 0 and EntryCount
// comes out as 41. The name table and g_hidden rely on the same order.
enum EntryIndex {
#define DEVICE_INDEX_OF(name) Index_##name,
    DEVICE_ENTRY_POINTS(DEVICE_INDEX_OF)
#undef DEVICE_INDEX_OF
    EntryCount
};

// Entry points that GetProcAddress does not find, as in a build of the library that
// lacks them: [hidden] names= of device_library.ini, read when the library is loaded.
constinit std::array<std::atomic<bool>, EntryCount> g_hidden {};

bool readHiddenNames()
{
    static const char* const names[EntryCount] = {
#define DEVICE_NAME_OF(name) #name,
        DEVICE_ENTRY_POINTS(DEVICE_NAME_OF)
#undef DEVICE_NAME_OF
    };
    std::lock_guard guard(g_lock);
    load();
    // Copies the set into atomics so that a resolver needs neither g_lock nor the map. Each store
    // pairs with the acquire load in the resolver.
    for (int i = 0; i < EntryCount; ++i)
        g_hidden[i].store(g_config.hidden.count(names[i]) != 0, std::memory_order_release);
    return true;
}

// Exists for its initializer, which runs as the library is loaded. It must stay below g_lock,
// g_config and g_hidden, since variables in one file are initialized in the order they are
// defined.
const bool g_hiddenRead = readHiddenNames();

} // namespace

// Each export is an indirect function: its resolver runs when a caller looks the name up.
typedef void (*AnyEntry)(void);
extern "C" {
// A null answer from the resolver makes the name look absent. Resolvers may run while the library
// is still being relocated, so they read only g_hidden, which is constant-initialized to false,
// and carry no sanitizer instrumentation, whose runtime may not be ready yet.
#define DEVICE_RESOLVER(name)                                                                      \
    __attribute__((no_sanitize("address", "thread", "undefined"))) static AnyEntry device_resolve_##name() \
    {                                                                                              \
        if (g_hidden[Index_##name].load(std::memory_order_acquire))                                \
            return nullptr;                                                                        \
        return reinterpret_cast<AnyEntry>(&entry::name);                                           \
    }                                                                                              \
    __attribute__((visibility("default"))) void name(void) __attribute__((ifunc("device_resolve_" #name)));
DEVICE_ENTRY_POINTS(DEVICE_RESOLVER)
#undef DEVICE_RESOLVER
}

