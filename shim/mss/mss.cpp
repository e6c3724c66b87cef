// Digital-audio stand-in: one driver, 16 sample voices and the open streams, mixed into an
// SDL audio device or, without a device, into a null output that runs on the monotonic clock
// so voices still finish. Owns every handle; one mutex guards it against the device thread.
#include "shim/mss/mss.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <vector>

#include "shim/mss/mss_decode.h"
#include "shim/mss/mss_testctl.h"

// Plays sounds by resampling each voice to the output rate, applying volume and pan, and summing
// the results in MssMixLocked. The outputs differ in who drives that mixing: the SDL device thread
// through MssDeviceCallback, the clock through MssPumpLocked, or a test through MssTestMix. The
// null output has no thread, so status queries and parameter setters pump first, and elapsed time
// is mixed with the old values. Shared state sits in s_mss under its lock, and handles are checked
// there before use. AIL_startup must precede AIL_waveOutOpen, and samples and streams need the
// driver it opens.
struct MssSample {
    bool allocated;
    uint32_t status;
    const uint8_t *data;
    uint32_t length;
    int32_t format;  // -1: a type the mixer cannot play
    int32_t volume;
    int32_t pan;
    // Total number of passes to play, where 0 means without end. loopsLeft counts the passes still
    // due, including the one now playing.
    int32_t loopCount;
    int32_t loopsLeft;
    int32_t rate;
    uint64_t pos;  // source frame, 32.32
};

enum : int { MSS_STREAM_BUF = 2048 };

// A stream is decoded piece by piece into buf and played by moving between two neighbouring
// frames, cur and next. AIL_start_stream must fill both before the mixer may run it.
struct MssStream {
    MssDecoder *dec;
    uint32_t status;
    int32_t volume;
    int32_t pan;
    int32_t loopCount;
    int32_t loopsLeft;
    int32_t rate;
    bool started;  // since AIL_start_stream: a pause may be resumed
    int channels;
    // Room for 2048 frames of two channels. Frames are packed by the stream's own channel count,
    // so a mono stream fills only the first half.
    int16_t buf[MSS_STREAM_BUF * 2];
    int bufFrames;
    int bufPos;
    int32_t cur[2];
    int32_t next[2];
    uint64_t frac;  // 0.32 between cur and next
};

// There is at most one of these, owned by s_mss. kind decides who may mix, and framesMixed is
// compared with the time since openTime to find how far the null output is behind.
struct MssDriver {
    MssPcmFormat format;
    int kind;  // MSS_OUTPUT_*
    SDL_AudioDeviceID device;
    std::chrono::steady_clock::time_point openTime;
    int64_t framesMixed;
};

struct MssState {
    std::mutex lock;
    bool started;
    MssDriver *driver;
    MssSample samples[MSS_MAX_SAMPLES];
    std::vector<MssStream *> streams;
    int32_t preferences[64];
    char redist[260];
    int manual;
    int failOpens;
    int handleLimit;  // 0: MSS_MAX_SAMPLES
    int openCount;
    MssPcmFormat lastFormat;
    // Scratch sums for one block, always left and right whatever the output has. Kept between
    // calls so that the buffer is reused.
    std::vector<int32_t> acc;
    // Sample handles in the order they were given out since the driver opened.
    MssSample *allocOrder[MSS_MAX_SAMPLES];
    int allocCount;
};
static MssState s_mss;

// Clamps into [lo, hi].
static int32_t MssClamp(int64_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : (int32_t)v; }

static bool MssSampleValid(HSAMPLE s)
{
    // A handle points into the fixed array, so the range is tested before the slot is read.
    // Released slots fail on allocated.
    return s >= s_mss.samples && s < s_mss.samples + MSS_MAX_SAMPLES && s->allocated;
}

static bool MssStreamValid(HSTREAM s)
{
    if (!s)
        return false;
    // Compares pointers without reading through s, so a handle whose stream has already been
    // deleted can be turned away.
    for (MssStream *t : s_mss.streams)
        if (t == s)
            return true;
    return false;
}

// ---- mixing ---------------------------------------------------------------------------

