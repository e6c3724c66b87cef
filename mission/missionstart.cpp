// The player's start and the start view: where the mission header puts the player (at a
// latitude and longitude, on a carrier deck spot or at a runway) once the world is ready for
// it, and how the first view is set up (cockpit or an observer), kept in system variable 0 so
// a script can ask for it again.
#include <algorithm>
#include <cmath>

#include "cockpit/avionics.h"
#include "cockpit/viewcmds.h"
#include "core/debuglog.h"
#include "core/flowstate.h"
#include "core/worldpos.h"
#include "gfx/viewparams.h"
#include "mission/mission.h"
#include "mission/missionimage.h"
#include "mission/script.h"
#include "render/worldrender.h"
#include "sim/camerapoint.h"
#include "sim/controls.h"
#include "sim/flightstart.h"
#include "sim/mobj.h"
#include "sim/objstep.h"
#include "sim/objtable.h"
#include "sim/parts.h"
#include "sim/simloop.h"
#include "sim/simworld.h"

enum : int32_t { START_LATITUDE = -2, START_CARRIER = -1 };
enum : uint32_t { START_AGL_BIT = 0x80000000u };

static int32_t HeaderI32(uint32_t at)
{
    int32_t v = 0;
    MissionImageI32(MissionImage(), at, &v);
    return v;
}

static int16_t HeaderI16(uint32_t at)
{
    int16_t v = 0;
    MissionImageI16(MissionImage(), at, &v);
    return v;
}

// Puts the object at a latitude and longitude in milliseconds of arc; false, leaving it where it
// was, for a point off the world.
static bool ObjectPutAtArc(MOBJ *p, int32_t lat, int32_t lon)
{
    if (!LatitudeMasInRange(lat) || !LongitudeMasInRange(lon)) return false;
    const ZoneOffset z = LatitudeToZone(lat), x = LongitudeToZone(lon);
    p->positionZ = (uint32_t)z.offset;
    p->zoneZ = z.zone;
    p->positionX = (uint32_t)x.offset;
    p->zoneX = x.zone;
    return true;
}

// Runway start: the runway of the airport list, then offsets along and across it from the
// header.
static void StartAtRunway(MOBJ *p, int32_t runway)
{
    p->Flags0 |= FLAGS0_SMOKE_TRAIL;
    SimLog(LOG_CONFIG, "Starting player at runway Id: %i\n", runway);
    PlayerStartAtRunway(runway);
    const int32_t z = HeaderI32(MHDR_START_A), x = HeaderI32(MHDR_START_B);
    SimLog(LOG_CONFIG, "                   runway Z:  %i\n", z);
    SimLog(LOG_CONFIG, "                   runway X:  %i\n", x);
    ScriptSetPosRunway(p, runway, 0, z, x, HeaderI32(MHDR_START_HEADING));
    MissionObjectSpeedSet(p, MissionRecord(0), p->airspeed);
}

static void StartAtLatitude(MOBJ *p)
{
    p->Flags6 |= FLAGS6_STARTED;
    const int32_t lat = HeaderI32(MHDR_START_A), lon = HeaderI32(MHDR_START_B);
    const uint32_t alt = (uint32_t)HeaderI32(MHDR_START_ALT);
    const int32_t heading = HeaderI32(MHDR_START_HEADING), speed = HeaderI32(MHDR_START_SPEED);
    SimLog(LOG_CONFIG, "Starting player at LATITUDE:  %i\n", lat);
    SimLog(LOG_CONFIG, "                   LONGITUDE: %i\n", lon);
    if (!ObjectPutAtArc(p, lat, lon)) DebugTrap();
    const int32_t height = (int32_t)(alt & ~START_AGL_BIT);
    if (alt & START_AGL_BIT) SimLog(LOG_CONFIG, "                   ALTITUDE:  %i AGL\n", height);
    else SimLog(LOG_CONFIG, "                   ALTITUDE:  %i MSL\n", height);
    int32_t altitude = ClampToWorldMax(FeetToUnits(height));
    if (MissionObjectRecord *rec = MissionRecord(0)) rec->altitudeWord = (uint32_t)altitude | (alt & START_AGL_BIT);
    if (alt & START_AGL_BIT) {
        const float *plane = nullptr;
        const int32_t ground =
            g_simWorldOps.GetGroundHeight((int32_t)p->positionX, (int32_t)p->positionZ, p->zoneX, p->zoneZ, &plane);
        if (plane) altitude += ground;
    }
    p->altitude = altitude;
    SimLog(LOG_CONFIG, "                   HEADING:   %i\n", heading);
    ObjectSetAttitude(p, 0, MissionHeadingAngle(heading), 0);
    MissionObjectSpeedSet(p, MissionRecord(0), speed);
    // The header's speed is any 32-bit value: the product is taken in 64 bits before the clamp.
    const int16_t w = (int16_t)std::clamp<int64_t>((int64_t)speed * 6, INT16_MIN, INT16_MAX);
    p->commandedSpeed = p->speed = p->airspeed = w;
}

// The position through thousandths of an arc-second and back, so zone and fraction are the
// normal form of the point; the avionics get it as the home point.
static void NormalisePosition(MOBJ *p)
{
    double lat = 0, lon = 0;
    ZoneToLatitudeD(p->zoneZ, (int32_t)p->positionZ, &lat);
    ZoneToLongitudeD(p->zoneX, (int32_t)p->positionX, &lon);
    const int32_t latMas = (int32_t)std::lround(lat), lonMas = (int32_t)std::lround(lon);
    ObjectPutAtArc(p, latMas, lonMas);
    AvionicsSetHomePoint(lonMas, latMas);
}

