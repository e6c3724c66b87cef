// Chat, the message line, the known-games list and the name tags: the chat history's scroll,
// the destinations by side and by player, the line editor, the receive rules of 4, 46 and 30,
// the games list's sources, ages and the join by choice, the chat screens' texts and the tags'
// ranges and names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cockpit/keycommand.h"
#include "cockpit/viewcmds.h"
#include "core/flowstate.h"
#include "core/framestate.h"
#include "core/keylatches.h"
#include "core/keystate.h"
#include "core/netgamedata.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/cockpitdraw.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtext.h"
#include "gfx/viewparams.h"
#include "net/netchat.h"
#include "net/netentity.h"
#include "render/worldrender.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "tests/net/net_fixture.h"
#include "tests/support/keyscript.h"

namespace {

std::vector<std::string> s_texts;
void RecordText(int, int, int, const char *text, const uint8_t *)
{
    const int limit = G2dTextState.charLimit ? G2dTextState.charLimit : 127;
    s_texts.emplace_back(text, strnlen(text, (size_t)limit));
}
bool Drawn(const std::string &what)
{
    return std::any_of(s_texts.begin(), s_texts.end(), [&](const std::string &t) { return t.find(what) != std::string::npos; });
}

std::string Posted;
void PostRemote(const char *text, size_t length) { Posted.assign(text, length); }

}  // namespace

// This node hosts (slot 0, entity 1, object 0) with two peers as clients: A (slot 1, entity
// 2, the host's side) and B (slot 2, entity 3, the other side).
class NetChatTest : public NetTest {
protected:
    std::vector<uint8_t> table = std::vector<uint8_t>((size_t)OBJECT_TABLE_SLOTS * kMobjSize);
    NetPeer a{NetPeerRole::Client}, b{NetPeerRole::Client};
    DriverVect savedDriver{};
    NetGameData savedGame{};

    void SetUp() override
    {
        NetTest::SetUp();
        savedDriver = g_driverVect;
        savedGame = g_netGameData;
        g_driverVect = g_driverNoopSet;
        g_driverVect.G2dTextDraw = RecordText;
        G2dTextState.Draw2dViaDriver = 1;
        G2dTextState.textRowTop = 0;
        G2dTextState.textRowBottom = 10000;
        ObjectTableBase = table.data();
        static const NetChatHooks hooks = {PostRemote, nullptr};
        NetChatHooksInstall(&hooks);
        Posted.clear();
        s_texts.clear();
        NetLinkState = 0;

        NetFlowFlags.hosting = 1;
        NetNode.host = NetNode.own;
        NetEntityTablesReset();
        NetGameListReset();
        NetChatReset();
        NetOwnSlotIndex = 0;
        memset(NetNameEntryField, 0, sizeof NetNameEntryField);
        memcpy(NetNameEntryField, "Host", 4);
        a.entityId = 2;
        b.entityId = 3;
        ASSERT_EQ(NetEntityAllocate(0, &NetNode.own, "Host"), 0);
        ASSERT_EQ(NetEntityAllocate(0, &a.Address(), "Alpha Leader"), 1);
        ASSERT_EQ(NetEntityAllocate(0, &b.Address(), "Bravo"), 2);
        for (int i = 0; i < 3; i++) {
            MOBJ *obj = SimObjectSlot(i);
            obj->Flags0 = FLAGS0_ACTIVE | (i == 2 ? FLAGS0_SIDE : 0);
            obj->type = 0x203;
        }
        ASSERT_EQ(NetClientSlotAllocate(1, 0, &NetNode.own, "Host"), 0);
        ASSERT_EQ(NetClientSlotAllocate(2, 1, &a.Address(), "Alpha Leader"), 1);
        ASSERT_EQ(NetClientSlotAllocate(3, 2, &b.Address(), "Bravo"), 2);
        NetClientSlots[2].flags &= ~CLIENT_SLOT_SIDE;  // a new slot starts on the side with the bit
        NetEntityOwnLocal(0, SimObjectSlot(0));
        NetEntityBindRemote(1, SimObjectSlot(1));
        NetEntityBindRemote(2, SimObjectSlot(2));
    }
    void TearDown() override
    {
        NetChatHooksInstall(nullptr);
        NetChatReset();
        NetChatLinesReset();
        NetGameListReset();
        // The entities are bound to this fixture's object table: none may outlive it.
        NetEntityTablesReset();
        NetClearClientSlots();
        ObjectTableBase = nullptr;
        g_driverVect = savedDriver;
        g_netGameData = savedGame;
        G2dTextState.Draw2dViaDriver = 0;
        NetLinkState = 0;
        SimPaused = 0;
        NetTest::TearDown();
    }

