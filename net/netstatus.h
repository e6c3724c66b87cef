// Periodic network tasks and status: the timed tasks of the simulation frame (player info,
// status report, roster, checks, host silence, the host's announcement pass), the host's frame
// service (server list, the slot mirrors' chunk broadcast), the status (24) and entry-status
// (25) messages with the pause they carry, and the receive of a slot chunk. Owns the timers,
// the status bytes and the chunk cursor. NetEntryStatusService, NetSendEntryStatus and
// NetGameReset, which the core calls, are declared in net/netgame.h.
#pragma once
#include <cstdint>

#include "net/netmsg.h"

enum : int32_t {
    NET_PLAYER_INFO_MS = 500,
    NET_STATUS_REPORT_MS = 1000,
    NET_CHECKS_MS = 2000,
    NET_PULSE_MS = 100,
    NET_SERVER_LIST_MS = 100,
    NET_ANNOUNCE_MS = 2000,
    NET_CHUNK_ROUND_MS = 30000,   // every used slot once a round, one chunk a run
    NET_CHUNK_MIN_MS = 1000,
    NET_SLOT_MIRROR_FROM = 24,    // the bytes of a slot a mirror takes: 24 to 403
    NET_SLOT_MIRROR_BYTES = 380,
};
// The entity-state pulse replaces the periodic checks when switched on (a build setting).
constexpr bool kNetEntityStatePulse = false;

// The timers and status bytes. Platform milliseconds unless noted.
struct NetStatusRec {
    uint32_t nextPlayerInfo;
    uint32_t nextStatusReport;
    uint32_t nextChecks;
    uint32_t nextPulse;
    int64_t nextServerList;     // elapsed milliseconds
    int32_t nextChunk;          // simulation milliseconds
    int32_t chunkInterval;      // of the last chunk run
    int32_t chunkCursor;        // the client slot the broadcast takes next
    int32_t usedSlots;          // counted at the start of each round
    int32_t checksCursor;       // the entity index place the periodic pass takes next
    int32_t pulseCursor;
    uint8_t armed;              // the node has been seen running while in a game
    uint8_t lastPaused;         // the paused value the status service saw last
    uint32_t sentLastFrame;     // NetStats.sent at the end of the last frame
    uint32_t sentFrameHighest;  // the most packets sent in one simulation frame
    uint32_t chunksSent;
    uint32_t chunksTaken;       // received chunks that changed a mirrored slot
    uint32_t chunksDropped;     // received chunks refused by a check
};
extern NetStatusRec NetStatus;
// The timers, cursors and status bytes in their start state.
void NetStatusReset(void);

// Once per simulation frame, after the world step.
void NetPeriodicTasks(void);
void NetHostFrameService(void);
// The parts of the periodic tasks, callable on their own.
void NetPeriodicChecks(void);
void NetSendStatusReport(void);
void NetHostAnnounceTick(void);

// Message 24: a host sends it to all, marked (reliable when `changed`); a client sends it
// unmarked to its host.
void NetSendStatus(int changed);
int NetRecvStatus(NetInPacket *in);
int NetRecvEntryStatus(NetInPacket *in);
// Message 49 about the viewed object and 45 about the player of an entity index place; the
// receivers ignore both.
void NetSendPlayerInfo(void);
void NetSendStatsTable(int entry);
// Message 23, sub-kind 4100: one chunk (0 or 1) of a client slot's bytes 24 to 403, to all.
void NetSendDataBlock(int slot, int chunk);
// A slot chunk at a client, from its host (NetRecvReset hands sub-kind 4100 here); 0.
int NetRecvSlotChunk(NetInPacket *in);
