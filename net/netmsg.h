// Multiplayer message set: the message ids, the byte offsets of every body field (from the
// start of the packet; the body starts at 20), the table of the 49 ids with their lengths,
// handlers and the senders they may come from, and the bounded readers through which every
// handler reads a received datagram. Owns NetMessageTable.
#pragma once
#include <cstdint>

#include "platform/plnet.h"

enum NetMsgId : uint8_t {
    NetMsgAck = 1,
    NetMsgChat = 4,
    NetMsgCollision = 5,
    NetMsgCreateEntity = 7,
    NetMsgClientStartData = 9,
    NetMsgEntityUpdate = 11,
    NetMsgEntityStates = 12,
    NetMsgPlayerRoster = 13,
    NetMsgEntityStatus = 14,
    NetMsgEntityCommand = 15,
    NetMsgEntityRemove = 16,
    NetMsgRestartRequest = 20,
    NetMsgRestart = 21,
    NetMsgReset = 23,
    NetMsgStatus = 24,
    NetMsgEntryStatus = 25,
    NetMsgGameAnnounce = 30,
    NetMsgJoinRequest = 31,
    NetMsgPlaybackNotice = 32,
    NetMsgTest = 35,
    NetMsgEntityIdQuery = 36,
    NetMsgObjectState = 37,
    NetMsgMissionObjectQuery = 38,
    NetMsgMissionObjectReply = 39,
    NetMsgMissionObjectState = 40,
    NetMsgPlayerDown = 42,
    NetMsgSimControl = 43,
    NetMsgWorldState = 44,
    NetMsgStatsTable = 45,
    NetMsgTextLine = 46,
    NetMsgRaw47 = 47,
    NetMsgPlayerInfo = 49,
};
enum : int { NET_MSG_FIRST = 1, NET_MSG_LAST = 49 };

