// Sound manager: start-up and shut-down of the sound pack, the digital driver, the resident
// samples, the music stream and the buffer slots; the category levels and their volume
// scaling; the music calls and the stop-all routines. Owns g_soundManager.
#include "sound/sound.h"

#include <cstdint>
#include <string>

#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/keylatches.h"
#include "core/simconfig.h"

// Brings the sound system up and down around one shared state, g_soundManager, and turns the
// levels of the settings record into volumes. SoundsStart mounts the pack, tries the driver,
// creates the music stream and allocates the buffers, carrying on when a step fails; driverResult
// then decides whether the resident samples are loaded and, at shutdown, whether the driver is
// stopped and they are freed. It starts at -1, so a shutdown without a start skips that part. The
// music calls work on the one stream and track it with musicStarted and musicPlaying.
SoundManagerState g_soundManager = {nullptr, -1, 0, {}, nullptr, 0, 0, 0, 0, 0};
uint8_t SoundsStarted;

const uint32_t kSoundSlotCapacity[SOUND_BUFFER_SLOTS] = {51200, 51200, 51200, 76800, 76800,
                                                         102400, 122880, 174080, 174080};

// The position is the SoundResidentIndex value, so a name added or moved here needs the same
// change in the enum.
const char *const kSoundResidentNames[SND_RESIDENT_COUNT] = {
    "xexplod1.wav", "xexplod2.wav", "xexplod3.wav", "xm61a1.wav",   "xengine1.wav", "xengint1.wav",
    "xengint1.wav", "xrumint1.wav", "xrumint1.wav", "xchaff.wav",   "xflare.wav",   "xsin0440.wav",
    "xsqu0440.wav", "xtri0440.wav", "xsaw0440.wav", "xclick1.wav",  "xbeep1.wav",   "xbeep2.wav",
    "xbeep3.wav",   "xbeep4.wav",   "xmisile1.wav", "xmisile2.wav", "xfire1.wav",
};

// The log shows the stream by the low word of its address, as 0x%x can.
static uint32_t SoundStreamWord(const DigStream *s) { return (uint32_t)(uintptr_t)s; }

// Adds no separator, so the application path has to end with its own.
static std::string SoundAppPath(const char *name) { return std::string(AppPathText()) + name; }

// ---- start-up and shut-down ------------------------------------------------------------

void LoadResidentSamples(PlArchive *pack)
{
    for (int i = 0; i < SND_RESIDENT_COUNT; i++)
        DigWavLoad(&g_soundManager.resident[i], pack, kSoundResidentNames[i]);
}

void FreeResidentSamples(void)
{
    // Only the first free is logged.
    SimLog(LOG_STARTSTOP, "DigSampleFree(sample)\n");
    for (DigSample &s : g_soundManager.resident)
        DigSampleFree(&s);
}

void LoadResidentMusic(void) {}
void FreeResidentMusic(void) {}

