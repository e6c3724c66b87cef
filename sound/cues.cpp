// Aircraft sound cues: the per-frame pass for the viewed object (mechanical cues, warning
// tones, the delayed blast, the inside and outside engine and rumble loops, the restart
// countdown), the distance volumes and the one-shots of launches, guns, flares and chaff.
// Owns g_aircraftCues, g_aircraftCueOps, SoundFlags, SpeedCueByte, BlastCue,
// EngineSoundCommand and CueRestartCountdown.
#include "sound/cues.h"

#include <algorithm>
#include <cstdlib>

#include "cockpit/radar.h"
#include "cockpit/viewcmds.h"
#include "core/framestate.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "platform/pldig.h"
#include "render/camera.h"
#include "render/worldrender.h"
#include "sim/mobj.h"
#include "sim/stepsvc.h"
#include "sound/effects.h"
#include "sound/sound.h"
#include "sound/tones.h"

// Turns the viewed object's state into sound once per frame. AircraftSoundCues measures the view
// distance, then runs the mechanical cues, the warning tones, the delayed blast and last the
// engine loops, whose early exit also skips the pass's closing bookkeeping. Other code talks to
// the pass through shared state: pending bits and latches in g_aircraftCues, the blast record, and
// one engine command with a restart countdown. Volumes are worked out from throttle and distance
// in the range 0 to 65535 and scaled by the engine sound level only when handed to the sample
// player.
AircraftCuesState g_aircraftCues;
AircraftCueOps g_aircraftCueOps = {ViewSequenceEyeOffsetViewed};
uint8_t SoundFlags = SOUND_FLAGS_ENGINES | SOUND_FLAG_WEAPON_LAUNCH;
uint8_t SpeedCueByte;
uint8_t EngineSoundCommand;
uint8_t CueRestartCountdown;
BlastCueState BlastCue;
uint8_t SoundFlagsB = 0xFF;
SoundSelectorRec SoundSelector;

enum : int32_t {
    CUE_VOLUME_MAX = 65535,
    CUE_THROTTLE_FULL = 30720,   // throttle 120 percent x 256
    CUE_RUMBLE_FULL = 26112,     // below it the rumble loses 3/8
    CUE_RATE_IDLE = 768,
    CUE_RATE_FULL = 1280,
    CUE_FIRE_NEAR = 3072,
    CUE_OUTSIDE_MAX = 120,
};

// Forgets the handles without ending their samples, unlike SoundsStopEngines. A loop still playing
// at this point could no longer be stopped or adjusted from here.
void CueLoopsReset(void)
{
    for (int16_t &h : g_aircraftCues.engineLoop)
        h = -1;
}

void SoundsStopEngines(void)
{
    // Handle 0 is a valid sample, so the tests are for negative values and -1 marks a free slot.
    for (int16_t &h : g_aircraftCues.engineLoop) {
        if (h >= 0)
            DigSampleEnd(h);
        h = -1;
    }
}

// With the latches at 0, a condition that is still requested counts as a new rise and sounds its
// start tone again, while one that has ended gets no end tone.
void CueWarningLatchesClear(void)
{
    g_aircraftCues.warningLatch[0] = 0;
    g_aircraftCues.warningLatch[1] = 0;
}

// Both values are cut to a byte, and the new command replaces one not yet taken. The countdown
// drops by one per completed pass, so 3 runs out at the end of the third.
void SoundLaunchCue(int countdown, int command)
{
    CueRestartCountdown = (uint8_t)countdown;
    EngineSoundCommand = (uint8_t)command;
}

// ---- distances and volumes -----------------------------------------------------------------

// The cockpit (or the pod view) hears the inside set.
static bool CueInside(void) { return CameraSelectors.outsideView == 0 || g_viewState.podViewMode != 0; }

// Takes 64 bits so that a large product is limited before it is narrowed; negative values become
// 0.
static int32_t CueVolumeLimit(int64_t v) { return (int32_t)std::clamp<int64_t>(v, 0, CUE_VOLUME_MAX); }

// Full volume up to the distance k / max, then falling in inverse proportion. For a flare (max
// 8192, k 0x10000000) that is 32768 units; at 65536 the volume is 4096. A distance of 0 or less
// gives max and avoids the division.
int32_t CueVolumeByDistance(int32_t max, int32_t k)
{
    const int32_t d = CameraOrbit.viewDistance;
    if (d <= 0)
        return max;
    return std::min(max, k / d);
}

int32_t CueVolumeByDistanceOutside(int32_t max, int32_t k) { return CueInside() ? max : CueVolumeByDistance(max, k); }