// Body fields, by message. Addresses are 32-byte NetAddress records copied as they stand.
enum : int {
    // 1 NetMsgAck, the hand-shake reply form (the echo form is the acknowledged packet itself
    // with the replying node's client id at 116)
    MSG_ACK_SENDER_ADDR = 20,
    MSG_ACK_CLIENT_ADDR = 52,
    MSG_ACK_DEST_ADDR = 84,
    MSG_ACK_CLIENT_ID = 116,
    MSG_ACK_ZERO = 120,          // u16 0
    MSG_ACK_SUBKIND = 122,       // u16
    MSG_ACK_BLOCK_KIND = 124,    // u16 (sub-kind 4098)
    MSG_ACK_BLOCK_INDEX = 126,   // u16
    MSG_ACK_BLOCK_SOURCE = 128,  // u32
    MSG_ACK_TOTAL_SIZE = 136,    // u32
    // 4 NetMsgChat: the chat record from 20
    MSG_CHAT_HOST_ADDR = 20,
    MSG_CHAT_SENDER_ADDR = 52,
    MSG_CHAT_PLAYER_ADDR = 84,
    MSG_CHAT_SENDER_NAME = 116,  // 32 bytes
    MSG_CHAT_DEST_NAME = 148,    // 32 bytes
    MSG_CHAT_SENDER_ID = 180,    // u32 entity id
    MSG_CHAT_TEXT = 184,         // 128 bytes
    // 5 NetMsgCollision
    MSG_COLLISION_ID = 20,
    MSG_COLLISION_OTHER_ID = 24,  // -1 none
    MSG_COLLISION_VALUE = 32,
    MSG_COLLISION_X = 48,
    MSG_COLLISION_ALT = 52,
    MSG_COLLISION_Z = 56,
    MSG_COLLISION_ZONE_X = 60,
    MSG_COLLISION_ZONE_Z = 61,
    // 7 NetMsgCreateEntity
    MSG_CREATE_OWNER_ADDR = 20,
    MSG_CREATE_SENDER_ADDR = 52,
    MSG_CREATE_TYPE = 84,
    MSG_CREATE_TYPE2 = 88,
    MSG_CREATE_ID = 92,
    MSG_CREATE_NAME = 96,         // 32 bytes
    MSG_CREATE_SLOT = 128,
    MSG_CREATE_NETREF = 132,
    MSG_CREATE_SIDE = 136,        // u8
    MSG_CREATE_IS_PLAYER = 137,   // u8
    MSG_CREATE_MISSION_OBJ = 138, // u16, -1 none
    MSG_CREATE_SCRIPT_VALUE = 140,
    MSG_CREATE_GUN = 144,         // u16
    MSG_CREATE_AIM9 = 146,        // u8 each up to 151
    MSG_CREATE_AIM120 = 147,
    MSG_CREATE_AGM65 = 148,
    MSG_CREATE_AIM54 = 149,
    MSG_CREATE_MK82 = 150,
    MSG_CREATE_MK84 = 151,
    MSG_CREATE_PART0_STATE = 153, // u8
    MSG_CREATE_CHAFF = 154,       // u16
    MSG_CREATE_FLARES = 156,      // u16
    MSG_CREATE_STORES = 158,      // ten u32 {u16 code, u16 count}, to 197
    MSG_CREATE_ROLL_RATE = 198,   // u16
    MSG_CREATE_PITCH_RATE = 200,
    MSG_CREATE_THROTTLE = 202,
    MSG_CREATE_THROTTLE_POS = 204,
    MSG_CREATE_YAW_RATE = 206,
    MSG_CREATE_PITCH = 208,
    MSG_CREATE_ROLL = 210,
    MSG_CREATE_HEADING = 212,
    MSG_CREATE_SPEED = 214,
    MSG_CREATE_SINK = 216,
    MSG_CREATE_Z = 218,           // i32
    MSG_CREATE_X = 222,
    MSG_CREATE_ALT = 226,
    MSG_CREATE_VEL_X = 230,
    MSG_CREATE_VEL_Y = 234,
    MSG_CREATE_VEL_Z = 238,
    MSG_CREATE_FUEL = 242,
    MSG_CREATE_PARENT_ID = 246,
    MSG_CREATE_ATTACH_X = 250,
    MSG_CREATE_ATTACH_Y = 254,
    MSG_CREATE_ATTACH_Z = 258,
    MSG_CREATE_ZONE_X = 262,      // u8 each up to 282
    MSG_CREATE_ZONE_Z = 263,
    MSG_CREATE_GEAR = 264,
    MSG_CREATE_GROUP_B = 265,
    MSG_CREATE_GROUP_C = 266,
    MSG_CREATE_GROUP_D = 267,
    MSG_CREATE_ZERO = 268,
    MSG_CREATE_FLAG0_STATE = 269,
    MSG_CREATE_STATUS = 270,
    MSG_CREATE_FLAGS = 271,       // flag bytes 0 to 9
    MSG_CREATE_EJECT = 281,
    MSG_CREATE_IS_ANSWER = 282,
    // 9 NetMsgClientStartData
    MSG_START_HOST_ADDR = 20,
    MSG_START_REPLY_ADDR = 52,
    MSG_START_VALUE = 92,         // u32 1
    // 11 NetMsgEntityUpdate
    MSG_UPDATE_ID = 20,
    MSG_UPDATE_X = 56,
    MSG_UPDATE_ALT = 60,
    MSG_UPDATE_Z = 64,
    MSG_UPDATE_ZONE_X = 68,       // i16
    MSG_UPDATE_ZONE_Z = 70,
    MSG_UPDATE_BITS = 96,
    // 12 NetMsgEntityStates
    MSG_STATES_ID = 20,
    MSG_STATES_TYPE = 24,
    MSG_STATES_BITS = 31,         // u8
    MSG_STATES_VEL_X = 32,
    MSG_STATES_VEL_Y = 36,
    MSG_STATES_VEL_Z = 40,
    MSG_STATES_Z = 44,
    MSG_STATES_X = 48,
    MSG_STATES_ALT = 52,
    MSG_STATES_ZONE_X = 56,       // u8
    MSG_STATES_ZONE_Z = 57,
    MSG_STATES_PITCH = 58,        // u16 each up to 88
    MSG_STATES_ROLL = 60,
    MSG_STATES_HEADING = 62,
    MSG_STATES_PITCH_RATE = 76,
    MSG_STATES_ROLL_RATE = 78,
    MSG_STATES_YAW_RATE = 80,
    MSG_STATES_CMD_ROLL_RATE = 82,
    MSG_STATES_CMD_PITCH_RATE = 84,
    MSG_STATES_THROTTLE = 86,
    MSG_STATES_CMD_YAW_RATE = 88,
    MSG_STATES_FIRE_CODE = 90,    // u8
    MSG_STATES_PARTS = 92,        // 8-byte entries {u8 key, u8, u16 offset, i32 value}
    MSG_STATES_PART_BYTES = 8,
    // 13 NetMsgPlayerRoster
    MSG_ROSTER_ID = 20,
    // 14 NetMsgEntityStatus
    MSG_STATUS14_ID = 20,
    MSG_STATUS14_CODE = 24,       // u8, 3 restart after ejection
    // 15 NetMsgEntityCommand
    MSG_COMMAND_SENDER_ADDR = 20,
    MSG_COMMAND_ID = 52,          // codes 3 and 4: the site's mission-object index
    MSG_COMMAND_NETREF = 56,
    MSG_COMMAND_TARGET = 60,
    MSG_COMMAND_CODE = 76,        // u16
    MSG_COMMAND_VALUE = 78,       // u16
    // 16 NetMsgEntityRemove
    MSG_REMOVE_ID = 20,
    MSG_REMOVE_REASON = 24,
    // 20 NetMsgRestartRequest, 21 NetMsgRestart
    MSG_RESTART_ID = 20,
    // 23 NetMsgReset
    MSG_RESET_SENDER_ADDR = 20,
    MSG_RESET_HOST_ADDR = 52,
    MSG_RESET_ENTITY_ID = 84,     // broadcast chunk
    MSG_RESET_SUBKIND = 88,       // u32
    MSG_RESET_BLOCK_KIND = 92,    // u16
    MSG_RESET_BLOCK_INDEX = 94,   // u16
    MSG_RESET_BLOCK_SOURCE = 96,
    MSG_RESET_TOTAL_SIZE = 100,
    MSG_RESET_BLOCK_SIZE = 104,   // at most 336; the reset: the mission image's size
    MSG_RESET_PLAYER_NAME = 112,  // 32 bytes (client reply)
    MSG_RESET_DATA = 144,         // 336 bytes of block data, or 60 bytes of set-up values
    MSG_RESET_BLOCK_BYTES = 336,
    MSG_RESET_EASY_LANDINGS = 144,  // the rules of the reset, u8 each up to 149
    MSG_RESET_EASY_HITS = 145,
    MSG_RESET_GAME_ACCESS = 146,
    MSG_RESET_MAX_PLAYERS = 147,
    MSG_RESET_TEAM_MODE = 148,
    MSG_RESET_END_CONDITION = 149,
    MSG_RESET_TIME_LIMIT = 152,     // i32 each up to 168
    MSG_RESET_KILL_LIMIT = 156,
    MSG_RESET_RESUPPLY_DELAY = 160,
    MSG_RESET_MAX_DEATHS = 164,
    MSG_RESET_REGENERATE_DELAY = 168,
    MSG_RESET_INVULNERABLE = 174,   // u8 each up to 179
    MSG_RESET_NO_CRASHES = 175,
    MSG_RESET_NO_COLLISION = 176,
    MSG_RESET_NO_DAMAGE = 177,
    MSG_RESET_NO_TURBULENCE = 178,
    MSG_RESET_FLIGHT_STATE = 179,
    // 24 NetMsgStatus
    MSG_STATUS_SENDER_ADDR = 20,
    // 25 NetMsgEntryStatus
    MSG_ENTRY_HOST_ADDR = 20,
    MSG_ENTRY_ENTITY_ID = 52,
    MSG_ENTRY_CODE = 56,          // u8
    // 30 NetMsgGameAnnounce
    MSG_ANNOUNCE_BITS = 24,
    MSG_ANNOUNCE_TIME_OF_DAY = 28,
    MSG_ANNOUNCE_SECONDS_LEFT = 32,
    MSG_ANNOUNCE_HOST_ADDR = 36,
    MSG_ANNOUNCE_NAME = 68,       // 64 bytes, blank-filled
    MSG_ANNOUNCE_PASSWORD = 132,  // 8 bytes
    MSG_ANNOUNCE_GAME_ACCESS = 140,  // u8 each up to 144
    MSG_ANNOUNCE_GAME_ID = 141,
    MSG_ANNOUNCE_MAX_PLAYERS = 142,
    MSG_ANNOUNCE_TEAM_MODE = 143,
    MSG_ANNOUNCE_END_CONDITION = 144,
    MSG_ANNOUNCE_TIME_LIMIT = 148,   // i32 each up to 160
    MSG_ANNOUNCE_KILL_LIMIT = 152,
    MSG_ANNOUNCE_RESUPPLY_DELAY = 156,
    MSG_ANNOUNCE_MAX_DEATHS = 160,
    // 31 NetMsgJoinRequest
    MSG_JOIN_CLIENT_ADDR = 20,
    MSG_JOIN_HOST_ADDR = 52,
    MSG_JOIN_VEHICLE = 84,
    MSG_JOIN_NAME = 88,           // 32 bytes
    // 32 NetMsgPlaybackNotice
    MSG_PLAYBACK_HOST_ADDR = 20,
    MSG_PLAYBACK_VALUE = 56,
    // 35 NetMsgTest
    MSG_TEST_CLIENT_ADDR = 20,
    MSG_TEST_HOST_ADDR = 52,
    MSG_TEST_PROTOCOL = 84,
    MSG_TEST_SEQUENCE_BASE = 88,
    // 36 NetMsgEntityIdQuery
    MSG_QUERY_SENDER_ADDR = 20,
    MSG_QUERY_CLIENT_ID = 52,
    MSG_QUERY_ENTITY_ID = 56,
    MSG_QUERY_REASON = 60,
    // 37 NetMsgObjectState
    MSG_OBJSTATE_ID = 20,
    MSG_OBJSTATE_FUEL = 24,
    MSG_OBJSTATE_GUN = 28,
    MSG_OBJSTATE_PART0 = 32,      // u8 each up to 37
    MSG_OBJSTATE_GEAR = 33,
    MSG_OBJSTATE_GROUP_B = 34,
    MSG_OBJSTATE_GROUP_C = 35,
    MSG_OBJSTATE_GROUP_D = 36,
    MSG_OBJSTATE_FLAG6 = 37,
    // 38 NetMsgMissionObjectQuery (the record's offset in brackets)
    MSG_MOQUERY_HOST_ADDR = 20,
    MSG_MOQUERY_TYPE_VAR = 84,      // (0xC0)
    MSG_MOQUERY_Z = 88,             // (0x14)
    MSG_MOQUERY_X = 92,             // (0x0C)
    MSG_MOQUERY_ALT = 96,           // (0x10)
    MSG_MOQUERY_MODEL_ALT = 100,    // (0x20)
    MSG_MOQUERY_ZONE_X = 106,       // u8 (0x28)
    MSG_MOQUERY_ZONE_Z = 107,       // u8 (0x29)
    MSG_MOQUERY_HEADING = 108,      // (0x17C)
    MSG_MOQUERY_OBJECT_ID = 112,    // u16 (0x2C)
    MSG_MOQUERY_FLAGS = 114,        // u16 (0x50)
    MSG_MOQUERY_INVALID = 116,      // u8 (0x56)
    MSG_MOQUERY_DESTROYED = 117,    // u8 (0x57)
    MSG_MOQUERY_FLAGS_BYTE = 118,   // u8 (0x7E)
    MSG_MOQUERY_SIDE = 120,         // (0xCC)
    MSG_MOQUERY_STORES = 124,       // four u16 (0x150 to 0x156)
    MSG_MOQUERY_VAR184 = 132,       // (0x184)
    // 39 NetMsgMissionObjectReply
    MSG_MOREPLY_CLIENT_ADDR = 20,
    MSG_MOREPLY_HOST_ADDR = 52,
    MSG_MOREPLY_INDEX = 84,
    // 40 NetMsgMissionObjectState
    MSG_MOSTATE_HOST_ADDR = 20,
    MSG_MOSTATE_CLIENT_ADDR = 52,
    MSG_MOSTATE_X = 88,             // (0x0C)
    MSG_MOSTATE_REQ_ALT = 92,       // (0x18)
    MSG_MOSTATE_Z = 96,             // (0x14)
    MSG_MOSTATE_ZONE_X = 100,       // u8 (0x28)
    MSG_MOSTATE_ZONE_Z = 101,       // u8 (0x29)
    MSG_MOSTATE_OBJECT_ID = 102,    // u16 (0x2C)
    MSG_MOSTATE_WORLD_X = 104,      // (0x34)
    MSG_MOSTATE_WORLD_Z = 108,      // (0x38)
    MSG_MOSTATE_FLAGS = 112,        // u16 (0x50)
    MSG_MOSTATE_INVALID = 116,      // u8 (0x56)
    MSG_MOSTATE_DESTROYED = 117,    // u8 (0x57)
    MSG_MOSTATE_FLAGS_BYTE = 118,   // u8 (0x7E)
    MSG_MOSTATE_TYPE_VAR = 120,     // (0xC0)
    MSG_MOSTATE_SIDE = 124,         // (0xCC)
    MSG_MOSTATE_NAME_OFFSET = 128,  // (0xE0)
    MSG_MOSTATE_STORES = 132,       // four u16 (0x150 to 0x156)
    MSG_MOSTATE_HEADING = 140,      // (0x17C)
    MSG_MOSTATE_VAR184 = 144,       // (0x184)
    // 42 NetMsgPlayerDown
    MSG_DOWN_VICTIM_ID = 20,
    MSG_DOWN_KILLER_ID = 24,
    MSG_DOWN_CREDITED_ID = 28,
    MSG_DOWN_CAUSE = 32,            // u8
    MSG_DOWN_DETAIL = 33,           // u8
    // 43 NetMsgSimControl
    MSG_SIMCTL_BITS = 20,
    MSG_SIMCTL_FRAME_TIME = 24,     // f32
    MSG_SIMCTL_FIRST = 28,
    MSG_SIMCTL_SECOND = 32,
    // 44 NetMsgWorldState
    MSG_WORLD_VIEWED_ID = 20,
    MSG_WORLD_WORDS = 24,           // six i32
    MSG_WORLD_BYTES = 48,           // two u8
    MSG_WORLD_HALVES = 50,          // five u16
    MSG_WORLD_STATE_BYTES = 60,     // eight u8
    // 45 NetMsgStatsTable
    MSG_STATS_HOST_ADDR = 20,
    MSG_STATS_SENDER_ADDR = 52,
    MSG_STATS_NAME = 84,            // 32 bytes
    MSG_STATS_SIDE = 116,
    // 46 NetMsgTextLine
    MSG_TEXT_TEXT = 20,             // at most 128 bytes
    MSG_TEXT_LENGTH = 152,
    MSG_TEXT_MAX = 128,
    // 49 NetMsgPlayerInfo
    MSG_INFO_VIEWED_ID = 20,
    MSG_INFO_ANGLE1 = 24,           // u16
    MSG_INFO_ANGLE2 = 26,
    MSG_INFO_VIEW_MODE = 28,
    MSG_INFO_ZERO = 32,
    MSG_INFO_TARGET_TYPE = 34,
    MSG_INFO_POINT = 36,            // three i32
    MSG_INFO_POINT_BYTES = 48,      // two u8
    MSG_INFO_LAUNCHES = 50,         // u16
};