void SoundsStart(void)
{
    SoundManagerState &m = g_soundManager;
    // Handles kept from an earlier start named the handles of a driver since stopped.
    SoundEffectsReset();
    ToneChannelsReset();
    CueLoopsReset();
    SimLog(LOG_STARTSTOP, "Sounds initializing\n");
    m.pack = PlArchiveMount(SoundAppPath("simdata\\simsound.lib").c_str(), PL_ARC_PACK);
    if (!m.pack)
        SimLog(LOG_ERROR, "Error opening SIMSOUND.LIB\n");
    else if (g_switchFlags.debugSound)
        SimLog(LOG_STARTSTOP, "Opening SIMSOUND.LIB - success\n");

    // The digital sound enable of the settings record lets the driver open (no command-line
    // switch turns it off: Q skips the whole start).
    m.driverResult = -1;
    // With the setting off, driverResult stays -1, which skips the resident samples below and
    // DigStop at shutdown.
    if (g_settingsRecord.digitalSoundEnable >= 1) {
        SimLog(LOG_STARTSTOP, "DigStart - ");
        std::string drivers = SoundAppPath("Drivers");
        DigDriverDir(drivers.c_str());
        SimLog(LOG_STARTSTOP, "DigDriverDir(%s)\n", drivers.c_str());
        m.driverResult = DigStart(SOUND_DRIVER_RATE, SOUND_DRIVER_BITS, SOUND_DRIVER_CHANNELS);
        DigDbInit(SOUND_WAVE_ENTRIES);
        SimLog(LOG_STARTSTOP, m.driverResult != 0 ? "failed\n" : "success\n");
    }

    if (g_simConfig.simMusicEnable) {
        std::string music = SoundAppPath("MdData\\mission.mp3");
        m.music = DigStreamCreate(music.c_str());
        SimLog(LOG_STARTSTOP, "DigStreamCreate(%s) = 0x%x\n", music.c_str(), SoundStreamWord(m.music));
    }

    SimLog(LOG_STARTSTOP, "DigBufferInit()\n");
    // The buffer slots are set up whatever the driver's result was, and SoundsShutdown likewise
    // frees them unconditionally.
    DigBufferInit(SOUND_BUFFER_SLOTS);
    SimLog(LOG_STARTSTOP, "DigBufferAlloc()\n");
    for (int i = 0; i < SOUND_BUFFER_SLOTS; i++)
        DigBufferAlloc(i, kSoundSlotCapacity[i]);

    if (m.driverResult == 0) {
        SimLog(LOG_STARTSTOP, "LoadResidentSamples()\n");
        LoadResidentSamples(m.pack);
    }
    if (m.musicDriver == 0) {
        SimLog(LOG_STARTSTOP, "LoadResidentMusic()\n");
        LoadResidentMusic();
    }
    // Cleared so that the first MusicStart after this start really starts the new stream instead
    // of returning early.
    m.musicStarted = 0;
    m.musicPlaying = 0;
    SoundsStarted = 1;
    SimLog(LOG_STARTSTOP, "End of SoundsStart()\n");
}

void SoundsShutdown(void)
{
    SoundManagerState &m = g_soundManager;
    SimLog(LOG_STARTSTOP, "Sounds shutdown: DigStreamDestroy(0x%x)\n", SoundStreamWord(m.music));
    DigStreamDestroy(m.music);
    m.music = nullptr;
    m.musicStarted = 0;
    m.musicPlaying = 0;

    if (m.driverResult == 0) {
        SimLog(LOG_STARTSTOP, "Sounds shutdown: DigStop()\n");
        DigStop();
        SimLog(LOG_STARTSTOP, "FreeResidentSamples()\n");
        FreeResidentSamples();
    }
    // Back to -1, so a second shutdown does not stop the driver or free the samples again.
    m.driverResult = -1;
    if (m.musicDriver == 0) {
        SimLog(LOG_STARTSTOP, "FreeResidentMusic()\n");
        FreeResidentMusic();
    }

    SimLog(LOG_STARTSTOP, "DigBufferFree(n)\n");
    for (int i = SOUND_BUFFER_SLOTS - 1; i >= 0; i--)
        DigBufferFree(i);
    DigBufferDone();

    if (m.pack) {
        SimLog(LOG_STARTSTOP, "Freeing sound library\n");
        PlArchiveUnmount(m.pack);
        m.pack = nullptr;
    }
    SoundsStarted = 0;
}

DigSample *SoundResident(int index)
{
    return index >= 0 && index < SND_RESIDENT_COUNT ? &g_soundManager.resident[index] : nullptr;
}

// ---- levels -------------------------------------------------------------------------------

int32_t SoundLevelGet(int category)
{
    // An unknown category reads as 4, the mute level, so a wrong index gives silence rather than a
    // read outside the levels.
    if (category < 0 || category >= SOUND_LEVEL_COUNT)
        return 4;
    return *SettingsSoundLevel(&g_settingsRecord, category);
}

int SoundIsOn(void) { return g_settingsRecord.soundMode != 0; }

