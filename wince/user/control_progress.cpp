// Progress bars: a range (0 to 100 by default) and a position kept inside it.
#include "control_common.h"
#include "control_states.h"

#include <algorithm>


namespace wince::user {
namespace {

template <typename F> LRESULT withBar(HWND hwnd, F&& f)
{
    LRESULT result = 0;
    bool found = withState<ProgressState>(hwnd, [&](Window&, ProgressState& s) { result = f(s); });
    if (found)
        reportChange(hwnd, Change::Content);
    return result;
}

int clampTo(const ProgressState& s, int position)
{
    return std::clamp(position, std::min(s.low, s.high), std::max(s.low, s.high));
}

} // namespace

LRESULT progressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        installState(hwnd, std::make_unique<ProgressState>());
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case PBM_SETRANGE:
    case PBM_SETRANGE32:
        // Returns the previous range, low in the low word.
        return withBar(hwnd, [&](ProgressState& s) -> LRESULT {
            LRESULT previous = MAKELRESULT(s.low, s.high);
            if (message == PBM_SETRANGE) {
                s.low = LOWORD(lParam);
                s.high = HIWORD(lParam);
            } else {
                s.low = static_cast<int>(wParam);
                s.high = static_cast<int>(lParam);
            }
            s.position = clampTo(s, s.position);
            return previous;
        });
    case PBM_GETRANGE:
        return withBar(hwnd, [&](ProgressState& s) -> LRESULT {
            if (auto* range = reinterpret_cast<PBRANGE*>(lParam)) {
                range->iLow = s.low;
                range->iHigh = s.high;
            }
            return wParam ? s.low : s.high;
        });
    case PBM_SETPOS:
        return withBar(hwnd, [&](ProgressState& s) -> LRESULT {
            return std::exchange(s.position, clampTo(s, static_cast<int>(wParam)));
        });
    case PBM_DELTAPOS:
        return withBar(hwnd, [&](ProgressState& s) -> LRESULT {
            return std::exchange(s.position, clampTo(s, s.position + static_cast<int>(wParam)));
        });
    case PBM_GETPOS:
        return withBar(hwnd, [](ProgressState& s) -> LRESULT { return s.position; });
    case PBM_SETSTEP:
        return withBar(hwnd, [&](ProgressState& s) -> LRESULT { return std::exchange(s.step, static_cast<int>(wParam)); });
    case PBM_STEPIT:
        // Past the end the position wraps to the start of the range, as on Windows.
        return withBar(hwnd, [](ProgressState& s) -> LRESULT {
            int previous = s.position;
            int next = s.position + s.step;
            if (next > s.high)
                next = s.low + (next - s.high);
            s.position = clampTo(s, next);
            return previous;
        });
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace wince::user

// InitCommonControls: the common control classes are built in and always registered, so
// there is nothing to do.
void InitCommonControls(void) {}

// InitCommonControlsEx: succeeds for any classes asked, since all are registered; only
// dwSize is checked (ERROR_INVALID_PARAMETER).
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* lpInitCtrls)
{
    if (!lpInitCtrls || lpInitCtrls->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
