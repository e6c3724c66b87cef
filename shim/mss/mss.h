// Digital-audio stand-in: the AIL_ calls the sound layer makes (start-up, one digital driver
// opened with a PCM format, 16 sample handles, streams opened by name). Behind them a 16-voice
// mixer with resampling, linear volume and pan, playing into an SDL audio device, or into a
// null output on its own clock when no device opens.
#pragma once
#include <cstdint>

typedef struct MssDriver *HDIGDRIVER;
typedef struct MssSample *HSAMPLE;
typedef struct MssStream *HSTREAM;

// The PCM format record the driver is opened with (format tag 1 = PCM).
struct MssPcmFormat {
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
};

// Sample and stream status values.
enum : uint32_t {
    MSS_SMP_FREE = 1,     // not allocated
    MSS_SMP_DONE = 2,     // finished, ended or never started: may be reused
    MSS_SMP_PLAYING = 4,
    MSS_SMP_STOPPED = 8,  // a paused stream, or one opened and not started
};

// Sample formats of AIL_set_sample_type: mono 8, mono 16, stereo 8, stereo 16 bits. 8-bit
// data is unsigned, 16-bit data signed little-endian.
enum : int32_t {
    MSS_FORMAT_MONO8 = 0,
    MSS_FORMAT_MONO16 = 1,
    MSS_FORMAT_STEREO8 = 2,
    MSS_FORMAT_STEREO16 = 3,
};

enum : int { MSS_MAX_SAMPLES = 16 };

int32_t AIL_startup(void);
void AIL_shutdown(void);  // closes the driver and every handle and stream
const char *AIL_set_redist_directory(const char *dir);
// Returns the preference's previous value.
int32_t AIL_set_preference(uint32_t number, int32_t value);
// Opens the digital driver; 0 on success (*driver set), non-zero on failure (*driver null).
// waveOut may be null; device -1 is the default device.
int32_t AIL_waveOutOpen(HDIGDRIVER *driver, void **waveOut, int32_t device, const MssPcmFormat *format);

// Null when 16 handles are out or the driver is not open.
HSAMPLE AIL_allocate_sample_handle(HDIGDRIVER driver);
void AIL_release_sample_handle(HSAMPLE s);
uint32_t AIL_sample_status(HSAMPLE s);
void AIL_init_sample(HSAMPLE s);  // stops it and restores the defaults
// The data stays the caller's and must not change while the handle plays.
void AIL_set_sample_address(HSAMPLE s, const void *data, uint32_t length);
void AIL_set_sample_type(HSAMPLE s, int32_t format, uint32_t flags);
void AIL_set_sample_volume(HSAMPLE s, int32_t volume);       // 0..127
void AIL_set_sample_loop_count(HSAMPLE s, int32_t count);    // 1 once, 0 until ended
void AIL_set_sample_playback_rate(HSAMPLE s, int32_t hz);
void AIL_set_sample_pan(HSAMPLE s, int32_t pan);             // 0 left, 63 centre, 127 right
void AIL_start_sample(HSAMPLE s);
void AIL_end_sample(HSAMPLE s);

// A WAV (RIFF PCM, 8 or 16 bits, 1 or 2 channels) or MP3 file by OS path; null when it
// cannot be opened or decoded.
HSTREAM AIL_open_stream(HDIGDRIVER driver, const char *fileName, int32_t streamMem);
void AIL_close_stream(HSTREAM s);
// Data rate (the file's sample rate in Hz), sound type (a sample format above), length (bytes
// of decoded PCM, 0 when unknown) and memory (bytes of decode buffer). Any pointer may be null.
void AIL_stream_info(HSTREAM s, int32_t *dataRate, int32_t *soundType, int32_t *length, int32_t *memory);
void AIL_set_stream_volume(HSTREAM s, int32_t volume);
void AIL_set_stream_loop_count(HSTREAM s, int32_t count);
void AIL_set_stream_playback_rate(HSTREAM s, int32_t hz);
void AIL_set_stream_pan(HSTREAM s, int32_t pan);
void AIL_start_stream(HSTREAM s);  // from the beginning
void AIL_pause_stream(HSTREAM s, int32_t onOff);
