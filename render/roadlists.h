// Road strip lists: the layout of the per-cell road lists of a region's road file (.ROD, held
// unchanged by the region record), which the strip surface height query reads to stand objects
// on a road. A terrain cell reaches its list through the road-list word of its header (the
// byte offset of the list in the region's road image, 0 for none). Nothing attaches or builds
// road lists yet: the region loader never takes that word from the file, so every cell's list
// is absent and the strip height query finds none.
//
// Units: positions are i16 in 256-unit steps (world units >> 8) inside the terrain cell, 0 to
// 0x3FFF across its 0x400000 world units; altitudes are i16 in 256-unit steps.
//
// A list is a u16 header (ROAD_LIST_NONE: the cell has no roads; ROAD_LIST_BUILT set: its edge
// points, planes and texture coordinates are valid; a list without it is skipped) followed by
// RoadRecords back to back, ended by a record whose flags word is ROAD_RECORD_END.
//
// Invariants of a built list:
// - A segment is a record and the next record of the same road (the next record's flags have
//   neither ROAD_RECORD_NEW_ROAD set nor the value ROAD_RECORD_END). Its road surface quad has
//   the corners this inner right, next inner right, next inner left, this inner left; its left
//   shoulder quad next outer left, this outer left, this inner left, next inner left; its right
//   shoulder quad this outer right, next outer right, next inner right, this inner right. The
//   three planes of a segment are kept in its first record.
// - A plane (normal a, b, c of length 0x4000; constant d) satisfies a X + b Y + c Z + d = 0
//   with X, Y, Z in 256-unit steps. The normal is the cross product of the quad's diagonals
//   scaled to length 0x4000, and d = -(normal . first corner). With x and z in world units (256
//   times the steps) the plane's height there, in world units, is
//       y = -(a x + c z + d x 256) / b,   0x7FFF when b is 0
//   (a, b, c signed 16-bit, d signed 32-bit, worked in 64 bits).
// - The road surface edges lie 64 steps either side of the centreline and 32 steps above the
//   ground under each point; the shoulders' outer edges lie 128 steps either side and 16 steps
//   below the ground; at a bend each edge point is the meeting point of the offset edges of the
//   two segments.
#pragma once
#include <cstddef>
#include <cstdint>

enum : uint16_t {
    ROAD_LIST_NONE = 0xFFFF,
    ROAD_LIST_BUILT = 0x8000,
    ROAD_RECORD_END = 0xFFFF,
    ROAD_RECORD_NEW_ROAD = 0x8000,      // the previous road ends before this record
    ROAD_RECORD_FIRST_HIDDEN = 0x4000,  // on a road's first record: its first segment is hidden
};
enum : int32_t { ROAD_LIST_HEADER_BYTES = 2, ROAD_RECORD_BYTES = 124, ROAD_PLANE_NO_HEIGHT = 0x7FFF };

// One centreline record; the u, v pairs are texture coordinates, "near" as a corner of this
// record's segment, "far" as a corner of the previous segment. The list image is addressed by
// byte offset, so the record keeps the file's layout (its i32 words lie on 2-byte boundaries).
#pragma pack(push, 2)
struct RoadRecord {
    uint16_t flags;                  // ROAD_RECORD_*
    int16_t centreX, centreZ;        // 2
    int16_t refreshCountdown;        // 6: frames until the distance below is refreshed
    int16_t eyeDistance;             // 8: cached distance from the eye / 1024
    int16_t surfaceNormal[3];        // 10: the road surface plane of the segment from here
    int32_t surfaceConstant;         // 16
    int16_t leftNormal[3];           // 20: the left shoulder plane
    int32_t leftConstant;            // 26
    int16_t rightNormal[3];          // 30: the right shoulder plane
    int32_t rightConstant;           // 36
    int16_t innerLeft[3];            // 40: x, altitude, z of the road surface's left edge
    int16_t innerLeftNearUv[2];      // 46: in the road surface texture
    int16_t innerLeftFarUv[2];       // 50
    int16_t innerRight[3];           // 54
    int16_t innerRightNearUv[2];     // 60
    int16_t innerRightFarUv[2];      // 64
    int16_t outerLeft[3];            // 68: the left shoulder's outer edge
    int16_t outerLeftNearUv[2];      // 74
    int16_t outerLeftFarUv[2];       // 78
    int16_t outerRight[3];           // 82
    int16_t outerRightNearUv[2];     // 88
    int16_t outerRightFarUv[2];      // 92
    uint8_t unused96[6];
    int16_t leftShoulderNearUv[2];   // 102: the inner left point in the left shoulder texture
    int16_t leftShoulderFarUv[2];    // 106
    uint8_t unused110[6];
    int16_t rightShoulderNearUv[2];  // 116: the inner right point in the right shoulder texture
    int16_t rightShoulderFarUv[2];   // 120
};
#pragma pack(pop)
static_assert(sizeof(RoadRecord) == ROAD_RECORD_BYTES);
static_assert(offsetof(RoadRecord, centreX) == 2 && offsetof(RoadRecord, centreZ) == 4 &&
              offsetof(RoadRecord, refreshCountdown) == 6 && offsetof(RoadRecord, eyeDistance) == 8);
static_assert(offsetof(RoadRecord, surfaceNormal) == 10 && offsetof(RoadRecord, surfaceConstant) == 16 &&
              offsetof(RoadRecord, leftNormal) == 20 && offsetof(RoadRecord, leftConstant) == 26 &&
              offsetof(RoadRecord, rightNormal) == 30 && offsetof(RoadRecord, rightConstant) == 36);
static_assert(offsetof(RoadRecord, innerLeft) == 40 && offsetof(RoadRecord, innerLeftNearUv) == 46 &&
              offsetof(RoadRecord, innerLeftFarUv) == 50 && offsetof(RoadRecord, innerRight) == 54 &&
              offsetof(RoadRecord, innerRightNearUv) == 60 && offsetof(RoadRecord, innerRightFarUv) == 64);
static_assert(offsetof(RoadRecord, outerLeft) == 68 && offsetof(RoadRecord, outerLeftNearUv) == 74 &&
              offsetof(RoadRecord, outerLeftFarUv) == 78 && offsetof(RoadRecord, outerRight) == 82 &&
              offsetof(RoadRecord, outerRightNearUv) == 88 && offsetof(RoadRecord, outerRightFarUv) == 92);
static_assert(offsetof(RoadRecord, unused96) == 96 && offsetof(RoadRecord, leftShoulderNearUv) == 102 &&
              offsetof(RoadRecord, leftShoulderFarUv) == 106 && offsetof(RoadRecord, unused110) == 110 &&
              offsetof(RoadRecord, rightShoulderNearUv) == 116 && offsetof(RoadRecord, rightShoulderFarUv) == 120);
