// Sky bands, sun and moon, glare, lens flare and stars. The bands are quads in the sky frame
// (the view rotation without heading) handed to the view-space polygon clipper; the sprites go
// through the far-scene sprite routine with the globe's view matrix; the stars are points of
// the driver's point slot.
#include "render/sky.h"

#include "cockpit/views.h"
#include "core/angles.h"
#include "core/approx.h"
#include "core/viewcore.h"
#include "gfx/clip.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dpoly.h"
#include "gfx/g2dtext.h"
#include "gfx/glide2d.h"
#include "gfx/palette.h"
#include "gfx/polydraw.h"
#include "gfx/project.h"
#include "gfx/scenestate.h"
#include "gfx/tfdfont.h"
#include "gfx/vertexlists.h"
#include "gfx/viewparams.h"
#include "render/billboards.h"
#include "render/clipper.h"
#include "render/earth.h"
#include "render/modelface.h"
#include "render/scene.h"
#include "render/sprites.h"
#include "render/workvert.h"
#include "render/worldrender.h"
#include "world/placement.h"

// Paints the far background of one frame from the eye altitude and the daylight level. SkyDraw
// scales the band tables, draws the upper bands, the stars if it is dark enough, the sun and moon,
// and last the lower bands; at space altitude it draws only black and stars. g_skyFrame carries
// the pass, the current band and the sun's direction between these steps. The sun step also
// decides the glare strength and whether a lens flare is wanted, so LensFlareDraw depends on
// SkyDraw having run first in the frame. Many colours travel through shared globals such as the
// current colour index, which makes the order of calls matter.
SceneLightVectorRec g_sceneLightVector = {{0, -16384, 0}, {0.0f, -1.0f, 0.0f}};
SkyFrameStateRec g_skyFrame;
StarRecord g_stars[STAR_CAPACITY];
int32_t g_starCount;
static uint8_t s_starFieldBuilt;

// BAND_FIXED in a colour field becomes index 0xFF in SkyBandPass, which SkyFixColour then replaces
// with the pass's fixed colour. In the height field the same value ends the table.
enum : uint16_t { BAND_END = 0xFFFF, BAND_FIXED = 0xFFFF };
enum : int32_t {
    SKY_EDGE = 8192,
    SKY_HALF_WIDTH = 16384,
    SKY_UPPER_BASE = 0x30,
    SKY_LOWER_BASE = 0xF0,
    SKY_ALTITUDE_TERM_MAX = 0x4000000,
    LOWER_DAY_LEVEL = 24576,
    STARS_DAYLIGHT_LIMIT = 0xC000,
    VIEW_STEEP_DOWN = 3,
    GLARE_MAX = 0xA000,
    GLARE_MIN = 0x1000,
    FLARE_MIN = 0x1000,
    SUN_LOW_LIMIT = -0x200,
    BODY_HIDDEN_HEIGHT = -0x20000,  // 2^28 units
    FLARE_TARGET_Z = 0x7000000,
    SUN_TEXTURE = 0x20,
    MOON_TEXTURE = 0x1E,
    SKY_TEXTURE_LIBRARY = 2,
};

// Not const, because SkyDraw rewrites the heights of the first two bands from the daylight level
// each time it draws bands. The heights set here hold only until then.
SkyBandEntry SkyUpperTable[4] = {{1792, 0, 0, 0}, {640, 0, 6, 0}, {0, 10, 15, 0}, {BAND_END, 0, 0, 0}};
static const SkyBandEntry kLowerDay[4] = {{512, 0, 0, 0}, {160, 0, 1, 0}, {0, 1, 3, 0}, {BAND_END, 0, 0, 0}};
static const SkyBandEntry kLowerNight[4] = {{512, 0, 0, 0}, {64, 0, 1, 0}, {0, 1, 3, 0}, {BAND_END, 0, 0, 0}};
static const SkyBandEntry kHighUpper[2] = {{0, BAND_FIXED, BAND_FIXED, 0}, {BAND_END, 0, 0, 0}};
static const SkyBandEntry kHighLower[10] = {
    {0, BAND_FIXED, BAND_FIXED, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 6, 0, 0},
    {10, 15, 0, 0}, {1792, 0, 0, 0}, {640, 0, 6, 0}, {0, 10, 15, 0}, {BAND_END, 0, 0, 0}};
