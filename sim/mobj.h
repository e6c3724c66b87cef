// The object record MOBJ: the 2,048-byte record of every aircraft, ship, vehicle, missile,
// bomb and ejection piece, its flag bits, the object categories and the two reference words
// objects name each other by. Scripts, packets and the core address the record by offset, so
// its layout is fixed and checked here against every offset the core reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/mobjfields.h"
#include "core/smallhelpers.h"

// One moving part of a model: 70 in every record, more in the object's extension record.
struct PartRecord {
    uint8_t state;     // bit 0 target state, bit 2 held, bit 7 settled
    uint8_t mode;      // motion mode
    int16_t netAngle;  // angle from the network; a spinning part's spin rate
    int16_t angle;     // current angle (28,800 a turn) or a linear value
    int16_t netStep;   // per-step change from the network
};
static_assert(sizeof(PartRecord) == 8);

// Fields that held pointers hold 32-bit handles: the index in their table + 1, 0 for none.
// Each table's owner reads them through a checking accessor (HandleIndex below); a handle
// that names nothing is an internal error, never dereferenced. Bytes named reserved are free
// for fields later parts of the simulation place; each is named here with its offset.
struct MOBJ {
    uint8_t Flags0, Flags1, Flags2, Flags3, Flags4, Flags5;  // 0x000: the flag bytes (below)
    uint8_t Flags6, Flags7, Flags8, Flags9, Flags10;
    uint8_t reserved00B;
    uint16_t gridCellX;            // 0x00C: fraction >> 22 + zone x 360
    uint16_t gridCellZ;
    uint32_t positionX;            // 0x010: east-west zone fraction (2^26 a degree)
    int32_t altitude;              // 0x014: 47,043 / 256 units a foot
    uint8_t reserved018[4];
    uint32_t positionZ;            // 0x01C: north-south zone fraction
    int32_t timer;                 // 0x020: deadlines in sim-clock milliseconds; the explosion end
    int32_t secondTimer;           // 0x024: the removal
    uint8_t reserved028[26];
    uint8_t zoneZ;                 // 0x042: 0..7
    uint8_t zoneX;                 // 0x043: 0..15
    int32_t worldX;                // 0x044: fraction >> 8 + zone x 0x5A0000
    int32_t worldAltitude;         // 0x048: altitude >> 8
    int32_t worldZ;                // 0x04C
    int16_t commandedSpeed;        // 0x050
    int16_t speed;                 // 0x052: commanded speed + speed from pitch
    int32_t destination[3];        // 0x054: world x, altitude, z
    uint32_t modelHandle;          // 0x060: the object's model
    uint32_t netPositionX;         // 0x064: the last position from the network
    int32_t netAltitude;           // 0x068
    uint32_t netPositionZ;         // 0x06C
    uint8_t netZoneZ;              // 0x070
    uint8_t netZoneX;              // 0x071
    uint8_t radarRangeExponent;    // 0x072: range = 160 >> (15 - value)
    uint8_t aiSpeedFlags;          // 0x073: the AI's formation, approach and join bits (below)
    uint32_t missionRecordHandle;  // 0x074: its mission-object record (index + 1)
    uint32_t networkReference;     // 0x078: launching entity id (24 bits), launch count (8)
    int32_t aimPoint[3];           // 0x07C: second destination
    int32_t lastSendTick;          // 0x088
    int16_t pitch;                 // 0x08C: AngleUnits; grows as the nose goes down
    int16_t heading;               // 0x08E
    int16_t roll;                  // 0x090
    int16_t pitchRate;             // 0x092: per-step increments
    int16_t yawRate;               // 0x094
    int16_t rollRate;              // 0x096
    int16_t netAttitude[3];        // 0x098
    int16_t netRates[3];           // 0x09E
    int16_t sentAttitude[3];       // 0x0A4: the attitude reported with the last send
    int16_t contactWord;           // 0x0AA: 5 off the ground or rolling, 3 with the hook caught
    uint32_t type;                 // 0x0AC: its second byte is the ObjectCategory
    uint32_t modelCode;            // 0x0B0: vehicle object id, or the weapon's model code
    int16_t previousAttitude[3];   // 0x0B4
    int16_t pitchCommand;          // 0x0BA: commanded rates
    int16_t yawCommand;            // 0x0BC
    int16_t rollCommand;           // 0x0BE
    int16_t sinkRate;              // 0x0C0
    int16_t speedFromPitch;        // 0x0C2
    uint32_t leaderWord;           // 0x0C4: 0x8000 + slot of the formation leader
    int32_t steeringVector[3];     // 0x0C8: length 192
    int32_t steeringErrors[2];     // 0x0D4: lateral, vertical
    int32_t closingSpeed;          // 0x0DC
    uint32_t eyeDistance;          // 0x0E0: the scene's cached eye distance (global units)
    uint32_t modelRefHandle;       // 0x0E4: its model reference entry
    uint8_t eyeDistanceCountdown;  // 0x0E8: frames the cached distance still holds
    uint8_t reserved0E9;
    int16_t keyTimer;              // 0x0EA: a helicopter's key timer word (sink off while set)
    uint16_t placementError;       // 0x0EC: the last failed deck placement's code (1..4)
    uint8_t reserved0EE[10];
    float attitudeF[9];            // 0x0F8: the renderer's attitude
    float inverseF[9];             // 0x11C: and its inverse
    int32_t fuel;                  // 0x140: fuel x 256; a seat's rocket thrust
    int32_t velocity[3];           // 0x144: x, vertical (0x148), z
    int32_t netVelocity[3];        // 0x150
    int32_t parentOffset[3];       // 0x15C: position in the parent's frame
    int32_t heightAboveGround;     // 0x168
    int32_t rangeWord;             // 0x16C: helicopters 20,000, ships 0x682A (scaled) at creation
    uint32_t attachmentHandle;     // 0x170: smoke trail or arresting wire (Flags3 bit 4)
    uint32_t targetDistance;       // 0x174
    uint16_t target;               // 0x178: target word (below)
    uint8_t targetKind;            // 0x17A: 0 none, 3 attack, 4 close attack, 5 evade
    uint8_t aiState;               // 0x17B
    int16_t brakingRate;           // 0x17C: weapons: the motor timer
    int16_t seatLinkOrTurnLimit;   // 0x17E: pilots: their seat's slot; aircraft: turn-load limit
    uint16_t ownerRef;             // 0x180: owner reference (below)
    uint16_t parentSlot;           // 0x182: missiles: decoy link (projectile index + 1)
    int32_t dragAccumulator;       // 0x184
    int16_t bankSine;              // 0x188: missiles: the acceleration word
    int16_t turnIncrements[3];     // 0x18A
    uint16_t storesWeight;         // 0x190
    uint16_t damageWord;           // 0x192: bits 2, 3 wings, 4 fin, 5 tailplane
    int16_t airspeed;              // 0x194: knots = airspeed x 0.18161359
    int16_t steeringWords[3];      // 0x196: servo rates; a pilot's stick and rudder
    uint8_t counterByte;           // 0x19C: throttle-key hold count, AI re-evaluation count
    uint8_t reserved19D[9];
    uint8_t ejectionState;         // 0x1A6: 0..5
    uint8_t controlRequest;        // 0x1A7: throttle keys and key steering bits
    uint8_t aiControlBits;         // 0x1A8
    uint8_t hullContactCount;      // 0x1A9
    uint8_t mapViewCache[2];       // 0x1AA
    uint8_t sizeClass;             // 0x1AC: model scale shift
    uint8_t gunHeat;               // 0x1AD
    uint8_t wireCaught;            // 0x1AE: 1..4
    uint8_t order;                 // 0x1AF: 0 autonomous, 2 formation, 3 attack, 4 hold
    uint8_t selectedWeaponClass;   // 0x1B0: 16 gun
    int8_t shotTimer;              // 0x1B1
    uint16_t obstacleDistance;     // 0x1B2
    uint16_t destinationLineDistance;  // 0x1B4
    int16_t groundContactCountdown;    // 0x1B6: seconds
    int16_t gunRounds;             // 0x1B8
    uint8_t weaponsInFlight;       // 0x1BA
    uint8_t aim9Count;             // 0x1BB
    uint8_t aim120Count;           // 0x1BC
    uint8_t agm65Count;            // 0x1BD
    uint8_t gbu15Count;            // 0x1BE
    uint8_t aim54Count;            // 0x1BF
    uint8_t mk82Count;             // 0x1C0
    uint8_t mk84Count;             // 0x1C1
    uint8_t chaffCount;            // 0x1C2
    uint8_t flareCount;            // 0x1C3
    uint8_t savedAiState;          // 0x1C4
    uint8_t projectileHits;        // 0x1C5
    uint8_t countermeasureRequest; // 0x1C6: high nibble flares, low nibble chaff
    uint8_t canopyGone;            // 0x1C7
    uint8_t afterburnerFlames[2];  // 0x1C8
    uint8_t reserved1CA[2];
    uint32_t modelEntryHandle;     // 0x1CC: its model reference entry (ModelRefEntryHandle)
    uint8_t reserved1D0[8];
    int32_t orientation[9];        // 0x1D8: 2.14, columns the body axes (the core's Mat32)
    int16_t orientation16[9];      // 0x1FC: its transpose in 16 bits (the core's Mat16)
    uint8_t reserved20E[2];
    int32_t terrainNormalAhead[3]; // 0x210
    int32_t pullUpTimer;           // 0x21C
    int16_t wingSweep;             // 0x220: 0..4096
    uint8_t catapultNumber;        // 0x222: 1..4
    int8_t throttlePosition;       // 0x223: percent -16..120
    uint32_t terrainLinks[24];     // 0x224: terrain cell and neighbour scenery lists; the
                                   // network removal clears the first two
    int32_t modelPointCount;       // 0x284
    uint8_t modelPoints[32][20];   // 0x288: hull contact and effect points
    PartRecord parts[70];          // 0x508
    uint32_t contactBytes;         // 0x738: bytes in use of the contact list, 0..192
    uint8_t contacts[6][32];       // 0x73C
    int16_t throttleCommand;       // 0x7FC: 8.8, the high byte in percent
    int16_t lifetime;              // 0x7FE: seconds; also the AI state and restart countdown
};

