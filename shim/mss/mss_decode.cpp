// Stream decoders: a RIFF walker that finds "fmt " and "data" and reads PCM from the file as it plays,
// and an MP3 reader over libmpg123 fixed to 16-bit output.
#include "shim/mss/mss_decode.h"

#include <mpg123.h>

#include <cstdio>
#include <cstring>
#include <mutex>

// Turns a WAV or MP3 file into interleaved 16-bit frames that the caller pulls in blocks.
// MssDecoderOpen picks the format from the first twelve bytes, and the kind it stores steers every
// later read and rewind. One record serves both formats: a WAV fills file and the data counters,
// an MP3 fills mh, and the handle not used stays null, so closing releases just the one that is
// set. Each read moves the position on, so playing again needs a rewind first. Nothing here locks,
// so calls on one decoder must not overlap.
struct MssDecoder {
    int kind;  // 0 WAV, 1 MP3
    int rate;
    int channels;
    int bits;  // of the file's samples (WAV); 16 for MP3
    // For a WAV this counts bytes as stored, so 8-bit data counts one byte per sample although
    // reads deliver two.
    int64_t length;
    // WAV
    FILE *file;
    long dataOffset;
    int64_t dataSize;
    // Must stay in step with the position of file: reads work out what is left from it, without
    // asking the file.
    int64_t dataRead;
    // MP3
    mpg123_handle *mh;
};

