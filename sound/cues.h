// Aircraft sound cues: the per-frame pass for the viewed object that turns the cockpit warning
// bits into warning tones, plays the pending mechanical cues (fire loop, gear, brakes, bay
// doors) and the delayed blast, and keeps the engine and rumble loops following the throttle
// and the speed in an inside and an outside set; the distance-scaled one-shots of launches,
// guns, flares and chaff. Owns g_aircraftCues, g_aircraftCueOps, SoundFlags, SpeedCueByte,
// BlastCue, EngineSoundCommand and CueRestartCountdown.
#pragma once
#include <cstdint>

// The four engine loops, in this order: inside engine, inside rumble, outside engine, outside
// rumble.
enum : int { CUE_ENGINE_LOOPS = 4 };
enum : int { CUE_ENGINE_INSIDE = 0, CUE_RUMBLE_INSIDE, CUE_ENGINE_OUTSIDE, CUE_RUMBLE_OUTSIDE };

// A mechanical cue byte: bit 7 a cue is pending, bit 0 its direction (open, up, on).
enum : uint8_t { CUE_PENDING = 0x80, CUE_DIRECTION = 0x01 };

struct AircraftCuesState {
    int16_t engineLoop[CUE_ENGINE_LOOPS] = {-1, -1, -1, -1};  // sample handles; -1 (0xFFFF) idle
    int32_t loopVolume[CUE_ENGINE_LOOPS] = {};  // the kept volume (as asked) and rate of each loop
    int32_t loopRate[CUE_ENGINE_LOOPS] = {};
    uint8_t warningLatch[2] = {};   // the latched bits of the two warning bytes
    uint8_t loopsStopped = 0;       // set once EngineLoopsStopOnce has stopped them
    int32_t engineValue = 0;        // what the last stop handed the empty tone cue
    uint8_t gearCue = 0;            // CUE_PENDING with CUE_DIRECTION up
    uint8_t brakeCue = 0;           // CUE_PENDING with CUE_DIRECTION on
    uint8_t bayCue = 0;             // CUE_PENDING with CUE_DIRECTION open
    uint8_t brakePulse = 0;         // 1 brake on; any other non-zero value brake off
    uint8_t cockpitDamping = 0;     // above 5 the cockpit hears a quarter of the engine
};
extern AircraftCuesState g_aircraftCues;

// The sound flags: the two engine-sound bits are set while the engine level is not mute; the
// weapon launch bit lets the cockpit hear its own launches.
enum : uint8_t {
    SOUND_FLAG_ENGINE_INSIDE = 0x01,
    SOUND_FLAG_ENGINE_OUTSIDE = 0x02,
    SOUND_FLAGS_ENGINES = SOUND_FLAG_ENGINE_INSIDE | SOUND_FLAG_ENGINE_OUTSIDE,
    SOUND_FLAG_WEAPON_LAUNCH = 0x04,
};
extern uint8_t SoundFlags;

// The distant blast (the delayed explosion): armed by the status line's BlastSoundCueSet with
// its level (0..127), volume byte and start deadline on the half-second clock; the per-frame
// cues play it once the deadline has come and clear it.
struct BlastCueState {
    uint8_t pending;
    uint8_t level;
    uint8_t volume;
    int32_t startHalves;
};
extern BlastCueState BlastCue;

// The engine-sound command byte the simulation writes for the per-frame cues to consume:
// 0xFE (re)start the loops, 0xFC update them without the rate margin, 0xFB a launch sound,
// 0xFA an explosion, 0xF9 silence, any other value a plain update. The restart countdown
// holds the loops' restart off for that many frames after a launch or an overspeed cue.
enum : uint8_t {
    ENGINE_SOUND_RESTART = 0xFE, ENGINE_SOUND_KEEP = 0xFD, ENGINE_SOUND_UPDATE_NO_MARGIN = 0xFC,
    ENGINE_SOUND_LAUNCH = 0xFB, ENGINE_SOUND_EXPLOSION = 0xFA, ENGINE_SOUND_SILENCE = 0xF9,
};
extern uint8_t EngineSoundCommand;
extern uint8_t CueRestartCountdown;

// A launch by the viewed object: the restart countdown and the command byte (the launch of a
// missile gives 8 and 0xFB, that is -5).
void SoundLaunchCue(int countdown, int command);

// The distance-scaled one-shots: a missile launch, the gun, a flare and chaff.
void CueMissileLaunch(void);
void CueGunStart(void);
void CueFlare(void);
void CueChaff(void);

// The speed-cue byte that the crash-landing screen clears.
extern uint8_t SpeedCueByte;

// Kept handles back to idle (the sound start does it).
void CueLoopsReset(void);
// Ends the four engine and rumble loops.
void SoundsStopEngines(void);
// Clears the two latched warning bytes, so a warning still set plays its tone again.
void CueWarningLatchesClear(void);

// The per-frame aircraft sound and warning-tone pass the world frame runs at its end. It
// measures the view distance first, through this table (the camera's measure of the viewed
// object; a test puts its own in).
void AircraftSoundCues(void);
struct AircraftCueOps {
    void (*ViewDistanceMeasure)(void);
};
extern AircraftCueOps g_aircraftCueOps;

// min(max, k / view distance); max at distance 0. The outside form gives max in the cockpit
// and the pod view.
int32_t CueVolumeByDistance(int32_t max, int32_t k);
int32_t CueVolumeByDistanceOutside(int32_t max, int32_t k);
// (x - x0) x (y1 - y0) / (x1 - x0) + y0 in integers; x0 == x1 gives y0.
int32_t CueLerp(int32_t x, int32_t x0, int32_t x1, int32_t y0, int32_t y1);
// The engine volume v heard at the view distance (loudest at distance 0), halved in the
// cockpit (a quarter with the damping above 5); for v 0 the idle hum of a moving engine.
int32_t CueVolumeBySpeed(int32_t v);
// The empty tone cue's value when the loops stop: |speed| / 16 up to 127, halved in the
// cockpit, at least 10; 30 for ejection pieces.
int32_t CueEngineValue(void);
// Stops the four loops once until the latch is cleared again.
void EngineLoopsStopOnce(void);

// The engine loops: a start ends all four loops first (the rumble starts do not), then plays
// its sample endless when its handle is idle; a set changes the volume and the rate of its
// running loop, or starts it when idle. Volumes are 0..65535 before the engine level.
void EngineInsideStart(int32_t rate, int32_t v);
void RumbleInsideStart(int32_t rate, int32_t v);
void EngineInsideSet(int32_t rate, int32_t v);
void RumbleInsideSet(int32_t rate, int32_t v);
void EngineOutsideStart(int32_t rate, int32_t v);
void RumbleOutsideStart(int32_t rate, int32_t v);
void EngineOutsideSet(int32_t rate, int32_t v);
void RumbleOutsideSet(int32_t rate, int32_t v);

// The second sound-enable byte, and the sound selector with the copy the menus restore it from
// (the menus' sound flag reset sets every enable bit the sound levels do not decide).
extern uint8_t SoundFlagsB;
struct SoundSelectorRec {
    uint8_t current;
    uint8_t saved;
};
extern SoundSelectorRec SoundSelector;