// Gains of the linear law: each side falls linearly from full at the centre to 0 at the far
// side. Products with the volume are over 127 x 127.
static void MssGains(int32_t volume, int32_t pan, int32_t *gl, int32_t *gr)
{
    // Pan 0 gives 127 and 0, pan 127 gives 0 and 127. The default of 63 gives 127 on the left and
    // 126 on the right, as 0..127 has no exact middle.
    int32_t pl = MssClamp(2 * (127 - pan), 0, 127);
    int32_t pr = MssClamp(2 * pan, 0, 127);
    *gl = volume * pl;
    *gr = volume * pr;
}

static void MssSampleFrame(const MssSample *s, uint32_t i, int32_t *l, int32_t *r)
{
    // Brings every format to the signed 16-bit range: an unsigned 8-bit value of 128 becomes 0 and
    // 0 becomes -32768. Mono goes to both sides. The index must be below MssSampleFrames, as
    // nothing is checked here.
    switch (s->format) {
    case MSS_FORMAT_MONO8:
        *l = *r = ((int32_t)s->data[i] - 128) * 256;
        break;
    case MSS_FORMAT_MONO16: {
        const uint8_t *p = s->data + 2 * (size_t)i;
        *l = *r = (int16_t)(p[0] | (p[1] << 8));
        break;
    }
    case MSS_FORMAT_STEREO8:
        *l = ((int32_t)s->data[2 * (size_t)i] - 128) * 256;
        *r = ((int32_t)s->data[2 * (size_t)i + 1] - 128) * 256;
        break;
    default: {
        const uint8_t *p = s->data + 4 * (size_t)i;
        *l = (int16_t)(p[0] | (p[1] << 8));
        *r = (int16_t)(p[2] | (p[3] << 8));
        break;
    }
    }
}

static uint32_t MssSampleFrames(const MssSample *s)
{
    // Bytes per frame, indexed by the format number. The division drops an incomplete last frame:
    // 7 bytes of a 4-byte format count as 1 frame. Unplayable formats and missing data give 0,
    // which callers treat as nothing to play.
    static const uint32_t bytes[4] = {1, 2, 2, 4};
    if (!s->data || s->format < 0 || s->format > 3)
        return 0;
    return s->length / bytes[s->format];
}

// Source frames per output frame in 32.32 fixed point: 11025 Hz on a 22050 Hz output gives
// 0x80000000, half a frame.
static uint64_t MssStep(int32_t rate, int outRate) { return ((uint64_t)(uint32_t)rate << 32) / (uint64_t)outRate; }

static void MssMixSample(MssSample *s, int32_t *acc, int frames, int outRate)
{
    uint32_t n = MssSampleFrames(s);
    // A voice whose data or type became unplayable while it ran ends here instead of staying in
    // the playing state.
    if (n == 0) {
        s->status = MSS_SMP_DONE;
        return;
    }
    int32_t gl, gr;
    MssGains(s->volume, s->pan, &gl, &gr);
    uint64_t step = MssStep(s->rate, outRate);
    uint64_t end = (uint64_t)n << 32;
    for (int f = 0; f < frames; f++) {
        // A loop and not a single test, because one step can jump over a very short sound more
        // than once. Each pass takes up one loop: a count of 3 goes 3, 2, 1 and ends at the third
        // end.
        while (s->pos >= end) {
            if (s->loopCount == 0 || s->loopsLeft > 1) {
                if (s->loopCount != 0)
                    s->loopsLeft--;
                // Subtracting the length instead of going to 0 keeps the fraction, so loops do not
                // drift.
                s->pos -= end;
            } else {
                s->status = MSS_SMP_DONE;
                return;
            }
        }
        uint32_t i = (uint32_t)(s->pos >> 32);
        int32_t al, ar, bl, br;
        MssSampleFrame(s, i, &al, &ar);
        // The last frame blends into the first when another pass follows, which avoids a step at
        // the seam; on the final pass it blends with itself.
        if (i + 1 < n)
            MssSampleFrame(s, i + 1, &bl, &br);
        else if (s->loopCount == 0 || s->loopsLeft > 1)
            MssSampleFrame(s, 0, &bl, &br);
        else
            bl = al, br = ar;
        // The top 16 bits of the fraction. The difference of two samples can reach 65535, so its
        // product with t needs 64 bits.
        int32_t t = (int32_t)((s->pos >> 16) & 0xFFFF);
        int32_t vl = al + (int32_t)(((int64_t)(bl - al) * t) >> 16);
        int32_t vr = ar + (int32_t)(((int64_t)(br - ar) * t) >> 16);
        // The largest product, 32768 x 16129, is about 528 million and fits in 32 bits. Dividing
        // by 127 x 127 makes full volume and full pan leave the sample unchanged.
        acc[2 * f] += vl * gl / (127 * 127);
        acc[2 * f + 1] += vr * gr / (127 * 127);
        s->pos += step;
    }
}

