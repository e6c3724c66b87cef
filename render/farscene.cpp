// Far scene by altitude band: the far-view update of the view step and the far-scene pass with
// its earth sweep.
#include "render/farscene.h"

#include "cockpit/views.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/drvvect.h"
#include "gfx/scenestate.h"
#include "render/earth.h"
#include "render/globe.h"

FarViewStateRec g_farView;

enum : int32_t {
    VIEW_PITCH_CLASS_STEEP = 3,
    EARTH_CELL = 200,           // AngleUnits (2.5 degrees) a side
    EARTH_SWEEP_CELLS = 8,      // cells each way from the eye's cell
    EARTH_CELL_ROWS = 14400 / EARTH_CELL,
    EARTH_CELL_COLUMNS = 28800 / EARTH_CELL,
};

// The globe's turn, then the eye on the globe with its view matrix.
static void FarGlobeMatrixStep(void)
{
    GlobeRotationStep();
    int32_t angles[2];
    GlobeViewStep(angles);
}

static void FarNearEarthStep(void)
{
    if (!g_earthEye.nearEarthFlag) return;
    int32_t angles[3];
    NearEarthStep(angles);
}

void FarViewUpdate(void)
{
    EarthDistanceStep();
    FarGlobeMatrixStep();
    FarNearEarthStep();
    GlobeEyeToWorld();
    SunMoonStep();
    g_farView.depthClearRequest = 1;
    int32_t altitude = g_viewCore.eyeAltitude;
    g_farView.farBand = altitude > FAR_BAND_HIGH_ALTITUDE ? 1 : altitude < FAR_BAND_LOW_ALTITUDE ? -1 : 0;
}

// The global earth cell by cell over the cells around the eye's: the number drawn.
static int EarthSweep(void)
{
    const EarthEyeState &g = g_earthEye;
    // Rows count from the south pole, columns along the globe's westward longitude.
    int32_t eyeRow = (int32_t)((180.0 - g.eyeColatitude) * 80.0) / EARTH_CELL;
    int32_t eyeColumn = (int32_t)(g.eyeLongitude * 80.0) / EARTH_CELL;
    int drawn = 0, calls = 0;
    for (int32_t row = eyeRow - EARTH_SWEEP_CELLS; row <= eyeRow + EARTH_SWEEP_CELLS; row++) {
        if (row < 0 || row >= EARTH_CELL_ROWS) continue;
        for (int32_t k = -EARTH_SWEEP_CELLS; k <= EARTH_SWEEP_CELLS; k++) {
            int32_t column = ((eyeColumn + k) % EARTH_CELL_COLUMNS + EARTH_CELL_COLUMNS) % EARTH_CELL_COLUMNS;
            if (GlbEarthDraw(row * EARTH_CELL - 7200, column * EARTH_CELL, calls++) == 1) drawn++;
        }
    }
    return drawn;
}

void FarScenePass(void)
{
    g_farView.earthDrawn = 0;
    // Looking steeply down from below about 60,000 ft only the ground can be seen.
    if (EyeHeightAboveGround <= FAR_SCENE_SKIP_HEIGHT && ViewSectorBytes.SkyBand >= VIEW_PITCH_CLASS_STEEP) return;
    DriverVect &d = g_driverVect;
    d.CullNegative();
    d.TexClamp();
    GlobeColourReset();
    g_sceneDrawBytes.farScenePoly = 1;
    int drawn = EarthSweep();
    g_sceneDrawBytes.farScenePoly = 0;
    if (drawn > 0) g_farView.earthDrawn = 1;
    d.TexWrap();
    d.CullOff();
}

void MapGridPass(void) {}
