// Drawing on one frame: filled and framed rectangles, lines, marks and text, with Cairo
// for the shapes and Pango for the text (its fonts found through fontconfig, which
// falls back glyph by glyph, so Chinese texts take an installed CJK font).
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <map>
#include <string_view>

#include "scene.h"
#include "theme.h"

namespace wince::display {

// A font map of Pango's over fontconfig, fontconfig being set up first on the calling
// thread: Pango would set it up on a thread of its own, handing it over through GLib's
// locks, which the thread sanitizer cannot see.
PangoFontMap* makeFontMap();

// Pango's description of each font the screen uses, made once.
class FontCache {
public:
    FontCache() = default;
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;
    ~FontCache();
    const PangoFontDescription* get(const FontSpec& font);

private:
    std::map<FontSpec, PangoFontDescription*> m_fonts;
};

enum class Align { Left, Center, Right };

struct TextStyle {
    FontSpec font;
    Color color = theme::kText;
    Align align = Align::Left;
    bool middle = true; // centred vertically, else at the top
    bool wrap = false;  // broken into lines at the box's width, else one line cut with "..."
};

// An edit's text: its selection shown in the highlight colour and the caret drawn when
// it has the focus; a line scrolled sideways to keep the caret in view.
struct EditText {
    std::u16string_view text;
    size_t selStart = 0;
    size_t selEnd = 0;
    bool focused = false;
    bool multiline = false;
    Align align = Align::Left;
};

class Canvas {
public:
    Canvas(cairo_t* cr, PangoContext* context, FontCache& fonts) : m_cr(cr), m_context(context), m_fonts(fonts) {}

    void fill(const RECT& rect, Color color);
    void gradient(const RECT& rect, Color top, Color bottom);
    void frame(const RECT& rect, Color color, int thickness = 1);
    void roundedFill(const RECT& rect, double radius, Color top, Color bottom);
    void roundedFrame(const RECT& rect, double radius, Color color, double thickness = 1);
    void line(double x0, double y0, double x1, double y1, Color color, double thickness = 1);
    void ellipse(const RECT& rect, Color fill, Color border);
    void checkMark(const RECT& box, Color color);
    void arrow(const RECT& box, bool up, Color color);
    void shadow(const RECT& rect, int depth);

    void text(const RECT& box, std::u16string_view text, const TextStyle& style);
    int textWidth(std::u16string_view text, const FontSpec& font);
    void edit(const RECT& box, const EditText& edit, const FontSpec& font, Color color);

    // Restricts drawing to `rect` until the matching pop.
    void push(const RECT& rect);
    void pop();

private:
    PangoLayout* makeLayout(std::u16string_view text, const FontSpec& font);

    cairo_t* m_cr;
    PangoContext* m_context;
    FontCache& m_fonts;
};

// "&File" shows as "File" ("&&" as "&"): the prefix marks a mnemonic the device does not
// underline.
std::u16string withoutPrefix(std::u16string_view text);

} // namespace wince::display
