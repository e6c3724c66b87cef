// Aircraft sound cues: the engine and rumble loops, the latched cockpit warning bits the tone
// cues compare against, and the sound flags. Only what the sound manager's stop-all and the
// engine level step need is here yet; the per-frame cues come with the engine sounds.
// Owns g_aircraftCues, SoundFlags, SpeedCueByte, BlastCue, EngineSoundCommand and
// CueRestartCountdown.
#pragma once
#include <cstdint>

// The four engine loops, in this order: inside engine, inside rumble, outside engine, outside
// rumble.
enum : int { CUE_ENGINE_LOOPS = 4 };

struct AircraftCuesState {
    int16_t engineLoop[CUE_ENGINE_LOOPS];  // sample handles; negative (0xFFFF) while idle
    uint8_t warningLatch[2];               // the latched bits of the two warning bytes
};
extern AircraftCuesState g_aircraftCues;

// The sound flags: the two engine-sound bits are set while the engine level is not mute.
enum : uint8_t {
    SOUND_FLAG_ENGINE_INSIDE = 0x01,
    SOUND_FLAG_ENGINE_OUTSIDE = 0x02,
    SOUND_FLAGS_ENGINES = SOUND_FLAG_ENGINE_INSIDE | SOUND_FLAG_ENGINE_OUTSIDE,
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
    ENGINE_SOUND_RESTART = 0xFE, ENGINE_SOUND_UPDATE_NO_MARGIN = 0xFC,
    ENGINE_SOUND_LAUNCH = 0xFB, ENGINE_SOUND_EXPLOSION = 0xFA, ENGINE_SOUND_SILENCE = 0xF9,
};
extern uint8_t EngineSoundCommand;
extern uint8_t CueRestartCountdown;

// The launch one-shot of a missile or the catapult, scaled by the view distance. Not built
// yet: nothing plays.
void CueMissileLaunch(void);

// The speed-cue byte that the crash-landing screen clears.
extern uint8_t SpeedCueByte;

// Kept handles back to idle (the sound start does it).
void CueLoopsReset(void);
// Ends the four engine and rumble loops.
void SoundsStopEngines(void);
// Clears the two latched warning bytes, so a warning still set plays its tone again.
void CueWarningLatchesClear(void);

// The per-frame aircraft sound and warning-tone pass the world frame runs at its end. Not built
// yet: no cue plays.
void AircraftSoundCues(void);

// The second sound-enable byte, and the sound selector with the copy the menus restore it from
// (the menus' sound flag reset sets every enable bit the sound levels do not decide).
extern uint8_t SoundFlagsB;
struct SoundSelectorRec {
    uint8_t current;
    uint8_t saved;
};
extern SoundSelectorRec SoundSelector;
