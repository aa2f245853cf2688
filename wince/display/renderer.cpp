// The renderer: Cairo image surfaces painted through the painter, and PNG files.
#include "renderer.h"

#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "canvas.h"
#include "painter.h"

namespace wince::display {

struct Renderer::Fonts {
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;
    FontCache cache;
};

Renderer& Renderer::get()
{
    static Renderer* renderer = new Renderer; // used by threads that may outlive exit handlers
    return *renderer;
}

// Grey anti-aliasing and slight hinting: the same pixels on every desktop, whatever its
// own font settings.
Renderer::Renderer() : m_fonts(new Fonts)
{
    m_fonts->map = makeFontMap();
    m_fonts->context = pango_font_map_create_context(m_fonts->map);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(m_fonts->context, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(m_fonts->context, 96);
}

Screenshot Renderer::paint(const Scene& scene)
{
    Screenshot shot;
    shot.width = std::max(scene.width, 1);
    shot.height = std::max(scene.height, 1);
    std::lock_guard guard(m_lock);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, shot.width, shot.height);
    cairo_t* cr = cairo_create(surface);
    pango_cairo_update_context(cr, m_fonts->context);
    Canvas canvas(cr, m_fonts->context, m_fonts->cache);
    paint::screen(canvas, scene);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    shot.pixels.resize(static_cast<size_t>(shot.width) * static_cast<size_t>(shot.height));
    for (int y = 0; y < shot.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < shot.width; ++x)
            shot.pixels[static_cast<size_t>(y) * static_cast<size_t>(shot.width) + static_cast<size_t>(x)]
                = row[x] | 0xFF000000u;
    }
    cairo_surface_destroy(surface);
    return shot;
}

Screenshot paintWindowsNow()
{
    return Renderer::get().paint(readScene());
}

namespace {
cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}
} // namespace

bool savePng(const Screenshot& screen, const std::string& path, std::string& error)
{
    if (screen.width <= 0 || screen.height <= 0
        || screen.pixels.size() != static_cast<size_t>(screen.width) * static_cast<size_t>(screen.height)) {
        error = "the screenshot is empty";
        return false;
    }
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, screen.width);
    std::vector<unsigned char> data(static_cast<size_t>(stride) * static_cast<size_t>(screen.height));
    for (int y = 0; y < screen.height; ++y)
        std::memcpy(data.data() + static_cast<size_t>(y) * static_cast<size_t>(stride),
                    screen.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(screen.width),
                    static_cast<size_t>(screen.width) * 4);
    cairo_surface_t* surface
        = cairo_image_surface_create_for_data(data.data(), CAIRO_FORMAT_RGB24, screen.width, screen.height, stride);
    std::string png;
    cairo_status_t status = cairo_surface_write_to_png_stream(surface, appendTo, &png);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = std::string("the PNG cannot be made: ") + cairo_status_to_string(status);
        return false;
    }
    // A new file renamed into place: a reader never sees half a picture.
    std::string temporary = path + ".tmp" + std::to_string(::getpid());
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    bool written = std::fwrite(png.data(), 1, png.size(), out) == png.size();
    written = std::fclose(out) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace wince::display