    // A key press as the keyboard frame leaves it for the chat.
    static void Key(uint8_t code)
    {
        KeyFrame.lastKey = code;
        NetChatFrame();
    }
    static void Type(const char *text)
    {
        for (const char *c = text; *c; c++)
            for (int k = 1; k < 0x80; k++)
                if (ScanCodeCharTable[k] == *c) {
                    Key((uint8_t)k);
                    break;
                }
    }
    static std::string Input() { return std::string(NetChat.input, NET_CHAT_INPUT_CHARS); }
    static std::string Trimmed(std::string s)
    {
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
};

// ---- Chat lines and destinations -------------------------------------------------------------

TEST_F(NetChatTest, TheThirtyThirdMessageScrollsTheOldestOutAndShowsTheSendersName)
{
    for (int i = 1; i <= 33; i++) {
        std::vector<uint8_t> p = a.Sample(NetMsgChat, NetNode.host);
        std::string text = "message " + std::to_string(i);
        memset(&p[MSG_CHAT_TEXT], 0, NET_CHAT_TEXT_BYTES);
        memcpy(&p[MSG_CHAT_TEXT], text.data(), text.size());
        a.Finish(p);
        Deliver(a, p);
    }
    EXPECT_EQ(Trimmed(NetChat.lines[0].text), "Alpha Lead: message 2");
    EXPECT_EQ(Trimmed(NetChat.lines[NET_CHAT_LINES - 1].text), "Alpha Lead: message 33");
    EXPECT_EQ(std::string(NetChat.lines[5].text).substr(NET_CHAT_TEXT_COLUMN, 9), "message 7");
    // The view follows the newest line.
    EXPECT_EQ(NetChat.viewTop, NET_CHAT_LINES - NetChatVisibleLines());
    EXPECT_TRUE(NetChatLinesShown());
}

// Page Up and Page Down (keypad 9 and 3) page the chat lines while they show: a message that
// shows them holds the look keys off through the lines' last second, a page step then holds
// them on for its own time, and once the lines are gone the keys turn the view again.
TEST_F(NetChatTest, ShownLinesHoldTheLookKeysOffUntilTheyAreGone)
{
    for (int i = 0; i < 6; i++) {
        std::vector<uint8_t> p = a.Sample(NetMsgChat, NetNode.host);
        memset(&p[MSG_CHAT_TEXT], 0, NET_CHAT_TEXT_BYTES);
        memcpy(&p[MSG_CHAT_TEXT], "check six", 9);
        a.Finish(p);
        Deliver(a, p);
    }
    ASSERT_TRUE(NetChatLinesShown());
    CameraSelectors.outsideView = 0;
    g_viewState.lookDirection = 0;
    auto look = [](uint8_t key) {
        KeyCommand(key);
        KeyCommand((uint8_t)(key | 0x80));
        return g_viewState.lookDirection;
    };
    EXPECT_EQ(look(0x49), 0);
    EXPECT_EQ(look(0x51), 0);
    SimClock.realSeconds = NetChat.displayDeadline;  // the lines' last second
    ASSERT_TRUE(NetChatLinesShown());
    EXPECT_EQ(look(0x49), 0);
    const int top = NetChat.viewTop;
    KeyFrame.lastKey = 0x49;  // a page up in that second
    NetChatFrame();
    ASSERT_EQ(NetChat.viewTop, top - 1);
    SimClock.realSeconds++;
    ASSERT_TRUE(NetChatLinesShown());
    EXPECT_EQ(look(0x49), 0);
    SimClock.realSeconds = NetChat.displayDeadline + 1;
    ASSERT_FALSE(NetChatLinesShown());
    EXPECT_EQ(look(0x49), 11);
    g_viewState.lookDirection = 0;
}

TEST_F(NetChatTest, ADestinationByMenuReachesOnlyItsSideOrItsPlayer)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> keys;  // after Ctrl+M
        bool toA, toB;
        const char *dest;
    };
    const Case cases[] = {
        {"friendlies", {0x04}, true, false, "ALL FRIENDLIES"},
        {"hostiles", {0x05}, false, true, "ALL HOSTILES"},
        {"player 3 (Bravo)", {0x02, 0x04}, false, true, "Bravo"},
        {"everyone", {0x03}, true, true, "ALL"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NetLoadTaunts();
        EXPECT_EQ(ChatMode, CHAT_DESTINATION);
        for (uint8_t k : c.keys)
            Key(k);
        EXPECT_EQ(ChatMode, CHAT_CANNED);
        EXPECT_STREQ(NetChat.destName, c.dest);
        Key(0x0B);  // 0: type a new one
        EXPECT_EQ(ChatMode, CHAT_TYPING);
        EXPECT_EQ(NetFlowFlags.chatEntryOpen, 1);
        Type("HI");
        Key(0x1C);
        EXPECT_EQ(ChatMode, CHAT_IDLE);
        EXPECT_EQ(NetFlowFlags.chatEntryOpen, 0);
        std::vector<NetPeerPacket> atA = a.ReceiveAll(50), atB = b.ReceiveAll(20);
        ASSERT_EQ(atA.size(), c.toA ? 1u : 0u);
        ASSERT_EQ(atB.size(), c.toB ? 1u : 0u);
        const NetPeerPacket &got = c.toA ? atA[0] : atB[0];
        EXPECT_EQ(got.id, NetMsgChat);
        EXPECT_TRUE(got.checksumOk);
        EXPECT_EQ(got.U32(MSG_CHAT_SENDER_ID), 1u);
        EXPECT_EQ(std::string((const char *)&got.bytes[MSG_CHAT_TEXT], 2), "HI");
        EXPECT_EQ(std::string((const char *)&got.bytes[MSG_CHAT_SENDER_NAME]), "Host");
        // The sender sees its own line.
        EXPECT_NE(std::string(NetChat.lines[0].text).find("Host: "), std::string::npos);
        NetChatLinesReset();
    }
}

