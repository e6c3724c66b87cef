// Sky and horizon colour ramps: each tint update refreshes the sun and haze factors, rebuilds
// the grey ramp and the role colours once every 8 game seconds (or when asked), and
// recomputes the sun colour and the sky, horizon and band-240 ramps.
#include "gfx/skyramp.h"

#include "core/approx.h"
#include "core/framestate.h"
#include "core/viewcore.h"
#include "gfx/cockpitdraw.h"
#include "gfx/drvvect.h"
#include "gfx/gfxhooks.h"
#include "gfx/palentry.h"
#include "gfx/palette.h"
#include "gfx/scenestate.h"

// clang-format off
uint8_t SkyStopTable[SKY_STOP_TABLE_BYTES] = {
    // haze, sky top by altitude, sky top by day (first triple: the altitude result)
    176, 176, 176,   0, 0, 0,   0, 0, 0,
     16, 16, 16,   152, 184, 224,   0, 0, 0,
    // sky middle (none), horizon, sunset
    255, 255, 255,   176, 176, 176,   254, 200, 100,
     50, 0, 50,   28, 32, 44,   254, 254, 254,
    // grey first, middle (none), last
    8, 8, 8,   255, 255, 255,   176, 176, 176,
    8, 8, 8,   255, 255, 255,   52, 52, 52,
    // band 240 first, middle (none), last
    176, 176, 176,   255, 255, 255,   176, 176, 176,
    0, 4, 8,   255, 255, 255,   24, 36, 44,
    // fog sunset
    255, 176, 144,   0, 0, 0,   0, 0, 0,
    0, 0, 0,   0, 0, 0,   0, 0, 0,
};
// clang-format on

SkyStateRec g_skyState;

// A twelfth of the 65536 units of a full turn, rounded down, so a band spans about 30 degrees of
// sun angle.
enum : uint32_t { SKY_BAND = 0x1555 };

// The count goes into a signed byte, so frames must lie in 1 to 127. A request of 1 makes the next
// update rebuild, and a new request replaces one still running.
void SkyRebuildRequest(int frames) { g_skyState.countdown = (int8_t)frames; }

// Factor 0 gives the second triple exactly and 0xFFFF the first. Example: the horizon red, 176
// over 28, at f = 0x8000 gives 28 + 74 = 102.
void ColorPairLerp(int stop, uint32_t f, int out[3]) {
    for (int i = 0; i < 3; ++i) {
        int32_t first = SkyStopTable[stop + i], second = SkyStopTable[stop + SKY_STOP_SECOND + i];
        // Rounded to nearest: add a half before the (flooring) shift.
        out[i] = second + (int32_t)(((int64_t)(first - second) * (int64_t)f + 0x8000) >> 16);
    }
}

static bool StopIsNone(int stop) {
    return SkyStopTable[stop] == 0xFF && SkyStopTable[stop + 1] == 0xFF && SkyStopTable[stop + 2] == 0xFF;
}

// ---- factors ----

static void SunViewAngleUpdate(void) {
    SkyStateRec &s = g_skyState;
    const SceneSkyState &sky = g_sceneSky;
    // Both vectors have a zero y, so only the heading counts: looking up or down does not change
    // the angle by itself.
    int16_t sun[3] = {(int16_t)-sky.sunDirX, 0, sky.sunDirZ};
    int16_t view[3] = {(int16_t)g_viewCore.viewMatrix[2], 0, (int16_t)g_viewCore.viewMatrix[8]};
    int32_t a = VecAngleBetweenFixed(sun, view);
    s.sunViewAngle = (uint32_t)((int64_t)a * 65536 / 28801);
    // Falls from full when facing the sun to almost nothing when facing away: angle 16384, a
    // quarter turn, gives 32768. Angle 0 needs its own case because 65536 masked to 16 bits would
    // be 0.
    s.towardSun = s.sunViewAngle == 0 ? 0xFFFF : (65536 - 2 * s.sunViewAngle) & 0xFFFF;
    s.scaledSunLow = sky.sunLowLevel << 9;
}

static void HazeAmountUpdate(void) {
    uint32_t h = (uint32_t)(((uint64_t)(g_sceneSky.fogWord >> 13) * 138) >> 8);
    // The cap comes before the scaling, so hazeScale still thins the densest haze. A fogWord of
    // 0x1000000 gives 2048 x 138 / 256 = 1104, and a hazeScale of 0x8000 halves that to 552.
    if (h > 0xFFFF) h = 0xFFFF;
    g_skyState.hazeAmount = (uint32_t)(((uint64_t)h * g_sceneSky.hazeScale) >> 16);
}

