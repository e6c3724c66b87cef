// Sound manager: the sound pack, the digital driver, the 23 resident samples, the music
// stream and the buffer slots for waves played by name, the category levels and the one
// volume scaling every play goes through. The header the rest of the system includes for
// sound: it also brings in the effects, the tone channels, the aircraft cues, the
// force-feedback presets and the voice warnings and radio calls.
#pragma once
#include <cstdint>

#include "core/settingsrec.h"
#include "platform/pldig.h"

// The resident samples, in the order they are loaded. The engine and rumble waves are loaded
// twice, so the inside and the outside loops play independently.
enum SoundResidentIndex {
    SND_EXPLOD1 = 0,
    SND_EXPLOD2,
    SND_EXPLOD3,
    SND_M61A1,
    SND_ENGINE1,
    SND_ENGINE_INSIDE,
    SND_ENGINE_OUTSIDE,
    SND_RUMBLE_INSIDE,
    SND_RUMBLE_OUTSIDE,
    SND_CHAFF,
    SND_FLARE,
    SND_SIN440,
    SND_SQU440,
    SND_TRI440,
    SND_SAW440,
    SND_CLICK1,
    SND_BEEP1,
    SND_BEEP2,
    SND_BEEP3,
    SND_BEEP4,
    SND_MISSILE1,
    SND_MISSILE2,
    SND_FIRE1,
    SND_RESIDENT_COUNT
};

enum : int {
    SOUND_BUFFER_SLOTS = 9,
    SOUND_WAVE_ENTRIES = 20,
    SOUND_DRIVER_RATE = 22050,
    SOUND_DRIVER_BITS = 16,
    SOUND_DRIVER_CHANNELS = 2,
};
// Bytes reserved for each buffer slot: a wave played by name must fit one of them.
extern const uint32_t kSoundSlotCapacity[SOUND_BUFFER_SLOTS];
// The resident samples' file names by SoundResidentIndex.
extern const char *const kSoundResidentNames[SND_RESIDENT_COUNT];

struct SoundManagerState {
    PlArchive *pack;          // "simdata\simsound.lib", null when it could not be opened
    int driverResult;         // DigStart's result; 0 running, anything else no digital sound
    int musicDriver;          // the resident music's driver word: always 0
    DigSample resident[SND_RESIDENT_COUNT];
    DigStream *music;         // "MdData\mission.mp3", only with simMusicEnable
    uint8_t musicStarted;     // the stream was started once
    uint8_t musicPlaying;
    // Counted for the debug statistics.
    uint32_t levelScaleCalls;
    uint32_t toneStarts;
    uint32_t musicStarts;
};
extern SoundManagerState g_soundManager;

// 1 between SoundsStart and SoundsShutdown.
extern uint8_t SoundsStarted;

// Mounts the sound pack, opens the driver, loads the resident samples; failures are logged
// and never fatal.
void SoundsStart(void);
// Stops the sound system in reverse; accepts one that never started.
void SoundsShutdown(void);
void LoadResidentSamples(PlArchive *pack);
void FreeResidentSamples(void);
// The resident music has nothing to load: empty hooks.
void LoadResidentMusic(void);
void FreeResidentMusic(void);

// The resident sample, or null for an index out of range.
DigSample *SoundResident(int index);

// The six category levels (SoundLevels), 0 full to 4 mute, by SoundLevelIndex. They are the
// settings record's fields, where the configuration derived them from the "Sim Sound" keys
// and from where a level changed in flight is written back.
int32_t SoundLevelGet(int category);
// The sound-on word (the settings record's sound mode): while it is 0 nothing plays.
int SoundIsOn(void);
// min(a, b) as unsigned 16-bit values, less `level` times (that >> shift); level 0 or below
// gives it whole, 4 and above 0. Every play turns its volume into the driver's with it.
int32_t SoundLevelScale(int32_t a, int32_t b, int32_t level, int shift);

// The music stream: started once (and paused at once while sound is off), its volume three
// quarters of the music level, paused, resumed and stopped by the flow and the pause menu.
void MusicStart(void);
void MusicSetVolume(void);
void MusicStop(void);
void MusicResume(void);
void MusicPause(void);

// Stop-all: the engine and rumble loops, then the gun, the fire loop, the eight tone
// channels and the latched warning bytes.
void SoundsStopLoops(void);
void SoundsStopGunFireTones(void);
// When a network message, a replay or a key pauses play: the loops and the music, then the
// empty hook that follows sounds stopping.
void SoundsStopAll(void);

// The engine sound level step of the engine key and the option page: the level, clamped to
// 4, steps down (up with Shift held) and wraps; at 4 the engine loops stop. SoundMuteFlags
// then sets the two engine-sound bits of the sound flags, or clears them at level 4.
void SoundLevelClamp(void);
void SoundMuteFlags(void);

#include "sound/cues.h"
#include "sound/effects.h"
#include "sound/forcefb.h"
#include "sound/shakejolt.h"
#include "sound/tones.h"
#include "sound/voices.h"