// SkyDraw picks the day or night table before any band is drawn. SkyGroundColourFix reads its
// first entry even when SkyBandPass is using kHighLower.
static const SkyBandEntry *s_lowerTable = kLowerDay;

// The index is the step number along the flare line. A radius of -1 leaves a gap at that step, as
// at 4 and 10.
const FlareElement LensFlareTable[15] = {
    {6, 12, 0xC0FFFFFF, 12},  {12, 16, 0xC0FFFFFF, 12}, {18, 10, 0xC0FFFFFF, 12},
    {22, 14, 0xC0FFFFFF, 13}, {-1, 13, 0xC0FFFFFF, 13}, {32, 12, 0xC0FFFFFF, 12},
    {10, 16, 0xC0FFFFFF, 13}, {76, 11, 0xFFFFFFFF, 13}, {14, 8, 0xC0FFFFFF, 12},
    {24, 13, 0xC0FFFFFF, 13}, {-1, 12, 0xC0FFFFFF, 12}, {48, 13, 0xC0FFFFFF, 13},
    {20, 8, 0xC0FFFFFF, 12},  {32, 10, 0xC0FFFFFF, 12}, {112, 18, 0xC0FFFFFF, 11},
};

// The quad in the sky frame: four corners of x, y, z and colour index.
struct SkyQuad {
    int32_t c[4][4];
};
// Corners 0 and 1 are the edge being placed, corners 2 and 3 the edge of the band before. The quad
// keeps its heights from one band to the next, so neighbouring bands share an edge and leave no
// gap.
static SkyQuad s_bandQuad = {{{-SKY_HALF_WIDTH, 0, SKY_EDGE, 0},
                              {SKY_HALF_WIDTH, 0, SKY_EDGE, 0},
                              {SKY_HALF_WIDTH, 0, SKY_EDGE, 0},
                              {-SKY_HALF_WIDTH, 0, SKY_EDGE, 0}}};
// A level lid reaching from behind the eye to in front of it. Its height and colour are filled in
// before each use.
static SkyQuad s_capQuad = {{{-SKY_HALF_WIDTH, 0, -SKY_EDGE, 0},
                             {SKY_HALF_WIDTH, 0, -SKY_EDGE, 0},
                             {SKY_HALF_WIDTH, 0, SKY_EDGE, 0},
                             {-SKY_HALF_WIDTH, 0, SKY_EDGE, 0}}};

// A scripted camera sequence is running: the bands are drawn as from the ground.
static bool SkySpecialCameraMode(void) { return CameraSelectors.viewSequence > 0; }
static bool ViewSteeplyDown(void) { return ViewSectorBytes.SkyBand >= VIEW_STEEP_DOWN; }
static uint8_t &CurrentColourIndex(void) { return G2dTextState.colourIndex; }

// --- bands --------------------------------------------------------------------------------

static void SkyColourFix(void)
{
    CurrentColourIndex() = SKY_UPPER_BASE;
    if (g_skyFrame.skyColour != SKY_UPPER_BASE) {
        g_skyFrame.skyColour = SKY_UPPER_BASE;
        HourShadeApply();
    }
}

static void SkyGroundColourFix(void) { CurrentColourIndex() = (uint8_t)(SKY_LOWER_BASE + s_lowerTable[0].colourA); }

// Index 0xFF means "not chosen yet"; any other index passes through unchanged. upperPass must
// therefore be set before a band is drawn.
static void SkyFixColour(void)
{
    if (CurrentColourIndex() != 0xFF) return;
    if (g_skyFrame.upperPass) SkyColourFix();
    else SkyGroundColourFix();
}