TEST_F(NetChatTest, TheCannedMessagesComeFromTheTauntsAndKOpensTheLineToEveryone)
{
    memset(g_netGameData.taunts, 0, sizeof g_netGameData.taunts);
    snprintf(g_netGameData.taunts[2], sizeof g_netGameData.taunts[2], "Splash one!");
    NetLoadTaunts();
    Key(0x04);   // friendlies
    Key(0x04);   // canned 3
    EXPECT_EQ(Trimmed(Input()), "Splash one!");
    EXPECT_EQ(NetChat.cursor, 11);
    Key(0x01);   // Esc closes the line
    EXPECT_EQ(ChatMode, CHAT_IDLE);
    // K resets the destination to everyone; the frame opens the line for typing.
    NetFlowFlags.networkGame = 1;
    NetChatReset();
    NetChatOpenLine();
    EXPECT_EQ(ChatMode, CHAT_OPENING);
    Key(0);
    EXPECT_EQ(ChatMode, CHAT_TYPING);
    EXPECT_STREQ(NetChat.destName, "ALL");
    EXPECT_EQ(Trimmed(Input()), "");
    EXPECT_EQ(NetFlowFlags.chatState, CHAT_TYPING);
}

TEST_F(NetChatTest, AClientWithoutItsHostsSlotStillReachesTheHost)
{
    // This node as the client of slot 1, its host A in no slot yet.
    NetFlowFlags.hosting = 0;
    NetFlowFlags.client = 1;
    NetNode.host = a.Address();
    NetClientSlots[1].flags = 0;
    NetChatOpenLine();
    Key(0);
    Type("OK");
    Key(0x1C);
    std::vector<NetPeerPacket> atA = a.ReceiveAll(50), atB = b.ReceiveAll(20);
    ASSERT_EQ(atA.size(), 1u);
    EXPECT_EQ(atA[0].id, NetMsgChat);
    EXPECT_EQ(atB.size(), 1u);  // B holds a slot: reached directly
}

// ---- The line editor -------------------------------------------------------------------------

