// Text fitted to a width: how much of a line a font writes within it, and
// a text broken into lines between words so that each one fits. The race's
// chat dock and the lobby's chat box break their long lines so.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec2.h"

#include <functional>
#include <string>
#include <vector>

class CPlugFont;

// How many characters from the start of the text the font writes within
// `available` (the menus' units) at that size (a line's height, a stretch of
// every advance); the whole text without a font or with no glyph laid.
u32 OrqCountFittingChars(CPlugFont* font, const char* text, const GmVec2& size, f32 available);

// The text as lines that each fit: `countFitting` tells how many characters
// from the start of a text fit on a line. A line breaks at the last space
// that fits (one long word where the line is full, at least one character a
// line), and the next line starts at a word. An empty text gives no line.
std::vector<std::string> OrqBreakLines(const std::string& text,
                                       const std::function<size_t(const char*)>& countFitting);