// Built byte by byte, so neither alignment nor the host's byte order matters.
static uint32_t MssLoad32(const uint8_t *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
static uint16_t MssLoad16(const uint8_t *p) { return (uint16_t)(p[0] | (p[1] << 8)); }

// Owns f only on success; on null the caller still has to close it.
static MssDecoder *MssWavOpen(FILE *f)
{
    if (fseek(f, 0, SEEK_END) != 0)
        return nullptr;
    long fileSize = ftell(f);
    if (fileSize < 12 || fseek(f, 12, SEEK_SET) != 0)
        return nullptr;
    bool haveFmt = false;
    int channels = 0, bits = 0, rate = 0;
    long pos = 12;
    while (pos + 8 <= fileSize) {
        uint8_t h[8];
        if (fseek(f, pos, SEEK_SET) != 0 || fread(h, 1, 8, f) != 8)
            return nullptr;
        uint32_t size = MssLoad32(h + 4);
        long body = pos + 8;
        if (memcmp(h, "fmt ", 4) == 0) {
            uint8_t fmt[16];
            // Only the first 16 bytes are needed; a longer chunk is skipped by its size below.
            if (size < 16 || fread(fmt, 1, 16, f) != 16)
                return nullptr;
            if (MssLoad16(fmt) != 1)  // PCM only
                return nullptr;
            channels = MssLoad16(fmt + 2);
            rate = (int)MssLoad32(fmt + 4);
            bits = MssLoad16(fmt + 14);
            if (channels < 1 || channels > 2 || (bits != 8 && bits != 16) || rate < 1 || rate > 192000)
                return nullptr;
            haveFmt = true;
        } else if (memcmp(h, "data", 4) == 0) {
            // The frame size comes from "fmt ", so data ahead of it cannot be read.
            if (!haveFmt)
                return nullptr;
            MssDecoder *d = new MssDecoder{};
            d->kind = 0;
            d->rate = rate;
            d->channels = channels;
            d->bits = bits;
            d->file = f;
            d->dataOffset = body;
            // A data length past the end of the file plays what is there.
            int64_t avail = (int64_t)fileSize - body;
            d->dataSize = (int64_t)size < avail ? (int64_t)size : avail;
            d->length = d->dataSize;
            // The file now stands at the first data byte, so the first read needs no seek.
            return d;
        }
        // Chunks are padded to even length: a body at 20 with size 5 puts the next header at 26.
        pos = body + (long)size + (long)(size & 1);
    }
    return nullptr;
}

static std::once_flag s_mpgOnce;

static MssDecoder *MssMp3Open(const char *path)
{
    // The library must be initialised before the first handle, even when two threads open streams
    // together.
    std::call_once(s_mpgOnce, [] { mpg123_init(); });
    int err = 0;
    mpg123_handle *mh = mpg123_new(nullptr, &err);
    if (!mh)
        return nullptr;
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Clears the accepted formats, so that only the 16-bit ones added below remain and the output
    // fits int16_t buffers.
    mpg123_format_none(mh);
    const long *rates = nullptr;
    size_t nRates = 0;
    mpg123_rates(&rates, &nRates);
    for (size_t i = 0; i < nRates; i++)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    long rate = 0;
    int channels = 0, enc = 0;
    if (mpg123_open(mh, path) != MPG123_OK || mpg123_getformat(mh, &rate, &channels, &enc) != MPG123_OK ||
        enc != MPG123_ENC_SIGNED_16 || channels < 1 || channels > 2 || rate < 1) {
        mpg123_close(mh);
        mpg123_delete(mh);
        return nullptr;
    }
    MssDecoder *d = new MssDecoder{};
    d->kind = 1;
    d->rate = (int)rate;
    d->channels = channels;
    d->bits = 16;
    d->mh = mh;
    off_t frames = mpg123_length(mh);
    // Frames count once for all channels: 1,152 stereo frames give 1,152 x 2 x 2 = 4,608 bytes.
    d->length = frames > 0 ? (int64_t)frames * channels * 2 : 0;
    return d;
}

MssDecoder *MssDecoderOpen(const char *path)
{
    if (!path)
        return nullptr;
    FILE *f = fopen(path, "rb");
    if (!f)
        return nullptr;
    uint8_t head[12];
    bool riff = fread(head, 1, 12, f) == 12 && memcmp(head, "RIFF", 4) == 0 && memcmp(head + 8, "WAVE", 4) == 0;
    if (riff) {
        MssDecoder *d = MssWavOpen(f);
        // A RIFF file that fails here is not tried as MP3.
        if (!d)
            fclose(f);
        return d;
    }
    // The MP3 reader opens the path itself.
    fclose(f);
    return MssMp3Open(path);
}

void MssDecoderClose(MssDecoder *d)
{
    if (!d)
        return;
    if (d->file)
        fclose(d->file);
    if (d->mh) {
        mpg123_close(d->mh);
        mpg123_delete(d->mh);
    }
    delete d;
}

int MssDecoderRate(const MssDecoder *d) { return d->rate; }
int MssDecoderChannels(const MssDecoder *d) { return d->channels; }
int64_t MssDecoderLength(const MssDecoder *d) { return d->length; }

int MssDecoderRead(MssDecoder *d, int16_t *out, int maxFrames)
{
    if (maxFrames <= 0)
        return 0;
    if (d->kind == 0) {
        int frameBytes = d->channels * d->bits / 8;
        // Whole frames only: with 4-byte frames, 10 bytes left give 2 and the odd tail is never
        // delivered.
        int64_t left = (d->dataSize - d->dataRead) / frameBytes;
        int want = left < maxFrames ? (int)left : maxFrames;
        if (want <= 0)
            return 0;
        uint8_t raw[4096];
        int done = 0;
        while (done < want) {
            // Frames per pass through the buffer: 16-bit stereo takes 4 bytes each, so 1,024.
            int n = (int)(sizeof raw / (size_t)frameBytes);
            if (n > want - done)
                n = want - done;
            size_t got = fread(raw, (size_t)frameBytes, (size_t)n, d->file);
            if (got == 0)
                break;
            int values = (int)got * d->channels;
            int16_t *o = out + done * d->channels;
            for (int i = 0; i < values; i++) {
                // Unsigned 8-bit is centred on 128: 0 becomes -32768, 128 becomes 0 and 255
                // becomes 32512.
                if (d->bits == 8)
                    o[i] = (int16_t)((raw[i] - 128) * 256);
                else
                    o[i] = (int16_t)MssLoad16(raw + 2 * i);
            }
            done += (int)got;
            d->dataRead += (int64_t)got * frameBytes;
            if ((int)got < n)
                break;
        }
        return done;
    }
    size_t bytes = 0;
    size_t want = (size_t)maxFrames * (size_t)d->channels * 2;
    unsigned char *o = (unsigned char *)out;
    while (bytes < want) {
        size_t got = 0;
        int r = mpg123_read(d->mh, o + bytes, want - bytes, &got);
        // Counted before the result is examined, since a call that reports the end or a new format
        // may also have delivered data.
        bytes += got;
        if (r == MPG123_NEW_FORMAT) {
            long rate;
            int ch, enc;
            mpg123_getformat(d->mh, &rate, &ch, &enc);
            if (ch != d->channels)
                break;  // a change of layout mid-file ends the stream here
            continue;
        }
        // The end and an error both stop here; what was gathered is still returned, and 0 comes
        // once nothing more arrives.
        if (r != MPG123_OK)
            break;
    }
    return (int)(bytes / ((size_t)d->channels * 2));
}

int MssDecoderRewind(MssDecoder *d)
{
    if (d->kind == 0) {
        // Counter and file position go back together; resetting just one would make reads stop
        // early or run past the data.
        d->dataRead = 0;
        return fseek(d->file, d->dataOffset, SEEK_SET) == 0 ? 0 : -1;
    }
    // The library returns the offset reached, negative on failure.
    return mpg123_seek(d->mh, 0, SEEK_SET) >= 0 ? 0 : -1;
}
