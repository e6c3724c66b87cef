// The checked edge: the rules of who may send each message, applied to the datagram's source,
// and the drop counters.
#include "net/netedge.h"

#include <cstring>

#include "core/debuglog.h"
#include "net/netdispatch.h"
#include "net/netentity.h"
#include "net/netgame.h"
#include "net/netjoin.h"
#include "net/netpacket.h"
#include "net/netslots.h"

uint32_t NetEdgeDrops[NET_RULE_COUNT];
uint32_t NetEdgeHostDrops;

static const char *const kRuleNames[NET_RULE_COUNT] = {
    "length", "id", "checksum", "game id", "host", "own entity", "entity owner",
    "participant", "hand-shake", "listing", "nobody",
};

const char *NetEdgeRuleName(int rule)
{
    return rule >= 0 && rule < NET_RULE_COUNT ? kRuleNames[rule] : "?";
}

void NetEdgeDropsClear(void)
{
    memset(NetEdgeDrops, 0, sizeof NetEdgeDrops);
    NetEdgeHostDrops = 0;
}

static bool FromHost(const NetInPacket *in) { return NetAddrEqual(&NetNode.host, &in->source) != 0; }

static bool FromUsedSlot(const NetInPacket *in)
{
    for (const ClientSlot &s : NetClientSlots)
        if ((s.flags & CLIENT_SLOT_IN_USE) && NetAddrEqual(&s.address, &in->source))
            return true;
    return false;
}

// Where an entity's own packets come from, by the ownership rules: a client's aircraft from
// its slot's address, everything else (the host's aircraft, mission objects, weapons) from
// the host. 1 when the node does not know the entity.
static int EntityOwnerAddress(int32_t id, NetAddress *out)
{
    ClientSlot *slot = nullptr;
    int index = -1;
    if (NetFindClientById(id, &slot, &index) == 0) {
        *out = index == 0 ? NetNode.host : slot->address;
        return 0;
    }
    if (NetEntityIndexFind(id) >= 0) {
        *out = NetNode.host;
        return 0;
    }
    return 1;
}

// At the host: the entity read at `at` is the aircraft of the client slot with the source's
// address.
static bool SourceOwnsEntityAt(const NetInPacket *in, int at)
{
    int32_t id;
    if (NetInI32(in, at, &id) != 0)
        return false;
    ClientSlot *slot = nullptr;
    int index = -1;
    return NetFindClientById(id, &slot, &index) == 0 && index != NetOwnSlotIndex &&
           NetAddrEqual(&slot->address, &in->source);
}

static int CheckOwnEntity(const NetInPacket *in, int id, int at)
{
    if (id == NetMsgCollision) {  // either of the two objects may be the reporter's
        bool own = SourceOwnsEntityAt(in, MSG_COLLISION_ID) || SourceOwnsEntityAt(in, MSG_COLLISION_OTHER_ID);
        return own ? -1 : NET_RULE_OWN_ENTITY;
    }
    if (id == NetMsgEntityCommand) {  // site commands are the host's: no client owns a site
        uint16_t code;
        NetInU16(in, MSG_COMMAND_CODE, &code);
        if (code == COMMAND_SITE_GUN || code == COMMAND_SITE_SAM)
            return NET_RULE_OWN_ENTITY;
    }
    return SourceOwnsEntityAt(in, at) ? -1 : NET_RULE_OWN_ENTITY;
}

// An entity the node does not know cannot be checked against its owner; such a packet goes
// to its handler, whose own handling of unknown ids applies nothing of it.
static int CheckEntityOwner(const NetInPacket *in, int at, int rule)
{
    int32_t id;
    if (NetInI32(in, at, &id) != 0)
        return rule;
    NetAddress owner;
    if (EntityOwnerAddress(id, &owner) != 0)
        return -1;
    return NetAddrEqual(&owner, &in->source) ? -1 : rule;
}

static int CheckParticipant(const NetInPacket *in, int id)
{
    bool ok = FromHost(in) || FromUsedSlot(in) ||
              (id == NetMsgEntityIdQuery && NetJoinIsAdmitting(&in->source));
    if (!ok)
        return NET_RULE_PARTICIPANT;
    if (id == NetMsgChat)  // and the chat names its sender's own entity
        return CheckEntityOwner(in, MSG_CHAT_SENDER_ID, NET_RULE_PARTICIPANT);
    return -1;
}

