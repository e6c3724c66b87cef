// Replay recording and playback. Not built yet: nothing is recorded, the feed is empty and
// the replay messages change nothing.
#include "net/netreplay.h"

ReplayViewpointRec ReplayViewpoint;

void ReplayPointersClear(void) {}
void ReplayRecordPacket(const uint8_t *, int) {}
void ReplayApplyRequests(void) {}
int ReplayFeedNext(uint8_t *, int *) { return 0; }
void NetSendPlaybackNotice(void) {}
int NetRecvPlaybackNotice(NetInPacket *) { return 0; }
int NetRecvSimControl(NetInPacket *) { return 0; }
int NetRecvWorldState(NetInPacket *) { return 0; }