static_assert(std::is_trivially_copyable_v<MOBJ> && std::is_standard_layout_v<MOBJ>);
static_assert(sizeof(MOBJ) == kMobjSize);

#define MOBJ_AT(field, offset) static_assert(offsetof(MOBJ, field) == (offset), #field)
MOBJ_AT(Flags0, 0x000); MOBJ_AT(Flags1, 0x001); MOBJ_AT(Flags2, 0x002); MOBJ_AT(Flags3, 0x003);
MOBJ_AT(Flags4, 0x004); MOBJ_AT(Flags5, 0x005); MOBJ_AT(Flags6, 0x006); MOBJ_AT(Flags7, 0x007);
MOBJ_AT(Flags8, 0x008); MOBJ_AT(Flags9, 0x009); MOBJ_AT(Flags10, 0x00A);
MOBJ_AT(gridCellX, 0x00C); MOBJ_AT(gridCellZ, 0x00E); MOBJ_AT(positionX, 0x010);
MOBJ_AT(altitude, 0x014); MOBJ_AT(positionZ, 0x01C); MOBJ_AT(timer, 0x020);
MOBJ_AT(secondTimer, 0x024); MOBJ_AT(zoneZ, 0x042); MOBJ_AT(zoneX, 0x043);
MOBJ_AT(worldX, 0x044); MOBJ_AT(worldAltitude, 0x048); MOBJ_AT(worldZ, 0x04C);
MOBJ_AT(commandedSpeed, 0x050); MOBJ_AT(speed, 0x052); MOBJ_AT(destination, 0x054);
MOBJ_AT(modelHandle, 0x060); MOBJ_AT(netPositionX, 0x064); MOBJ_AT(netAltitude, 0x068);
MOBJ_AT(netPositionZ, 0x06C); MOBJ_AT(netZoneZ, 0x070); MOBJ_AT(netZoneX, 0x071);
MOBJ_AT(radarRangeExponent, 0x072); MOBJ_AT(aiSpeedFlags, 0x073);
MOBJ_AT(missionRecordHandle, 0x074);
MOBJ_AT(networkReference, 0x078); MOBJ_AT(aimPoint, 0x07C); MOBJ_AT(lastSendTick, 0x088);
MOBJ_AT(pitch, 0x08C); MOBJ_AT(heading, 0x08E); MOBJ_AT(roll, 0x090);
MOBJ_AT(pitchRate, 0x092); MOBJ_AT(yawRate, 0x094); MOBJ_AT(rollRate, 0x096);
MOBJ_AT(netAttitude, 0x098); MOBJ_AT(netRates, 0x09E); MOBJ_AT(sentAttitude, 0x0A4);
MOBJ_AT(contactWord, 0x0AA);
MOBJ_AT(type, 0x0AC); MOBJ_AT(modelCode, 0x0B0); MOBJ_AT(previousAttitude, 0x0B4);
MOBJ_AT(pitchCommand, 0x0BA); MOBJ_AT(yawCommand, 0x0BC); MOBJ_AT(rollCommand, 0x0BE);
MOBJ_AT(sinkRate, 0x0C0); MOBJ_AT(speedFromPitch, 0x0C2); MOBJ_AT(leaderWord, 0x0C4);
MOBJ_AT(steeringVector, 0x0C8); MOBJ_AT(steeringErrors, 0x0D4); MOBJ_AT(closingSpeed, 0x0DC);
MOBJ_AT(eyeDistance, 0x0E0); MOBJ_AT(modelRefHandle, 0x0E4); MOBJ_AT(eyeDistanceCountdown, 0x0E8);
MOBJ_AT(keyTimer, 0x0EA); MOBJ_AT(placementError, 0x0EC);
MOBJ_AT(attitudeF, 0x0F8); MOBJ_AT(inverseF, 0x11C); MOBJ_AT(fuel, 0x140);
MOBJ_AT(velocity, 0x144); MOBJ_AT(netVelocity, 0x150); MOBJ_AT(parentOffset, 0x15C);
MOBJ_AT(heightAboveGround, 0x168); MOBJ_AT(rangeWord, 0x16C);
MOBJ_AT(attachmentHandle, 0x170); MOBJ_AT(targetDistance, 0x174); MOBJ_AT(target, 0x178);
MOBJ_AT(targetKind, 0x17A); MOBJ_AT(aiState, 0x17B); MOBJ_AT(brakingRate, 0x17C);
MOBJ_AT(seatLinkOrTurnLimit, 0x17E); MOBJ_AT(ownerRef, 0x180); MOBJ_AT(parentSlot, 0x182);
MOBJ_AT(dragAccumulator, 0x184); MOBJ_AT(bankSine, 0x188); MOBJ_AT(turnIncrements, 0x18A);
MOBJ_AT(storesWeight, 0x190); MOBJ_AT(damageWord, 0x192); MOBJ_AT(airspeed, 0x194);
MOBJ_AT(steeringWords, 0x196); MOBJ_AT(counterByte, 0x19C); MOBJ_AT(ejectionState, 0x1A6);
MOBJ_AT(controlRequest, 0x1A7); MOBJ_AT(aiControlBits, 0x1A8); MOBJ_AT(hullContactCount, 0x1A9);
MOBJ_AT(mapViewCache, 0x1AA); MOBJ_AT(sizeClass, 0x1AC); MOBJ_AT(gunHeat, 0x1AD);
MOBJ_AT(wireCaught, 0x1AE); MOBJ_AT(order, 0x1AF); MOBJ_AT(selectedWeaponClass, 0x1B0);
MOBJ_AT(shotTimer, 0x1B1); MOBJ_AT(obstacleDistance, 0x1B2);
MOBJ_AT(destinationLineDistance, 0x1B4); MOBJ_AT(groundContactCountdown, 0x1B6);
MOBJ_AT(gunRounds, 0x1B8); MOBJ_AT(weaponsInFlight, 0x1BA); MOBJ_AT(aim9Count, 0x1BB);
MOBJ_AT(aim120Count, 0x1BC); MOBJ_AT(agm65Count, 0x1BD); MOBJ_AT(gbu15Count, 0x1BE);
MOBJ_AT(aim54Count, 0x1BF); MOBJ_AT(mk82Count, 0x1C0); MOBJ_AT(mk84Count, 0x1C1);
MOBJ_AT(chaffCount, 0x1C2); MOBJ_AT(flareCount, 0x1C3); MOBJ_AT(savedAiState, 0x1C4);
MOBJ_AT(projectileHits, 0x1C5); MOBJ_AT(countermeasureRequest, 0x1C6);
MOBJ_AT(canopyGone, 0x1C7); MOBJ_AT(afterburnerFlames, 0x1C8); MOBJ_AT(modelEntryHandle, 0x1CC);
MOBJ_AT(orientation, 0x1D8);
MOBJ_AT(orientation16, 0x1FC); MOBJ_AT(terrainNormalAhead, 0x210); MOBJ_AT(pullUpTimer, 0x21C);
MOBJ_AT(wingSweep, 0x220); MOBJ_AT(catapultNumber, 0x222); MOBJ_AT(throttlePosition, 0x223);
MOBJ_AT(terrainLinks, 0x224); MOBJ_AT(modelPointCount, 0x284); MOBJ_AT(modelPoints, 0x288);
MOBJ_AT(parts, 0x508); MOBJ_AT(contactBytes, 0x738); MOBJ_AT(contacts, 0x73C);
MOBJ_AT(throttleCommand, 0x7FC); MOBJ_AT(lifetime, 0x7FE);
// What the core reads by offset.
MOBJ_AT(positionX, kMobjEwOffset); MOBJ_AT(altitude, kMobjAltitude);
MOBJ_AT(positionZ, kMobjNsOffset); MOBJ_AT(zoneZ, kMobjNsZone); MOBJ_AT(zoneX, kMobjEwZone);
MOBJ_AT(pitch, kMobjPitch); MOBJ_AT(heading, kMobjHeading); MOBJ_AT(roll, kMobjRoll);
MOBJ_AT(attitudeF, kMobjAttitudeF); MOBJ_AT(inverseF, kMobjInverseF);
MOBJ_AT(orientation, kMobjInverseFixed); MOBJ_AT(orientation16, kMobjAttitudeFixed);
MOBJ_AT(controlRequest, MOBJ_ADJUST_REQUEST); MOBJ_AT(Flags2, MOBJ_FLAGS2);
#undef MOBJ_AT

