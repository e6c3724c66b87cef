// Moving-part animation and model part posing. Angles move round the turn in the direction of
// their rate and wrap through 0 and 28,800; linear parts move toward a fraction of their range.
// The posing reads the model's part records and vertex-reference lists in place: every offset
// is checked against the model and its vertex block before a vertex is read or written.
#include "sim/partanim.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/approx.h"
#include "core/clockfactor.h"
#include "core/debuglog.h"
#include "core/fixmat.h"
#include "render/effects.h"
#include "mission/misnobj.h"
#include "mission/mission.h"
#include "render/modelformat.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/parts.h"
#include "sim/simloop.h"
#include "sim/weapons.h"
#include "sound/forcefb.h"

namespace {

// The product is taken in 64 bits before dividing, and the division drops the fraction toward
// zero. With FrameFactor16 at 32768 a rate of 224 gives 112 and -15 gives -7; a small rate with a
// small factor gives 0.
int32_t FrameScaled(int32_t rate) { return (int32_t)(((int64_t)rate * FrameFactor16) / 65536); }
// The remainder of a negative number is negative in C++, so a turn is added and the remainder
// taken again: -100 becomes 28700 and 28800 becomes 0.
int32_t Wrap(int64_t v) { return (int32_t)(((v % ANGLE_TURN) + ANGLE_TURN) % ANGLE_TURN); }

constexpr int A = PART_MOTION_ANGLE, L = PART_MOTION_LINEAR;
// The loops test only the kind for -1, so a list without this last row would be read past its end.
constexpr PartGroupEntry kEnd = {-1, 0, 0, 0, 0, 0};

// The types' sequence lists.
const PartGroupEntry kSeq203[] = {{0, A, 28800, 20400, 224, 1},   {2, A, 0, 9200, -224, 1},
                                  {4, A, 0, 9200, -224, 0},       {6, A, 4800, 0, 224, 0},
                                  {140, A, 8000, 0, 1024, 0},     {141, A, 20800, 28800, -1024, 0},
                                  {20, A, 24560, 28800, -360, 0}, {28, A, 2000, 0, 224, 0},
                                  {29, A, 2000, 0, 224, 0},       kEnd};
// Parts 154 and 155 mirror each other: one rises from 26400 to 28800 by 80, the other falls from
// 2400 to 0 by 80, so both need 30 frames at a frame factor of 65536.
const PartGroupEntry kSeq202[] = {{0, A, 0, 9200, -256, 0},       {154, A, 28800, 26400, 80, 0},
                                  {155, A, 0, 2400, -80, 0},      {2, A, 28800, 21600, 272, 0},
                                  {4, A, 28800, 21600, 272, 0},   {6, A, 4800, 0, 224, 0},
                                  {20, A, 24560, 28800, -344, 0}, {28, A, 2400, 0, 224, 0},
                                  {29, A, 2400, 0, 224, 0},       kEnd};
const PartGroupEntry kSeq210[] = {{0, A, 0, 7680, -256, 0},       {154, A, 0, 3680, -120, 0},
                                  {155, A, 28800, 25120, 120, 0}, {2, A, 0, 7680, -272, 0},
                                  {4, A, 0, 7680, -272, 0},       {20, A, 24560, 28800, -344, 0},
                                  {28, A, 2400, 0, 224, 0},       {29, A, 2400, 0, 224, 0},
                                  kEnd};
const PartGroupEntry kSeqRussian[] = {{0, A, 0, 9200, -256, 0}, kEnd};
const PartGroupEntry kSeq400[] = {{50, A, 0, 5680, -112, 0}, {51, A, 0, 5680, -112, 0},
                                  {52, A, 0, 5920, -112, 0}, {53, A, 0, 5920, -112, 0}, kEnd};
// In the two linear rows the sign of the rate has no effect, because PartMoveToward takes its
// direction from the target.
const PartGroupEntry kSeq200[] = {{0, A, 0, 7200, -224, 1},       {2, A, 0, 7168, -224, 1},
                                  {4, A, 0, 7168, -224, 0},       {154, A, 0, 7680, -240, 0},
                                  {155, A, 28800, 21120, 240, 0}, {6, A, 4800, 0, 224, 0},
                                  {20, A, 24560, 28800, -360, 0}, {160, A, 4240, 0, 360, 0},
                                  {28, L, -100, 0, 15, 0},        {29, L, -100, 0, 15, 0},
                                  kEnd};

// Spinning parts: rotors, the AWACS dish, a ship's radar.
constexpr PartSpinEntry kSpinEnd = {-1, 0, 0, 0, 0};
// The last two numbers are added to the rate once a frame, without frame scaling: at a factor of
// 65536, part 18 needs 1600 / 32 = 50 frames to spin up and 1600 / 16 = 100 to stop. The negative
// rate turns part 32 the other way.
const PartSpinEntry kSpinHelicopter[] = {{18, 1, 1600, 32, 16}, {32, 1, -1600, 32, 16}, {19, 1, 2400, 128, 24}, kSpinEnd};
const PartSpinEntry kSpinDish[] = {{9, 1, 195, 16, 16}, kSpinEnd};
const PartSpinEntry kSpinShip[] = {{150, 1, 736, 64, 64}, kSpinEnd};

uint32_t TypeOf(const MOBJ *obj) { return obj->type & 0xFFFF; }

}  // namespace