// Each corner times the sky frame into the first four raster vertices.
static void SkyQuadTransform(const SkyQuad &q)
{
    const int32_t *m = g_viewParams.horizonMatrixFix32.e;
    RasterVertexList *list = g_rasterLists.current;
    for (int i = 0; i < 4; ++i) {
        int64_t x = q.c[i][0], y = q.c[i][1], z = q.c[i][2];
        RasterVertex &v = list->v[i];
        v.x = (int32_t)((x * m[0] + y * m[3] + z * m[6]) >> 6);
        v.y = (int32_t)((x * m[1] + y * m[4] + z * m[7]) >> 6);
        v.z = (int32_t)((x * m[2] + y * m[5] + z * m[8]) >> 6);
        v.shade = q.c[i][3] << 16;
    }
    list->count = 4;
}

static void SkyQuadDraw(const SkyQuad &q, bool shaded)
{
    SkyQuadTransform(q);
    g_polyPipe.gouraud = shaded ? 1 : 0;
    G2dPolyClipDrawFlat();
    // Cleared again so that polygons drawn later do not inherit the shading.
    g_polyPipe.gouraud = 0;
}

// The horizon's dip below the eye's level in the sky frame, deeper as the eye climbs.
static int32_t SkyHorizonDip(void)
{
    int64_t p = -(int64_t)g_viewCore.eyeAltitude * 208;
    return (int32_t)((p + (1 << 20)) >> 21);
}

// The old edge has to be copied to corners 2 and 3 before corners 0 and 1 are overwritten. The old
// edge takes the current colour index and the new one secondColour, so the band blends from the
// first to the second.
static void SkyBandQuadBuild(int32_t edge)
{
    SkyQuad &q = s_bandQuad;
    int32_t y = SkyHorizonDip() + edge;
    q.c[2][1] = q.c[1][1];
    q.c[3][1] = q.c[0][1];
    q.c[2][3] = q.c[3][3] = CurrentColourIndex();
    q.c[0][1] = q.c[1][1] = y;
    q.c[0][3] = q.c[1][3] = (int32_t)(g_skyFrame.secondColour & 0xFF);
}

static void SkyBandDraw(uint32_t a, uint32_t b, int32_t edge)
{
    CurrentColourIndex() = (uint8_t)a;
    g_skyFrame.secondColour = b;
    SkyFixColour();
    SkyBandQuadBuild(edge);
    bool first = g_skyFrame.bandIndex == 0;
    // The first lower band is not drawn, but this return must stay after the quad is built: the
    // next band starts from the edge left there.
    if (first && !g_skyFrame.upperPass) return;
    SkyQuadDraw(s_bandQuad, !first);
}

// Walks the bands from the far edge towards the horizon, downwards in the upper pass and upwards
// in the lower one. The upper pass ends with the lid overhead in the fixed sky colour.
static void SkyBandPass(int maxBands, uint32_t base, int32_t startEdge)
{
    SkyFrameStateRec &s = g_skyFrame;
    s.bandIndex = 0;
    s_bandQuad.c[0][1] = s_bandQuad.c[1][1] = startEdge;
    s_bandQuad.c[0][3] = s_bandQuad.c[1][3] = SKY_UPPER_BASE;
    const SkyBandEntry *table;
    if (g_viewCore.eyeAltitude > HIGH_SKY_ALTITUDE) table = s.upperPass ? kHighUpper : kHighLower;
    else table = s.upperPass ? SkyUpperTable : s_lowerTable;
    uint32_t scale = s.upperPass ? s.upperScale : s.lowerScale;
    s.bandsRemaining = (int8_t)maxBands;
    for (const SkyBandEntry *e = table; e->height != BAND_END; ++e) {
        if (--s.bandsRemaining < 0) break;
        // If the band limit is reached, the last allowed band is stretched to the horizon. With
        // limits of 16 and 12 the present tables end before that. The result must fit 16 signed
        // bits: height 1792 at the largest lower scale, 4352, gives 30464, just below the limit of
        // 32767.
        int32_t edge = s.bandsRemaining == 0 ? 0 : (int16_t)((e->height * scale) >> 8);
        if (!s.upperPass) edge = -edge;
        uint32_t a = e->colourA == BAND_FIXED ? 0xFF : e->colourA + base;
        uint32_t b = e->colourB == BAND_FIXED ? 0xFF : e->colourB + base;
        SkyBandDraw(a, b, edge);
        s.bandIndex++;
    }
    // Marks the colour as not chosen, so the lid below gets the fixed sky colour instead of the
    // last band's.
    CurrentColourIndex() = 0xFF;
    if (!s.upperPass) return;
    SkyFixColour();
    for (auto &c : s_capQuad.c) {
        c[1] = SKY_EDGE;
        c[3] = CurrentColourIndex();
    }
    SkyQuadDraw(s_capQuad, false);
}

