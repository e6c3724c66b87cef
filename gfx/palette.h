// Palettes and screen tints: PalTable with its base copy and colour roles, the terrain, map
// and objects palettes read from their files, the palette records of the Direct3D set, and
// the per-frame scene and overlay tints (clouds, sun glare, g-load, fade).
#pragma once

#include <cstdint>

// The current palette: 256 entries of red, green, blue, 6 bits used (0 .. 63).
extern uint8_t PalTable[256][3];
// The base palette: all 0; PalRestoreBase copies it over PalTable.
extern uint8_t PalBase[256][3];

// Colour roles: PalTable indices read by the head-up display and the sky code. Bytes 0 .. 6
// are roles 1 .. 7, byte 7 the sun role.
enum : int { PAL_ROLE_SUN = 7 };
extern uint8_t PalRoles[8];
inline uint8_t PalRoleIndex(int role) { return PalRoles[role - 1]; }

// A palette read from a palette file: 256 triples of 8-bit red, green, blue, and the copy as
// 256 entries of blue, green, red and a fourth byte.
struct PaletteSet {
    uint8_t rgb[768];
    uint8_t bgrx[1024];
};
extern PaletteSet TerrainPalette, MapPalette, ObjectPalette;
// The current palette as the texel sampler reads it: 256 entries of blue, green, red and a
// fourth byte. The terrain palette's until a palette switch points it elsewhere.
extern const uint8_t *CurrentPalette4;

// A palette record of the Direct3D set: the colours and the device palette object.
struct PalRec {
    int32_t count;  // 256
    uint8_t rgb[768];
    void *device;   // the DirectDraw palette ("pal->data")
};
extern PalRec *TerrainPalRec;
extern PalRec *MapPalRec;
extern int32_t numPalCreates;
extern int32_t numPalDestroys;

// A screen tint: alpha 0 .. 0xFFFF (0: not drawn), channels as 6-bit values times 256.
struct ScreenTint {
    uint32_t alpha;
    int32_t red, green, blue;
};
extern ScreenTint SceneTint, OverlayTint;

// The working state of one tint computation.
struct TintAccumulator {
    uint32_t total;
    uint32_t largest;
    uint32_t red, green, blue;
    uint8_t changed;  // a contribution was made since the last check
};

// State the tint update keeps between frames.
struct PalEffectsState {
    TintAccumulator acc;
    int32_t gLoadSmooth;     // the smoothed g-load weight
    uint8_t menuRemembered;  // InFlightMenuActive at the last update
    uint32_t lastLargest;    // the largest weight of the last computation
};
extern PalEffectsState g_palEffects;

// The three screen-effect switches the tints test; the settings apply sets them.
struct ScreenEffectFlags {
    uint8_t blackOut;
    uint8_t redOut;
    uint8_t sunGlare;
};
extern ScreenEffectFlags g_screenEffects;

// The screen colour override of the screen engine and the panels: while on, panel fills other
// than menu colour 1 use the override colour. The sky rebuild resets it unless locked.
struct ScreenColourOverride {
    uint8_t lock;
    uint8_t on;
    uint32_t colour;     // packed 0xRRGGBBAA
    uint8_t indices[3];
};
extern ScreenColourOverride g_screenOverride;

// Simulator start: reads the palette files.
void PalettesInit(void);
// Reads "TERPAL.PCX", "MAPPAL.PCX" and "OBJPAL.PCX" from the data folder; a file that cannot be
// read leaves its palette as it was.
void PalettesLoad(void);
// The shared TERRAIN and MAP records: 0, or 1 when either is null. Destroy returns 0.
int TerrainPalettesCreate(void);
int TerrainPalettesDestroy(void);
// Palette records of the Direct3D set.
PalRec *PalCreate_D3D(const uint8_t *rgb768);
int PalDestroy_D3D(PalRec *pal);
int PalSetAll_D3D(PalRec *pal, const uint8_t *rgb768);
// n triples into 4-byte entries red, green, blue, flags 0.
void PalRgbToEntries(const uint8_t *rgb, uint8_t *entries, int n);

void PalRestoreBase(void);
// Resets the colour roles (1 .. 7 to indices 1 .. 7, the sun role to 250).
void PalEffectsReset(void);
void PalRoleColorsSet(void);
// Asks for the palette colours to be rebuilt soon (after a driver or mode change).
void PalReapplyRequest(void);
// The renderer's and the menus' screen clear: the driver's BufferClear.
void ScreenClear(void);
// Once a frame: both tints, then the sky colour update.
void PalEffectUpdate(void);
// Raised by the region window after a jump of the eye: the next PalEffectUpdate recomputes
// the tints even where it would skip them, and clears it.
extern uint8_t paletteEffectRefresh;

// The tint steps, each on one accumulator.
void TintAddEntryColor(TintAccumulator *acc, uint32_t weight, int index);
void TintNormalise(TintAccumulator *acc);
void TintFadeApply(TintAccumulator *acc);
