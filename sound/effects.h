// Effect sounds: one-shots from the resident samples, the gun and fire loops with their kept
// handles, effects played by wave name from the sound pack, and the voice, radio and script
// play primitives. Every routine does nothing while sound is off and scales its volume by a
// category level. Owns g_soundEffects.
#pragma once
#include <cstdint>

struct SoundEffectsState {
    int16_t gunLoop;           // sample handles; negative (0xFFFF) while idle
    int16_t fireLoop;
    int32_t fireLoopVolume;    // the fire loop's level n, kept for the cue code; 0 idle
    uint16_t radioVolume;      // used by the next radio call, then 65535 again
    int16_t timeVoice;         // the last time voice's handle
    uint8_t gunFlag;           // 1 while the gun loop was started and not stopped
};
extern SoundEffectsState g_soundEffects;

// Kept handles back to idle (the sound start does it).
void SoundEffectsReset(void);

// "xexplod2.wav" or "xexplod3.wav" by the parity of the elapsed milliseconds (the kind does
// not choose), at min(v x 256, 32767) with no level.
void SoundExplosion(int kind, int v);
void SoundGunStart(int v);
void SoundGunStop(void);
void SoundMissileLaunch2(void);
void SoundMissileLaunch2Vol(int v);
void SoundMissileLaunch1(void);
void SoundMissileLaunch1Vol(int v);
void SoundGearUp(int v);
void SoundGearDown(int v);
void SoundBrakeOn(int v, int rate);
void SoundBrakeOff(int v, int rate);
void SoundBayOpen(int v);
void SoundBayClose(int v);
void SoundScreech(int v);
void SoundCanopy(int v);
void SoundRocket(int v);
void SoundParachute(int v);
void SoundHit(int v);
void SoundHitFull(void);
void SoundPlayEffect(int v, const char *name);
void SoundFlare(int v);
void SoundChaff(int v);
void SoundClick(int v);
void SoundFireLoopStart(int n);
void SoundFireLoopSet(int n);
void SoundFireLoopStop(void);

// The voice warnings and radio calls by wave name; silent once the player's seat has left
// the aircraft (ejection state 3 and on).
void SoundPlayVoice(const char *name);
void SoundPlayTimeVoice(const char *name);
void SoundPlayRadioCall(const char *name);
// A wave file of the application folder, named by mission data: an absolute name or one
// that climbs with ".." is refused. The pan, -1..1 (not a number counts as 0), is clamped and
// scaled to -32767..32767; returns that pan.
float SoundPlayScript(const char *file, int loops, float pan);
// 1 while sound is off or the player's seat has left the aircraft (ejection state 3 and on):
// then no voice warning or radio call plays.
int SoundVoicesSilenced(void);
