// Tone channels and tone cues: eight channels, each bound to one resident tone sample and
// keeping the handle of its continuous tone, and the fixed cue descriptors the warning logic,
// the weapons, the pod, the editor and the keys play. Owns g_toneChannels and the cue table.
#pragma once
#include <cstdint>

enum : int { TONE_CHANNELS = 8 };

struct ToneChannelsState {
    int16_t handle[TONE_CHANNELS + 1];  // by channel 1..8 (0 unused); negative (0xFFFF) idle
    int32_t suppression;                // while positive no tone cue plays
};
extern ToneChannelsState g_toneChannels;

// A tone cue: a positive count plays the channel's tone that many times, 0 plays it
// continuously, -1 stops the channel. The fourth value goes with the cue and is not used.
struct ToneCue {
    int32_t channel;
    int32_t count;
    int32_t volume;
    int32_t spare;
};
enum : int { TONE_CUE_COUNT = 17 };
// Cues 1 to 17 (index 0 is cue 1).
extern const ToneCue kToneCues[TONE_CUE_COUNT];

// Kept handles back to idle (the sound start does it).
void ToneChannelsReset(void);
// The resident sample index a channel 1..8 plays, or -1.
int ToneChannelSample(int channel);

// Counts the call; while sound is on plays the channel's tone count times, or for a count of
// 0 continuously (a continuous tone already playing on the channel ends first). A channel
// outside 1..8 does nothing.
void ToneStart(int channel, int count, int volume);
// Ends the channel's continuous tone; a channel outside 1..8 does nothing.
void ToneStop(int channel);
// The volume is scaled by the warnings level; a count of 0 or more starts, below 0 stops.
void ToneCuePlay(const ToneCue *cue);
// Level 0 full, 1 to 3 a quarter less each, 4 and above 0.
int32_t ToneLevelScale(int32_t volume, int32_t level);

// The cue routines: each plays its descriptor unless the suppression word is positive.
void ToneCueNone(void);
void ToneCue01(void);
void ToneCue02(void);
void ToneCue03(void);
void ToneCue04(void);
void ToneCue05(void);
void ToneCue06(void);
void ToneCue07(void);
void ToneCue08(void);
void ToneCue09(void);
void ToneCue10(void);
void ToneCue11(void);
void ToneCue12(void);
void ToneCue13(void);
// Sets the cue deadline six half-seconds ahead first (the network failure's cue).
void ToneCue14(void);
void ToneCue15(void);
void ToneCue16(void);
void ToneCue17(void);
