// Fixture of the globe, sun and moon and far-scene suites: the eye and view values of the view
// fixture, the globe, earth-eye, sun and moon, far-view and clock state in their start state
// (the globe angles as the simulation data start-up sets them), and an eye placed by latitude,
// longitude and altitude. Everything is put back afterwards.
#pragma once
#include <utility>

#include "cockpit/views.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/scenestate.h"
#include "render/earth.h"
#include "render/farscene.h"
#include "render/globe.h"
#include "render/worldrender.h"
#include "tests/render/view_fixture.h"

struct GlobeFixture : ViewFixture {
    struct GlobeGlobals {
        EarthEyeState eye;
        SunMoonState sunMoon;
        GlobeState globe;
        int32_t daylight, daylightSquared;
        SceneSkyState sky;
        ViewBufferFlagsRec flags;
        SimClockState clock;
        FarViewStateRec farView;
        SceneDrawBytesRec drawBytes;
        int32_t heightAboveGround;
    } savedGlobe = {};

    void SwapGlobe()
    {
        std::swap(savedGlobe.eye, g_earthEye);
        std::swap(savedGlobe.sunMoon, g_sunMoon);
        std::swap(savedGlobe.globe, g_globe);
        std::swap(savedGlobe.daylight, DaylightLevel);
        std::swap(savedGlobe.daylightSquared, DaylightLevelSquared);
        std::swap(savedGlobe.sky, g_sceneSky);
        std::swap(savedGlobe.flags, ViewBufferFlags);
        std::swap(savedGlobe.clock, SimClock);
        std::swap(savedGlobe.farView, g_farView);
        std::swap(savedGlobe.drawBytes, g_sceneDrawBytes);
        std::swap(savedGlobe.heightAboveGround, EyeHeightAboveGround);
    }
    void SetUp() override
    {
        ViewFixture::SetUp();
        SwapGlobe();
        ViewBuffersAlloc();
    }
    void TearDown() override
    {
        SwapGlobe();
        ViewFixture::TearDown();
    }

    // The eye at a latitude and longitude (degrees, north and east positive) and altitude.
    static void EyeAt(double latitude, double longitude, int32_t altitude)
    {
        ViewCoreParams &c = g_viewCore;
        LatitudeDegToZone(latitude, &c.eyeNsZone, &c.eyeNsOffset);
        LongitudeDegToZone(longitude, &c.eyeEwZone, &c.eyeEwOffset);
        c.eyeAltitude = altitude;
    }
};
