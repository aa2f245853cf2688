/*
 * Composes the folder strings from the registry's volume paths and the suffixes of the desktop
 * integration, and formats file names below the application folder. The first getInstance() runs
 * construct(), which overwrites whatever setters stored through peekInstance() before it.
 * Afterwards the setters replace single folders: a new external path also rebuilds the map-data
 * folder, while setPaths() takes the application folder as given and derives nothing.
 */
#include "storagepaths.h"

#include "plat_stream.h"
#include "registry.h"

#include <desktopintegration.h>

#include <cstdarg>
#include <string>

namespace {

StoragePaths s_instance;
bool s_pending = true;

} // namespace

StoragePaths* StoragePaths::getInstance()
{
    if (s_pending) {
        s_instance.construct();
        s_pending = false;
    }
    return &s_instance;
}

StoragePaths* StoragePaths::peekInstance()
{
    return &s_instance;
}

BOOL StoragePaths::construct()
{
    WCHAR internalPath[MAX_PATH] {};
    wincereg_getInternalPath(internalPath); // "\My Flash Disk" with its INFO line when missing

    WCHAR appPath[MAX_PATH] {};
    os_swprintf(appPath, MAX_PATH, u"%ls%ls", internalPath, tamrix::getDesktopIntegration()->getQuentaPath());

    WCHAR valueName[32] {};
    os_swprintf(valueName, 32, u"External%d", 1);
    WCHAR externalPath[MAX_PATH] {};
    // Only a missing value gives the default; an empty one is taken as it stands, as the
    // desktop integration and the SD-card watcher take it.
    if (!getQVRegistryString(valueName, externalPath, MAX_PATH))
        os_wcsncpy(externalPath, u"\\Storage Card", MAX_PATH);

    os_wcsncpy(m_internalPath, internalPath, MAX_PATH);
    os_wcsncpy(m_appPath, appPath, MAX_PATH);
    os_wcsncpy(m_externalPath, externalPath, MAX_PATH);
    // Comes last because it reads m_externalPath, which has to be in place by then.
    buildMapDataPath();
    return TRUE;
}

void StoragePaths::buildMapDataPath()
{
    os_swprintf(m_mapDataPath, MAX_PATH, u"%ls%ls", m_externalPath, tamrix::getDesktopIntegration()->getMapDataPath());
}

int StoragePaths::formatAppPath(WCHAR* buffer, int size, const WCHAR* format, ...)
{
    if (!buffer || size <= 0)
        return 0;
    WCHAR text[MAX_PATH] {};
    va_list args;
    va_start(args, format);
    // _vsnwprintf() writes no terminator when the text fills its limit, so one element is held
    // back and zeroed below.
    _vsnwprintf(text, MAX_PATH - 1, format, args);
    va_end(args);
    text[MAX_PATH - 1] = 0;

    if (text[0] == u'\\')
        os_swprintf(buffer, static_cast<size_t>(size), u"%ls%ls", m_appPath, text);
    else
        os_swprintf(buffer, static_cast<size_t>(size), u"%ls\\%ls", m_appPath, text);
    buffer[size - 1] = 0;
    // Counts what is in the buffer, so a name cut by size reports its shortened length.
    return static_cast<int>(std::char_traits<char16_t>::length(buffer));
}

void StoragePaths::setPaths(const WCHAR* appPath, const WCHAR* internalPath)
{
    os_wcsncpy(m_appPath, appPath, MAX_PATH);
    os_wcsncpy(m_internalPath, internalPath, MAX_PATH);
}

void StoragePaths::setExternalPath(const WCHAR* externalPath)
{
    os_wcsncpy(m_externalPath, externalPath, MAX_PATH);
    // The map-data folder starts with the external path and would otherwise still point to the old
    // card.
    buildMapDataPath();
}
