// Progress bars: the part of the range reached, in blocks or (PBS_SMOOTH) in one piece.
#include "painter.h"

#include <algorithm>

namespace wince::display::paint {

void progress(Canvas& canvas, const Node& bar)
{
    canvas.fill(bar.rect, theme::kField);
    canvas.frame(bar.rect, theme::kFieldBorder);
    RECT inner { bar.rect.left + 2, bar.rect.top + 2, bar.rect.right - 2, bar.rect.bottom - 2 };
    if (layout::empty(inner))
        return;
    const int low = std::min(bar.low, bar.high), high = std::max(bar.low, bar.high);
    const double reached = high > low ? double(std::clamp(bar.position, low, high) - low) / (high - low) : 0.0;
    const bool vertical = (bar.style & PBS_VERTICAL) != 0;
    const int length = vertical ? layout::height(inner) : layout::width(inner);
    const int filled = static_cast<int>(length * reached + 0.5);
    Color color = bar.enabled ? theme::kProgress : theme::kGrayText;
    if (bar.style & PBS_SMOOTH) {
        RECT part = vertical ? RECT { inner.left, inner.bottom - filled, inner.right, inner.bottom }
                             : RECT { inner.left, inner.top, inner.left + filled, inner.bottom };
        canvas.fill(part, color);
        return;
    }
    const int block = std::max((vertical ? layout::width(inner) : layout::height(inner)) * 2 / 3, 3);
    for (int at = 0; at < filled; at += block + 2) {
        int end = std::min(at + block, filled);
        RECT part = vertical ? RECT { inner.left, inner.bottom - end, inner.right, inner.bottom - at }
                             : RECT { inner.left + at, inner.top, inner.left + end, inner.bottom };
        canvas.fill(part, color);
    }
}

} // namespace wince::display::paint
