// Network join: the hand-shake by which a client gets its sequence base, the host's mission
// image and rules, an entity and its entry result. The host answers a join request with one
// unstored test, takes a source as proven only when it acknowledges with a base handed to it,
// and tags its image blocks with a keyed hash of the proven source (never an address of its
// own memory). Owns the client's join progress, the host's join base, its table of recent
// sources and the tag secret.
#pragma once
#include <cstdint>

#include "core/netgamedata.h"
#include "net/netmsg.h"

// The client's side of a join in progress.
struct NetJoinClientRec {
    int8_t entryProgress;    // 0 join requested, 1 test, 2 reset, 3 start data received
    uint16_t lastBlock;      // index + 1 of the latest block taken, 0 before the first
    uint32_t announcedSize;  // the mission image's size as the reset gave it
    uint32_t protocol;       // the host's protocol value
    uint32_t blocksReceived;
};
extern NetJoinClientRec NetJoinClient;

enum : int {
    NET_JOIN_RETRY_MS = 500,
    NET_JOIN_TEST_GAP_MS = 250,     // at most one test a source in this time
    NET_JOIN_BASE_STEP = 4096,
    NET_JOIN_PROOF_MS = 10000,      // how long a handed base proves its source
    NET_JOIN_SOURCES = 32,          // sources remembered
    NET_JOIN_BASES = 4,             // recent bases remembered a source
    NET_JOIN_SLOTS_PER_SOURCE = 2,  // retransmit slots a proven, unadmitted source may hold
    NET_JOIN_SLOTS_ALL = 8,         // and all of them together
    NET_BLOCK_KIND_IMAGE = 1,
    NET_BLOCK_KIND_SECOND = 3,
    NET_JOIN_IMAGE_SLACK = 1000,    // bytes allocated past the announced image size
    NET_JOIN_MIN_IMAGE = 256,
};

// The random words of the tag secret and the bases' low bits (the system's random source; a
// fuzz target puts a fixed one in its place).
extern uint32_t (*NetJoinRandomWord)(void);
// Hosting starts: the join base at 4096, no sources, a fresh tag secret.
void NetJoinHostBegin(void);
// The host's join base (the high bits step by 4096 for each test).
uint32_t NetJoinBase(void);
// The tag the host puts on blocks of `kind` for the source.
uint32_t NetJoinBlockTag(const NetAddress *source, int kind);
// 1 when the source proved itself (see above) within the proof time.
int NetJoinSourceProven(const NetAddress *source);

void NetSendJoinRequest(void);
void NetSendHandshakeAck(const NetAddress *address, int subKind);
void NetSendDataBlockTo(const NetAddress *address, int kind, uint32_t tag, int index, uint32_t total);
// The client's store of one image block; 0 stored, 1 refused.
int NetStoreDataBlock(const uint8_t *data, int kind, int index, int size);
// Host: 0 admitted, 1 entry failed, 2 full.
int NetAddNewPlayer(NetGameData *staging);
// The object slot (1 to 127) of a free multiplayer start for a client of that Friend Foe
// value, -1 when none.
int NetFindFreePlayerObject(int32_t friendFoe);
void NetSendEntryResult(const NetAddress *address, int code);

int NetRecvAck(NetInPacket *in);
int NetRecvClientId(NetInPacket *in);
int NetRecvClientStartData(NetInPacket *in);
int NetRecvReset(NetInPacket *in);
int NetRecvJoinRequest(NetInPacket *in);
int NetRecvTest(NetInPacket *in);
// 1 when `address` belongs to a client the host is admitting now (its entity-id query may
// come before it holds a slot).
int NetJoinIsAdmitting(const NetAddress *address);
