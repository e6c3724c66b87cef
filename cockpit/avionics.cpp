// Avionics display bridge: loads the display library and binds its entry points, creates and
// destroys its block, fills the exchange record every frame from the viewed aircraft, its
// contacts and the mission's steerpoints, keeps the station list, and hands the display
// textures to the library. Owns the library handle, the entry points and AvionicsBridge.
#include "cockpit/avionics.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "cockpit/hud.h"
#include "cockpit/hudopts.h"
#include "cockpit/panel.h"
#include "cockpit/readouts.h"
#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/imgformat.h"
#include "mission/misnobj.h"
#include "mission/missionimage.h"
#include "render/stationlayouts.h"
#include "shim/win32/win32_module.h"
#include "shim/win32/win32_window.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/pod.h"
#include "sim/simloop.h"
#include "sim/weapons.h"

// Mirrors the simulation into a memory block that the display library allocates. AvionicsStart
// obtains and zeroes the block, AvionicsUpdate then runs the fillers each frame, and the Put
// helpers turn every value into bytes at the offsets of MfdExchangeRecord. Home point, loaded
// counts and station list are written by separate calls at set moments, so these test the block
// themselves, while the fillers rely on the tests in AvionicsUpdate. For the textures, the pixel
// mode found by the lock decides whether the draw step lets the library render. The starting
// refresh time of 0 makes the first update fill the steerpoints at once.
AvionicsBridgeRec AvionicsBridge = {nullptr, -1, 0, 0};

namespace {

using CreateFn = void *(*)(const char *);
using VoidFn = void (*)(void);
using IntFn = void (*)(int);
using ModeFn = void (*)(int, int);
using ColourFn = void (*)(int, int, int);
using FramebufferFn = void (*)(int, void *, int, int, int, int);

// The casts in MfdLibraryLoad are unchecked, so each function type above must match what the
// library exports. Callers test a pointer before using it, because a name that is not exported
// leaves it null.
struct MfdEntryPoints {
    CreateFn Create;
    VoidFn Destroy;
    IntFn SetAircraft;
    ModeFn SetMode;
    ColourFn SetBackColor, SetNormColor, SetRedColor;
    FramebufferFn SetFramebuffer;
    IntFn Render;
};
HMODULE s_module;
MfdEntryPoints s_mfd;

// A degree has 3600 arc-seconds of 1000 parts each, hence 3,600,000.
constexpr double kDegreesOfMas = 1.0 / 3600000.0;
// About 183.76 altitude units make one foot.
constexpr double kFeetOfUnits = 0.005441797;
// A full turn is 28800 angle units, 80 to the degree, so this is 2 pi / 28800.
constexpr double kRadiansOfAngle = 0.000218166;
const uint8_t kBack[3] = {0, 20, 0}, kNorm[3] = {40, 255, 40}, kRed[3] = {255, 40, 40};

// Little-endian stores into the library's block.
void Put32(size_t at, uint32_t v)
{
    // Shifting makes the byte order independent of the host: 0x11223344 is stored as 44 33 22 11.
    // The block pointer is not tested here, so a caller must have done it.
    uint8_t *p = AvionicsBridge.context + at;
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}
void PutI32(size_t at, int32_t v) { Put32(at, (uint32_t)v); }
void PutF32(size_t at, float v)
{
    // The bits are copied, not converted: passing the float straight to Put32 would store its
    // value cut to an integer.
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Put32(at, bits);
}
void PutF64(size_t at, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // Low word first, which together with Put32 gives the little-endian order of all eight bytes.
    Put32(at, (uint32_t)bits);
    Put32(at + 4, (uint32_t)(bits >> 32));
}
#define MFD_OFF(field) offsetof(MfdExchangeRecord, field)

// May be null. AvionicsUpdate tests it once for the fillers, which dereference it without a
// further test; AvionicsFillStationList runs outside that path and has its own test.
MOBJ *Viewed(void) { return g_viewCore.viewedObject; }

int32_t HalfTurn(int32_t units)
{
    // Maps 0 .. 28799 to a signed angle: 28000 becomes -800, ten degrees below zero, and exactly
    // half a turn becomes -14400.
    return units >= 14400 ? units - 28800 : units;
}

float Feet(int64_t units) { return (float)((double)units * kFeetOfUnits); }

void LatLongOfObject(const MOBJ *obj, double *lat, double *lon)
{
    // Z runs north-south and gives the latitude, X runs east-west and gives the longitude. Zone
    // and offset are converted in double, then scaled from thousandths of an arc-second to
    // degrees.
    ZoneToLatitudeD(obj->zoneZ, (int32_t)obj->positionZ, lat);
    ZoneToLongitudeD(obj->zoneX, (int32_t)obj->positionX, lon);
    *lat *= kDegreesOfMas;
    *lon *= kDegreesOfMas;
}

void LatLongOfWorld(int32_t worldX, int32_t worldZ, double *lat, double *lon)
{
    // These conversions yield floats of about seven digits, so positions from here are coarser
    // than those LatLongOfObject derives from zone and offset.
    float la = 0, lo = 0;
    WorldToLatitudeF(worldZ, &la);
    WorldToLongitudeF(worldX, &lo);
    *lat = (double)(la * (float)kDegreesOfMas);
    *lon = (double)(lo * (float)kDegreesOfMas);
}

bool PartDown(const MOBJ *obj, int part)
{
    // Only bit 7 set with bit 0 clear counts as not down: 0x80 gives false, while 0x81 and 0x00
    // both give true.
    const uint8_t s = obj->parts[part].state;
    return !(!(s & 0x01) && (s & 0x80));
}

// Copies a text of the mission image: until a zero byte or carriage return, at most n
// characters, zero-terminated when shorter; a text outside the image gives an empty field.
void ImageText(MissionImageRef img, uint32_t offset, size_t at, size_t n)
{
    uint8_t *out = AvionicsBridge.context + at;
    // The field is cleared first, since it is refilled in place and a shorter text would otherwise
    // keep the tail of the former one. A text that fills all n characters has no terminator, so
    // its reader must go by the field width.
    std::memset(out, 0, n);
    if (!img.data || offset == 0 || offset >= img.size) return;
    for (size_t i = 0; i < n && offset + i < img.size; i++) {
        const uint8_t c = img.data[offset + i];
        if (c == 0 || c == '\r') break;
        out[i] = c;
    }
}

bool ContactsFull(void) { return AvionicsBridge.contactCount >= MFD_CONTACTS; }
// Offset of the next free contact: with two already written it is 0xED0 + 2 * 56 = 0xF40. The
// fillers raise the count only after a contact is complete.
size_t ContactAt(void) { return MFD_OFF(contacts) + (size_t)AvionicsBridge.contactCount * sizeof(MfdContactRecord); }

}  // namespace

