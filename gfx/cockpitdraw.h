// Cockpit values the drivers and the palette code read, written by the cockpit: the avionics
// page byte, the inputs of the head-up display colour (the player's g-load and the outside-view
// byte), the text-screen draw bytes and the map-view flags.
#pragma once
#include <cstdint>

// 1 while the avionics pages draw into a display texture; the frame-buffer preparation clears it.
extern uint8_t AvionicsPageByte;

// The player's g-load word of the head-up display (tenths of g, negative for positive g: level
// flight reads -10) and the outside-view byte of the view keys (1 while the view is outside
// the cockpit).
extern int32_t HudPlayerGLoad;
extern uint8_t ViewOutside;

// The palette ramp of the head-up display's colour index: the lowest entry, the highest at
// 16-bit pixel depth and at the other depths, and the normal and warning text indices.
struct HudPaletteRampRec {
    uint8_t lowest;
    uint8_t highest16;
    uint8_t highestOther;
    uint8_t normalText;
    uint8_t warningText;
};
extern const HudPaletteRampRec HudPaletteRamp;

// The bytes the text-screen engine's line style and path choice set for the drivers'
// text-screen routines.
struct TextScreenDrawRec {
    uint8_t textureFont;      // 1: text-screen texts go through the texture font
    uint8_t noShadow;         // 1: no glyph shadow
    uint8_t cursorColour[2];  // colour indices of the frame's top and sides / bottom
    uint8_t spriteFont;       // 1: 2D texts are drawn as screen sprites
};
extern TextScreenDrawRec TextScreenDraw;

// The map-view bytes the view keys set: the first two decide whether geo textures take the map
// palette record, the third whether the mission's area outlines are drawn.
struct MapViewFlagsRec {
    uint8_t mapView;      // non-zero while the map view is shown
    uint8_t mapTextures;  // toggled by a key while in the map view
    uint8_t mapDetail;    // the map-detail toggle, a key while in the map view
};
extern MapViewFlagsRec MapViewFlags;