// Maps x from x0..x1 to y0..y1 without limiting it, so callers must keep x in range. The 64-bit
// product prevents overflow, and equal ends return y0 instead of dividing by zero. For example,
// 15360 in 0..30720 over 768..1280 gives 1024.
int32_t CueLerp(int32_t x, int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    if (x1 == x0)
        return y0;
    return (int32_t)(((int64_t)x - x0) * ((int64_t)y1 - y0) / ((int64_t)x1 - x0) + y0);
}

int32_t CueVolumeBySpeed(int32_t v)
{
    const MOBJ *obj = g_viewCore.viewedObject;
    // A zero volume normally means silence, but an object with the idle-stop flag that is still
    // moving keeps a faint 200, before any distance or cockpit reduction.
    if (v <= 0)
        return obj && (obj->Flags3 & FLAGS3_IDLE_STOP) && obj->speed != 0 ? 200 : 0;
    const int64_t d = CameraOrbit.viewDistance;
    // The eye on the object is the loudest case, the limit of the formula as the distance
    // shrinks, so the cockpit never falls silent.
    int64_t r = std::min<int64_t>(v, CUE_VOLUME_MAX);
    if (d > 0) {
        // Up to 4096 the divisor is the distance itself; beyond that it grows only 1/32 as fast.
        // It reaches 8192 at distance 135168, so nothing fades before then. At 266240 it is 4096 +
        // 262144 / 32 = 12288, and a v of 30000 drops to 20000.
        const int64_t e = std::max<int64_t>(d - 4096, 0);
        r = std::min<int64_t>(r, (int64_t)v * 8192 / (d - (e - e / 32)));
    }
    if (CueInside())
        r = g_aircraftCues.cockpitDamping > 5 ? r / 4 : r / 2;
    return CueVolumeLimit(r);
}

// Speed over 16, limited to 127, halved inside and never below 10: a speed of 1600 gives 100
// outside and 50 inside. An ejection object has a fixed 30.
int32_t CueEngineValue(void)
{
    const MOBJ *obj = g_viewCore.viewedObject;
    if (!obj)
        return 10;
    if (ObjectCategoryOf(obj) == OBJCAT_EJECTION)
        return 30;
    int32_t v = std::min(std::abs((int32_t)obj->speed) / 16, 127);
    if (CueInside())
        v /= 2;
    return std::max(v, 10);
}

// The loopsStopped flag keeps repeated calls from ending the loops and sending the empty tone
// again; AircraftSoundCues clears it when a pass runs to its end.
void EngineLoopsStopOnce(void)
{
    if (g_aircraftCues.loopsStopped)
        return;
    SoundsStopEngines();
    // The empty tone cue takes the engine value; it plays nothing.
    g_aircraftCues.engineValue = CueEngineValue();
    ToneCueNone();
    g_aircraftCues.loopsStopped = 1;
}

// ---- the engine loops ------------------------------------------------------------------------

static const int kCueLoopSample[CUE_ENGINE_LOOPS] = {SND_ENGINE_INSIDE, SND_RUMBLE_INSIDE, SND_ENGINE_OUTSIDE,
                                                     SND_RUMBLE_OUTSIDE};

static int32_t CueLoopVolume(int32_t v)
{
    return SoundLevelScale(CueVolumeLimit(v), 65535, SoundLevelGet(SOUND_ENGINE), 2);
}

static void CueLoopPlay(int loop, int32_t rate, int32_t v)
{
    AircraftCuesState &c = g_aircraftCues;
    // A loop already playing is left untouched, so a rumble start during play changes neither its
    // rate nor its volume.
    if (!SoundIsOn() || c.engineLoop[loop] >= 0)
        return;
    const int h = DigSamplePlay(SoundResident(kCueLoopSample[loop]), 0, CueLoopVolume(v), 0, rate);
    // A failed start is stored as -1, which makes the next CueLoopSet try again. The volume kept
    // below is the unscaled one.
    c.engineLoop[loop] = (int16_t)(h < 0 ? -1 : h);
    c.loopVolume[loop] = v;
    c.loopRate[loop] = rate;
}

static void CueLoopStart(int loop, int32_t rate, int32_t v)
{
    // Starting an engine loop ends all four loops, which also silences the other view's set when
    // the view changes. The engine must therefore be started before its rumble; in the reverse
    // order the rumble would be cut off at once.
    if (loop == CUE_ENGINE_INSIDE || loop == CUE_ENGINE_OUTSIDE)
        SoundsStopEngines();
    CueLoopPlay(loop, rate, v);
}

