// Sample-world terrain: the elevation files (.ELP) of the 60 half-degree regions from 123 to
// 118 degrees west and 37 to 40 degrees north, around both start airports and the land
// between them, and of the sea band west of them out to 125 degrees west, where the window
// around a flight over the sea off the Golden Gate reaches. Heights are in feet, a function of
// each post's global position only.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The area in region columns and rows (inclusive).
enum : int32_t {
    MKW_TERRAIN_X0 = 474, MKW_TERRAIN_X1 = 483,
    MKW_TERRAIN_Z0 = 254, MKW_TERRAIN_Z1 = 259,
    MKW_TERRAIN_POSTS_PER_DEGREE = 256,  // 16 cells of 16 quads
    // The sea band's columns run from here to MKW_TERRAIN_X0 - 1, over the area's rows.
    MKW_SEA_X0 = 470,
};
// The water levels: the sea and bay, and Lake Tahoe.
constexpr float MKW_SEA_FT = 0.0f;
constexpr float MKW_TAHOE_FT = 6225.0f;
// Terrain texture types: with the identity remap, the generic water and ground textures.
enum : uint16_t { MKW_TEX_WATER = 0, MKW_TEX_LAND = 1 };

struct MkwTerrainPost {
    float heightFt;
    uint16_t texType;      // MKW_TEX_WATER or MKW_TEX_LAND
    uint16_t orientation;  // texture orientation, bits 0 to 2
};
// The post at global post column gx (256 a degree eastward from 0 degrees, wrapping at 360)
// and row gz (256 a degree northward from 90 degrees south).
MkwTerrainPost MkwTerrainPostAt(int32_t gx, int32_t gz);
// The same post by latitude and longitude in degrees (west negative), for tests and tools.
MkwTerrainPost MkwTerrainAt(double lat, double lon);
// The land before the fields are flattened (the fields take their elevations from it).
MkwTerrainPost MkwNaturalTerrainAt(double lat, double lon);
// Every region written (column, row): the sea band and the area.
std::vector<std::pair<int32_t, int32_t>> MkwTerrainRegions(void);

// The elevation file of region (x, z): 64 cell blocks of 17 x 17 posts, 153,604 bytes.
std::vector<uint8_t> MkwElpFile(int32_t x, int32_t z);
// Its name in the game tree: "scenery/W135/N30/W125N35/W123N37/RES1/W123N37D.ELP".
std::string MkwElpName(int32_t x, int32_t z);
// Writes the elevation files of every region written; 0 on success.
int MkwWriteTerrain(const std::string &root);
