// The set-up of the tests over the network's tables: the packet layer of the network tests
// (net_fixture.h) with an object table and a mission-object block of the test's own
// (NetTablesTest), and for the entity tests the entity tables reset, the fake world and the
// builders of creates from a test peer (NetEntityTest).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/framestate.h"
#include "core/netgamedata.h"
#include "core/viewcore.h"
#include "mission/mission.h"
#include "mission/missionimage.h"
#include "mission/misnobj.h"
#include "net/netentity.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "tests/net/net_fixture.h"
#include "tests/support/world_fake.h"

// An object table and a mission-object block of the test's own over the packet layer's
// fixture, the game data and the link state put back afterwards.
class NetTablesTest : public NetTest {
protected:
    std::vector<uint8_t> table = std::vector<uint8_t>((size_t)OBJECT_TABLE_SLOTS * kMobjSize);
    std::vector<uint8_t> records = std::vector<uint8_t>((size_t)MISSION_OBJECT_RECORDS * MISSION_OBJECT_BYTES);
    uint8_t *savedVars = nullptr;
    NetGameData savedGame{};

    void SetUp() override
    {
        NetTest::SetUp();
        savedVars = MissionObjectVars;
        savedGame = g_netGameData;
        ObjectTableBase = table.data();
        MissionObjectVars = records.data();
        NetLinkState = 0;
    }
    void TearDown() override
    {
        ObjectTableBase = nullptr;
        MissionObjectVars = savedVars;
        g_netGameData = savedGame;
        NetLinkState = 0;
        NetTest::TearDown();
    }
};

class NetEntityTest : public NetTablesTest {
protected:
    void SetUp() override
    {
        NetTablesTest::SetUp();
        StaticObjectListClear();
        SimPaused = 0;
        g_viewCore.viewedObject = nullptr;
        NetEntityTablesReset();
        memset(&NetEntityStats, 0, sizeof NetEntityStats);
        WorldFakeInstall(WorldFakeSettings{});
    }
    void TearDown() override
    {
        WorldFakeRestore();
        NetEntityTablesReset();
        g_viewCore.viewedObject = nullptr;  // the own create may have pointed it into the table
        StaticObjectListClear();
        NetTablesTest::TearDown();
    }

    static MOBJ *Active(int slot, uint32_t type = 0x203)
    {
        MOBJ *obj = SimObjectSlot(slot);
        obj->Flags0 = FLAGS0_ACTIVE;
        obj->type = type;
        obj->ownerRef = (uint16_t)slot;  // each its own group
        return obj;
    }
    // A client of `host`: the host's address is the peer's, this node hosts nothing.
    void ClientOf(const NetAddress &host)
    {
        NetFlowFlags.hosting = 0;
        NetNode.host = host;
    }
    static NetInPacket In(const std::vector<uint8_t> &p, const NetAddress &source)
    {
        return NetInPacket{p.data(), (int)p.size(), source, 0};
    }
    // A create of entity `id` owned by `owner`: an aircraft of type 0x203 unless told.
    static std::vector<uint8_t> Create(NetPeer &from, int32_t id, const NetAddress &owner, uint32_t type = 0x203)
    {
        auto p = from.Build(NetMsgCreateEntity, 283, 0x1000);
        NetPeer::PutAddr(p, MSG_CREATE_OWNER_ADDR, owner);
        NetPeer::Put32(p, MSG_CREATE_TYPE, type);
        NetPeer::Put32(p, MSG_CREATE_TYPE2, 1835009);
        NetPeer::Put32(p, MSG_CREATE_ID, (uint32_t)id);
        memcpy(p.data() + MSG_CREATE_NAME, "Kilo", 4);
        NetPeer::Put32(p, MSG_CREATE_NETREF, (uint32_t)id);
        NetPeer::Put16(p, MSG_CREATE_MISSION_OBJ, 0xFFFF);
        NetPeer::Put32(p, MSG_CREATE_ALT, 50000);
        NetPeer::Put8(p, MSG_CREATE_FLAG0_STATE, 2);
        from.Finish(p);
        return p;
    }
    static void Player(std::vector<uint8_t> &p, NetPeer &from, uint32_t slot)
    {
        NetPeer::Put8(p, MSG_CREATE_IS_PLAYER, 1);
        NetPeer::Put32(p, MSG_CREATE_SLOT, slot);
        from.Finish(p);
    }
    static std::vector<int32_t> Ids()
    {
        std::vector<int32_t> ids;
        for (int i = 0; i < NET_ENTITY_SLOTS; i++)
            if (const NetEntityIndexEntry *e = NetEntityIndexAt(i))
                ids.push_back(e->id);
        return ids;
    }
};