TEST_F(NetChatTest, TheLineEditorInsertsOverwritesDeletesMovesAndNeverGrowsPast64)
{
    NetChatOpenLine();
    Key(0);
    Type("ACE");
    Key(0x47);  // Home
    Type("X");
    EXPECT_EQ(Trimmed(Input()), "XACE");
    Key(0x52);  // Insert: overwrite
    Type("Y");
    EXPECT_EQ(Trimmed(Input()), "XYCE");
    Key(0x52);
    Key(0x4F);  // End
    EXPECT_EQ(NetChat.cursor, 4);
    Key(0x0E);  // Backspace
    EXPECT_EQ(Trimmed(Input()), "XYC");
    Key(0x47);
    Key(0x53);  // Delete
    EXPECT_EQ(Trimmed(Input()), "YC");
    Key(0x4D);  // Right
    KeyModifierLatches.shiftLeft = 1;
    Key(0x02);  // Shift+1
    KeyModifierLatches.shiftLeft = 0;
    EXPECT_EQ(Trimmed(Input()), "Y!C");
    Key(0x4B);  // Left
    Key(0x4B);
    EXPECT_EQ(NetChat.cursor, 0);
    Key(0x4B);
    EXPECT_EQ(NetChat.cursor, 0);
    // Full: an insert that would push a character off the end is refused; overwrite at the
    // end stops there.
    for (int i = 0; i < 80; i++)
        Key(0x1E);
    EXPECT_EQ(Input().size(), 64u);
    EXPECT_EQ(Trimmed(Input()), std::string(61, 'A') + "Y!C");
    Key(0x4F);
    Key(0x52);
    for (int i = 0; i < 5; i++)
        Key(0x30);
    EXPECT_EQ(Trimmed(Input()), std::string(61, 'A') + "Y!C");
    EXPECT_EQ(NetChat.cursor, 64);
    EXPECT_EQ(NetChat.input[NET_CHAT_INPUT_CHARS], 0);
}

// ---- Receive rules ---------------------------------------------------------------------------

TEST_F(NetChatTest, AChatNamingAnotherPlayersEntityChangesNothing)
{
    std::vector<uint8_t> p = a.Sample(NetMsgChat, NetNode.host);
    NetPeer::Put32(p, MSG_CHAT_SENDER_ID, 3);  // Bravo's
    a.Finish(p);
    Deliver(a, p);
    EXPECT_FALSE(NetChat.lines[0].used);
    EXPECT_EQ(NetEdgeDrops[NET_RULE_PARTICIPANT], 1u);
    // An unknown entity is dropped by the handler with an internal error.
    const uint32_t errors = DebugInternalErrors();
    p = a.Sample(NetMsgChat, NetNode.host);
    NetPeer::Put32(p, MSG_CHAT_SENDER_ID, 44);
    a.Finish(p);
    Deliver(a, p);
    EXPECT_FALSE(NetChat.lines[0].used);
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
}

TEST_F(NetChatTest, AMessageLineIsCutAt80WhateverItsLengthField)
{
    std::vector<uint8_t> p = a.Sample(NetMsgTextLine, NetNode.host);
    for (int i = 0; i < MSG_TEXT_MAX; i++)
        p[MSG_TEXT_TEXT + i] = (uint8_t)('A' + i % 26);
    NetPeer::Put32(p, MSG_TEXT_LENGTH, 0xFFFFFFFFu);
    a.Finish(p);
    Deliver(a, p);
    ASSERT_EQ(Posted.size(), 80u);
    EXPECT_EQ(Posted.substr(0, 3), "ABC");
    // From outside the game nothing is taken.
    Posted.clear();
    NetPeer stranger(NetPeerRole::Client);
    p = stranger.Sample(NetMsgTextLine, NetNode.host);
    stranger.Finish(p);
    Deliver(stranger, p);
    EXPECT_TRUE(Posted.empty());
}

TEST_F(NetChatTest, ALocalLineGoesToThePlayersUnlessBlankOrNoName)
{
    NetSendTextLine("NO NAME");
    NetSendTextLine("   ");
    NetSendTextLine("BANDIT 1 destroyed");
    std::vector<NetPeerPacket> atA = a.ReceiveAll(50);
    ASSERT_EQ(atA.size(), 1u);
    EXPECT_EQ(atA[0].id, NetMsgTextLine);
    EXPECT_EQ(atA[0].U32(MSG_TEXT_LENGTH), 18u);
    EXPECT_EQ(std::string((const char *)&atA[0].bytes[MSG_TEXT_TEXT]), "BANDIT 1 destroyed");
}

// ---- Known games -----------------------------------------------------------------------------

