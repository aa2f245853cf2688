// The full edition's discovery and hands-free callbacks: copy, post, return.
#include "LibraryCallbacks.h"

#include <cstdlib>

int DeviceFoundCallback(BOOL finished, KAVREN_DEVICE_INFO info)
{
    PostDeviceFound(finished, info);
    return 0;
}

int HfEventCallback(UINT event, LPARAM param)
{
    // The library's parameter may die when this returns: the dialog reads the copy.
    HFEVENT_PARAM* copy = CopyHfEventParam(event, param);
    bool textEvent = event == KAVREN_HFP_EV_NUMBER_A_IND || event == KAVREN_HFP_EV_NUMBER_B_IND
        || event == KAVREN_HFP_EV_TEXT_IND || event == KAVREN_HFP_EV_NEW_CALL_IND;
    if (!copy && textEvent)
        return 0; // out of memory: the event is lost rather than posted without its text
    BOOL posted = MainWindowTarget().Post(WM_KAVREN_HFEVENT, event, reinterpret_cast<LPARAM>(copy));
    if (!posted)
        std::free(copy);
    return posted;
}
