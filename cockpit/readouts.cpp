// Readout values, landing aid and position readout.
#include "cockpit/readouts.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cockpit/hud.h"
#include "cockpit/hudopts.h"
#include "cockpit/hudsights.h"
#include "cockpit/keycommand.h"
#include "core/debuglog.h"
#include "core/format.h"
#include "core/framestate.h"
#include "core/simclock.h"
#include "core/vecmath.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/scenestate.h"
#include "gfx/tfdfont.h"
#include "mission/misnobj.h"
#include "net/netgame.h"
#include "net/netslots.h"
#include "sim/guidance.h"
#include "sim/mobj.h"
#include "sim/simloop.h"
#include "sim/vehicletable.h"
#include "world/airports.h"

// Turns the viewed object's raw state into cockpit figures, and draws the latitude and longitude
// lines itself. Altitude, speed and heading go through caller-owned caches that are refreshed in
// different half-seconds. The landing aid runs in a fixed order: a carrier or runway reference
// fills ReadoutWorkPoint, then distance and bearing are measured to it. Several helpers leave
// their results in globals, so each result is read straight after its call. Angles are in units of
// 80 to the degree, 28,800 to the circle.
ReadoutWorkPointRec ReadoutWorkPoint;
LandingAidRec LandingAid = {9999, 0, 0, 0, 0, 0, 0, 0};
uint8_t CockpitDrawnFlag;

// Values must lie in 0 to 32,767, because bit 15 of the stored copy is the pending flag. A change
// arriving while the flag is set is not looked at until the next call, when the stored value is
// plain again.
bool ValueChangeGate(int16_t value, ValueGate *gate, int16_t *draw)
{
    const uint16_t pending = 0x8000;
    auto take = [&](void) {
        gate->value = (int16_t)((uint16_t)value | pending);
        gate->countdown = 2;
        *draw = value;
        return true;
    };
    // A full panel redraw takes the new value even while paused.
    if (PanelMarkAll) return take();
    uint16_t stored = (uint16_t)gate->value;
    if (stored & pending) {
        // The countdown of 2 counts the frame that took the value: the second frame clears
        // the pending bit, so a change is drawn once into each frame buffer.
        if (gate->countdown > 0) gate->countdown--;
        if (gate->countdown <= 1) gate->value = (int16_t)(stored & ~pending);
        *draw = (int16_t)(stored & ~pending);
        return true;
    }
    if ((uint16_t)value == stored) return false;
    // The gate keeps its old value here, so the difference is still found and taken once the
    // simulation runs again.
    if (SimPaused) {
        // Frozen: the old value is drawn again.
        if (gate->countdown > 0) gate->countdown--;
        *draw = (int16_t)stored;
        return true;
    }
    return take();
}

int32_t ThrustPercent(const MOBJ *obj) { return obj ? std::abs((int32_t)obj->throttlePosition) : 0; }

int32_t AfterburnerStage(int32_t p)
{
    if (p < 101) return 0;
    // Four percent make a stage: 101 to 104 give 1, 105 gives 2, and 117 gives 5; 121 would give 6
    // and is capped.
    int32_t s = (p - 101) / 4 + 1;
    return s > 5 ? 5 : s;
}

int32_t AfterburnerStageOf(const MOBJ *obj) { return AfterburnerStage(ThrustPercent(obj)); }

// The cache knows nothing of the object it came from, so a caller that switches objects must set
// it negative to avoid showing the old figure.
AltitudeReadout ReadoutAltitude(const MOBJ *obj, int32_t *cache, int32_t mask)
{
    AltitudeReadout r{0, false};
    if (!obj) return r;
    r.aboveGround = g_hudOptions.altimeter != 0 && obj->heightAboveGround != 0;
    // Altitude refreshes in phase 1, speed in phase 2 and heading in phase 3, so a mask needs at
    // least its low two bits. Mask 3 gives one refresh in four half-seconds, mask 7 one in eight.
    // At raw altitudes up to 0x8000 the figure is refreshed on every call.
    if (*cache < 0 || obj->altitude <= 0x8000 || (SimClock.halves & mask) == 1) {
        int32_t units = r.aboveGround ? obj->heightAboveGround : obj->altitude;
        *cache = units < 0 ? 0 : UnitsToFeet(units);
    }
    r.feet = *cache;
    return r;
}

int32_t ReadoutSpeed(const MOBJ *obj, int32_t *cache, int32_t mask)
{
    if (!obj) return 0;
    if (*cache < 0 || (SimClock.halves & mask) == 2) {
        // The magnitude is widened to 64 bits so the product cannot overflow, and the cache never
        // turns negative by itself.
        int64_t speed = std::abs((int32_t)obj->airspeed);
        *cache = (int32_t)((speed * 23814) >> (16 + WorldScaleShift));
    }
    return *cache;
}