// Covers the view rectangle with palette entry 0.
void SkyFillBlack(void)
{
    const ViewParams &v = g_viewParams;
    G2dPolyListRec &l = g_g2dPolyList;
    const int corners[4][2] = {{v.left, v.top}, {v.right, v.top}, {v.right, v.bottom}, {v.left, v.bottom}};
    l.count = 4;
    for (int i = 0; i < 4; ++i) {
        l.points[i][0] = (uint16_t)corners[i][0];
        l.points[i][1] = (uint16_t)corners[i][1];
    }
    const uint8_t *e = PalTable[0];
    CurrentColourIndex() = 0;
    g_g2dPolyStyle.renderMode = 0;
    g_g2dPolyStyle.renderState = 0;
    // Each palette component is multiplied by four, so 63 becomes 252. A component above 63 would
    // spill into the neighbouring byte.
    g_g2dPolyStyle.colour = (uint32_t)(e[0] * 4) << 24 | (uint32_t)(e[1] * 4) << 16 | (uint32_t)(e[2] * 4) << 8 | 0xFF;
    G2dPolyListDraw();
}

// The later passes are meant to cover the earlier ones: stars and sun go over the upper bands, and
// the lower bands come after both.
void SkyDraw(void)
{
    if (!SceneDrawnFlag) return;
    SkyFrameStateRec &s = g_skyFrame;
    // 1.
    s.glareComputed = 0;
    s.flareWanted = 0;
    g_polyDraw.renderMode = 0;
    g_polyDraw.textureNumberPlusOne = 0;
    for (int i = 0; i < 4; ++i) g_rasterLists.current->v[i].shade = 0;
    // 2.
    int32_t altitude = g_viewCore.eyeAltitude;
    if (altitude >= SPACE_ALTITUDE) {
        SkyFillBlack();
        StarsDraw();
        return;
    }
    // 3.
    int32_t high = (int32_t)(((int64_t)DaylightLevel * 1792) >> 16);
    SkyUpperTable[0].height = (uint16_t)(high < 256 ? 256 : high);
    SkyUpperTable[1].height = (uint16_t)(((int64_t)DaylightLevel * 512) >> 16);
    // 4, 5.
    int32_t a = altitude < 0 ? 0 : altitude > SKY_ALTITUDE_TERM_MAX ? SKY_ALTITUDE_TERM_MAX : altitude;
    if (SkySpecialCameraMode()) a = 0;
    a = (a + 65536) >> 17;
    s.upperScale = (uint16_t)(384 - a < 24 ? 24 : 384 - a);
    s.lowerScale = (uint16_t)((a + 576) * 4);
    // 6.
    s_lowerTable = DaylightLevel > LOWER_DAY_LEVEL ? kLowerDay : kLowerNight;
    // 7.
    s.upperPass = 1;
    SkyBandPass(16, SKY_UPPER_BASE, SKY_EDGE);
    // 8.
    if (!ViewSteeplyDown() && DaylightLevel <= STARS_DAYLIGHT_LIMIT) StarsDraw();
    // 9.
    SunGlareDraw();
    // 10.
    s.upperPass = 0;
    SkyBandPass(12, SKY_LOWER_BASE, -SKY_EDGE);
}

// --- sun and moon -------------------------------------------------------------------------

static float s_sunColour[3] = {0.0f, 0.0f, 0.0f};
static float s_moonColour[3] = {1.0f, 1.0f, 1.0f};