TEST_F(NetChatTest, AnAnnouncementChangesOnlyTheEntryOfItsSource)
{
    NetFlowFlags.hosting = 0;
    NetFlowFlags.client = 1;
    NetNode.host = a.Address();
    std::vector<uint8_t> p = a.Sample(NetMsgGameAnnounce, NetNode.host);
    NetPeer::Put32(p, MSG_ANNOUNCE_TIME_OF_DAY, 3600 * 14);
    NetPeer::Put32(p, MSG_ANNOUNCE_BITS, ANNOUNCE_HOSTING | ANNOUNCE_PAUSED);
    a.Finish(p);
    Deliver(a, p);
    EXPECT_EQ(NetKnownGames[0].state, KNOWN_GAME_LISTED);
    EXPECT_EQ(std::string(NetKnownGames[0].line), "Peer game     - in progress");
    EXPECT_EQ(SimClock.timeOfDayUs, 3600.0 * 14 * 1e6);
    EXPECT_EQ(SimPaused, 1);
    // Bits 0 naming A's address but sent by B: nothing of A's entry or our clock changes.
    p = b.Sample(NetMsgGameAnnounce, a.Address());
    NetPeer::Put32(p, MSG_ANNOUNCE_BITS, 0);
    b.Finish(p);
    Deliver(b, p);
    EXPECT_EQ(NetKnownGames[0].state, KNOWN_GAME_LISTED);
    EXPECT_EQ(NetLinkState, 0);
    // From A itself it removes the entry, and A is our host: link state 13.
    p = a.Sample(NetMsgGameAnnounce, a.Address());
    NetPeer::Put32(p, MSG_ANNOUNCE_BITS, 0);
    a.Finish(p);
    Deliver(a, p);
    EXPECT_EQ(NetKnownGames[0].state, KNOWN_GAME_FREE);
    EXPECT_STREQ(NetKnownGames[0].name, "unavailable");
    EXPECT_EQ(NetLinkState, 13);
}

TEST_F(NetChatTest, TheThirdGameOnTheScreenIsTheOneJoinedAndStaleGamesAreDropped)
{
    NetFlowFlags.hosting = 0;
    NetFlowFlags.client = 1;
    NetPeer c(NetPeerRole::Host), d(NetPeerRole::Host), e(NetPeerRole::Host);
    NetPeer *hosts[3] = {&c, &d, &e};
    for (NetPeer *h : hosts) {
        std::vector<uint8_t> p = h->Sample(NetMsgGameAnnounce, h->Address());
        h->Finish(p);
        Deliver(*h, p);
    }
    NetChat.gamesScreen = 1;
    NetGamesScreenDraw();
    EXPECT_TRUE(Drawn("GAMES IN PROGRESS:"));
    EXPECT_TRUE(Drawn(" 3: Peer game"));
    EXPECT_TRUE(Drawn(" 4: unavailable"));
    Key(0x04);  // 3
    std::optional<NetPeerPacket> join = e.Receive(500);
    ASSERT_TRUE(join.has_value());
    EXPECT_EQ(join->id, NetMsgJoinRequest);
    EXPECT_TRUE(NetAddrEqual(&NetNode.host, &e.Address()));
    EXPECT_TRUE(c.ReceiveAll(20).empty());
    // Aging: d keeps announcing, the others go quiet and are gone after more than 10 passes.
    for (int pass = 0; pass < 11; pass++) {
        std::vector<uint8_t> p = d.Sample(NetMsgGameAnnounce, d.Address());
        d.Finish(p);
        Deliver(d, p);
        NetAgeGameList();
        EXPECT_EQ(NetKnownGames[0].state, pass < 10 ? KNOWN_GAME_LISTED : KNOWN_GAME_FREE) << pass;
    }
    EXPECT_EQ(NetKnownGames[1].state, KNOWN_GAME_LISTED);
    EXPECT_EQ(NetLinkState, 13);  // e, our host now, went quiet
}

