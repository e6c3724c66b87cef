// Ejection and parachute: the aircraft's sequence of launches from the canopy to the seats, the
// seat's rocket and coast up to the pilot's separation, the parachute's unfolding and drift and
// the touch-down that ends the player's flight with the bail-out screens.
#include "sim/eject.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "cockpit/keycommand.h"
#include "cockpit/panel.h"
#include "cockpit/viewcmds.h"
#include "core/approx.h"
#include "core/clockfactor.h"
#include "core/debuglog.h"
#include "core/inputstate.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "net/netentity.h"
#include "net/netgame.h"
#include "net/netreport.h"
#include "render/camera.h"
#include "render/effects.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/parts.h"
#include "sim/simloop.h"
#include "sim/stepsvc.h"
#include "sim/weapons.h"
#include "sound/effects.h"
#include "sound/sound.h"
#include "sound/tones.h"
#include "world/terrain.h"

// ---- Globals -----------------------------------------------------------------------------------
uint32_t PlayerSeat;
uint32_t PlayerSecondSeat;
// This reference and the next are other names for fields of FlowSimMarks, so what PilotLanded
// writes through them lands directly in that shared record.
int32_t &EjectLandingSpeed = FlowSimMarks.bailoutValue;
uint8_t &EjectLandingSurface = FlowSimMarks.bailoutResult;

const EjectOps EjectOpsOfOwners = {EJECT_OPS(SIM_OPS_FILL)};
EjectOps g_ejectOps = {EJECT_OPS(SIM_OPS_FILL)};

int EjectOpsInstall(const EjectOps *ops)
{
    return SimOpsInstall(g_ejectOps, ops, EjectOpsOfOwners);
}

enum : uint32_t { TYPE_TWO_SEAT = 0x200, TYPE_SEAT = 0x50B };
// Every sound of the sequence starts at full volume at the eye and fades with distance.
enum : int32_t { EJECT_SOUND_VOLUME = 32767 };

// Resolves a stored handle at every use instead of keeping a pointer. The type check turns a
// handle that now leads to some other kind of object into null.
MOBJ *EjectSeatOf(uint32_t handle)
{
    MOBJ *seat = ThreatHandleObject(handle);
    return seat && (seat->type & 0xFFFF) == TYPE_SEAT ? seat : nullptr;
}

static int32_t Now(void) { return SimClock.simTimeMs; }
// True once the deadline in the object's timer has passed.
static bool TimerPassed(const MOBJ *obj) { return (int32_t)((uint32_t)Now() - (uint32_t)obj->timer) >= 0; }
static bool CrewControlled(const MOBJ *obj) { return (obj->Flags9 & FLAGS9_CREW_CONTROLLED) != 0; }
static bool NetworkGame(void) { return NetFlowFlags.hosting || NetFlowFlags.client; }
// True in a single-player game and on the host. A client that isn't hosting gets false, so its
// seat step never decides a separation by itself.
static bool ActsHere(void) { return !NetworkGame() || NetFlowFlags.hosting; }
static bool PlayersSide(const MOBJ *obj)
{
    const MOBJ *player = SimObjectSlot(0);
    // The exclusive or leaves a side bit set only where the two objects differ, so zero means the
    // same side. With no object in slot 0 the answer is false.
    return player && ((obj->Flags0 ^ player->Flags0) & FLAGS0_SIDE) == 0;
}
static int32_t Volume(const MOBJ *obj) { return SoundVolumeByEyeDistance(EJECT_SOUND_VOLUME, obj); }
static bool IsPlayersSeat(const MOBJ *seat)
{
    // The null test has to come first: EjectSeatOf gives null for a handle without a seat, and a
    // null argument would then count as the player's seat.
    return seat && (EjectSeatOf(PlayerSeat) == seat || EjectSeatOf(PlayerSecondSeat) == seat);
}

