// Builders of the editor's "EDIT.ENV" and "MISSION.OVR" bytes (little-endian, field by field).
#include "tools/mkworld/mkw_editenv.h"

#include <cstring>

// Builds both files by appending to a byte vector, so the order of the calls is the file layout.
// Integers go low byte first, floats as their bit pattern.
static void Put32(std::vector<uint8_t> &b, uint32_t v)
{
    for (int i = 0; i < 4; i++) b.push_back((uint8_t)(v >> (8 * i)));
}
static void PutFloat(std::vector<uint8_t> &b, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(b, v);
}

std::vector<uint8_t> MkwEditEnvImage(double latDeg, double lonDeg, int32_t altitude, int16_t pitch,
                                     int16_t heading, int8_t mapView)
{
    std::vector<uint8_t> b;
    // Degrees become thousandths of an arc-second, 3,600,000 to the degree: 37.5 is stored as
    // 135,000,000.
    PutFloat(b, (float)(latDeg * 3600000.0));
    PutFloat(b, (float)(lonDeg * 3600000.0));
    Put32(b, (uint32_t)altitude);
    // Widening through int32_t keeps the sign: -1 is stored as FF FF FF FF.
    Put32(b, (uint32_t)(int32_t)pitch);
    Put32(b, (uint32_t)(int32_t)heading);
    Put32(b, (uint32_t)(int32_t)mapView);
    return b;
}

std::vector<uint8_t> MkwMissionOverrideImage(uint32_t magic, int32_t missionId,
                                             const std::vector<MkwOverrideEntry> &entries, int64_t count)
{
    std::vector<uint8_t> b;
    Put32(b, magic);
    Put32(b, (uint32_t)missionId);
    // A count of 0 or more is stored even when it disagrees with the entries written.
    Put32(b, (uint32_t)(count < 0 ? (int64_t)entries.size() : count));
    for (const MkwOverrideEntry &e : entries) {
        Put32(b, (uint32_t)e.index);
        Put32(b, e.word);
        uint8_t name[32] = {};
        // Shorter names stay zero-padded; 32 bytes or more leave no terminator.
        std::memcpy(name, e.name.data(), e.name.size() < 32 ? e.name.size() : 32);
        b.insert(b.end(), name, name + 32);
        PutFloat(b, e.latitude);
        PutFloat(b, e.longitude);
        PutFloat(b, e.altitude);
        PutFloat(b, e.heading);
        Put32(b, e.stateA);
        Put32(b, e.stateB);
        // Eight zero bytes bring the entry to 72.
        for (int i = 0; i < 8; i++) b.push_back(0);
    }
    return b;
}