TEST_F(NetChatTest, TheHostsAnnouncementCarriesNoPasswordAndListsItsOwnGame)
{
    memcpy(g_netGameData.password, "secret", 6);
    snprintf(g_netGameData.serverName, sizeof g_netGameData.serverName, "Bay Area Furball");
    NetNode.gameId = 0;
    struct Case {
        uint8_t hosting;
        int8_t paused;
        uint32_t bits;
    };
    for (const Case &c : {Case{1, 0, 1}, Case{1, 1, 5}, Case{0, 0, 0}}) {
        NetFlowFlags.hosting = c.hosting;
        SimPaused = c.paused;
        uint8_t p[NET_ANNOUNCE_MSG_BYTES];
        NetPacketBegin(p, sizeof p, 0);
        NetGameAnnounceBuild(p);
        EXPECT_EQ(NetLoad32(p + MSG_ANNOUNCE_BITS), c.bits);
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(p[MSG_ANNOUNCE_PASSWORD + i], 0);
        NetAddress host;
        memcpy(&host, p + MSG_ANNOUNCE_HOST_ADDR, sizeof host);
        EXPECT_TRUE(NetAddrEqual(&host, &NetNode.own));
        EXPECT_EQ(std::string((const char *)p + MSG_ANNOUNCE_NAME, 17), "Bay Area Furball ");
    }
    SimPaused = 0;
    NetFlowFlags.hosting = 1;
    NetSendGameAnnounce();
    EXPECT_EQ(NetKnownGames[0].state, KNOWN_GAME_LISTED);
    EXPECT_EQ(std::string(NetKnownGames[0].name, 16), "Bay Area Furball");
    EXPECT_EQ(NetKnownGameFindFree(), 1);
    // Refreshed, not listed twice.
    NetSendGameAnnounce();
    EXPECT_EQ(NetKnownGameFindFree(), 1);
}

// ---- Screens and tags ------------------------------------------------------------------------

TEST_F(NetChatTest, TheChatScreensShowTheirTexts)
{
    struct Case {
        std::vector<uint8_t> keys;  // after Ctrl+M
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {{}, {"SEND A MESSAGE TO...", " [1] ANOTHER PLAYER", " [2] EVERYONE", " [3] FRIENDLIES", " [4] HOSTILES", " [Esc]"}},
        {{0x02}, {"          SEND MESSAGE TO...", " [2]  2 Alpha Leader", " [Esc] SEND A MESSAGE TO..."}},
        {{0x03}, {" Send to ALL", " [0] << TYPE IN A MESSAGE >>"}},
        {{0x03, 0x0B}, {" [Enter] Sends to ALL", " [K] returns here", " [Esc] to menu"}},
        {{0x04, 0x0B}, {" [Enter] Sends to ALL FRIENDLIES", " [Alt+K] returns here"}},
    };
    for (const Case &c : cases) {
        NetLoadTaunts();
        for (uint8_t k : c.keys)
            Key(k);
        s_texts.clear();
        NetChatScreenDraw();
        for (const std::string &t : c.texts)
            EXPECT_TRUE(Drawn(t)) << t;
        NetChatReset();
    }
}

TEST_F(NetChatTest, TagsShowWithinTheirSidesRangesAndABlankNameIsAnonymous)
{
    // The viewer (object 0) looks north along +z from the origin, outside.
    memset(&g_viewCore, 0, sizeof g_viewCore);
    g_viewCore.viewedObject = SimObjectSlot(0);
    g_viewCore.viewMatrix[0] = g_viewCore.viewMatrix[4] = g_viewCore.viewMatrix[8] = 16384;
    g_eastWestScale.scale = 65536;
    ViewParams savedView = g_viewParams;
    g_viewParams.width = 800;
    g_viewParams.height = 600;
    g_viewParams.left = 0;
    g_viewParams.right = 800;
    g_viewParams.top = 0;
    g_viewParams.bottom = 600;
    g_viewParams.aspect = 0x10000 * 3 / 4;
    g_viewParams.eyeGlobalX = 0;
    g_viewParams.eyeGlobalZ = 0;
    CameraSelectors.outsideView = 1;
    MOBJ *me = SimObjectSlot(0), *friendly = SimObjectSlot(1), *hostile = SimObjectSlot(2);
    me->worldX = me->worldZ = me->worldAltitude = 0;
    struct Case {
        MOBJ *obj;
        int32_t miles;  // north, in units of 3790
        bool shown;
    };
    const Case cases[] = {
        {hostile, 49, true}, {hostile, 51, false}, {friendly, 99, true}, {friendly, 101, false},
    };
    for (const Case &c : cases) {
        c.obj->worldX = 0;
        c.obj->worldAltitude = 0;
        c.obj->worldZ = c.miles * 3790;
        s_texts.clear();
        EXPECT_EQ(NetDrawPlayerTag(c.obj, "  Viper  1  ", 1), 0);
        EXPECT_EQ(Drawn("Viper"), c.shown) << c.miles;
    }
    // The viewed aircraft itself: tagged from an outside eye behind it, never in the cockpit.
    g_viewParams.eyeGlobalZ = -500;
    s_texts.clear();
    EXPECT_EQ(NetDrawPlayerTag(me, "Lima", 1), 0);
    EXPECT_TRUE(Drawn("Lima"));
    CameraSelectors.outsideView = 0;
    s_texts.clear();
    EXPECT_EQ(NetDrawPlayerTag(me, "Lima", 1), 0);
    EXPECT_FALSE(Drawn("Lima"));
    g_viewParams.eyeGlobalZ = 0;
    // An inactive object has no tag; a bad reference is an error.
    friendly->worldZ = 3790;
    friendly->Flags0 = 0;
    s_texts.clear();
    EXPECT_EQ(NetDrawPlayerTag(friendly, "x", 1), 0);
    EXPECT_TRUE(s_texts.empty());
    EXPECT_EQ(NetDrawPlayerTag(nullptr, "x", 1), 1);

    struct Name {
        const char *in, *out;
    };
    const Name names[] = {{"     ", "anonymous"}, {"", "anonymous"}, {"  Ace  of Spades", "Ace"}, {"Mav Rick", "Mav Rick"}};
    for (const Name &n : names) {
        char out[40];
        NetTagName(n.in, out, (int)sizeof out);
        EXPECT_STREQ(out, n.out);
    }
    g_viewParams = savedView;
    CameraSelectors.outsideView = 0;
    memset(&g_viewCore, 0, sizeof g_viewCore);
}

