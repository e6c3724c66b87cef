// Entity reports, commands and smoothing: the state reports (12) and object states (37) of
// the objects this node owns, and how the copies on the other nodes are steered toward them;
// the collisions (5), updates (11), commands and events (15) with their receive rules; the
// part interpolation of copies and the clearing of an object's transient network state.
// Every id, offset, slot and count a packet carries is checked against its table before use.
#pragma once
#include <cstdint>

#include "net/netmsg.h"

struct MOBJ;
struct MissionObjectRecord;
struct NetEntityRecord;

// Counters of the report handling (the debug statistics and the tests read them).
struct NetReportStatsRec {
    uint32_t reportsSent;
    uint32_t reportsApplied;
    uint32_t reportsStale;       // an older sequence number than the last accepted one
    uint32_t reportsSameFrame;   // a second report of the entity in one frame
    uint32_t reportsUnknown;     // for an id this node does not know
    uint32_t snaps;              // copies moved to the reported position at once
    uint32_t partsRefused;       // part entries naming no part record of the type's list
    uint32_t commandsRefused;    // commands with a record or slot outside its table
    uint32_t highestInFrame;     // the most reports one entity had in a frame
    int32_t hostInterval;        // the last report interval of entity 1
};
extern NetReportStatsRec NetReportStats;
// One line of the counters, at the end of a run with the network up.
void NetReportLogCounts(void);

// Report codes of the commands (message 15).
enum : int {
    NET_COMMAND_FLARES = 1, NET_COMMAND_CHAFF = 2, NET_COMMAND_SITE_GUN = 3, NET_COMMAND_SITE_SAM = 4,
    NET_COMMAND_EJECT = 5, NET_COMMAND_SEPARATE = 6,
};
// The report's state bits (message 12, byte 31).
enum : uint8_t {
    NET_STATE_GUN = 0x01, NET_STATE_HELD = 0x02, NET_STATE_FLYING = 0x04, NET_STATE_TRAIL = 0x08,
    NET_STATE_PLAYER = 0x10,
};
// The update bits (message 11).
enum : uint32_t { NET_UPDATE_TRAIL = 1, NET_UPDATE_GROUND = 2, NET_UPDATE_GROUND_MARK = 4 };
enum : int {
    NET_REPORT_TICKS = 42,          // sixtieths of a second between two state reports
    NET_STATES_MIN_BYTES = 100,
    NET_PART_AREA_BYTES = 70 * 8,   // the 70 part records of an object
    NET_POSITION_INTERVAL_MIN = 1000,
};

// The reports of an object this node owns, from its step, which decides when each is due:
// the state report (12, at least every 42 ticks or when a command asked for one) and the
// object state (37, when its parts or state changed).
void NetObjectCheckRef(MOBJ *obj);
void NetObjectUpdate(MOBJ *obj);
void NetSendObjectState(MOBJ *obj);
// Moves a copy's parts along the targets and rates its last state report gave; angles the
// short way round, stopping at the target.
void NetPartsInterpolate(MOBJ *obj);
// The received state report applied to the copy (or, in self-check mode, the sender's own
// bookkeeping of what it reported): 0.
int NetEntityConsistencyCheck(const NetInPacket *in, int selfCheck);
int NetRecvEntityQuery(NetInPacket *in);
// The object state applied: fuel and gun rounds within their fields, the part groups switched
// where their state differs, the wheel brakes; an unknown id is ignored.
void NetApplyObjectState(const NetInPacket *in);
int NetRecvObjectState(NetInPacket *in);

// A collision or hit of the object with the other (or null) and its value, to the network.
void NetSendCollision(MOBJ *obj, MOBJ *other, int value);
int NetRecvCollision(NetInPacket *in);
// The code and partner of the collision the network reported for the object; the partner is
// a handle of the object table (ThreatHandleOfObject, sim/objtable.h), 0 for none, so a
// partner removed since is found stale.
int NetGetCollisionPartner(MOBJ *obj, uint32_t *partnerHandle);
// The entity record that keeps an object's (or an id's) collision: 0 found, 1 none.
int NetCollisionRecordOf(const MOBJ *obj, NetEntityRecord **out);
int NetCollisionRecordById(int32_t id, NetEntityRecord **out);

// The object's entity update (message 11: destroyed, position, trail and ground bits).
void NetSendEntityUpdate(MOBJ *obj);
int NetRecvEntityUpdate(NetInPacket *in);

// Commands and events (message 15). A command marks the object for a report at once; the
// ejection seat and separation commands are reliable.
void NetSendEntityCommand(MOBJ *obj, int command);
// The network host's command fire of a ground defence site to all: the site's record, its
// launch sequence value and the target's entity, code 3 for a gun burst and 4 for a SAM launch.
void NetSendCommandFire(const MissionObjectRecord *site, const MOBJ *target, int code);
void NetSendCommandFire3(const MissionObjectRecord *site, const MOBJ *target);
void NetSendCommandFire4(const MissionObjectRecord *site, const MOBJ *target);
// 0, or 1 to withhold the acknowledgement (the entity is not known yet, so a reliable command
// comes again).
int NetRecvEntityCommand(NetInPacket *in);