int32_t MissionStartPlaceFor(int32_t own)
{
    const int32_t chosen = FlowSimMarks.chosenPlace;
    if (FlightKind != 2 || chosen == START_PLACE_UNCHOSEN) return own;
    return chosen;
}

void MissionStartPlayer(void)
{
    MOBJ *p = SimObjectSlot(0);
    if (ViewSavedObject || !p || EndRequest != 0 || p->ejectionState != 0 || (p->Flags5 & FLAGS5_DAMAGED)) return;
    if (p->Flags0 & FLAGS0_ACTIVE) return;
    ObjectPerformanceLoad(p);
    PartPairAClose(p);
    const int32_t kind = MissionStartPlaceFor(HeaderI16(MHDR_PLAYER_START));
    int32_t runway = kind;
    bool atRunway = false;
    if (kind == START_LATITUDE) {
        StartAtLatitude(p);
    } else {
        bool onDeck = false;
        if (kind == START_CARRIER) {
            const int16_t spot = HeaderI16(MHDR_DECK_SPOT);
            SimLog(LOG_CONFIG, "Starting player on carrier position:  %i\n", spot);
            const int answer = ScriptSetPosDeck(p, spot);
            if (answer == DECK_WAIT) return;
            onDeck = answer == DECK_PLACED;
            // A failed deck start goes on at the home runway, or at runway 0 without one.
            const int16_t home = HeaderI16(MHDR_HOME_RUNWAY);
            runway = home >= 0 && g_simWorldOps.RunwayAt(home) ? home : 0;
        }
        atRunway = !onDeck;
        if (atRunway) StartAtRunway(p, runway);
    }
    // The runway start moved the world's window to its airport; the other starts move it to
    // the player.
    if (!atRunway) {
        g_viewParams.eyeColumnX = (int16_t)((p->positionX >> 22) + p->zoneX * 360);
        g_viewParams.eyeColumnZ = (int16_t)((p->positionZ >> 22) + p->zoneZ * 360);
        g_simWorldOps.UpdateSceneryDbaseLocked();
    }
    ObjectUpdateWorldCoords(p);
    NormalisePosition(p);
    ObjectUpdateWorldCoords(p);
    // A later air start of the flow starts from where the player was put.
    StartPoint = {p->positionX, p->altitude, p->positionZ, p->zoneX, p->zoneZ};
    MissionRecordFromObject(p, MissionRecord(0));
    p->Flags0 |= FLAGS0_ACTIVE | FLAGS0_SMOKE_TRAIL;
    p->Flags1 |= FLAGS1_PLACED;
    p->Flags5 &= (uint8_t)~FLAGS5_AT_REST;
    ResetObjectTrackSlots(p);
    for (int i = 0; i < 3; i++) p->velocity[i] = (int32_t)(((int64_t)p->speed * p->orientation[3 * i + 2]) >> 6);
    MissionLoadPlayerStores();
    MissionResetPlayerFuel();
}

// ---- The start view ---------------------------------------------------------------------------

static void CameraPointAt(uint32_t x, uint8_t zoneX, int32_t altitude, uint32_t z, uint8_t zoneZ)
{
    CameraPointRecordRec &c = CameraPointRecord;
    c.x = c.xUnscaled = x;
    c.zoneX = zoneX;
    c.altitude = altitude;
    c.altitudeHigh = altitude < 0 ? -1 : 0;
    c.z = z;
    c.zoneZ = zoneZ;
}

void MissionSetStartView(void)
{
    const int32_t mode = HeaderI32(MHDR_START_VIEW_MODE);
    const int32_t a = HeaderI32(MHDR_START_VIEW_A), b = HeaderI32(MHDR_START_VIEW_B);
    const int32_t alt = ClampToWorldMax(FeetToUnits(HeaderI32(MHDR_START_VIEW_ALT)));
    MOBJ *p = SimObjectSlot(0);
    // The start view chooses the cockpit (0) or the outside view from the camera point (1): it
    // is the outside-view selector that the view toggle keeps and the start zoom waits on, not
    // the flow's scripted view kind.
    switch (mode) {
    case 0:
        MissionSystemVar0 = 0;
        CameraSelectors.outsideView = 0;
        return;
    case 1:
        MissionSystemVar0 = 1;
        if (!p || !(p->Flags0 & FLAGS0_ACTIVE)) {
            MissionSystemVar0 = -1;
            return;
        }
        ObjectBodyToWorld(p, FeetToUnits(a), alt, FeetToUnits(b));
        CameraPointAt((uint32_t)g_bodyPointWorld.ewOffset, g_bodyPointWorld.ewZone, ClampToWorldMax(g_bodyPointWorld.altitude),
                      (uint32_t)g_bodyPointWorld.nsOffset, g_bodyPointWorld.nsZone);
        CameraPointFromPlayer();
        CameraSelectors.outsideView = 1;
        return;
    case 2:
        MissionSystemVar0 = 2;
        CameraSelectors.outsideView = 1;
        return;
    case 3: {
        MissionSystemVar0 = 3;
        if (LatitudeMasInRange(a) && LongitudeMasInRange(b)) {
            const ZoneOffset z = LatitudeToZone(a), x = LongitudeToZone(b);
            CameraPointAt((uint32_t)x.offset, x.zone, alt, (uint32_t)z.offset, z.zone);
        } else {
            DebugTrap();
        }
        CameraPointFromPlayer();
        CameraSelectors.outsideView = 1;
        return;
    }
    default:
        MissionSystemVar0 = 0;
        return;
    }
}

void MissionStartViewRetry(void)
{
    if (MissionSystemVar0 < 0) MissionSetStartView();
}
