// The device-maker edition's discovery callback: copy, post, return 1.
#include "LibraryCallbacks.h"

int DeviceFoundCallback(BOOL finished, KAVREN_DEVICE_INFO info)
{
    PostDeviceFound(finished, info);
    return 1;
}
