// A 5 × 7 pixel font of our own for the menu picture's lettering (capitals, digits, ". - /").
#pragma once

namespace discmenu_art {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;

// The glyph's rows, top first, '#' for ink; null for a character the font lacks.
const char* const* Glyph(char c);

}  // namespace discmenu_art
