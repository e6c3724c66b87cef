// The sample world's airfields: one table of the runways the free-flight menu takes off from,
// with their ends, widths and field elevations. The terrain writer flattens a field around
// each; the runway and airport writers take their records from the same table.
#pragma once
#include <cstdint>

// A position in degrees: latitude north, longitude east (west is negative).
struct MkwLatLon {
    double lat;
    double lon;
};

struct MkwAirfield {
    const char *runway;    // the runway and airport name, "KSFO_01R"
    const char *place;     // the menu's place name
    const char *ends;      // the designations of end 1 and end 2, "01R/19L"
    MkwLatLon end1;        // threshold of the first designation
    MkwLatLon end2;
    int32_t widthFt;
    int32_t fieldFt;       // field elevation
};

enum : int { MKW_AIRFIELDS = 4 };
extern const MkwAirfield MkwAirfields[MKW_AIRFIELDS];
