/*
 * Fills a LOGFONT and creates the font from it.
 */
#include "DialogFont.h"

#include <string_view>

BOOL CreateDialogFont(CFont& font, LONG height)
{
    LOGFONT lf {};
    lf.lfHeight = height;
    std::u16string_view face = u"宋体";
    // copy writes no terminator; the zeroed lf supplies it.
    face.copy(lf.lfFaceName, LF_FACESIZE - 1);
    return font.CreateFontIndirect(&lf);
}
