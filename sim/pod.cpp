// Targeting pod: the aim point's per-frame upkeep (first placement, the ground under it, the
// navigation point's terrain follow), its slew by the mouse or the stick, the designated
// point's slew by the keys, the designation request and the texts of the pod screen.
#include "sim/pod.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "cockpit/avionics.h"
#include "cockpit/hudopts.h"
#include "cockpit/panel.h"
#include "cockpit/readouts.h"
#include "cockpit/viewcmds.h"
#include "core/angles.h"
#include "core/framestate.h"
#include "core/inputstate.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/viewparams.h"
#include "mission/missionimage.h"
#include "sim/mobj.h"
#include "sim/objstep.h"
#include "sim/simloop.h"
#include "sim/simworld.h"
#include "sim/stepsvc.h"

PodStateRec PodState = {0, 0, 0, {-1, 0, 0}, {0, 0}, nullptr, nullptr};
uint8_t PodZoomStep;
MOBJ PodAimPoint;
PodScreenTextRec PodScreenText;

const PodOps PodOpsOfOwners = {POD_OPS(SIM_OPS_FILL)};
PodOps g_podOps = {POD_OPS(SIM_OPS_FILL)};
int PodOpsInstall(const PodOps *ops) { return SimOpsInstall(g_podOps, ops, PodOpsOfOwners); }

int PodNavPointPosition(WorldPosition *out)
{
    const int index = NavPointCurrentIndex();
    NavPointRecord nav{};
    if (index < 0 || MissionNavPointRead(MissionImage(), index, &nav) != MISSION_ENTRY || nav.number == -1)
        return 1;
    if (NavPointPosition(&nav) != 0) return 1;
    *out = NavPointResult.position;
    return 0;
}

// ---- Placement ------------------------------------------------------------------------------

int PodAimPointSet(uint32_t x, int32_t altitude, uint32_t z, uint8_t zoneX, uint8_t zoneZ)
{
    PodAimPoint.positionX = x;
    PodAimPoint.altitude = altitude;
    PodAimPoint.positionZ = z;
    PodAimPoint.zoneX = zoneX;
    PodAimPoint.zoneZ = zoneZ;
    ObjectUpdateWorldCoords(&PodAimPoint);
    return 0;
}

// A world coordinate (zone x 0x5A0000 + fraction / 256) split back into its zone and
// fraction; a negative one or one past the last zone is held to the world's edge.
static void WorldSplit(int32_t world, int zones, uint32_t *fraction, uint8_t *zone)
{
    const int64_t span = kZoneWorldWidth;
    int64_t w = world < 0 ? 0 : world;
    if (w >= span * zones) w = span * zones - 1;
    *zone = (uint8_t)(w / span);
    *fraction = (uint32_t)((w % span) * 256);
}

int PodAimPointSetLatLong(int32_t worldX, int32_t worldAltitude, int32_t worldZ)
{
    uint32_t x, z;
    uint8_t zoneX, zoneZ;
    WorldSplit(worldX, 16, &x, &zoneX);
    WorldSplit(worldZ, 8, &z, &zoneZ);
    return PodAimPointSet(x, (int32_t)((int64_t)worldAltitude * 256), z, zoneX, zoneZ);
}

void PodAimPointFromPlayer(void)
{
    const MOBJ *player = SimObjectSlot(0);
    if (!player) return;
    PodAimPointSet(player->positionX, player->altitude, player->positionZ, player->zoneX, player->zoneZ);
}

void PodDesignate(void)
{
    if (PodAimPoint.worldX != 0) PodState.viewRequest = 1;
    else TargetPodMode = 1;
}

bool PodOwnsStick(void) { return PodState.viewRequest != 0 && TargetPodMode != 0; }

// ---- Per-frame upkeep -----------------------------------------------------------------------

static double FrameSeconds(void) { return SimClock.frameDeltaUs / 1e6; }

