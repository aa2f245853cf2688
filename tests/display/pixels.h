// Reading screenshots in the display tests: pixels compared in rectangles, PNG files read
// back with Cairo.
#pragma once

#include <wince/display.h>

#include <windows.h>

#include <optional>
#include <string>

namespace pixels {

using wince::display::Screenshot;

// The rectangle's part that lies on the screen.
RECT onScreen(const Screenshot& shot, RECT rect);
// The colour most pixels of the rectangle have.
uint32_t mostCommon(const Screenshot& shot, RECT rect);
// Pixels of the rectangle whose colour is not `colour`.
int countOtherThan(const Screenshot& shot, RECT rect, uint32_t colour);
// Pixels of the rectangle that differ between two shots of one screen.
int countChanged(const Screenshot& a, const Screenshot& b, RECT rect);
// The smallest rectangle holding every pixel that differs; empty when none does.
RECT changedArea(const Screenshot& a, const Screenshot& b);
bool isEmpty(const RECT& rect);
bool inside(const RECT& inner, const RECT& outer);
std::string describe(const RECT& rect);

// A PNG file as a screenshot; nothing when it cannot be read.
std::optional<Screenshot> readPng(const std::string& path);

} // namespace pixels
