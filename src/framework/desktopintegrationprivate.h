// The implementation of IDesktopIntegration.
#pragma once

#include "desktopintegration.h"

namespace tamrix {

// Keeps the paths as rows of one table of fixed-size text buffers, with the Path enumerators as
// row numbers and the getters handing out pointers to the rows. An empty row means "not set yet":
// initialise takes what the XML document gives, and fillMissing then completes just the rows that
// are still empty. Construction alone reads nothing, so initialise has to run before the getters
// return useful text.
class IXmlFile;

class DesktopIntegrationPrivate : public IDesktopIntegration {
public:
    // In field and getter order.
    enum Path {
        // Starts at 0 because the enumerators index m_paths directly; a new path goes before
        // PATH_COUNT so that the table grows with it.
        ROOT,
        OXBRIN_PATH,
        OXBRIN_FILE,
        QUENTA_PATH,
        QUENTA_FILE,
        USER_PROFILE,
        POI_DATABASE,
        CUSTOM_POI_ICONS,
        PHOTO_STORAGE,
        MILEAGE_LOGS,
        AUTHENTICATION,
        AVOID_AREAS,
        FAVOURITES,
        MULTI_STOP_ROUTES,
        POI_SETTINGS,
        RECENTS,
        SETTINGS,
        ALERT_SOUNDS,
        MAP_DATA,
        JOURNEY_LOGS,
        RAW_PHOTOS_STORAGE,
        NEW_PHOTOS_STORAGE,
        MY_DOCUMENTS,
        // Not a path but the number of rows, 23 with the enumerators above.
        PATH_COUNT
    };

    DesktopIntegrationPrivate() = default;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;

    int makeRootPath(WCHAR* buffer, int size, const WCHAR* format, ...) override;

    // The getters neither copy nor check: they return the row's address, so a row that has not
    // been filled reads as an empty string, not as null.
    const WCHAR* getRootPath() override { return m_paths[ROOT]; }
    const WCHAR* getOxbrinPath() override { return m_paths[OXBRIN_PATH]; }
    const WCHAR* getOxbrinFile() override { return m_paths[OXBRIN_FILE]; }
    const WCHAR* getQuentaPath() override { return m_paths[QUENTA_PATH]; }
    const WCHAR* getQuentaFile() override { return m_paths[QUENTA_FILE]; }
    const WCHAR* getUserProfilePath() override { return m_paths[USER_PROFILE]; }
    const WCHAR* getPOIDatabasePath() override { return m_paths[POI_DATABASE]; }
    const WCHAR* getCustomPOIIconsPath() override { return m_paths[CUSTOM_POI_ICONS]; }
    const WCHAR* getPhotoStoragePath() override { return m_paths[PHOTO_STORAGE]; }
    const WCHAR* getMileageLogsPath() override { return m_paths[MILEAGE_LOGS]; }
    const WCHAR* getAuthenticationPath() override { return m_paths[AUTHENTICATION]; }
    const WCHAR* getAvoidAreasPath() override { return m_paths[AVOID_AREAS]; }
    const WCHAR* getFavouritesPath() override { return m_paths[FAVOURITES]; }
    const WCHAR* getMultiStopRoutesPath() override { return m_paths[MULTI_STOP_ROUTES]; }
    const WCHAR* getPOISettingsPath() override { return m_paths[POI_SETTINGS]; }
    const WCHAR* getRecentsPath() override { return m_paths[RECENTS]; }
    const WCHAR* getSettingsPath() override { return m_paths[SETTINGS]; }
    const WCHAR* getAlertSoundsPath() override { return m_paths[ALERT_SOUNDS]; }
    const WCHAR* getMapDataPath() override { return m_paths[MAP_DATA]; }
    const WCHAR* getJourneyLogsPath() override { return m_paths[JOURNEY_LOGS]; }
    const WCHAR* getRawPhotosStoragePath() override { return m_paths[RAW_PHOTOS_STORAGE]; }
    const WCHAR* getNewPhotosStoragePath() override { return m_paths[NEW_PHOTOS_STORAGE]; }
    const WCHAR* getMyDocumentsPath() override { return m_paths[MY_DOCUMENTS]; }

    // Reads paths.xml (internal volume, else external volume), then fills every path it
    // did not give. TRUE.
    BOOL initialise();
    // Fills the paths still empty from the registry, then from the built-in defaults.
    void fillMissing();

protected:
    void readPaths(IXmlFile* document);
    bool walkComplete() const;

    // The braces zero the whole table, which makes each row an empty, terminated string from the
    // start. A row holds MAX_PATH units including the terminator; 23 rows of 260 two-byte units
    // make the object about 12 KB.
    WCHAR m_paths[PATH_COUNT][MAX_PATH] {};
};

} // namespace tamrix