// Mode 5: the aim point's altitude follows the ground under the current navigation point, by
// at most 1000 units a second, or takes the point's own altitude where there is no ground.
static void PodTerrainFollow(void)
{
    WorldPosition nav{};
    if (g_podOps.PodNavPointPosition(&nav) != 0) return;
    const float *plane = nullptr;
    const int32_t ground = g_simWorldOps.GetGroundHeight(nav.ewOffset, nav.nsOffset, nav.ewZone, nav.nsZone, &plane);
    if (!plane) {
        PodAimPoint.altitude = nav.altitude;
    } else {
        const int64_t step = (int64_t)(1000.0 * FrameSeconds());
        const int64_t d = std::clamp<int64_t>((int64_t)ground - PodAimPoint.altitude, -step, step);
        PodAimPoint.altitude = (int32_t)(PodAimPoint.altitude + d);
    }
    ObjectUpdateWorldCoords(&PodAimPoint);
}

void PodAimPointUpdate(void)
{
    const MOBJ *viewed = g_viewCore.viewedObject;
    if (PodAimPoint.worldX == 0 && viewed && (viewed->Flags0 & FLAGS0_ACTIVE)) PodAimPointFromPlayer();
    if (TargetPodMode != 0) {
        if (PodState.viewRequest) {
            if (TargetPodMode == 5) PodTerrainFollow();
            PodAimPointSlew();
        }
        return;
    }
    if (PodAimPoint.positionX == 0) return;
    const float *plane = nullptr;
    const int32_t ground = g_simWorldOps.GetGroundHeight((int32_t)PodAimPoint.positionX, (int32_t)PodAimPoint.positionZ,
                                                         PodAimPoint.zoneX, PodAimPoint.zoneZ, &plane);
    if (!plane) return;
    PodAimPoint.altitude = ground;
    ObjectUpdateWorldCoords(&PodAimPoint);
}

// ---- Slew -----------------------------------------------------------------------------------

constexpr double SLEW_DEAD_ZONE = 5;
enum : int32_t { POD_LEVEL_PITCH = 320, POD_STEEP_PITCH = 7200 };

// Moves a zone fraction by delta with one zone step either way.
static void FractionAdd(uint32_t *fraction, uint8_t *zone, int64_t delta, bool eastWest)
{
    delta = std::clamp<int64_t>(delta, -(kZoneWidth / 2), kZoneWidth / 2);
    const int32_t moved = (int32_t)((int64_t)*fraction + delta);
    int32_t offset;
    if (eastWest) WrapZoneEastWestC(*zone, moved, &offset, zone);
    else WrapZoneNorthSouthC(*zone, moved, &offset, zone);
    *fraction = (uint32_t)offset;
}

