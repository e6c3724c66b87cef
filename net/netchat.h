// Chat, the shared message line and the games list: their received messages. Not built yet:
// they are accepted and change nothing.
#pragma once

#include "net/netmsg.h"

int NetRecvChat(NetInPacket *in);
int NetRecvGameAnnounce(NetInPacket *in);
int NetRecvTextLine(NetInPacket *in);
