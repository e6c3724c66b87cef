// Test controls of the digital-audio stand-in: a manual output that only moves when a test
// pulls mixed frames, injected driver-open failures and a stream status query. The system's
// own code never calls these.
#pragma once
#include <cstdint>

#include "shim/mss/mss.h"

enum : int {
    MSS_OUTPUT_NONE = 0,    // no driver open
    MSS_OUTPUT_DEVICE = 1,  // an SDL audio device pulls the mix
    MSS_OUTPUT_NULL = 2,    // no device: the mix runs on the monotonic clock into nothing
    MSS_OUTPUT_MANUAL = 3,  // no device and no clock: only MssTestMix moves it
};

// From the next AIL_waveOutOpen on, open the manual output (1) or the normal one (0).
void MssTestSetManual(int on);
// The next n AIL_waveOutOpen calls fail.
void MssTestFailOpens(int n);
// At most n sample handles are given out (0: the normal 16).
void MssTestHandleLimit(int n);
int MssTestOutputKind(void);
// Mixes `frames` frames of the open driver's output into out (16-bit, the driver's channel
// count interleaved) and moves every voice on. Frames mixed; 0 when no driver is open or the
// output is a device.
int MssTestMix(int16_t *out, int frames);
uint32_t MssTestStreamStatus(HSTREAM s);
// What a sample handle was last told: its status, volume (0..127), pan (0..127), playback
// rate (Hz) and loop count.
struct MssTestSample {
    uint32_t status;
    int32_t volume;
    int32_t pan;
    int32_t rate;
    int32_t loopCount;
};
// The sample handle given out n-th (from 0) since the driver opened, which is the sound
// layer's handle n: 0 and *out filled, or -1 when there is no such handle.
int MssTestSampleInfo(int n, MssTestSample *out);
// Opens of AIL_waveOutOpen since start-up, failed ones included, and the last format asked.
int MssTestOpenCount(void);
MssPcmFormat MssTestLastFormat(void);
