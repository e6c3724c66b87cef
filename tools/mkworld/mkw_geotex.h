// Sample-world geo textures: the ground seen from the air as 8-bit colour-mapped TGA tiles (bottom-up, as the reader takes them) in
// the terrain palette's indices (the map images in the map palette's), coloured from the
// terrain itself so that neighbouring tiles, blocks and regions meet without a seam.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Tile sides in pixels by level index (0..3).
int32_t MkwGeoTileSide(int32_t levelIndex);
// The palette indices of tile (x, z) of a level index, rows south first (row 0 is the tile's
// southern edge, as the terrain's texture rows run); map: the map image in the map palette.
std::vector<uint8_t> MkwGeoTilePixels(int32_t tileX, int32_t tileZ, int32_t levelIndex, bool map);
// The tile's file name in the game tree, "scenery/W135/N30/W125N35/W123N37/GEOTEX3/GEO05_07.TGA".
std::string MkwGeoTileName(int32_t tileX, int32_t tileZ, int32_t levelIndex, bool map);
// The tiles the sample world has, by level index and kind: (x, z) pairs.
std::vector<std::pair<int32_t, int32_t>> MkwGeoTiles(int32_t levelIndex);
// Writes every tile and map image; 0 on success.
int MkwWriteGeoTextures(const std::string &root);