// Next source frame of a stream into out; false at its end (after the loops asked for).
static bool MssStreamNext(MssStream *s, int32_t *out)
{
    // Starting a stream zeroes both counters, so its first call lands here and reads from the
    // decoder.
    if (s->bufPos >= s->bufFrames) {
        s->bufFrames = MssDecoderRead(s->dec, s->buf, MSS_STREAM_BUF);
        s->bufPos = 0;
        if (s->bufFrames <= 0) {
            bool again = s->loopCount == 0 || s->loopsLeft > 1;
            // The decoder is rewound only if another pass is due; a failed rewind ends the stream
            // just as its last pass does.
            if (!again || MssDecoderRewind(s->dec) != 0)
                return false;
            if (s->loopCount != 0)
                s->loopsLeft--;
            s->bufFrames = MssDecoderRead(s->dec, s->buf, MSS_STREAM_BUF);
            // Still empty straight after a rewind: there is nothing to play, and giving up here
            // keeps an endless loop from spinning.
            if (s->bufFrames <= 0)
                return false;
        }
    }
    const int16_t *p = s->buf + s->bufPos * s->channels;
    out[0] = p[0];
    out[1] = s->channels == 2 ? p[1] : p[0];
    s->bufPos++;
    return true;
}

static void MssMixStream(MssStream *s, int32_t *acc, int frames, int outRate)
{
    int32_t gl, gr;
    MssGains(s->volume, s->pan, &gl, &gr);
    uint64_t step = MssStep(s->rate, outRate);
    for (int f = 0; f < frames; f++) {
        int32_t t = (int32_t)(s->frac >> 16);
        int32_t vl = s->cur[0] + (int32_t)(((int64_t)(s->next[0] - s->cur[0]) * t) >> 16);
        int32_t vr = s->cur[1] + (int32_t)(((int64_t)(s->next[1] - s->cur[1]) * t) >> 16);
        acc[2 * f] += vl * gl / (127 * 127);
        acc[2 * f + 1] += vr * gr / (127 * 127);
        s->frac += step;
        // Takes as many source frames as the step covers: a 44100 Hz stream on a 22050 Hz output
        // moves on by two per output frame.
        while (s->frac >= ((uint64_t)1 << 32)) {
            s->frac -= (uint64_t)1 << 32;
            s->cur[0] = s->next[0];
            s->cur[1] = s->next[1];
            if (!MssStreamNext(s, s->next)) {
                s->status = MSS_SMP_DONE;
                return;
            }
        }
    }
}

