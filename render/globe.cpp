// Global earth: the globe angles and matrices with their daily turn, the XTRA texture library,
// and the earth entry points of the far-scene pass and the loader.
#include "render/globe.h"

#include <cstddef>
#include <cstring>

#include "core/memory.h"
#include "core/simclock.h"
#include "gfx/imagelib.h"
#include "gfx/texslot.h"
#include "render/earth.h"
#include "render/workvert.h"
#include "render/worldrender.h"
#include "world/worldtexlists.h"

GlobeState g_globe;

enum : int32_t { XTRA_IMAGE_COUNT = 512 };

static constexpr float kStartTilt = 22.5f, kStartSunOrbit = 90.0f;

int ViewBuffersAlloc(void)
{
    GlobeState &g = g_globe;
    Mat4fIdentity(&g.earthMatrix);
    Mat4fIdentity(&g.earthMatrixT);
    g.earthTiltAngle = kStartTilt;
    g.earthAngle = 0.0f;
    g.earthRollAngle = 0.0f;
    g.sunOrbitAngle = kStartSunOrbit;
    return 0;
}

int ViewBuffersFree(void) { return 0; }

void GlobeRotationStep(void)
{
    GlobeState &g = g_globe;
    if (!g.referenceTaken && ViewBufferFlags.flightStarted) {
        g.referenceTaken = 1;
        double reference = g_earthEye.eyeLongitude + 180.0;
        if (reference >= 360.0) reference -= 360.0;
        g.referenceLongitude = (float)reference;
    }
    // One turn a day against the fixed sun: at noon of the clock the sun stands over the
    // longitude the flight started at.
    if (g.globeStarted) {
        double a = (double)g.sunOrbitAngle - g.referenceLongitude -
                   SimClock.timeOfDayUs * 360.0 / (double)CLOCK_US_PER_DAY + 360.0;
        while (a >= 360.0) a -= 360.0;
        while (a < 0.0) a += 360.0;
        g.earthAngle = (float)a;
    }
    Mat4fIdentity(&g.earthMatrix);
    Mat4fRotateYDeg(&g.earthMatrix, g.earthAngle);
    Mat4fRotateXDeg(&g.earthMatrix, g.earthTiltAngle);
    Mat4fRotateZDeg(&g.earthMatrix, g.earthRollAngle);
    g.earthMatrixT = g.earthMatrix;
    Mat4fTranspose3x3(&g.earthMatrix, &g.earthMatrixT);
    Mat4fIdentity(&g.sunOrbitMatrix);
    Mat4fRotateYDeg(&g.sunOrbitMatrix, g.sunOrbitAngle);
    g.globeStarted = 1;
}

void GlbTexListInit(void)
{
    // The library record with room for one image more than its count, as the lists expect.
    size_t bytes = offsetof(ImageLib, entries) + sizeof(G2dBitmap) * (size_t)IMAGE_LIB_XTRA_ENTRIES;
    ImageLib *lib = static_cast<ImageLib *>(MemAlloc(bytes));
    if (!lib) return;
    std::memset(static_cast<void *>(lib), 0, bytes);
    TexRefSet(lib, XTRA_IMAGE_COUNT);
    WorldTexLibs[TEXLIB_XTRA] = lib;
}

void GlobeColourReset(void)
{
    for (int i = 0; i < 4; i++)
        for (int e : {V3D_R, V3D_G, V3D_B}) g_workPolyD.v[i].e[e] = 1.0;
}

int GlbEarthDraw(int32_t, int32_t, int32_t) { return 0; }

int GlbEarthTexLoad(const char *) { return 0; }
