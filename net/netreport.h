// Entity reports, commands and smoothing: the received reports, updates, collisions,
// commands and object states, and the reports of the objects this node owns. Not built yet:
// they are accepted and change nothing.
#pragma once

#include "net/netmsg.h"

struct MOBJ;

// The reports of an object this node owns, from its step: the state report, when it is due,
// and the object-state message, when its parts or state changed.
void NetObjectCheckRef(MOBJ *obj);
void NetObjectUpdate(MOBJ *obj);
// Moves a remote object's part angles along the angles and steps its last object state gave.
void NetObjectPartsInterpolate(MOBJ *obj);

// Reports a collision or a hit of the object with the other (or null) and its value to the
// network. Not built yet: nothing is sent.
void NetSendCollision(MOBJ *obj, MOBJ *other, int value);
int NetRecvCollision(NetInPacket *in);
int NetRecvEntityUpdate(NetInPacket *in);
int NetRecvEntityQuery(NetInPacket *in);
int NetRecvEntityCommand(NetInPacket *in);
int NetRecvObjectState(NetInPacket *in);