// ---- Flag bits ------------------------------------------------------------------------------
enum : uint8_t {
    FLAGS0_SMOKE_TRAIL = 0x01, FLAGS0_ENGAGED = 0x02, FLAGS0_LARGE = 0x04, FLAGS0_SIDE = 0x08,
    FLAGS0_TERRAIN_WORK = 0x10, FLAGS0_TERRAIN_LOOKAHEAD = 0x20, FLAGS0_ACTIVE = 0x40,
    FLAGS0_AI_PILOTED = 0x80,

    FLAGS1_PLACED = 0x01, FLAGS1_DESTROYED = 0x02, FLAGS1_EXPLODING = 0x04,
    FLAGS1_SEEKER_LOCKED = 0x08, FLAGS1_FLYING = 0x10, FLAGS1_AI_WEAPON_CHOSEN = 0x20,
    FLAGS1_ON_RADAR = 0x40, FLAGS1_FALLING = 0x80,

    FLAGS2_HIT_ALERT = 0x01, FLAGS2_PULLING_UP = 0x02, FLAGS2_CLIMB_REQUEST = 0x04,
    FLAGS2_AFTERBURNER = 0x08, FLAGS2_WING_LEVEL = 0x10, FLAGS2_AUTOPILOT = 0x20,
    FLAGS2_ORBIT_HOLD = 0x40, FLAGS2_ON_GROUND = 0x80,

