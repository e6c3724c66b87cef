// Missions. Not built yet: no mission is initialised from its image beyond the editor's data
// snapshot and override file; a run that is not looking for a host counts the mission as loaded.
#include "mission/mission.h"

#include "core/flowstate.h"
#include "core/simconfig.h"
#include "mission/missionimage.h"
#include "world/editenv.h"
#include "world/worlddata.h"

static uint32_t s_areaOffsets[MISSION_AREAS];
static int s_areaCount;

int MissionInit(void)
{
    // The editor's override file refers to the data as this mission starts with it.
    SnapshotMissionData();
    if (g_simConfig.simUseMissionOvr) LoadMissionOverride();
    MissionLoaded = LookingForHost ? 0 : 1;
    return 0;
}
void MissionReset(void) { MissionAreasClear(); }

void MissionSetStartView(void) {}
void MissionBindSnObjects(void) {}
void MissionPlaceObject(void) {}
void MissionStartHook(void) {}
void MissionResetPlayerFuel(void) {}
void MissionLoadPlayerStores(void) {}
uint8_t MissionScriptGate;

void MissionObjectSwap(MOBJ *, MOBJ *) {}

void MissionObjectPlaceOnTerrain(MissionObjectRecord *) {}

void MissionWriteBackObject(void) {}
void MissionObjectPosFromScript(MissionObjectRecord *) {}
void ObjectIdValid(MissionObjectRecord *rec, uint32_t typeId)
{
    if (rec) rec->typeIdCopy = typeId;
}

int MissionCloudLayers(uint16_t *base, uint16_t *top)
{
    MissionImageRef img = MissionImage();
    uint16_t b, t;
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
    if (!MissionImageFits(MissionImage(), offset, 4)) return 1;
    for (int i = 0; i < s_areaCount; i++)
        if (s_areaOffsets[i] == offset) return 0;
    if (s_areaCount >= MISSION_AREAS) return 1;
    s_areaOffsets[s_areaCount++] = offset;
    return 0;
}

int MissionAreaCount(void) { return s_areaCount; }

const uint8_t *MissionAreaBytes(int index, uint32_t *bytesLeft)
{
    MissionImageRef img = MissionImage();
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
    return FuelLimitTable[0].limit;
}

void CarrierDeckSpotRelease(const MOBJ *) {}
