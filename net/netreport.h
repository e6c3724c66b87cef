// Entity reports, commands and smoothing: the received reports, updates, collisions,
// commands and object states. Not built yet: they are accepted and change nothing.
#pragma once

#include "net/netmsg.h"

int NetRecvCollision(NetInPacket *in);
int NetRecvEntityUpdate(NetInPacket *in);
int NetRecvEntityQuery(NetInPacket *in);
int NetRecvEntityCommand(NetInPacket *in);
int NetRecvObjectState(NetInPacket *in);
