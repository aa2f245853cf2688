// Waiting for the storage card.
#include "sdcardfuncs.h"

#include "plat_stream.h"
#include "platform.h"

BOOL sdcard_wait(const WCHAR* path, int tries, DWORD pauseMs)
{
    for (int attempt = 0; attempt < tries; ++attempt) {
        os_finddata found;
        if (os_wfindfirstfilter(path, 0, &found) == 0) {
            os_wfindclose();
            PLAT_LOG(LEVEL_DEBUG, u"sdcard_wait(): %d - SD card found\n", attempt);
            return TRUE;
        }
        PLAT_LOG(LEVEL_DEBUG, u"sdcard_wait(): %d - SD card not found\n", attempt);
        Sleep(pauseMs);
    }
    return FALSE;
}