// The current colour word from the sun colour index, brightened so that its largest byte is 255.
static void SunColourNormalise(void)
{
    CurrentColourIndex() = PalRoleIndex(PAL_ROLE_SUN);
    g_driverVect.ColorSetArgb();
    uint32_t w = G2dTextState.colour2d;
    uint32_t r = w >> 24 & 0xFF, g = w >> 16 & 0xFF, b = w >> 8 & 0xFF;
    uint32_t m = r > g ? r : g;
    if (b > m) m = b;
    // Avoids a division by zero; black stays black.
    if (m == 0) m = 255;
    // A 16.16 factor that is rounded down, so the largest byte can end at 254: 200, 100, 50 gives
    // the factor 83558 and the bytes 254, 127, 63.
    uint32_t scale = 0xFF0000u / m;
    r = r * scale >> 16;
    g = g * scale >> 16;
    b = b * scale >> 16;
    G2dTextState.colour2d = r << 24 | g << 16 | b << 8 | (w & 0xFF);
}

static void CelestialSpriteDraw(const Vec3d &position, const Vec3i &direction, float size, float colour[3], int32_t mode)
{
    if (ViewSteeplyDown()) {
        g_sceneSky.glareStrength = 0;
        g_polyDraw.textureNumberPlusOne = 0;
        return;
    }
    // A body below the horizon is hidden.
    if ((int64_t)direction.y * 16384 < BODY_HIDDEN_HEIGHT) return;
    // The positions are in the eye's local frame (y up, z north), which the view matrix in use
    // turns into view space.
    const double p[3] = {position.x, position.y, position.z};
    SceneSpriteDrawD(p, size, G2dTextState.colour2d, colour, mode);
}

// The directions are copied first because SunVisibilityUpdate, called at the end, reads them from
// g_skyFrame and not from g_sunMoon.
static void SunDiscDraw(void)
{
    const SunMoonState &sm = g_sunMoon;
    SkyFrameStateRec &s = g_skyFrame;
    s.sunDirection[0] = sm.sunDirection16.x;
    s.sunDirection[1] = sm.sunDirection16.y;
    s.sunDirection[2] = sm.sunDirection16.z;
    s.moonDirection[0] = sm.moonDirection16.x;
    s.moonDirection[1] = sm.moonDirection16.y;
    s.moonDirection[2] = sm.moonDirection16.z;
    DriverVect &d = g_driverVect;
    d.TexFilterBilinear();
    SunColourNormalise();
    g_polyDraw.textureLibrary = SKY_TEXTURE_LIBRARY;
    g_polyDraw.textureNumberPlusOne = SUN_TEXTURE;
    g_polyDraw.renderMode = 5;
    GlowSpriteFlags &= ~GLOW_SPRITE_MODE;
    s_sunColour[0] = s_sunColour[1] = s_sunColour[2] = 0.0f;
    CelestialSpriteDraw(sm.sunViewPosition, sm.sunDirection16, 5.0e9f, s_sunColour, 0);
    d.TexFilterPoint();
    d.TexFilterModeA();
    SunVisibilityUpdate();
}

static void MoonDiscDraw(void)
{
    const SunMoonState &sm = g_sunMoon;
    g_polyDraw.textureLibrary = SKY_TEXTURE_LIBRARY;
    g_polyDraw.textureNumberPlusOne = MOON_TEXTURE;
    g_polyDraw.renderMode = 0x0B;
    // No colour word is set for the moon, so it passes on the one standing after the sun's draw.
    CelestialSpriteDraw(sm.moonViewPosition, sm.moonDirection16, 7.5e7f, s_moonColour, 1);
    g_driverVect.TexFilterModeA();
}

void SunGlareDraw(void)
{
    g_driverVect.FogOff();
    SunDiscDraw();
    MoonDiscDraw();
}

int32_t SunPixelThreshold(void) { return g_driverSwitch.currentDriver != DRIVER_SOFTWARE ? 16 : 2; }

