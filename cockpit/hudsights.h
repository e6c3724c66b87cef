// Head-up display sights, navigation cues and the targeting-pod variant: the missile seeker
// with its lock states and cues, the target range and the smoothed range rate, the gun and
// missile reticle with its range arc and aspect dot, the air-to-air designator, the air target
// lines, the current steerpoint with its target state, the ground designation and steerpoint
// boxes, the name and range lines with the Maverick decision, the IFF letter, the CCIP bomb
// sight with its fall run, the landing-aid needles, and the pod's HUD. Owns HudSeeker,
// HudTargetRange, HudDesignator, HudNav, HudCcip and HudLandingNeedles (the
// landing aid's active flag is HudState.landingAidActive).
#pragma once
#include <cstdint>

struct MOBJ;

// ---- Seeker and target range -------------------------------------------------------------------
// Seeker flags: locked, searching. The seeker position is in 1/256 screen pixel (x -1 parked).
enum : uint8_t { SEEKER_LOCKED = 0x40, SEEKER_SEARCHING = 0x02 };
struct HudSeekerRec {
    int32_t x, y;
    int32_t originX, originY;     // the window origin at the last update (pixels)
    uint8_t shape;                // 0 small diamond, 1 large blinking diamond
    uint8_t flags;
    int32_t nextLockCallSecond;   // the whole-second clock from which the lock call may play
};
extern HudSeekerRec HudSeeker;
struct HudTargetRangeRec {
    int32_t feet, hundredths;
    int32_t previousFeet;
    int32_t rate;                 // 10 x feet a nominal frame, averaged over two seconds
    int32_t accumulator, samples, perAverage;
};
extern HudTargetRangeRec HudTargetRange;
// The screen position the designator box drew last (absolute pixels; 0x5555 or negative: none),
// which the seeker follows in the next simulation step.
struct HudDesignatorRec {
    int32_t targetX, targetY;
};
extern HudDesignatorRec HudDesignator;
enum : int32_t { HUD_NOT_PLACED = 0x5555 };

// The lock call; a test counts it through this hook (RadioGotlock by default).
extern void (*HudLockCallHook)(void);

// The maximum range in feet of a missile class, 0 for a class that has none (the gun among
// them); the store count of the class on `obj` in *count.
int32_t HudMissileMaxRange(const MOBJ *obj, uint8_t weaponClass, int32_t *count);
// Parks the seeker (x -1, lock state 0, the lost step).
void HudSeekerPark(void);
// The simulation step's seeker update and the target range with its rate (HudUpdateSeeker).
void HudMissileSeekerUpdate(void);
void HudRangeRateUpdate(void);

// The horizontal distance from the viewed object to the readouts' work point: hundredths of a
// 5,280-foot mile (at most 99,999) as the result, feet in *feet (may be null). The zone form
// turns a zone position into the work point first.
int32_t GroundDistance(int32_t *feet = nullptr);
int32_t GroundDistanceZone(uint32_t xFraction, uint8_t zoneX, uint32_t zFraction, uint8_t zoneZ,
                           int32_t *feet = nullptr);

// ---- Drawing steps of the HUD frame --------------------------------------------------------------
void HudSeekerDraw(void);
void HudInRangeWordDraw(void);
void HudAirDesignatorDraw(void);
// The name line (air target lines in HUD modes 0 and 4) and the IFF letter.
void HudTargetLineDraw(void);
void HudRangeLineDraw(void);
void HudDesignationDraw(void);
void HudCcipDraw(void);
void HudLandingAidDraw(void);
void HudSteerpointUpdate(void);
void HudDrawPod(void);

// Texts of the lines (value and unit, at most 7 characters each).
struct HudRangeTexts {
    char value[12];
    char unit[4];
};
// Air target: feet below 158, else miles with two decimals.
HudRangeTexts HudAirRangeText(int32_t feet, int32_t hundredths);
// Ground point: feet below 1,584, else miles with one decimal.
HudRangeTexts HudGroundRangeText(int32_t feet, int32_t hundredths);
// The closure readout: "-" opening (rate 0 or more) or a blank closing, then four digits.
void HudClosureText(int32_t rate, char out[8]);
// The number of range-arc points past point 0 for a range, -1 when no arc is drawn.
int32_t HudRangeArcLast(int32_t feet);
// The aspect of a target in tenths of a degree from c = (line of sight . nose) / 65,536 and
// the sign of the line of sight . lateral axis.
int32_t HudAspectTenths(int32_t c, int32_t lateralSign);

