// Sky and horizon colour ramps: keeps the sky, horizon, grey and band-240 entries of PalTable
// and the sun's entry in step with the time of day, the eye altitude, the haze and the sun,
// with a full rebuild on a schedule. Owns the stop table and the schedule.
#pragma once
#include <cstdint>

// The stop table: groups of three stops; a stop's first triple (full factor) and its second
// triple (factor 0) lie 9 bytes apart. A middle stop whose first triple is (255, 255, 255)
// stands for no middle colour. The scenery editor may change it through this layout.
enum : int {
    SKY_STOP_HAZE = 0,
    SKY_STOP_TOP_ALT = 3,
    SKY_STOP_TOP_DAY = 6,
    SKY_STOP_MIDDLE = 18,
    SKY_STOP_HORIZON = 21,
    SKY_STOP_SUNSET = 24,
    SKY_STOP_GREY_FIRST = 36,
    SKY_STOP_GREY_MIDDLE = 39,
    SKY_STOP_GREY_LAST = 42,
    SKY_STOP_B240_FIRST = 54,
    SKY_STOP_B240_MIDDLE = 57,
    SKY_STOP_B240_LAST = 60,
    SKY_STOP_FOG_SUNSET = 72,
    SKY_STOP_SECOND = 9,  // offset of a stop's second triple
    SKY_STOP_TABLE_BYTES = 90,
};
extern uint8_t SkyStopTable[SKY_STOP_TABLE_BYTES];

// The factors of the last update and the rebuild schedule.
struct SkyStateRec {
    uint32_t sunViewAngle;   // 1/65536 turn, below 32768
    uint32_t towardSun;      // 0xFFFF looking at the sun
    uint32_t scaledSunLow;   // sun-low level << 9
    uint32_t hazeAmount;
    uint32_t sunLowFactor;   // 0 .. 64000
    uint32_t sunsetStrength; // the sun-low factor's 4th power as a 16-bit fraction
    int8_t countdown;        // 0 idle, > 0 frames to a rebuild, bit 0x80: this 8-second slot rebuilt
    uint32_t band;           // sun-angle band, a multiple of 0x1555
};
extern SkyStateRec g_skyState;

// The colour the sky code gives the screen colour override by default (packed 0xRRGGBBAA).
enum : uint32_t { SCREEN_OVERRIDE_DEFAULT_COLOUR = 0xC8C8C8FFu };

// Requests a full rebuild in `frames` updates.
void SkyRebuildRequest(int frames);
// The stop at `stop` interpolated by f (0 .. 0xFFFF): second + (first - second) x f / 65536.
void ColorPairLerp(int stop, uint32_t f, int out[3]);
// Called by PalEffectUpdate after the two tints.
void SkyColorsUpdate(void);