static void CueLoopSet(int loop, int32_t rate, int32_t v)
{
    AircraftCuesState &c = g_aircraftCues;
    if (c.engineLoop[loop] < 0) {
        CueLoopStart(loop, rate, v);
        return;
    }
    DigSampleSetVolume(c.engineLoop[loop], CueLoopVolume(v));
    DigSampleSetRate(c.engineLoop[loop], rate);
    c.loopVolume[loop] = v;
    c.loopRate[loop] = rate;
}

void EngineInsideStart(int32_t rate, int32_t v) { CueLoopStart(CUE_ENGINE_INSIDE, rate, v); }
void RumbleInsideStart(int32_t rate, int32_t v) { CueLoopStart(CUE_RUMBLE_INSIDE, rate, v); }
void EngineInsideSet(int32_t rate, int32_t v) { CueLoopSet(CUE_ENGINE_INSIDE, rate, v); }
void RumbleInsideSet(int32_t rate, int32_t v) { CueLoopSet(CUE_RUMBLE_INSIDE, rate, v); }
void EngineOutsideStart(int32_t rate, int32_t v) { CueLoopStart(CUE_ENGINE_OUTSIDE, rate, v); }
void RumbleOutsideStart(int32_t rate, int32_t v) { CueLoopStart(CUE_RUMBLE_OUTSIDE, rate, v); }
void EngineOutsideSet(int32_t rate, int32_t v) { CueLoopSet(CUE_ENGINE_OUTSIDE, rate, v); }
void RumbleOutsideSet(int32_t rate, int32_t v) { CueLoopSet(CUE_RUMBLE_OUTSIDE, rate, v); }

// ---- the one-shots ---------------------------------------------------------------------------

void CueMissileLaunch(void) { SoundMissileLaunch2Vol(CueVolumeByDistance(65535, 0x30000000)); }
void CueGunStart(void) { SoundGunStart(CueVolumeByDistance(65535, 0x18000000)); }
void CueFlare(void) { SoundFlare(CueVolumeByDistance(8192, 0x10000000)); }
void CueChaff(void) { SoundChaff(CueVolumeByDistance(8192, 0x10000000)); }

// ---- the per-frame pass ----------------------------------------------------------------------

// The fire loop by the nearest fire drawn, then the pending gear, brake and bay cues.
static void CueMechanical(bool inside)
{
    AircraftCuesState &c = g_aircraftCues;
    int32_t d = NearestFireDistance();
    if (d < CUE_FIRE_NEAR) {
        // The lower limit of 1 avoids a division by zero. At distance 1024 the level is 52 outside
        // and 39 inside; the cap of 120 holds up to distance 443.
        d = std::max(d, 1);
        int32_t v = std::min(53248 / d, (int32_t)CUE_OUTSIDE_MAX);
        if (inside)
            v -= v / 4;
        SoundFireLoopSet(v);
    } else if (g_soundEffects.fireLoopVolume > 0) {
        // With no fire near, each pass asks for half the stored level, so the loop fades out; a
        // level of 1 halves to 0 and stops it.
        const int32_t v = g_soundEffects.fireLoopVolume / 2;
        if (v > 0)
            SoundFireLoopSet(v);
        else
            SoundFireLoopStop();
    }
    if (c.gearCue & CUE_PENDING) {
        const int32_t v = CueVolumeByDistanceOutside(16384, 0x3000000);
        if (c.gearCue & CUE_DIRECTION)
            SoundGearUp(v);
        else
            SoundGearDown(v);
        c.gearCue = 0;
    }
    // The pulse is a value, not a pair of bits: 1 plays the brake-on sound and any other nonzero
    // value the brake-off sound.
    if (c.brakePulse) {
        const int32_t v = CueVolumeByDistanceOutside(8192, 0x1000000);
        if (c.brakePulse == 1)
            SoundBrakeOn(v, 5000);
        else
            SoundBrakeOff(v, 5000);
        c.brakePulse = 0;
    }
    if (c.brakeCue & CUE_PENDING) {
        const int32_t v = CueVolumeByDistanceOutside(16384, 0x3000000);
        if (c.brakeCue & CUE_DIRECTION)
            SoundBrakeOn(v, 1024);
        else
            SoundBrakeOff(v, 1024);
        c.brakeCue = 0;
    }
    if (c.bayCue & CUE_PENDING) {
        const int32_t v = CueVolumeByDistanceOutside(4096, 0x3800000);
        if (c.bayCue & CUE_DIRECTION)
            SoundBayOpen(v);
        else
            SoundBayClose(v);
        c.bayCue = 0;
    }
}

