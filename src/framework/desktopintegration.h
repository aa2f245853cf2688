// Where the programs of the navigation product keep their files: 23 paths read once per
// process from paths.xml, each with a registry value or a built-in default behind it, so
// that every path is always set.
#pragma once

#include "object.h"

namespace tamrix {

// {BAF5B650-C734-464C-A834-CCA2AA96BB59}
inline constexpr IID IID_IDesktopIntegration = { 0xBAF5B650, 0xC734, 0x464C, { 0xA8, 0x34, 0xCC, 0xA2, 0xAA, 0x96, 0xBB, 0x59 } };

class IDesktopIntegration : public IObject {
public:
    static constexpr const IID& iid = IID_IDesktopIntegration;

    // A path below the root path from a format; the length written, always terminated
    // within size (UTF-16 units).
    virtual int makeRootPath(WCHAR* buffer, int size, const WCHAR* format, ...) = 0;

    // Texts inside the object, valid while it lives.
    virtual const WCHAR* getRootPath() = 0;
    virtual const WCHAR* getOxbrinPath() = 0;
    virtual const WCHAR* getOxbrinFile() = 0;
    virtual const WCHAR* getQuentaPath() = 0;
    virtual const WCHAR* getQuentaFile() = 0;
    virtual const WCHAR* getUserProfilePath() = 0;
    virtual const WCHAR* getPOIDatabasePath() = 0;
    virtual const WCHAR* getCustomPOIIconsPath() = 0;
    virtual const WCHAR* getPhotoStoragePath() = 0;
    virtual const WCHAR* getMileageLogsPath() = 0;
    virtual const WCHAR* getAuthenticationPath() = 0;
    virtual const WCHAR* getAvoidAreasPath() = 0;
    virtual const WCHAR* getFavouritesPath() = 0;
    virtual const WCHAR* getMultiStopRoutesPath() = 0;
    virtual const WCHAR* getPOISettingsPath() = 0;
    virtual const WCHAR* getRecentsPath() = 0;
    virtual const WCHAR* getSettingsPath() = 0;
    virtual const WCHAR* getAlertSoundsPath() = 0;
    virtual const WCHAR* getMapDataPath() = 0;
    virtual const WCHAR* getJourneyLogsPath() = 0;
    virtual const WCHAR* getRawPhotosStoragePath() = 0;
    virtual const WCHAR* getNewPhotosStoragePath() = 0;
    virtual const WCHAR* getMyDocumentsPath() = 0;
};

// The process-wide instance, built at the first call. The caller holds no reference and
// must not release it. When the object cannot be allocated, an object holding the
// built-in paths stands in until a later call builds the real one.
IDesktopIntegration* getDesktopIntegration();

} // namespace tamrix
