// 2D text and number output: the shared 2D text state, and the entries that place texts and
// numbers on the screen through the driver's text slot.
#pragma once
#include <cstdint>

struct G2dTextStateRec {
    uint8_t font;             // bitmap font 0, 1, 2 (A, B, C)
    uint8_t colourIndex;      // palette index of 2D drawing with the software target
    uint8_t backgroundIndex;  // 0xFF: transparent
    uint8_t shadow;           // non-zero: one-pixel shadow right and below
    uint8_t charLimit;        // 0: none
    uint8_t keepZeros;
    uint8_t minus;
    uint8_t WatchHexMode;
    uint32_t colour2d;        // 565 pixel value of the hardware drivers' 2D operations
    int32_t windowOriginX, windowOriginY;
    int32_t textRowTop, textRowBottom;
    uint8_t Draw2dViaDriver;
    int32_t rightMargin;      // right text margin of the display mode (character width value)
};
extern G2dTextStateRec G2dTextState;
