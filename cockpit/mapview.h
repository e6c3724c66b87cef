// Map view markers: in the map view, a heading symbol over every moving object, glows and
// amber rings over the mission's ground objects (ship symbols for ships and boats), glows and
// green rings over the navigation points, all projected from the world onto the screen; and
// the bounded text-line copy of the network screens. Owns the marker switches of the frame and
// the heading symbols' span lists (cockpit/mapshapes.cpp, written by tools/mapshapes).
#pragma once
#include <cstdint>

struct MOBJ;

struct MapMarkerStateRec {
    uint8_t headingsOn;  // MarkerHeadingsOn: the symbols are drawn with their heading shapes
    uint8_t sizeBonus;   // MarkerSizeBonus: 1 with a hardware driver, added to every span width
};
extern MapMarkerStateRec MapMarkerState;

// Nothing unless the map view is on. The aircraft symbol writes the object's sector into its
// mapViewCache[0] and the low four bits of its screen x and y into mapViewCache[1] (x low).
void MapViewMarkersDraw(void);
// Copies characters of src until a 0 byte, a carriage return or `limit` characters, then writes
// a 0 byte: dst must hold limit + 1 bytes. Answers the characters copied.
int MapCopyLine(const char *src, char *dst, int limit);

// The heading sectors: 16 of 22.5 degrees for aircraft, 8 of 45 degrees for vehicles and ships
// (heading in AngleUnits, 0 north, growing to the left).
int MapAircraftSector(int32_t heading);
int MapVehicleSector(int32_t heading);
// A symbol's span list {i8 dy, i8 dx, u8 width} ended by 0x80: set 0 the small aircraft set,
// 1 the large one, 2 the small vehicle set, 3 the large one.
enum : int { MAP_SHAPES_AIRCRAFT_SMALL, MAP_SHAPES_AIRCRAFT_LARGE, MAP_SHAPES_VEHICLE_SMALL, MAP_SHAPES_VEHICLE_LARGE };
const uint8_t *MapShapeSpans(int set, int sector);
// Draws a span list at (x, y) in the current colour: rows strictly between the clip window's
// top and bottom, clipped to its sides, each span MapMarkerState.sizeBonus wider.
void MapSpansDraw(const uint8_t *spans, int x, int y);
