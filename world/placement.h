// Object placement on the terrain, ground contact and the eye's ray tests: the links of an
// object to the terrain cell under it and to three neighbour cells, the first contact and the
// placement clearance, the contact work records of a model's contact points with their
// clearances and states, the contact plane, the eye's ground clamp with its layer band, the
// segment tests from the eye and the shadow axis. Owns the shared 2.14 matrices, the frame's
// contact marks, the eye's ground record and the shadow axis record. The entry points the
// simulation calls (SetObjectOnTerrain, CalcObjectGroundContact, SetupContactPoints,
// CalcContactPlane, AttachObjectToCell) are declared in world/world.h.
#pragma once
#include <cstddef>
#include <cstdint>

struct MOBJ;
struct RegionRecord;
struct TerrainCell;

// ---- Contact work records ------------------------------------------------------------------
// One model contact point of an object, the 20-byte records of MOBJ::modelPoints (the first 16
// of them). The effect code reads the state at byte 7 and the flags at byte 12 by offset.
struct ContactRecord {
    int16_t x, y, z;          // 0: the point relative to the object, in world axes
    uint8_t flags;            // 6: CONTACT_KEEP_CLEARANCE, CONTACT_MEASURED, CONTACT_CHOSEN
    int8_t state;             // 7: CONTACT_STATE_*
    int32_t clearance;        // 8: above the ground, negative below
    uint32_t contactFlags;    // 12: the model entry's flags (CONTACT_ENTRY_*)
    uint8_t spare16[2];
    uint8_t surface;          // 18: CONTACT_SURFACE_*
    uint8_t spare19;
};
static_assert(sizeof(ContactRecord) == 20);
static_assert(offsetof(ContactRecord, flags) == 6 && offsetof(ContactRecord, state) == 7);
static_assert(offsetof(ContactRecord, clearance) == 8 && offsetof(ContactRecord, contactFlags) == 12);
static_assert(offsetof(ContactRecord, surface) == 18);

enum : uint8_t {
    CONTACT_KEEP_CLEARANCE = 0x01,  // the stored clearance is classified as it is
    CONTACT_MEASURED = 0x02,        // filled by the last ground-contact query
    CONTACT_CHOSEN = 0x04,          // one of the three points of the last contact plane
};
enum : int8_t {
    CONTACT_STATE_FAR_ABOVE = 2, CONTACT_STATE_ABOVE = 1, CONTACT_STATE_TOUCHING = 0,
    CONTACT_STATE_BELOW = -1, CONTACT_STATE_DEEP = -2,
};
enum : uint8_t {
    CONTACT_SURFACE_MARKED = 1, CONTACT_SURFACE_GROUND = 2, CONTACT_SURFACE_AIRFIELD = 4,
    CONTACT_SURFACE_SPECIAL = 6,
};
enum : int32_t { CONTACT_RECORDS = 16 };

// The record i (0..15) of the object's contact work area, and its store.
ContactRecord ContactRecordGet(const MOBJ *obj, int32_t i);
void ContactRecordPut(MOBJ *obj, int32_t i, const ContactRecord &record);

// ---- Model contact entries ------------------------------------------------------------------
// The list at model header word 0x44: 16-byte entries of a u32 vertex offset (the byte offset,
// from the model's start, of the point's three i16 x, y, z; negative ends the list), the u32
// flags and an i16 direction x, y, z, computed once from the first to the second vertex (the
// byte offset in the flags' low 20 bits) and cached in the model. An entry whose points do not
// lie inside the model ends the list as a negative offset does.
enum : int32_t { CONTACT_ENTRY_BYTES = 16, CONTACT_ENTRY_FLAGS = 4, CONTACT_ENTRY_DIRECTION = 8 };
enum : uint32_t {
    CONTACT_ENTRY_CRASH = 0x80000000u,   // a body point: its strike is a crash
    CONTACT_ENTRY_PLANE = 0x40000000u,   // a wheel or deck point of the contact plane
    CONTACT_ENTRY_TESTED = 0xC0000000u,  // either bit: the point is measured
    CONTACT_ENTRY_HAS_DIRECTION = 0x4000000u,
    CONTACT_ENTRY_SECOND_VERTEX = 0xFFFFFu,
};
// The entries of the model's list that are used (at most 16), 0 without a list.
int32_t ContactEntryCount(const uint8_t *model, int32_t bytes);
// The object's model with the bytes it spans: the model its model word names, when its model
// entry holds that model with a known size (or it is the box model). Null otherwise.
uint8_t *ObjectModelSized(const MOBJ *obj, int32_t *bytes);

// ---- Constants --------------------------------------------------------------------------------
enum : int32_t {
    PLACE_CLEARANCE_STANDING = 918,       // a flyable aircraft at speed 0 (5 feet)
    PLACE_CLEARANCE_PLAYER = 1837,        // the player's moving aircraft (10 feet)
    PLACE_CLEARANCE_OTHER = 183941,       // any other moving flyable aircraft (about 1,001 feet)
    EYE_GROUND_CLEARANCE = 0x800,
    CONTACT_DEEP = -1024,
    CONTACT_FAR = 1024,
    CONTACT_TOUCH_LOW = -32,
    CONTACT_LEAVE_TOUCHING = 128,         // from the touching state upward
    CONTACT_NO_CELL_GROUND = -983040,     // 0xFFF10000: points over unloaded cells
    CONTACT_GEAR_LOWERING = 918,
    CONTACT_SPECIAL_GROUND = -768,
    CONTACT_NEAR_GROUND_RESET = 7350,
    CONTACT_AIRBORNE_LIFT = 183,          // a clearance that lifts a plane point, and airborne
    CONTACT_SPECIAL_HITS_MAX = 4,
};

