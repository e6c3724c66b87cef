// Shake-and-jolt presets: the kicks, the two shake records and the jolt that follows a shake.
#include "sound/shakejolt.h"

#include <algorithm>

#include "cockpit/viewcmds.h"
#include "core/clockfactor.h"
#include "core/viewcore.h"
#include "gfx/viewparams.h"
#include "render/head.h"
#include "sim/mobj.h"
#include "sim/simloop.h"
#include "sound/forcefb.h"

// Turns numbered presets into up to three effects: a change of an object's yaw or pitch rate, a
// new setting of a shake record, and a stick jolt scaled from the shake's magnitude. A kicking
// preset changes the rate first, then goes on to a shake, which ends in ShakeRecordApply on record
// A or B. The kick reaches whichever object is passed, but shake and jolt take hold only if that
// object is the viewed one and the pod view is off.
constexpr int16_t PHASE_HALF_TURN = 14400;
constexpr int16_t STEP_SLOW = 0xA00, STEP_FAST = 0xE00;

// A kick of the yaw or pitch increment: the per-1/15 s amount at this frame's factor.
static void ShakeKick(int16_t &increment, int32_t amount)
{
    // The 64-bit product keeps a large factor from overflowing before the division. A factor of
    // 65536 adds the whole amount; at 32768 a kick of 128 adds 64. The division truncates toward
    // zero, so a small kick can vanish: 32 at a factor of 1000 adds 0.
    increment = (int16_t)(increment + (int32_t)((int64_t)amount * FrameFactor16 / 65536));
}

static void KickYaw(MOBJ *obj, int32_t amount)
{
    if (obj) ShakeKick(obj->yawRate, amount);
}

static void KickPitch(MOBJ *obj, int32_t amount)
{
    if (obj) ShakeKick(obj->pitchRate, amount);
}

// --- the records -------------------------------------------------------------------------------

struct ShakeRecordRef {
    // The members are references, so a record passed by value still writes straight into HeadState
    // and g_viewParams.
    int16_t &phase, &magnitude, &count, &step, &offset;
};

static ShakeRecordRef RecordA(void)
{
    HeadStateRec &s = HeadState;
    return {s.shakeHeadingPhase, s.shakeHeadingAmplitude, s.shakeHeadingCount, s.shakeHeadingRate,
            g_viewParams.viewShakeHeading};
}

static ShakeRecordRef RecordB(void)
{
    HeadStateRec &s = HeadState;
    return {s.shakePitchPhase, s.shakePitchAmplitude, s.shakePitchCount, s.shakePitchRate,
            g_viewParams.viewShakePitch};
}

static void ShakeRecordClear(ShakeRecordRef r)
{
    r.phase = r.magnitude = r.count = r.step = r.offset = 0;
}

static void ShakeRecordApply(ShakeRecordRef r, const MOBJ *obj, int16_t phase, int16_t magnitude,
                             int16_t count, int16_t step)
{
    // The null test is needed beside the comparison: were viewedObject null too, a null obj would
    // compare equal and start a shake.
    if (obj && obj == g_viewCore.viewedObject && g_viewState.podViewMode == 0) {
        r.phase = phase;
        r.magnitude = magnitude;
        r.count = count;
        r.step = step;
        if (magnitude != 0) ShakeJolt24(magnitude);
    }
    r.offset = 0;
}

void ShakeJolt20(void) { ShakeRecordClear(RecordA()); }
void ShakeJolt22(void) { ShakeRecordClear(RecordB()); }

void ShakeJolt21(const MOBJ *obj, int16_t phase, int16_t magnitude, int16_t count, int16_t step)
{
    ShakeRecordApply(RecordA(), obj, phase, magnitude, count, step);
}

void ShakeJolt23(const MOBJ *obj, int16_t phase, int16_t magnitude, int16_t count, int16_t step)
{
    ShakeRecordApply(RecordB(), obj, phase, magnitude, count, step);
}

// Here 400 x 100 / 256 is 156, so the jolt meets its cap of 100.
void ShakeJolt21Heavy(const MOBJ *obj) { ShakeJolt23(obj, 0, 0x190, -1, 0x1000); }

void ShakeJolt24(int16_t magnitude)
{
    // The product is an int, so 400 x 100 = 40000 does not wrap at 16 bits. Magnitudes 0x40, 0x80,
    // 0xC0 and 0x100 give 25, 50, 75 and 100; only the upper end is bounded.
    FFJoltGun(std::min(magnitude * 100 / 256, 100));
}

// --- the presets -------------------------------------------------------------------------------

void ShakeJolt01(void)
{
    ShakeJolt20();
    ShakeJolt22();
}

void ShakeJolt02(void) { ShakeJolt12(SimObjectSlot(0)); }

// Starts half a turn away from ShakeJolt06, whose kick has the opposite sign.
void ShakeJolt03(MOBJ *obj)
{
    KickYaw(obj, SHAKE_KICK_LARGE);
    ShakeJolt09(obj, PHASE_HALF_TURN);
}

void ShakeJolt04(MOBJ *obj)
{
    KickYaw(obj, SHAKE_KICK_SMALL);
    ShakeJolt05(obj);
}

void ShakeJolt05(MOBJ *obj) { ShakeJolt21(obj, PHASE_HALF_TURN, 0x80, 1, STEP_SLOW); }

void ShakeJolt06(MOBJ *obj)
{
    KickYaw(obj, -SHAKE_KICK_LARGE);
    ShakeJolt09(obj, 0);
}

void ShakeJolt07(MOBJ *obj)
{
    KickYaw(obj, -SHAKE_KICK_SMALL);
    ShakeJolt08(obj);
}

void ShakeJolt08(MOBJ *obj) { ShakeJolt21(obj, 0, 0x80, 1, STEP_SLOW); }
void ShakeJolt09(MOBJ *obj, int16_t phase) { ShakeJolt21(obj, phase, 0xC0, 1, STEP_SLOW); }

void ShakeJolt10(MOBJ *obj)
{
    KickPitch(obj, -SHAKE_KICK_SMALL);
    ShakeJolt11(obj);
}

void ShakeJolt11(MOBJ *obj) { ShakeJolt16(obj, 0); }
void ShakeJolt12(MOBJ *obj) { ShakeJolt23(obj, 0, 0x80, 1, STEP_FAST); }

void ShakeJolt13(MOBJ *obj)
{
    KickPitch(obj, SHAKE_KICK_SMALL);
    ShakeJolt15(obj);
}

void ShakeJolt14(MOBJ *obj) { ShakeJolt16(obj, PHASE_HALF_TURN); }
void ShakeJolt15(MOBJ *obj) { ShakeJolt23(obj, PHASE_HALF_TURN, 0x80, 1, STEP_FAST); }
void ShakeJolt16(MOBJ *obj, int16_t phase) { ShakeJolt23(obj, phase, 0x40, 1, STEP_SLOW); }

void ShakeJolt17(MOBJ *obj)
{
    KickPitch(obj, -SHAKE_KICK_LARGE);
    ShakeJolt18(obj);
}

void ShakeJolt18(MOBJ *obj) { ShakeJolt23(obj, 0, 0x100, 1, STEP_FAST); }

void ShakeJolt19(MOBJ *obj)
{
    KickPitch(obj, SHAKE_KICK_LARGE);
    ShakeJolt23(obj, PHASE_HALF_TURN, 0x100, 1, STEP_FAST);
}
