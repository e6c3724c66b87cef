// Tone channels and tone cues: the eight channels over their resident tone samples, the
// start and stop of counted and continuous tones, and the 17 cue descriptors with their
// routines. Owns g_toneChannels and kToneCues.
#include "sound/tones.h"

#include "core/simclock.h"
#include "sound/sound.h"

ToneChannelsState g_toneChannels = {{-1, -1, -1, -1, -1, -1, -1, -1, -1}, 0};

// Channel 1..8 to its resident sample.
static const int kToneSample[TONE_CHANNELS + 1] = {
    -1, SND_BEEP1, SND_BEEP2, SND_BEEP3, SND_BEEP4, SND_TRI440, SND_SAW440, SND_SQU440, SND_SIN440,
};

const ToneCue kToneCues[TONE_CUE_COUNT] = {
    {1, 4, 16384, 0},   // 1 compressor stall
    {1, 6, 16384, 0},   // 2 eject warning
    {1, 4, 16384, 0},   // 3 master warning
    {1, 8, 16384, 0},   // 4
    {8, 0, 8192, 0},    // 5 warning bit 2 on: continuous
    {8, -1, 1024, 0},   // 6 and off
    {3, 0, 8192, 0},    // 7 second warning byte bit 0 on: continuous
    {3, -1, 1024, 0},   // 8 and off
    {1, 3, 8192, 0},    // 9 warning bit 4
    {3, 1, 8192, 0},    // 10 a single acknowledgement beep
    {3, 2, 8192, 0},    // 11 two
    {3, 1, 8192, 0},    // 12
    {2, 3, 8192, 0},    // 13 warning bit 1
    {3, 3, 8192, 0},    // 14 network failure, replay file
    {2, 2, 16384, 0},   // 15
    {1, 0, 32767, 0},   // 16 stall on: continuous
    {1, -1, 1024, 0},   // 17 and off
};

static bool ToneChannelValid(int channel) { return channel >= 1 && channel <= TONE_CHANNELS; }

void ToneChannelsReset(void)
{
    for (int16_t &h : g_toneChannels.handle)
        h = -1;
}

int ToneChannelSample(int channel) { return ToneChannelValid(channel) ? kToneSample[channel] : -1; }

void ToneStart(int channel, int count, int volume)
{
    g_soundManager.toneStarts++;
    if (!SoundIsOn() || !ToneChannelValid(channel))
        return;
    DigSample *sample = SoundResident(kToneSample[channel]);
    if (count > 0) {
        DigSamplePlay(sample, count, volume, 0, 1024);
    } else if (count == 0) {
        ToneStop(channel);
        int h = DigSamplePlay(sample, 0, volume, 0, 1024);
        g_toneChannels.handle[channel] = (int16_t)(h < 0 ? -1 : h);
    }
}

void ToneStop(int channel)
{
    if (!ToneChannelValid(channel) || g_toneChannels.handle[channel] < 0)
        return;
    DigSampleEnd(g_toneChannels.handle[channel]);
    g_toneChannels.handle[channel] = -1;
}

int32_t ToneLevelScale(int32_t volume, int32_t level) { return SoundLevelScale(volume, 65535, level, 2); }

void ToneCuePlay(const ToneCue *cue)
{
    if (!cue || !SoundIsOn())
        return;
    int32_t volume = ToneLevelScale(cue->volume, SoundLevelGet(SOUND_WARNINGS));
    if (cue->count >= 0)
        ToneStart(cue->channel, cue->count, volume);
    else
        ToneStop(cue->channel);
}

// Cue n (1..17) unless tones are suppressed.
static void ToneCueNumber(int n)
{
    if (g_toneChannels.suppression <= 0)
        ToneCuePlay(&kToneCues[n - 1]);
}

void ToneCueNone(void) {}
void ToneCue01(void) { ToneCueNumber(1); }
void ToneCue02(void) { ToneCueNumber(2); }
void ToneCue03(void) { ToneCueNumber(3); }
void ToneCue04(void) { ToneCueNumber(4); }
void ToneCue05(void) { ToneCueNumber(5); }
void ToneCue06(void) { ToneCueNumber(6); }
void ToneCue07(void) { ToneCueNumber(7); }
void ToneCue08(void) { ToneCueNumber(8); }
void ToneCue09(void) { ToneCueNumber(9); }
void ToneCue10(void) { ToneCueNumber(10); }
void ToneCue11(void) { ToneCueNumber(11); }
void ToneCue12(void) { ToneCueNumber(12); }
void ToneCue13(void) { ToneCueNumber(13); }
void ToneCue14(void)
{
    ClockTimeoutIn(6);
    ToneCueNumber(14);
}
void ToneCue15(void) { ToneCueNumber(15); }
void ToneCue16(void) { ToneCueNumber(16); }
void ToneCue17(void) { ToneCueNumber(17); }
