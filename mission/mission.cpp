// Missions: the services around the mission's scripts that other subsystems call (areas, cloud
// layers, the fuel limit table) and the least forms of those whose issues come later. The
// mission start itself is mission/missioninit.cpp.
#include "mission/mission.h"

#include "core/flowstate.h"
#include "core/simconfig.h"
#include "mission/missionimage.h"
#include "mission/script.h"
#include "core/worldpos.h"
#include "mission/misnobj.h"
#include "world/editenv.h"
#include "world/region.h"
#include "world/terrain.h"
#include "world/terrainmesh.h"
#include "world/worlddata.h"

// The grid has 360 cells of 1/16 degree to a zone; bit 31 of a record's requested altitude
// marks a height above the ground.
enum : int32_t { PLACE_GRID_CELLS_PER_ZONE = 360 };
enum : uint32_t { PLACE_AGL_BIT = 0x80000000u };

// Entries at or past s_areaCount are leftovers, because MissionAreasClear resets only the count.
static uint32_t s_areaOffsets[MISSION_AREAS];
static int s_areaCount;

void MissionStartHook(void) {}
uint8_t MissionScriptGate;

void MissionObjectSwap(MOBJ *, MOBJ *) {}

void MissionObjectPlaceOnTerrain(MissionObjectRecord *rec)
{
    if (!rec) return;
    rec->worldX = ZoneToWorld((int32_t)rec->fracX, rec->zoneX);
    rec->worldZ = ZoneToWorld((int32_t)rec->fracZ, rec->zoneZ);
    // One grid cell spans 1 << 22 fraction units, so a fraction of 0x00C00000 in zone 2 gives cell
    // 3 + 2 * 360 = 723.
    rec->gridColumn = (int32_t)(rec->fracX >> 22) + rec->zoneX * PLACE_GRID_CELLS_PER_ZONE;
    rec->gridRow = (int32_t)(rec->fracZ >> 22) + rec->zoneZ * PLACE_GRID_CELLS_PER_ZONE;
    RegionRecord *region = nullptr;
    int32_t column = 0, row = 0;
    if (!FindLoadedRegion(rec->gridColumn, rec->gridRow, &region, &column, &row) || !region->terrainMesh) return;
    TerrainCell *cell = RegionMeshCell(region->terrainMesh, row * TERRAIN_REGION_CELLS_SIDE + column);
    const int32_t ground = GetCellGroundHeight(cell, (int32_t)(rec->fracX & TERRAIN_CELL_MASK),
                                               (int32_t)(rec->fracZ & TERRAIN_CELL_MASK));
    // The quad is tested after the height call and before its result is used; without one, the
    // altitude and both cell references keep their old values.
    if (!GroundQueryState.quad) return;
    // The height without its above-ground flag; a record written at sea level stands on the ground.
    const int32_t height = (int32_t)((uint32_t)rec->requestedAltitude & ~PLACE_AGL_BIT);
    // The flag makes no difference here: 0x80000064 and 0x64 both mean 100 above the ground, so
    // over ground at 1200 either gives 1300.
    rec->altitude = ground + height;
    rec->origin[1] = rec->altitude;
    // Both references are stored one higher than the index, so the first cell of the first region
    // gives 1 and 1, and 0 stays free for a record not yet placed.
    rec->terrainCell = (uint32_t)(row * TERRAIN_REGION_CELLS_SIDE + column) + 1;
    rec->terrainCell2 = (uint32_t)(region - regionTable) + 1;
}

int MissionCloudLayers(uint16_t *base, uint16_t *top)
{
    MissionImageRef img = MissionImage();
    uint16_t b, t;
    // Both words are read into locals first, so a failed read leaves the caller's two values
    // untouched.
    if (!MissionImageU16(img, MHDR_CLOUD_LOWER, &b) || !MissionImageU16(img, MHDR_CLOUD_UPPER, &t)) return 1;
    *base = b;
    *top = t;
    return 0;
}

void MissionCloudLayersSet(uint16_t base, uint16_t top)
{
    MissionImageRef img = MissionImage();
    MissionImagePutU16(img, MHDR_CLOUD_LOWER, base);
    MissionImagePutU16(img, MHDR_CLOUD_UPPER, top);
}

void MissionAreasClear(void) { s_areaCount = 0; }

int MissionAreaAppend(uint32_t offset)
{
    // An area needs at least its first dword inside the image.
    if (!MissionImageFits(MissionImage(), offset, 4)) return 1;
    for (int i = 0; i < s_areaCount; i++)
        if (s_areaOffsets[i] == offset) return 0;
    // The full-list test follows the duplicate search, so an offset already listed still answers 0
    // when all slots are taken.
    if (s_areaCount >= MISSION_AREAS) return 1;
    s_areaOffsets[s_areaCount++] = offset;
    return 0;
}

int MissionAreaCount(void) { return s_areaCount; }

const uint8_t *MissionAreaBytes(int index, uint32_t *bytesLeft)
{
    MissionImageRef img = MissionImage();
    // The offset was checked when it was appended, but the image may have been replaced by a
    // smaller one since, so it is checked again against the current one. On null, *bytesLeft is
    // not written.
    if (index < 0 || index >= s_areaCount || !MissionImageFits(img, s_areaOffsets[index], 4)) return nullptr;
    *bytesLeft = img.size - s_areaOffsets[index];
    return img.data + s_areaOffsets[index];
}

const void *MissionSceneryList(void) { return nullptr; }
ModelRefList *MissionModelRefList(void) { return WorldDataFiles.genModelList; }

const FuelLimitRow FuelLimitTable[FUEL_LIMIT_ROWS] = {
    {0x203, 14500}, {0x202, 14500}, {0x200, 16200}, {0x210, 29000},
};

int32_t FuelLimitOf(uint16_t vehicleType)
{
    for (const FuelLimitRow &row : FuelLimitTable)
        if (row.vehicleType == vehicleType) return row.limit;
    // A type without a row, such as 0x300, gets the first row's 14500.
    return FuelLimitTable[0].limit;
}

int32_t MissionObjectScore(const MissionObjectRecord *rec) { return rec ? rec->varScore : 0; }
