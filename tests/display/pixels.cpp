#include "pixels.h"

#include <cairo.h>

#include <algorithm>
#include <map>

namespace pixels {

RECT onScreen(const Screenshot& shot, RECT rect)
{
    RECT out { std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0), std::min<LONG>(rect.right, shot.width),
               std::min<LONG>(rect.bottom, shot.height) };
    if (out.right < out.left)
        out.right = out.left;
    if (out.bottom < out.top)
        out.bottom = out.top;
    return out;
}

uint32_t mostCommon(const Screenshot& shot, RECT rect)
{
    rect = onScreen(shot, rect);
    std::map<uint32_t, int> counts;
    for (LONG y = rect.top; y < rect.bottom; ++y)
        for (LONG x = rect.left; x < rect.right; ++x)
            ++counts[shot.at(x, y)];
    uint32_t best = 0;
    int most = -1;
    for (auto [colour, count] : counts)
        if (count > most)
            best = colour, most = count;
    return best;
}

int countOtherThan(const Screenshot& shot, RECT rect, uint32_t colour)
{
    rect = onScreen(shot, rect);
    int count = 0;
    for (LONG y = rect.top; y < rect.bottom; ++y)
        for (LONG x = rect.left; x < rect.right; ++x)
            count += shot.at(x, y) != colour;
    return count;
}

int countChanged(const Screenshot& a, const Screenshot& b, RECT rect)
{
    rect = onScreen(a, rect);
    int count = 0;
    for (LONG y = rect.top; y < rect.bottom; ++y)
        for (LONG x = rect.left; x < rect.right; ++x)
            count += a.at(x, y) != b.at(x, y);
    return count;
}

RECT changedArea(const Screenshot& a, const Screenshot& b)
{
    RECT area { a.width, a.height, 0, 0 };
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y)) {
                area.left = std::min<LONG>(area.left, x);
                area.top = std::min<LONG>(area.top, y);
                area.right = std::max<LONG>(area.right, x + 1);
                area.bottom = std::max<LONG>(area.bottom, y + 1);
            }
    return isEmpty(area) ? RECT {} : area;
}

bool isEmpty(const RECT& rect)
{
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

bool inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right
        && inner.bottom <= outer.bottom;
}

std::string describe(const RECT& rect)
{
    return "[" + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.right) + ","
        + std::to_string(rect.bottom) + "]";
}

std::optional<Screenshot> readPng(const std::string& path)
{
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    Screenshot shot;
    shot.width = cairo_image_surface_get_width(surface);
    shot.height = cairo_image_surface_get_height(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            shot.pixels.push_back(reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride)[x]
                                  | 0xFF000000u);
    cairo_surface_destroy(surface);
    return shot;
}

} // namespace pixels
