// Sample-world scenery objects: the .ORF file of each airfield's region (hangars, a control
// tower, a terminal and fuel tanks beside the runway, box buildings for the town), and the
// builders of object list images and of the .SUP and .OVR files that tests use.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "world/sceneryobj.h"

// An object of a list image with the record bytes it takes (128, or 208 for a box building of
// an .ORF file, whose record also has room for the header vertices its drawing writes).
struct MkwSceneryItem {
    SceneryObject object;
    int32_t bytes;
};

// An object standing on the ground at a latitude and longitude (degrees, west negative), cell-
// local, with its heading in degrees (0 north, 90 east).
SceneryObject MkwSceneryObjectAt(uint32_t typeCode, double lat, double lon, double headingDeg);
// A box building (type code 2, flag 0x2) of the style, its height, width and depth in feet,
// with its footprint and direction from the editor's reset.
SceneryObject MkwBoxBuildingAt(double lat, double lon, double headingDeg, int16_t style, double heightFt,
                               double widthFt, double depthFt);

// A list image of region (x, z): the 64 offsets, then each cell's objects and its end mark.
// Items outside the region are left out.
std::vector<uint8_t> MkwObjectListImage(int32_t x, int32_t z, const std::vector<MkwSceneryItem> &items);
// The objects of region (x, z) of the sample world (none outside the airfields' regions).
std::vector<MkwSceneryItem> MkwRegionSceneryItems(int32_t x, int32_t z);
// The name of its .ORF file in the game tree, beside its elevation file.
std::string MkwOrfName(int32_t x, int32_t z);

// A .SUP (version 7221999) or .OVR (7231999) file of the objects: header, stored records with
// the coordinate mask, end record.
std::vector<uint8_t> MkwSceneryObjectFile(uint32_t version, const std::vector<SceneryObject> &objects);

// Writes the airfield regions' .ORF files; 0 on success.
int MkwWriteScenery(const std::string &root);
