// Effect sounds and the play primitives: resident one-shots, the gun and fire loops, waves
// played by name from the sound pack, the voice, time-voice and radio primitives and the
// mission's play-sound command. Owns g_soundEffects.
#include "sound/effects.h"

#include <cmath>
#include <string>

#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/mobjfields.h"
#include "core/simclock.h"
#include "platform/plfile.h"
#include "sim/simloop.h"
#include "sound/sound.h"

// Front end for the mixer: a request passes the sound-on test, gets its volume scaled by the level
// of a category, and ends in a resident sample or a wave looked up by name in the pack. One-shots
// drop their result, while the gun and fire loops and the time voice keep theirs in the shared
// state below, where a negative handle means idle. A start ends the loop that the kept handle
// names before it overwrites that handle. Voices and radio calls also pass the ejection test;
// explosions skip the level, and script sounds bypass the pack.
SoundEffectsState g_soundEffects = {-1, -1, 0, 0xFFFF, -1, 0};

// Rates are relative to 1024, so the gun sample plays at 768 / 1024, three quarters of its own
// rate. A loop count of 0 repeats until the sample is ended.
enum : int { SOUND_RATE_OWN = 1024, SOUND_RATE_GUN = 768, SOUND_LOOP_ENDLESS = 0 };

// Forgets the handles without ending their samples, so a loop still running here could no longer
// be stopped through this state.
void SoundEffectsReset(void)
{
    g_soundEffects.gunLoop = -1;
    g_soundEffects.fireLoop = -1;
    g_soundEffects.fireLoopVolume = 0;
    g_soundEffects.radioVolume = 0xFFFF;
    g_soundEffects.timeVoice = -1;
    g_soundEffects.gunFlag = 0;
}

// A play's result as a kept 16-bit handle: every failure is negative, so it reads as idle.
static int16_t SoundHandleWord(int result) { return (int16_t)(result < 0 ? -1 : result); }

static int32_t SoundScaled(int v, int category) { return SoundLevelScale(v, 65535, SoundLevelGet(category), 2); }

static int SoundPlayResident(int index, int loops, int32_t volume, int rate)
{
    return DigSamplePlay(SoundResident(index), loops, volume, 0, rate);
}

// A wave by name from the pack. Without a pack nothing is found (a null archive would open a
// plain file of that name instead).
static int SoundPlayNamed(const char *name, int loops, int32_t volume, int rate)
{
    // The -1 matches a failed play, so callers need no separate case for a missing pack or name.
    if (!g_soundManager.pack || !name)
        return -1;
    return DigPlayFile(g_soundManager.pack, name, loops, volume, 0, rate);
}

static void SoundEffectResident(int index, int v)
{
    if (SoundIsOn())
        SoundPlayResident(index, 1, SoundScaled(v, SOUND_EFFECTS), SOUND_RATE_OWN);
}

static void SoundEffectNamed(const char *name, int v, int rate)
{
    if (SoundIsOn())
        SoundPlayNamed(name, 1, SoundScaled(v, SOUND_EFFECTS), rate);
}

// ---- one-shots and loops -----------------------------------------------------------------

void SoundExplosion(int, int v)
{
    if (!SoundIsOn())
        return;
    int index = (SimClock.elapsedMs & 1) ? SND_EXPLOD3 : SND_EXPLOD2;
    // Widened to 64 bits so that a large v cannot overflow before the cap: 100 gives 25600, 127
    // gives 32512, and 128 would give 32768 and is held at 32767.
    int64_t volume = (int64_t)v * 256;
    SoundPlayResident(index, 1, (int32_t)(volume < 32767 ? volume : 32767), SOUND_RATE_OWN);
}

void SoundGunStart(int v)
{
    if (!SoundIsOn())
        return;
    // A loop left running without its handle could never be stopped.
    if (g_soundEffects.gunLoop >= 0)
        DigSampleEnd(g_soundEffects.gunLoop);
    int h = SoundPlayResident(SND_M61A1, SOUND_LOOP_ENDLESS, SoundScaled(v, SOUND_EFFECTS), SOUND_RATE_GUN);
    g_soundEffects.gunLoop = SoundHandleWord(h);
    g_soundEffects.gunFlag = 1;
}

// Does not ask whether sound is on, so a loop started earlier can still be ended after sound is
// switched off.
void SoundGunStop(void)
{
    if (g_soundEffects.gunLoop < 0)
        return;
    DigSampleEnd(g_soundEffects.gunLoop);
    g_soundEffects.gunLoop = -1;
    g_soundEffects.gunFlag = 0;
}

