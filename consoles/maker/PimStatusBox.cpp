#include "PimStatusBox.h"

#include "PimStatusText.h"

LPCWSTR PimStatusBoxText(int status)
{
    // Both pages word the failures alike.
    static const PIM_STATUS_WORDING kWording = { u" Not Support ", TRUE };
    return PimStatusText(status, kWording);
}
