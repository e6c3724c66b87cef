// Fuzz target: a region's object file (.ORF) as the region load takes it (its lists checked,
// bad ones emptied), every list walked with the renderer's writes into each object and the
// override of each, and the region released with its edit mark set (its .OVR written).
// World inputs: scenery/*/*/*/*/RES1/*.ORF
#include <cstdint>
#include <cstring>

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
    RegionRecord region;
    region.regionX = 475, region.regionZ = 255;
    region.objects = static_cast<uint8_t *>(MemAlloc(size + 16));
    if (!region.objects) return 0;
    if (size) std::memcpy(region.objects, data, size);
    region.objectsSize = (int32_t)size;
    CheckSceneryObjectLists(&region.objects, &region.objectsSize, "fuzz.ORF");
    for (int32_t cell = 0; cell < REGION_CELLS; cell++)
        for (SceneryObject *o = SceneryFirstObject(region.objects, region.objectsSize, cell); o;
             o = SceneryNextObject(region.objects, region.objectsSize, o)) {
            // What the terrain pass writes when it first meets an object.
            o->eyeDistance = 32767;
            o->altitude = o->heightAboveGround;
            o->keyX = o->x, o->keyZ = o->z, o->keyHeight = o->heightAboveGround, o->keyHeading = o->heading;
            o->worldX = o->worldZ = 1;
            o->flags |= SCENERY_MET | SCENERY_ON_GROUND;
            RestoreSceneryObjectPos(region.overrideObjects, region.overrideObjectsSize, o);
        }
    region.stateFlags = REGION_LOADED | REGION_OBJECTS_EDITED;
    FreeRegion(&region);
    return 0;
}