static int CheckByKind(const NetInPacket *in, int id, bool atHost)
{
    if (id == NetMsgAck) {  // at the host; a client takes every reply from its host
        uint16_t sub;
        NetInU16(in, MSG_ACK_SUBKIND, &sub);
        return sub == ACK_SUB_TEST || sub == ACK_SUB_RESET || sub == ACK_SUB_BLOCK ? -1 : NET_RULE_HOST;
    }
    if (id == NetMsgReset) {
        uint32_t sub;
        NetInU32(in, MSG_RESET_SUBKIND, &sub);
        return sub == RESET_SUB_CLIENT_REPLY ? -1 : NET_RULE_HOST;
    }
    if (id == NetMsgEntryStatus) {
        // From our host it is the host's; from any other node it is a listing, which changes
        // only the games-list entry of its source. At the host, a client's "leaving" names
        // the client's own entity.
        if (!atHost)
            return -1;
        uint8_t code;
        NetInU8(in, MSG_ENTRY_CODE, &code);
        if (code == ENTRY_CODE_LEAVING && FromUsedSlot(in))
            return SourceOwnsEntityAt(in, MSG_ENTRY_ENTITY_ID) ? -1 : NET_RULE_OWN_ENTITY;
        return -1;
    }
    return NET_RULE_NOBODY;
}

int NetEdgeCheckSender(const NetInPacket *in, int id)
{
    if (id < NET_MSG_FIRST || id > NET_MSG_LAST)
        return NET_RULE_ID;
    const NetMessageRow &row = NetMessageTable[id];
    if (in->fromReplay)  // the recorded host's: 43 and 44 are taken from a recording only
        return -1;
    bool atHost = NetFlowFlags.hosting != 0;
    switch (atHost ? row.atHost : row.atClient) {
    case NET_FROM_HOST: return FromHost(in) ? -1 : NET_RULE_HOST;
    case NET_FROM_NOT_AT_HOST: return NET_RULE_HOST;
    case NET_FROM_OWN_ENTITY: return CheckOwnEntity(in, id, row.entityAt);
    case NET_FROM_ENTITY_OWNER: return CheckEntityOwner(in, row.entityAt, NET_RULE_ENTITY_OWNER);
    case NET_FROM_PARTICIPANT: return CheckParticipant(in, id);
    case NET_FROM_HANDSHAKE:
    case NET_FROM_LISTING: return -1;
    case NET_FROM_NOBODY: return NET_RULE_NOBODY;
    case NET_FROM_BY_KIND: return CheckByKind(in, id, atHost);
    }
    return NET_RULE_NOBODY;
}

void NetEdgeDrop(int rule, const NetInPacket *in)
{
    if (rule < 0 || rule >= NET_RULE_COUNT)
        return;
    NetEdgeDrops[rule]++;
    if (in && !NetFlowFlags.hosting && FromHost(in))
        NetEdgeHostDrops++;
    int id = in && in->bytes && in->length >= NET_HEADER_BYTES ? in->bytes[15] : -1;
    uint16_t port = 0;
    if (in)
        port = (uint16_t)((in->source.sockAddr[2] << 8) | in->source.sockAddr[3]);
    SimLog(LOG_NET3, "Dropped packet %i of %i bytes from 0x%x port %u: %s rule\n", id, in ? in->length : 0,
           in ? NetAddrLogValue(&in->source) : 0u, (unsigned)port, kRuleNames[rule]);
}

void NetEdgeLogDrops(void)
{
    for (int r = 0; r < NET_RULE_COUNT; r++) {
        if (r == NET_RULE_HANDSHAKE || r == NET_RULE_LISTING)
            continue;  // any source may send those: they never drop
        SimLogLevel(1, "Network packets dropped under the %s rule: %u\n", kRuleNames[r], NetEdgeDrops[r]);
    }
    if (!NetFlowFlags.hosting)
        SimLogLevel(1, "Network packets of the host dropped: %u\n", NetEdgeHostDrops);
}
