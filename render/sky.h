// Sky, sun glare, lens flare and stars: the sky bands (flat and colour-ramped quads in the
// heading-free sky frame around the eye, upper over the horizon and lower under it), the black
// sky of space, the sun and moon sprites with the sun glare and the flare decision, the scene
// light direction, the end-of-frame lens flare, the cockpit attitude ball and the fixed star
// field. Owns the per-frame sky state, the band tables, the scene light vector and the stars.
#pragma once
#include <cstdint>

// Eye altitudes (world units): at or above the first the sky is black with stars; above the
// second both band passes use the high-altitude tables.
enum : int32_t {
    SPACE_ALTITUDE = 0x10000000,
    HIGH_SKY_ALTITUDE = 0x1400000,
};

// One band table entry: the edge height and the two colours (offsets from the pass's palette
// base, 0xFFFF: the fixed colour). A height of 0xFFFF ends a table.
struct SkyBandEntry {
    uint16_t height, colourA, colourB, unused;
};

// What one frame of the sky leaves; the sun's view point and flare-wanted carry over to the
// end-of-frame lens flare.
struct SkyFrameStateRec {
    uint8_t bandIndex;
    int8_t bandsRemaining;
    uint8_t upperPass;          // 1 in the upper pass, 0 in the lower
    uint16_t upperScale, lowerScale;
    uint32_t secondColour;
    uint8_t skyColour;          // the remembered sky colour index
    uint8_t glareComputed;      // the glare and flare were decided this frame
    uint8_t flareWanted;
    int32_t sunDirection[3];    // copies of the sun and moon directions, 2.14
    int32_t moonDirection[3];
    int32_t sunViewPoint[3];    // the sun in view space, 2^28 = one unit
    uint8_t flarePoints;        // points of the last flare line that fell on the screen
};
extern SkyFrameStateRec g_skyFrame;
// The upper table (its first two heights rewritten every frame from the daylight level).
extern SkyBandEntry SkyUpperTable[4];

// The frame's sky passes: nothing until the scene driver has run once; above the space altitude
// only the black fill and the stars.
void SkyDraw(void);
// One 2D polygon over the view window in colour index 0.
void SkyFillBlack(void);
// The sun and moon sprites; the glare and flare are decided at the frame's first call.
void SunGlareDraw(void);
// The sun's view point; on the frame's first call the glare level and flare-wanted.
void SunVisibilityUpdate(void);
// The visible-sun-pixel count below which the sun counts as hidden: 2, or 16 with a hardware
// driver.
int32_t SunPixelThreshold(void);
// The scene light vector towards the scene from the brighter of sun and moon.
void SunLightDirectionSet(void);
// The scene light vector: from the light towards the scene, in 2.14 and as a unit float copy.
struct SceneLightVectorRec {
    int32_t fix[3];
    float dir[3];
};
extern SceneLightVectorRec g_sceneLightVector;
// Draws nothing: the filter switch after the scene.
void SunFlareDepthSet(void);
// The lens flare across the screen from the sun toward the centre, while flare-wanted is set.
void LensFlareDraw(void);
// Flare element k at a screen point: nothing for k >= 15 or a skipped element.
void LensFlareElementDraw(int k, int32_t x, int32_t y);
struct FlareElement {
    int32_t radius;     // pixels, -1: skipped
    int32_t intensity;  // 1/256
    uint32_t colour;
    uint32_t texture;   // texture library 2
};
extern const FlareElement LensFlareTable[15];
// The cockpit panel's attitude ball in the current 2D target and viewport.
void AttitudeBallDraw(void);

// Stars: 600 records, 196 built once from fixed start values of the two generators.
enum : int { STAR_CAPACITY = 600 };
struct StarRecord {
    int32_t x, y, z;  // unit direction, 2.14, y up
};
extern StarRecord g_stars[STAR_CAPACITY];
extern int32_t g_starCount;  // the end of the built part
void StarsDraw(void);
void StarFieldBuild(void);
void StarPointsDraw(void);
// (sin a sin b, cos a, sin a cos b) scaled by 2^22, angles in AngleUnits.
void SphereDirection(int32_t a, int32_t b, int32_t out[3]);