    FLAGS3_AI_FLOWN = 0x01, FLAGS3_GUN_TRIGGER = 0x02, FLAGS3_IDLE_STOP = 0x04,
    FLAGS3_KEY_MARK = 0x08, FLAGS3_ATTACHMENT = 0x10, FLAGS3_LAUNCHED = 0x20,
    // A launched weapon whose launcher's bay doors wait to close.
    FLAGS3_BAY_OPEN = 0x20,
    FLAGS3_HOOK_ENGAGED = 0x40, FLAGS3_HOOK_DOWN = 0x80,

    FLAGS4_DECK_CONTACT = 0x01, FLAGS4_OVER_WATER = 0x02, FLAGS4_ON_SURFACE_POLYGON = 0x04,
    FLAGS4_CATAPULT_HOLD = 0x08, FLAGS4_TARGET_NEAR_NOSE = 0x10, FLAGS4_TARGET_AHEAD = 0x20,
    FLAGS4_CONTACTS_FILLED = 0x40, FLAGS4_PLACEMENT_MARK = 0x80,

    FLAGS5_HELD = 0x01, FLAGS5_EXPLOSION_SHOWN = 0x01,  // held aircraft; an explosion's cue given
    FLAGS5_DAMAGED = 0x02, FLAGS5_STALLED = 0x04,
    // A missile's guidance reads the damaged bit as lost-target and the at-rest bit as lift-off
    // (the launch countdown rises while it is set).
    FLAGS5_LOST_TARGET = 0x02, FLAGS5_LIFT_OFF = 0x20,
    FLAGS5_MANOEUVRE_A = 0x08, FLAGS5_MANOEUVRE_B = 0x10, FLAGS5_AT_REST = 0x20,
    FLAGS5_RADAR_SEEN = 0x40, FLAGS5_FRIENDLY_CONTACT = 0x80,