// The sun's view point is refreshed on every call; the glare and the flare decision are made once,
// until SkyDraw clears glareComputed. The sums use unsigned arithmetic so that an overflow wraps
// in a defined way.
void SunVisibilityUpdate(void)
{
    SkyFrameStateRec &s = g_skyFrame;
    const int32_t *d = s.sunDirection;
    // 1. The sun in view space for the flare.
    const int32_t *m = g_viewCore.viewMatrix;
    for (int i = 0; i < 3; ++i)
        s.sunViewPoint[i] = (int32_t)((uint32_t)m[3 * i] * (uint32_t)d[0] + (uint32_t)m[3 * i + 1] * (uint32_t)d[1] +
                                      (uint32_t)m[3 * i + 2] * (uint32_t)d[2]);
    if (s.glareComputed) return;
    // 2.
    uint32_t &glare = g_sceneSky.glareStrength;
    glare = 0;
    bool outside = CameraSelectors.outsideView != 0;
    if (!g_viewParams.steepLookDown) {
        const int32_t *v = g_viewParams.viewMatrixFix32.e;
        int32_t c = (int32_t)((uint32_t)d[0] * (uint32_t)v[2] + (uint32_t)d[1] * (uint32_t)v[5] +
                              (uint32_t)d[2] * (uint32_t)v[8]);
        if (c >= 0) {
            c >>= 12;
            // This limit also protects the squaring below: 0xFFFF squared still fits 32 bits,
            // while 0x10000 squared would wrap to 0.
            if (c > 0xFFFF) c = 0xFFFF;
            if (outside && c >= FLARE_MIN) s.flareWanted = 1;
            uint32_t g = (uint32_t)c;
            // Five squarings raise the value to its 32nd power, so the glare falls off steeply
            // away from the view direction. 0xF000 ends at 8308 and counts; 0xE000 ends at 913,
            // below GLARE_MIN, and gives none.
            for (int i = 0; i < 5; ++i) g = g * g >> 16;
            if (g >= GLARE_MIN) {
                glare = g < (uint32_t)GLARE_MAX ? g : (uint32_t)GLARE_MAX;
                if (outside) glare >>= 1;
            }
        }
    }
    // 3.
    s.glareComputed = 1;
    if (d[1] <= SUN_LOW_LIMIT) glare = 0;
    // Too few visible samples cut the glare to 9/16, for example 8308 to 4673. The flare is
    // dropped only if IsSunOccluded agrees as well.
    if ((int32_t)visibleSampleCount < SunPixelThreshold()) {
        glare = glare * 0x90 >> 8;
        // The flare survives only a sun that nothing blocks.
        if (IsSunOccluded()) s.flareWanted = 0;
    }
}

// The vector points from the brighter body towards the scene, hence the minus signs; at equal
// levels the moon is taken. If no scene is drawn, the previous vector stays.
void SunLightDirectionSet(void)
{
    if (!SceneDrawnFlag) return;
    const SunMoonState &sm = g_sunMoon;
    const Vec3i &from = sm.sunLightLevel > sm.moonLightLevel ? sm.sunDirection16 : sm.moonDirection16;
    SceneLightVectorRec &l = g_sceneLightVector;
    l.fix[0] = -from.x;
    l.fix[1] = -from.y;
    l.fix[2] = -from.z;
    for (int i = 0; i < 3; ++i) l.dir[i] = (float)l.fix[i] / 16384.0f;
}

void SunFlareDepthSet(void)
{
    DriverVect &d = g_driverVect;
    d.TexFilterBilinear();
    d.TexFilterPoint();
    d.TexFilterModeA();
}

// --- lens flare ---------------------------------------------------------------------------

void LensFlareElementDraw(int k, int32_t x, int32_t y)
{
    if (k < 0 || k >= 15) return;
    const FlareElement &e = LensFlareTable[k];
    if (e.radius == -1) return;
    G2dTextState.colour2d = e.colour;
    // The top byte of the word goes to the third component, and the low byte is not used.
    // 0xC0FFFFFF gives 255/256, 255/256 and 0.75.
    const float colour[4] = {(float)(e.colour >> 8 & 0xFF) / 256.0f, (float)(e.colour >> 16 & 0xFF) / 256.0f,
                             (float)(e.colour >> 24 & 0xFF) / 256.0f, 1.0f};
    g_polyDraw.textureNumberPlusOne = (int32_t)e.texture;
    GlowSpriteFlags &= ~GLOW_SPRITE_MODE;
    g_polyDraw.renderMode = 5;
    SpriteDrawTexLib(x, y, e.radius, SKY_TEXTURE_LIBRARY, (int32_t)e.texture, 5, colour, (float)e.intensity / 256.0f);
}

