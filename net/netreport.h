// Entity reports, commands and smoothing: the received reports, updates, collisions,
// commands and object states, and the reports of the objects this node owns. Not built yet:
// they are accepted and change nothing.
#pragma once

#include "net/netmsg.h"

struct MOBJ;
struct MissionObjectRecord;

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
// The code and partner of the collision the network reported for the object; the partner is
// a handle of the object table (ThreatHandleOfObject, sim/objtable.h), 0 for none, so a
// partner removed since is found stale. Not built yet: no collision is reported (0).
int NetGetCollisionPartner(MOBJ *obj, uint32_t *partnerHandle);
// Sends the object's entity update now. Not built yet: nothing is sent.
void NetSendEntityUpdate(MOBJ *obj);
int NetRecvEntityUpdate(NetInPacket *in);
// The network host's command fire of a ground defence site to all: the site's record, its
// launch sequence value and the target's entity, code 3 for a gun burst and 4 for a SAM
// launch. Not built yet: nothing is sent.
void NetSendCommandFire3(const MissionObjectRecord *site, const MOBJ *target);
void NetSendCommandFire4(const MissionObjectRecord *site, const MOBJ *target);
int NetRecvEntityQuery(NetInPacket *in);
int NetRecvEntityCommand(NetInPacket *in);
int NetRecvObjectState(NetInPacket *in);
