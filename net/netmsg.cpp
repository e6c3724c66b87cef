// Multiplayer message set: the table of the 49 message ids and the bounded body readers.
#include "net/netmsg.h"

#include <cstring>

#include "net/netchat.h"
#include "net/netentity.h"
#include "net/netjoin.h"
#include "net/netpacket.h"
#include "net/netreplay.h"
#include "net/netreport.h"
#include "net/netslots.h"
#include "net/netstatus.h"

// Shorthands for the rows.
#define NONE nullptr, 0, NET_HEADER_BYTES, 0
// NONE expands inside the braces to the first four members (name, length, minLength, flags), so
// this list depends on the member order of NetMessageRow. Such a row has no table length, but a
// datagram must still hold a whole header.
#define ROW_NO_ACTION {NONE, NET_KIND_NO_ACTION, nullptr, NET_FROM_PARTICIPANT, NET_FROM_PARTICIPANT, 0}
// Differs from the row above only in its kind. Both leave the handler null, so the kind has to be
// looked at before the handler is called. Id 0 is written out in full because its sender checks
// are NET_FROM_NOBODY.
#define ROW_NO_HANDLER {NONE, NET_KIND_NO_HANDLER, nullptr, NET_FROM_PARTICIPANT, NET_FROM_PARTICIPANT, 0}
#define H NET_KIND_HANDLER