// The seat a pilot's link word names: its slot, while that slot holds an active seat.
static MOBJ *PilotSeat(const MOBJ *pilot)
{
    const int slot = pilot->seatLinkOrTurnLimit;
    // Slot 0 is the player's own object, so a link of 0 counts as no seat. The upper bound keeps
    // the table lookup in range.
    if (slot <= 0 || slot >= OBJECT_TABLE_SLOTS) return nullptr;
    MOBJ *seat = SimObjectSlot(slot);
    if (!seat || !(seat->Flags0 & FLAGS0_ACTIVE) || (seat->type & 0xFFFF) != TYPE_SEAT) return nullptr;
    return seat;
}

static int32_t VelocityLength(const MOBJ *obj)
{
    const Vec3i v{obj->velocity[0], obj->velocity[1], obj->velocity[2]};
    return Vec3iApproxLength(&v);
}

// ---- The aircraft's sequence -----------------------------------------------------------------------

int ObjectEjectStart(MOBJ *obj)
{
    // Returns 1 when nothing was started, so a repeated request can't restart a running or
    // finished sequence. On success only the state changes here; ObjectEjectStep does the
    // launches.
    if (!obj || obj->ejectionState != EJECT_NONE) return 1;
    obj->ejectionState = EJECT_STARTED;
    if (ObjectIsPlayer(obj)) {
        obj->Flags2 &= (uint8_t)~FLAGS2_AUTOPILOT;
        g_ejectOps.ViewRendererFlagClear();
        g_ejectOps.NetRestartTimeTake();
    }
    return 0;
}

static void EjectStart(MOBJ *obj)
{
    if (!ObjectIsPlayer(obj) && CrewControlled(obj)) {
        SimLog(0, "system player ERROR\n");
        obj->Flags9 &= (uint8_t)~FLAGS9_CREW_CONTROLLED;
        if (DebugErrorLevel() < 2) DebugErrorLevelSet(2);
    }
    // Read after the correction above, so an object that has just lost its crew flag goes through
    // the rest as an AI aircraft, with no tone and no view change.
    const bool crew = CrewControlled(obj);
    const bool numbered = g_ejectOps.CameraNumberedSelected() != 0;
    if (crew && g_viewCore.viewedObject == obj && !numbered) g_ejectOps.ToneCue02();
    obj->lifetime = -1;
    obj->ejectionState = EJECT_CANOPY;
    if (crew) {
        g_ejectOps.CockpitEjectSelectionsClear();
        if (!numbered) g_ejectOps.ViewEjectionStart();
    }
    if (PlayersSide(obj)) g_ejectOps.RadioEjectng();
}

// The canopy thrown off: on a failed launch the state stays, to be tried again next step.
static void CanopyJettison(MOBJ *obj)
{
    obj->canopyGone = 1;
    WeaponLoadStations(obj, WEAPON_KEY_CANOPY, 1);
    MOBJ *canopy = g_ejectOps.WeaponFire(obj, WEAPON_KEY_CANOPY);
    // The state is still EJECT_CANOPY at this point, so ObjectEjectStep comes back here on the
    // next step and loads and fires the station again.
    if (!canopy) return;
    canopy->networkReference = 0;
    WeaponUnloadStations(obj, WEAPON_KEY_CANOPY, 2);
    g_ejectOps.SoundCanopy(Volume(obj));
    // The delay counts from the launch that succeeded, so canopy retries push the seat back by the
    // same amount.
    obj->timer = Now() + EJECT_STAGE_MS;
    obj->ejectionState = EJECT_SEAT;
}

