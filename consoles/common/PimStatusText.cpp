#include "PimStatusText.h"

#include <kavren/KAVREN.h>

LPCWSTR PimStatusText(int status, const PIM_STATUS_WORDING& wording)
{
    switch (status) {
    case KAVREN_PIM_FAIL:
        return wording.pimFail;
    case KAVREN_PIM_NEEDPATCH:
        return wording.bNeedPatch ? u"KAVREN_PIM_NEEDPATCH" : nullptr;
    case KAVREN_PARAM_INVALID:
        return u"KAVREN_PARAM_INVALID";
    case KAVREN_NO_CONN:
        return u"KAVREN_NO_CONN";
    case KAVREN_CALL_ALREADYEXIST:
        return u"KAVREN_CALL_ALREADYEXIST";
    default:
        return nullptr;
    }
}
