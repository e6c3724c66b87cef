// Runways and airports: the runway table built from the runway file at start-up, the airport
// records of a region's .APT image completed in place when the region loads (ends, heights,
// surface patches and light strings laid out from built-in templates), the links from runways
// to the airports of the loaded regions, the airfield test of an object, the surface height of
// a road strip and the hand-over of an airport's light strings to the light-string drawer.
// Owns the runway table, its link table and the patch and light templates.
#pragma once
#include <cstddef>
#include <cstdint>

struct MOBJ;
struct RegionRecord;
struct TerrainCell;

// ---- Records ---------------------------------------------------------------------------------
// One record of "ZR4RWYS.DAT" (the file starts with a 4-byte word). Angles in thousandths of an
// arc-second. The link word is RUNWAY_NEVER_LINKED, 0 (no airport), or a handle (runway index +
// 1) into the table of atomic links; it is never a pointer.
struct RunwayRecord {
    char name[12];           // ended by a blank or NUL
    int32_t end1Lat, end1Lon;
    int32_t end2Lat, end2Lon;
    uint32_t unused28;
    int32_t regionRow;       // of the midpoint, computed at start-up
    int32_t regionColumn;
    uint32_t link;
};
static_assert(sizeof(RunwayRecord) == 44);
static_assert(offsetof(RunwayRecord, end1Lat) == 12 && offsetof(RunwayRecord, unused28) == 28 &&
              offsetof(RunwayRecord, regionRow) == 32 && offsetof(RunwayRecord, link) == 40);
enum : uint32_t { RUNWAY_NEVER_LINKED = 0xFFFFFFFFu };
enum : int32_t { RUNWAY_FILE_HEADER = 4, RUNWAY_RECORD_BYTES = 44 };

// A surface patch of an airport: flags (AIRPORT_PATCH_HIDDEN), the texture word (an index into
// the second texture table for kinds 5 to 8), four corners of x, height, z.
struct AirportPatchQuad {
    uint16_t flags;
    uint16_t textureWord;
    int32_t corners[4][3];
};
static_assert(sizeof(AirportPatchQuad) == 52);
enum : uint16_t { AIRPORT_PATCH_HIDDEN = 0x1 };

// One light string: a row of `count` lights from A to B (x, height, z), drawn up to a level of
// detail class, with its colours and flags; a first word of -1 ends a list. In the templates
// the points hold lateral / 0 / along placement values and `mode` chooses the edge lines.
struct LightString {
    int32_t lodClass;
    int32_t a[3];
    int32_t b[3];
    int32_t count;
    int32_t counter;
    uint32_t colourA, colourB;
    uint16_t flags;
    uint16_t mode;
};
static_assert(sizeof(LightString) == 48);
// Flags: END2 (a string of end 2) also swaps the alternation of an alternating string; the
// running and the elevation-colour bits are the drawer's (render/airportlights.h).
enum : uint16_t {
    LIGHT_STRING_END2 = 0x1,
    LIGHT_STRING_ALTERNATE = 0x2,   // colours A and B by the alternation value
    LIGHT_STRING_RUNNING = 0x4,     // a light runs along the string
    LIGHT_STRING_ELEVATION = 0x8,   // coloured by the angle the eye sees the string at
};