const PartGroupEntry *PartSequenceList(uint32_t type)
{
    switch (type & 0xFFFF) {
    case 0x203: return kSeq203;
    case 0x202: return kSeq202;
    case 0x210: return kSeq210;
    case 0x208: case 0x209: case 0x211: case 0x212: return kSeqRussian;
    case 0x400: return kSeq400;
    case 0x200: return kSeq200;
    default: return nullptr;
    }
}

// ---- The part movers ----------------------------------------------------------------------------

bool PartRotateToward(PartRecord *part, int32_t on, int32_t off, int32_t rate)
{
    // A settled part stays put even if its wanted state changes, so code that flips
    // PART_STATE_DOWN must also clear PART_STATE_SETTLED, as CanopyPairStep does.
    if (!part || (part->state & PART_STATE_SETTLED)) return false;
    const bool wanted = (part->state & PART_STATE_DOWN) != 0;
    const int32_t step = FrameScaled(wanted ? rate : -rate);
    const int32_t target = Wrap(wanted ? on : off);
    const int32_t value = Wrap(part->angle);
    // How far the target lies the way the rate turns (28,800 counts as 0).
    const int32_t ahead = step >= 0 ? Wrap((int64_t)target - value) : Wrap((int64_t)value - target);
    // Comparing the step with the distance still ahead prevents overshoot, also across the wrap.
    // From 28700 toward 28800 by 224, the target wraps to 0 and 100 lies ahead, so the part lands
    // on 0 and settles.
    if (std::abs(step) >= ahead) {
        part->angle = (int16_t)target;
        part->state |= PART_STATE_SETTLED;
        return true;
    }
    part->angle = (int16_t)Wrap((int64_t)value + step);
    return false;
}

// Fraction 0 gives `low` and 256 gives `high`; `high` may be the smaller number. With low -768 and
// high -1408, a fraction of 128 gives -1088. Unlike PartRotateToward, this returns true on every
// call while the part is at its target.
bool PartMoveToward(PartRecord *part, int32_t fraction, int32_t low, int32_t high, int32_t rate)
{
    if (!part) return false;
    // The settled bit does not hold the part here; clearing it on each call lets a changed
    // fraction move the part again.
    part->state &= (uint8_t)~PART_STATE_SETTLED;
    const int32_t target = (int32_t)(low + ((int64_t)high - low) * fraction / 256);
    const int32_t value = part->angle;
    if (rate != PART_RATE_JUMP) {
        // Only the size of the rate counts; the comparison of target and value below picks the
        // direction.
        const int64_t step = std::abs((int64_t)FrameScaled(rate));
        if (std::llabs((int64_t)target - value) > step) {
            part->angle = (int16_t)(value + (target > value ? step : -step));
            return false;
        }
    }
    part->angle = (int16_t)target;
    part->state |= PART_STATE_SETTLED;
    return true;
}