    FLAGS6_STARTED = 0x01, FLAGS6_ECM = 0x02, FLAGS6_PUSHED = 0x04, FLAGS6_WHEEL_BRAKES = 0x08,
    FLAGS6_FUEL_CHANGED = 0x10, FLAGS6_FLIGHT_HOLD = 0x40, FLAGS6_INVERTED = 0x80,

    // The per-frame draw bits: listed in the scene's near list, drawn as the inside model,
    // exact shadow.
    FLAGS7_MODEL_DISPLAY = 0x07, FLAGS7_NEAR_LISTED = 0x01, FLAGS7_INSIDE_MODEL = 0x02,
    FLAGS7_EXACT_SHADOW = 0x04, FLAGS7_DECK_RIDING = 0x08, FLAGS7_ATTACHED = 0x10,
    FLAGS7_REVERSING = 0x20, FLAGS7_TARGET_DISTANCE_VALID = 0x40,
    FLAGS7_LARGE_ATTITUDE_ERROR = 0x80,

    FLAGS8_ABOVE_CEILING = 0x01, FLAGS8_MISSILE_WARNED = 0x02, FLAGS8_DECOY_TESTED = 0x04,
    FLAGS8_GUN_FIRE_TOGGLE = 0x08, FLAGS8_REPORTED_HERE = 0x20, FLAGS8_REMOTE = 0x40,
    FLAGS8_NET_REPORT_RECEIVED = 0x80,