int32_t HeadingDegrees(int32_t headingWord)
{
    // Heading words run against the compass: 7,200 gives 21,600 / 80 = 270 degrees.
    int32_t v = 28800 - headingWord;
    if (v >= 28800 || v < 0) v = 0;
    return v / 8 / 10;
}

int32_t ReadoutHeading(const MOBJ *obj, int32_t *cache, int32_t mask)
{
    if (!obj) return 0;
    if (*cache < 0 || (SimClock.halves & mask) == 3) *cache = HeadingDegrees((uint16_t)obj->heading);
    return *cache;
}

// The object's own heading is not subtracted, so the result is a compass bearing. Without a viewed
// object both angles are 0.
BearingElevation RelativeBearing(void)
{
    BearingElevation r{0, 0};
    const MOBJ *obj = g_viewCore.viewedObject;
    if (!obj) return r;
    int64_t dx = ((int64_t)(ReadoutWorkPoint.x - obj->worldX) * g_eastWestScale.scale) >> 16;
    int64_t dy = ((int64_t)ReadoutWorkPoint.altitude - obj->altitude) / 256;
    int64_t dz = (int64_t)ReadoutWorkPoint.z - obj->worldZ;
    // Halving all three together keeps the direction while bringing each within 32 bits.
    while (std::llabs(dx) > 0x3FFFFFFF || std::llabs(dy) > 0x3FFFFFFF || std::llabs(dz) > 0x3FFFFFFF)
        dx /= 2, dy /= 2, dz /= 2;
    DirectionToAngles((int32_t)dx, (int32_t)dy, (int32_t)dz);
    int32_t h = (uint16_t)DirectionHeading;
    // A heading of 0 stays 0 rather than becoming 28,800, a full circle.
    r.bearing = (int16_t)(h == 0 ? 0 : 28800 - h);
    r.elevation = DirectionPitch;
    return r;
}

int16_t CarrierApproachCourse(int32_t headingWord)
{
    int32_t c = headingWord == 0 ? 0 : 28800 - headingWord;
    // Heading word 0 gives -688, which wraps to 28,112.
    c -= 688;
    if (c < 0) c += 28800;
    return (int16_t)c;
}

int32_t LandingVerticalSpeedOf(int32_t velocity)
{
    int64_t v = std::llabs((int64_t)velocity);
    // Dividing by 1,024 first drops smaller velocities to 0. For 1,024,000 the steps give 1,000,
    // then 118,800, then 232.
    int64_t fpm = (v / 1024) * 427680 / 3600 / 512;
    if (fpm > 9999) fpm = 9999;
    return (int32_t)(velocity < 0 ? -fpm : fpm);
}

// The carrier's landing reference: its approach point behind the deck.
static bool CarrierReference(LandingAidRec &a)
{
    const MOBJ *carrier = CarrierObject;
    // Returns before anything is written, so the previous course, glide slope and work point stay.
    if (!carrier) return false;
    // 240 units are 3 degrees.
    a.glideSlope = 240;
    a.course = CarrierApproachCourse((uint16_t)carrier->heading);
    ObjectBodyToWorld(carrier, 0, 14700, -46964);
    const BodyPointWorld &p = g_bodyPointWorld;
    ReadoutWorkPoint = {ZoneToWorld(p.ewOffset, p.ewZone), p.altitude, ZoneToWorld(p.nsOffset, p.nsZone)};
    return true;
}

static bool RunwayReference(LandingAidRec &a, int32_t index)
{
    const RunwayRecord *r = RunwayAt(index);
    // An index without a runway or an airport falls back to the carrier.
    if (!r || !RunwayAirport(index)) return CarrierReference(a);
    a.glideSlope = 240;
    uint8_t z1, z2, z3, z4;
    int32_t lat1, lon1, lat2, lon2;
    float f;
    f = (float)r->end1Lat, LatitudeMasToZone(&f, &z1, &lat1);
    f = (float)r->end1Lon, LongitudeMasToZone(&f, &z2, &lon1);
    f = (float)r->end2Lat, LatitudeMasToZone(&f, &z3, &lat2);
    f = (float)r->end2Lon, LongitudeMasToZone(&f, &z4, &lon2);
    int32_t x1 = ZoneToWorld(lon1, z2), zz1 = ZoneToWorld(lat1, z1);
    int32_t x2 = ZoneToWorld(lon2, z4), zz2 = ZoneToWorld(lat2, z3);
    // East-west distance is scaled before the angle is taken, as in RelativeBearing, so course and
    // bearing are comparable.
    int64_t dx = ((int64_t)(x2 - x1) * g_eastWestScale.scale) >> 16;
    DirectionToAngles((int32_t)dx, 0, zz2 - zz1);
    int32_t h = (uint16_t)DirectionHeading;
    a.course = (int16_t)(h == 0 ? 0 : 28800 - h);
    // The work point is end 1 at altitude 0, and the course runs from there towards end 2.
    ReadoutWorkPoint = {x1, 0, zz1};
    return true;
}

