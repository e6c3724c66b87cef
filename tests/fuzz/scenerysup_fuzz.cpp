// Fuzz target: a region's supplemental object file (.SUP) as the region load reads it (the
// lists built, the states reset), every list walked, the region released with its edit marks
// set (its .SUP written back), and the shut-down save appending an editor's object to the file
// as read.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/apppath.h"
#include "core/simconfig.h"
#include "tests/fuzz/fuzz_support.h"
#include "world/region.h"
#include "world/sceneryobj.h"
#include "world/world.h"
#include "world/worlddata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzLogsQuiet();
    AppPathSet(FuzzTempDir().c_str());
    // Region W123N37D (column 475, row 255), its files in the resolution folder RES1.
    const char *rel = "W135\\N30\\W125N35\\W123N37\\RES1\\W123N37D.SUP";
    FuzzWriteFile("scenery/W135/N30/W125N35/W123N37/RES1/W123N37D.SUP", data, size);
    g_simConfig.simOriginalScnStates = size ? data[0] % 3 : 0;
    RegionRecord region;
    region.regionX = 475, region.regionZ = 255;
    void *lists = nullptr;
    if (LoadSceneryFile(rel, &lists, &region.supplementalObjectsSize, 0, 0, 1, 475, 255, 0) > 0) {
        region.supplementalObjects = static_cast<uint8_t *>(lists);
        ResetRegionObjectStates(&region, region.supplementalObjects, 1);
    }
    for (int32_t cell = 0; cell < REGION_CELLS; cell++)
        for (SceneryObject *o = SceneryFirstObject(region.supplementalObjects, region.supplementalObjectsSize, cell); o;
             o = SceneryNextObject(region.supplementalObjects, region.supplementalObjectsSize, o))
            o->eyeDistance = 1;
    region.stateFlags = REGION_LOADED | REGION_SUPPLEMENTAL_EDITED;
    FreeRegion(&region);

    // The file as the release left it, read raw again by the shut-down save.
    FuzzWriteFile("scenery/W135/N30/W125N35/W123N37/RES1/W123N37D.SUP", data, size);
    std::vector<uint8_t> buffer(2 * SCENERY_OBJECT_BYTES, 0);
    SceneryObject added;
    std::memset(static_cast<void *>(&added), 0, sizeof added);
    added.size = SCENERY_OBJECT_BYTES;
    added.typeCode = 0x220016;
    added.cellColumn = 475 * 8 + 3, added.cellRow = 255 * 8 + 4;
    std::memcpy(buffer.data(), &added, sizeof added);
    buffer[SCENERY_OBJECT_BYTES] = buffer[SCENERY_OBJECT_BYTES + 1] = 0xFF;
    SuppObjectBufferRec before = SuppObjects;
    SuppObjects = {buffer.data(), (int32_t)buffer.size(), SCENERY_OBJECT_BYTES};
    SaveSceneryObjects();
    SuppObjects = before;
    g_simConfig.simOriginalScnStates = 0;
    return 0;
}