// ---- The library ------------------------------------------------------------------------------

int MfdLibraryLoad(void)
{
    s_module = LoadLibraryA("SimData\\Zr4Mfd.dll");
    if (!s_module) return -1;
    s_mfd.Create = (CreateFn)GetProcAddress(s_module, "Zr4MfdCreate");
    s_mfd.Destroy = (VoidFn)GetProcAddress(s_module, "Zr4MfdDestroy");
    s_mfd.SetAircraft = (IntFn)GetProcAddress(s_module, "Zr4MfdSetAircraft");
    s_mfd.SetMode = (ModeFn)GetProcAddress(s_module, "Zr4MfdSetMode");
    s_mfd.SetBackColor = (ColourFn)GetProcAddress(s_module, "Zr4MfdSetBackColor");
    s_mfd.SetNormColor = (ColourFn)GetProcAddress(s_module, "Zr4MfdSetNormColor");
    s_mfd.SetRedColor = (ColourFn)GetProcAddress(s_module, "Zr4MfdSetRedColor");
    s_mfd.SetFramebuffer = (FramebufferFn)GetProcAddress(s_module, "Zr4MfdSetFramebuffer");
    s_mfd.Render = (IntFn)GetProcAddress(s_module, "Zr4MfdRender");
    return 0;
}

void MfdLibraryFree(void)
{
    // Clearing the handle makes a second call do nothing, and clearing the entry points keeps the
    // callers from jumping into an unloaded library.
    if (s_module) FreeLibrary(s_module);
    s_module = nullptr;
    s_mfd = MfdEntryPoints{};
}

