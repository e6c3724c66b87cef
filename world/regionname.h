// Region names and folders: the name of a half-degree scenery region ("W123N37D"), the folder
// chain of its files and the folders of its geo-texture tiles. The builders are inline so
// that the sample-world builder, which links no subsystem, names the files it writes with the
// same code the loader reads them with. Every builder writes bounded, NUL-terminated text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "gfx/cockpitdraw.h"

// Region columns 0..359 start at x / 2 degrees east, 360..719 at (720 - x) / 2 degrees west;
// rows 0..179 are south, 180..359 north of the equator.
enum : int32_t { REGION_COLUMNS = 720, REGION_ROWS = 360 };
// Room for any name and any path these builders write.
enum : size_t { REGION_NAME_BYTES = 40, REGION_PATH_BYTES = 160 };

// Whole degrees of the region's edge nearest to the zero meridian and the equator.
inline int32_t RegionLonDegrees(int32_t x) { return x < 360 ? x / 2 : (720 - x) / 2; }
inline int32_t RegionLatDegrees(int32_t z) { return (z - 180 > 180 - z ? z - 180 : 180 - z) / 2; }

// The block of n degrees (15, 5 or 1) that holds the region, named by its south-west corner.
inline int32_t RegionLonBlock(int32_t x, int32_t n)
{
    int32_t degrees = RegionLonDegrees(x), d = degrees / n * n;
    if (x >= 360 && ((x & 1) || degrees % n)) d += n;
    return d;
}
inline int32_t RegionLatBlock(int32_t z, int32_t n)
{
    int32_t degrees = RegionLatDegrees(z), d = degrees / n * n;
    if (z < 180 && ((z & 1) || degrees % n)) d += n;
    return d;
}

// The end of what snprintf wrote (the terminator), also when the text was cut.
inline char *RegionTextEnd(char *buffer, size_t size, int written)
{
    if (!size) return buffer;
    size_t n = written < 0 ? 0 : (size_t)written;
    return buffer + (n < size ? n : size - 1);
}

// "E005N45": the longitude block and the latitude block of n degrees. Returns the text's end.
inline char *FormatLonLatBlock(char *buffer, size_t size, int32_t x, int32_t z, int32_t n)
{
    int written = snprintf(buffer, size, "%c%03d%c%02d", x < 360 ? 'E' : 'W', (int)RegionLonBlock(x, n),
                           z < 180 ? 'S' : 'N', (int)RegionLatBlock(z, n));
    return RegionTextEnd(buffer, size, written);
}

// "E006N45A": the one-degree square and the quarter letter (A south-west, B south-east, C
// north-west, D north-east). Returns the text's end.
inline char *MakeRegionName(char *buffer, size_t size, int32_t x, int32_t z)
{
    char square[32];
    FormatLonLatBlock(square, sizeof square, x, z, 1);
    int written = snprintf(buffer, size, "%s%c", square, "ABCD"[(x & 1) | ((z & 1) << 1)]);
    return RegionTextEnd(buffer, size, written);
}

// "E000\N45\E005N45\E006N45": the 15-degree longitude and latitude blocks, then the 5- and
// 1-degree blocks.
inline char *RegionFolderChain(char *buffer, size_t size, int32_t x, int32_t z)
{
    char five[32], one[32];
    FormatLonLatBlock(five, sizeof five, x, z, 5);
    FormatLonLatBlock(one, sizeof one, x, z, 1);
    int written = snprintf(buffer, size, "%c%03d\\%c%02d\\%s\\%s", x < 360 ? 'E' : 'W', (int)RegionLonBlock(x, 15),
                           z < 180 ? 'S' : 'N', (int)RegionLatBlock(z, 15), five, one);
    return RegionTextEnd(buffer, size, written);
}

// "E000\N45\E005N45\E006N45\RES1\E006N45A": the folders, the resolution folder (resolution
// + 1) when the resolution is 0 or more, and the region name; the caller appends the
// extension.
inline void MakeRegionPath(char *buffer, size_t size, int32_t x, int32_t z, int32_t resolution)
{
    char chain[96], name[40], res[16] = "";
    RegionFolderChain(chain, sizeof chain, x, z);
    MakeRegionName(name, sizeof name, x, z);
    if (resolution >= 0) snprintf(res, sizeof res, "\\RES%d", (int)(resolution + 1));
    snprintf(buffer, size, "%s%s\\%s", chain, res, name);
}

// "W135\N30\W125N35\W123N37\GEOTEX2\GEO03_07": the folders, the tile folder of geo level
// + 1 (GEOMAP for level 3 while the map view shows map images) and the tile name; the
// caller passes region-scaled x and z and appends the extension.
inline void MakeGeoTexPath(char *buffer, size_t size, int32_t x, int32_t z, int32_t level, int32_t tileX,
                           int32_t tileZ)
{
    char chain[96];
    RegionFolderChain(chain, sizeof chain, x, z);
    bool mapImages = level == 3 && MapViewFlags.mapView && MapViewFlags.mapTextures;
    snprintf(buffer, size, "%s\\%s%d\\GEO%02d_%02d", chain, mapImages ? "GEOMAP" : "GEOTEX", (int)(level + 1),
             (int)tileX, (int)tileZ);
}
