// Voice warnings: one play routine a wave of the cockpit voice, named after the wave.
#pragma once

// "mcmpstal.wav": the compressor stall above the service ceiling with throttle.
void VoiceCmpstal(void);
// "mpullup.wav": the ground-proximity warning.
void VoicePullup(void);
// "maplton.wav", "mapltoff.wav": the autopilot engaged, disengaged.
void VoiceAplton(void);
void VoiceApltoff(void);
// The eject warning. Not built yet: it says nothing.
void VoiceEjectWarning(void);