// ---- Whole-program runs --------------------------------------------------------------------

namespace {

void InstallNetworkMission(SimRunExtras *extras)
{
    const std::string from = std::string(ZR4_GAME_DIR) + "/samples/missions/m07-net/";
    extras->files["simdata/ZR4X10.DAT"] = TestReadFile(from + "ZR4X10.DAT");
    extras->files["simdata/ZR4X10.TXT"] = TestReadFile(from + "ZR4X10.TXT");
}

int FreeishPort() { return 20000 + (int)(getpid() * 53 % 20000); }

}  // namespace

// A host and a client of the network mission: once both fly, K, a line and Enter on the
// client put the line with the client's name on the host's chat lines, and the host's own line
// follows it there (the host captures its frames, so the lines and the input screen can be
// looked at). The client shows its own line; the host's line reaches the client but is not
// shown there while the client has no create of the host's aircraft (it names an entity the
// client does not know).
TEST(NetChatRun, ALineTypedOnTheClientShowsOnTheHostWithTheClientsName)
{
    KeyScript hostKeys, clientKeys;
    hostKeys.Mission(7);
    clientKeys.Mission(7);
    clientKeys.Wait(900).Key(KS_K);
    for (uint8_t k : {0x23, 0x12, 0x26, 0x26, 0x18, 0x39, 0x23, 0x18, 0x1F, 0x14})  // HELLO HOST
        clientKeys.Key(k);
    clientKeys.Key(KS_ENTER);
    hostKeys.Wait(1300).Key(KS_K);
    for (uint8_t k : {0x23, 0x12, 0x26, 0x26, 0x18, 0x39, 0x2E, 0x26, 0x17, 0x12, 0x31, 0x14})  // HELLO CLIENT
        hostKeys.Key(k);
    hostKeys.Key(KS_ENTER);
    const std::string port = std::to_string(FreeishPort() + 3);
    const std::string net = "[Sim Modes]\r\nsimDebugOutput=1\r\nnetDebugOutput=3\r\n[Sim Net]\r\nnetGame=1\r\n"
                            "serverAdrStr=127.0.0.1\r\nserverPort=" + port + "\r\n";
    const std::string frames = TestTempDir("netchat_frames");
    SimRunPlan host, client;
    host.tag = "netchat_host";
    host.ini = net + "playerName=Lima\r\nnetNodeType=1\r\n";
    host.env = {{"ZR4_FRAMES", std::to_string(hostKeys.Frame() + 300)}, {"ZR4_FRAME_MS", "33"}, {"ZR4_PACE", "1"},
                {"ZR4_NET_ADDR", "127.0.0.1"}, {"ZR4_CAPTURE", frames}, {"ZR4_CAPTURE_EVERY", "10"}};
    InstallNetworkMission(&host.extras);
    KeyScriptInstall(hostKeys, &host.extras, &host.env);
    host.nextAfter = "starting server\n";
    client.tag = "netchat_client";
    client.ini = net + "playerName=Kilo\r\nnetNodeType=0\r\n";
    client.env = {{"ZR4_FRAMES", std::to_string(clientKeys.Frame() + 500)}, {"ZR4_FRAME_MS", "33"}, {"ZR4_PACE", "1"}, {"ZR4_NET_ADDR", "127.0.0.2"}};
    InstallNetworkMission(&client.extras);
    KeyScriptInstall(clientKeys, &client.extras, &client.env);

    SimGroup g = TestStartSims({host, client});
    TestWaitSims(g, 120);
    const SimRun &h = g.runs[0], &c = g.runs[1];
    EXPECT_EQ(h.status, 0) << h.stderrText;
    EXPECT_EQ(c.status, 0) << c.stderrText;
    ExpectInOrder(h.log, {"Allocating new player:  Kilo \n", "Chat: Kilo:       HELLO HOST ",
                          "Chat: Lima:       HELLO CLIENT "});
    ExpectInOrder(c.log, {"Initialization complete - game is now running...\n", "Chat: Kilo:       HELLO HOST "});
    // ZR4_KEEP_FRAMES=DIR (a switch of the test program) keeps the host's frames to look at.
    if (const char *keep = getenv("ZR4_KEEP_FRAMES")) {
        std::error_code ec;
        std::filesystem::copy(frames, keep, std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive, ec);
        std::filesystem::copy(h.dir + "/debug.txt", std::string(keep) + "/host.txt", ec);
        std::filesystem::copy(c.dir + "/debug.txt", std::string(keep) + "/client.txt", ec);
    }
}