// Sub-kinds and codes the checked edge and the handlers tell apart.
enum : uint32_t {
    ACK_SUB_TEST = 2,
    ACK_SUB_CLIENT_ID = 3,
    ACK_SUB_RESET = 4097,
    ACK_SUB_BLOCK = 4098,
    RESET_SUB_RESET = 4097,
    RESET_SUB_BLOCK = 4098,
    RESET_SUB_CLIENT_REPLY = 4099,
    RESET_SUB_CHUNK = 4100,
    ENTRY_CODE_PAUSE = 1,
    ENTRY_CODE_LEAVING = 2,
    COMMAND_SITE_GUN = 3,
    COMMAND_SITE_SAM = 4,
};

// One received datagram as a handler sees it.
struct NetInPacket {
    const uint8_t *bytes;  // the datagram
    int length;            // its size as received (not the header's length field)
    NetAddress source;     // as the socket reported it; the recorded host's for replayed packets
    uint8_t fromReplay;    // 1 for a packet of the replay feed
};

// Bounded readers: 0 with the field, or 1 (and zero) when the field does not lie wholly
// inside the datagram. Handlers read bodies only through these.
int NetInU8(const NetInPacket *in, int at, uint8_t *out);
int NetInU16(const NetInPacket *in, int at, uint16_t *out);
int NetInI16(const NetInPacket *in, int at, int16_t *out);
int NetInU32(const NetInPacket *in, int at, uint32_t *out);
int NetInI32(const NetInPacket *in, int at, int32_t *out);
int NetInAddr(const NetInPacket *in, int at, NetAddress *out);
int NetInBytes(const NetInPacket *in, int at, void *out, int count);

