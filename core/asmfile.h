// The small file layer of the register-convention code: one open file at a time, and the
// whole-file reader FileReadWhole with its size rules, optional byte-sum check and failure
// report, which ends the run with exit code -2. Main thread only. Owns AsmFileState.
#pragma once
#include <cstdint>

#include "platform/plfile.h"

// FileReadWhole mode bits.
enum : uint8_t {
    FRW_EXACT = 0x01,    // the file must be exactly size bytes
    FRW_UPTO = 0x02,     // up to size bytes
    FRW_NOCHECK = 0x04,  // no size check
    FRW_SUM = 0x40,      // byte-sum check against AsmFileState::expectedSum
    FRW_REPORT = 0x80,   // report failures and end the run (exit code -2)
};
// Status bits of the last FileReadWhole.
enum : uint8_t {
    FRW_STATUS_READERR = 0x01,
    FRW_STATUS_TOOBIG = 0x02,
    FRW_STATUS_TOOSMALL = 0x04,
};

struct AsmFileState {
    uint8_t open;          // 1 while a file opened by AsmFileOpen is open
    int32_t handle;        // of the last opened file
    uint32_t byteCount;    // read by the last FileReadWhole
    uint8_t mode;          // of the last FileReadWhole
    uint8_t status;        // FRW_STATUS_ bits of the last FileReadWhole
    uint32_t expectedSum;  // for FRW_SUM; 0 at load
};
extern AsmFileState g_asmFile;
// The name of the last FileReadWhole; large enough for any path the platform resolves.
extern char AsmFileName[PL_PATH_MAX];
// 1 while FileReadWhole runs (the frame-rate meter looks at it).
extern uint8_t FileReadBusy;

// A handle, or -1 when the file cannot be opened or another one is still open (that case
// also counts an internal error).
int AsmFileOpen(const char *name);
int32_t AsmFileSeek(int handle, int32_t position);  // from the start; the new position
int32_t AsmFileRead(int handle, void *buffer, int32_t count);  // bytes read or -1
void AsmFileClose(int handle);
// Logs the text as it stands (severity 0).
void AsmLogText(const char *text);
// Reads up to size bytes from offset into buffer under the mode's size rule. 1 accepted,
// 0 the file cannot be opened, -1 the read failed or the size rule was broken.
int FileReadWhole(const char *name, void *buffer, int32_t size, int32_t offset, uint8_t mode);
