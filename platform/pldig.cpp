// Dig sound layer over the digital-audio calls: the driver start with its rate ladder, the 16
// sample handles, WAV loading, the buffer slots with their victim rule, the music stream and
// the wave table. Main thread only.
#include "platform/pldig.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/plcore.h"
#include "platform/plfile.h"

// Plays samples and music through the AIL calls. DigStart opens a driver and claims sample
// handles; the sample play, end and set calls refuse while DigStarted is 0. DigPlayFile runs the
// whole path: DigBufferLoad finds a wave by its upper-case name, or picks a victim slot and fills
// it from an archive, and DigSamplePlay puts it on the first idle handle. s_dig notes which bytes
// each handle was last given, so a slot can be silenced before its memory is reused. Music streams
// bypass handles and slots and live in their own records.
uint32_t DigStarted = 0;

// The three handle arrays run in parallel: the index DigSamplePlay returns selects the AIL handle,
// the sample's own rate and the address it plays from. Only entries below handleCount are valid.
struct DigState {
    HDIGDRIVER driver;
    MssPcmFormat format;
    HSAMPLE handles[DIG_MAX_HANDLES];
    int handleCount;
    uint32_t baseRate[DIG_MAX_HANDLES];
    const uint8_t *handleData[DIG_MAX_HANDLES];  // bytes last handed to each handle
    DigSample silence;
    DigBufferSlot *slots;
    int slotCount;
    DigSample *waves;
    int waveCount;
};
static DigState s_dig;

enum : uint32_t { DIG_WAV_HEADER = 44 };

