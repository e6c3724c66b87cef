// Fixture of the eye and view suites: an object table of its own, the view, camera, view-state
// and display-mode values the set-up reads in their start state, and everything it changes put
// back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "cockpit/editor.h"
#include "cockpit/viewcmds.h"
#include "cockpit/views.h"
#include "core/fixmat.h"
#include "core/framestate.h"
#include "core/simconfig.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/g2dtarget.h"
#include "gfx/viewparams.h"
#include "render/camera.h"
#include "render/view.h"
#include "render/worldrender.h"
#include "sim/camerapoint.h"
#include "sim/mobj.h"
#include "sim/simloop.h"
#include "sim/simscene.h"

struct ViewFixture : ::testing::Test {
    // The globals a test changes: swapped in at the start with their start values, and back.
    struct Globals {
        ViewParams view;
        ViewCoreParams core;
        CameraSelectorsRec selectors;
        ViewStateBytesRec viewState;
        MapViewFlagsRec mapView;
        CameraOrbitRec orbit;
        CameraPointRecordRec cameraPoint;
        SimSceneValuesRec simScene;
        SimConfig config;
        DisplayModeParamsRec modeParams;
        ScreenMetricsRec metrics;
        EastWestScale ewScale;
        ViewSectorBytesRec sectors;
        Mat16 matrix16;
        uint8_t *table;
        uint8_t slewMode, editMode;
        WorldPosition slewCamera;
    } saved = {};
    std::vector<uint8_t> table = std::vector<uint8_t>((size_t)OBJECT_TABLE_SLOTS * sizeof(MOBJ));

    void Swap()
    {
        std::swap(saved.view, g_viewParams);
        std::swap(saved.core, g_viewCore);
        std::swap(saved.selectors, CameraSelectors);
        std::swap(saved.viewState, g_viewState);
        std::swap(saved.mapView, MapViewFlags);
        std::swap(saved.orbit, CameraOrbit);
        std::swap(saved.cameraPoint, CameraPointRecord);
        std::swap(saved.simScene, g_simScene);
        std::swap(saved.config, g_simConfig);
        std::swap(saved.modeParams, g_displayModeParams);
        std::swap(saved.metrics, ScreenMetrics);
        std::swap(saved.ewScale, g_eastWestScale);
        std::swap(saved.sectors, ViewSectorBytes);
        std::swap(saved.matrix16, ViewMatrix16);
        std::swap(saved.table, ObjectTableBase);
        std::swap(saved.slewMode, EditorSlewMode);
        std::swap(saved.editMode, EditMode);
        std::swap(saved.slewCamera, EditSlewCameraPosition);
    }
    void SetUp() override
    {
        saved.view.zoomZBase = 256;
        saved.core.scaleX = saved.core.scaleY = 256;
        saved.core.scaleZ = 256;
        saved.core.ewScaleF = saved.core.ewScaleInverseF = 1.0f;
        saved.selectors.viewSelector = -1;
        saved.viewState.externalStores = 1;
        saved.viewState.trackingCamera = 1;
        saved.orbit = {-1, 0, 0, 28000};
        saved.modeParams = {7, 11};
        saved.ewScale.scale = saved.ewScale.inverse = 0x10000;
        saved.table = table.data();
        Swap();
        ViewOutsideRollReset();
    }
    void TearDown() override
    {
        ViewOutsideRollReset();
        Swap();
    }

    // An active object in slot `slot` at zone fractions (x, z), altitude and attitude.
    static MOBJ *Place(int slot, uint16_t type, uint32_t x, int32_t altitude, uint32_t z, int32_t p, int32_t h,
                       int32_t r, uint8_t zoneX = 10, uint8_t zoneZ = 5)
    {
        MOBJ *obj = SimObjectSlot(slot);
        *obj = MOBJ{};
        obj->Flags0 = FLAGS0_ACTIVE;
        obj->type = type;
        obj->positionX = x;
        obj->positionZ = z;
        obj->altitude = altitude;
        obj->zoneX = zoneX;
        obj->zoneZ = zoneZ;
        obj->pitch = (int16_t)p;
        obj->heading = (int16_t)h;
        obj->roll = (int16_t)r;
        ObjectSetOrientation(obj, p, h, r);
        return obj;
    }
    // The camera point at zone fractions (x, z) and altitude in zones (10, 5).
    static void CameraAt(uint32_t x, int32_t altitude, uint32_t z)
    {
        CameraPointRecordRec &c = CameraPointRecord;
        c.zoneX = c.goalZoneX = 10;
        c.zoneZ = c.goalZoneZ = 5;
        c.x = c.xUnscaled = c.goalX = c.goalXUnscaled = x;
        c.z = c.goalZ = z;
        c.altitude = c.goalAltitude = altitude;
    }
};