int AvionicsStart(void)
{
    SimLog(1, "Starting up Avionics\n");
    if (MfdLibraryLoad() != 0) {
        MessageBoxA(nullptr,
                    "Could not initialize ZR4MFD.DLL.\n\nA required component of Zephyrider IV was not found.  "
                    "Please reinstall and try again.",
                    "Zephyrider IV ERROR", MB_OK);
        return 1;
    }
    // Without a create function there is no block, yet the start still counts as a success; the
    // null block then turns the update and the other writers off.
    if (!s_mfd.Create) return 0;
    char app[APP_PATH_MAX + 1];
    GetAppPath(app, sizeof app);
    // Nothing is put between the two parts, so GetAppPath has to deliver a path that already ends
    // in a separator.
    std::string folder = std::string(app) + "simdata\\";
    AvionicsBridge.context = (uint8_t *)s_mfd.Create(folder.c_str());
    // The library must have allocated at least MFD_RECORD_BYTES, the size of the whole exchange
    // record.
    if (AvionicsBridge.context) std::memset(AvionicsBridge.context, 0, MFD_RECORD_BYTES);
    return 0;
}

void AvionicsShutdown(void)
{
    SimLog(1, "Shutting down Avionics\n");
    // Destroy has to come first: MfdLibraryFree unloads the code and clears this pointer, after
    // which the block could no longer be destroyed.
    if (s_mfd.Destroy) s_mfd.Destroy();
    MfdLibraryFree();
}

// ---- The per-frame fill --------------------------------------------------------------------

int AvionicsUpdate(void)
{
    // This is the guard for all the fillers below: the block exists, the panel's page step is on
    // and an object is viewed. Calling a filler without these tests risks a null pointer.
    if (!AvionicsBridge.context || !PanelPageStepOn || !Viewed()) return 1;
    AvionicsFillPosition();
    AvionicsFillAttitude();
    AvionicsFillFlags();
    AvionicsFillStores();
    AvionicsFillSystems();
    AvionicsFillCarrierPosition();
    AvionicsFillSteerpoint();
    AvionicsFillIlsDeviation();
    AvionicsFillWaypoints();
    AvionicsFillContacts();
    return 0;
}

void AvionicsFillPosition(void)
{
    const MOBJ *v = Viewed();
    double lat, lon;
    LatLongOfObject(v, &lat, &lon);
    PutF64(MFD_OFF(latitude), lat);
    PutF64(MFD_OFF(longitude), lon);
    PutF32(MFD_OFF(heightAboveGround), Feet(v->heightAboveGround));
    PutF32(MFD_OFF(altitude), Feet(v->altitude));
    PutI32(MFD_OFF(altimeter), (int8_t)g_hudOptions.altimeter);
}

void AvionicsFillAttitude(void)
{
    const MOBJ *v = Viewed();
    // Pitch and bank become signed angles of at most half a turn, the bank with its sign reversed.
    PutF32(MFD_OFF(pitch), (float)(HalfTurn(v->pitch) * kRadiansOfAngle));
    PutF32(MFD_OFF(bank), (float)(-HalfTurn(v->roll) * kRadiansOfAngle));
    // Heading is mirrored because the two sides count in opposite directions: 7200 units give
    // 21600, or 4.71 radians. A heading of 0 gives a full turn, 6.28, not 0.
    PutF32(MFD_OFF(heading), (float)((28800 - (int32_t)v->heading) * kRadiansOfAngle));
}

void AvionicsFillFlags(void)
{
    const MOBJ *v = Viewed();
    PutI32(MFD_OFF(wheelBrake), (v->Flags6 & FLAGS6_WHEEL_BRAKES) ? 1 : 0);
    // Bit 0 alone decides here, unlike PartDown, which also reports true when both of its bits are
    // clear.
    PutI32(MFD_OFF(airBrake), (v->parts[20].state & 0x01) ? 1 : 0);
    PutI32(MFD_OFF(flaps), PartDown(v, 28) ? 1 : 0);
    PutI32(MFD_OFF(gear), PartDown(v, 0) ? 1 : 0);
    PutI32(MFD_OFF(hook), (v->Flags3 & FLAGS3_HOOK_DOWN) ? 1 : 0);
}

