// The Bluetooth world the simulator runs over: the local adapter and the remote devices
// around it, read from the device root's world file (WORLD.md describes the format).
#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "text.h"

namespace kavren {

// Services a remote device offers (bits) and what GetRemoteServices reports for each.
enum ServiceBit : unsigned {
    ServiceHandsFree = 1u << 0,
    ServiceAudio = 1u << 1,
    ServiceRemoteControl = 1u << 2,
    ServiceDialUp = 1u << 3,
    ServiceFileTransfer = 1u << 4,
    ServiceSerialPort = 1u << 5,
    ServiceObjectPush = 1u << 6,
    ServicePhoneBook = 1u << 7,
};

struct ServiceKind {
    const char* keyword; // in the world file's "services" list
    unsigned bit;
    WORD serviceClass; // Bluetooth assigned UUID16
    const char16_t* name;
};
const std::vector<ServiceKind>& serviceKinds();

struct Contact {
    std::u16string name, home, work, cell;
};

struct CallLogEntry {
    int kind = KAVREN_CALLLOG_INCOMING;
    std::u16string name, number, time;
};

struct PhoneBookEntry {
    std::u16string phone, entry;
};

struct DunCountry {
    DWORD id = 0;
    std::u16string name;
};

struct DunProvider {
    DWORD country = 0;
    DWORD id = 0;
    std::u16string name;
};

struct DunSettings {
    DWORD provider = 0;
    std::array<std::u16string, 5> texts; // dial number, user, password, reserved, init command
};

// How deep remote folders nest: a folder path names at most this many folders. Every walk
// of a remote tree recurses once per level, so nothing may build a deeper tree.
constexpr size_t kMaxFolderDepth = 64;

// A remote folder tree entry; a folder's children are kept in name order.
struct RemoteEntry {
    std::u16string name;
    bool folder = false;
    std::string content;
    std::vector<RemoteEntry> children;

    RemoteEntry* child(std::u16string_view name);
    RemoteEntry& add(RemoteEntry entry);
    bool remove(std::u16string_view name);
    unsigned long long totalSize() const;
};

struct RemoteDevice {
    Address address;
    std::u16string name;
    unsigned services = 0;
    bool paired = false;
    bool visible = true; // found by discovery
    bool acceptsPairing = true;
    BYTE signal = 5;
    BYTE battery = 5;
    bool network = true;
    bool roaming = false;
    bool answersCalls = true; // an outgoing call is answered, else the line is busy
    int pimOutcome = KAVREN_PIM_CONTACTS_READY; // or KAVREN_PIM_FAIL, KAVREN_PIM_NEEDPATCH
    int volume = 8; // the media device's volume, 0..15
    std::vector<Contact> contacts;
    std::vector<CallLogEntry> callLogs;
    std::vector<PhoneBookEntry> phoneBooks;
    std::vector<std::array<std::u16string, KAVREN_OPP_FIELDS>> oppContacts;
    std::vector<DunCountry> dunCountries;
    std::vector<DunProvider> dunProviders;
    std::vector<DunSettings> dunSettings;
    RemoteEntry files { u"", true, {}, {} };

    bool offers(unsigned bit) const { return (services & bit) != 0; }
    bool hasDialUpData() const { return !dunCountries.empty() || !dunProviders.empty(); }
};

struct Adapter {
    std::u16string name = u"KAVREN Device";
    Address address;
    std::string pin = "0000"; // UTF-8
    std::u16string version = u"KAVREN 1.0";
    std::u16string downloadPath = u"\\My Flash Disk";
    int serialPort = 8; // the COM port number of a serial-port link
};

// Delays of world mode, in platform milliseconds.
struct Timing {
    int discoveryMs = 300; // per device found
    int connectMs = 200;
    int pairMs = 300;
    int pimMs = 400;
    int answerMs = 1000; // an outgoing call is answered (or found busy)
    int chunkMs = 20; // per transfer report
    int chunkBytes = 4096;
};

// Library switches that must be known before a console binds the entry points.
struct LibrarySettings {
    bool scripted = false;
    std::set<std::string> hidden; // full entry-point names
    bool hfParameterDies = false;
};

struct World {
    Adapter adapter;
    std::vector<RemoteDevice> devices;
    Timing timing;
    LibrarySettings library;

    RemoteDevice* find(const Address& address);
};

struct WorldLoad {
    World world;
    std::vector<std::string> problems; // "line N: ..." for what was skipped
    bool found = true;
    std::string unreadable; // why a file that is there cannot be read (a FIFO, a folder)
};

// Reads a world file; a missing or unreadable file gives the empty world (found = false).
WorldLoad loadWorld(const std::string& hostPath);
WorldLoad parseWorld(const std::string& text);

// Case-insensitive comparison of UTF-16 names (ASCII letters), as remote file systems do.
bool sameName(std::u16string_view a, std::u16string_view b);

} // namespace kavren