// Mixes frames of the driver's output into out (16-bit, the driver's channels).
static void MssMixLocked(int16_t *out, int frames)
{
    // The caller must hold the lock and a driver must be open. A null out still moves every voice
    // forward and throws the sound away.
    MssDriver *d = s_mss.driver;
    int outRate = (int)d->format.samplesPerSec;
    int channels = d->format.channels;
    while (frames > 0) {
        int n = frames < 1024 ? frames : 1024;
        // Blocks of at most 1024 frames keep the sums small in memory; they must start at zero
        // because each voice adds to them.
        s_mss.acc.assign((size_t)n * 2, 0);
        int32_t *acc = s_mss.acc.data();
        for (MssSample &s : s_mss.samples)
            if (s.allocated && s.status == MSS_SMP_PLAYING)
                MssMixSample(&s, acc, n, outRate);
        for (MssStream *s : s_mss.streams)
            if (s->status == MSS_SMP_PLAYING)
                MssMixStream(s, acc, n, outRate);
        if (out) {
            for (int f = 0; f < n; f++) {
                if (channels == 2) {
                    // Clamped only after all voices are summed, so loud voices may cancel each
                    // other before anything is cut off.
                    out[2 * f] = (int16_t)MssClamp(acc[2 * f], -32768, 32767);
                    out[2 * f + 1] = (int16_t)MssClamp(acc[2 * f + 1], -32768, 32767);
                } else {
                    // A mono output gets the average of both sides, which keeps a centred voice at
                    // about its own level.
                    out[f] = (int16_t)MssClamp(((int64_t)acc[2 * f] + acc[2 * f + 1]) / 2, -32768, 32767);
                }
            }
            out += (size_t)n * channels;
        }
        d->framesMixed += n;
        frames -= n;
    }
}

// The null output: mix, into nothing, as many frames as the clock says have passed (at most
// ten seconds' worth at once, so a long stall costs little).
static void MssPumpLocked(void)
{
    MssDriver *d = s_mss.driver;
    // Device output is mixed by its own thread and manual output by the test, so the clock must
    // not move either.
    if (!d || d->kind != MSS_OUTPUT_NULL)
        return;
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - d->openTime).count();
    int64_t rate = d->format.samplesPerSec;
    int64_t target = (int64_t)us * rate / 1000000;
    // Skips what lies further back. At 22050 Hz, 15 seconds behind a count of 0 means a target of
    // 330750; the count jumps to 110250 and 220500 frames are mixed. This also keeps the number
    // within an int below.
    if (target - d->framesMixed > rate * 10)
        d->framesMixed = target - rate * 10;
    if (target > d->framesMixed)
        MssMixLocked(nullptr, (int)(target - d->framesMixed));
}

static void SDLCALL MssDeviceCallback(void *, Uint8 *stream, int len)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    MssDriver *d = s_mss.driver;
    if (!d) {
        memset(stream, 0, (size_t)len);
        return;
    }
    int channels = d->format.channels;
    if (d->format.bitsPerSample == 16) {
        // len is in bytes, and a frame takes two bytes per channel.
        MssMixLocked((int16_t *)(void *)stream, len / (2 * channels));
        return;
    }
    // The mixer only writes 16-bit samples, so 8-bit output goes through this buffer. The top byte
    // plus 128 gives the unsigned form: 0 becomes 128 and -32768 becomes 0.
    int16_t tmp[1024 * 2];
    int frames = len / channels;
    while (frames > 0) {
        int n = frames < 1024 ? frames : 1024;
        MssMixLocked(tmp, n);
        for (int i = 0; i < n * channels; i++)
            *stream++ = (Uint8)((tmp[i] >> 8) + 128);
        frames -= n;
    }
}

// ---- start-up and the driver ----------------------------------------------------------

// alsa-lib prints its probe errors on stderr (eight lines at every start on a machine without
// a sound card), which would bury the one line a person must see when a run fails; whether a
// device opens is still told by SDL. SDL later loads this same library, so the silent handler
// stays in force.
static void MssAlsaQuiet(const char *, int, const char *, int, const char *, ...) {}

static void MssAlsaSilence(void)
{
    static bool done;
    if (done)
        return;
    done = true;
    // Never closed again, since unloading the library would lose the handler set in it. If the
    // library or the function is absent, nothing changes.
    void *lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);
    if (!lib)
        return;
    typedef void (*ErrorHandler)(const char *, int, const char *, int, const char *, ...);
    typedef int (*SetHandler)(ErrorHandler);
    SetHandler set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"));
    if (set)
        set(MssAlsaQuiet);
}

int32_t AIL_startup(void)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    s_mss.started = true;
    return 1;
}