void AvionicsFillStores(void)
{
    const MOBJ *v = Viewed();
    // The counts are taken as signed bytes, so 0xFF reaches the library as -1.
    PutI32(MFD_OFF(flares), (int8_t)v->flareCount);
    PutI32(MFD_OFF(chaff), (int8_t)v->chaffCount);
    PutI32(MFD_OFF(gunRounds), v->gunRounds);
}

void AvionicsFillSystems(void)
{
    const MOBJ *v = Viewed();
    // The autopilot flag comes from object slot 0 whatever aircraft is viewed, and an empty slot
    // gives 0. The other aircraft flags here follow the viewed object.
    const MOBJ *player = SimObjectSlot(0);
    PutI32(MFD_OFF(autopilot), (player && (player->Flags2 & FLAGS2_AUTOPILOT)) ? 1 : 0);
    PutI32(MFD_OFF(ecm), (v->Flags6 & FLAGS6_ECM) ? 1 : 0);
    PutF32(MFD_OFF(airspeed), (float)(v->airspeed * 0.18161359));
    PutI32(MFD_OFF(stall), (v->Flags5 & FLAGS5_STALLED) ? 1 : 0);
    // The setting is 8.8 percent, signed (reverse thrust is negative).
    const int32_t setting = v->throttleCommand;
    // 0x6400 is 100 percent, so 0x3280 gives 50 and everything above full power stays at 100; the
    // excess shows up as the afterburner stage instead.
    PutI32(MFD_OFF(throttle), (setting > 0x6400 ? 0x6400 : setting) >> 8);
    const int32_t percent = setting >> 8;
    // Stages are four percent wide from 101 on: 100 gives 0, 101 to 104 give 1, 105 gives 2, and
    // 117 reaches the top stage 5, at which higher settings are held.
    int32_t stage = percent < 101 ? 0 : (percent - 101) / 4 + 1;
    PutI32(MFD_OFF(afterburner), stage > 5 ? 5 : stage);
    // The value is in tenths with the sign reversed: -10 gives a load factor of 1.0.
    PutF32(MFD_OFF(loadFactor), (float)(-HudState.gValue) / 10.0f);
    // Each step of the exponent below 15 halves the range: 15 gives 160, 14 gives 80, 12 gives 20.
    // An exponent above 15 would make the shift negative, which C++ leaves undefined, so the range
    // check yields 0.
    const int shift = 15 - v->radarRangeExponent;
    PutI32(MFD_OFF(radarRange), shift >= 0 && shift < 31 ? 160 >> shift : 0);
    const int iff = g_hudOptions.iffMode;
    PutI32(MFD_OFF(iffMode), iff == 0 ? 2 : iff == 1 ? 0 : 1);
    PutF32(MFD_OFF(verticalSpeed), (float)LandingAid.verticalSpeed);
    PutF32(MFD_OFF(angleOfAttack), (float)(LandingAid.aoa * 0.017453));
    PutI32(MFD_OFF(fuel), v->fuel >> 8);
    PutI32(MFD_OFF(alwaysZero), 0);
    // The low-fuel thresholds have no source: both stay 0, so the flags compare against 0.
    const int32_t lowFuel1 = 0, lowFuel2 = 0;
    PutI32(MFD_OFF(fuelLow1), v->fuel < lowFuel1 ? 1 : 0);
    PutI32(MFD_OFF(fuelLow2), v->fuel < lowFuel2 ? 1 : 0);
    PutI32(MFD_OFF(attitudeLadder), g_hudOptions.attitudeLadder);
    MissionHeader h{};
    MissionHeaderRead(MissionImage(), &h);
    // Start time is in minutes: 720 with 5000 ms flown gives 43,205,000. The product is formed in
    // 64 bits so that it cannot overflow before the sum is narrowed.
    PutI32(MFD_OFF(timeOfDayMs), (int32_t)((int64_t)h.startTime * 60000 + SimClock.simTimeMs));
    PutI32(MFD_OFF(frameMs), (int32_t)std::lround(SimClock.frameDeltaUs * 0.001));
}