// Runs one stage per call, except that the start and the first canopy attempt share a step. The
// order is canopy, seat, second seat for the two-seat type only, then done; a stage is left only
// when its launch succeeds.
void ObjectEjectStep(MOBJ *obj)
{
    if (!obj) return;
    switch (obj->ejectionState) {
    case EJECT_NONE:
    case EJECT_DONE: return;
    case EJECT_STARTED:
        EjectStart(obj);
        // The lifetime is already negative: the canopy goes in the same step.
        CanopyJettison(obj);
        return;
    case EJECT_CANOPY: CanopyJettison(obj); return;
    case EJECT_SEAT:
        if (!TimerPassed(obj)) return;
        if (ObjectIsPlayer(obj)) PowerRequest = -1;
        // A failed launch leaves both state and timer alone. The deadline stays in the past, so
        // the launch is tried again on every step.
        if (!EjectSeatFire(obj, 0)) return;
        if ((obj->type & 0xFFFF) == TYPE_TWO_SEAT) {
            obj->timer = Now() + EJECT_STAGE_MS;
            obj->ejectionState = EJECT_SECOND_SEAT;
        } else {
            obj->ejectionState = EJECT_DONE;
        }
        return;
    case EJECT_SECOND_SEAT:
        if (TimerPassed(obj) && EjectSeatFire(obj, 1)) obj->ejectionState = EJECT_DONE;
        return;
    default:
        DebugTrap();
        // An unknown state falls back to no ejection, from which ObjectEjectStart accepts a new
        // request.
        obj->ejectionState = EJECT_NONE;
        return;
    }
}

// Returns null when the launch fails, before any station, handle or seat field is touched, so the
// caller can simply call again.
MOBJ *EjectSeatFire(MOBJ *obj, int second)
{
    MOBJ *seat = g_ejectOps.WeaponFire(obj, WEAPON_KEY_SEAT);
    if (!seat) return nullptr;
    if (ObjectIsPlayer(obj)) (second ? PlayerSecondSeat : PlayerSeat) = ThreatHandleOfObject(seat);
    // The pilot moves from the aircraft to the seat: one is loaded here and one taken off the
    // aircraft, ready for SeatSeparate to fire from the seat.
    WeaponLoadStations(seat, WEAPON_KEY_PILOT, 1);
    WeaponUnloadStations(obj, WEAPON_KEY_PILOT, 1);
    g_ejectOps.SeatRocketEffectStart(seat);
    if (PartRecord *p = ObjectPart(seat, 10)) p->angle = -2048;
    seat->throttlePosition = 100;
    // Being below 1, this lifetime makes the first EjectionSeatStep that gets past the remote
    // check switch the seat to coasting, where it is replaced by SEAT_COAST_SECONDS.
    seat->lifetime = -1;
    seat->fuel = SEAT_THRUST_FULL;
    seat->ejectionState = SEAT_LAUNCHED;
    g_ejectOps.SoundRocket(Volume(seat));
    return seat;
}

// ---- The seat ------------------------------------------------------------------------------------

void EjectionSeatStep(MOBJ *seat)
{
    DrivenPartsApply(DrivenSeatFigure, seat, ObjectCrewFigure(seat, 0), 0);
    // A remote seat has only its figure updated here; thrust, views and separation are left out. A
    // separated seat stops here too.
    if (ObjectIsRemote(seat) || seat->ejectionState >= SEAT_SEPARATED) return;
    // Thrust falls by 2048 for a FrameFactor16 of 65536 and by 1024 for 32768, so the burn doesn't
    // depend on the frame rate. The clamp gives the exact zero tested below.
    seat->fuel = std::max<int32_t>(0, seat->fuel - (int32_t)((int64_t)2048 * FrameFactor16 >> 16));
    // The throttle doubles as a marker: clearing it makes the sounds stop once, not on every step
    // after burnout.
    if (seat->fuel == 0 && seat->throttlePosition != 0) {
        g_ejectOps.SoundGunStop();
        g_ejectOps.SoundFireLoopStop();
        seat->throttlePosition = 0;
    }
    if (seat->fuel <= SEAT_THRUST_HOST && NetFlowFlags.hosting && !ObjectIsNetOwned(seat))
        g_ejectOps.NetHostCall(seat);
    if (seat->ejectionState != SEAT_COASTING && seat->lifetime < 1) {
        seat->ejectionState = SEAT_COASTING;
        seat->lifetime = SEAT_COAST_SECONDS;
        if (IsPlayersSeat(seat)) {
            g_ejectOps.ViewFollowWeapon(seat);
            // Bit 2 of the position picks the camera, so it varies with where the seat is: an X of
            // 12 gives choice 7, an X of 8 gives choice 1.
            if (!g_ejectOps.CameraNumberedSelected()) g_ejectOps.CameraChoiceSet(seat->positionX & 4 ? 7 : 1);
        }
    }
    if (seat->fuel <= SEAT_THRUST_EFFECTS) g_ejectOps.ObjectEffectsStop(seat);
    const int32_t h = seat->heightAboveGround;
    // There are two ways to separate: burnt out and already below the low limit, without waiting
    // for the coast, or coast time run out at or below the high limit. A seat still above the high
    // limit keeps its pilot until it has come down.
    const bool low = seat->fuel == 0 && h < SEAT_SEPARATE_LOW;
    const bool coasted = h <= SEAT_SEPARATE_HIGH && seat->lifetime < 0;
    // The tests run left to right, so the command goes out only after a separation that succeeded
    // here. After a failed one the state is unchanged and the next step tries again.
    if ((low || coasted) && ActsHere() && SeatSeparate(seat) == 0)
        g_ejectOps.NetSendEntityCommand(seat, NET_ENTITY_SEPARATE);
}