// The stored rate is already frame-scaled, while the step is applied as given. When the frame
// factor changes, the target changes with it and the rate follows by at most one step a frame,
// unless the mode is SPIN_JUMP.
void PartRateStep(PartRecord *part, int32_t targetRate, int32_t step)
{
    if (!part) return;
    const int32_t target = FrameScaled(targetRate);
    int32_t rate = part->netAngle;
    if (part->mode == SPIN_JUMP) rate = target;
    else if (rate < target) rate = std::min(target, rate + step);
    else rate = std::max(target, rate - step);
    part->netAngle = (int16_t)rate;
    part->angle = (int16_t)Wrap((int64_t)part->angle + rate);
}

void PartCommandListRun(MOBJ *obj, const PartSpinEntry *list, uint8_t runMode)
{
    if (!obj || !list) return;
    for (const PartSpinEntry *e = list; e->kind != -1; e++) {
        PartRecord *p = ObjectPart(obj, e->kind);
        if (!p) continue;
        // The part's mode byte carries the run mode, which tells the rate step to jump.
        p->mode = runMode;
        // Such an entry still gets its mode byte set above, but its rate and angle stay as they
        // are.
        if (e->state != 1) continue;
        // SPIN_RUN and SPIN_JUMP ask for the same rate; only the mode byte stored above decides
        // whether it is reached by steps or at once.
        if (runMode != SPIN_STOP) PartRateStep(p, e->rate, e->spinUp);
        else PartRateStep(p, 0, e->spinDown);
    }
}

// ---- The animation step ---------------------------------------------------------------------------

