// The world run as in a flight over the sample world in the game tree (the streamed-flight test
// and its benchmark): the runway table, the geo memory and windows, the loader thread at the
// settings' normal priority, the start's window loaded on the main thread and then loading
// asynchronous (as the fade-in sets it), a fixed frame
// time, and the eye on a straight leg between two runway thresholds at a height above the
// ground. Each frame updates the eye's view, the terrain view parameters and the region window,
// asks for the ground under the eye and requests the geo tiles around it within the frame's
// load budget as the strip drawer asks for them. Header only; the caller saves and restores
// the globals and frees the world.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "cockpit/views.h"
#include "core/apppath.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dimage.h"
#include "gfx/texslot.h"
#include "gfx/viewparams.h"
#include "render/scene.h"
#include "world/airports.h"
#include "world/geotex.h"
#include "world/loader.h"
#include "world/region.h"
#include "world/sceneworld.h"
#include "world/streaming.h"
#include "world/terrain.h"
#include "world/terrainview.h"
#include "world/world.h"

namespace worldflight {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMetresPerDegree = 111120.0;
constexpr double kMach1 = 340.3;    // m/s
constexpr uint32_t kFrameMs = 250;  // the fixed frame time

// The driver's registration as Direct3D does it: the pixels given to it are its own.
inline int Register(int, int, int freeSource, G2dBitmap *image, const uint8_t *)
{
    if (freeSource == 1 && image && image->pixels) MemFreeAndNull(&image->pixels);
    return 0;
}
inline int Free(int, int) { return 0; }

// The flight's clock, the fixed frame time, in ms.
inline uint32_t &ClockMs()
{
    static uint32_t ms = 1;
    return ms;
}
inline uint32_t Clock() { return ClockMs(); }

struct LatLon {
    double lat, lon;
};
// A runway's end 1 in degrees, through the runway table; false without the runway.
inline bool RunwayThreshold(const char *name, LatLon *out)
{
    for (int32_t i = 0; i < RunwayCount(); i++) {
        const RunwayRecord *r = RunwayAt(i);
        if (std::string(r->name, strnlen(r->name, sizeof r->name)) == name) {
            *out = {r->end1Lat / 3600000.0, r->end1Lon / 3600000.0};
            return true;
        }
    }
    return false;
}

struct Leg {
    LatLon from, to;
    int32_t frames;  // at Mach 1 in frames of kFrameMs
    int32_t ground;  // the last ground height answered
};

// The eye at frame f of the leg, 1,000 ft above the ground last answered, and its view.
inline void EyeAt(const Leg &leg, int32_t f)
{
    const double t = (double)f / leg.frames;
    LatitudeDegToZone(leg.from.lat + t * (leg.to.lat - leg.from.lat), &g_viewCore.eyeNsZone, &g_viewCore.eyeNsOffset);
    LongitudeDegToZone(leg.from.lon + t * (leg.to.lon - leg.from.lon), &g_viewCore.eyeEwZone, &g_viewCore.eyeEwOffset);
    g_viewCore.eyeAltitude = leg.ground + FeetToUnits(1000);
    ViewEyeUpdate();
}

// Starts the world of a flight from the game tree: 0, or 1 when a part of it fails.
inline int Start(const char *fromRunway, const char *toRunway, Leg *leg)
{
    std::ifstream in(ZR4_GAME_DIR "/simdata/ZR4RWYS.DAT", std::ios::binary);
    const std::string runways((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (runways.empty()) return 1;
    RunwaysBuild(reinterpret_cast<const uint8_t *>(runways.data()), (int32_t)runways.size());
    if (!RunwayThreshold(fromRunway, &leg->from) || !RunwayThreshold(toRunway, &leg->to)) return 1;
    g_simConfig.elevBlend = (1.086f - 1.0f) / 4.0f;
    UpdateElevScaleFactor();
    g_simConfig.simTerrainExtent = 1;
    g_simConfig.simMaxNumThreadCommands = 80;
    g_simConfig.simUseLoaderThread = 1;
    g_simConfig.simGeoTexThreadPriority = 3;  // the settings' normal priority
    g_simConfig.simGeoPreload = 0;
    g_simConfig.simNoGeoTexture = 0;
    TexLoadsPerMinute = 60.0f;
    SetRegionWindow(1);
    g_driverSwitch.currentDriver = DRIVER_D3D;
    g_driverVect.RegisterTexture = Register;
    g_driverVect.FreeTexture = Free;
    g_sceneState.active = 1;
    TerrainViewClock = Clock;
    ClockMs() = 1;
    if (AllocGeoMemory() != 0) return 1;
    const int32_t sides[5] = {3, 5, 5, 5, 5};
    GeoWindowListsClear();
    GeoTileBlockSidesSet(sides);
    SimTcpControl = TcpCreate(8);
    if (!SimTcpControl || TcpStartThread(SimTcpControl) != 0) return 1;
    const double cosLat = std::cos((leg->from.lat + leg->to.lat) / 2 * kPi / 180);
    const double dn = (leg->to.lat - leg->from.lat) * kMetresPerDegree;
    const double de = (leg->to.lon - leg->from.lon) * kMetresPerDegree * cosLat;
    leg->frames = (int32_t)(std::sqrt(dn * dn + de * de) / (kMach1 * kFrameMs / 1000.0)) + 1;
    leg->ground = 0;
    // The flight's start loads the window around its runway on this thread; the fade-in then
    // turns loading asynchronous.
    EyeAt(*leg, 0);
    SceneryStreamingOn[0] = SceneryStreamingOn[1] = 0;
    RegionWindowRefresh.countdown = 2;
    UpdateSceneryDbaseLocked();
    SceneryStreamingOn[0] = SceneryStreamingOn[1] = 1;
    return 0;
}

// Asks for the tiles of each level's block window under and beside the eye, nearest first, as
// the strip drawer does for the quads it draws: no more in a frame than its load budget.
inline int32_t RequestTilesAroundEye(void)
{
    int32_t asked = 0;
    for (int32_t li = 0; li < 4 && asked < TerrainView.geoLoadBudget; li++) {
        const int32_t tileUnits = 1024 << (GEO_FIRST_LEVEL + li);
        const int32_t ex = g_viewParams.eyeGlobalX / tileUnits, ez = g_viewParams.eyeGlobalZ / tileUnits;
        for (int32_t ring = 0; ring <= 1 && asked < TerrainView.geoLoadBudget; ring++)
            for (int32_t dz = -ring; dz <= ring; dz++)
                for (int32_t dx = -ring; dx <= ring && asked < TerrainView.geoLoadBudget; dx++) {
                    if (std::max(std::abs(dx), std::abs(dz)) != ring) continue;
                    const int32_t tx = ex + dx, tz = ez + dz;
                    if (GeoTileFlags(GeoTileStateOf(tx, tz, li)) & (GEO_TILE_LOADED | GEO_TILE_REQUESTED)) continue;
                    const GeoWindowEntry *entry = nullptr;
                    for (int32_t k = 0; k < GeoTex.windowCount[li] && !entry; k++)
                        if (GeoTex.windows[li][k].blockX == tx / 4 && GeoTex.windows[li][k].blockZ == tz / 4)
                            entry = &GeoTex.windows[li][k];
                    if (!entry) continue;
                    // The quad at the tile's low corner names it.
                    const int32_t q = 1 << (GEO_FIRST_LEVEL + li), qx = tx * q, qz = tz * q;
                    RequestGeoTexture(nullptr, qx / 128, qz / 128, (qx % 128) / 16, (qz % 128) / 16, li, qx % 16,
                                      qz % 16, TEXLIB_GEO0 + li, (int32_t)entry->slot * 16 + (tx & 3) + 4 * (tz & 3));
                    asked++;
                }
    }
    return asked;
}

// The world's work of frame f of the leg: whether the ground under the eye was answered; the tiles asked for are added to `requests`.
inline bool Frame(Leg *leg, int32_t f, int32_t *requests)
{
    EyeAt(*leg, f);
    UpdateTerrainViewParams();
    UpdateSceneryStreaming();
    const float *plane = nullptr;
    const int32_t h = GetGroundHeight(g_viewCore.eyeEwOffset, g_viewCore.eyeNsOffset, g_viewCore.eyeEwZone,
                                      g_viewCore.eyeNsZone, &plane);
    if (plane) leg->ground = h;
    *requests += RequestTilesAroundEye();
    StartGeoTextureCaches();  // the geo-cache step at the end of the scene
    ClockMs() += kFrameMs;
    return plane != nullptr;
}

// Stops the loader and frees what the flight built.
inline void Stop(void)
{
    if (SimTcpControl) {
        TcpStopThread(SimTcpControl);
        TcpDestroy(SimTcpControl);
    }
    SimTcpControl = nullptr;
    SceneryStreamingOn[0] = SceneryStreamingOn[1] = 0;
    FreeRegionMemory();
    FreeGeoMemory();
    DeAllocGenTextureLibs();
    FreeAllTexturesObjLists();
    RunwaysFree();
    for (RegionRecord &r : regionTable) r = RegionRecord{};
    for (RegionRecord &r : retiredRegionTable) r = RegionRecord{};
    g_sceneState.active = 0;
}

}  // namespace worldflight
