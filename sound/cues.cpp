// Aircraft sound cues: the four engine loop handles and their stop, the latched warning
// bytes, the sound flags and the distant-blast cue. Owns g_aircraftCues, SoundFlags,
// SpeedCueByte, BlastCue, EngineSoundCommand and CueRestartCountdown.
#include "sound/cues.h"

#include "platform/pldig.h"

AircraftCuesState g_aircraftCues = {{-1, -1, -1, -1}, {0, 0}};
uint8_t SoundFlags = SOUND_FLAGS_ENGINES;
uint8_t SpeedCueByte;
uint8_t EngineSoundCommand;
uint8_t CueRestartCountdown;
BlastCueState BlastCue;
uint8_t SoundFlagsB = 0xFF;
SoundSelectorRec SoundSelector;

void CueLoopsReset(void)
{
    for (int16_t &h : g_aircraftCues.engineLoop)
        h = -1;
}

void SoundsStopEngines(void)
{
    for (int16_t &h : g_aircraftCues.engineLoop) {
        if (h >= 0)
            DigSampleEnd(h);
        h = -1;
    }
}

void CueWarningLatchesClear(void)
{
    g_aircraftCues.warningLatch[0] = 0;
    g_aircraftCues.warningLatch[1] = 0;
}

void AircraftSoundCues(void) {}
void CueMissileLaunch(void) {}
