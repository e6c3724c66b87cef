// Avionics display bridge: the avionics display library loaded at start-up with its nine entry
// points, the exchange record it reads (filled every frame from the viewed aircraft and its
// world), and the display textures its pages are drawn into. Owns the library handle, the
// bridge state and the exchange record's layout. The page byte the drivers read is in
// gfx/cockpitdraw.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "gfx/cockpitdraw.h"

struct MOBJ;
struct StationLayoutRow;

// ---- The exchange record ---------------------------------------------------------------------
// Owned by the library, zeroed by the bridge after creation, written only by the bridge (with
// little-endian stores, through the offsets below) and read by the library while it renders.
// Latitudes and longitudes are degrees, altitudes feet, angles radians.
struct MfdContactRecord {
    int32_t identifier;  // low 29 bits: model code, or a ground entry's ObjectTypeId
    int32_t side;
    int32_t status;
    uint8_t unused0C[4];
    double latitude;
    double longitude;
    float altitude;
    float heading;       // objects only
    uint8_t unused28[16];
};
static_assert(sizeof(MfdContactRecord) == 56);
static_assert(offsetof(MfdContactRecord, side) == 0x04 && offsetof(MfdContactRecord, status) == 0x08 &&
              offsetof(MfdContactRecord, latitude) == 0x10 && offsetof(MfdContactRecord, longitude) == 0x18 &&
              offsetof(MfdContactRecord, altitude) == 0x20 && offsetof(MfdContactRecord, heading) == 0x24);

struct MfdSteerpointRecord {
    char name[8];
    char description[48];
    double latitude;
    double longitude;
    float altitude;
    int32_t kind;
    uint8_t unused50[8];
    int32_t status;      // the destruction flags of the mission object it refers to
    uint8_t unused5C[4];
};
static_assert(sizeof(MfdSteerpointRecord) == 96);
static_assert(offsetof(MfdSteerpointRecord, description) == 0x08 && offsetof(MfdSteerpointRecord, latitude) == 0x38 &&
              offsetof(MfdSteerpointRecord, longitude) == 0x40 && offsetof(MfdSteerpointRecord, altitude) == 0x48 &&
              offsetof(MfdSteerpointRecord, kind) == 0x4C && offsetof(MfdSteerpointRecord, status) == 0x58);