static void MssCloseDriver(void)
{
    SDL_AudioDeviceID dev = 0;
    {
        std::lock_guard<std::mutex> g(s_mss.lock);
        if (!s_mss.driver)
            return;
        // Only the device number is taken here; the driver stays in place, so a callback that is
        // still running finds it.
        dev = s_mss.driver->device;
    }
    // Closed outside the lock: the device thread may be waiting for it.
    if (dev) {
        // Returns once the callback can no longer run, so the streams and the driver can be freed
        // below. The audio subsystem is given up only when a device was opened, because the failed
        // path in AIL_waveOutOpen has already done so.
        SDL_CloseAudioDevice(dev);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    std::lock_guard<std::mutex> g(s_mss.lock);
    // Streams belong to the driver and go with it, so stream handles the caller still holds are
    // dead from here on.
    for (MssStream *s : s_mss.streams) {
        MssDecoderClose(s->dec);
        delete s;
    }
    s_mss.streams.clear();
    for (MssSample &s : s_mss.samples)
        s = MssSample{};
    s_mss.allocCount = 0;
    delete s_mss.driver;
    s_mss.driver = nullptr;
}

// Closing takes the lock itself, so it has to run before the lock is taken here. Does nothing to
// the driver when none is open.
void AIL_shutdown(void)
{
    MssCloseDriver();
    std::lock_guard<std::mutex> g(s_mss.lock);
    s_mss.started = false;
}

const char *AIL_set_redist_directory(const char *dir)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    // Null is stored as an empty text, and a path over 259 characters is cut. The result points to
    // the buffer itself, so the next call changes what an earlier caller sees.
    snprintf(s_mss.redist, sizeof s_mss.redist, "%s", dir ? dir : "");
    return s_mss.redist;
}

int32_t AIL_set_preference(uint32_t number, int32_t value)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    // Numbers from 64 up are ignored and give 0, which looks the same as an old value of 0.
    if (number >= sizeof s_mss.preferences / sizeof s_mss.preferences[0])
        return 0;
    int32_t old = s_mss.preferences[number];
    s_mss.preferences[number] = value;
    return old;
}