namespace {

enum : int32_t {
    SWEEP_FULL = 0x1000,
    // Lies beyond SWEEP_FULL, so only the direct assignment in WingSweepStep produces it; the
    // clamped paths stop at 0x1000.
    SWEEP_STOWED = 0x1100,
    SWEEP_START_AIRSPEED = 0x673,
    SWEEP_SCALE = 0x280,
    SWEEP_RATE = 0x40,
    WHEEL_COMPRESSED = 0x300,
    WHEEL_SPIN_MAX = 0x2000,
    WHEEL_SPIN_DOWN = 200,
    THROTTLE_PART = 0x424,
    CANOPY_PART_A = 0x9C,
    CANOPY_PART_B = 0x9D,
    CANOPY_OPEN_AT = 0x100,
    CANOPY_ANGLE = 0x19A0,
    CANOPY_RATE = 0x800,
    BAY_WEAPON_CLASS = 0x20,
};

// The wheels: the nose wheel and the two main wheels, each turning with the hull contact point
// of its leg (model points 0, 1 and 2).
struct Wheel {
    int kind;
    // Spin per unit of speed in 256ths: 0x3800 is 56 and 0x2C00 is 44, so the nose wheel reaches
    // WHEEL_SPIN_MAX at speed 147 and the main wheels at 187.
    int32_t factor;
};
constexpr Wheel kWheels[3] = {{PART_WHEEL_NOSE, 0x3800}, {PART_WHEEL_LEFT, 0x2C00}, {PART_WHEEL_RIGHT, 0x2C00}};

// The trapezes of the two missile bays swing their missiles out and down: across and down
// for bay 7, then for bay 8, from the shut position (low) to the open one (high), each pair
// in the same number of frames.
struct BayPart {
    int kind;
    int32_t low, high, rate;
};
// The order matters: BayTrapezesStep finds the bay by halving the index. Across is 640 at 80 a
// frame and down is 320 at 40, so each takes 8 frames at a factor of 65536.
constexpr BayPart kBayParts[4] = {{PART_BAY7_X, -768, -1408, 0x50},
                                  {PART_BAY7_Y, -128, -448, 0x28},
                                  {PART_BAY8_X, 768, 1408, 0x50},
                                  {PART_BAY8_Y, -128, -448, 0x28}};

uint8_t RunMode(const MOBJ *obj, bool groundRule)
{
    // On the ground under the ground rule the damage flag is not looked at; the key timer alone
    // decides.
    if (groundRule && ObjectOnGround(obj)) return obj->keyTimer != 0 ? SPIN_RUN : SPIN_STOP;
    return (obj->Flags5 & FLAGS5_DAMAGED) ? SPIN_STOP : SPIN_JUMP;
}

// Picks the first source that applies: the player's manual input, the stowed position on deck,
// then the airspeed schedule.
void WingSweepStep(MOBJ *obj)
{
    if (ObjectIsPlayer(obj) && ManualSweep.manual) {
        // A 15-bit signed input, consumed by clearing it and toggling bit 15.
        const int32_t input = (int32_t)((uint32_t)(ManualSweep.input & 0x7FFF) << 17) >> 17;
        obj->wingSweep = (int16_t)std::clamp<int32_t>(obj->wingSweep + input, 0, SWEEP_FULL);
        ManualSweep.input = (uint16_t)((ManualSweep.input & 0x8000) ^ 0x8000);
        return;
    }
    const MissionObjectRecord *rec = reinterpret_cast<const MissionObjectRecord *>(ObjectMissionRecord(obj));
    const bool launched = rec && rec->takeOff != 0;
    // The stowed position needs all four conditions: on the ground, riding the deck, not yet taken
    // off, and not held by the catapult. It is set at once, without a gradual move.
    if (ObjectOnGround(obj) && (obj->Flags7 & FLAGS7_DECK_RIDING) && !launched && !(obj->Flags4 & FLAGS4_CATAPULT_HOLD)) {
        obj->wingSweep = SWEEP_STOWED;
        return;
    }
    // Below 0x673 the target is 0; above it each unit adds 2.5. An airspeed of 2000 gives 349 *
    // 640 / 256 = 872, and from 3290 on the target passes SWEEP_FULL and the clamp below holds it
    // there.
    const int32_t target = obj->airspeed < SWEEP_START_AIRSPEED ? 0 : (obj->airspeed - SWEEP_START_AIRSPEED) * SWEEP_SCALE / 256;
    // The clamp also brings a wing that was stowed at 0x1100 back within 0x1000 on the first pass
    // off the deck schedule.
    obj->wingSweep = (int16_t)std::clamp<int32_t>(ApproachByRate(obj->wingSweep, target, SWEEP_RATE), 0, SWEEP_FULL);
}

void WheelsStep(MOBJ *obj)
{
    const bool onGround = ObjectOnGround(obj);
    const int32_t speed = std::abs((int32_t)(onGround ? obj->speed : obj->airspeed));
    const int points = std::clamp<int32_t>(obj->modelPointCount, 0, 32);
    for (int i = 0; i < 3; i++) {
        PartRecord *p = ObjectPart(obj, kWheels[i].kind);
        if (!p) continue;
        // A leg without a model point counts as not touching, so its wheel just runs down.
        const uint8_t *point = i < points ? obj->modelPoints[i] : nullptr;
        int16_t compression = 0;
        if (point) std::memcpy(&compression, point + EFFECT_POINT_COMPRESSION, 2);
        if (point && (point[EFFECT_POINT_STATE] & EFFECT_POINT_TOUCHING) && compression <= WHEEL_COMPRESSED) {
            int32_t target = (int32_t)std::min<int64_t>((int64_t)speed * kWheels[i].factor / 256, WHEEL_SPIN_MAX);
            // The speed above lost its sign, so the direction comes from the object's own speed:
            // moving forward turns the wheel by negative angles.
            if (obj->speed > 0) target = -target;
            p->netStep = (int16_t)FrameScaled(target);
            // Closes half of the gap each frame: from rest toward -5600 the rate goes to -2800,
            // then -4200.
            p->netAngle = (int16_t)(p->netAngle + (p->netStep - p->netAngle) / 2);
        } else {
            const int32_t r = p->netAngle;
            // Runs down by 200 a frame toward 0 from either side and stops there without changing
            // sign.
            p->netAngle = (int16_t)(r > 0 ? std::max(0, r - WHEEL_SPIN_DOWN) : std::min(0, r + WHEEL_SPIN_DOWN));
        }
        p->angle = (int16_t)Wrap((int64_t)p->angle + p->netAngle);
    }
}

void BayTrapezesStep(MOBJ *obj)
{
    int hardpoint = 0;
    // The readiness query runs only for the bay weapon class and supplies the hardpoint number. As
    // that is one number, at most one of the two bays opens; in all other cases both are driven
    // shut.
    const bool ready = obj->selectedWeaponClass == BAY_WEAPON_CLASS && g_partOps.FirstMissileReady(obj, &hardpoint);
    const bool open[2] = {ready && hardpoint == 7, ready && hardpoint == 8};
    for (int i = 0; i < 4; i++) {
        const BayPart &b = kBayParts[i];
        PartMoveToward(ObjectPart(obj, b.kind), open[i / 2] ? 0x100 : 0, b.low, b.high, b.rate);
    }
}

void CanopyPairStep(MOBJ *obj)
{
    for (int kind : {CANOPY_PART_A, CANOPY_PART_B}) {
        PartRecord *p = ObjectPart(obj, kind);
        if (!p) continue;
        // The wanted state is read from the angle itself. Once the angle has reached 0x100 the
        // part carries on to 0x19A0; below that it falls back to 0.
        const bool on = p->angle >= CANOPY_OPEN_AT;
        if (on != ((p->state & PART_STATE_DOWN) != 0)) {
            // The settled bit is cleared with the change, otherwise PartRotateToward would refuse
            // to move the part.
            p->state = (uint8_t)((p->state & ~(PART_STATE_DOWN | PART_STATE_SETTLED)) | (on ? PART_STATE_DOWN : 0));
        }
        // At a factor of 65536, a part at 256 goes to 2304, 4352, 6400 and then lands on 6560.
        PartRotateToward(p, CANOPY_ANGLE, 0, CANOPY_RATE);
    }
}

void SequenceRun(MOBJ *obj, const PartGroupEntry *list)
{
    const bool player = ObjectIsPlayer(obj);
    for (const PartGroupEntry *e = list; e->kind != -1; e++) {
        PartRecord *p = ObjectPart(obj, e->kind);
        if (!p) continue;
        if (e->mode == PART_MOTION_LINEAR) {
            // The `on` value is passed as low and `off` as high, so a part that is wanted down
            // gets fraction 0.
            PartMoveToward(p, (p->state & PART_STATE_DOWN) ? 0 : 0x100, e->on, e->off, e->rate);
            continue;
        }
        // The move must stay first in the condition, since it has to run for every object. It
        // returns true only in the frame of arrival, so the player feels one jolt per movement.
        if (PartRotateToward(p, e->on, e->off, e->rate) && e->jolt == 1 && player) g_partOps.FFJoltGearDoors();
    }
}

}  // namespace