// A handler takes the packet; non-zero asks the dispatcher to withhold the acknowledgement.
typedef int (*NetHandler)(NetInPacket *in);

// What the dispatcher does with an id.
enum NetMsgKind : uint8_t {
    NET_KIND_HANDLER,    // its handler runs
    NET_KIND_NO_ACTION,  // accepted, nothing done
    NET_KIND_IGNORED,    // a message of the set that receivers ignore
    NET_KIND_NO_HANDLER, // counts an internal error
};

// Who may send an id, as the checked edge applies it on one side (host or not).
enum NetSenderCheck : uint8_t {
    NET_FROM_HOST,          // the host's address as dialled
    NET_FROM_NOT_AT_HOST,   // the host's own messages: never taken from the network at a host
    NET_FROM_OWN_ENTITY,    // the client slot that owns the entity the body names
    NET_FROM_ENTITY_OWNER,  // the owner of the entity the body names
    NET_FROM_PARTICIPANT,   // the host or a used client slot
    NET_FROM_HANDSHAKE,     // any source (at the host, the join's own proof applies)
    NET_FROM_LISTING,       // any source; only the games-list entry of that source changes
    NET_FROM_NOBODY,        // never from the network
    NET_FROM_BY_KIND,       // decided by the body's sub-kind or code
};

struct NetMessageRow {
    const char *name;      // nullptr for the ids that name no message
    uint16_t length;       // the table's length; 0 where it has none
    uint16_t minLength;    // shorter datagrams are dropped before the handler
    uint16_t flags;        // the flags its senders set (the first of the choices)
    NetMsgKind kind;
    NetHandler handler;
    NetSenderCheck atHost;
    NetSenderCheck atClient;
    uint8_t entityAt;      // the entity id the sender check reads, 0 none
};
extern const NetMessageRow NetMessageTable[NET_MSG_LAST + 1];