// One airport inside an .APT image; the image starts with a table of u32 offsets of these
// records, ended by 0. Before the build the ends are longitude and latitude (or the centre and
// the length when the heading is given); after it they are region-local x and z.
enum : int32_t { AIRPORT_PATCH_QUADS = 44, AIRPORT_LIGHT_ROOM = 61, AIRPORT_END2_QUADS = 1144 };
// The most lights a string holds: one every 12,800 units along a region's diagonal. A longer
// string comes only from a file's wild values; the build and the drawing both keep to it.
enum : int32_t { AIRPORT_STRING_LIGHTS_MOST = 0x2000000 / 12800 * 3 / 2 };
struct AirportRecord {
    char name[20];
    int32_t end1X, end1Z;          // 20, 24
    int32_t end2X, end2Z;          // 28 (the length when a heading is given), 32
    int32_t width;                 // 36: offset units
    uint8_t designation1[3];       // 40: first glyph (0 none), second glyph, letter 0..3
    uint8_t designation2[3];       // 43
    uint16_t brightness;           // 46: written by the airport lights pass
    int32_t eyeDistance;           // 48: likewise
    int32_t heading;               // 52: negative derives it from the ends
    uint8_t spare56;
    uint8_t kind;                  // 57: the surface layout (AirportPatchTable)
    uint8_t spare58[2];
    float textureRepeat;           // 60: of the main surface
    uint8_t spare64[2];
    uint16_t approachType1;        // 66
    uint16_t threshold1;           // 68: the threshold patch of end 1 drawn while non-zero
    uint8_t spare70[12];
    uint16_t approachType2;        // 82
    uint16_t threshold2;           // 84
    uint8_t spare86[10];
    AirportPatchQuad quads[AIRPORT_PATCH_QUADS];  // 96: end 1's 22, then end 2's
    LightString lights[AIRPORT_LIGHT_ROOM];       // 0x950: 60 strings and the end word
};
static_assert(offsetof(AirportRecord, end1X) == 20 && offsetof(AirportRecord, width) == 36 &&
              offsetof(AirportRecord, designation2) == 43 && offsetof(AirportRecord, brightness) == 46 &&
              offsetof(AirportRecord, heading) == 52 && offsetof(AirportRecord, kind) == 57 &&
              offsetof(AirportRecord, textureRepeat) == 60 && offsetof(AirportRecord, approachType1) == 66 &&
              offsetof(AirportRecord, approachType2) == 82 && offsetof(AirportRecord, threshold2) == 84 &&
              offsetof(AirportRecord, quads) == 96 && offsetof(AirportRecord, lights) == 0x950);
enum : int32_t { AIRPORT_RECORD_BYTES = 5312 };
static_assert(sizeof(AirportRecord) == AIRPORT_RECORD_BYTES);
// The quad of an airport at its byte offset inside the record (96 + 52 k).
AirportPatchQuad *AirportQuadAt(AirportRecord *airport, int32_t offset);

// A surface patch template: lateral offsets l0 and l1, along offsets a0 and a1, the record
// offsets of the reference end's x and z, the quad's record offset and the patch kind; a first
// word of -1 ends a table.
struct AirportPatchEntry {
    int32_t l0, l1, a0, a1;
    int32_t refX, refZ;
    int32_t quad;
    int32_t kind;
};
static_assert(sizeof(AirportPatchEntry) == 32);
enum AirportLayout : int32_t { LAYOUT_SMALL, LAYOUT_MEDIUM, LAYOUT_LARGE, LAYOUT_FULL };
// The template of a layout (small 10, medium 14, large 32, full 40 records and the end word).
const AirportPatchEntry *AirportLayoutTable(AirportLayout layout);
// The layout of a runway of `width` whose ends lie `distance` apart, and the kind byte stored
// for it (the small layout stores 0).
AirportLayout AirportLayoutFor(int32_t width, int32_t distance, uint8_t *kind);
// The table the patch drawing uses for an airport's kind byte: 0 medium, 1 or 2 large, any
// other full.
const AirportPatchEntry *AirportPatchTable(uint8_t kind);

// A texture rectangle of texture library 1: the id (AIRPORT_TEXTURE_SECOND sends the drawing to
// the second table, 0 draws nothing) and u0, v0, u1, v1, texels until InitAirfieldPatchTables
// makes them floats times 1/128.
struct AirportPatchTexture {
    int32_t textureId;
    float u0, v0, u1, v1;
    int32_t unused[3];
};
static_assert(sizeof(AirportPatchTexture) == 32);
enum : int32_t { AIRPORT_TEXTURE_SECOND = INT32_MIN, AIRPORT_KIND_TEXTURES = 13, AIRPORT_SECOND_TEXTURES = 15 };
// The first table by patch kind (and its end record of id 0), the second by texture word.
extern AirportPatchTexture AirportKindTextures[AIRPORT_KIND_TEXTURES + 1];
extern AirportPatchTexture AirportSecondTextures[AIRPORT_SECOND_TEXTURES];

