// Palettes and screen tints: reads the three palette files, keeps PalTable, its base copy and
// the colour roles, makes the Direct3D palette records, and computes the scene and overlay
// tints once a frame from the clouds, the sun glare, the g-load and the screen fade.
#include "gfx/palette.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/apppath.h"
#include "core/approx.h"
#include "core/debuglog.h"
#include "core/format.h"
#include "core/framestate.h"
#include "core/memory.h"
#include "core/viewcore.h"
#include "gfx/cockpitdraw.h"
#include "gfx/d3ddrv.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/renderopts.h"
#include "gfx/scenestate.h"
#include "gfx/skyramp.h"
#include "platform/plfile.h"

// Channels run from 0 to 63, not 255: TintCloudAdd limits its colour to 63 and the tint arithmetic
// multiplies an entry by 256 to get fixed point.
uint8_t PalTable[256][3];
uint8_t PalBase[256][3];
uint8_t PalRoles[8];
PaletteSet TerrainPalette, MapPalette, ObjectPalette;
// Points into the set itself, so the later PalettesLoad changes the colours seen here without
// moving the pointer.
const uint8_t *CurrentPalette4 = TerrainPalette.bgrx;
PalRec *TerrainPalRec;
PalRec *MapPalRec;
int32_t numPalCreates;
int32_t numPalDestroys;
ScreenTint SceneTint, OverlayTint;
PalEffectsState g_palEffects;
ScreenEffectFlags g_screenEffects = {};
ScreenColourOverride g_screenOverride;

// The cloud colour's palette entry, rewritten by every cloud contribution.
enum : int { PAL_CLOUD_ENTRY = 223, PAL_BASE_FIXED_ENTRY = 247 };

// Keeps the low 32 bits of a pointer to suit the %x log formats; the result serves the log lines
// and must not be turned back into a pointer.
static uint32_t LowPointer(const void *p) { return (uint32_t)(uintptr_t)p; }

// ---- palette files ----

static void PaletteFileRead(const char *name, PaletteSet *pal) {
    char path[PL_PATH_MAX];
    std::snprintf(path, sizeof path, "%ssimdata\\%s", AppPathText(), name);
    PaletteReadPcx(path, pal->rgb);  // logs "ERROR: Can't read ... for palette" itself
    PaletteRgbToBgrx(pal->rgb, pal->bgrx);
}

void PalettesLoad(void) {
    PaletteFileRead("TERPAL.PCX", &TerrainPalette);
    PaletteFileRead("MAPPAL.PCX", &MapPalette);
    PaletteFileRead("OBJPAL.PCX", &ObjectPalette);
}

void PalettesInit(void) { PalettesLoad(); }

// ---- palette records ----

void PalRgbToEntries(const uint8_t *rgb, uint8_t *entries, int n) {
    // Needs 3 * n bytes in and 4 * n bytes out: entry 2 reads bytes 6 to 8 and writes bytes 8 to
    // 11, the fourth being a zero flags byte.
    for (int i = 0; i < n; ++i) {
        entries[i * 4 + 0] = rgb[i * 3 + 0];
        entries[i * 4 + 1] = rgb[i * 3 + 1];
        entries[i * 4 + 2] = rgb[i * 3 + 2];
        entries[i * 4 + 3] = 0;
    }
}

// The caller owns the record and gives it back through PalDestroy_D3D. Null means the allocation
// failed; a Direct3D error is shown, but the record is still returned and counted.
PalRec *PalCreate_D3D(const uint8_t *rgb768) {
    PalRec *pal = static_cast<PalRec *>(MemAlloc(sizeof(PalRec)));
    if (!pal) return nullptr;
    pal->count = 256;
    std::memcpy(pal->rgb, rgb768, sizeof pal->rgb);
    pal->device = nullptr;
    SimLog(LOG_TEXCREATE, "\n1st few bytes: r= 0x%02x g= 0x%02x b= 0x%02x  r= 0x%02x g= 0x%02x b= 0x%02x\n", rgb768[0],
           rgb768[1], rgb768[2], rgb768[3], rgb768[4], rgb768[5]);
    uint8_t entries[1024];
    PalRgbToEntries(pal->rgb, entries, 256);
    int err = D3dPaletteObjectCreate(entries, &pal->device);
    if (err != 0) D3dErrorShow(err);
    SimLog(LOG_TEXCREATE, " PalCreate_D3D() palette struct \"pal\" = 0x%08X\n", LowPointer(pal));
    SimLog(LOG_TEXCREATE, " CreatePalette() returns pal->data = 0x%08X\n", LowPointer(pal->device));
    ++numPalCreates;
    return pal;
}