// Ids that no peer sends (accepted without action, or counting an internal error) are taken
// only from participants: each is still acknowledged when it claims to be reliable, and a
// 140-byte echo to anyone for a 20-byte datagram would reflect seven times its size.
const NetMessageRow NetMessageTable[NET_MSG_LAST + 1] = {
    /* 0 */ {nullptr, 0, NET_HEADER_BYTES, 0, NET_KIND_NO_HANDLER, nullptr, NET_FROM_NOBODY, NET_FROM_NOBODY, 0},
    /* 1 */ {"NetMsgAck", 140, 140, 0x6000, H, NetRecvAck, NET_FROM_BY_KIND, NET_FROM_HOST, 0},
    /* 2 */ ROW_NO_ACTION,
    /* 3 */ ROW_NO_ACTION,
    /* 4 */ {"NetMsgChat", 312, 312, 0, H, NetRecvChat, NET_FROM_PARTICIPANT, NET_FROM_PARTICIPANT, MSG_CHAT_SENDER_ID},
    /* 5 */ {"NetMsgCollision", 62, 62, 0x1000, H, NetRecvCollision, NET_FROM_OWN_ENTITY, NET_FROM_HOST, MSG_COLLISION_ID},
    /* 6 */ ROW_NO_HANDLER,
    /* 7 */ {"NetMsgCreateEntity", 283, 283, 0x1000, H, NetRecvCreateEntity, NET_FROM_NOT_AT_HOST, NET_FROM_HOST, 0},
    /* 8 */ ROW_NO_ACTION,
    /* 9 */ {"NetMsgClientStartData", 96, 96, 0x4000, H, NetRecvClientStartData, NET_FROM_NOT_AT_HOST, NET_FROM_HOST, 0},
    /* 10 */ ROW_NO_ACTION,
    /* 11 */ {"NetMsgEntityUpdate", 100, 100, 0x1000, H, NetRecvEntityUpdate, NET_FROM_OWN_ENTITY, NET_FROM_HOST, MSG_UPDATE_ID},
    /* 12 */ {"NetMsgEntityStates", 0, 100, 0x1000, H, NetRecvEntityQuery, NET_FROM_ENTITY_OWNER, NET_FROM_ENTITY_OWNER, MSG_STATES_ID},
    /* 13 */ {"NetMsgPlayerRoster", 28, 28, 0, H, NetRecvPlayerRoster, NET_FROM_NOT_AT_HOST, NET_FROM_HOST, 0},
    /* 14 */ {"NetMsgEntityStatus", 38, 38, 0x1000, H, NetRecvEntityStatus, NET_FROM_OWN_ENTITY, NET_FROM_HOST, MSG_STATUS14_ID},
    /* 15 */ {"NetMsgEntityCommand", 96, 96, 0x1000, H, NetRecvEntityCommand, NET_FROM_OWN_ENTITY, NET_FROM_HOST, MSG_COMMAND_ID},
    /* 16 */ {"NetMsgEntityRemove", 28, 28, 0x1000, H, NetRecvEntityRemove, NET_FROM_OWN_ENTITY, NET_FROM_HOST, MSG_REMOVE_ID},
    /* 17 */ ROW_NO_ACTION,
    /* 18 */ ROW_NO_ACTION,
    /* 19 */ ROW_NO_ACTION,
    /* 20 */ {"NetMsgRestartRequest", 24, 24, 0, H, NetRecvRestartRequest, NET_FROM_OWN_ENTITY, NET_FROM_HOST, MSG_RESTART_ID},
    /* 21 */ {"NetMsgRestart", 24, 24, 0x1000, H, NetRecvRestart, NET_FROM_NOT_AT_HOST, NET_FROM_HOST, 0},
    /* 22 */ ROW_NO_ACTION,
    /* 23 */ {"NetMsgReset", 480, 480, 0x4000, H, NetRecvReset, NET_FROM_BY_KIND, NET_FROM_HOST, 0},
    /* 24 */ {"NetMsgStatus", 52, 52, 0, H, NetRecvStatus, NET_FROM_NOT_AT_HOST, NET_FROM_HOST, 0},
    /* 25 */ {"NetMsgEntryStatus", 57, 57, 0, H, NetRecvEntryStatus, NET_FROM_BY_KIND, NET_FROM_BY_KIND, MSG_ENTRY_ENTITY_ID},
    /* 26 */ ROW_NO_HANDLER,
    /* 27 */ ROW_NO_HANDLER,
    /* 28 */ ROW_NO_HANDLER,
    /* 29 */ ROW_NO_HANDLER,
    /* 30 */ {"NetMsgGameAnnounce", 164, 164, 0, H, NetRecvGameAnnounce, NET_FROM_LISTING, NET_FROM_LISTING, 0},
    /* 31 */ {"NetMsgJoinRequest", 120, 120, 0, H, NetRecvJoinRequest, NET_FROM_HANDSHAKE, NET_FROM_HOST, 0},
    /* 32 */ {"NetMsgPlaybackNotice", 60, 60, 0xC000, H, NetRecvPlaybackNotice, NET_FROM_NOT_AT_HOST, NET_FROM_HOST, 0},
    /* 33 */ ROW_NO_HANDLER,
    /* 34 */ ROW_NO_HANDLER,
    /* 35 */ {"NetMsgTest", 92, 92, 0x4000, H, NetRecvTest, NET_FROM_NOT_AT_HOST, NET_FROM_HOST, 0},
    /* 36 */ {"NetMsgEntityIdQuery", 64, 64, 0, H, NetRecvEntityIdQuery, NET_FROM_PARTICIPANT, NET_FROM_PARTICIPANT, 0},
    /* 37 */ {"NetMsgObjectState", 40, 40, 0x1000, H, NetRecvObjectState, NET_FROM_ENTITY_OWNER, NET_FROM_ENTITY_OWNER, MSG_OBJSTATE_ID},
    /* 38 */ {"NetMsgMissionObjectQuery", 136, 136, 0x1000, H, NetRecvMissionObjectQuery, NET_FROM_NOT_AT_HOST, NET_FROM_HOST, 0},
    /* 39 */ {"NetMsgMissionObjectReply", 88, 88, 0, H, NetRecvMissionObjectReply, NET_FROM_PARTICIPANT, NET_FROM_PARTICIPANT, 0},
    /* 40 */ {"NetMsgMissionObjectState", 148, 148, 0, H, NetRecvMissionObjectState, NET_FROM_NOT_AT_HOST, NET_FROM_HOST, 0},
    /* 41 */ ROW_NO_HANDLER,
    /* 42 */ {"NetMsgPlayerDown", 34, 34, 0x1000, H, NetRecvPlayerDown, NET_FROM_OWN_ENTITY, NET_FROM_HOST, MSG_DOWN_VICTIM_ID},
    /* 43 */ {"NetMsgSimControl", 36, 36, 0, H, NetRecvSimControl, NET_FROM_NOBODY, NET_FROM_NOBODY, 0},
    /* 44 */ {"NetMsgWorldState", 68, 68, 0x1000, H, NetRecvWorldState, NET_FROM_NOBODY, NET_FROM_NOBODY, 0},
    /* 45 */ {"NetMsgStatsTable", 120, 120, 0, NET_KIND_IGNORED, nullptr, NET_FROM_PARTICIPANT, NET_FROM_PARTICIPANT, 0},
    /* 46 */ {"NetMsgTextLine", 156, 156, 0, H, NetRecvTextLine, NET_FROM_PARTICIPANT, NET_FROM_PARTICIPANT, 0},
    /* 47 */ {"NetMsgRaw47", 0, NET_HEADER_BYTES, 0, NET_KIND_IGNORED, nullptr, NET_FROM_PARTICIPANT, NET_FROM_PARTICIPANT, 0},
    /* 48 */ ROW_NO_HANDLER,
    /* 49 */ {"NetMsgPlayerInfo", 52, 52, 0, NET_KIND_IGNORED, nullptr, NET_FROM_PARTICIPANT, NET_FROM_PARTICIPANT, 0},
};

