// Dig sound layer: opens one digital output driver, plays sample descriptors on up to 16
// sample handles with volume, pan and rate, loads WAV files, caches waves played by name in
// buffer slots and plays one music stream. Owns the driver, the handles, the slot table,
// the silence sample and the wave table.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/plarchive.h"
#include "shim/mss/mss.h"

// A sample as the sound manager keeps it. Its bytes stay in the process, so it is a plain
// struct with the fields in their usual order.
struct DigSample {
    int32_t channels;    // 1 mono, 2 stereo
    int32_t bits;        // 8 or 16 bits per sample
    uint32_t rate;       // Hz
    int32_t length;      // bytes of sample data; -1 = no data
    uint32_t reserved;   // 0
    uint32_t playCount;  // raised by every start of this sample
    char name[12];       // file name without folder and extension, upper case, <= 11 characters
    uint8_t *data;       // little-endian PCM (8-bit unsigned), null = none
};

// One slot of the cache of waves played by name.
struct DigBufferSlot {
    uint32_t capacity;   // bytes reserved by DigBufferAlloc; 0 = none
    uint32_t locked;     // non-zero: never reused (nothing sets it)
    int32_t lastResult;  // of the last fill
    uint32_t state;      // 1 after init and after every fill
    char name[260];      // upper-case bare name of the wave held; empty = none
    DigSample sample;    // the wave; its data is the slot's reserved memory
};

// One music stream.
struct DigStream {
    HSTREAM stream;
};

enum : int { DIG_MAX_HANDLES = 16 };

// 1 once the digital driver opened; the simulator start-up clears it before sound start-up.
extern uint32_t DigStarted;

// The value mappings of every play and set call: volume 0..65535 to 0..126, pan
// -32767..32767 to 0..127 (centre 63), rate factor (1/1024 of the sample's rate) to Hz.
int DigMapVolume(int volume);
int DigMapPan(int pan);
int32_t DigMapRate(int factor, uint32_t rate);

int DigDriverDir(const char *folder);
// Always 0; without any driver the layer stays not started.
int DigStart(int rate, int bits, int channels);
int DigInitDrv(int rate, int bits, int channels);
int DigStop(void);

// Handle index 0..15; -1 not started or no data, -5 no free handle.
int DigSamplePlay(DigSample *sample, int loops, int volume, int pan, int rateFactor);
int DigSampleEnd(int handle);
int DigSampleSetVolume(int handle, int volume);
int DigSampleSetRate(int handle, int rateFactor);
int DigSampleFree(DigSample *sample);
// 0, or -3 when the file cannot be loaded or is no whole canonical WAV (no data, length -1).
int DigWavLoad(DigSample *sample, PlArchive *archive, const char *fileName);
// The file name without drive, folder and extension, bounded by outSize; returns out.
char *DigFileNamePart(const char *path, char *out, size_t outSize);
// Sample handles held since DigStart (0 when no driver opened).
int DigHandleCount(void);

int DigBufferInit(int n);
int DigBufferAlloc(int slot, uint32_t capacity);
int DigBufferFree(int slot);
int DigBufferDone(void);
int DigPlayFile(PlArchive *archive, const char *fileName, int loops, int volume, int pan, int rateFactor);
int DigBufferLoad(PlArchive *archive, const char *fileName);
int DigBufferFind(const char *key);
int DigBufferPickVictim(int32_t size);
int DigBufferFill(PlArchive *archive, int slot, const char *fileName);
int DigBufferCount(void);
DigBufferSlot *DigBufferSlotAt(int slot);  // null out of range

DigStream *DigStreamCreate(const char *fileName);
int DigStreamDestroy(DigStream *stream);
int DigStreamStart(DigStream *stream, int loops, int volume, int pan, int rateFactor);
int DigStreamPause(DigStream *stream, int on);
int DigStreamSetVolume(DigStream *stream, int volume);

int DigDbInit(int n);
int DigDbCount(void);
const DigSample *DigDbEntry(int i);  // null out of range
