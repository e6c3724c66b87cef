// Chat, the shared message line and the games list: their received messages. Not built yet:
// they are accepted and change nothing.
#pragma once

#include "net/netmsg.h"

int NetRecvChat(NetInPacket *in);
int NetRecvGameAnnounce(NetInPacket *in);
int NetRecvTextLine(NetInPacket *in);
// The index of a known-games entry in state 0 (free), -1 when the list has none. Not built
// yet: the list is empty, so entry 0 is free.
int NetKnownGameFindFree(void);