    FLAGS9_FIRE_REQUEST = 0x01, FLAGS9_RESTART_PENDING = 0x02, FLAGS9_CREW_CONTROLLED = 0x04,
    FLAGS9_FIRED_ON_COMMAND = 0x08, FLAGS9_STATE_CHANGED = 0x10,
    FLAGS9_NET_COLLISION_PENDING = 0x20, FLAGS9_RETIRED = 0x40, FLAGS9_TOUCHED_DOWN = 0x80,

    FLAGS10_NO_DECK = 0x01, FLAGS10_CONTACTS_REBUILT = 0x02, FLAGS10_WINGTIP_VAPOUR = 0x04,
    FLAGS10_NO_DESIGNATION = 0x08, FLAGS10_WRECK_MARK = 0x10,
    // Set by the collision code when it starts a smoke column at the object: its effects then
    // take only their position from it and stay where they were started.
    FLAGS10_SMOKE_COLUMN = 0x20,
};

// The AI's speed-schedule bits (aiSpeedFlags): flying in formation on its target, on a
// landing approach, and joining up.
enum : uint8_t { AI_SPEED_FORMATION = 0x01, AI_SPEED_APPROACH = 0x02, AI_SPEED_JOIN = 0x04 };

// ---- Object categories ----------------------------------------------------------------------
// The second byte of the type word.
enum ObjectCategory : int {
    OBJCAT_MISSILE = 0,
    OBJCAT_CRUISE_MISSILE = 1,
    OBJCAT_AIRCRAFT = 2,        // fixed-wing, the player's and the AI's
    OBJCAT_HELICOPTER = 3,      // helicopters, balloons, blimps
    OBJCAT_SHIP = 4,            // 0x400 the aircraft carrier
    OBJCAT_EJECTION = 5,        // canopy, crew position, parachute, seat, shells
    OBJCAT_BOMB = 6,
    OBJCAT_GUIDED_BOMB = 7,
    OBJCAT_TIMED = 8,           // objects with an expiry time of their own
    OBJCAT_GROUND = 9,          // ground vehicles, SAM and gun sites
    OBJCAT_PILOT = 10,          // ejected pilots
};
inline int ObjectCategoryOf(const MOBJ *obj) { return (int)((obj->type >> 8) & 0xFF); }