// Circles of quarter tables: the screen offset of point i (wrapping after the last). The
// shifted form draws the lower half one pixel higher than a mirror image.
enum HudCircleId : int { HUD_CIRCLE_RETICLE, HUD_CIRCLE_RANGE_ARC, HUD_CIRCLE_ASPECT, HUD_CIRCLE_PIPPER };
int HudCirclePointCount(HudCircleId id);
void HudCirclePoint(HudCircleId id, int i, int *dx, int *dy);

// The weapon keys' selection: the next (step 1) or previous (-1) weapon with stores of the
// air-to-air list (the missiles, then the gun) or of the air-to-ground list (the Maverick, the
// guided and the plain bombs), and the HUD mode that goes with it (ATA, LCOS, ATG or CCIP).
void HudWeaponCycle(int airToAir, int step);

// ---- Steerpoint, designation and lines -----------------------------------------------------------
struct HudNavRec {
    uint8_t steerState;           // 0 no position this frame, 1 known, 2 a standing target
    int32_t steerPosition[3];     // world x, altitude, z
    uint8_t hostileName, destroyed, airRange;  // the line flags of this frame
};
extern HudNavRec HudNav;
// The name line's text and colour for the frame's state (8 characters; the warning colour
// when *warning is set); false when no name is drawn.
bool HudTargetLineText(char out[12], bool *warning);
// The Maverick's "IN RNG" of the range line: HUD mode 1, no destroyed target, a Maverick class,
// and a pod display or a steerpoint (of kind 1 or 3, or with a designation point) within
// 36,960 feet.
struct NavPointRecord;
bool HudMaverickInRange(int32_t feet, const NavPointRecord *steerpoint);
// Drops the ground designation (point and designated object), unless the pod's mode or its
// sub-mode is 7.
void HudGroundDesignationDrop(void);
// The mission reset: the HUD back in mode 2 (the new player record has no weapon selected), the
// designation dropped whatever the pod's mode, the seeker parked, the
// CCIP sight restarted and the pod's zoom back to 0.
void HudSightsReset(void);
// 1 while the target block holds an air target (TargetObject) for the heading marker.
bool HudAirTargetPresent(void);

// ---- CCIP and the landing aid --------------------------------------------------------------------
struct HudCcipRec {
    int32_t last[3];              // the last computed impact point (world x, altitude, z)
    int32_t predicted[3];         // the point of this frame
    int32_t change[3];            // per frame
    int32_t frames;               // since the last computation
    int32_t nextMs;               // the next computation (flight milliseconds)
    uint8_t valid;
    MOBJ *scratch;                // the free slot of the last fall run
    int32_t runs;                 // fall runs so far (for the five-a-second check)
};
extern HudCcipRec HudCcip;
// The fall from the viewed aircraft's state in a free slot used as scratch: true with the
// impact point; false when no slot is free, the ground is not loaded or the fall has not
// reached the ground within two minutes of steps. The slot is cleared afterwards.
bool HudCcipFallRun(int32_t out[3]);
// The attitude gate: no impact point in a bank beyond 55 degrees or a climb beyond 35.
bool HudCcipAttitudeAllowed(int16_t roll, int16_t pitch);
// A world point relative to the viewed object (the cockpit's eye) projected to absolute screen pixels; false when it does
// not project.
bool HudProjectWorld(int32_t x, int32_t altitude, int32_t z, int *sx, int *sy);

struct HudLandingNeedlesRec {
    uint8_t localizerRight, glideRight;  // the side flags of the two needles
    int32_t azimuthDeviation, elevationDeviation;  // exported through the avionics bridge
};
extern HudLandingNeedlesRec HudLandingNeedles;