int32_t AIL_waveOutOpen(HDIGDRIVER *driver, void **waveOut, int32_t, const MssPcmFormat *format)
{
    if (!driver)
        return -1;
    *driver = nullptr;
    if (waveOut)
        *waveOut = nullptr;
    MssPcmFormat fmt;
    bool manual;
    {
        std::lock_guard<std::mutex> g(s_mss.lock);
        // Counted, and the format noted, before any refusal, so tests can see attempts that failed
        // too. A null driver pointer returned earlier and is not counted.
        s_mss.openCount++;
        if (format)
            s_mss.lastFormat = *format;
        // A second open fails while a driver exists; it has to be closed by AIL_shutdown first.
        if (!s_mss.started || s_mss.driver || !format)
            return -1;
        // Each refusal uses up one: after MssTestFailOpens(2) the next two attempts that get this
        // far fail and the third goes on.
        if (s_mss.failOpens > 0) {
            s_mss.failOpens--;
            return -1;
        }
        fmt = *format;
        manual = s_mss.manual != 0;
    }
    if (fmt.formatTag != 1 || fmt.channels < 1 || fmt.channels > 2 ||
        (fmt.bitsPerSample != 8 && fmt.bitsPerSample != 16) || fmt.samplesPerSec < 1000 || fmt.samplesPerSec > 192000)
        return -1;

    MssDriver *d = new MssDriver{};
    d->format = fmt;
    // Starts as the null output and becomes a device only if one opens, so without a sound card
    // the call still succeeds and voices still run out.
    d->kind = manual ? MSS_OUTPUT_MANUAL : MSS_OUTPUT_NULL;
    d->openTime = std::chrono::steady_clock::now();
    {
        // Set before the device exists, so the first callback already finds a driver.
        std::lock_guard<std::mutex> g(s_mss.lock);
        s_mss.driver = d;
        s_mss.allocCount = 0;
    }
    // Has to come before SDL starts audio, which is when the devices are probed.
    if (!manual)
        MssAlsaSilence();
    if (!manual && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want = {}, have = {};
        want.freq = (int)fmt.samplesPerSec;
        want.format = fmt.bitsPerSample == 16 ? AUDIO_S16SYS : AUDIO_U8;
        want.channels = (Uint8)fmt.channels;
        want.samples = 1024;
        want.callback = MssDeviceCallback;
        // No changes to the format are allowed, so SDL converts where needed and the callback can
        // rely on the driver's own format.
        SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (dev) {
            {
                // From here the pump leaves the mixing to the device thread.
                std::lock_guard<std::mutex> g(s_mss.lock);
                d->device = dev;
                d->kind = MSS_OUTPUT_DEVICE;
            }
            // SDL opens a device paused; this starts the callbacks.
            SDL_PauseAudioDevice(dev, 0);
        } else {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    *driver = d;
    return 0;
}

// ---- sample handles -------------------------------------------------------------------

static void MssSampleDefaults(MssSample *s)
{
    // Full volume, centred, one pass, and no data, so a fresh handle cannot play until an address
    // is set.
    s->status = MSS_SMP_DONE;
    s->data = nullptr;
    s->length = 0;
    s->format = MSS_FORMAT_MONO8;
    s->volume = 127;
    s->pan = 63;
    s->loopCount = 1;
    s->loopsLeft = 1;
    s->rate = 11025;
    s->pos = 0;
}

HSAMPLE AIL_allocate_sample_handle(HDIGDRIVER driver)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    if (!driver || driver != s_mss.driver)
        return nullptr;
    // Counted afresh each time, so a limit set by a test while handles are out applies at once.
    // Handles beyond a lowered limit stay valid.
    int held = 0;
    for (const MssSample &s : s_mss.samples)
        held += s.allocated;
    if (s_mss.handleLimit > 0 && held >= s_mss.handleLimit)
        return nullptr;
    for (MssSample &s : s_mss.samples) {
        if (!s.allocated) {
            MssSampleDefaults(&s);
            s.allocated = true;
            // A reused slot gets a further entry. Once the list is full, handles are still given
            // out but no longer listed.
            if (s_mss.allocCount < MSS_MAX_SAMPLES)
                s_mss.allocOrder[s_mss.allocCount++] = &s;
            return &s;
        }
    }
    return nullptr;
}

void AIL_release_sample_handle(HSAMPLE s)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    if (MssSampleValid(s))
        *s = MssSample{};
}

uint32_t AIL_sample_status(HSAMPLE s)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    MssPumpLocked();
    // Bringing the null output up to date first is what lets a caller waiting in a loop see the
    // sound finish.
    return MssSampleValid(s) ? s->status : MSS_SMP_FREE;
}

void AIL_init_sample(HSAMPLE s)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    if (MssSampleValid(s))
        MssSampleDefaults(s);
}

void AIL_set_sample_address(HSAMPLE s, const void *data, uint32_t length)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    if (!MssSampleValid(s))
        return;
    MssPumpLocked();
    // Only the pointer is kept and the mixer reads through it later, so the caller's data must
    // stay in place until it is replaced or the handle is reset or released. A voice that is
    // playing goes on from the start of the new data.
    s->data = (const uint8_t *)data;
    s->length = data ? length : 0;
    s->pos = 0;
}

void AIL_set_sample_type(HSAMPLE s, int32_t format, uint32_t)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    if (!MssSampleValid(s))
        return;
    MssPumpLocked();
    // A type outside 0..3 becomes -1, which has no frames, so starting the sample leaves it done
    // at once.
    s->format = format >= 0 && format <= 3 ? format : -1;
}

void AIL_set_sample_volume(HSAMPLE s, int32_t volume)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    if (!MssSampleValid(s))
        return;
    MssPumpLocked();
    s->volume = MssClamp(volume, 0, 127);
}

void AIL_set_sample_loop_count(HSAMPLE s, int32_t count)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    if (!MssSampleValid(s))
        return;
    MssPumpLocked();
    // A negative count is taken as one pass. Setting loopsLeft as well makes the new count apply
    // to a voice already playing, from its current pass.
    s->loopCount = count < 0 ? 1 : count;
    s->loopsLeft = s->loopCount;
}

