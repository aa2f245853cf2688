// Buttons: push buttons, check boxes, radio buttons and group boxes.
#include "painter.h"

namespace wince::display::paint {

namespace {

using wince::user::ButtonKind;

TextStyle captionStyle(const Node& button, Align align, Color color)
{
    TextStyle style;
    style.font = button.font;
    style.color = color;
    style.align = align;
    style.wrap = (button.style & BS_MULTILINE) != 0;
    return style;
}

void pushButton(Canvas& canvas, const Node& button)
{
    const bool down = button.pushed || ((button.style & BS_PUSHLIKE) && button.check == BST_CHECKED);
    RECT face = button.rect;
    if (!button.enabled)
        canvas.roundedFill(face, 3, theme::kDisabledFace, theme::kDisabledFace);
    else if (down)
        canvas.roundedFill(face, 3, theme::kPushedTop, theme::kPushedBottom);
    else
        canvas.roundedFill(face, 3, theme::kButtonTop, theme::kButtonBottom);
    const bool isDefault = button.buttonKind == ButtonKind::DefaultPushButton;
    canvas.roundedFrame(face, 3, button.enabled ? theme::kButtonBorder : theme::kDisabledBorder, isDefault ? 2 : 1);
    RECT text { face.left + 3, face.top + 2, face.right - 3, face.bottom - 2 };
    Color color = !button.enabled ? theme::kGrayText : down ? theme::kHighlightText : theme::kText;
    canvas.text(text, withoutPrefix(button.text), captionStyle(button, Align::Center, color));
}

void checkBox(Canvas& canvas, const Node& button, bool radio)
{
    RECT mark = layout::checkMark(button);
    Color field = !button.enabled ? theme::kDisabledFace : button.pushed ? theme::kHeader : theme::kField;
    Color border = button.enabled ? theme::kFieldBorder : theme::kDisabledBorder;
    Color ink = button.enabled ? theme::kText : theme::kGrayText;
    if (radio) {
        canvas.ellipse(mark, field, border);
        if (button.check == BST_CHECKED) {
            RECT dot { mark.left + 4, mark.top + 4, mark.right - 4, mark.bottom - 4 };
            canvas.ellipse(dot, ink, ink);
        }
    } else {
        canvas.fill(mark, field);
        canvas.frame(mark, border);
        if (button.check == BST_CHECKED)
            canvas.checkMark(mark, ink);
        else if (button.check == BST_INDETERMINATE)
            canvas.fill(RECT { mark.left + 3, mark.top + 3, mark.right - 3, mark.bottom - 3 }, theme::kGrayText);
    }
    Align align = (button.style & BS_LEFTTEXT) ? Align::Right : Align::Left;
    canvas.text(layout::checkText(button), withoutPrefix(button.text), captionStyle(button, align, textColor(button)));
}

void groupBox(Canvas& canvas, const Node& box)
{
    const int line = layout::lineHeight(box.font);
    RECT frame { box.rect.left, box.rect.top + line / 2, box.rect.right, box.rect.bottom };
    canvas.roundedFrame(frame, 2, theme::kGroupLine);
    std::u16string text = withoutPrefix(box.text);
    if (text.empty())
        return;
    int textWidth = std::min(canvas.textWidth(text, box.font), layout::width(box.rect) - 16);
    RECT label { box.rect.left + 6, box.rect.top, box.rect.left + 10 + textWidth, box.rect.top + line };
    canvas.fill(label, theme::kFace);
    label.left += 2;
    canvas.text(label, text, captionStyle(box, Align::Left, textColor(box)));
}

} // namespace

void button(Canvas& canvas, const Node& node)
{
    const ButtonKind kind = node.buttonKind;
    const bool pushLike = (node.style & BS_PUSHLIKE) != 0;
    if (kind == ButtonKind::GroupBox)
        groupBox(canvas, node);
    else if ((kind == ButtonKind::CheckBox || kind == ButtonKind::ThreeStateBox) && !pushLike)
        checkBox(canvas, node, false);
    else if (kind == ButtonKind::RadioButton && !pushLike)
        checkBox(canvas, node, true);
    else
        pushButton(canvas, node);
}

} // namespace wince::display::paint