// Frees the device palette before the record that holds its pointer. The caller's own pointer is
// left dangling and has to be cleared there, as TerrainPalettesDestroy does.
int PalDestroy_D3D(PalRec *pal) {
    SimLog(LOG_TEXFREE, "  PalDestroy_D3D(pal= %x)\n", LowPointer(pal));
    if (!pal) return 1;
    if (pal->device) D3dPaletteObjectRelease(pal->device);
    MemFree(pal);
    ++numPalDestroys;
    return 0;
}

int PalSetAll_D3D(PalRec *pal, const uint8_t *rgb768) {
    SimLog(LOG_TEXCREATE, "PalSetAll_D3D(0x%08X)\n", LowPointer(pal));
    if (!pal) return 1;
    uint8_t entries[1024];
    PalRgbToEntries(rgb768, entries, 256);
    int err = D3dPaletteObjectSet(pal->device, entries);
    if (err != 0) D3dErrorShow(err);
    // The record's copy takes the new colours even when Direct3D reported an error.
    std::memcpy(pal->rgb, rgb768, sizeof pal->rgb);
    return 0;
}

int TerrainPalettesCreate(void) {
    SimLog(LOG_MODULE, "Creating terrain palettes\n");
    // Copies the colours, so PalettesLoad must have run before. A second call without
    // TerrainPalettesDestroy in between would overwrite the pointers and lose the first records.
    TerrainPalRec = PalCreate_D3D(TerrainPalette.rgb);
    MapPalRec = PalCreate_D3D(MapPalette.rgb);
    SimLog(LOG_TEXCREATE, "TERRAIN palette = %x\n", LowPointer(TerrainPalRec));
    SimLog(LOG_TEXCREATE, "MAP     palette = %x\n\n", LowPointer(MapPalRec));
    // On failure one of the two may still exist; TerrainPalettesDestroy tests each pointer, so it
    // can clear up a half-made pair.
    return TerrainPalRec && MapPalRec ? 0 : 1;
}

int TerrainPalettesDestroy(void) {
    SimLog(LOG_MODULE, "Destroying terrain palettes\n");
    SimLog(LOG_TEXCREATE, "TERRAIN palette = %x\n", LowPointer(TerrainPalRec));
    SimLog(LOG_TEXCREATE, "MAP     palette = %x\n\n", LowPointer(MapPalRec));
    if (MapPalRec) PalDestroy_D3D(MapPalRec);
    if (TerrainPalRec) PalDestroy_D3D(TerrainPalRec);
    MapPalRec = TerrainPalRec = nullptr;
    return 0;
}

// ---- PalTable ----

void PalRestoreBase(void) {
    std::memcpy(PalTable, PalBase, sizeof PalTable);
    // Has to follow the copy, which would otherwise put the base file's colour back into this
    // entry.
    PalTable[PAL_BASE_FIXED_ENTRY][0] = 46;
    PalTable[PAL_BASE_FIXED_ENTRY][1] = 40;
    PalTable[PAL_BASE_FIXED_ENTRY][2] = 36;
}

void PalEffectsReset(void) {
    // Elements 0 to 6 get entries 1 to 7; the sun's element is set afterwards and is the entry
    // TintSunGlareAdd reads.
    for (int i = 0; i < 7; ++i) PalRoles[i] = (uint8_t)(i + 1);
    PalRoles[PAL_ROLE_SUN] = 250;
}

void PalRoleColorsSet(void) {
    static const struct {
        int role;
        uint8_t r, g, b;
    } kRoles[] = {{1, 6, 16, 22}, {2, 0, 28, 0}, {3, 0, 40, 0}, {4, 44, 0, 0}, {6, 28, 18, 0}, {7, 40, 29, 0}};
    // Writes PalTable but not PalBase, so a later PalRestoreBase undoes these colours. A role with
    // index 0 is skipped, which keeps entry 0 for the negative g-load tint.
    for (const auto &c : kRoles) {
        uint8_t index = PalRoleIndex(c.role);
        if (index == 0) continue;
        PalTable[index][0] = c.r;
        PalTable[index][1] = c.g;
        PalTable[index][2] = c.b;
    }
}

void PalReapplyRequest(void) { SkyRebuildRequest(2); }

void ScreenClear(void) {
    if (g_driverVect.BufferClear) g_driverVect.BufferClear();
}

