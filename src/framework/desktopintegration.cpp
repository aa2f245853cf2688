// The desktop-integration paths: paths.xml, then the registry, then the built-in values.
#include "desktopintegrationprivate.h"

#include "xmlchildlist.h"
#include "xmlfile.h"

#include <inifile.h>
#include <plat_funcs.h>
#include <plat_stream.h>
#include <platform.h>
#include <registry.h>
#include <sdcardfuncs.h>
#include <settingsfiles.h>

#include <cstdarg>
#include <new>
#include <string_view>

namespace tamrix {

namespace {

// getText's buffer: a text of 256 units or more is not read.
constexpr DWORD TEXT_UNITS = 256;

// Where a group keeps the value: BasePath is its basepath element, File the first file element
// inside files. None belongs to the root path, which readPaths does not look for.
enum class Element { None, BasePath, File };

// One row for each path. Several rows may name the same group: oxbrin supplies both a folder and a
// file name.
struct PathSource {
    const WCHAR* group; // the file group of paths.xml, null for the root path
    Element element;
    const WCHAR* fallback; // the built-in value, taken as it stands
};

// In the order of DesktopIntegrationPrivate::Path.
constexpr PathSource PATH_SOURCES[DesktopIntegrationPrivate::PATH_COUNT] = {
    { nullptr, Element::None, u"\\My Flash Disk" },
    { u"oxbrin", Element::BasePath, u"\\Program Files\\Tamrix" },
    { u"oxbrin", Element::File, u"Oxbrin.exe" },
    { u"quenta", Element::BasePath, u"\\Program Files\\Tamrix\\Quenta_CE" },
    { u"quenta", Element::File, u"Quenta_CE.exe" },
    { u"UserProfile", Element::BasePath, u"\\Tamrix\\database\\" },
    { u"POIdatabase", Element::BasePath, u"\\Tamrix\\database\\database.db" },
    { u"customPOIicons", Element::BasePath, u"\\Tamrix\\icons\\" },
    { u"GlimraStorage", Element::BasePath, u"\\Tamrix\\photos\\" },
    { u"mileagelogs", Element::BasePath, u"\\My Documents\\" },
    { u"authentication", Element::BasePath, u"\\Program Files\\Tamrix\\Quenta_CE" },
    { u"avoidareas", Element::BasePath, u"\\Program Files\\Tamrix\\Quenta_CE\\UserData" },
    { u"favourites", Element::BasePath, u"\\Program Files\\Tamrix\\Quenta_CE\\UserData" },
    { u"multistoproutes", Element::BasePath, u"\\Program Files\\Tamrix\\Quenta_CE\\UserData" },
    { u"poisettings", Element::BasePath, u"\\Program Files\\Tamrix\\Quenta_CE\\UserData" },
    { u"recents", Element::BasePath, u"\\Program Files\\Tamrix\\Quenta_CE\\UserData" },
    { u"settings", Element::BasePath, u"\\Program Files\\Tamrix\\Quenta_CE\\UserData" },
    { u"alertsounds", Element::BasePath, u"\\Program Files\\Tamrix\\Quenta_CE\\UI\\Sounds" },
    { u"mapdata", Element::BasePath, u"\\Tamrix" },
    { u"journeylogs", Element::BasePath, u"\\Program Files\\Tamrix\\Quenta_CE\\UserData" },
    { u"rawphotosstorage", Element::BasePath, u"\\My Documents\\My Pictures\\" },
    { u"newphotosstorage", Element::BasePath, u"\\My Documents\\My Pictures\\Glimra" },
    { u"mydocuments", Element::BasePath, u"\\My Documents\\" },
};

// The first child element of that name, or an empty holder.
bool firstChild(IXmlNode* node, const WCHAR* name, InterfacePtr<IXmlNode>& child)
{
    InterfacePtr<IXmlChildList> list;
    return getChildListByName(node, name, list) && list->getNextPtr(TRUE, child);
}

// Answers false when the child is missing or its text cannot be read; use text only after true.
// size is set afresh on each call, because getText receives it by address.
bool firstChildText(IXmlNode* node, const WCHAR* name, WCHAR* text)
{
    InterfacePtr<IXmlNode> child;
    DWORD size = TEXT_UNITS;
    return firstChild(node, name, child) && child->getText(text, &size);
}

void removeTrailingBackslash(WCHAR* path)
{
    const size_t length = std::u16string_view(path).size();
    if (length > 0 && path[length - 1] == u'\\')
        path[length - 1] = 0;
}

// The storage card's volume: the registry's External1, else what the device family or
// debug.ini says.
void findExternalVolume(WCHAR* volume)
{
    WCHAR name[16];
    os_swprintf(name, 16, u"External%d", 1);
    if (getQVRegistryString(name, volume, MAX_PATH))
        return;
    // Cleared after the failed read, so that the volume is empty if debug.ini opens but holds no
    // ExternalPath1. initialise then looks for \paths.xml.
    volume[0] = 0;
    WCHAR hardware[MAX_PATH];
    wincereg_getHardwareName(hardware, MAX_PATH);
    const int platform = sys_getPlatformFromName(hardware);
    // A device family in this range settles the name without opening debug.ini.
    if (platform >= 1 && platform <= 30) {
        os_wcsncpy(volume, u"\\Storage Card", MAX_PATH);
        return;
    }
    CIniFile ini;
    if (!OpenDebugIniFile(&ini)) {
        os_wcsncpy(volume, u"\\Storage Card", MAX_PATH);
        return;
    }
    char value[MAX_PATH];
    // The order matters: the value is looked for only once the file is rewound and the section
    // found. value is used only if all three succeed.
    if (ini.rewind() && ini.findSection("Device") && ini.readValue("ExternalPath1", value, MAX_PATH))
        os_swprintf(volume, MAX_PATH, u"%hs", value);
    ini.close();
}

} // namespace

HRESULT DesktopIntegrationPrivate::QueryInterface(REFIID riid, void** ppv)
{
    return queryInterface<IDesktopIntegration>(this, riid, ppv);
}

// Expands the format, then sets the root path in front with one backslash between them: for the
// root \My Flash Disk, both photos and \photos give \My Flash Disk\photos. The result is the
// length of the text now in buffer, or 0 when there is no buffer to write to.
int DesktopIntegrationPrivate::makeRootPath(WCHAR* buffer, int size, const WCHAR* format, ...)
{
    if (!buffer || size <= 0)
        return 0;
    WCHAR relative[MAX_PATH];
    va_list args;
    va_start(args, format);
    _vsnwprintf(relative, MAX_PATH - 1, format, args);
    va_end(args);
    // _vsnwprintf adds no terminator when the text fills the count, and the test and formatting
    // below need one.
    relative[MAX_PATH - 1] = 0;
    if (relative[0] == u'\\')
        os_swprintf(buffer, static_cast<size_t>(size), u"%ls%ls", m_paths[ROOT], relative);
    else
        os_swprintf(buffer, static_cast<size_t>(size), u"%ls\\%ls", m_paths[ROOT], relative);
    return static_cast<int>(std::u16string_view(buffer).size());
}

// The volume whose paths.xml loads becomes the root path: first the internal one, then the storage
// card. If neither loads, the root is left to fillMissing, and the result is still TRUE.
BOOL DesktopIntegrationPrivate::initialise()
{
    WCHAR internal[MAX_PATH];
    wincereg_getInternalPath(internal);
    WCHAR file[MAX_PATH];
    os_swprintf(file, MAX_PATH, u"%ls\\paths.xml", internal);
    InterfacePtr<IXmlFile> document;
    if (XmlFile::create(file, TRUE, document.address())) {
        os_wcsncpy(m_paths[ROOT], internal, MAX_PATH);
    } else {
        PLAT_LOG(LEVEL_DEBUG, u"Failed to load %ls, try from SD card", file);
        WCHAR external[MAX_PATH];
        findExternalVolume(external);
        sdcard_wait(external, 10, 100);
        os_swprintf(file, MAX_PATH, u"%ls\\paths.xml", external);
        if (XmlFile::create(file, TRUE, document.address()))
            os_wcsncpy(m_paths[ROOT], external, MAX_PATH);
    }
    if (document) {
        readPaths(document.get());
        document->close(); // read-only: nothing is written
    }
    // Runs last and touches only empty entries, so what paths.xml supplied wins over the registry
    // and the built-in values.
    fillMissing();
    return TRUE;
}

bool DesktopIntegrationPrivate::walkComplete() const
{
    // The quenta folder and file do not count: the walk may stop before their group.
    for (int path = OXBRIN_PATH; path < PATH_COUNT; ++path) {
        if (path == QUENTA_PATH || path == QUENTA_FILE)
            continue;
        if (!m_paths[path][0])
            return false;
    }
    return true;
}

// Walks the groups under paths and copies each value whose group name stands in PATH_SOURCES. Each
// early return leaves the paths as they are, for fillMissing to complete.
void DesktopIntegrationPrivate::readPaths(IXmlFile* document)
{
    WCHAR name[TEXT_UNITS];
    DWORD nameSize = TEXT_UNITS;
    InterfacePtr<IXmlNode> paths;
    if (!document->getNodePtr(u"//paths", name, &nameSize, paths))
        return;
    DWORD count = 0;
    if (!paths->getChildCount(&count) || count == 0)
        return;
    InterfacePtr<IXmlChildList> groups;
    if (!getChildList(paths.get(), groups))
        return;

    bool done = false;
    // Stops at the counted children, when the list yields no more, or once walkComplete has said
    // that nothing needed is still empty.
    for (DWORD i = 0; i < count && !done; ++i) {
        InterfacePtr<IXmlNode> group;
        // TRUE starts the list at its first group, FALSE goes on from the last one.
        if (!groups->getNextPtr(i == 0 ? TRUE : FALSE, group))
            break;
        WCHAR groupName[TEXT_UNITS];
        // A group without a readable name is passed over, and the walk goes on with the next.
        if (!firstChildText(group.get(), u"name", groupName))
            continue;
        // Begins after the root path, whose group is null and must not reach the comparison. There
        // is no break after a match, because oxbrin and quenta each fill two rows.
        for (int path = OXBRIN_PATH; path < PATH_COUNT; ++path) {
            const PathSource& source = PATH_SOURCES[path];
            if (std::u16string_view(source.group) != std::u16string_view(groupName))
                continue;
            WCHAR text[TEXT_UNITS];
            bool read = false;
            if (source.element == Element::BasePath) {
                read = firstChildText(group.get(), u"basepath", text);
            } else {
                InterfacePtr<IXmlNode> files;
                // Only the first file of the first files element is read.
                read = firstChild(group.get(), u"files", files) && firstChildText(files.get(), u"file", text);
            }
            // A missing element leaves the path as it was, so an earlier group's value or the
            // later fallback still counts.
            if (!read)
                continue;
            // If a group name occurs twice, the later one overwrites the earlier, provided the
            // walk gets that far.
            os_wcsncpy(m_paths[path], text, MAX_PATH);
            // Ends the walk over the groups, not this inner loop, so the remaining rows of the
            // current group are still read.
            done = walkComplete();
        }
    }
}

// Fills each path that is still empty. The root, the oxbrin folder and the oxbrin file are looked
// up in the registry first; the others go straight to the built-in value.
void DesktopIntegrationPrivate::fillMissing()
{
    WCHAR value[MAX_PATH];
    if (!m_paths[ROOT][0]) {
        if (getQVRegistryString(u"DefaultRoot", value, MAX_PATH)) {
            PLAT_LOG(LEVEL_DEBUG, u"HKLM\\Tamrix\\DefaultRoot = %ls", value);
            // makeRootPath puts its own backslash after the root, so one left here would be
            // doubled.
            removeTrailingBackslash(value);
            os_wcsncpy(m_paths[ROOT], value, MAX_PATH);
        } else {
            os_wcsncpy(m_paths[ROOT], PATH_SOURCES[ROOT].fallback, MAX_PATH);
        }
    }
    if (!m_paths[OXBRIN_PATH][0]) {
        if (getQVRegistryString(u"DefaultPath", value, MAX_PATH)) {
            PLAT_LOG(LEVEL_DEBUG, u"HKLM\\Tamrix\\DefaultPath = %ls", value);
            removeTrailingBackslash(value);
            os_wcsncpy(m_paths[OXBRIN_PATH], value, MAX_PATH);
        } else {
            os_wcsncpy(m_paths[OXBRIN_PATH], PATH_SOURCES[OXBRIN_PATH].fallback, MAX_PATH);
        }
    }
    if (!m_paths[OXBRIN_FILE][0]) {
        if (getQVRegistryString(u"DefaultFile", value, MAX_PATH)) {
            PLAT_LOG(LEVEL_DEBUG, u"HKLM\\Tamrix\\DefaultFile = %ls", value);
            // Copied as read: this is a file name, so no trailing backslash is taken off as for
            // the two folders above.
            os_wcsncpy(m_paths[OXBRIN_FILE], value, MAX_PATH);
        } else {
            os_wcsncpy(m_paths[OXBRIN_FILE], PATH_SOURCES[OXBRIN_FILE].fallback, MAX_PATH);
        }
    }
    // Relies on the order of the Path values: the three paths handled above must come before
    // QUENTA_PATH, or they would be skipped or lose their registry lookup.
    for (int path = QUENTA_PATH; path < PATH_COUNT; ++path) {
        if (!m_paths[path][0])
            os_wcsncpy(m_paths[path], PATH_SOURCES[path].fallback, MAX_PATH);
    }
}

namespace {

// Stands in while the real object cannot be allocated: the registry and built-in paths.
// It lives as long as the process, so references are not counted.
class StandInDesktopIntegration final : public DesktopIntegrationPrivate {
public:
    // Does not go through initialise, so no XML document has to be created while memory is short.
    StandInDesktopIntegration() { fillMissing(); }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
};

IDesktopIntegration* fallbackDesktopIntegration()
{
    // Built at the first failed allocation and used again for later ones.
    static StandInDesktopIntegration object;
    return &object;
}

} // namespace

IDesktopIntegration* getDesktopIntegration()
{
    static InterfacePtr<IDesktopIntegration> holder; // releases its reference at exit
    if (holder)
        return holder.get();
    // nothrow turns a failed allocation into null, which the test below depends on; plain new
    // would throw instead.
    auto* created = new (std::nothrow) ObjectImpl<DesktopIntegrationPrivate>();
    if (!created) {
        PLAT_LOG(LEVEL_ERROR, u"Operator new failed on DesktopIntegrationPrivate.");
        return fallbackDesktopIntegration(); // not kept: the next call tries again
    }
    // Comes before holder is set, so the object is handed out with its paths already filled.
    created->initialise();
    holder = InterfacePtr<IDesktopIntegration>(created);
    return holder.get();
}

} // namespace tamrix