// Flag tests the object's steps share: a copy of another machine's object, an object this
// machine reports, on the ground or a deck.
inline bool ObjectIsRemote(const MOBJ *obj) { return (obj->Flags8 & FLAGS8_REMOTE) != 0; }
inline bool ObjectIsNetOwned(const MOBJ *obj) { return (obj->Flags8 & FLAGS8_REPORTED_HERE) != 0; }
inline bool ObjectOnGround(const MOBJ *obj) { return (obj->Flags2 & FLAGS2_ON_GROUND) != 0; }

// ---- References between objects ---------------------------------------------------------------
// Target word: 0xFFFF none; bit 15 an object slot in the low 15 bits; else a mission-object id.
enum : uint16_t { TARGET_NONE = 0xFFFF, TARGET_SLOT_BIT = 0x8000 };
inline bool TargetIsSlot(uint16_t target) { return target != TARGET_NONE && (target & TARGET_SLOT_BIT); }
inline int TargetSlot(uint16_t target) { return target & 0x7FFF; }
inline uint16_t TargetOfSlot(int slot) { return (uint16_t)(TARGET_SLOT_BIT | slot); }

// Owner reference: the slot of the owning object, or with bit 15 a mission-object record index
// (record-only launchers such as missile sites).
enum : uint16_t { OWNER_RECORD_BIT = 0x8000 };
inline bool OwnerIsRecord(uint16_t owner) { return (owner & OWNER_RECORD_BIT) != 0; }
inline int OwnerIndex(uint16_t owner) { return owner & 0x7FFF; }

// Leader word: 0x8000 + the slot of the formation leader.
enum : uint32_t { LEADER_SLOT_BIT = 0x8000 };
inline uint32_t LeaderOfSlot(int slot) { return LEADER_SLOT_BIT + (uint32_t)slot; }

// The table index of a handle for a table of `count` entries: -1 for 0 (none); a handle past
// the table is an internal error and also gives -1.
int HandleIndex(uint32_t handle, uint32_t count);
inline uint32_t HandleOfIndex(int index) { return (uint32_t)index + 1; }
