// The look of the device screen: a Pocket PC's white dialogs under a blue caption bar,
// framed buttons and fields, the highlight colour for selections.
#pragma once

namespace wince::display {

// Holds the screen's colours as compile-time constants, each made by rgb from one hexadecimal
// number and stored as three channels from 0 to 1.
struct Color {
    double r = 0, g = 0, b = 0;
};

constexpr Color rgb(unsigned hex)
{
    // Red is the top byte of the low 24 bits, blue the lowest: 0x3A4A5C gives 58, 74 and 92, so
    // about 0.227, 0.290 and 0.361. Dividing by 255.0 matters, since integer division would turn
    // every value below 255 into 0.
    return Color { ((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0 };
}

namespace theme {

constexpr Color kDesktop = rgb(0x3A4A5C);
constexpr Color kFace = rgb(0xFFFFFF);
constexpr Color kText = rgb(0x000000);
constexpr Color kGrayText = rgb(0x9C9C9C);
constexpr Color kHighlight = rgb(0x0B3A8C);
constexpr Color kHighlightText = rgb(0xFFFFFF);

constexpr Color kCaptionTop = rgb(0x3A6BC4);
constexpr Color kCaptionBottom = rgb(0x0B2F7A);
constexpr Color kCaptionText = rgb(0xFFFFFF);
constexpr Color kWindowFrame = rgb(0x1C2A44);

constexpr Color kButtonTop = rgb(0xFAFAFA);
constexpr Color kButtonBottom = rgb(0xD9DDE3);
constexpr Color kButtonBorder = rgb(0x3C3C3C);
constexpr Color kPushedTop = rgb(0x24509E);
// Has the same value as kCaptionBottom but is written out separately, so changing one leaves the
// other as it is.
constexpr Color kPushedBottom = rgb(0x0B2F7A);
constexpr Color kDisabledFace = rgb(0xF2F2F2);
constexpr Color kDisabledBorder = rgb(0xB4B4B4);

constexpr Color kFieldBorder = rgb(0x6E6E6E);
constexpr Color kField = rgb(0xFFFFFF);
constexpr Color kReadOnlyField = rgb(0xF0F0F0);
constexpr Color kGroupLine = rgb(0xA8A8A8);

constexpr Color kScrollTrack = rgb(0xE8E8E8);
constexpr Color kScrollThumb = rgb(0xC4C8D0);
constexpr Color kHeader = rgb(0xEBEDF0);
constexpr Color kGrid = rgb(0xD6D6D6);
constexpr Color kProgress = rgb(0x2A6FD6);
constexpr Color kIcon = rgb(0x7F9CC8);

} // namespace theme
} // namespace wince::display