void AvionicsFillCarrierPosition(void)
{
    // Without a carrier zeros are written, so no earlier position stays in the record.
    float lat = 0, lon = 0;
    if (CarrierObject) {
        double la, lo;
        LatLongOfObject(CarrierObject, &la, &lo);
        lat = (float)la;
        lon = (float)lo;
    }
    PutF32(MFD_OFF(carrierLatitude), lat);
    PutF32(MFD_OFF(carrierLongitude), lon);
}

void AvionicsFillSteerpoint(void)
{
    const int32_t *p = PodState.designatedPoint;
    // A first coordinate of -1 marks that no point is designated; latitude, longitude and altitude
    // are then written as 0.
    const bool present = p[0] != -1;
    double lat = 0, lon = 0;
    if (present) LatLongOfWorld(p[0], p[2], &lat, &lon);
    PutI32(MFD_OFF(designated), present ? 1 : 0);
    PutF64(MFD_OFF(designatedLatitude), lat);
    PutF64(MFD_OFF(designatedLongitude), lon);
    // The height is widened before the multiplication by 256 brings it to altitude units: 100
    // gives 25600 units, about 139 feet.
    PutF32(MFD_OFF(designatedAltitude), present ? Feet((int64_t)p[1] * 256) : 0.0f);
}

void AvionicsFillIlsDeviation(void)
{
    // Deviations are plain differences in angle units: 80 units, one degree, become 0.01745
    // radians.
    PutF32(MFD_OFF(ilsAzimuth), (float)((LandingAid.course - LandingAid.bearing) * kRadiansOfAngle));
    PutF32(MFD_OFF(ilsElevation), (float)((LandingAid.glideSlope - LandingAid.elevation) * kRadiansOfAngle));
}

int AvionicsFillWaypoints(void)
{
    const int64_t now = (int64_t)SimClock.elapsedMs;
    // The block is refreshed at most once a second, because it reads the mission image and
    // resolves each point. The next time is set from now, so a long gap is followed by one refresh
    // and not by several. The current steerpoint is written here too and can lag by the same
    // second.
    if (AvionicsBridge.steerpointRefreshMs > now) return 1;
    AvionicsBridge.steerpointRefreshMs = now + 1000;
    PutI32(MFD_OFF(currentSteerpoint), NavSelected);
    const MissionImageRef img = MissionImage();
    int written = 0;
    NavPointRecord n;
    // The loop index walks the mission's table while `written` counts the records filled, so
    // skipped points leave no holes and the limit of 16 applies to accepted points only.
    for (int i = 0; written < MFD_STEERPOINTS && MissionNavPointRead(img, i, &n) == MISSION_ENTRY; i++) {
        // NavPointPosition leaves its answer in the shared NavPointResult, so it must succeed
        // before the position is read below, and the next pass replaces it.
        if (n.number == -1 || NavPointPosition(&n) != 0) continue;
        const size_t at = MFD_OFF(steerpoints) + (size_t)written * sizeof(MfdSteerpointRecord);
        ImageText(img, n.nameOffset, at + offsetof(MfdSteerpointRecord, name), NAV_NAME_CHARS);
        ImageText(img, n.textOffset, at + offsetof(MfdSteerpointRecord, description), NAV_TEXT_CHARS);
        const WorldPosition &w = NavPointResult.position;
        double lat, lon;
        ZoneToLatitudeD(w.nsZone, w.nsOffset, &lat);
        ZoneToLongitudeD(w.ewZone, w.ewOffset, &lon);
        PutF64(at + offsetof(MfdSteerpointRecord, latitude), lat * kDegreesOfMas);
        PutF64(at + offsetof(MfdSteerpointRecord, longitude), lon * kDegreesOfMas);
        PutF32(at + offsetof(MfdSteerpointRecord, altitude), Feet(w.altitude));
        PutI32(at + offsetof(MfdSteerpointRecord, kind), (int8_t)n.kind);
        int32_t status = 0;
        // Only a reference that is not negative as a 16-bit number and lacks the scenery bit names
        // a mission object; otherwise the status stays 0.
        if ((int16_t)n.reference >= 0 && !(n.reference & NAV_REF_SCENERY)) {
            const MissionObjectRecord *rec = MissionRecord(n.reference);
            if (rec && (rec->objectRef == MREC_OBJECT_PLACED || MissionRefSlot(rec->objectRef) >= 0))
                status = (int32_t)rec->varDestruction;
        }
        PutI32(at + offsetof(MfdSteerpointRecord, status), status);
        written++;
    }
    PutI32(MFD_OFF(steerpointCount), written);
    return 0;
}

