// Sample-world builders of the editor's two files, "EDIT.ENV" and "MISSION.OVR". Both are a
// person's files, written by the editor of a run: the sample tree holds neither (a fresh tree
// starts with no edits), so these build the bytes that tests and fuzz seeds use.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// "EDIT.ENV" for a viewer at a latitude and longitude (degrees, south and west negative), an
// altitude in altitude units, a pitch and heading in angle units and the map view flag.
std::vector<uint8_t> MkwEditEnvImage(double latDeg, double lonDeg, int32_t altitude, int16_t pitch,
                                     int16_t heading, int8_t mapView);

// One entry of "MISSION.OVR": a mission object by its index (or -1 for an object of the
// editor's buffer) with its data word (or type code), name, position and two state bytes.
// Latitude and longitude are in thousandths of an arc-second, the heading in whole degrees for
// a mission object and in angle units for a buffer object.
struct MkwOverrideEntry {
    int32_t index;
    uint32_t word;
    std::string name;  // at most 31 characters are stored; a longer name fills all 32 bytes
    float latitude, longitude, altitude, heading;
    uint32_t stateA, stateB;
};
// The file for mission `missionId`; `count` (when not negative) is stored in place of the
// number of entries.
std::vector<uint8_t> MkwMissionOverrideImage(uint32_t magic, int32_t missionId,
                                             const std::vector<MkwOverrideEntry> &entries, int64_t count = -1);