static uint32_t SunLowFactor(void) {
    uint64_t x = g_sceneSky.sunLowLevel;
    // The cube keeps the factor at 0 up to level 25, and the shifts make it move in steps of 512.
    // Level 80 gives 31 x 512 = 15872, level 127 gives 64000, and from 128 on the cap holds it at
    // 0xFFFF.
    uint64_t c = (x * x * x) >> 14;
    uint64_t f = c << 9;
    return (uint32_t)(f > 0xFFFF ? 0xFFFF : f);
}

static uint32_t Square16(uint32_t v) { return (uint32_t)(((uint64_t)v * v) >> 16); }

// ---- channel steps ----

// c towards the haze colour by the haze amount, on channels shifted left 7, rounded.
static void HazeApply(int c[3]) {
    int h[3];
    // The haze colour itself darkens with daylight, so the same haze amount pulls towards a
    // near-black at night.
    ColorPairLerp(SKY_STOP_HAZE, g_sceneSky.daylight, h);
    for (int i = 0; i < 3; ++i) {
        int64_t cc = (int64_t)c[i] << 7, hh = (int64_t)h[i] << 7;
        int64_t r = cc + (((hh - cc) * (int64_t)g_skyState.hazeAmount) >> 16);
        c[i] = (int)((r + 64) >> 7);
    }
}

// c towards the sunset colour by p and the toward-sun factor, shifted left 7, truncated.
static void SunsetTint(int c[3], uint32_t p) {
    for (int i = 0; i < 3; ++i) {
        // Takes the sunset stop's full-factor triple directly, whatever the daylight. With p and
        // towardSun both 0x8000, a red of 176 moves a quarter of the way to 254 and ends at 195.
        int64_t cc = (int64_t)c[i] << 7, ss = (int64_t)SkyStopTable[SKY_STOP_SUNSET + i] << 7;
        int64_t d = ((ss - cc) * (int64_t)p) >> 16;
        d = (d * (int64_t)g_skyState.towardSun) >> 16;
        c[i] = (int)((cc + d) >> 7);
    }
}

static PalRampColor RampColour(const int c[3]) { return {(int16_t)c[0], (int16_t)c[1], (int16_t)c[2]}; }
// Interpolated channels stay within 0 to 255, so a first channel of -1 cannot be mistaken for a
// real colour.
static const PalRampColor kNoMiddle = {-1, 0, 0};

// ---- ramps ----

static void SunColorUpdate(void) {
    g_skyState.sunLowFactor = SunLowFactor();
    // Three quarters of the factor, at most 49152, so the sun never takes the full sunset colour:
    // at 64000 its blue falls from 254 to 141, not to 100.
    uint32_t f = g_skyState.sunLowFactor - g_skyState.sunLowFactor / 4;
    int c[3];
    ColorPairLerp(SKY_STOP_SUNSET, f, c);
    HazeApply(c);
    // Palette entries hold a quarter of the 8-bit channel; HorizonRampBuild multiplies by 4 when
    // it reads one back.
    PalEntrySet(PalRoles[PAL_ROLE_SUN], c[0] >> 2, c[1] >> 2, c[2] >> 2);
}

static void SkyRampBuild(void) {
    const SceneSkyState &sky = g_sceneSky;
    int64_t a = (int64_t)g_viewCore.eyeAltitude >> 10;
    a = a < 0 ? 0 : a > 0xFFFF ? 0xFFFF : a;
    int zenith[3];
    ColorPairLerp(SKY_STOP_TOP_ALT, (uint32_t)a, zenith);
    // The altitude result becomes the full-daylight triple of the next stop, so whatever was in
    // those three table bytes is overwritten on each update. Halfway up the range the colour is
    // (76, 92, 112), and half daylight then brings it to (38, 46, 56).
    for (int i = 0; i < 3; ++i) SkyStopTable[SKY_STOP_TOP_DAY + i] = (uint8_t)zenith[i];
    ColorPairLerp(SKY_STOP_TOP_DAY, sky.daylight, zenith);
    HazeApply(zenith);
    PalRampColor middle = kNoMiddle;
    if (!StopIsNone(SKY_STOP_MIDDLE)) {
        int m[3];
        ColorPairLerp(SKY_STOP_MIDDLE, sky.daylight, m);
        middle = RampColour(m);
    }
    int horizon[3];
    ColorPairLerp(SKY_STOP_HORIZON, sky.daylightSquare, horizon);
    HazeApply(horizon);
    PalRampBuild(10, 10, 1, 48, RampColour(horizon), middle, RampColour(zenith));
}

