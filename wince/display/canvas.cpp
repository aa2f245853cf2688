// Drawing on one frame with Cairo and Pango.
#include "canvas.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "layout.h"
#include <wince/codepage.h>

namespace wince::display {

namespace {

void source(cairo_t* cr, Color color)
{
    cairo_set_source_rgb(cr, color.r, color.g, color.b);
}

void roundedPath(cairo_t* cr, double x, double y, double w, double h, double r)
{
    r = std::min({ r, w / 2, h / 2 });
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

PangoAlignment pangoAlign(Align align)
{
    switch (align) {
    case Align::Center:
        return PANGO_ALIGN_CENTER;
    case Align::Right:
        return PANGO_ALIGN_RIGHT;
    case Align::Left:
        break;
    }
    return PANGO_ALIGN_LEFT;
}

// The UTF-8 offset of UTF-16 position `at`, for Pango's indexes.
int byteIndex(std::u16string_view text, size_t at)
{
    return static_cast<int>(wince::toUtf8(text.substr(0, std::min(at, text.size()))).size());
}

} // namespace

PangoFontMap* makeFontMap()
{
    FcInit();
    return pango_cairo_font_map_new();
}

FontCache::~FontCache()
{
    for (auto& [spec, description] : m_fonts)
        pango_font_description_free(description);
}

// The face the program asked for first. Tahoma and MS Shell Dlg are not free fonts:
// Liberation Sans, whose widths come close to theirs, stands in before the desktop's
// default, and fontconfig takes the glyphs a font lacks (the Chinese of "宋体") from
// another installed font.
const PangoFontDescription* FontCache::get(const FontSpec& font)
{
    auto it = m_fonts.find(font);
    if (it != m_fonts.end())
        return it->second;
    PangoFontDescription* description = pango_font_description_new();
    std::string family = wince::toUtf8(font.face);
    for (char& c : family)
        if (c == ',')
            c = ' '; // a comma would start a second family
    family += ",Liberation Sans,sans-serif";
    pango_font_description_set_family(description, family.c_str());
    pango_font_description_set_absolute_size(description, layout::pixelSize(font) * PANGO_SCALE);
    pango_font_description_set_weight(description, static_cast<PangoWeight>(std::clamp(font.weight, 100, 1000)));
    pango_font_description_set_style(description, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    m_fonts.emplace(font, description);
    return description;
}

void Canvas::fill(const RECT& rect, Color color)
{
    if (layout::empty(rect))
        return;
    source(m_cr, color);
    cairo_rectangle(m_cr, rect.left, rect.top, layout::width(rect), layout::height(rect));
    cairo_fill(m_cr);
}

void Canvas::gradient(const RECT& rect, Color top, Color bottom)
{
    if (layout::empty(rect))
        return;
    cairo_pattern_t* pattern = cairo_pattern_create_linear(0, rect.top, 0, rect.bottom);
    cairo_pattern_add_color_stop_rgb(pattern, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(pattern, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(m_cr, pattern);
    cairo_rectangle(m_cr, rect.left, rect.top, layout::width(rect), layout::height(rect));
    cairo_fill(m_cr);
    cairo_pattern_destroy(pattern);
}

void Canvas::frame(const RECT& rect, Color color, int thickness)
{
    if (layout::width(rect) < thickness || layout::height(rect) < thickness)
        return;
    source(m_cr, color);
    double half = thickness / 2.0;
    cairo_set_line_width(m_cr, thickness);
    cairo_rectangle(m_cr, rect.left + half, rect.top + half, layout::width(rect) - thickness,
                    layout::height(rect) - thickness);
    cairo_stroke(m_cr);
}

void Canvas::roundedFill(const RECT& rect, double radius, Color top, Color bottom)
{
    if (layout::empty(rect))
        return;
    cairo_pattern_t* pattern = cairo_pattern_create_linear(0, rect.top, 0, rect.bottom);
    cairo_pattern_add_color_stop_rgb(pattern, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(pattern, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(m_cr, pattern);
    roundedPath(m_cr, rect.left, rect.top, layout::width(rect), layout::height(rect), radius);
    cairo_fill(m_cr);
    cairo_pattern_destroy(pattern);
}

void Canvas::roundedFrame(const RECT& rect, double radius, Color color, double thickness)
{
    if (layout::width(rect) < 2 || layout::height(rect) < 2)
        return;
    source(m_cr, color);
    cairo_set_line_width(m_cr, thickness);
    double half = thickness / 2;
    roundedPath(m_cr, rect.left + half, rect.top + half, layout::width(rect) - thickness,
                layout::height(rect) - thickness, radius);
    cairo_stroke(m_cr);
}

void Canvas::line(double x0, double y0, double x1, double y1, Color color, double thickness)
{
    source(m_cr, color);
    cairo_set_line_width(m_cr, thickness);
    cairo_move_to(m_cr, x0, y0);
    cairo_line_to(m_cr, x1, y1);
    cairo_stroke(m_cr);
}

void Canvas::ellipse(const RECT& rect, Color fill, Color border)
{
    double w = layout::width(rect), h = layout::height(rect);
    if (w < 2 || h < 2)
        return;
    cairo_save(m_cr);
    cairo_translate(m_cr, rect.left + w / 2, rect.top + h / 2);
    cairo_scale(m_cr, (w - 1) / 2, (h - 1) / 2);
    cairo_arc(m_cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(m_cr);
    source(m_cr, fill);
    cairo_fill_preserve(m_cr);
    source(m_cr, border);
    cairo_set_line_width(m_cr, 1);
    cairo_stroke(m_cr);
}

void Canvas::checkMark(const RECT& box, Color color)
{
    double w = layout::width(box), h = layout::height(box);
    source(m_cr, color);
    cairo_set_line_width(m_cr, std::max(1.5, w / 7));
    cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(m_cr, box.left + w * 0.22, box.top + h * 0.52);
    cairo_line_to(m_cr, box.left + w * 0.42, box.top + h * 0.72);
    cairo_line_to(m_cr, box.left + w * 0.78, box.top + h * 0.28);
    cairo_stroke(m_cr);
    cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_BUTT);
}

void Canvas::arrow(const RECT& box, bool up, Color color)
{
    double w = layout::width(box), h = layout::height(box);
    double side = std::min(w, h) * 0.5;
    double cx = box.left + w / 2, cy = box.top + h / 2;
    source(m_cr, color);
    if (up) {
        cairo_move_to(m_cr, cx - side / 2, cy + side / 4);
        cairo_line_to(m_cr, cx + side / 2, cy + side / 4);
        cairo_line_to(m_cr, cx, cy - side / 4);
    } else {
        cairo_move_to(m_cr, cx - side / 2, cy - side / 4);
        cairo_line_to(m_cr, cx + side / 2, cy - side / 4);
        cairo_line_to(m_cr, cx, cy + side / 4);
    }
    cairo_close_path(m_cr);
    cairo_fill(m_cr);
}

void Canvas::shadow(const RECT& rect, int depth)
{
    for (int i = depth; i >= 1; --i) {
        cairo_set_source_rgba(m_cr, 0, 0, 0, 0.12);
        cairo_rectangle(m_cr, rect.left + i, rect.top + i, layout::width(rect), layout::height(rect));
        cairo_fill(m_cr);
    }
}

PangoLayout* Canvas::makeLayout(std::u16string_view text, const FontSpec& font)
{
    PangoLayout* made = pango_layout_new(m_context);
    pango_layout_set_font_description(made, m_fonts.get(font));
    std::string utf8 = wince::toUtf8(text);
    pango_layout_set_text(made, utf8.data(), static_cast<int>(utf8.size()));
    return made;
}

void Canvas::text(const RECT& box, std::u16string_view text, const TextStyle& style)
{
    if (text.empty() || layout::empty(box))
        return;
    PangoLayout* lines = makeLayout(text, style.font);
    pango_layout_set_width(lines, layout::width(box) * PANGO_SCALE);
    pango_layout_set_alignment(lines, pangoAlign(style.align));
    if (style.wrap) {
        pango_layout_set_wrap(lines, PANGO_WRAP_WORD_CHAR);
    } else {
        pango_layout_set_single_paragraph_mode(lines, TRUE);
        pango_layout_set_ellipsize(lines, PANGO_ELLIPSIZE_END);
    }
    int w = 0, h = 0;
    pango_layout_get_pixel_size(lines, &w, &h);
    int y = style.middle ? box.top + (layout::height(box) - h) / 2 : box.top;
    push(box);
    source(m_cr, style.color);
    cairo_move_to(m_cr, box.left, y);
    pango_cairo_show_layout(m_cr, lines);
    pop();
    g_object_unref(lines);
}

int Canvas::textWidth(std::u16string_view text, const FontSpec& font)
{
    PangoLayout* lines = makeLayout(text, font);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(lines, &w, &h);
    g_object_unref(lines);
    return w;
}

void Canvas::edit(const RECT& box, const EditText& edit, const FontSpec& font, Color color)
{
    if (layout::empty(box))
        return;
    PangoLayout* lines = makeLayout(edit.text, font);
    const int boxWidth = layout::width(box), boxHeight = layout::height(box);
    if (edit.multiline) {
        pango_layout_set_width(lines, std::max(boxWidth - 4, 1) * PANGO_SCALE);
        pango_layout_set_wrap(lines, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(lines, pangoAlign(edit.align));
    } else {
        pango_layout_set_single_paragraph_mode(lines, TRUE);
    }
    size_t from = std::min(edit.selStart, edit.selEnd), to = std::max(edit.selStart, edit.selEnd);
    if (edit.focused && from != to) {
        PangoAttrList* attributes = pango_attr_list_new();
        auto add = [&](PangoAttribute* attribute) {
            attribute->start_index = static_cast<guint>(byteIndex(edit.text, from));
            attribute->end_index = static_cast<guint>(byteIndex(edit.text, to));
            pango_attr_list_insert(attributes, attribute);
        };
        add(pango_attr_foreground_new(0xFFFF, 0xFFFF, 0xFFFF));
        add(pango_attr_background_new(static_cast<guint16>(theme::kHighlight.r * 0xFFFF),
                                      static_cast<guint16>(theme::kHighlight.g * 0xFFFF),
                                      static_cast<guint16>(theme::kHighlight.b * 0xFFFF)));
        pango_layout_set_attributes(lines, attributes);
        pango_attr_list_unref(attributes);
    }
    int textWidth = 0, textHeight = 0;
    pango_layout_get_pixel_size(lines, &textWidth, &textHeight);
    if (textHeight == 0)
        textHeight = layout::lineHeight(font);
    PangoRectangle caret {};
    pango_layout_index_to_pos(lines, byteIndex(edit.text, edit.selEnd), &caret);
    int caretX = PANGO_PIXELS(caret.x), caretY = PANGO_PIXELS(caret.y);
    int caretHeight = std::max(PANGO_PIXELS(caret.height), layout::lineHeight(font));

    int x = box.left + 2, y = box.top + 1;
    if (edit.multiline) {
        y -= std::max(caretY + caretHeight - (boxHeight - 2), 0); // the caret's line in view
    } else {
        y = box.top + (boxHeight - textHeight) / 2;
        if (textWidth <= boxWidth - 4) {
            if (edit.align == Align::Center)
                x = box.left + (boxWidth - textWidth) / 2;
            else if (edit.align == Align::Right)
                x = box.right - 2 - textWidth;
        } else {
            x -= std::max(caretX - (boxWidth - 5), 0); // scrolled to keep the caret in view
        }
    }
    push(box);
    source(m_cr, color);
    cairo_move_to(m_cr, x, y);
    pango_cairo_show_layout(m_cr, lines);
    if (edit.focused) {
        int cx = x + caretX;
        if (!edit.multiline)
            caretY = 0, caretHeight = textHeight;
        line(cx + 0.5, y + caretY, cx + 0.5, y + caretY + caretHeight, theme::kText, 1);
    }
    pop();
    g_object_unref(lines);
}

void Canvas::push(const RECT& rect)
{
    cairo_save(m_cr);
    cairo_rectangle(m_cr, rect.left, rect.top, std::max(layout::width(rect), 0), std::max(layout::height(rect), 0));
    cairo_clip(m_cr);
}

void Canvas::pop()
{
    cairo_restore(m_cr);
}

std::u16string withoutPrefix(std::u16string_view text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

} // namespace wince::display