void LandingAidUpdate(void)
{
    LandingAidRec &a = LandingAid;
    const MOBJ *obj = g_viewCore.viewedObject;
    int32_t start = FlowSimMarks.startPlaceIndex;
    bool ref = false;
    // -1 selects the carrier, 0 and up a runway; lower values leave no reference.
    if (start == -1)
        ref = CarrierReference(a);
    else if (start >= 0)
        ref = RunwayReference(a, start);
    a.hasReference = ref ? 1 : 0;
    if (ref) {
        int32_t range = GroundDistance();
        a.range = range > 99999 ? 99999 : range;
        BearingElevation be = RelativeBearing();
        a.bearing = be.bearing;
        a.elevation = be.elevation;
    } else {
        // Only the range is reset; bearing, elevation, course and glide slope keep their last
        // values, so readers must check hasReference.
        a.range = 9999;
    }
    if (!obj) return;
    a.aoa = ObjectAngleOfAttack(obj).degrees;
    // Refreshed on even frames only; odd frames keep the last figure.
    if ((WorldFrameCounter & 1) == 0) a.verticalSpeed = LandingVerticalSpeedOf(obj->velocity[1]);
}

PositionTexts PositionReadoutTexts(int32_t offset, uint8_t zone, bool latitude)
{
    PositionTexts t{};
    if (latitude) {
        ZoneToLatitudeDisplay(offset, zone);
        t.hemisphere[0] = zone >= 4 ? 'N' : 'S';
    } else {
        ZoneToLongitudeDisplay(offset, zone);
        t.hemisphere[0] = zone >= 8 ? 'W' : 'E';
    }
    const LatLongDisplayParts &p = g_latLongDisplayParts;
    // The remainders keep each number within its small buffer.
    std::snprintf(t.degrees, sizeof t.degrees, "%3d", std::abs((int)p.degrees) % 1000);
    std::snprintf(t.minutes, sizeof t.minutes, "%02d", std::abs((int)p.minutes) % 100);
    char f[16];
    FormatFloat(f, sizeof f, (float)(std::abs(p.secondsHundredths) % 6000) / 100.0f, 1);
    // The first four characters, a leading blank read as "0": seven and a half seconds 07.5.
    size_t n = std::strlen(f);
    // Keeps the last four characters of a longer text; a shorter one is padded on the left by the
    // format below, then zero-filled.
    const char *s = n > 4 ? f + (n - 4) : f;
    std::snprintf(t.seconds, sizeof t.seconds, "%4.4s", s);
    for (char &c : t.seconds)
        if (c == ' ') c = '0';
    return t;
}

void PositionReadout(int32_t latOffset, uint8_t latZone, int32_t lonOffset, uint8_t lonZone,
                     const PositionLayout *layout)
{
    if (!layout) return;
    static const char kDegreeMark[2] = {31, 0};
    for (int line = 0; line < 2; line++) {
        PositionTexts t = line == 0 ? PositionReadoutTexts(latOffset, latZone, true)
                                    : PositionReadoutTexts(lonOffset, lonZone, false);
        int y = line == 0 ? layout->rowLat : layout->rowLon;
        FontDrawString(layout->c[0], y, t.hemisphere);
        FontDrawString(layout->c[1], y, t.degrees);
        FontDrawString(layout->c[2], y, kDegreeMark);
        FontDrawString(layout->c[3], y, t.minutes);
        FontDrawString(layout->c[5], y, t.seconds);
        if (CockpitDrawnFlag) FontDrawString(layout->c[6], y, ".");
    }
}

const char *VehicleTypeName(uint32_t typeId)
{
    static char name[13];
    for (const VehicleRow &r : VehicleTable) {
        if (r.id == VEHICLE_TABLE_END) break;
        if (r.id == typeId) {
            // The 12 name bytes are copied so that a terminator can follow. The buffer is shared,
            // so the next successful lookup overwrites the name returned before.
            std::memcpy(name, r.name, 12);
            name[12] = 0;
            return name;
        }
    }
    DebugErrorCount();
    return "UNIDENT ";
}

const char *TargetName(const MOBJ *obj)
{
    if (!obj) return "UNIDENT ";
    int slot = NetFindClientByEntity(obj);
    // A network player's name takes precedence over the type name, and has its own static buffer.
    if (slot >= 0 && slot < NET_CLIENT_SLOTS) {
        static char player[33];
        std::memcpy(player, NetClientSlots[slot].name, 32);
        player[32] = 0;
        return player;
    }
    const MissionObjectRecord *rec =
        obj->missionRecordHandle ? MissionRecord((int)obj->missionRecordHandle - 1) : nullptr;
    return VehicleTypeName(rec ? (rec->typeIdCopy & 0x1FFFFFF) : 0);
}