int32_t SoundLevelScale(int32_t a, int32_t b, int32_t level, int shift)
{
    g_soundManager.levelScaleCalls++;
    // The casts keep the low 16 bits: -1 counts as 65535 and 65536 as 0.
    uint16_t ua = (uint16_t)a, ub = (uint16_t)b;
    int32_t v = ua < ub ? ua : ub;
    int32_t s = v >> shift;
    if (level <= 0)
        return v;
    if (level >= 4)
        return 0;
    // Volume 16384 at level 3 with shift 2 loses 3 x 4096 and leaves 4096. The shift must be at
    // least 2, or level 3 could take away more than the whole volume.
    return v - level * s;
}

// ---- music ------------------------------------------------------------------------------

void MusicSetVolume(void)
{
    // Level 0 gives 65535 x 3 / 4 = 49151; level 2 gives 65535 - 2 x 16383 = 32769, then 24576.
    int32_t v = SoundLevelScale(65535, 65535, SoundLevelGet(SOUND_MUSIC), 2);
    DigStreamSetVolume(g_soundManager.music, (int)(uint16_t)(v * 3 / 4));
}

void MusicStart(void)
{
    SoundManagerState &m = g_soundManager;
    // Counts calls, including those that return below because the stream was already started.
    m.musicStarts++;
    if (m.musicStarted)
        return;
    m.musicStarted = 1;
    DigStreamStart(m.music, 0, 32768, 0, 1024);
    MusicSetVolume();
    m.musicPlaying = 1;
    // The stream is started even while sound is off and then paused, so MusicResume can later let
    // it run; a second MusicStart would return early.
    if (!SoundIsOn()) {
        DigStreamPause(m.music, 1);
        m.musicPlaying = 0;
    }
}

// Pauses like MusicPause but leaves musicPlaying as it was, so after SoundsStopAll the flag can
// still be 1.
void MusicStop(void) { DigStreamPause(g_soundManager.music, 1); }

void MusicResume(void)
{
    // The volume is set again first, so a music level changed during the pause applies from the
    // first sound.
    MusicSetVolume();
    DigStreamPause(g_soundManager.music, 0);
    g_soundManager.musicPlaying = 1;
}

void MusicPause(void)
{
    DigStreamPause(g_soundManager.music, 1);
    g_soundManager.musicPlaying = 0;
}

// ---- stop-all and the engine level ------------------------------------------------------

void SoundsStopGunFireTones(void)
{
    SoundGunStop();
    SoundFireLoopStop();
    // ToneStop works through the kept handle, which only a continuous tone has; a counted tone is
    // not ended here and plays out its count.
    for (int channel = 1; channel <= 7; channel++)
        ToneStop(channel);
    ToneStop(8);
    CueWarningLatchesClear();
}

void SoundsStopLoops(void)
{
    SoundsStopEngines();
    SoundsStopGunFireTones();
}

void SoundsStopAll(void)
{
    SoundsStopLoops();
    MusicStop();
    EmptyHook();
}

void SoundMuteFlags(void)
{
    // Changes only the engine bits and leaves the other sound flags alone.
    if (SoundLevelGet(SOUND_ENGINE) >= 4)
        SoundFlags &= (uint8_t)~SOUND_FLAGS_ENGINES;
    else
        SoundFlags |= SOUND_FLAGS_ENGINES;
}

void SoundLevelClamp(void)
{
    // Points into the settings record, so the step below changes the stored level itself.
    int32_t *level = SettingsSoundLevel(&g_settingsRecord, SOUND_ENGINE);
    if (*level > 4)
        *level = 4;
    // The option pages' toggle: down (louder) by default, up with Shift held, wrapping
    // through 0..4 either way.
    bool up = KeyModifierLatches.shiftLeft || KeyModifierLatches.shiftRight;
    // From 4, up wraps to 0 and down gives 3; from 0, down wraps to 4. A stored 7 is first cut to
    // 4 and then steps the same way.
    if (up)
        *level = *level >= 4 ? 0 : *level + 1;
    else
        *level = *level <= 0 ? 4 : *level - 1;
    if (*level == 4)
        SoundsStopEngines();
    // Has to follow the step, since it reads the level again; leaving level 4 sets the engine bits
    // once more.
    SoundMuteFlags();
}