// Chooses the movers by type and category, and several may apply to one object. Each looks its
// parts up by kind and passes over those the object lacks.
void ObjectPartsStep(MOBJ *obj)
{
    if (!obj) return;
    const uint32_t type = TypeOf(obj);
    const int category = ObjectCategoryOf(obj);
    if (type == 0x200) WingSweepStep(obj);
    if (category == OBJCAT_HELICOPTER) PartCommandListRun(obj, kSpinHelicopter, RunMode(obj, true));
    else if (category == OBJCAT_SHIP) PartCommandListRun(obj, kSpinShip, RunMode(obj, true));
    if (type == 0x20C) PartCommandListRun(obj, kSpinDish, RunMode(obj, false));
    // This type takes only the throttle step and leaves before the wheels and the sequence list.
    // Position 0 gives -0x1000, 60 gives 0x800 and 120 gives 0x2000.
    if (type == 0x50B) {
        // The seat's throttle part.
        PartMoveToward(ObjectPart(obj, THROTTLE_PART), obj->throttlePosition * 256 / 120, -0x1000, 0x2000, 0x400);
        return;
    }
    // Ground objects get wheel motion only while MissionScriptGate is set, and the carrier is left
    // out whatever its category.
    if (obj != CarrierObject && (category == OBJCAT_AIRCRAFT || (category == OBJCAT_GROUND && MissionScriptGate)))
        WheelsStep(obj);
    if (type == 0x203) BayTrapezesStep(obj);
    if (type == 0x202 && !(obj->Flags7 & FLAGS7_ATTACHED)) CanopyPairStep(obj);
    if (const PartGroupEntry *list = PartSequenceList(type)) SequenceRun(obj, list);
}

