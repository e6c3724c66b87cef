// Fuzz target: the map view's area outlines over a mission data file "simdata\ZR4X10.DAT" of
// any bytes: up to 31 area offsets taken from the file's first words appended to the area list
// as the script's area command does, then every ring of every listed area walked to its marks
// or the image's end and drawn through the do-nothing driver set.
// World inputs: simdata/ZR4X10.DAT
#include <cstdint>
#include <cstring>

#include "core/viewcore.h"
#include "gfx/cockpitdraw.h"
#include "gfx/drvvect.h"
#include "gfx/viewparams.h"
#include "mission/mission.h"
#include "render/clipper.h"
#include "render/maplines.h"
#include "render/projection.h"
#include "tests/fuzz/mission_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = [] {
        g_driverVect = g_driverNoopSet;
        g_viewParams.width = 640, g_viewParams.height = 480, g_viewParams.left = g_viewParams.top = 0;
        ViewportSetup();
        ClipInitMasks();
        ViewCoreParams &e = g_viewCore;
        e.viewMatrix[0] = e.viewMatrix[4] = e.viewMatrix[8] = 1 << 14;
        e.ewScaleF = 1.0f;
        return true;
    }();
    if (!ready || size == 0 || !FuzzMissionInstall(data, size)) return 0;
    std::memcpy(WorldDataFiles.missionData, data, size);
    MissionAreasClear();
    for (size_t at = 0; at + 4 <= size && at < 31 * 4; at += 4) {
        uint32_t offset;
        std::memcpy(&offset, data + at, 4);
        MissionAreaAppend(offset % (uint32_t)size);
    }
    MapViewFlags.mapView = MapViewFlags.mapDetail = 1;
    g_viewCore.eyeAltitude = (int32_t)data[0] << 16;
    ObjectListDraw();
    MissionAreasClear();
    FuzzMissionRemove();
    return 0;
}