// Returns 0 only when the pilot has left the seat, and 1 for a missing seat, one already separated
// or a failed launch.
int SeatSeparate(MOBJ *seat)
{
    if (!seat || seat->ejectionState >= SEAT_SEPARATED) return 1;
    if (CrewControlled(seat) && !g_ejectOps.CameraNumberedSelected()) g_ejectOps.CameraOutsideSelect();
    WeaponLoadStations(seat, WEAPON_KEY_PILOT, 1);
    MOBJ *pilot = g_ejectOps.WeaponFire(seat, WEAPON_KEY_PILOT);
    if (!pilot) return 1;
    // The slot number lets PilotSeat find this seat again while the parachute unfolds.
    pilot->seatLinkOrTurnLimit = (int16_t)ObjectSlotOf(seat);
    // Hands over the drag built up so far, so that ParachuteVerticalStep continues from the seat's
    // value.
    pilot->dragAccumulator = seat->dragAccumulator;
    WeaponLoadStations(pilot, WEAPON_KEY_PARACHUTE, 1);
    ParachuteDeploy(pilot);
    if (IsPlayersSeat(seat)) g_ejectOps.ViewFollowPilot(pilot);
    g_ejectOps.SoundParachute(Volume(seat));
    WeaponUnloadStations(seat, WEAPON_KEY_PILOT, 1);
    // Set last, after a successful launch; it ends the seat's own stepping and makes further
    // separation calls return 1.
    seat->ejectionState = SEAT_SEPARATED;
    return 0;
}

// Goes straight to the separation, without the height, coast and ActsHere tests of
// EjectionSeatStep.
int SeatSeparateForNet(MOBJ *seat) { return SeatSeparate(seat); }

// ---- The parachute ----------------------------------------------------------------------------------

// The pilot's canopy part of a kind, in its first figure.
static PartRecord *CanopyPart(MOBJ *pilot, int kind)
{
    PartRecord *figure = ObjectCrewFigure(pilot, 0);
    const int32_t offset = PartKindOffset(kind);
    if (!figure || offset < 0) return nullptr;
    // The offset is in bytes, so it is divided by the record size to give an index: an offset of
    // three records moves the pointer by 3. A negative offset has already returned null.
    return figure + offset / (int32_t)sizeof(PartRecord);
}

void ParachuteDeploy(MOBJ *pilot)
{
    // The canopy parts are held, so the figure's table leaves them to the unfolding below.
    if (PartRecord *a = CanopyPart(pilot, PARACHUTE_PART_A)) *a = {PART_STATE_HELD, 0, 0, PARACHUTE_FOLDED_A, 0};
    if (PartRecord *b = CanopyPart(pilot, PARACHUTE_PART_B)) *b = {PART_STATE_HELD, 0, 0, PARACHUTE_FOLDED_B, 0};
    pilot->ejectionState = PILOT_UNFOLDING;
    pilot->timer = Now() + PARACHUTE_UNFOLD_MS;
    // For a crew-controlled pilot, ParachuteStep treats the end of this lifetime as a landing.
    pilot->lifetime = PARACHUTE_LIFETIME;
}