void AIL_set_sample_playback_rate(HSAMPLE s, int32_t hz)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    if (!MssSampleValid(s))
        return;
    MssPumpLocked();
    // A rate of 0 would hold the handle for ever.
    s->rate = MssClamp(hz, 1, 192000);
}

void AIL_set_sample_pan(HSAMPLE s, int32_t pan)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    if (!MssSampleValid(s))
        return;
    MssPumpLocked();
    s->pan = MssClamp(pan, 0, 127);
}

void AIL_start_sample(HSAMPLE s)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    if (!MssSampleValid(s))
        return;
    MssPumpLocked();
    // Also restarts a voice that is already playing. Without playable data it goes straight to
    // done, so a caller waiting for the end is not held up.
    s->pos = 0;
    s->loopsLeft = s->loopCount;
    s->status = MssSampleFrames(s) > 0 ? MSS_SMP_PLAYING : MSS_SMP_DONE;
}

void AIL_end_sample(HSAMPLE s)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    if (!MssSampleValid(s))
        return;
    MssPumpLocked();
    s->status = MSS_SMP_DONE;
}

// ---- streams --------------------------------------------------------------------------

HSTREAM AIL_open_stream(HDIGDRIVER driver, const char *fileName, int32_t)
{
    {
        // The lock is let go before the file is opened, so slow file access does not hold up the
        // device thread. The driver is therefore compared again before the stream is added.
        std::lock_guard<std::mutex> g(s_mss.lock);
        if (!driver || driver != s_mss.driver)
            return nullptr;
    }
    MssDecoder *dec = MssDecoderOpen(fileName);
    if (!dec)
        return nullptr;
    MssStream *s = new MssStream{};
    s->dec = dec;
    // Stopped but not started: AIL_pause_stream cannot set it going, only AIL_start_stream can.
    s->status = MSS_SMP_STOPPED;
    s->volume = 127;
    s->pan = 63;
    s->loopCount = 1;
    s->loopsLeft = 1;
    s->rate = MssDecoderRate(dec);
    s->channels = MssDecoderChannels(dec);
    std::lock_guard<std::mutex> g(s_mss.lock);
    if (driver != s_mss.driver) {  // closed meanwhile
        MssDecoderClose(dec);
        delete s;
        return nullptr;
    }
    s_mss.streams.push_back(s);
    return s;
}

void AIL_close_stream(HSTREAM s)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    // Unknown, null and already closed handles match nothing and are ignored. The lock keeps the
    // mixer out while the stream is taken off the list and freed.
    for (size_t i = 0; i < s_mss.streams.size(); i++) {
        if (s_mss.streams[i] == s) {
            s_mss.streams.erase(s_mss.streams.begin() + (long)i);
            MssDecoderClose(s->dec);
            delete s;
            return;
        }
    }
}

void AIL_stream_info(HSTREAM s, int32_t *dataRate, int32_t *soundType, int32_t *length, int32_t *memory)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    // Each result may be null if it is not wanted, and an invalid handle gives zeros. The memory
    // figure is the size of buf, 2048 x 2 samples of 2 bytes, or 8192 bytes.
    bool ok = MssStreamValid(s);
    if (dataRate)
        *dataRate = ok ? MssDecoderRate(s->dec) : 0;
    if (soundType)
        *soundType = ok ? (s->channels == 2 ? MSS_FORMAT_STEREO16 : MSS_FORMAT_MONO16) : 0;
    if (length)
        *length = ok ? MssClamp(MssDecoderLength(s->dec), 0, INT32_MAX) : 0;
    if (memory)
        *memory = ok ? (int32_t)sizeof s->buf : 0;
}

void AIL_set_stream_volume(HSTREAM s, int32_t volume)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    MssPumpLocked();
    if (MssStreamValid(s))
        s->volume = MssClamp(volume, 0, 127);
}

