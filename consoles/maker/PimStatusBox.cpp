#include "PimStatusBox.h"

#include <kavren/KAVREN.h>

LPCWSTR PimStatusBoxText(int status)
{
    switch (status) {
    case KAVREN_PIM_FAIL:
        return u" Not Support ";
    case KAVREN_PIM_NEEDPATCH:
        return u"KAVREN_PIM_NEEDPATCH";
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