// One canopy part toward its value: at once on the first step, else by at most the step.
static void CanopyPartMove(PartRecord *p, int32_t target, int32_t step, bool first)
{
    if (!p) return;
    int32_t a = p->angle;
    if (first) a = target;
    else if (a < target) a = std::min(target, a + step);
    else if (a > target) a = std::max(target, a - step);
    p->angle = (int16_t)a;
    if (a == target) p->state |= PART_STATE_SETTLED;
    else p->state &= (uint8_t)~PART_STATE_SETTLED;
}

void ParachuteAnimate(MOBJ *pilot)
{
    const bool stick = (JoyControllerFlags & JOY_FLAG_STICK) != 0;
    const bool rudder = (JoyControllerFlags & JOY_FLAG_RUDDER) != 0;
    pilot->steeringWords[0] = (int16_t)(stick ? JoyControls.pitch : 0);
    pilot->steeringWords[1] = (int16_t)(rudder ? InputEventState.rudder >> 8 : 0);
    pilot->steeringWords[2] = (int16_t)(stick ? JoyControls.roll : 0);
    DrivenPartsApply(DrivenParachuteFigure, pilot, ObjectCrewFigure(pilot, 0), 0);
    // Milliseconds left until the canopy is open; negative once the deadline has passed.
    const int32_t r = pilot->timer - Now();
    // Part A's share of its folded angle, in 256ths: 256 with 2800 ms left, 127 with 1933 ms, 0
    // from 1067 ms on.
    const int32_t f1 = (int32_t)((int64_t)std::max(0, r - 1067) * 256 / 1733);
    // Part B starts where part A's target reaches zero: 256 down to 1067 ms left, 127 at 733 ms, 0
    // from 400 ms on. The upper limit holds it fully folded before that.
    const int32_t f2 = std::min<int32_t>(256, (int32_t)((int64_t)std::max(0, r - 400) * 256 / 667));
    const bool first = pilot->ejectionState == PILOT_UNFOLDING;
    CanopyPartMove(CanopyPart(pilot, PARACHUTE_PART_A), PARACHUTE_FOLDED_A * f1 / 256, FrameTimeScale(1024), first);
    CanopyPartMove(CanopyPart(pilot, PARACHUTE_PART_B), PARACHUTE_FOLDED_B * f2 / 256, FrameTimeScale(2048), first);
    // Clears the first-step case, so from now on the parts move by at most the frame's step and
    // may trail their targets.
    pilot->ejectionState = PILOT_HANGING;
}

int EjectGroundIsWater(MOBJ *obj)
{
    // The height is not used. The call has to come first because CheckGroundColour takes no
    // position of its own.
    GetGroundHeight((int32_t)obj->positionX, (int32_t)obj->positionZ, obj->zoneX, obj->zoneZ, nullptr);
    return CheckGroundColour();
}

// The pilot on the ground: the network's rules for an ejected player, or the end of a single
// player's flight with the landing marks.
static void PilotLanded(MOBJ *pilot, int32_t speed)
{
    MOBJ *aircraft = OwnerIsRecord(pilot->ownerRef) ? nullptr : SimObjectSlot(OwnerIndex(pilot->ownerRef));
    // A pilot whose owner is a record, is gone or never began an ejection has no landing to
    // report.
    if (!aircraft || aircraft->ejectionState == EJECT_NONE) return;
    if (NetworkGame()) {
        pilot->velocity[0] = pilot->velocity[1] = pilot->velocity[2] = 0;
        if (g_ejectOps.EjectedPilotNetLanded(aircraft) == 0 && ObjectIsPlayer(aircraft))
            g_ejectOps.WeaponSelectionRefresh(0);
        return;
    }
    // Only the player's own pilot ends the flight (an AI crew coming down leaves it running),
    // and only once: the pilot on the ground counts as landed on every later step too.
    if (!ObjectIsPlayer(aircraft) || EndRequest != 0 || MissionOutcome < 0) return;
    EjectLandingSpeed = speed;
    g_ejectOps.CockpitInstrumentsOff();
    // Besides asking for the end, the nonzero value makes the guard above turn away later landing
    // steps.
    EndRequest = 2;
    EndRequestDelay = 4;
    if (!g_ejectOps.EjectGroundIsWater(pilot)) {
        EjectLandingSurface = 1;
        pilot->Flags4 &= (uint8_t)~FLAGS4_OVER_WATER;
    } else {
        EjectLandingSurface = 0;
        pilot->Flags4 |= FLAGS4_OVER_WATER;
    }
}