// A headless node with the network up flies a free flight; a test peer announces its game to
// the node's own address (broadcasts do not cross loopback addresses), and Ctrl+Shift+G shows
// it on the games screen. The frames are captured.
TEST(NetChatRun, AnAnnouncedGameShowsOnTheGamesScreen)
{
    KeyScript keys;
    keys.FreeFlight();
    keys.Wait(200);
    std::string script = keys.Text();
    const int at = keys.Frame();
    script += std::to_string(at) + " key down 0x1d\n" + std::to_string(at + 2) + " key down 0x2a\n" +
              std::to_string(at + 4) + " key down 0x22\n" + std::to_string(at + 6) + " key up 0x22\n" +
              std::to_string(at + 8) + " key up 0x2a\n" + std::to_string(at + 10) + " key up 0x1d\n";
    const uint16_t port = (uint16_t)(FreeishPort() + 5);
    const std::string frames = TestTempDir("netchat_games_frames");
    SimRunPlan node;
    node.tag = "netchat_games";
    node.ini = "[Sim Modes]\r\nsimDebugOutput=1\r\nnetDebugOutput=3\r\n[Sim Net]\r\nnetGame=1\r\nnetNodeType=0\r\n"
               "serverAdrStr=127.0.0.1\r\nserverPort=" + std::to_string(port) + "\r\n";
    node.env = {{"ZR4_FRAMES", std::to_string(at + 120)}, {"ZR4_FRAME_MS", "33"}, {"ZR4_PACE", "1"},
                {"ZR4_NET_ADDR", "127.0.0.3"}, {"ZR4_CAPTURE", frames}, {"ZR4_CAPTURE_EVERY", "10"},
                {"ZR4_INPUT", "keys.txt"}};
    node.extras.files["keys.txt"] = script;
    SimGroup g = TestStartSims({node});
    NetPeer peer(NetPeerRole::Host);
    ASSERT_TRUE(peer.Ok());
    const NetAddress to = NetPeerAddress("127.0.0.3", port);
    for (int i = 0; i < 400; i++) {
        std::vector<uint8_t> p = peer.Sample(NetMsgGameAnnounce, peer.Address());
        peer.Finish(p);
        peer.Send(to, p);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (std::filesystem::exists(frames + "/frame" + std::string(5 - std::to_string(at + 110).size(), '0') +
                                    std::to_string(at + 110) + ".tga"))
            break;
    }
    TestWaitSims(g, 120);
    const SimRun &r = g.runs[0];
    EXPECT_EQ(r.status, 0) << r.stderrText;
    ExpectInOrder(r.log, {"Network initialized: 0\n", "RECEIVED PACKET: 0x1e "});
    if (const char *keep = getenv("ZR4_KEEP_FRAMES")) {
        std::error_code ec;
        std::filesystem::copy(frames, keep,
                              std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive, ec);
        std::filesystem::copy(r.dir + "/debug.txt", std::string(keep) + "/games.txt", ec);
    }
}