// ---- tints ----

void TintAddEntryColor(TintAccumulator *acc, uint32_t weight, int index) {
    // Adds the colour times its weight in 8.8 fixed point. A channel of 63 at weight 0x8000 adds
    // 8064; TintNormalise then divides by the total 0x8000 and gets 16128, which is 63 * 256.
    // Several contributions thus end as a weighted average.
    const uint8_t *c = PalTable[index & 0xFF];
    acc->red += (uint32_t)(((uint64_t)c[0] * 256 * weight) >> 16);
    acc->green += (uint32_t)(((uint64_t)c[1] * 256 * weight) >> 16);
    acc->blue += (uint32_t)(((uint64_t)c[2] * 256 * weight) >> 16);
    acc->total += weight;
    // The largest weight, not the sum, becomes the tint's alpha: weights 0x4000 and 0x8000 give
    // 0x8000.
    if (weight > acc->largest) acc->largest = weight;
    acc->changed = 1;
}

void TintNormalise(TintAccumulator *acc) {
    // Without contributions the colours are still zero from TintReset, and dividing by the total
    // would fail.
    if (acc->total == 0) return;
    // 64-bit so that several full-weight contributions cannot overflow the shifted sum.
    acc->red = (uint32_t)(((uint64_t)acc->red << 16) / acc->total);
    acc->green = (uint32_t)(((uint64_t)acc->green << 16) / acc->total);
    acc->blue = (uint32_t)(((uint64_t)acc->blue << 16) / acc->total);
}

void TintFadeApply(TintAccumulator *acc) {
    // Runs after TintNormalise, because the fade weight added to the total would otherwise dilute
    // the colours as well. It scales them towards black: fade 0x8000 turns 16128 into 8063, and
    // 0xFFFF gives black at full alpha.
    if (FadeLevel == 0) return;
    uint32_t fade = FadeLevel & 0xFFFF;
    acc->total += fade;
    if (fade > acc->largest) acc->largest = fade;
    acc->changed = 1;
    int32_t keep = 0xFFFF - (int32_t)fade;
    acc->red = (uint32_t)(((int64_t)(int32_t)acc->red * keep) >> 16);
    acc->green = (uint32_t)(((int64_t)(int32_t)acc->green * keep) >> 16);
    acc->blue = (uint32_t)(((int64_t)(int32_t)acc->blue * keep) >> 16);
}

static void TintCloudAdd(TintAccumulator *acc) {
    if (!g_renderOptions.clouds) return;
    const SceneSkyState &s = g_sceneSky;
    int32_t cloudAltitude = s.puffFieldNearer ? s.nearestPuffAltitude : s.cloudDeckAltitude;
    int64_t d = (int64_t)cloudAltitude - g_viewCore.eyeAltitude;
    if (d < 0) d = -d;
    if (s.puffFieldNearer) {
        // Distance counts only beyond 0xC000. With the eye 0x4000 below a puff at distance 0xE000,
        // d is 0x4000 + 0x2000 = 0x6000 and the weight below is 0xA000.
        int64_t extra = (int64_t)s.nearestPuffDistance - 0xC000;
        if (extra > 0) d += extra;
        if (d > INT32_MAX) return;  // the sum overflowed: no contribution
    }
    int64_t w = 0x10000 - d;
    // Cuts the tint off once d exceeds 0xF000, so faint weights add nothing.
    if (w < 0x1000) return;
    // The entry must be written before TintAddEntryColor reads it. A channel of 0.5 is stored as
    // 32; 1.0 gives 64 and is limited to 63.
    for (int i = 0; i < 3; ++i) {
        long v = std::lround(s.cloudColour[i] * 64.0f);
        PalTable[PAL_CLOUD_ENTRY][i] = (uint8_t)(v < 0 ? 0 : v > 63 ? 63 : v);
    }
    TintAddEntryColor(acc, (uint32_t)(w > 0xFFFF ? 0xFFFF : w), PAL_CLOUD_ENTRY);
}

static void TintSunGlareAdd(TintAccumulator *acc) {
    if (!g_screenEffects.sunGlare) return;
    uint32_t strength = g_sceneSky.glareStrength;
    if (strength == 0) return;
    // The weight shrinks as the factor grows: strength 0x8000 with factor 0x4000 gives 0x5FFF, and
    // factor 0xFFFF gives 0.
    uint32_t w = (uint32_t)(((uint64_t)strength * (0xFFFF - (g_skyState.sunLowFactor & 0xFFFF))) >> 16);
    TintAddEntryColor(acc, w, PalRoles[PAL_ROLE_SUN]);
}