// The warning tones from this frame's request bits against the latched ones; the radar's
// missile and hostile warnings come in as bits 1 and 4. Both request bytes are cleared.
static void CueWarningTones(const MOBJ *obj)
{
    uint8_t *latch = g_aircraftCues.warningLatch;
    uint8_t b0 = CockpitWarningBits[0], b1 = CockpitWarningBits[1];
    if (RadarWarnings.requests & RADAR_REQUEST_MISSILE)
        b0 |= COCKPIT_WARN_MISSILE;
    if (RadarWarnings.requests & RADAR_REQUEST_HOSTILE)
        b0 |= COCKPIT_WARN_HOSTILE;
    RadarWarnings.requests = 0;
    // An eject warning silences the other tones and leaves the latches as they were, so changes
    // made meanwhile are found once it ends.
    if (b0 & COCKPIT_WARN_EJECT) {
        ToneCue02();
    } else if (obj->ejectionState == 0) {
        // Sounds one tone when a bit appears and another when it goes. Since the request bytes are
        // cleared each pass, a lasting condition must be requested again every frame, or it counts
        // as ended.
        const auto edge = [](uint8_t now, uint8_t was, uint8_t bit, void (*rise)(void), void (*fall)(void)) {
            if ((now & bit) && !(was & bit))
                rise();
            else if (!(now & bit) && (was & bit))
                fall();
        };
        if (b0 & COCKPIT_WARN_MASTER)
            ToneCue03();
        edge(b0, latch[0], COCKPIT_WARN_IN_RANGE, ToneCue05, ToneCue06);
        edge(b1, latch[1], COCKPIT_WARN_SEARCH, ToneCue07, ToneCue08);
        edge(b0, latch[0], COCKPIT_WARN_STALL, ToneCue16, ToneCue17);
        if (b0 & COCKPIT_WARN_HOSTILE)
            ToneCue09();
        if (b0 & COCKPIT_WARN_MISSILE)
            ToneCue13();
        // Only the bits compared by edge are kept; the master, hostile and missile tones are
        // called again on each pass that requests them.
        latch[0] = b0 & (COCKPIT_WARN_IN_RANGE | COCKPIT_WARN_STALL);
        latch[1] = b1 & COCKPIT_WARN_SEARCH;
    }
    CockpitWarningBits[0] = CockpitWarningBits[1] = 0;
}

static void CueDelayedBlast(bool inside)
{
    // The blast waits until the clock reaches its start time, then plays once, at three quarters
    // of its volume inside: 100 becomes 75.
    if (!BlastCue.pending || SimClock.halves < BlastCue.startHalves)
        return;
    BlastCue.pending = 0;
    const int v = BlastCue.volume;
    SoundExplosion(0, inside ? v - v / 4 : v);
}

static void CueLaunchInside(void)
{
    // With the launch flag off, the countdown is left running; otherwise the launch sound cancels
    // the restart it would have led to.
    if (!(SoundFlags & SOUND_FLAG_WEAPON_LAUNCH))
        return;
    SoundMissileLaunch2();
    CueRestartCountdown = 0;
}

