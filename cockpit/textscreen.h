// Text-screen engine: the bytes its line style and path choice set for the drivers' text-screen
// routines (texture-font path, no shadow, the two cursor colour indices, sprite font).
#pragma once
#include <cstdint>

struct TextScreenDrawRec {
    uint8_t textureFont;      // 1: text-screen texts go through the texture font
    uint8_t noShadow;         // 1: no glyph shadow
    uint8_t cursorColour[2];  // colour indices of the frame's top and sides / bottom
    uint8_t spriteFont;       // 1: 2D texts are drawn as screen sprites
};
extern TextScreenDrawRec TextScreenDraw;
