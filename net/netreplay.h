// Replay recording and playback: the replay memory with its write, read and end positions,
// the recorder the senders feed, the replay file "ZRRUN.DAT" (written and read whole, its
// header checked before a byte is taken), the playback feed of the receive loop, the start and
// stop requests, and the replay messages 32, 43 and 44. Owns the replay memory.
#pragma once
#include <cstddef>
#include <cstdint>

#include "net/netmsg.h"

// The viewpoint of a replay watched from outside: while it is active the displays read the
// recorded altitudes and the simulation takes no end-of-flight decision.
struct ReplayViewpointRec {
    uint8_t active;
    int32_t altitude;           // altitude units above sea level
    int32_t heightAboveGround;  // altitude units above the ground
};
extern ReplayViewpointRec ReplayViewpoint;

// The replay modes of NetFlowFlags.replayMode.
enum : uint8_t {
    REPLAY_OFF = 0,
    REPLAY_RECORDING = 2,
    REPLAY_STOPPED = 3,    // recording stopped: the memory is full or a packet was bad
    REPLAY_REQUESTED = 4,  // the next mission load plays the replay
    REPLAY_PLAYING = 5,
    REPLAY_FINISHED = 6,
};

// The file's layout: offsets from its first byte, little-endian.
enum : uint32_t {
    REPLAY_VERSION = 5,
    REPLAY_HEADER_BYTES = 3244,
    REPLAY_GAME_DATA_AT = 3244,
    REPLAY_GAME_DATA_BYTES = 832,
    REPLAY_IMAGE_AT = 4076,
    RH_VERSION = 0,
    RH_TOTAL = 4,
    RH_CLIENT = 8,
    RH_GAME_ID = 12,
    RH_DATA_AT = 16,
    RH_DATA_SIZE = 20,
    RH_IMAGE_AT = 24,
    RH_IMAGE_SIZE = 28,
    RH_FIRST_PACKET = 32,
    RH_START_TIME = 36,
    // Esc in a recorded flight marks the stream's end: the word 0xFFFF and the byte 0xFC,
    // padded to 4 bytes. No packet starts so (its checksum's third byte is at most 1).
    REPLAY_END_MARK_BYTES = 4,
    REPLAY_END_MARK_ROOM = 0x500,
};
// The replay memory reserved at start-up: at most 16 MiB, stepped down by 100,000 bytes while
// an allocation fails and the size is above 300,000.
enum : uint32_t {
    REPLAY_MEMORY_BYTES = 16u << 20,
    REPLAY_MEMORY_STEP = 100000,
    REPLAY_MEMORY_MIN = 300001,
};
// The name of the replay file, in the current folder.
extern const char ReplayFileName[];

struct ReplayMemoryRec {
    uint8_t *block;      // null when none was reserved
    uint32_t size;
    uint32_t write;      // recording: the offset of the next packet
    uint32_t read;       // playback: the offset of the next recorded packet
    uint32_t end;        // playback: the recorded total size
    uint8_t loaded;      // a file was read and checked
    uint8_t lengthWarned;
    int64_t endMarkAt;   // the offset of the end mark at the write position, or -1
};
extern ReplayMemoryRec ReplayMemory;
// The start and stop requests that message 43 sets and the receive loop applies.
struct ReplayRequestsRec {
    uint8_t start;
    int32_t startAt;
    uint8_t stop;
    int32_t stopAt;     // replay clock tenths
};
extern ReplayRequestsRec ReplayRequests;
// The allocator of the replay memory (tests put a failing one in place).
extern void *(*ReplayAllocFn)(size_t size);

// Start-up: reserves the memory ("successful allocation size = ") or logs
// "insufficient playback memory"; 0 or 1.
int ReplayAllocMemory(void);
// Shut-down: "Freed playback memory".
// void ReplayFreeMemory(void);  (declared in net/netgame.h)
// Clears the replay memory's write, read and end pointers (the screen buffer's start-up).
void ReplayPointersClear(void);
// After a mission was loaded normally: 0 recording, 1 no replay memory (or no room for the
// mission image).
int ReplayStartRecord(void);
// Called for every packet NetXmitAll stamps.
void ReplayRecordPacket(const uint8_t *packet, int length);
// The flow's save at the end of a flight (modes 2 and 3): mode 0 and "ZRRUN.DAT" written.
// void ReplaySave(void);  (declared in net/netgame.h)
// 0 written, 1 when the file could not be written.
int ReplayWriteFile(const char *name);
// The mission loader in mode 4: 0 playing, else 1 (the mission file is loaded instead).
int ReplayLoad(void);
// 0 with the checked file in the replay memory, else 1 after a line naming the file.
int ReplayReadFile(const char *name);
int ReplayStartPlayback(void);
void ReplayModeOff(void);
// Mode 6, the simulation paused and the sounds stopped.
void ReplayPlaybackFinished(void);
// Esc in a recorded flight: the end mark at the write position when 0x500 bytes are left
// (1), else 0.
int ReplayEndMarkWrite(void);
// The protocol value the join hand-shake answers with during playback: the replay's version.
uint32_t ReplayProtocolValue(void);

// Applied first thing by the receive loop: the start and stop requests, and once a second
// while recording the world state (message 44, which only the recording carries).
void ReplayApplyRequests(void);
// During playback: the next recorded packet that is due, copied into `buffer` (at least 480
// bytes) and sent on to the players; 1 with its length, 0 when none is due.
int ReplayFeedNext(uint8_t *buffer, int *length);

// Broadcasts the playback notice of a host that plays a replay.
void NetSendPlaybackNotice(void);
int NetRecvPlaybackNotice(NetInPacket *in);
int NetRecvSimControl(NetInPacket *in);
int NetRecvWorldState(NetInPacket *in);
// Message 43's codes.
enum : uint32_t {
    SIMCTL_START_AT = 0x01,
    SIMCTL_START_IN = 0x02,
    SIMCTL_STOP_AT = 0x04,
    SIMCTL_STOP_IN = 0x08,
    SIMCTL_RESUME = 0x10,
    SIMCTL_PAUSE = 0x20,
};