void AIL_set_stream_loop_count(HSTREAM s, int32_t count)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    MssPumpLocked();
    if (MssStreamValid(s)) {
        // Same rule as for samples: 0 loops without end, negative means once, and the count starts
        // afresh at the current pass.
        s->loopCount = count < 0 ? 1 : count;
        s->loopsLeft = s->loopCount;
    }
}

void AIL_set_stream_playback_rate(HSTREAM s, int32_t hz)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    MssPumpLocked();
    // At least 1 Hz, as a step of 0 would keep the stream on the same frame for ever.
    if (MssStreamValid(s))
        s->rate = MssClamp(hz, 1, 192000);
}

void AIL_set_stream_pan(HSTREAM s, int32_t pan)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    MssPumpLocked();
    if (MssStreamValid(s))
        s->pan = MssClamp(pan, 0, 127);
}

void AIL_start_stream(HSTREAM s)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    MssPumpLocked();
    if (!MssStreamValid(s))
        return;
    // Set to done first, so that an early return after a failed rewind or an empty file leaves the
    // stream finished.
    s->status = MSS_SMP_DONE;
    s->started = false;
    // Refilled before the first frames are read, because a very short file can already use up a
    // pass while cur and next are filled.
    s->loopsLeft = s->loopCount;
    s->bufFrames = s->bufPos = 0;
    s->frac = 0;
    if (MssDecoderRewind(s->dec) != 0 || !MssStreamNext(s, s->cur))
        return;
    if (!MssStreamNext(s, s->next)) {  // a one-frame file: hold it for one step
        s->next[0] = s->cur[0];
        s->next[1] = s->cur[1];
    }
    s->status = MSS_SMP_PLAYING;
    s->started = true;
}

void AIL_pause_stream(HSTREAM s, int32_t onOff)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    MssPumpLocked();
    if (!MssStreamValid(s))
        return;
    // Pausing keeps the position, the decoder state and the loops left, so resuming goes on where
    // it stopped. A finished stream is not revived; started keeps a stream that was never started
    // from playing with empty frames.
    if (onOff && s->status == MSS_SMP_PLAYING)
        s->status = MSS_SMP_STOPPED;
    else if (!onOff && s->status == MSS_SMP_STOPPED && s->started)
        s->status = MSS_SMP_PLAYING;
}

// ---- test controls --------------------------------------------------------------------

void MssTestSetManual(int on)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    // Read when a driver is opened, so it does not change one that is already open.
    s_mss.manual = on;
}

void MssTestFailOpens(int n)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    s_mss.failOpens = n;
}

void MssTestHandleLimit(int n)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    s_mss.handleLimit = n;
}

int MssTestOutputKind(void)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    return s_mss.driver ? s_mss.driver->kind : MSS_OUTPUT_NONE;
}

int MssTestMix(int16_t *out, int frames)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    // Refused for a device, whose own thread does the mixing. out needs room for frames times the
    // driver's channels in 16-bit samples, even for an 8-bit driver, or may be null to just move
    // time on. With the null output this runs ahead of the clock, and the pump then waits until
    // the clock has caught up.
    if (!s_mss.driver || s_mss.driver->kind == MSS_OUTPUT_DEVICE || frames <= 0)
        return 0;
    MssMixLocked(out, frames);
    return frames;
}

int MssTestSampleInfo(int n, MssTestSample *out)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    MssPumpLocked();
    // n counts handles in the order they were given out, not slots in the array. A released one
    // gives -1 while its slot is free.
    if (!out || n < 0 || n >= s_mss.allocCount || !s_mss.allocOrder[n]->allocated)
        return -1;
    const MssSample *s = s_mss.allocOrder[n];
    out->status = s->status;
    out->volume = s->volume;
    out->pan = s->pan;
    out->rate = s->rate;
    out->loopCount = s->loopCount;
    return 0;
}

uint32_t MssTestStreamStatus(HSTREAM s)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    MssPumpLocked();
    return MssStreamValid(s) ? s->status : MSS_SMP_FREE;
}

int MssTestOpenCount(void)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    return s_mss.openCount;
}

MssPcmFormat MssTestLastFormat(void)
{
    std::lock_guard<std::mutex> g(s_mss.lock);
    return s_mss.lastFormat;
}
