// The device-maker edition's discovery and hands-free callbacks: copy, post, return.
#include "LibraryCallbacks.h"

#include <cstdlib>

int DeviceFoundCallback(BOOL finished, KAVREN_DEVICE_INFO info)
{
    PostDeviceFound(finished, info);
    return 1;
}

CPostTarget& PhonePageTarget()
{
    static CPostTarget& target = CPostTarget::Create();
    return target;
}

int HfEventCallback(UINT event, LPARAM param)
{
    // The library's parameter may die when this returns: the page reads the copy.
    HFEVENT_PARAM* copy = CopyHfEventParam(event, param);
    bool numberEvent = event == KAVREN_HFP_EV_NUMBER_A_IND || event == KAVREN_HFP_EV_NUMBER_B_IND;
    if (!copy && numberEvent)
        return 0; // out of memory: the event is lost rather than shown without its number
    if (!PhonePageTarget().Post(WM_KAVREN_HFEVENT, event, reinterpret_cast<LPARAM>(copy)))
        std::free(copy);
    return 0;
}