// Three eighths of the way, rounded to the nearest unit.
static int32_t FlareStep(int32_t from, int32_t to)
{
    int64_t d = ((int64_t)to - from) * 3;
    return (int32_t)((d + 4) >> 3);
}

// Steps along the line from the sun through the centre of the view, with the same step each time.
// A sun at x 800 has a step of -300, so the points fall at 500, 200, -100 and onwards on the far
// side.
void LensFlareDraw(void)
{
    g_skyFrame.flarePoints = 0;
    if (!g_skyFrame.flareWanted) return;
    DriverVect &d = g_driverVect;
    d.TexFilterBilinear();
    g_polyDraw.constantColour = 0xB0B0C030;
    g_polyDraw.textureNumberPlusOne = 0;
    g_polyDraw.textureLibrary = SKY_TEXTURE_LIBRARY;
    int64_t p[3] = {g_skyFrame.sunViewPoint[0], g_skyFrame.sunViewPoint[1], g_skyFrame.sunViewPoint[2]};
    const int32_t target[3] = {0, 0, FLARE_TARGET_Z};
    int32_t step[3];
    for (int i = 0; i < 3; ++i) step[i] = FlareStep((int32_t)p[i], target[i]);
    // Element 0 is never reached from here. Steps past 14 draw nothing but still count in
    // flarePoints until a point is hidden or out of range.
    for (int k = 1; k < 64; ++k) {
        // A far sun point walks out of the 32-bit range; such a point is off the view anyway.
        bool outside = false;
        for (int i = 0; i < 3; ++i) {
            p[i] += step[i];
            outside |= p[i] < INT32_MIN || p[i] > INT32_MAX;
        }
        if (outside) break;
        int16_t sx, sy;
        G2dPointProject((int32_t)p[0], (int32_t)p[1], (int32_t)p[2], &sx, &sy);
        if (sx == G2D_POINT_HIDDEN) break;
        g_skyFrame.flarePoints++;
        LensFlareElementDraw(k, sx, sy);
    }
    d.TexFilterPoint();
    d.TexFilterModeA();
}

void FarSceneOverlayStep(void) { LensFlareDraw(); }

// --- attitude ball ------------------------------------------------------------------------

static void BallQuadDraw(const SkyQuad &q)
{
    const int16_t *m = g_viewParams.objectPitchRollFix16.e;
    RasterVertexList *list = g_rasterLists.current;
    for (int i = 0; i < 4; ++i) {
        int32_t x = (int16_t)q.c[i][0], y = (int16_t)q.c[i][1], z = (int16_t)q.c[i][2];
        RasterVertex &v = list->v[i];
        v.x = m[0] * x + m[1] * y + m[2] * z;
        v.y = m[3] * x + m[4] * y + m[5] * z;
        v.z = m[6] * x + m[7] * y + m[8] * z;
        v.shade = q.c[i][3] << 16;
    }
    list->count = 4;
    G2dPolyClipDraw();
}

// Works on copies, so the quads of the band passes keep their state. One half is a wall from the
// horizon to `side` plus a lid at that height, both in the current colour.
static void BallHalfDraw(int32_t side)
{
    SkyQuad band = s_bandQuad;
    for (int i = 0; i < 4; ++i) band.c[i][3] = CurrentColourIndex();
    band.c[0][1] = band.c[1][1] = 0;
    band.c[2][1] = band.c[3][1] = side;
    BallQuadDraw(band);
    SkyQuad cap = s_capQuad;
    for (auto &c : cap.c) {
        c[1] = side;
        c[3] = CurrentColourIndex();
    }
    BallQuadDraw(cap);
}

void AttitudeBallDraw(void)
{
    CurrentColourIndex() = PalRoleIndex(1);
    G2dTextState.colour2d = NamedColors.ColorBlue;
    BallHalfDraw(SKY_EDGE);
    CurrentColourIndex() = 16;
    G2dTextState.colour2d = NamedColors.ColorBrown;
    BallHalfDraw(-SKY_EDGE);
}