enum : int { MFD_STATIONS = 100, MFD_CONTACTS = 400, MFD_STEERPOINTS = 16 };
struct MfdExchangeRecord {
    uint8_t unused000[24];
    double homeLatitude, homeLongitude;          // 0x0018
    double latitude, longitude;                  // 0x0028
    float heightAboveGround, altitude;           // 0x0038
    int32_t altimeter;                           // 0x0040
    int32_t autopilot;                           // 0x0044
    float pitch, bank, heading;                  // 0x0048
    int32_t wheelBrake, airBrake, flaps, gear, hook;  // 0x0054
    int32_t flaresLoaded, flares, chaffLoaded, chaff; // 0x0068
    uint8_t unused078[4];
    int32_t gunRounds;                           // 0x007C
    int32_t stationCount;                        // 0x0080
    int32_t stationCode[MFD_STATIONS];           // 0x0084
    int32_t stationListed[MFD_STATIONS];         // 0x0214
    int32_t stationLoaded[MFD_STATIONS];         // 0x03A4
    int32_t selectedStore;                       // 0x0534
    uint8_t stationSpare[24];                    // 0x0538
    double stationX[MFD_STATIONS];               // 0x0550
    double stationY[MFD_STATIONS];               // 0x0870
    double stationZ[MFD_STATIONS];               // 0x0B90
    int32_t ecm;                                 // 0x0EB0
    float airspeed;                              // 0x0EB4
    int32_t stall, throttle, afterburner;        // 0x0EB8
    float loadFactor;                            // 0x0EC4
    uint8_t unused0EC8[4];
    int32_t contactCount;                        // 0x0ECC
    MfdContactRecord contacts[MFD_CONTACTS];     // 0x0ED0
    int32_t targetIndex, markedIndex;            // 0x6650
    int32_t steerpointCount;                     // 0x6658
    uint8_t unused665C[4];
    MfdSteerpointRecord steerpoints[MFD_STEERPOINTS];  // 0x6660
    int32_t currentSteerpoint;                   // 0x6C60
    int32_t radarRange;                          // 0x6C64
    int32_t iffMode;                             // 0x6C68
    uint8_t unused6C6C[4];
    float verticalSpeed, angleOfAttack;          // 0x6C70
    float carrierLatitude, carrierLongitude;     // 0x6C78
    int32_t fuel;                                // 0x6C80
    int32_t alwaysZero;                          // 0x6C84
    uint8_t unused6C88[48];
    int32_t fuelLow1, fuelLow2;                  // 0x6CB8
    int32_t attitudeLadder;                      // 0x6CC0
    uint8_t unused6CC4[128];
    int32_t timeOfDayMs;                         // 0x6D44
    int32_t frameMs;                             // 0x6D48
    int32_t designated;                          // 0x6D4C
    double designatedLatitude, designatedLongitude;  // 0x6D50
    float designatedAltitude;                    // 0x6D60
    float ilsAzimuth, ilsElevation;              // 0x6D64
    uint8_t unused6D6C[100];
};
static_assert(sizeof(MfdExchangeRecord) == 0x6DD0);
#define MFD_AT(field, offset) static_assert(offsetof(MfdExchangeRecord, field) == (offset), #field)
MFD_AT(homeLatitude, 0x18); MFD_AT(homeLongitude, 0x20); MFD_AT(latitude, 0x28); MFD_AT(longitude, 0x30);
MFD_AT(heightAboveGround, 0x38); MFD_AT(altitude, 0x3C); MFD_AT(altimeter, 0x40); MFD_AT(autopilot, 0x44);
MFD_AT(pitch, 0x48); MFD_AT(bank, 0x4C); MFD_AT(heading, 0x50); MFD_AT(wheelBrake, 0x54);
MFD_AT(airBrake, 0x58); MFD_AT(flaps, 0x5C); MFD_AT(gear, 0x60); MFD_AT(hook, 0x64);
MFD_AT(flaresLoaded, 0x68); MFD_AT(flares, 0x6C); MFD_AT(chaffLoaded, 0x70); MFD_AT(chaff, 0x74);
MFD_AT(gunRounds, 0x7C); MFD_AT(stationCount, 0x80); MFD_AT(stationCode, 0x84); MFD_AT(stationListed, 0x214);
MFD_AT(stationLoaded, 0x3A4); MFD_AT(selectedStore, 0x534); MFD_AT(stationSpare, 0x538);
MFD_AT(stationX, 0x550); MFD_AT(stationY, 0x870); MFD_AT(stationZ, 0xB90); MFD_AT(ecm, 0xEB0);
MFD_AT(airspeed, 0xEB4); MFD_AT(stall, 0xEB8); MFD_AT(throttle, 0xEBC); MFD_AT(afterburner, 0xEC0);
MFD_AT(loadFactor, 0xEC4); MFD_AT(contactCount, 0xECC); MFD_AT(contacts, 0xED0);
MFD_AT(targetIndex, 0x6650); MFD_AT(markedIndex, 0x6654); MFD_AT(steerpointCount, 0x6658);
MFD_AT(steerpoints, 0x6660); MFD_AT(currentSteerpoint, 0x6C60); MFD_AT(radarRange, 0x6C64);
MFD_AT(iffMode, 0x6C68); MFD_AT(verticalSpeed, 0x6C70); MFD_AT(angleOfAttack, 0x6C74);
MFD_AT(carrierLatitude, 0x6C78); MFD_AT(carrierLongitude, 0x6C7C); MFD_AT(fuel, 0x6C80);
MFD_AT(alwaysZero, 0x6C84); MFD_AT(fuelLow1, 0x6CB8); MFD_AT(fuelLow2, 0x6CBC);
MFD_AT(attitudeLadder, 0x6CC0); MFD_AT(timeOfDayMs, 0x6D44); MFD_AT(frameMs, 0x6D48);
MFD_AT(designated, 0x6D4C); MFD_AT(designatedLatitude, 0x6D50); MFD_AT(designatedLongitude, 0x6D58);
MFD_AT(designatedAltitude, 0x6D60); MFD_AT(ilsAzimuth, 0x6D64); MFD_AT(ilsElevation, 0x6D68);
#undef MFD_AT
enum : size_t { MFD_RECORD_BYTES = sizeof(MfdExchangeRecord) };