void SoundMissileLaunch2(void) { SoundEffectResident(SND_MISSILE2, 65535); }
void SoundMissileLaunch2Vol(int v) { SoundEffectResident(SND_MISSILE2, v); }
void SoundMissileLaunch1(void) { SoundEffectResident(SND_MISSILE1, 65535); }
void SoundMissileLaunch1Vol(int v) { SoundEffectResident(SND_MISSILE1, v); }
void SoundGearUp(int v) { SoundEffectNamed("xgearup.wav", v, SOUND_RATE_OWN); }
void SoundGearDown(int v) { SoundEffectNamed("xgeardwn.wav", v, SOUND_RATE_OWN); }
void SoundBrakeOn(int v, int rate) { SoundEffectNamed("xbrakeon.wav", v, rate); }
void SoundBrakeOff(int v, int rate) { SoundEffectNamed("xbrakeof.wav", v, rate); }
void SoundBayOpen(int v) { SoundEffectNamed("xbayopen.wav", v, SOUND_RATE_OWN); }
void SoundBayClose(int v) { SoundEffectNamed("xbayclse.wav", v, SOUND_RATE_OWN); }
void SoundScreech(int v) { SoundEffectNamed("xscreech.wav", v, SOUND_RATE_OWN); }
void SoundPlayEffect(int v, const char *name) { SoundEffectNamed(name, v, SOUND_RATE_OWN); }
void SoundCanopy(int v) { SoundPlayEffect(v, "xcanopy.wav"); }
void SoundRocket(int v) { SoundPlayEffect(v, "xrocket.wav"); }
void SoundParachute(int v) { SoundPlayEffect(v, "xpchute.wav"); }
void SoundHit(int v) { SoundPlayEffect(v, "xhit1.wav"); }
// Passes 32767, about half of the 65535 the missile launches use, and the effects level still
// applies.
void SoundHitFull(void) { SoundPlayEffect(32767, "xhit1.wav"); }
void SoundFlare(int v) { SoundEffectResident(SND_FLARE, v); }
void SoundChaff(int v) { SoundEffectResident(SND_CHAFF, v); }
void SoundClick(int v) { SoundEffectResident(SND_CLICK1, v); }

// The two products add up to n x 384: 100 gives 38400, and 170 gives 65280, the largest n that
// stays within the 65535 range.
static int32_t SoundFireVolume(int n) { return SoundScaled(n * 256 + n * 128, SOUND_EFFECTS); }

void SoundFireLoopStart(int n)
{
    if (!SoundIsOn())
        return;
    if (g_soundEffects.fireLoop >= 0)
        DigSampleEnd(g_soundEffects.fireLoop);
    int h = SoundPlayResident(SND_FIRE1, SOUND_LOOP_ENDLESS, SoundFireVolume(n), SOUND_RATE_OWN);
    g_soundEffects.fireLoop = SoundHandleWord(h);
    // Keeps n as asked, before the factor and the level, so it can be compared with later
    // requests.
    g_soundEffects.fireLoopVolume = n;
}

// Safe to call repeatedly: a running loop only changes volume and does not restart its sample. The
// effects level is read again on each call, so a changed setting reaches the loop here.
void SoundFireLoopSet(int n)
{
    if (!SoundIsOn())
        return;
    if (g_soundEffects.fireLoop < 0) {
        SoundFireLoopStart(n);
        return;
    }
    DigSampleSetVolume(g_soundEffects.fireLoop, SoundFireVolume(n));
    g_soundEffects.fireLoopVolume = n;
}

// Works with sound off and when already idle; the kept level returns to 0 either way.
void SoundFireLoopStop(void)
{
    if (g_soundEffects.fireLoop >= 0)
        DigSampleEnd(g_soundEffects.fireLoop);
    g_soundEffects.fireLoop = -1;
    g_soundEffects.fireLoopVolume = 0;
}

// ---- voices, radio and the script's sound file ---------------------------------------------

// The player's seat is out of the aircraft from ejection state 3 on.
int SoundVoicesSilenced(void)
{
    if (!SoundIsOn())
        return 1;
    // Without a player object the answer is 0, so voices still play.
    const MOBJ *player = SimObjectSlot(0);
    return player && MobjGet<uint8_t>(player, kMobjEjectionState) >= 3;
}

static int SoundVoiceNamed(const char *name, int32_t volume, int category)
{
    if (SoundVoicesSilenced())
        return -1;
    return SoundPlayNamed(name, 1, SoundScaled(volume, category), SOUND_RATE_OWN);
}

void SoundPlayVoice(const char *name) { SoundVoiceNamed(name, 65535, SOUND_VOICES); }

void SoundPlayTimeVoice(const char *name)
{
    // A silenced or failed voice stores -1, replacing the handle of the voice before it.
    g_soundEffects.timeVoice = SoundHandleWord(SoundVoiceNamed(name, 65535, SOUND_VOICES));
}

void SoundPlayRadioCall(const char *name)
{
    SoundVoiceNamed(name, g_soundEffects.radioVolume, SOUND_CHATTER);
    // The volume serves one call and is used up even when that call was silenced: after 30000 is
    // set, the next call gets 30000 and the one after it 65535.
    g_soundEffects.radioVolume = 0xFFFF;
}

float SoundPlayScript(const char *file, int loops, float pan)
{
    // Mission data may give anything here: not a number counts as the centre.
    float p = std::isnan(pan) ? 0.0f : pan;
    // A pan of -2 clamps to -32767; 0.5 gives 16383.5, which is returned as it is but reaches the
    // mixer cut to 16383. Computed before the early exits, so the caller gets the pan even when
    // nothing plays.
    p = (p < -1.0f ? -1.0f : p > 1.0f ? 1.0f : p) * 32767.0f;
    if (!SoundIsOn())
        return p;
    if (!file || PlPathCheckOutside(file) != 0)
        return p;
    std::string path = std::string(AppPathText()) + file;
    // Uses the voices level but not the ejection test, so script sounds go on after the player has
    // left the aircraft.
    int32_t volume = SoundLevelScale(65535, 65535, SoundLevelGet(SOUND_VOICES), 2);
    SimLog(LOG_STARTMEM, "Playing sound: %s, volume= %i, #loops= %i, pan= %f\n", path.c_str(), volume, loops,
           (double)p);
    DigPlayFile(nullptr, path.c_str(), loops, volume, (int)p, SOUND_RATE_OWN);
    return p;
}
