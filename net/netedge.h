// The checked edge every received packet passes before its handler: the size limits, each
// id's minimum length (NetMessageTable) and the rule of who may send it, taken from the
// datagram's source as the socket reports it (never from an address written in a body).
// A packet that fails is dropped and counted under its rule; the counts are logged once at
// shut-down. Owns the drop counters.
#pragma once
#include <cstdint>

#include "net/netmsg.h"

enum NetEdgeRule : int {
    NET_RULE_LENGTH,        // under 20 bytes, over 480, or under its id's length
    NET_RULE_ID,            // an id outside 1 to 49
    NET_RULE_CHECKSUM,
    NET_RULE_GAME_ID,
    NET_RULE_HOST,          // the host's own messages
    NET_RULE_OWN_ENTITY,    // a client's messages about its own aircraft
    NET_RULE_ENTITY_OWNER,  // reports of an entity by its owner
    NET_RULE_PARTICIPANT,   // messages among the game's nodes
    NET_RULE_HANDSHAKE,     // the join hand-shake at the host
    NET_RULE_LISTING,       // game announcements and other hosts' entry status
    NET_RULE_NOBODY,        // never taken from the network
    NET_RULE_COUNT,
};
extern uint32_t NetEdgeDrops[NET_RULE_COUNT];
// At a client: the drops above whose source was its own host (a legitimate game has none; the
// peers' packets that come before the client knows their sender are the only legitimate drops).
extern uint32_t NetEdgeHostDrops;
const char *NetEdgeRuleName(int rule);
void NetEdgeDropsClear(void);

// Who may send the packet (its size and id already checked): -1 when its source may, else
// the rule that drops it. Replayed packets count as the recorded host's.
int NetEdgeCheckSender(const NetInPacket *in, int id);
// Counts a drop under its rule, with a line at the third network trace level only, so a
// flood cannot fill the log.
void NetEdgeDrop(int rule, const NetInPacket *in);
// One line per rule with its count, and at a client the count of its host's packets among
// them (shut-down).
void NetEdgeLogDrops(void);
