// Replay recording and playback: the recorder the senders feed, the start and stop requests
// and the playback feed of the receive loop, and the replay messages. Not built yet: nothing
// is recorded and nothing is played back.
#pragma once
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

// Clears the replay memory's write, read and end pointers (the screen buffer's start-up).
void ReplayPointersClear(void);
// Called for every packet NetXmitAll stamps.
void ReplayRecordPacket(const uint8_t *packet, int length);
// Applied first thing by the receive loop.
void ReplayApplyRequests(void);
// During playback: the next recorded packet that is due, copied into `buffer` (512 bytes);
// 1 with its length, 0 when none is due.
int ReplayFeedNext(uint8_t *buffer, int *length);

// Broadcasts the playback notice of a host that plays a replay. Not built yet: nothing is sent.
void NetSendPlaybackNotice(void);
int NetRecvPlaybackNotice(NetInPacket *in);
int NetRecvSimControl(NetInPacket *in);
int NetRecvWorldState(NetInPacket *in);