void PodAimPointSlew(void)
{
    if (SimPaused) return;
    double in[2] = {InputEventState.mouseDx * 100.0, InputEventState.mouseDy * 100.0};
    if (in[0] == 0 && in[1] == 0) {
        in[0] = JoyControls.roll;
        in[1] = -(double)JoyControls.pitch;
    }
    if (std::fabs(in[0]) < SLEW_DEAD_ZONE && std::fabs(in[1]) < SLEW_DEAD_ZONE) {
        if (PodState.slewed) {
            g_podOps.PodDesignateAtViewPoint();
            PodState.slewed = 0;
        }
        return;
    }
    PodState.slewed = 1;
    // A zero scale word would divide by zero: the step moves nothing.
    const int32_t scaleWord = g_viewCore.scaleZ;
    if (scaleWord == 0) return;

    // From the eye to the aim point, zone fractions and altitude units alike.
    const double dx = ((double)PodAimPoint.zoneX - g_viewCore.eyeEwZone) * kZoneWidth +
                      ((double)PodAimPoint.positionX - (uint32_t)g_viewCore.eyeEwOffset);
    const double dz = ((double)PodAimPoint.zoneZ - g_viewCore.eyeNsZone) * kZoneWidth +
                      ((double)PodAimPoint.positionZ - (uint32_t)g_viewCore.eyeNsOffset);
    const double v = (double)g_viewCore.eyeAltitude - PodAimPoint.altitude;
    const double ax = std::fabs(dx), az = std::fabs(dz), av = std::fabs(v);
    const double h = std::max(ax, az) + std::min(ax, az) / 2;
    const double d = std::max(h, av) + std::min(h, av) / 2;
    const double f = std::clamp(0.04 * d, 0.06, 200.0);
    // The eye level with the aim point: the horizontal term has no bound, so the limit holds.
    const double g = v == 0 ? 1000.0 : std::clamp(d * d * 4e-9 + h / v + 1, -1000.0, 1000.0);
    for (double &i : in) {
        i = std::clamp(i * f, -1e7, 1e7);
        i = std::clamp(i * g, -1e7, 1e7);
    }

    const int32_t pitch = (int32_t)g_viewParams.viewPitchRoll[0];
    const int32_t heading = g_viewParams.insideViewAngles[1];
    if (pitch > POD_STEEP_PITCH || pitch < POD_LEVEL_PITCH) {
        g_podOps.PodDesignateFromAngles(POD_LEVEL_PITCH, heading);
        if (in[1] > 0) in[1] = -in[1];
    }
    const double seconds = FrameSeconds();
    for (double &i : in) i = i / scaleWord * seconds;
    TargetPodMode = 3;
    g_podOps.ViewKeyStep();

    // Right and forward turned to east and north by the view heading (headings grow from
    // north toward west), the east-west step widened by the longitude factor.
    const FixedSinCos sc = SinCosFixed(heading);
    const double s = sc.sine / 16384.0, c = sc.cosine / 16384.0;
    const double east = (in[0] * c - in[1] * s) * g_viewCore.ewScaleF;
    const double north = in[0] * s + in[1] * c;
    FractionAdd(&PodAimPoint.positionX, &PodAimPoint.zoneX, (int64_t)east, true);
    FractionAdd(&PodAimPoint.positionZ, &PodAimPoint.zoneZ, (int64_t)north, false);
    ObjectUpdateWorldCoords(&PodAimPoint);
    PodDesignate();
}

// One slew velocity from its two key bits: held, a step of 256 toward the limit; neither, 0.
static int32_t SlewVelocityStep(int32_t velocity, uint8_t request, uint8_t addBit, uint8_t subtractBit)
{
    if (!(request & (addBit | subtractBit))) return 0;
    if (request & addBit) velocity += DESIGNATED_SLEW_STEP;
    if (request & subtractBit) velocity -= DESIGNATED_SLEW_STEP;
    return std::clamp<int32_t>(velocity, -DESIGNATED_SLEW_LIMIT, DESIGNATED_SLEW_LIMIT);
}

void DesignatedPointSlew(MOBJ *player)
{
    if (!player || PodState.viewRequest == 0 || TargetPodMode != 3) return;
    const uint8_t r = player->controlRequest;
    PodState.slewVelocity[0] = SlewVelocityStep(PodState.slewVelocity[0], r, 0x04, 0x08);
    PodState.slewVelocity[1] = SlewVelocityStep(PodState.slewVelocity[1], r, 0x10, 0x20);
    // Without a designated point there is nothing to move.
    if (PodState.designatedPoint[0] == -1) return;
    const int64_t a = PodState.slewVelocity[0] >> 4, b = PodState.slewVelocity[1] >> 4;
    const int32_t *m = g_viewCore.viewMatrix;
    PodState.designatedPoint[0] += (int32_t)((a * m[0] + b * m[6]) >> 17);
    PodState.designatedPoint[2] -= (int32_t)((a * m[2] + b * m[8]) >> 17);
}

// ---- Pod screen texts -----------------------------------------------------------------------

