// Fuzz target: the editor's waypoint markers over a mission data file "simdata\ZR4X10.DAT" of
// any bytes: the navigation table walked to its end mark or the image's end, each fixed point
// placed, its name read where it lies inside the image, through the do-nothing driver set.
// World inputs: simdata/ZR4X10.DAT
#include <cstdint>
#include <cstring>

#include "cockpit/editor.h"
#include "cockpit/keycommand.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtext.h"
#include "gfx/viewparams.h"
#include "render/clipper.h"
#include "render/glows.h"
#include "render/polysubmit.h"
#include "render/projection.h"
#include "tests/fuzz/mission_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = [] {
        g_driverVect = g_driverNoopSet;
        g_driverSwitch.currentDriver = DRIVER_D3D;  // text through the (empty) driver slot
        g_viewParams.width = 640, g_viewParams.height = 480, g_viewParams.left = g_viewParams.top = 0;
        ViewportSetup();
        ClipInitMasks();
        Mat4f &m = g_viewParams.viewMatrixF;
        m.e[0] = m.e[5] = m.e[10] = m.e[15] = 1.0f;
        G2dTextState.textRowBottom = 479;
        return true;
    }();
    if (!ready || size == 0 || !FuzzMissionInstall(data, size)) return 0;
    std::memcpy(WorldDataFiles.missionData, data, size);
    EditorActive = EditWaypointDisplay = 1;
    EditMapView = data[0] & 1;
    PolyQueuesReset();
    TargetMarkerDraw();
    FuzzMissionRemove();
    return 0;
}