// ---- Posing the model -------------------------------------------------------------------------------

namespace {

// Copies the bytes because offsets in a model block need not be aligned for a direct 32-bit read.
uint32_t Rd32(const uint8_t *p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
int16_t Rd16(const uint8_t *p)
{
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
// Keeps only the low 16 bits, so a result outside the 16-bit range wraps.
void Wr16(uint8_t *p, int32_t v)
{
    const int16_t w = (int16_t)v;
    std::memcpy(p, &w, 2);
}

// All positions are byte offsets from the start of the model, held in 64 bits so that adding
// 32-bit offsets from the model cannot overflow before the range checks.
struct Level {
    uint8_t *model;
    int64_t size;
    int64_t parts, partsEnd;
    int64_t vertices;   // the first vertex
    int64_t vertexBytes;
    int64_t rest;       // 0: none
};

Mat32 AxisRotation(int32_t angle, int axis)
{
    Mat32 r{};
    if (axis == 1) {
        MatrixRotXFixed(angle, &r);
        // The matrix counts 16384 as 1, matching the shift by 14 in PartWalk, so the coordinate
        // along the axis of rotation keeps its scale.
        r.e[0] = 16384;
    } else if (axis == 2) {
        MatrixRotYFixed(angle, &r);
        r.e[4] = 16384;
    } else {
        MatrixRotZFixed(angle, &r);
        r.e[8] = 16384;
    }
    return r;
}

// Walks one part's vertex-reference list; with `write` poses its vertices. False at the first
// reference that leaves the model, the vertex block or the rest-pose array.
bool PartWalk(const Level &l, int64_t part, const PartRecord *parts, bool write)
{
    uint8_t *m = l.model;
    const uint32_t kind = (uint16_t)Rd16(m + part + MODEL_PART_KIND);
    // The kind indexes the part records on the next line, so it has to be checked first.
    if (kind >= (uint32_t)MODEL_PART_KINDS) return false;
    const int32_t v = parts[kind].angle;
    const uint16_t motion = (uint16_t)Rd16(m + part + MODEL_PART_MOTION);
    const uint8_t axisByte = m[part + MODEL_PART_AXIS];
    const int axis = axisByte == 1 ? 0 : axisByte == 2 ? 1 : 2;
    const bool rotates = motion != 2 && motion != 3;
    const bool hidden = motion == 1 && v < 0;
    const Mat32 r = AxisRotation(v, axisByte);
    const int32_t pivot[3] = {Rd16(m + part + MODEL_PART_PIVOT), Rd16(m + part + MODEL_PART_PIVOT + 2),
                              Rd16(m + part + MODEL_PART_PIVOT + 4)};
    // A list that starts outside the model is refused; one without its end marker ends at the
    // model's end.
    const int64_t list = l.parts + Rd32(m + part + MODEL_PART_REFS);
    if (list + 2 > l.size) return false;
    for (int64_t ref = list; ref + MODEL_PART_REF_BYTES <= l.size; ref += MODEL_PART_REF_BYTES) {
        if (Rd16(m + ref) == -1) break;
        const uint32_t word = Rd32(m + ref + 4);
        const int64_t target = word & ~MODEL_PART_FROM_REST;
        // The offset must fall on the start of a vertex and the whole vertex must lie inside the
        // block.
        if (target % MODEL_VERTEX_BYTES || target + MODEL_VERTEX_BYTES > l.vertexBytes) return false;
        // Without the rest flag the vertex is read where it is written, so it builds on whatever
        // an earlier part left there. This makes the order of the parts matter.
        int64_t source = l.vertices + target;
        if (word & MODEL_PART_FROM_REST) {
            source = l.rest + Rd32(m + ref);
            if (l.rest == 0 || source + MODEL_VERTEX_BYTES > l.size) return false;
        }
        // The checking pass ends here for each reference, after the same tests that the writing
        // pass makes.
        if (!write) continue;
        uint8_t *t = m + l.vertices + target;
        // All three coordinates are read before any is written, since source and target may be the
        // same vertex. They start at byte 2; the first two bytes of the target are left alone.
        const int32_t sp[3] = {Rd16(m + source + 2), Rd16(m + source + 4), Rd16(m + source + 6)};
        int32_t out[3] = {0, 0, 0};
        // A hidden part collapses to the origin: the 16-bit words of the far marker
        // (0, 0, 0x80000000) are all 0.
        if (!hidden) {
            if (rotates) {
                for (int i = 0; i < 3; i++)
                    out[i] = (int32_t)(((int64_t)r.e[3 * i] * sp[0] + (int64_t)r.e[3 * i + 1] * sp[1] + (int64_t)r.e[3 * i + 2] * sp[2]) >> 14) + pivot[i];
            } else if (motion == 2) {
                for (int i = 0; i < 3; i++) out[i] = sp[i];
                out[axis] += v;
            } else {
                // Scales the two coordinates across the axis and keeps the one along it: a value
                // of 0 changes nothing, -0x1000 shrinks them to 0 and 0x1000 doubles them. The
                // pivot is not used.
                for (int i = 0; i < 3; i++) out[i] = i == axis ? sp[i] : (int32_t)((int64_t)sp[i] * (v + 0x1000) / 0x1000);
            }
        }
        for (int i = 0; i < 3; i++) Wr16(t + 2 + 2 * i, out[i]);
    }
    return true;
}

}  // namespace

int ModelPartsPoseLevel(uint8_t *model, int32_t size, int32_t lodEntry, const PartRecord *parts)
{
    if (!model || !parts || size <= 0) return 0;
    auto refuse = [] {
        DebugTrap();
        return 1;
    };
    if (lodEntry < 0 || (int64_t)lodEntry + MODEL_LOD_BYTES > size) return refuse();
    const uint8_t *lod = model + lodEntry;
    Level l{model, size, Rd32(lod + MODEL_LOD_PARTS), Rd32(lod + MODEL_LOD_PARTS_END), 0, 0, Rd32(lod + MODEL_LOD_REST_POSE)};
    if (l.parts == 0) return 0;
    const int64_t block = Rd32(lod + MODEL_LOD_VERTICES);
    if (block + 2 > l.size) return refuse();
    const int64_t count = Rd16(model + block);
    l.vertices = block + 2;
    l.vertexBytes = count * MODEL_VERTEX_BYTES;
    if (count < 0 || l.vertices + l.vertexBytes > l.size) return refuse();
    // The part table must hold at least one record and only whole records, because the loops below
    // step back from its end.
    if (l.partsEnd <= l.parts || l.partsEnd > l.size || (l.partsEnd - l.parts) % MODEL_PART_BYTES) return refuse();
    // Every list is checked whole before the first vertex is written.
    for (int64_t p = l.partsEnd - MODEL_PART_BYTES; p >= l.parts; p -= MODEL_PART_BYTES)
        if (!PartWalk(l, p, parts, false)) return refuse();
    // Runs from the last record to the first; vertices posed in place depend on this order.
    for (int64_t p = l.partsEnd - MODEL_PART_BYTES; p >= l.parts; p -= MODEL_PART_BYTES)
        if (!PartWalk(l, p, parts, true)) return refuse();
    return 0;
}

void ModelPartsPose(MOBJ *obj)
{
    if (!obj) return;
    int32_t bytes = 0;
    uint8_t *model = ObjectModelBlock(obj, &bytes);
    if (!model || bytes < MODEL_HDR_LOD_A + 4) return;
    // An offset too large for 32 signed bits turns negative in the cast and is refused by the
    // range check on the level entry.
    ModelPartsPoseLevel(model, bytes, (int32_t)Rd32(model + MODEL_HDR_LOD_A), obj->parts);
}