#undef NONE
#undef ROW_NO_ACTION
#undef ROW_NO_HANDLER
#undef H

// The one bounds check behind the readers below: each gets its pointer here, directly or through
// another reader, and turns nullptr into its failure result.
static const uint8_t *NetInField(const NetInPacket *in, int at, int width)
{
    // The limit is length - width rather than a test of at + width, which could overflow for a
    // huge offset. With length 140 and width 4, offset 136 passes and 137 fails. A field wider
    // than the datagram gives a negative limit, which no accepted offset can meet. The null tests
    // come first because length is read through the packet.
    if (!in || !in->bytes || at < 0 || width < 0 || in->length < 0 || at > in->length - width)
        return nullptr;
    // Points into the datagram itself, so it lasts only as long as those bytes. With width 0 and
    // an offset equal to the length it is one past the end and must not be read.
    return in->bytes + at;
}

int NetInU8(const NetInPacket *in, int at, uint8_t *out)
{
    // The output is written on failure too, so it must never be null, and a caller that skips the
    // result sees 0 rather than a stale value.
    const uint8_t *p = NetInField(in, at, 1);
    *out = p ? p[0] : 0;
    return p ? 0 : 1;
}

int NetInU16(const NetInPacket *in, int at, uint16_t *out)
{
    const uint8_t *p = NetInField(in, at, 2);
    *out = p ? NetLoad16(p) : 0;
    return p ? 0 : 1;
}

int NetInI16(const NetInPacket *in, int at, int16_t *out)
{
    // Needs no initial value, since NetInU16 writes it on both paths.
    uint16_t v;
    // The signed form reuses the unsigned read and reinterprets its 16 bits: 65535 comes out as
    // -1, the "none" value of some fields. A failed read gives 0, not -1, so only the result tells
    // a missing field from a real zero.
    int r = NetInU16(in, at, &v);
    *out = (int16_t)v;
    return r;
}

int NetInU32(const NetInPacket *in, int at, uint32_t *out)
{
    // Fields need not lie on four-byte boundaries (MSG_CREATE_Z is at 218), so the value is loaded
    // from a byte pointer instead of through a uint32_t pointer.
    const uint8_t *p = NetInField(in, at, 4);
    *out = p ? NetLoad32(p) : 0;
    return p ? 0 : 1;
}

int NetInI32(const NetInPacket *in, int at, int32_t *out)
{
    uint32_t v;
    int r = NetInU32(in, at, &v);
    *out = (int32_t)v;
    return r;
}

// Copies the record as raw bytes, so the size of NetAddress is part of the message layout: the
// offsets 20, 52 and 84 leave 32 bytes for each address. The content is not checked here.
int NetInAddr(const NetInPacket *in, int at, NetAddress *out)
{
    return NetInBytes(in, at, out, (int)sizeof *out);
}

// All or nothing: a field cut short by the end of the datagram is not copied in part. The output
// needs room for count bytes. No terminator is added, so a 32-byte name that fills its field
// arrives without a closing zero.
int NetInBytes(const NetInPacket *in, int at, void *out, int count)
{
    const uint8_t *p = NetInField(in, at, count);
    if (!p) {
        // A negative count also ends up here, refused by NetInField. Cast to size_t, -1 would
        // become the largest size and memset would run far past the buffer, so only a positive
        // count is cleared.
        if (count > 0)
            memset(out, 0, (size_t)count);
        return 1;
    }
    // The count cannot be negative at this point, so the cast keeps its value.
    memcpy(out, p, (size_t)count);
    return 0;
}
