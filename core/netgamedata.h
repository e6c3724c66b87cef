// The 832-byte network game settings block: names, taunts, password, server address, game
// rules and the loadout. The configuration read fills it; the network start and the replay
// file copy it whole, so its layout is fixed. Owns g_netGameData.
#pragma once
#include <cstddef>
#include <cstdint>

// Lays out the network game settings as one flat block without pointers, so a plain byte copy
// carries all of it. Text comes first, then single-byte options, then 32-bit values from offset
// 752 to the end. The compile-time checks below stop the build when a changed field would move the
// ones after it.
enum { NET_TAUNT_COUNT = 10 };

struct NetGameData {
    char playerName[32];
    char serverName[32];
    // Ten slots of 64 bytes fill offsets 64 to 703, so changing the count or the slot length moves
    // the password and everything after it.
    char taunts[NET_TAUNT_COUNT][64];
    char password[8];
    // Raw bytes keep this header independent of the address type; 32 bytes are all the room it
    // has.
    uint8_t serverAddress[32];   // NetAddress, built by the network start
    uint8_t nodeType;            // 1 server, 0 client
    uint8_t gameAccess;
    uint8_t reserved746;
    uint8_t maxPlayers;
    uint8_t teamMode;
    uint8_t endCondition;
    // The six single-byte fields end at 750; these two bytes bring the next 32-bit field to 752, a
    // multiple of 4.
    uint8_t padding750[2];
    int32_t timeLimit;
    int32_t killLimit;
    int32_t vehicle;
    int32_t fuel;
    int32_t gunRounds;
    int32_t aim120;
    int32_t aim9;
    int32_t aim54;
    int32_t agm65;
    int32_t mk82;
    int32_t mk84;
    // Keeps offsets 796 to 803 occupied so that gbu24 stays at 804.
    int32_t reserved796[2];
    int32_t gbu24;
    int32_t flares;
    int32_t chaff;
    int32_t friendFoe;
    int32_t resupplyDelay;
    int32_t maxDeaths;
    int32_t regenerateDelay;
};

// Catches a field added at the end, which the offset checks alone would let through: 752 + 20 * 4
// = 832.
static_assert(sizeof(NetGameData) == 832);
static_assert(offsetof(NetGameData, playerName) == 0);
static_assert(offsetof(NetGameData, serverName) == 32);
static_assert(offsetof(NetGameData, taunts) == 64);
static_assert(offsetof(NetGameData, password) == 704);
static_assert(offsetof(NetGameData, serverAddress) == 712);
static_assert(offsetof(NetGameData, nodeType) == 744);
static_assert(offsetof(NetGameData, gameAccess) == 745);
static_assert(offsetof(NetGameData, reserved746) == 746);
static_assert(offsetof(NetGameData, maxPlayers) == 747);
static_assert(offsetof(NetGameData, teamMode) == 748);
static_assert(offsetof(NetGameData, endCondition) == 749);
static_assert(offsetof(NetGameData, timeLimit) == 752);
static_assert(offsetof(NetGameData, killLimit) == 756);
static_assert(offsetof(NetGameData, vehicle) == 760);
static_assert(offsetof(NetGameData, fuel) == 764);
static_assert(offsetof(NetGameData, gunRounds) == 768);
static_assert(offsetof(NetGameData, aim120) == 772);
static_assert(offsetof(NetGameData, aim9) == 776);
static_assert(offsetof(NetGameData, aim54) == 780);
static_assert(offsetof(NetGameData, agm65) == 784);
static_assert(offsetof(NetGameData, mk82) == 788);
static_assert(offsetof(NetGameData, mk84) == 792);
static_assert(offsetof(NetGameData, reserved796) == 796);
static_assert(offsetof(NetGameData, gbu24) == 804);
static_assert(offsetof(NetGameData, flares) == 808);
static_assert(offsetof(NetGameData, chaff) == 812);
static_assert(offsetof(NetGameData, friendFoe) == 816);
static_assert(offsetof(NetGameData, resupplyDelay) == 820);
static_assert(offsetof(NetGameData, maxDeaths) == 824);
static_assert(offsetof(NetGameData, regenerateDelay) == 828);

extern NetGameData g_netGameData;