// --- stars --------------------------------------------------------------------------------

void SphereDirection(int32_t a, int32_t b, int32_t out[3])
{
    FixedSinCos sa, sb;
    SinCosPairFixed(a, b, &sa, &sb);
    out[0] = (sa.sine * sb.sine) >> 6;
    out[1] = sa.cosine << 8;
    out[2] = (sa.sine * sb.cosine) >> 6;
}

static int32_t StarJitter(uint32_t value, int32_t step) { return (int32_t)((value >> 8) * (uint32_t)step >> 11); }
// The remainder of a negative angle is negative, so a turn is added and the remainder taken again:
// -100 becomes 28700.
static int32_t StarAngleWrap(int32_t a) { return ((a % 28800) + 28800) % 28800; }

void StarFieldBuild(void)
{
    // Fixed seeds give the same stars on each run. They also restart both shared random sequences,
    // which is one reason to build the field only once.
    RandomSeed = 0x180E3;
    RandomSeedB = 0x784AB;
    int32_t n = IntSqrtApprox(STAR_CAPACITY / 8);
    int32_t ringStep = 13600 / n;
    int32_t count = 0;
    int32_t a = 13600;
    for (int ring = 0; ring < n && a > 0; ++ring, a -= ringStep) {
        // The number of stars on a ring follows the sine of its angle, which keeps the density
        // even: 4n on the ring at 7200, few near the poles. A ring that comes to 0 is skipped, as
        // the division below needs m above zero.
        int32_t m = ((SinCosFixed(a).sine * n) >> 14) * 4;
        if (m <= 0) continue;
        int32_t azimuthStep = 28800 / m;
        int32_t b = 0;
        for (int i = 0; i < m && count < STAR_CAPACITY; ++i, b += azimuthStep) {
            int32_t ja = StarJitter(RandomNext(), ringStep);
            int32_t jb = StarJitter(RandomNextB(), ringStep);
            int32_t d[3];
            SphereDirection(StarAngleWrap(a + ja), StarAngleWrap(b + jb), d);
            // The shift by 8 brings the direction to the scale where 1.0 is 16384.
            g_stars[count++] = {d[0] >> 8, d[1] >> 8, d[2] >> 8};
        }
    }
    g_starCount = count;
}

// Only the rotation is applied, so the stars do not shift as the eye moves. The first
// STAR_CAPACITY entries of g_camVertices are overwritten.
void StarPointsDraw(void)
{
    const float *m = g_viewParams.viewMatrixF.e;
    for (int i = 0; i < STAR_CAPACITY; ++i) {
        float x = (float)g_stars[i].x, y = (float)g_stars[i].y, z = (float)g_stars[i].z;
        CamVertex &c = g_camVertices[i];
        c.x = x * m[0] + y * m[4] + z * m[8];
        c.y = x * m[1] + y * m[5] + z * m[9];
        c.z = x * m[2] + y * m[6] + z * m[10];
        c.w = c.z * 0.003125f;
    }
    float *colour = g_polyDraw.pointColour;
    colour[0] = colour[1] = colour[2] = 1.0f;
    for (int i = 0; i < STAR_CAPACITY; ++i) {
        const CamVertex &c = g_camVertices[i];
        Vertex3d &v = g_workPoly.v[0];
        v.e[V3D_X] = c.x;
        v.e[V3D_Y] = c.y;
        v.e[V3D_Z] = c.z;
        v.e[V3D_W] = c.w;
        // Rejects stars behind the eye. Slots that StarFieldBuild left at zero also transform to z
        // 0 and drop out here, which is why the loops can run over the full capacity instead of
        // g_starCount.
        if (!(c.z > 0.0f)) continue;
        colour[3] = 1.0f;
        if (ClipTestPointF() == 2) g_driverVect.PointDraw3dB(&v);
    }
}

void StarsDraw(void)
{
    if (!s_starFieldBuilt) {
        StarFieldBuild();
        s_starFieldBuilt = 1;
    }
    StarPointsDraw();
}
