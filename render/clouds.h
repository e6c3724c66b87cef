// Clouds: the mission's one cloud layer with its base and top, drawn as a drifting deck of
// large textured tiles at the top of the layer and fields of flat puffs hanging around its
// base near the eye, both faded with distance (the puffs also near the ground and as the eye
// climbs above the base) and tinted by the daylight; and the values the in-cloud screen tint
// reads. Owns CloudBase and CloudTop, the drift, the puff-grid origin and the puff tables.
#pragma once
#include <cstdint>

// The layer's base and top altitudes (world units), rewritten by every CloudLayerSetup.
extern int32_t CloudBase;
extern int32_t CloudTop;

// Deck texture offsets u, v and puff field offsets x, z: each starts at 0, is kept in
// [-1, 1] and is never reset, so the clouds go on sliding across missions.
struct CloudDriftRec {
    float deckU, deckV;
    float puffX, puffZ;
};
extern CloudDriftRec CloudDrift;
// Drift per unit of the clock's frame factor.
constexpr float CLOUD_DRIFT_DECK_U = -0.0005f, CLOUD_DRIFT_DECK_V = 0.0f;
constexpr float CLOUD_DRIFT_PUFF_X = 0.0005f, CLOUD_DRIFT_PUFF_Z = 0.0f;

// The deck: 6 x 6 tiles of 2^25 world units, the texture repeated four times a tile, the
// shade falling by 1.3e-16 per squared unit of planar distance.
enum : int32_t {
    CLOUD_DECK_TILES = 6,
    CLOUD_DECK_TILE_SHIFT = 25,
    CLOUD_DECK_TILE = 1 << CLOUD_DECK_TILE_SHIFT,
    CLOUD_DECK_REPEAT = 4,
    CLOUD_DECK_TEXTURE = 22,  // effects library, 1-based
};
constexpr float CLOUD_DECK_SHADE_FADE = 1.3e-16f;

// Nothing of the clouds is drawn at the farthest visibility distance.
enum : uint32_t { CLOUD_VISIBILITY_LIMIT = 0x38000000 };
// The cloud polygons' render mode and texture library.
enum : int32_t { CLOUD_RENDER_MODE = 0x0B, CLOUD_TEXTURE_LIBRARY = 2 };

// The layer's lowest base and top (feet), the least depth of the layer, and the highest base
// whose top still fits the mission's 16-bit word.
enum : uint16_t {
    CLOUD_BASE_MIN_FT = 4000,
    CLOUD_TOP_MIN_FT = 15840,
    CLOUD_DEPTH_MIN_FT = 10000,
    CLOUD_BASE_MAX_FT = 65535 - CLOUD_DEPTH_MIN_FT,
};

// Puff positions are in 16-unit steps of world units (world units >> 4).
// One puff: its place in its field, its altitude offset from CloudBase (world units) and its
// effects texture (1-based, 24 to 28). A list ends with x = -1.
struct CloudPuffRec {
    int32_t x, z;
    int32_t altitudeOffset;
    int32_t texture;
};
enum : int { CLOUD_PUFFS = 12, CLOUD_PUFF_FIELDS = 25 };
extern const CloudPuffRec CloudPuff[CLOUD_PUFFS + 1];
// One field of puffs: its offset from the puff-grid origin and its puff list; the table ends
// with x = -1. The offsets form a 5 x 5 grid of 0x80000 steps, the corners first, the centre
// last; every field has the same 12 puffs.
struct CloudPuffFieldRec {
    int32_t x, z;
    const CloudPuffRec *puffs;
};
extern const CloudPuffFieldRec CloudPuffField[CLOUD_PUFF_FIELDS + 1];
enum : int32_t {
    CLOUD_FIELD_STEP = 0x80000,
    CLOUD_PUFF_RANGE = 0x200000,      // puffs at or beyond this planar distance are not drawn
    CLOUD_PUFF_GROUND_FADE = 918789,  // about 5,000 ft: puffs lower above the ground fade
    CLOUD_NO_PUFF = 0x7FFFFFFF,
};
constexpr float CLOUD_PUFF_GROUND_FADE_RATE = 8.2e-8f;
constexpr float CLOUD_PUFF_DISTANCE_FADE = 7.5e-13f;  // per squared 16-unit step
constexpr float CLOUD_PUFF_GIVE_UP = 0.8f;
constexpr float CLOUD_ABOVE_BASE_FADE = 7.0e-9f;    // per world unit above the base
// A puff's rectangle around its centre: x and z offsets (world units) and u, v of each corner.
struct CloudPuffCorner {
    float x, z, u, v;
};
extern const CloudPuffCorner CloudPuffTemplate[4];

// The offset from the eye to the puff-field grid (16-unit steps): the fields stay fixed on a
// world grid of 0x80000 steps, shifted by half a step and slid by the puff drift.
struct CloudGridOriginRec {
    int32_t x, z;
};
extern CloudGridOriginRec CloudGridOrigin;

// What a frame's cloud drawing computed: the above-base fade term of the puffs (0 while the
// eye is at or below the base), the cloud colour of the deck and the puffs, and the eye's
// offsets modulo a deck tile (with their signs) that the deck's tiles are placed from. The
// cloud tint colour, the nearest puff and the eye's nearer layer go to g_sceneSky for the
// screen tint.
struct CloudFrameRec {
    float aboveBaseFade;
    float colour[3];
    int32_t deckEyeX, deckEyeZ;
};
extern CloudFrameRec g_cloudFrame;

// Every frame, at the start of the cloud-layer pass: the puff-grid origin, then the layer
// from the mission image's cloud words (feet): the base at least 4,000 and at most 55,535, the
// top at least 15,840 and 10,000 above the base; the clamped words are written back. Without
// an image, or with one too short to hold both words, the layer is 4,000 to 15,840 ft and
// nothing is written.
void CloudLayerSetup(void);
void CloudGridOriginSet(void);
// The deck, for the scene driver (pass 0: over what is drawn, the depth test off when it was
// on) and for the cloud-layer pass (pass 1: depth tested). Nothing in the map view or while
// clouds are off; otherwise the drift advances (not while paused), and the deck is drawn
// unless the visibility is at its farthest.
void CloudDeckDrawPass0(void);
void CloudDeckDrawPass1(void);
void CloudDeckDraw(int pass);
// Tile (tx, tz) of the deck, in tiles from the one the eye is over.
void CloudDeckTileDraw(int32_t tx, int32_t tz);
// The puff fields around the eye; they also fill the nearest-puff values of the screen tint.
void CloudPuffsDraw(void);
void CloudPuffFieldsDraw(void);
// The puffs of one field whose point (fx, fz) lies at that offset from the eye (16-unit steps).
void CloudPuffFieldDraw(int32_t fx, int32_t fz, const CloudPuffRec *puffs);
// One puff at (px, pz) from the eye, y above the eye (16-unit steps), at planar distance d
// (16-unit steps) and absolute altitude (world units), with its texture.
void CloudPuffDraw(int32_t px, int32_t pz, int32_t y, int32_t d, int32_t altitude, int32_t texture);
// c x (0.75 + 0.25 x DaylightLevel / 65535).
float CloudShadeByTime(float c);
// The colour the deck and the puffs are drawn in: the time-of-day shade, further lit by the
// scene's light level, so that at night the clouds are as dim as the ground they hang over (the
// shade alone keeps three quarters of the day's brightness).
float CloudLitColour(float c);
// The altitude minus the ground height at (x, z) from the eye (16-unit steps), or 0 where the
// terrain cell there is not loaded.
int32_t HeightAboveGround(int32_t x, int32_t z, int32_t altitude);