static void TintGLoadAdd(TintAccumulator *acc) {
    if (ViewOutside) return;
    int32_t v = HudPlayerGLoad;
    if (v >= 0) {
        // With the option off, 10 lies inside the range that gives no tint, so the target is 0 and
        // a tint already showing dies away through the smoothing instead of vanishing at once.
        if (!g_screenEffects.redOut) v = 10;
        if (v > 100) v = 100;
        // Tinting starts above 60 on this side and below -54 on the other. A load of 80 leaves 20
        // and a target of 0x7800; -80 leaves -26 and a target of -0x9C00.
        v -= 60;
        if (v < 0) v = 0;
    } else {
        if (!g_screenEffects.blackOut) v = -10;
        if (v < -100) v = -100;
        v += 54;
        if (v >= 0) v = 0;
    }
    int32_t target = v * 0x600;
    // While paused or in the menu the smoothed value holds still, yet it is still added below, so
    // the tint stays as it was.
    if (!SimPaused && !InFlightMenuActive)
        g_palEffects.gLoadSmooth = ApproachByFrameTime(g_palEffects.gLoadSmooth, target, 2);
    int32_t s = g_palEffects.gLoadSmooth;
    if (s == 0) return;
    uint32_t magnitude = s > 0 ? (uint32_t)s : (uint32_t)-(int64_t)s;
    // Needed on the negative side: -46 * 0x600 is -70656, beyond the 16-bit weight range.
    if (magnitude > 0xFFFF) magnitude = 0xFFFF;
    TintAddEntryColor(acc, magnitude, s > 0 ? PalRoleIndex(4) : 0);
}

static void TintStore(const TintAccumulator &acc, ScreenTint *tint) {
    tint->alpha = acc.largest;
    tint->red = (int32_t)acc.red;
    tint->green = (int32_t)acc.green;
    tint->blue = (int32_t)acc.blue;
}

static void TintReset(TintAccumulator *acc) {
    // The changed flag is left alone on purpose: it must collect over both tints until
    // PalEffectUpdate reads it.
    acc->total = acc->largest = 0;
    acc->red = acc->green = acc->blue = 0;
}

static void TintsCompute(void) {
    TintAccumulator *acc = &g_palEffects.acc;
    TintReset(acc);
    TintCloudAdd(acc);
    TintNormalise(acc);
    TintFadeApply(acc);
    TintStore(*acc, &SceneTint);

    // Both tints share one accumulator, so the scene tint has to be stored before this reset. What
    // remains at the end is the overlay's largest weight, which PalEffectUpdate remembers.
    TintReset(acc);
    if (ViewOutside || g_driverSwitch.currentDriver == DRIVER_SOFTWARE) TintCloudAdd(acc);
    TintSunGlareAdd(acc);
    TintGLoadAdd(acc);
    TintNormalise(acc);
    TintFadeApply(acc);
    TintStore(*acc, &OverlayTint);
}

uint8_t paletteEffectRefresh;

void PalEffectUpdate(void) {
    PalEffectsState &e = g_palEffects;
    // The request is taken and cleared at once, so it forces one update and does not repeat in
    // later frames.
    const bool refresh = paletteEffectRefresh != 0;
    paletteEffectRefresh = 0;
    // Tested first so that opening or closing the menu recomputes the tints once, before the
    // skipping cases below can return.
    if (InFlightMenuActive != e.menuRemembered) {
        e.menuRemembered = InFlightMenuActive;
        SkyRebuildRequest(1);
    } else if (refresh) {
        // A jump of the eye: the tints are computed whatever the fade and the menu would skip.
    } else if (!WorldBehindScreens && InFlightMenuActive) {
        // Nothing is left to refresh behind the menu: the update that ran when it opened set
        // lastLargest to 0 at the end of this function.
        if (e.lastLargest == 0) return;
    } else if (FadeLevel == FadeTarget && !FlightActive) {
        return;
    }
    // Saved before TintsCompute replaces it, so a tint that has just ended still counts as a
    // change below.
    uint32_t remembered = e.lastLargest;
    e.acc.changed = 0;
    TintsCompute();
    e.lastLargest = e.acc.largest;
    SkyColorsUpdate();
    if (e.acc.changed || remembered != 0) {
        e.acc.changed = 0;
        if (InFlightMenuActive) e.lastLargest = 0;
    }
}
