// The four folders that file names are built from: the internal volume, the storage
// card, the navigation program's folder and the map-data folder. One process-wide
// instance, built on first use from the registry and the desktop integration.
#pragma once

#include <windows.h>

class StoragePaths {
public:
    // The instance; builds it on the first call (not locked: one thread).
    static StoragePaths* getInstance();
    // The instance as it stands, built or not.
    static StoragePaths* peekInstance();

    BOOL construct();
    const WCHAR* getInternalPath() const { return m_internalPath; }
    const WCHAR* getExternalPath() const { return m_externalPath; }
    const WCHAR* getAppPath() const { return m_appPath; }
    const WCHAR* getMapDataPath() const { return m_mapDataPath; }

    // The application folder, a backslash unless the formatted text starts with one, then
    // the formatted text; bounded by size and terminated. The length written.
    int formatAppPath(WCHAR* buffer, int size, const WCHAR* format, ...);

    void setPaths(const WCHAR* appPath, const WCHAR* internalPath);
    void setExternalPath(const WCHAR* externalPath);

private:
    void buildMapDataPath();

    WCHAR m_internalPath[MAX_PATH] {};
    WCHAR m_externalPath[MAX_PATH] {};
    WCHAR m_appPath[MAX_PATH] {};
    WCHAR m_mapDataPath[MAX_PATH] {};
};