// ---- The library ------------------------------------------------------------------------------
// Loads "SimData\Zr4Mfd.dll" and binds its nine entry points by name, in their order: 0, or -1
// when it does not load (an entry point it lacks stays null and is never called).
int MfdLibraryLoad(void);
void MfdLibraryFree(void);

// The bridge state: the library's block (null without library, or when creation failed), the
// pixel mode of the last locked texture (-1 for a format without one), the total elapsed
// milliseconds before which the steerpoint block is not refreshed again, and the contact list
// being built.
struct AvionicsBridgeRec {
    uint8_t *context;
    int32_t pixelMode;
    int64_t steerpointRefreshMs;
    int32_t contactCount;
};
extern AvionicsBridgeRec AvionicsBridge;

// Logs "Starting up Avionics", loads the library and creates its block (zeroed): 0, or 1 (and a
// message box) when it is missing; the run continues without it.
int AvionicsStart(void);
void AvionicsShutdown(void);
// The per-frame fill of the exchange record: 1 without a block, else 0.
int AvionicsUpdate(void);
void AvionicsFillPosition(void);
void AvionicsFillAttitude(void);
void AvionicsFillFlags(void);
void AvionicsFillStores(void);
void AvionicsFillSystems(void);
void AvionicsFillCarrierPosition(void);
void AvionicsFillSteerpoint(void);
void AvionicsFillIlsDeviation(void);
int AvionicsFillWaypoints(void);
void AvionicsFillContacts(void);
void AvionicsFillObjectContacts(void);
void AvionicsFillGroundContacts(void);

// The loaded counts of stores 6001 and 6002, handed over at the mission loadout.
void AvionicsSetStoreCapacity1(int32_t count);
void AvionicsSetStoreCapacity2(int32_t count);
void AvionicsCountermeasuresSet(int32_t flares, int32_t chaff);
// Rebuilds the station list of the viewed aircraft: 0, or 1 without change when its type has
// no station list.
int AvionicsFillStationList(void);
// The store code of the object's selected weapon class, 0 when the class has no row.
void AvionicsSetSelectedStore(const MOBJ *obj);
// The station list of the object's type, or null.
const StationLayoutRow *AvionicsStationListOfType(const MOBJ *obj);
// The player's start point as the home point (longitude and latitude in thousandths of an
// arc-second).
void AvionicsSetHomePoint(int32_t longitudeMas, int32_t latitudeMas);

// The library's pixel mode of an IMG_ format (-1 for none) and its mode of a cockpit page (-1:
// the library draws nothing for it).
int MfdPixelModeOfFormat(int format);
int MfdModeOfPage(int page);
// One display's frame, in this order: lock (a non-zero result skips the other two), draw,
// unlock. The lock hands an RGB 565 texture to the library and aims the 2D layer at it, with
// AvionicsPageByte set until the next frame-buffer preparation.
int AvionicsLockMfdTexture(int display, int library, int texture);
int AvionicsDrawMfd(int cockpitKind, int display, int page);
int AvionicsUnlockMfdTexture(int library, int texture);

// A launch's requests: a message screen with its tone cue (for the viewed object), the two
// stores-display refreshes of the cockpit pages, and the avionics point lists rebuilt (the
// station list). The screen and the refreshes are not built yet: nothing is shown.
void CockpitScreenRequest(uint16_t screen, int toneCue);
void CockpitStoresRefreshRequest(void);
void AvionicsPointListsRebuild(void);
// The index of the player's current navigation point in the mission's table, -1 for none.
int NavPointCurrentIndex(void);