// The engine and rumble loops of one frame; false when the object's engine is silenced and
// the frame's pass ends here.
static bool CueEngineLoops(const MOBJ *obj, uint8_t command, bool inside)
{
    // A throttle beyond its range would carry the rates and volumes past their ends.
    const int32_t t = std::min(std::abs((int32_t)obj->throttlePosition * 256), (int32_t)CUE_THROTTLE_FULL);
    // At throttle 60, t is 15360: engine volume 32767, rate 1024, and rumble 49151, cut by 3/8 to
    // 30720. The cut ends at throttle 102.
    const int32_t ev = CueLerp(t, 0, CUE_THROTTLE_FULL, 0, 65535);
    int32_t er = CueLerp(t, 0, CUE_THROTTLE_FULL, CUE_RATE_IDLE, CUE_RATE_FULL);
    int32_t rv = CueLerp(t, 0, CUE_THROTTLE_FULL, 32768, 65535);
    if (t < CUE_RUMBLE_FULL)
        rv -= rv * 3 / 8;
    const int32_t rr = CueLerp(t, 0, CUE_THROTTLE_FULL, CUE_RATE_IDLE, CUE_RATE_FULL);
    int32_t engine = CueVolumeBySpeed(ev);
    const int32_t rumble = CueVolumeBySpeed(rv);
    const bool silenced = (obj->Flags1 & (FLAGS1_EXPLODING | FLAGS1_DESTROYED)) ||
                          (obj->Flags5 & (FLAGS5_HELD | FLAGS5_DAMAGED));
    if (silenced) {
        engine = 0;
        // Keep and launch commands go on with the engine volume at 0 but the rumble unchanged; any
        // other command stops the loops and ends the pass.
        if (command != ENGINE_SOUND_KEEP && command != ENGINE_SOUND_LAUNCH) {
            EngineLoopsStopOnce();
            return false;
        }
    }
    // Manoeuvring raises the engine note.
    const int64_t inv = SimClock.inverseFrameFactor16;
    // Pitch counts four times as much as roll, and the larger of the two is added to the engine
    // rate. If both scaled rates are 640 before the last division, roll gives 20 and pitch 80, so
    // a rate of 1024 becomes 1104.
    const int64_t mRoll = std::abs(obj->rollRate * inv / (1 << 17) / 32);
    const int64_t mPitch = std::abs(obj->pitchRate * inv / (1 << 17) / 8);
    const int32_t m = (int32_t)std::min<int64_t>(std::max(mRoll, mPitch), 0x7FFF);
    if (inside) {
        switch (command) {
        case ENGINE_SOUND_RESTART:
            EngineInsideStart(er + m, engine);
            RumbleInsideStart(rr, rumble);
            break;
        case ENGINE_SOUND_UPDATE_NO_MARGIN:
            EngineInsideSet(er, engine);
            RumbleInsideSet(rr, rumble);
            break;
        case ENGINE_SOUND_LAUNCH: CueLaunchInside(); break;
        case ENGINE_SOUND_EXPLOSION: SoundExplosion(0, 10); break;
        case ENGINE_SOUND_SILENCE: break;
        default:
            EngineInsideSet(er + m, engine);
            RumbleInsideSet(rr, rumble);
            break;
        }
        return true;
    }
    const int32_t d = CameraOrbit.viewDistance;
    // At distance 16384 this is 63, giving a launch volume of 16128 and an explosion level of 15.
    const int32_t outside = d <= 0 ? 127 : std::min<int32_t>(127 * 8192 / d, CUE_OUTSIDE_MAX);
    switch (command) {
    case ENGINE_SOUND_RESTART:
        EngineOutsideStart(er + m, engine);
        RumbleOutsideStart(rr, rumble);
        break;
    case ENGINE_SOUND_UPDATE_NO_MARGIN:
        EngineOutsideSet(er, engine);
        RumbleOutsideSet(rr, rumble);
        break;
    // The outside volume is a byte level (0..127), as the explosion takes it.
    case ENGINE_SOUND_LAUNCH: SoundMissileLaunch1Vol(outside * 256); break;
    case ENGINE_SOUND_EXPLOSION: SoundExplosion(0, outside / 4); break;
    case ENGINE_SOUND_SILENCE: break;
    default:
        EngineOutsideSet(er + m, engine);
        RumbleOutsideSet(rr, rumble);
        break;
    }
    return true;
}

void AircraftSoundCues(void)
{
    const MOBJ *obj = g_viewCore.viewedObject;
    const uint8_t command = EngineSoundCommand;
    // Returning here leaves the command, the countdown and the pending cues in place, so they are
    // handled once flight resumes.
    if (!obj || !FlightActive || SimPaused != 0 || InFlightMenuActive)
        return;
    g_aircraftCueOps.ViewDistanceMeasure();
    const bool inside = CueInside();
    CueMechanical(inside);
    CueWarningTones(obj);
    CueDelayedBlast(inside);
    switch (ObjectCategoryOf(obj)) {
    case OBJCAT_MISSILE:
    case OBJCAT_CRUISE_MISSILE:
    case OBJCAT_AIRCRAFT:
    case OBJCAT_HELICOPTER:
    case OBJCAT_GROUND:
        if (!CueEngineLoops(obj, command, inside))
            return;
        break;
    default: EngineLoopsStopOnce(); break;
    }
    // A silenced object never gets this far: its stop flag stays set, and its command and
    // countdown are held.
    g_aircraftCues.loopsStopped = 0;
    EngineSoundCommand = 0;
    // Comes after the command is cleared, so the restart is there for the next pass. If the view
    // is outside or the afterburner is on when the count reaches 0, the restart is dropped, not
    // postponed.
    if (CueRestartCountdown > 0 && --CueRestartCountdown == 0 && inside && !(obj->Flags2 & FLAGS2_AFTERBURNER))
        EngineSoundCommand = ENGINE_SOUND_RESTART;
}
