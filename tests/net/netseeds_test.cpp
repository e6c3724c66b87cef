// The fuzz corpus of the packet dispatcher: one valid packet of every id, as the test host
// sends them (ZR4_UPDATE_SEEDS=1 writes them anew from the test peer).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "net/netmsg.h"
#include "tests/support/netpeer.h"
#include "tests/support/test_support.h"

// Proves that each message id from NET_MSG_FIRST to NET_MSG_LAST has a stored packet that the test
// peer's parser accepts and whose size fits the message table. SeedPath gives the writing and the
// checking loop the same file names. When the environment asks for new seeds, a host peer's
// samples replace the files first, and the checks then read them back in the same run.
static std::string SeedPath(int id)
{
    char name[32];
    // Padded to two digits, so id 7 becomes id07.bin.
    snprintf(name, sizeof name, "id%02d.bin", id);
    return std::string(ZR4_SOURCE_DIR) + "/tests/fuzz/seeds/netdispatch/" + name;
}

TEST(NetSeeds, EveryIdHasAValidPacketInTheFuzzCorpus)
{
    if (getenv("ZR4_UPDATE_SEEDS") && getenv("ZR4_UPDATE_SEEDS")[0] == '1') {
        NetPeer host(NetPeerRole::Host);
        NetAddress hostAddress = NetPeerAddress("127.0.0.1", 30326);
        for (int id = NET_MSG_FIRST; id <= NET_MSG_LAST; id++) {
            std::vector<uint8_t> p = host.Sample((uint8_t)id, hostAddress);
            ASSERT_TRUE(TestWriteFile(SeedPath(id), std::string(p.begin(), p.end())));
        }
    }
    for (int id = NET_MSG_FIRST; id <= NET_MSG_LAST; id++) {
        std::string bytes = TestReadFile(SeedPath(id));
        ASSERT_GE(bytes.size(), 20u) << SeedPath(id);
        NetPeerPacket p = NetPeer::Parse((const uint8_t *)bytes.data(), bytes.size(), NetAddress{});
        EXPECT_EQ(p.id, id);
        EXPECT_TRUE(p.checksumOk) << id;
        EXPECT_EQ(p.version, 5);
        EXPECT_EQ(p.mark, 13);
        EXPECT_EQ((size_t)p.length, bytes.size());
        EXPECT_GE(bytes.size(), (size_t)NetMessageTable[id].minLength) << id;
        EXPECT_LE(bytes.size(), 480u);
    }
}