static const char kPodName[] = "LANTIRN";

void PodDrawTrackMode(void)
{
    const uint8_t m = TargetPodMode;
    const char *t = (m == 4 || m == 5 || m == 7) ? "POINT" : (m == 2 || m == 3) ? "AREA" : kPodName;
    std::snprintf(PodScreenText.trackMode, sizeof PodScreenText.trackMode, "%s", t);
}

void PodDrawHeading(void)
{
    const MOBJ *o = g_viewCore.viewedObject;
    if (!o) {
        PodScreenText.heading[0] = '\0';
        return;
    }
    const int32_t deg = ((28800 - (uint16_t)o->heading) / 80) % 360;
    std::snprintf(PodScreenText.heading, sizeof PodScreenText.heading, "%03d HDG", deg);
}

void PodDrawAltitude(void)
{
    const MOBJ *o = g_viewCore.viewedObject;
    if (!o) {
        PodScreenText.altitude[0] = '\0';
        return;
    }
    const bool ground = g_hudOptions.altimeter != 0;
    const int32_t units = ground ? o->heightAboveGround : o->altitude;
    const int32_t feet = std::clamp((int32_t)(units * 0.005441797), -99999, 999999);
    std::snprintf(PodScreenText.altitude, sizeof PodScreenText.altitude, "%6d %s", feet, ground ? "AGL" : "MSL");
}

void PodDrawAirspeed(void)
{
    const MOBJ *o = g_viewCore.viewedObject;
    if (!o) {
        PodScreenText.airspeed[0] = '\0';
        return;
    }
    const int32_t knots = std::clamp((int32_t)(o->airspeed * 0.18161359), -9999, 99999);
    std::snprintf(PodScreenText.airspeed, sizeof PodScreenText.airspeed, "%5d KGS", knots);
}

void PodDrawDive(void)
{
    const MOBJ *o = g_viewCore.viewedObject;
    if (!o) {
        PodScreenText.dive[0] = '\0';
        return;
    }
    int32_t deg = (uint16_t)o->pitch / 80;  // the pitch grows as the nose goes down
    if (deg > 180) deg -= 360;
    std::snprintf(PodScreenText.dive, sizeof PodScreenText.dive, "%d DIVE", -deg);
}

// The latitude and longitude texts of a world point.
static void PointPositionTexts(int32_t worldX, int32_t worldZ)
{
    uint32_t x, z;
    uint8_t zoneX, zoneZ;
    WorldSplit(worldX, 16, &x, &zoneX);
    WorldSplit(worldZ, 8, &z, &zoneZ);
    const PositionTexts lat = PositionReadoutTexts((int32_t)z, zoneZ, true);
    const PositionTexts lon = PositionReadoutTexts((int32_t)x, zoneX, false);
    std::snprintf(PodScreenText.latitude, sizeof PodScreenText.latitude, "%s %s %s %s", lat.hemisphere, lat.degrees,
                  lat.minutes, lat.seconds);
    std::snprintf(PodScreenText.longitude, sizeof PodScreenText.longitude, "%s %s %s %s", lon.hemisphere,
                  lon.degrees, lon.minutes, lon.seconds);
}

void PodDrawAimInfo(void)
{
    const bool designated = PodState.designatedPoint[0] != -1;
    const int32_t x = designated ? PodState.designatedPoint[0] : PodAimPoint.worldX;
    const int32_t altitude = designated ? PodState.designatedPoint[1] : PodAimPoint.worldAltitude;
    const int32_t z = designated ? PodState.designatedPoint[2] : PodAimPoint.worldZ;
    const int32_t feet = (int32_t)(((int64_t)altitude * 91300) >> 16);
    std::snprintf(PodScreenText.elevation, sizeof PodScreenText.elevation, "ELEV %d", feet);
    PointPositionTexts(x, z);
}

void PodDrawNothing(void) {}
