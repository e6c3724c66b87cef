// Fuzz target: a region's override file (.OVR) as the region load keeps it (dropped unless of
// its version), applied to the objects of a small object file as the renderer meets them, half
// of them, and written back at the region's release with the records of the others kept.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/apppath.h"
#include "core/memory.h"
#include "tests/fuzz/fuzz_support.h"
#include "world/region.h"
#include "world/sceneryobj.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzLogsQuiet();
    AppPathSet(FuzzTempDir().c_str());
    if (size > 1 << 20) return 0;
    static bool folder = [] {
        uint8_t none = 0;
        FuzzWriteFile("scenery/W135/N30/W125N35/W123N37/RES1/none", &none, 0);
        return true;
    }();
    (void)folder;
    // Eight objects in cell 0 at the places the seeds' keys name (x = z = 100 + 10 i).
    std::vector<uint8_t> orf(SCENERY_LIST_TABLE_BYTES + 8 * SCENERY_OBJECT_BYTES + 4 + 63 * 4, 0);
    for (int32_t cell = 0; cell < REGION_CELLS; cell++) {
        uint32_t at = cell ? SCENERY_LIST_TABLE_BYTES + 8 * SCENERY_OBJECT_BYTES + 4 * cell : SCENERY_LIST_TABLE_BYTES;
        std::memcpy(&orf[4 * cell], &at, 4);
        orf[SCENERY_LIST_TABLE_BYTES + 8 * SCENERY_OBJECT_BYTES + 4 * cell] = 0xFF;
        orf[SCENERY_LIST_TABLE_BYTES + 8 * SCENERY_OBJECT_BYTES + 4 * cell + 1] = 0xFF;
    }
    for (int i = 0; i < 8; i++) {
        SceneryObject o;
        std::memset(static_cast<void *>(&o), 0, sizeof o);
        o.size = SCENERY_OBJECT_BYTES;
        o.typeCode = 0x220016;
        o.cellColumn = 475 * 8, o.cellRow = 255 * 8;
        o.x = o.z = 100 + 10 * i;
        std::memcpy(&orf[SCENERY_LIST_TABLE_BYTES + i * SCENERY_OBJECT_BYTES], &o, sizeof o);
    }
    RegionRecord region;
    region.regionX = 475, region.regionZ = 255;
    region.objects = static_cast<uint8_t *>(MemAlloc(orf.size()));
    region.overrideObjects = static_cast<uint8_t *>(MemAlloc(size + 16));
    if (!region.objects || !region.overrideObjects) {
        FreeRegion(&region);
        return 0;
    }
    std::memcpy(region.objects, orf.data(), orf.size());
    region.objectsSize = (int32_t)orf.size();
    if (size) std::memcpy(region.overrideObjects, data, size);
    region.overrideObjectsSize = (int32_t)size;
    uint32_t version = 0;
    if (size >= 4) std::memcpy(&version, data, 4);
    if (version != OVR_FILE_VERSION) MemFreeAndNull(&region.overrideObjects), region.overrideObjectsSize = 0;
    int i = 0;
    for (SceneryObject *o = SceneryFirstObject(region.objects, region.objectsSize, 0); o;
         o = SceneryNextObject(region.objects, region.objectsSize, o), i++) {
        if (i % 2) continue;
        o->keyX = o->x, o->keyZ = o->z;
        o->flags |= SCENERY_MET;
        RestoreSceneryObjectPos(region.overrideObjects, region.overrideObjectsSize, o);
    }
    region.stateFlags = REGION_LOADED | REGION_OBJECTS_EDITED;
    FreeRegion(&region);
    return 0;
}
