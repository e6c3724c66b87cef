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
// The chat's state cleared; the known-games list back to its free entries ("unavailable");
// the host's game announcement (message 30) broadcast; every listed game aged by one pass.
// Not built yet: they do nothing.
void NetChatReset(void);
void NetGameListReset(void);
void NetSendGameAnnounce(void);
void NetAgeGameList(void);
