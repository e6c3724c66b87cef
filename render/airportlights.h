// Airport lights and surface patches: the light strings of an airport record drawn as glows
// near the eye and as points farther out, in fixed, alternating, running or elevation-angle
// colours, the running-light timer of the frame start, and the textured, fogged surface
// patches of the airport from the patch table its kind selects. Owns the placement of the
// current airport that the terrain pass's airport passes set before they call in, and the
// timer. The records themselves (LightString, AirportPatchQuad, AirportPatchEntry,
// AirportPatchTexture) are the airport code's (world/airports.h).
#pragma once
#include <cstdint>

struct AirportRecord;
struct AirportPatchEntry;
struct LightString;

// The current airport as the airport passes place it. The record's coordinates are
// region-local, x compressed about the middle of the airport's x extent by the east-west scale
// of the build: AirportLongitudeScale undoes that, the offsets bring a point in front of the eye
// (zone fractions, x not scaled) and the x scale turns its x into view units.
struct AirportPlacementRec {
    AirportRecord *airport;     // whose strings or patches are drawn; its x extent for the scale
    int32_t offsetX, offsetZ;   // of the record's origin from the eye
    float xScale;               // applied to an eye-relative x (the east-west scale)
    float longitudeScale;       // AirportLongitudeScale's factor (the inverse east-west scale)
    uint8_t forward;            // the patch table is walked from its first entry (else its last)
    uint8_t kind2Only;          // far from the eye only the main surfaces (kind 2) are drawn
    int32_t patchMode;          // the render mode of the patches
};
extern AirportPlacementRec AirportPlacement;
// The airport brightness byte (0 .. 255): the patches' fog; the airport pass sets it from the
// airport's distance brightness, the light hand-over from its brightness word.
extern uint8_t LightStringBrightness;

// The running lights' pace: the sub-steps of this frame and the platform tick of the last whole
// 60 ms mark (0 before the first frame).
struct LightStringTimerRec {
    int32_t subSteps;
    uint32_t mark;
};
extern LightStringTimerRec LightStringTimer;

// 16 sub-steps per 60 ms: the running light steps one light each 16.
enum : int32_t { LIGHT_STRING_MARK_MS = 60, LIGHT_STRING_SUBSTEPS = 16 };
// The three colours of the elevation-coloured lights.
enum : uint32_t {
    LIGHT_COLOUR_LOW = 0xFF3030FF,    // below 8 degrees
    LIGHT_COLOUR_ON_PATH = 0x00FF00FF,  // 8 up to 25 degrees
    LIGHT_COLOUR_HIGH = 0xF0F0F0FF,   // 25 degrees and above, and overhead
};
// The glow of a light: texture 0x21 of the effects library in the glow mode, its size at the
// point, its depth bias.
enum : int32_t { LIGHT_GLOW_TEXTURE = 0x21, LIGHT_GLOW_LIBRARY = 2, LIGHT_GLOW_MODE = 5, LIGHT_GLOW_BIAS = 180 };

// From the frame start, once per frame, after the clock update.
void LightStringTimerStep(void);
// An x of the current airport record: mid + (x - mid) x the longitude scale factor, mid the
// middle of the airport's two end x values (x itself while there is no current airport).
float AirportLongitudeScale(int32_t x);
// One light string of the current airport; parity is the caller's alternation bit (the side
// the runway is seen from). Steps the string's running-light counter while it runs.
void LightStringsDraw(LightString *string, int32_t parity);
// The colour of an elevation-coloured string by the angle the eye sees its point A at.
uint32_t LightColourByElevation(const LightString *string);
// The patch table the airport pass selected for an airport (which becomes the current one),
// from its first entry forwards or from its last backwards by the order flag, until the entry
// whose first word is -1.
void AirportPatchListDraw(AirportRecord *airport, const AirportPatchEntry *table);
// One entry of it: the quad at the entry's offset in the current airport record.
void AirportPatchDraw(const AirportPatchEntry *entry);