static void HorizonRampBuild(uint32_t p) {
    // Starts from a colour the sky ramp has just put into PalTable, so SkyRampBuild must run first
    // or the two ramps would not meet.
    int first[3] = {PalTable[54][0] * 4, PalTable[54][1] * 4, PalTable[54][2] * 4};
    int last[3];
    ColorPairLerp(SKY_STOP_HORIZON, g_sceneSky.daylightSquare, last);
    // The tint goes on before the haze, so thick haze also hides the sunset glow.
    SunsetTint(last, p);
    HazeApply(last);
    PalRampBuild(6, 6, 1, 58, RampColour(last), kNoMiddle, RampColour(first));
}

static void Ramp240Build(void) {
    uint32_t f = g_sceneSky.daylightSquare < 0x3000 ? 0 : g_sceneSky.daylightSquare;
    uint32_t q = g_skyState.sunLowFactor < 0xF000 ? g_skyState.sunLowFactor : 0xF000;
    // Three squarings make the eighth power, so this band reddens only when the sun factor is
    // high: 0x8000 gives 256, and the cap of 0xF000 gives 39106.
    q = Square16(Square16(Square16(q)));
    int first[3], last[3];
    ColorPairLerp(SKY_STOP_B240_FIRST, f, first);
    ColorPairLerp(SKY_STOP_B240_LAST, f, last);
    SunsetTint(last, q);
    PalRampBuild(4, 4, 1, 240, RampColour(last), kNoMiddle, RampColour(first));
}

static void SkyRampsUpdate(void) {
    // The fourth power, gentler than band 240's eighth: 0x8000 gives 4096 and 64000 gives 59604.
    uint32_t p = Square16(Square16(g_skyState.sunLowFactor));
    g_skyState.sunsetStrength = p;
    SkyRampBuild();
    HorizonRampBuild(p);
    Ramp240Build();
}

static void GreyRampBuild(void) {
    uint32_t f = g_sceneSky.daylightSquare;
    int first[3], last[3];
    ColorPairLerp(SKY_STOP_GREY_FIRST, f, first);
    ColorPairLerp(SKY_STOP_GREY_LAST, f, last);
    SunsetTint(last, 0);
    PalRampBuild(32, 32, 1, 16, RampColour(last), kNoMiddle, RampColour(first));
}

static void ScreenOverrideDefaults(void) {
    ScreenColourOverride &o = g_screenOverride;
    // While the lock is set, a rebuild leaves the override as its holder set it.
    if (o.lock) return;
    o.on = 0;
    o.colour = SCREEN_OVERRIDE_DEFAULT_COLOUR;
    o.indices[0] = 41;
    o.indices[1] = 29;
    o.indices[2] = 44;
}

static void SkyRebuild(void) {
    if (g_gfxHooks.SceneGroundHeightBlendStep) g_gfxHooks.SceneGroundHeightBlendStep();
    GreyRampBuild();
    PalRoleColorsSet();
    if (g_gfxHooks.HudColourUpdate) g_gfxHooks.HudColourUpdate();
    ScreenOverrideDefaults();
    if (g_driverVect.LightColorUpdate) g_driverVect.LightColorUpdate();
}

// Decides whether this update rebuilds the palette.
static bool SkyRebuildDue(void) {
    SkyStateRec &s = g_skyState;
    // A running request comes before the other checks, and only the step from 1 to 0 rebuilds.
    if (s.countdown > 0) return --s.countdown == 0;
    bool menuCase = InFlightMenuActive && WorldBehindScreens && InFlightMenuPage == 'G';
    if (menuCase || g_sceneSky.sunLowLevel >= 80) {
        if (menuCase || s.sunViewAngle > s.band + SKY_BAND || s.sunViewAngle < s.band) {
            // Rounds down to the start of the band: 12000 becomes 10922, which is 2 x 5461.
            s.band = s.sunViewAngle - s.sunViewAngle % SKY_BAND;
            return false;
        }
    }
    if (FastTimeActive) return true;
    // Any other second clears the mark, which rearms the next multiple of 8.
    if (TimeOfDaySeconds % 8 != 0) {
        s.countdown = 0;
        return false;
    }
    if (s.countdown & 0x80) return false;
    // Many updates can fall within one second, and the mark lets only the first rebuild. The byte
    // turns negative, so the countdown test above does not take it for a request.
    s.countdown = (int8_t)(s.countdown | 0x80);
    return true;
}

// The angle and haze come first because the rebuild decision and the colour steps read them.
void SkyColorsUpdate(void) {
    SunViewAngleUpdate();
    HazeAmountUpdate();
    if (g_gfxHooks.SkyFogColorByTime) g_gfxHooks.SkyFogColorByTime();
    if (SkyRebuildDue()) SkyRebuild();
    // Must precede SkyRampsUpdate, which reads the sunLowFactor set here.
    SunColorUpdate();
    SkyRampsUpdate();
}