void AvionicsFillContacts(void)
{
    // The count is reset before the two passes append to it and published after them. Both indices
    // start at -1, meaning none, and only the object pass can set them. Objects go first, so
    // ground entries get the places left of the 400.
    AvionicsBridge.contactCount = 0;
    PutI32(MFD_OFF(targetIndex), -1);
    PutI32(MFD_OFF(markedIndex), -1);
    AvionicsFillObjectContacts();
    AvionicsFillGroundContacts();
    PutI32(MFD_OFF(contactCount), AvionicsBridge.contactCount);
}

void AvionicsFillObjectContacts(void)
{
    const MOBJ *viewed = Viewed();
    for (int slot = 0; slot < OBJECT_TABLE_SLOTS && !ContactsFull(); slot++) {
        const MOBJ *obj = SimObjectSlot(slot);
        if (!obj || !(obj->Flags0 & FLAGS0_ACTIVE) || obj == viewed) continue;
        // The category is the second byte of the type: 0x0312 gives 3.
        const int category = (int)((obj->type >> 8) & 0xFF);
        if (category != 0 && category != 2 && category != 3 && category != 4) continue;
        // Categories 2 and 3 drop out once damaged, destroyed or on the ground; 0 and 4 stay
        // listed and show such damage through their status.
        if ((category == 2 || category == 3) &&
            ((obj->Flags5 & FLAGS5_DAMAGED) || (obj->Flags1 & (FLAGS1_DESTROYED | FLAGS1_EXPLODING)) ||
             (obj->Flags2 & FLAGS2_ON_GROUND)))
            continue;
        const MissionObjectRecord *rec = (const MissionObjectRecord *)ObjectMissionRecord(obj);
        const size_t at = ContactAt();
        PutI32(at + offsetof(MfdContactRecord, identifier), (int32_t)(obj->modelCode & 0x1FFFFFFF));
        PutI32(at + offsetof(MfdContactRecord, side), rec ? rec->varSide : (obj->Flags0 & FLAGS0_SIDE) ? 1 : 2);
        int32_t status;
        if (rec) {
            status = (int32_t)rec->varDestruction;
        } else {
            // An object without a mission record has no destruction flags to pass on, so 0x10 is
            // derived from its own flags.
            status = ((obj->Flags1 & (FLAGS1_DESTROYED | FLAGS1_EXPLODING)) ||
                      (obj->Flags5 & (FLAGS5_EXPLOSION_SHOWN | FLAGS5_DAMAGED | FLAGS5_AT_REST)))
                         ? 0x10 : 0;
        }
        PutI32(at + offsetof(MfdContactRecord, status), status);
        double lat, lon;
        LatLongOfObject(obj, &lat, &lon);
        PutF64(at + offsetof(MfdContactRecord, latitude), lat);
        PutF64(at + offsetof(MfdContactRecord, longitude), lon);
        PutF32(at + offsetof(MfdContactRecord, altitude), Feet(obj->altitude));
        PutF32(at + offsetof(MfdContactRecord, heading), (float)((28800 - (int32_t)obj->heading) * kRadiansOfAngle));
        // The index is taken before the count rises, so it is this contact's own. If several
        // records have the mode, the last one wins.
        if (rec && rec->varAiMode == 1) PutI32(MFD_OFF(markedIndex), AvionicsBridge.contactCount);
        if (obj == TargetObject) PutI32(MFD_OFF(targetIndex), AvionicsBridge.contactCount);
        AvionicsBridge.contactCount++;
    }
}