// Assembled byte by byte, so it works at any alignment and on any host: bytes 44 AC 00 00 give
// 44100.
static uint32_t DigLoad32(const uint8_t *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
static uint16_t DigLoad16(const uint8_t *p) { return (uint16_t)(p[0] | (p[1] << 8)); }

static void DigUpper(char *s)
{
    for (; *s; s++)
        *s = (char)toupper((unsigned char)*s);
}

// Length -1 marks a sample without a wave, and DigSamplePlay refuses it. The old data pointer is
// overwritten, so the caller must have freed that block before.
static void DigSampleEmpty(DigSample *s)
{
    memset(s, 0, sizeof *s);
    s->length = -1;
}

// Scales 0..65536 to 0..127: 65536 gives 127 and 32768 gives 63. The product is taken in 64 bits
// so that it cannot overflow.
int DigMapVolume(int volume) { return (int)(((int64_t)volume * 127) >> 16); }
// Maps -32767..32767 to 0..127 with the centre at 63: (0 + 32767) >> 9 = 63.
int DigMapPan(int pan) { return (int)(((int64_t)pan + 32767) >> 9); }
// The factor is fixed point with 1024 as the unchanged rate: 512 on 22050 Hz gives 11025. Results
// outside 0..INT32_MAX are clamped.
int32_t DigMapRate(int factor, uint32_t rate)
{
    int64_t hz = ((int64_t)factor * (int64_t)rate) >> 10;
    return hz > INT32_MAX ? INT32_MAX : hz < 0 ? 0 : (int32_t)hz;
}

// ---- start and stop -------------------------------------------------------------------

int DigDriverDir(const char *folder)
{
    AIL_set_redist_directory(folder);
    return 0;
}

// Makes one attempt at one format. On failure the driver is nulled, since DigStart and DigStop
// take a non-null driver as the sign of success. For 22050 Hz, 16 bits and 2 channels the block is
// 4 bytes and the average 88200 bytes a second.
int DigInitDrv(int rate, int bits, int channels)
{
    MssPcmFormat &f = s_dig.format;
    f.formatTag = 1;
    f.channels = (uint16_t)channels;
    f.samplesPerSec = (uint32_t)rate;
    f.avgBytesPerSec = (uint32_t)(channels * rate * bits / 8);
    f.blockAlign = (uint16_t)(channels * bits / 8);
    f.bitsPerSample = (uint16_t)bits;
    PlDebugPrintf(1, "DigInitDrv(%iHz, %i bits, %i channels)...", rate, bits, channels);
    if (AIL_waveOutOpen(&s_dig.driver, nullptr, -1, &s_dig.format) != 0) {
        s_dig.driver = nullptr;
        PlDebugPrintf(1, "failed.\n");
        return -1;
    }
    PlDebugPrintf(1, "success.\n");
    DigStarted = 1;
    return 0;
}

// Tries the rate, then halves it while the rate last tried was at least 11025.
static int DigOpenLadder(int rate, int bits, int channels)
{
    // From 44100 the tries are 44100, 22050, 11025 and 5512: 11025 is not below the limit, so one
    // more halving follows it.
    for (int r = rate;; r >>= 1) {
        if (DigInitDrv(r, bits, channels) == 0)
            return 0;
        if (r < 11025)
            return -1;
    }
}

// Returns 0 with or without a driver; a caller learns whether sound works from DigStarted or
// DigHandleCount. Channels are clamped to 1 or 2, and bits become 16 or 8.
int DigStart(int rate, int bits, int channels)
{
    channels = channels < 1 ? 1 : channels > 2 ? 2 : channels;
    bits = bits >= 16 ? 16 : 8;
    AIL_startup();
    s_dig.driver = nullptr;
    AIL_set_preference(15, 0);
    if (DigOpenLadder(rate, bits, channels) != 0) {
        AIL_set_preference(15, 1);
        // Climbs down the same rates again under the other preference value. The result needs no
        // check, because the handle loop below tests the driver itself.
        DigOpenLadder(rate, bits, channels);
    }
    s_dig.handleCount = 0;
    // Stops at the first handle the driver will not give, so handleCount may end below
    // DIG_MAX_HANDLES. Later loops and range checks go by handleCount.
    while (s_dig.driver && s_dig.handleCount < DIG_MAX_HANDLES) {
        HSAMPLE h = AIL_allocate_sample_handle(s_dig.driver);
        if (!h)
            break;
        s_dig.handles[s_dig.handleCount] = h;
        s_dig.baseRate[s_dig.handleCount] = 0;
        s_dig.handleData[s_dig.handleCount] = nullptr;
        s_dig.handleCount++;
    }
    // A tenth of a second of 8-bit silence.
    if (!s_dig.silence.data) {
        DigSampleEmpty(&s_dig.silence);
        s_dig.silence.data = (uint8_t *)PlMalloc(800);
        if (s_dig.silence.data) {
            s_dig.silence.channels = 1;
            s_dig.silence.bits = 8;
            s_dig.silence.rate = 8000;
            s_dig.silence.length = 800;
            PlMemFill(s_dig.silence.data, 127, 800);
        }
    }
    return 0;
}

int DigStop(void)
{
    // The silence block goes in both cases: a start without a driver made one too.
    PlFree(s_dig.silence.data);
    DigSampleEmpty(&s_dig.silence);
    if (!s_dig.driver)
        return -1;
    // The handles came from the driver, so they are given back before AIL_shutdown takes it down.
    for (int i = 0; i < s_dig.handleCount; i++)
        AIL_release_sample_handle(s_dig.handles[i]);
    s_dig.handleCount = 0;
    AIL_shutdown();
    s_dig.driver = nullptr;
    // Released handles must not be played on again.
    DigStarted = 0;
    return 0;
}

int DigHandleCount(void) { return s_dig.handleCount; }

// ---- samples --------------------------------------------------------------------------

static int32_t DigSampleFormat(const DigSample *s)
{
    if (s->channels == 1 && s->bits == 8)
        return MSS_FORMAT_MONO8;
    if (s->channels == 1 && s->bits == 16)
        return MSS_FORMAT_MONO16;
    if (s->channels == 2 && s->bits == 8)
        return MSS_FORMAT_STEREO8;
    if (s->channels == 2 && s->bits == 16)
        return MSS_FORMAT_STEREO16;
    return -1;
}

// Returns the handle index that the end and set calls expect. The sample's bytes are passed by
// address, so they must stay allocated and unchanged until playing ends.
int DigSamplePlay(DigSample *sample, int loops, int volume, int pan, int rateFactor)
{
    if (!DigStarted || !sample || !sample->data || sample->length <= 0)
        return -1;
    int i = 0;
    // Takes the lowest idle handle: with 0 and 1 playing, 2 is used. When all are busy, no sound
    // is cut off and the call returns -5.
    while (i < s_dig.handleCount && AIL_sample_status(s_dig.handles[i]) != MSS_SMP_DONE)
        i++;
    if (i == s_dig.handleCount)
        return -5;
    HSAMPLE h = s_dig.handles[i];
    s_dig.baseRate[i] = sample->rate;
    s_dig.handleData[i] = sample->data;
    AIL_init_sample(h);
    AIL_set_sample_address(h, sample->data, (uint32_t)sample->length);
    AIL_set_sample_type(h, DigSampleFormat(sample), 1);
    AIL_set_sample_volume(h, DigMapVolume(volume));
    AIL_set_sample_loop_count(h, loops);
    AIL_set_sample_playback_rate(h, DigMapRate(rateFactor, sample->rate));
    AIL_set_sample_pan(h, DigMapPan(pan));
    AIL_start_sample(h);
    // DigBufferPickVictim reads this count to prefer slots whose wave was played less often.
    sample->playCount++;
    return i;
}

int DigSampleEnd(int handle)
{
    if (!DigStarted)
        return -1;
    if (handle < 0 || handle >= s_dig.handleCount)
        return -4;
    AIL_end_sample(s_dig.handles[handle]);
    return 0;
}

// A set call's handle must be one the layer holds.
static bool DigSetHandleOk(int handle)
{
    if (handle >= 0 && handle < DIG_MAX_HANDLES && handle < s_dig.handleCount)
        return true;
    PlDebugPrintf(32, "Illegal sound handle: %i\n", handle);
    return false;
}

int DigSampleSetVolume(int handle, int volume)
{
    if (!DigStarted)
        return -1;
    if (!DigSetHandleOk(handle))
        return -6;
    AIL_set_sample_volume(s_dig.handles[handle], DigMapVolume(volume));
    return 0;
}

// Scales from the rate stored at the last play, not from the current one, so repeated calls do not
// add up: 512 twice still means half speed.
int DigSampleSetRate(int handle, int rateFactor)
{
    if (!DigStarted)
        return -1;
    if (!DigSetHandleOk(handle))
        return -6;
    AIL_set_sample_playback_rate(s_dig.handles[handle], DigMapRate(rateFactor, s_dig.baseRate[handle]));
    return 0;
}

int DigSampleFree(DigSample *sample)
{
    if (!sample)
        return 0;
    if (sample->data && sample->length != 0)
        PlFree(sample->data);
    sample->data = nullptr;
    sample->length = -1;
    return 0;
}

char *DigFileNamePart(const char *path, char *out, size_t outSize)
{
    if (!out || outSize == 0)
        return out;
    PlPathFileName(out, outSize, path ? path : "");
    // Only the last dot and what follows it go, so "intro.v2.wav" becomes "intro.v2".
    char *dot = strrchr(out, '.');
    if (dot)
        *dot = 0;
    return out;
}

// Sets data to null without freeing an earlier block, so the caller must release that first. On
// success the sample owns the loaded block; on failure it is left with null data and length -1.
int DigWavLoad(DigSample *sample, PlArchive *archive, const char *fileName)
{
    if (!sample)
        return -3;
    void *block = nullptr;
    int32_t size = PlArcFileLoad(&block, archive, fileName, 0);
    sample->data = nullptr;
    sample->length = -1;
    if (size < 0 || !block) {
        PlDebugPrintf(4, "ERROR: cannot load WAV file %s in DigWavLoad()\n", fileName ? fileName : "(null)");
        return -3;
    }
    const uint8_t *b = (const uint8_t *)block;
    // The canonical header is read without its tags, but it has to fit the file.
    const char *why = nullptr;
    uint32_t length = 0;
    if ((uint32_t)size < DIG_WAV_HEADER) {
        why = "shorter than its header";
    } else {
        length = DigLoad32(b + 40);
        // The subtraction cannot go below 0, since the branch above has already refused files
        // under 44 bytes. A 1044-byte file may therefore claim at most 1000 data bytes, which also
        // keeps length within int32_t.
        if (length > (uint32_t)size - DIG_WAV_HEADER)
            why = "data length past the end of the file";
    }
    if (why) {
        PlDebugPrintf(4, "ERROR: bad WAV file %s in DigWavLoad(): %s\n", fileName, why);
        PlFree(block);
        return -3;
    }
    sample->channels = DigLoad16(b + 22);
    sample->rate = DigLoad32(b + 24);
    sample->bits = DigLoad16(b + 34);
    sample->length = (int32_t)length;
    sample->reserved = 0;
    sample->playCount = 0;
    if (length == 0) {
        PlFree(block);  // no data: nothing to keep (and a free of length 0 would keep it)
    } else {
        // Slides the data down over the header inside the same block. The sample's pointer is then
        // the block's start, which is the address PlFree needs.
        PlMemCopy(block, b + DIG_WAV_HEADER, length);
        sample->data = (uint8_t *)block;
    }
    char stem[260];
    DigFileNamePart(fileName, stem, sizeof stem);
    DigUpper(stem);
    // Keeps at most 11 characters of the upper-case stem: "engine_start01.wav" is stored as
    // "ENGINE_STAR".
    snprintf(sample->name, sizeof sample->name, "%.11s", stem);
    return 0;
}

// ---- buffer slots ---------------------------------------------------------------------

// Ends every handle still playing bytes about to be overwritten or freed.
static void DigEndHandlesOn(const uint8_t *data)
{
    if (!data)
        return;
    // Handles are matched by the address DigSamplePlay noted, and several may be playing the same
    // wave. Clearing the note keeps a later call from ending a handle for bytes it no longer
    // plays.
    for (int i = 0; i < s_dig.handleCount; i++) {
        if (s_dig.handleData[i] == data) {
            if (AIL_sample_status(s_dig.handles[i]) != MSS_SMP_DONE)
                AIL_end_sample(s_dig.handles[i]);
            s_dig.handleData[i] = nullptr;
        }
    }
}

static void DigSlotEmpty(DigBufferSlot *s)
{
    memset(s, 0, sizeof *s);
    s->state = 1;
    DigSampleEmpty(&s->sample);
}

int DigBufferDone(void)
{
    for (int i = 0; i < s_dig.slotCount; i++)
        if (s_dig.slots[i].capacity)
            DigBufferFree(i);
    PlFree(s_dig.slots);
    s_dig.slots = nullptr;
    s_dig.slotCount = 0;
    return 0;
}

// The old slots are released before the new table is allocated, so a failed allocation leaves no
// slots at all. A negative n changes nothing. New slots have capacity 0 and need DigBufferAlloc
// before they can take a wave.
int DigBufferInit(int n)
{
    if (n < 0)
        return -1;
    DigBufferDone();
    DigBufferSlot *t = (DigBufferSlot *)PlMalloc(sizeof(DigBufferSlot) * (size_t)n);
    if (!t)
        return -1;
    for (int i = 0; i < n; i++)
        DigSlotEmpty(&t[i]);
    s_dig.slots = t;
    s_dig.slotCount = n;
    return 0;
}

int DigBufferCount(void) { return s_dig.slotCount; }
DigBufferSlot *DigBufferSlotAt(int slot) { return slot >= 0 && slot < s_dig.slotCount ? &s_dig.slots[slot] : nullptr; }

// Refuses a slot that already has memory, because overwriting its pointer would lose the block;
// DigBufferFree has to come first.
int DigBufferAlloc(int slot, uint32_t capacity)
{
    DigBufferSlot *s = DigBufferSlotAt(slot);
    if (!s || s->capacity != 0 || capacity == 0)
        return -1;
    uint8_t *p = (uint8_t *)PlMalloc(capacity);
    if (!p)
        return -1;
    s->sample.data = p;
    s->capacity = capacity;
    return 0;
}

int DigBufferFree(int slot)
{
    DigBufferSlot *s = DigBufferSlotAt(slot);
    if (!s || s->capacity == 0)
        return -1;
    DigEndHandlesOn(s->sample.data);
    PlFree(s->sample.data);
    // The slot no longer holds its wave.
    s->sample.data = nullptr;
    s->sample.length = -1;
    s->name[0] = 0;
    s->capacity = 0;
    return 0;
}

// The key drops the extension and the case, so "horn.wav" and "HORN.raw" count as the same wave.
static void DigBufferKey(const char *fileName, char *key, size_t keySize)
{
    DigFileNamePart(fileName, key, keySize);
    DigUpper(key);
}

// Raises the case but does not strip an extension, so callers pass a key in the form DigBufferKey
// makes.
int DigBufferFind(const char *key)
{
    char k[260];
    snprintf(k, sizeof k, "%s", key ? key : "");
    DigUpper(k);
    for (int i = 0; i < s_dig.slotCount; i++)
        if (strcmp(s_dig.slots[i].name, k) == 0)
            return i;
    return -1;
}

// A later slot replaces the choice only if it is no larger and was played strictly less often, so
// the order of slots matters. For size 40000 and slots of 100000 bytes with 5 plays, 60000 with 3
// and 50000 with 4, the second wins: the third is smaller, but 4 is not below 3. Locked slots are
// passed over, and -1 means none fits.
int DigBufferPickVictim(int32_t size)
{
    int64_t bestCap = INT32_MAX, bestPlays = INT32_MAX;
    int best = -1;
    for (int i = 0; i < s_dig.slotCount; i++) {
        const DigBufferSlot &s = s_dig.slots[i];
        if (!s.locked && (int64_t)s.capacity >= size && (int64_t)s.capacity <= bestCap &&
            (int64_t)s.sample.playCount < bestPlays) {
            best = i;
            bestCap = s.capacity;
            bestPlays = s.sample.playCount;
        }
    }
    return best;
}

int DigBufferFill(PlArchive *archive, int slot, const char *fileName)
{
    DigBufferSlot *s = DigBufferSlotAt(slot);
    if (!s)
        return -1;
    // Loaded aside first, so a failed load leaves the slot's wave as it was.
    DigSample w;
    DigSampleEmpty(&w);
    int r = DigWavLoad(&w, archive, fileName);
    if (r != 0)
        return r;
    if (!s->sample.data || (uint32_t)w.length > s->capacity) {
        PlDebugPrintf(4, "ERROR: WAV file %s does not fit buffer slot %i in DigBufferFill()\n", fileName, slot);
        PlFree(w.data);
        return -1;
    }
    uint8_t *mem = s->sample.data;
    // Must come before the copy, or a handle still playing this slot would run on into the new
    // wave.
    DigEndHandlesOn(mem);
    PlMemCopy(mem, w.data, (size_t)w.length);
    PlFree(w.data);
    // The slot keeps its own memory and takes only the description from w. Its playCount thereby
    // restarts at 0, which makes a freshly filled slot a strong candidate for the next victim
    // until it is played.
    w.data = mem;
    s->sample = w;
    DigBufferKey(fileName, s->name, sizeof s->name);
    s->state = 1;
    s->lastResult = 0;
    return 0;
}

// A wave already in a slot is returned without touching the archive. Otherwise the member is
// opened once for its size, and DigBufferFill opens it again to load it.
int DigBufferLoad(PlArchive *archive, const char *fileName)
{
    char key[260];
    DigBufferKey(fileName, key, sizeof key);
    int slot = DigBufferFind(key);
    if (slot >= 0)
        return slot;
    PlFileHandle h = PlArcFileOpen(archive, fileName, 0);
    if (h < 0)
        return -1;
    int32_t size = PlArcFileSize(h);
    PlArcFileClose(h);
    // The size includes the WAV header, so a chosen slot has at least 44 bytes more than the data
    // needs.
    slot = DigBufferPickVictim(size);
    if (slot < 0)
        return -1;
    if (DigBufferFill(archive, slot, fileName) != 0)
        return -1;
    return slot;
}

int DigPlayFile(PlArchive *archive, const char *fileName, int loops, int volume, int pan, int rateFactor)
{
    int slot = DigBufferLoad(archive, fileName);
    if (slot < 0)
        return -1;
    return DigSamplePlay(&s_dig.slots[slot].sample, loops, volume, pan, rateFactor);
}

// ---- music stream ---------------------------------------------------------------------

DigStream *DigStreamCreate(const char *fileName)
{
    char path[PL_PATH_MAX];
    if (PlPathResolve(fileName, path, sizeof path) != 0)
        return nullptr;
    HSTREAM h = AIL_open_stream(s_dig.driver, path, 0);
    if (!h)
        return nullptr;
    DigStream *s = (DigStream *)PlMalloc(sizeof(DigStream));
    if (!s) {
        // Without a record nobody could close the stream later, so it is closed here.
        AIL_close_stream(h);
        return nullptr;
    }
    s->stream = h;
    return s;
}

int DigStreamDestroy(DigStream *stream)
{
    if (!stream)
        return -1;
    // The AIL handle is stored in the record, so the stream is closed before the record is freed.
    AIL_close_stream(stream->stream);
    PlFree(stream);
    return 0;
}

int DigStreamStart(DigStream *stream, int loops, int volume, int pan, int rateFactor)
{
    if (!stream)
        return -1;
    int32_t dataRate = 0, type = 0, length = 0, memory = 0;
    AIL_stream_info(stream->stream, &dataRate, &type, &length, &memory);
    AIL_set_stream_volume(stream->stream, DigMapVolume(volume));
    AIL_set_stream_loop_count(stream->stream, loops);
    // The stream's reported rate is the base for the factor, so 1024 plays it unchanged, as with
    // samples.
    AIL_set_stream_playback_rate(stream->stream, DigMapRate(rateFactor, (uint32_t)dataRate));
    AIL_set_stream_pan(stream->stream, DigMapPan(pan));
    AIL_start_stream(stream->stream);
    return 0;
}

int DigStreamPause(DigStream *stream, int on)
{
    if (!stream)
        return -1;
    AIL_pause_stream(stream->stream, on);
    return 0;
}

int DigStreamSetVolume(DigStream *stream, int volume)
{
    if (!stream)
        return -1;
    AIL_set_stream_volume(stream->stream, DigMapVolume(volume));
    return 0;
}

// ---- wave table -----------------------------------------------------------------------

int DigDbInit(int n)
{
    if (n < 0)
        return -1;
    // The new table is made before the old one goes, so a failed allocation leaves the old table
    // in use. After success, pointers obtained from DigDbEntry earlier are no longer valid.
    DigSample *t = (DigSample *)PlMalloc(sizeof(DigSample) * (size_t)n);
    if (!t)
        return -1;
    for (int i = 0; i < n; i++) {
        DigSampleEmpty(&t[i]);
        snprintf(t[i].name, sizeof t[i].name, "unused");
    }
    PlFree(s_dig.waves);
    s_dig.waves = t;
    s_dig.waveCount = n;
    return 0;
}

int DigDbCount(void) { return s_dig.waveCount; }
const DigSample *DigDbEntry(int i) { return i >= 0 && i < s_dig.waveCount ? &s_dig.waves[i] : nullptr; }