// The marks the ground-contact query leaves (each query starts them again, with the frame's
// crash flag of sim/simscene.h): a marked surface met and the special hits counted; and the
// strike flag, armed by the simulation, that makes a deep point a crash.
struct GroundContactFrameRec {
    uint8_t markedSurface;
    uint8_t strikeArmed;
    int32_t specialHits;
};
extern GroundContactFrameRec GroundContactFrame;

// ---- Terrain links ------------------------------------------------------------------------------
// The words of MOBJ::terrainLinks: five for each of the object's own cell and its x, z and
// diagonal neighbours (the region slot + 1, the cell (row x 8192 + column + 1), the .ORF and
// .SUP lists of the cell (their byte offset in the region's image + 1), the offset-table index
// (row x 8 + column inside the region, times 4)); then the neighbour offsets x and z, twice.
// 0 is none in every word.
enum : int32_t {
    TERRAIN_LINK_OWN = 0, TERRAIN_LINK_X = 1, TERRAIN_LINK_Z = 2, TERRAIN_LINK_DIAGONAL = 3,
    TERRAIN_LINK_WORDS = 5,
    TERRAIN_LINK_REGION = 0, TERRAIN_LINK_CELL = 1, TERRAIN_LINK_OBJECTS = 2,
    TERRAIN_LINK_SUPPLEMENTAL = 3, TERRAIN_LINK_INDEX = 4,
    TERRAIN_LINK_OFFSET_X = 20, TERRAIN_LINK_OFFSET_Z = 21,
};
// The loaded cell, region, .ORF list and .SUP list that link k (TERRAIN_LINK_OWN ..) of the
// object names; null when it names none or its region is no longer loaded.
TerrainCell *TerrainLinkCell(const MOBJ *obj, int32_t link);
RegionRecord *TerrainLinkRegion(const MOBJ *obj, int32_t link);
uint8_t *TerrainLinkObjectList(const MOBJ *obj, int32_t link, int supplemental);

// ---- Shared matrices ------------------------------------------------------------------------
// The shared 2.14 matrix (the contact points') times (x, y, z), each component shifted right by
// 14; the variant on x and z only (y taken as 0), and the variant on the second matrix.
void RotateByMatrix14(int32_t x, int32_t y, int32_t z, int32_t out[3]);
void RotateByMatrix14XZ(int32_t x, int32_t z, int32_t out[3]);
void RotateByMatrix14B(int32_t x, int32_t y, int32_t z, int32_t out[3]);
// Loads the first (which 0) or the second (1) shared matrix, nine 2.14 words by rows.
void Matrix14Set(int which, const int32_t m[9]);

// Sets the clearance of all 16 work records of the object (an object that was hit).
void ResetContactClearances(MOBJ *obj, int32_t value);
// The float normal of the triangle p0, p1, p2, turned to point up (y >= 0), unit length.
void CalcUpNormal(const float p0[3], const float p1[3], const float p2[3], float n[3]);

// ---- The eye ----------------------------------------------------------------------------------
// What the eye's ground clamp keeps: the eye's region and cell (null when not loaded), its
// height above the ground clamped to 0 or more (EyeHeightAboveGround, core/worldpos.h, keeps
// the signed value), the layer band against the cloud layer, and the map view's fixed height
// (used while mapHoldsHeight is set).
struct EyeGroundRec {
    RegionRecord *region;
    TerrainCell *cell;
    int32_t heightClamped;
    int32_t layerBand;        // 0 below CloudBase, 1 below CloudTop, else 2
    uint8_t mapHoldsHeight;
    int32_t mapFixedHeight;
};
extern EyeGroundRec EyeGround;

// The per-frame eye check: the eye's cell and height above the ground, the camera point set
// on the terrain, the camera's collision scan in the outside views, the eye held at least
// EYE_GROUND_CLEARANCE above the ground, the layer band and the map view's fixed height.
void EyeGroundClamp(void);
// The ground point the view looks at, from the camera point along the view axis: on a hit
// the marker takes its position. ObjectSegmentHit's result (0 on a hit).
int PickSceneryFromEye(MOBJ *marker);
// 1 when the terrain hides the sun from the camera point.
int IsSunOccluded(void);

// ---- Shadow axis ------------------------------------------------------------------------------
// The light direction of the shadow projection (the sun's, its angle from the vertical capped,
// render/earth.h) with its dominant axis (2 x, 1 y, 0 z) and the direction reordered (x y z,
// y x z, z y x). While fixedLight is set (the overhead-light pass) the light is (256, -16384, 0).
struct ShadowAxisRec {
    uint8_t fixedLight;
    int32_t axis;
    int32_t direction[3];
};
extern ShadowAxisRec ShadowAxis;
void SelectShadowAxis(void);