void AvionicsFillGroundContacts(void)
{
    for (int i = 0; i < STATIC_OBJECT_LIST_MAX && StaticObjectList[i] && !ContactsFull(); i++) {
        const MissionObjectRecord *rec = StaticObjectList[i];
        // The mask ignores the low 13 bits and the top three, so types 0x142000 to 0x143FFF pass.
        // The list itself ends at its first null entry.
        if (rec->objectRef != MREC_OBJECT_PLACED || (rec->varType & 0x1FFFE000u) != 0x142000u ||
            !(rec->markFlags & 0x02))
            continue;
        const size_t at = ContactAt();
        PutI32(at + offsetof(MfdContactRecord, identifier), (int32_t)(rec->varType & 0x1FFFFFFF));
        PutI32(at + offsetof(MfdContactRecord, side), rec->varSide);
        PutI32(at + offsetof(MfdContactRecord, status), (int32_t)rec->varDestruction);
        double lat, lon;
        LatLongOfWorld(rec->worldX, rec->worldZ, &lat, &lon);
        PutF64(at + offsetof(MfdContactRecord, latitude), lat);
        PutF64(at + offsetof(MfdContactRecord, longitude), lon);
        // No heading is written for a ground entry, so that field keeps whatever an earlier
        // contact left there.
        PutF32(at + offsetof(MfdContactRecord, altitude), Feet((uint32_t)rec->altitude));
        AvionicsBridge.contactCount++;
    }
}

// ---- Writers at set moments ------------------------------------------------------------------

void AvionicsSetHomePoint(int32_t longitudeMas, int32_t latitudeMas)
{
    if (!AvionicsBridge.context) return;
    // The arguments come longitude first, the record holds latitude first.
    PutF64(MFD_OFF(homeLatitude), latitudeMas * kDegreesOfMas);
    PutF64(MFD_OFF(homeLongitude), longitudeMas * kDegreesOfMas);
}

void AvionicsSetStoreCapacity1(int32_t count)
{
    if (AvionicsBridge.context) PutI32(MFD_OFF(flaresLoaded), count);
}
void AvionicsSetStoreCapacity2(int32_t count)
{
    if (AvionicsBridge.context) PutI32(MFD_OFF(chaffLoaded), count);
}
void AvionicsCountermeasuresSet(int32_t flares, int32_t chaff)
{
    AvionicsSetStoreCapacity1(flares);
    AvionicsSetStoreCapacity2(chaff);
}

const StationLayoutRow *AvionicsStationListOfType(const MOBJ *obj)
{
    return obj ? HardpointListOf(obj->type) : nullptr;
}

void AvionicsSetSelectedStore(const MOBJ *obj)
{
    if (!AvionicsBridge.context || !obj) return;
    const WeaponRow *row = WeaponRowOf(obj->selectedWeaponClass);
    PutI32(MFD_OFF(selectedStore), row ? row->storeCode : 0);
}

int AvionicsFillStationList(void)
{
    const MOBJ *v = Viewed();
    if (!AvionicsBridge.context || !v) return 0;
    const StationLayoutRow *row = AvionicsStationListOfType(v);
    if (!row) return 1;
    // The spare field is 24 bytes, cleared as six 32-bit words.
    for (int i = 0; i < 6; i++) PutI32(MFD_OFF(stationSpare) + 4 * (size_t)i, 0);
    const int slot = ObjectSlotOf(v);
    int n = 0;
    // A row with station -1 ends the layout. Rows without a store code are passed over without
    // using up an index, so entry n need not be station n.
    for (; row->station != -1 && n < MFD_STATIONS; ++row) {
        if (row->storeCode == 0) continue;
        // An object outside the table gives a negative slot, and a station may lie beyond the row;
        // both tests come before the table is read, and such stations are listed as not loaded.
        const bool loaded = slot >= 0 && row->station >= 0 && row->station < STATION_ROW_BYTES &&
                            StationTable[slot][row->station] != 0;
        PutI32(MFD_OFF(stationCode) + 4 * (size_t)n, row->storeCode);
        PutI32(MFD_OFF(stationListed) + 4 * (size_t)n, 1);
        PutI32(MFD_OFF(stationLoaded) + 4 * (size_t)n, loaded ? 1 : 0);
        PutF64(MFD_OFF(stationX) + 8 * (size_t)n, row->offset[0]);
        PutF64(MFD_OFF(stationY) + 8 * (size_t)n, row->offset[1]);
        PutF64(MFD_OFF(stationZ) + 8 * (size_t)n, row->offset[2]);
        n++;
    }
    PutI32(MFD_OFF(stationCount), n);
    AvionicsSetSelectedStore(v);
    return 0;
}