// The light templates: by approach light type (2 to 11; any other the default table), and the
// two edge rows. Each ends with a first word of -1.
const LightString *AirportApproachTable(int32_t type);
const LightString *AirportEdgeTable(void);

// ---- Runways ------------------------------------------------------------------------------
// RunwaysBuild (world/world.h): the table from the file image, walked by its size as well as
// to the record whose first word is 0; each midpoint's region row and column computed.
// The table's runways; each index is checked: null, or no airport, outside it.
int32_t RunwayCount(void);
const RunwayRecord *RunwayAt(int32_t index);
// The airport the runway is linked to, or null.
AirportRecord *RunwayAirport(int32_t index);
// Gives the table back (at shut-down, with the runway file).
void RunwaysFree(void);

// The wrap-aware midpoint of two angles on a circle of `range`: their difference folded into
// half a turn either way, halved and added to b, the result folded into -range/2 .. range/2.
int32_t WrapDeltaToHalfRange(int32_t a, int32_t b, int32_t range);
// 1 when the runway name and the airport name agree up to a point where both end (a blank or
// a NUL, or the field's length, ends a name).
int RunwayNamesMatch(const char *runway, size_t runwayBytes, const char *airport, size_t airportBytes);

// ---- Airports -----------------------------------------------------------------------------
// The airport records of an .APT image of `size` bytes: the table ends at 0 or at the image's
// end (AirportImageCount counts its entries). Entry `index` names no airport (null) when it
// lies past the image, is 0, is off a 4-byte boundary, or its whole record does not lie
// inside the image.
int32_t AirportImageCount(const uint8_t *image, int32_t size);
AirportRecord *AirportImageRecord(uint8_t *image, int32_t size, int32_t index);
// BuildRegionAirports and LinkRunwaysToAirports are declared in world/world.h. The build
// skips, with an error line naming the file, every airport that does not fit in the image.
// Clears every runway link into the region's airports (before its buffers are freed).
void RunwayLinksClearRegion(const RegionRecord *region);
// Clears every link into an airport that none of slots 0 to 3 holds (after the window moved
// regions out of them). Main thread.
void RunwayLinksKeepNearSlots(void);

// value scaled about the middle of the airport's two end x values by the inverse of the
// east-west scale factor (16.16), rounded to nearest.
int32_t ApplyElevationScale(int32_t value, const AirportRecord *airport);
// The inverse east-west scale (16.16) at a latitude given as a region row and a z inside it.
uint32_t AirportInverseScaleAt(int32_t regionRow, int32_t z);
// The region-local east-west offset on the ground of an airport's end (0 end 1, else end 2) in
// the region row given: the built x values are east-west distances, so the end's x is scaled
// back about the middle of the two ends by the inverse scale at the airport's latitude, as the
// patches are drawn and the ground under them is taken.
int32_t AirportEndOffsetX(const AirportRecord *airport, int32_t regionRow, int end);

// Sets (or clears) the object's on-airfield flag by the runway quads of the airports of its
// region (one of slots 0 to 3, loaded).
void FindGroundPolygon(MOBJ *obj);
// The height of the surface strip under a point of a cell: 1 found (height set), 0 not. No
// cell carries a road-strip list, so loaded terrain has none.
int StripSurfaceHeight(const TerrainCell *cell, int32_t x, int32_t z, int32_t *height);
// The height of the airfield surface patch under a point of a cell: 1 found (height set), 0
// not. Not built yet: no cell carries a patch.
int AirfieldPatchHeight(const TerrainCell *cell, int32_t x, int32_t z, int32_t *height);
// Hands the airport's light strings to the light-string drawer with the side the eye sees the
// runway from, the drawer's brightness set from the airport's.
void DrawAirportLightStrings(AirportRecord *airport);