void ParachuteStep(MOBJ *pilot)
{
    ParachuteAnimate(pilot);
    if (ObjectIsRemote(pilot)) return;
    bool landed = false;
    int32_t speed = 0;
    // A crew-controlled pilot whose time runs out counts as landed with a speed of 0, since there
    // was no impact to measure.
    if (CrewControlled(pilot) && pilot->lifetime <= 0) {
        landed = true;
    } else if (ObjectOnGround(pilot) || (pilot->Flags1 & FLAGS1_FALLING)) {
        landed = true;
        // Taken before PilotLanded, which clears the velocity in a network game.
        speed = VelocityLength(pilot);
    }
    if (landed) {
        PilotLanded(pilot, speed);
        // In a network game the landed pilot waits for the network's rules, motionless.
        if (NetworkGame()) return;
    }
    const int32_t r = pilot->timer - Now();
    const int32_t vx = pilot->velocity[0], vz = pilot->velocity[2];
    // Sideways drag works only while one horizontal component is above 4096. Both lose the same
    // fraction, so the direction holds. At a FrameFactor16 of 65536 a speed of 65536 loses 768
    // while at least 400 ms remain, and 4096 after that.
    if (std::max(std::abs(vx), std::abs(vz)) > 4096) {
        const int64_t k = (int64_t)(r >= 400 ? 768 : 4096) * FrameFactor16 >> 16;
        pilot->velocity[0] = (int32_t)(vx - (int64_t)vx * k / 65536);
        pilot->velocity[2] = (int32_t)(vz - (int64_t)vz * k / 65536);
    }
    const bool open = r <= 0;
    // The open canopy settles at about a fifth of the sink rate used while unfolding.
    if (open) ParachuteVerticalStep(pilot, -112754, FrameTimeScale(-2048), 4, 48);
    else ParachuteVerticalStep(pilot, -563771, FrameTimeScale(-2048), 5, 16);
    if (!open)
        if (const MOBJ *seat = PilotSeat(pilot); seat && seat->velocity[1] > pilot->velocity[1])
            pilot->velocity[1] = seat->velocity[1];
    // Equals the length divided by 1024, so a steady sink of 112754 gives 110.
    pilot->speed = (int16_t)((int64_t)VelocityLength(pilot) * 64 / 65536);
}

// Upward is positive, so terminal and gravity are both negative. The velocity is eased in near the
// terminal value, falls freely when still too slow, and is braked when rising or falling too fast.
void ParachuteVerticalStep(MOBJ *obj, int32_t terminal, int32_t gravity, int shift, int fraction)
{
    int32_t v = obj->velocity[1];
    // The difference is taken in 64 bits so that it can't overflow. For the open canopy this band
    // runs from -338262 to 112754, which leaves the free-fall branch to the unfolding stage.
    if (std::llabs((int64_t)v - terminal) <= 225508) {
        v = ApproachByFrameTime(v, terminal, 16);
    } else if (v > terminal && v < 0) {
        v += gravity;
    } else {
        // Drag has the sign of the motion and is subtracted, so it always opposes it. With a shift
        // of 4, a fall of -800000 pulls the accumulator toward -50000, an upward push; it builds
        // up gradually, so the braking has no jerk.
        obj->dragAccumulator = ApproachByFrameTime(obj->dragAccumulator, v >> shift, fraction);
        v = (int32_t)((int64_t)v + gravity - obj->dragAccumulator);
    }
    obj->velocity[1] = v;
}