// ---- The display textures --------------------------------------------------------------------

int MfdPixelModeOfFormat(int format)
{
    // The bytes are signed so that -1 survives. Format 12 is the one that gives mode 3, the mode
    // the lock and draw steps require.
    static const int8_t modes[21] = {-1, -1, 6, 7, -1, 0, 1, -1, -1, -1, -1, 2, 3, 8, 9, -1, -1, -1, 5, 4, -1};
    return format >= 0 && format <= 20 ? modes[format] : -1;
}

int MfdModeOfPage(int page)
{
    // A drawable page maps to its number plus one; pages 4 and 13 have no mode.
    static const int8_t modes[14] = {1, 2, 3, 4, -1, 6, 7, 8, 9, 10, 11, 12, 13, -1};
    return page >= 0 && page < 14 ? modes[page] : -1;
}

int AvionicsLockMfdTexture(int display, int library, int texture)
{
    void *pixels = nullptr;
    int width = 0, height = 0, pitch = 0, format = 0;
    if (!g_driverVect.TextureLock) return 1;
    const int rc = g_driverVect.TextureLock(library, texture, &pixels, &width, &height, &pitch, &format);
    if (rc != 0) return rc;
    // With display -1 the texture is only made the 2D layer's target, and the pixel mode of the
    // previous lock stays in force.
    if (display != -1) {
        AvionicsBridge.pixelMode = MfdPixelModeOfFormat(format);
        if (AvionicsBridge.pixelMode == 3 && s_mfd.SetFramebuffer)
            s_mfd.SetFramebuffer(display, pixels, width, height, pitch, 3);
    }
    G2dTargetSet((uint8_t *)pixels, width, height, pitch, format, 0x80000000u);
    // The 2D layer now draws into a display texture until the next frame-buffer preparation.
    AvionicsPageByte = 1;
    // AvionicsUnlockMfdTexture looks for this kind and resets it, so a different kind set in
    // between is left alone.
    g_lfbLock.kind = LFB_FRONT_READ;
    return 0;
}

int AvionicsDrawMfd(int cockpitKind, int display, int page)
{
    const int mode = MfdModeOfPage(page);
    if (mode == -1) return 0;
    if (s_mfd.SetBackColor) s_mfd.SetBackColor(kBack[0], kBack[1], kBack[2]);
    if (s_mfd.SetNormColor) s_mfd.SetNormColor(kNorm[0], kNorm[1], kNorm[2]);
    if (s_mfd.SetRedColor) s_mfd.SetRedColor(kRed[0], kRed[1], kRed[2]);
    // Cockpit kind 2 selects aircraft 0, kind 3 selects 1, and any other kind selects 2.
    if (s_mfd.SetAircraft) s_mfd.SetAircraft(cockpitKind == 2 ? 0 : cockpitKind == 3 ? 1 : 2);
    if (s_mfd.SetMode) s_mfd.SetMode(display, mode);
    // Mode 3 means the last lock of a display had a format the library can draw to. Without this
    // test it would render into the frame buffer handed over by an earlier lock, so the draw must
    // follow the lock of the same display.
    if (AvionicsBridge.pixelMode == 3 && g_simConfig.simAvionics != 0 && s_mfd.Render) s_mfd.Render(display);
    return 0;
}

int AvionicsUnlockMfdTexture(int library, int texture)
{
    if (g_driverVect.TextureUnlock) g_driverVect.TextureUnlock(library, texture);
    // The drawing into the texture is over: the next frame-buffer lock finds none held.
    if (g_lfbLock.kind == LFB_FRONT_READ) g_lfbLock.kind = LFB_NONE;
    return 0;
}

// ---- A launch's requests ---------------------------------------------------------------------

void CockpitScreenRequest(uint16_t, int) {}
void CockpitStoresRefreshRequest(void) {}
void AvionicsPointListsRebuild(void) { AvionicsFillStationList(); }
