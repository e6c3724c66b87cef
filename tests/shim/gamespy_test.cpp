// Server-list stand-in: what a request asks for, the reply cut into datagrams, the rate limits
// against forged sources, and the live service on a loopback socket with its heartbeats to a
// stub master. The reply parts come from small callbacks of the test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "shim/gamespy/gamespy.h"
#include "shim/gamespy/gamespy_query.h"
#include "shim/gamespy/gamespy_testctl.h"
#include "shim/winsock/winsock.h"
#include "tests/support/test_support.h"

namespace {

// The test's clock for the rate limits and heartbeats.
uint32_t g_nowMs = 1000;
// The service reads this clock through QrTestClockSet, so its time moves only when a test adds to
// g_nowMs. The real waits in Settle cost no time in the rate limits or between heartbeats.
uint32_t TestClock() { return g_nowMs; }

// Info and Players read these two when a reply is built, so a test sets them before it asks. The
// fixture puts back 3 and 8 for every live test; the reply tests set their own values.
int g_players = 3;
int g_nameChars = 8;
// Each callback appends at the terminator, so `out` must already hold a terminated string. `max`
// counts the whole buffer, and the room left is `max` less the text already there.
void Basic(char *out, int max, void *) { snprintf(out + strlen(out), (size_t)max - strlen(out), "\\gamename\\G"); }
void Info(char *out, int max, void *) { snprintf(out + strlen(out), (size_t)max - strlen(out), "\\hostname\\H\\numplayers\\%d", g_players); }
void Rules(char *out, int max, void *) { snprintf(out + strlen(out), (size_t)max - strlen(out), "\\timelimit\\5"); }
void Players(char *out, int max, void *)
{
    // A player runs from \player_N to \team_N, and the splitting test counts those two keys to
    // prove that no player is torn apart. The frags value repeats the index, and the name repeats
    // one letter: player 1 with 4 characters is "bbbb" with 1 frag.
    for (int i = 0; i < g_players; i++) {
        // Measured again for every player, since the one before has made the text longer.
        size_t used = strlen(out);
        snprintf(out + used, (size_t)max - used,
                 "\\player_%d\\%s\\frags_%d\\%d\\deaths_%d\\0\\skill_%d\\0\\ping_%d\\0\\team_%d\\Team 0", i,
                 std::string((size_t)g_nameChars, (char)('a' + i % 26)).c_str(), i, i, i, i, i, i);
    }
}
const QrCallbacks kCallbacks = {Basic, Info, Rules, Players, nullptr};

std::vector<std::string> Datagrams(const QrReply &r)
{
    // The strings are built from the recorded lengths, not up to a terminator, so a wrong length
    // or a stray zero byte shows in the comparison.
    std::vector<std::string> out;
    for (int i = 0; i < r.count; i++)
        out.emplace_back(r.data[i], (size_t)r.length[i]);
    return out;
}

size_t Count(const std::string &text, const std::string &what)
{
    // The search goes on one character after each hit, so overlapping matches would count too.
    // Keys that begin with a backslash cannot overlap themselves.
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// A non-blocking UDP socket on a loopback address: on a port of the system's choice, or with
// `freePort` on a free high port that `port` then holds.
struct Client {
    SOCKET s = INVALID_SOCKET;
    // Stays 0 when the system chooses the port; the chosen number is not read back.
    uint16_t port = 0;
    explicit Client(const char *ip = "127.0.0.1", bool freePort = false)
    {
        s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        for (int tries = 0; tries < 200; tries++) {
            // Ports run from 50000 to 59999, starting at a place that depends on the process so
            // that parallel runs rarely meet. Process 1000 starts at 50000 + 17000 % 10000 = 57000
            // and tries 57007 next. The service's own range in Start ends below 50000, so the two
            // cannot clash.
            port = freePort ? (uint16_t)(50000 + (getpid() * 17 + tries * 7) % 10000) : 0;
            SOCKADDR_IN a;
            memset(&a, 0, sizeof a);
            a.sin_family = AF_INET;
            a.sin_port = htons(port);
            a.sin_addr.s_addr = inet_addr(ip);
            if (bind(s, (SOCKADDR *)&a, (int)sizeof a) == 0)
                break;
            // With port 0 another try would ask for the same thing again, so the first failure is
            // final. With `freePort` the port may just be taken, and the loop goes on to the next.
            if (!freePort) {
                ADD_FAILURE() << "cannot bind " << ip;
                break;
            }
        }
        // Take reads until recvfrom fails. On a blocking socket it would hang once the queue is
        // empty.
        DWORD on = 1;
        ioctlsocket(s, FIONBIO, &on);
    }
    // The socket belongs to this object alone. A copy would close it a second time, which is why
    // the many-address test keeps its clients behind pointers.
    ~Client() { closesocket(s); }
    void Send(uint16_t toPort, const std::string &bytes, const char *toIp = "127.0.0.1") const
    {
        SOCKADDR_IN to;
        memset(&to, 0, sizeof to);
        to.sin_family = AF_INET;
        to.sin_port = htons(toPort);
        to.sin_addr.s_addr = inet_addr(toIp);
        sendto(s, bytes.data(), (int)bytes.size(), 0, (SOCKADDR *)&to, (int)sizeof to);
    }
    // Every datagram waiting now.
    std::vector<std::string> Take() const
    {
        std::vector<std::string> got;
        // Larger than the 1400 bytes a reply datagram may have, so an oversized reply of up to
        // 2048 bytes arrives whole and fails its comparison.
        char buf[2048];
        for (;;) {
            // An empty queue ends the loop as an error. An empty datagram gives 0 instead and is
            // kept as an empty string, so it still counts as an answer.
            int n = recvfrom(s, buf, (int)sizeof buf, 0, nullptr, nullptr);
            if (n == SOCKET_ERROR)
                break;
            got.emplace_back(buf, (size_t)n);
        }
        return got;
    }
};

// Loopback delivery is quick but not immediate.
void Settle() { usleep(20000); }

// Runs the live service for one test. SetUp prepares winsock, the clock and the settings path; the
// test then calls Start, which writes the settings and opens the service. Clients are made in the
// test body, after WSAStartup, and are gone before TearDown calls WSACleanup.
class GsService : public ::testing::Test {
protected:
    qr_t qr = nullptr;
    uint16_t port = 0;
    std::string dir;
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 0), &data), 0);
        g_nowMs = 1000;
        g_players = 3;
        g_nameChars = 8;
        QrTestClockSet(TestClock);
        dir = TestTempDir("gamespy");
        QrTestIniSet((dir + "/ZR4.INI").c_str());
    }
    void Start(const std::string &ini = "")
    {
        // Written before qr_init and even when empty, so the service finds this test's settings as
        // it starts.
        TestWriteFile(dir + "/ZR4.INI", ini);
        for (int tries = 0; tries < 200 && !qr; tries++) {
            // Ports run from 30000 to 49999. Process 1000 starts at 30000 + 31000 % 20000 = 41000
            // and tries 41013 next.
            port = (uint16_t)(30000 + (getpid() * 31 + tries * 13) % 20000);
            // A failed start must leave `qr` null: the loop goes on only while it is null, and the
            // assertion after it relies on the same.
            if (qr_init(&qr, nullptr, port, "zephyrider4", "", Basic, Info, Rules, Players, nullptr) != E_GOA_NOERROR)
                qr = nullptr;
        }
        ASSERT_NE(qr, nullptr);
    }
    void TearDown() override
    {
        // The service stops first, while its clock, settings path and winsock are still there.
        qr_shutdown(qr);
        QrTestClockSet(nullptr);
        QrTestIniSet(nullptr);
        WSACleanup();
    }
    // Sends the request, lets the service answer, and returns what came back.
    std::vector<std::string> Ask(const Client &c, const std::string &request)
    {
        // The first wait lets the request reach the service's socket before the one call that
        // handles it. The second lets the reply arrive before Take, which does not wait.
        c.Send(port, request);
        Settle();
        qr_process_queries(qr);
        Settle();
        return c.Take();
    }
};

}  // namespace

TEST(GsRequest, KnownKeysAndTheirCombinationsOthersGetNothing)
{
    struct Case {
        std::string text;
        int result;
        unsigned keys;
        const char *echo;
    } cases[] = {
        {"\\status\\", 0, QR_BASIC | QR_INFO | QR_RULES | QR_PLAYERS, ""},
        {"\\basic\\", 0, QR_BASIC, ""},
        {"\\info\\\\rules\\", 0, QR_INFO | QR_RULES, ""},
        {"\\players\\\\queryid\\7", 0, QR_PLAYERS, ""},
        {"\\echo\\abc", 0, QR_ECHO, "abc"},
        {"\\echo\\status", 0, QR_ECHO, "status"},  // the echoed text is no query
        {"\\echo\\" + std::string(100, 'x'), 0, QR_ECHO, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        {"\\secure\\abcdef", -1, QR_SECURE, ""},
        {"\\secure\\abcdef\\basic\\", 0, QR_SECURE | QR_BASIC, ""},
        {"status", -1, 0, ""},
        {"\\STATUS\\", -1, 0, ""},
        {"\\nothing\\here\\", -1, 0, ""},
        {"\\", -1, 0, ""},
        {"", -1, 0, ""},
        {std::string("\\ba\0sic\\", 8), -1, 0, ""},
        {"\\status\\" + std::string(248, 'x'), 0, QR_BASIC | QR_INFO | QR_RULES | QR_PLAYERS, ""},  // 256 bytes
        {"\\status\\" + std::string(249, 'x'), -1, 0, ""},
        {"\\status\\" + std::string(292, 'x'), -1, 0, ""},
    };
    for (const Case &c : cases) {
        QrRequest r;
        // The length goes along with the bytes, so the row with a zero byte inside is tested over
        // all 8 bytes and not just the first three.
        EXPECT_EQ(QrParseRequest(c.text.data(), (int)c.text.size(), &r), c.result) << c.text;
        // A refused request has its keys checked only where the row names some.
        if (c.result == 0 || c.keys) {
            EXPECT_EQ(r.keys, c.keys) << c.text;
            EXPECT_STREQ(r.echo, c.echo) << c.text;
        }
    }
}

TEST(GsReply, StatusInOrderEndingInFinalAndQueryId)
{
    g_players = 2;
    g_nameChars = 4;
    QrRequest r;
    ASSERT_EQ(QrParseRequest("\\status\\", 8, &r), 0);
    QrReply reply;
    QrBuildReply(&r, &kCallbacks, 1, &reply);
    EXPECT_EQ(Datagrams(reply), std::vector<std::string>{
        "\\gamename\\G\\hostname\\H\\numplayers\\2\\timelimit\\5"
        "\\player_0\\aaaa\\frags_0\\0\\deaths_0\\0\\skill_0\\0\\ping_0\\0\\team_0\\Team 0"
        "\\player_1\\bbbb\\frags_1\\1\\deaths_1\\0\\skill_1\\0\\ping_1\\0\\team_1\\Team 0\\final\\\\queryid\\1.1"});

    // The parts come out in a fixed order, basic, echo, players, whatever order the request has
    // them in.
    ASSERT_EQ(QrParseRequest("\\players\\\\echo\\hi\\basic\\", 24, &r), 0);
    QrBuildReply(&r, &kCallbacks, 42, &reply);
    EXPECT_EQ(Datagrams(reply), std::vector<std::string>{
        "\\gamename\\G\\echo\\hi"
        "\\player_0\\aaaa\\frags_0\\0\\deaths_0\\0\\skill_0\\0\\ping_0\\0\\team_0\\Team 0"
        "\\player_1\\bbbb\\frags_1\\1\\deaths_1\\0\\skill_1\\0\\ping_1\\0\\team_1\\Team 0\\final\\\\queryid\\42.1"});
}

// 20 players of 31-character names need two datagrams; 60 do not fit in two, and the players
// part is cut at a whole player, still ending in \final\.
TEST(GsReply, LongPlayerListsSplitIntoTwoDatagramsAndAreCutPastThat)
{
    // A player with a 31-character name takes 95 bytes for a one-digit index and 102 for a
    // two-digit one. Twenty make 950 + 1020 = 1970 bytes, more than one datagram of 1400 but less
    // than two; sixty make 6050.
    g_nameChars = 31;
    for (int players : {20, 60}) {
        g_players = players;
        QrRequest r;
        ASSERT_EQ(QrParseRequest("\\status\\", 8, &r), 0);
        QrReply reply;
        QrBuildReply(&r, &kCallbacks, 3, &reply);
        std::vector<std::string> d = Datagrams(reply);
        ASSERT_EQ(d.size(), 2u) << players;
        EXPECT_TRUE(d[0].ends_with("\\queryid\\3.1")) << d[0];
        // Only the last datagram may carry \final\, since it marks the end of the whole reply.
        EXPECT_EQ(d[0].find("\\final\\"), std::string::npos);
        EXPECT_TRUE(d[1].ends_with("\\final\\\\queryid\\3.2")) << d[1];
        std::string all = d[0] + d[1];
        for (const std::string &g : d) {
            EXPECT_LE(g.size(), 1400u);
            // Whole players: every player's last key is in the same datagram as its first.
            EXPECT_EQ(Count(g, "\\player_"), Count(g, "\\team_")) << g;
        }
        EXPECT_EQ(all.find("\\gamename\\G\\hostname\\H"), 0u);
        if (players == 20) {
            EXPECT_EQ(Count(all, "\\player_"), 20u);
        } else {
            EXPECT_LT(Count(all, "\\player_"), 60u);
            // More than 1320 bytes used means fewer than 80 left, which is less than the 102
            // another player would need.
            EXPECT_GT(d[1].size(), 1400u - 80u) << "the second datagram is filled before the cut";
        }
    }
}

TEST(GsLimiter, OneAddressBurstsThenOncePer100MsAndAllAddressesShare100ASecond)
{
    static QrLimiter lim;
    QrLimiterReset(&lim);
    const uint32_t a = 0x0100007F;
    int granted = 0;
    // One request every millisecond for a second, far faster than the address may be answered.
    for (uint32_t t = 0; t < 1000; t++)
        granted += QrLimiterTake(&lim, a, 5000 + t, 1);
    EXPECT_EQ(granted, 19);  // 10 at once, then one at 100, 200, ... 900 ms
    EXPECT_TRUE(QrLimiterTake(&lim, a, 5000 + 1000, 1));
    // Only 50 ms after the last grant, half the time the next one needs.
    EXPECT_FALSE(QrLimiterTake(&lim, a, 5000 + 1050, 1));

    QrLimiterReset(&lim);
    int datagrams = 0;
    for (uint32_t i = 0; i < 400; i++)
        if (QrLimiterTake(&lim, 0x0100007F + (i % 200 << 24), 9000 + i, 2))
            datagrams += 2;
    EXPECT_EQ(datagrams, 100);
    // The window slides: a second after the first sends there is room again, never more.
    EXPECT_FALSE(QrLimiterTake(&lim, 0x0200000A, 9000 + 999, 1));
    EXPECT_TRUE(QrLimiterTake(&lim, 0x0200000A, 9000 + 1000, 1));
}

TEST(GsMaster, TheSettingIsADottedAddressAndAPort)
{
    struct Case {
        const char *text;
        int result;
    } cases[] = {
        {"127.0.0.1:27900", 0}, {"10.1.2.3:1", 0},    {"127.0.0.1", -1},       {"127.0.0.1:0", -1},
        {"127.0.0.1:65536", -1}, {"256.0.0.1:80", -1}, {"1.2.3:80", -1},        {"1.2.3.4:80x", -1},
        {"0.0.0.0:80", -1},      {"master.example:80", -1}, {"", -1},          {"1.2.3.4.5:80", -1},
    };
    for (const Case &c : cases) {
        uint32_t addr = 0;
        uint16_t port = 0;
        EXPECT_EQ(QrParseMaster(c.text, &addr, &port), c.result) << c.text;
    }
    uint32_t addr = 0;
    uint16_t port = 0;
    ASSERT_EQ(QrParseMaster("127.0.0.2:27900", &addr, &port), 0);
    // Both results are in network byte order, ready to be put in a socket address.
    EXPECT_EQ(addr, inet_addr("127.0.0.2"));
    EXPECT_EQ(port, htons(27900));
}

TEST_F(GsService, AnswersRealQueriesAndNothingElse)
{
    Start();
    Client c;
    // The clock stands still here, so every request draws on the address's burst of 10. The test
    // sends 8, and the limiter has no part in the silence that follows the bad ones.
    std::vector<std::string> got = Ask(c, "\\status\\");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].starts_with("\\gamename\\G\\hostname\\H")) << got[0];
    EXPECT_TRUE(got[0].ends_with("\\final\\\\queryid\\1.1")) << got[0];
    EXPECT_EQ(Ask(c, "\\basic\\"), std::vector<std::string>{"\\gamename\\G\\final\\\\queryid\\2.1"});
    EXPECT_EQ(Ask(c, "\\echo\\abc"), std::vector<std::string>{"\\echo\\abc\\final\\\\queryid\\3.1"});
    for (const std::string &bad : {std::string("garbage"), std::string("\\what\\"),
                                   "\\status\\" + std::string(292, 'x'), std::string(1500, '\\')})
        EXPECT_TRUE(Ask(c, bad).empty()) << bad.substr(0, 20);
    // Unanswered requests are not counted as queries.
    EXPECT_EQ(Ask(c, "\\rules\\"), std::vector<std::string>{"\\timelimit\\5\\final\\\\queryid\\4.1"});
}

TEST_F(GsService, AThousandQueriesFromOneAddressInASecondGetAtMostTwenty)
{
    Start();
    Client c;
    size_t replies = 0;
    // A hundred batches of 10, with the clock moved 10 ms after each, make 1000 requests in one
    // second. The last batch is handled at 990 ms, where the limiter's count is 10 + 9 = 19.
    for (int batch = 0; batch < 100; batch++) {
        for (int i = 0; i < 10; i++)
            c.Send(port, "\\basic\\");
        Settle();
        qr_process_queries(qr);
        g_nowMs += 10;
        replies += c.Take().size();
    }
    // Take does not wait inside the loop, so late replies are picked up by a later round, and
    // those of the last batch here.
    Settle();
    replies += c.Take().size();
    EXPECT_LE(replies, 20u);
    EXPECT_GE(replies, 10u) << "the burst is answered";
}

TEST_F(GsService, TwoHundredAddressesInASecondGetAtMostAHundredDatagrams)
{
    Start();
    std::vector<std::unique_ptr<Client>> clients;
    // Every client binds its own loopback address, so the service sees 200 separate sources.
    for (int i = 1; i <= 200; i++)
        clients.push_back(std::make_unique<Client>(("127.0.0." + std::to_string(i)).c_str()));
    size_t datagrams = 0;
    // Four rounds at 0, 200, 400 and 600 ms lie within one second. Each address asks four times,
    // within its own burst, so the shared limit is what holds 800 one-datagram replies down to
    // 100.
    for (int round = 0; round < 4; round++) {
        for (auto &c : clients)
            c->Send(port, "\\status\\");
        Settle();
        qr_process_queries(qr);
        Settle();
        g_nowMs += 200;
        for (auto &c : clients)
            datagrams += c->Take().size();
    }
    EXPECT_LE(datagrams, 100u);
    EXPECT_GE(datagrams, 50u);
}

TEST_F(GsService, HeartbeatsGoToAConfiguredMasterWhoseChallengeIsNotAnswered)
{
    // The master needs a known port, because its number has to be in the settings before the
    // service starts.
    Client master("127.0.0.4", true);
    const uint16_t masterPort = master.port;
    Start("[GameSpy]\r\nmaster=127.0.0.4:" + std::to_string(masterPort) + "\r\nsecretKey=abcdef\r\n");
    char key[16];
    EXPECT_EQ(qr_deployment_secret_key(key, (int)sizeof key), 6);
    EXPECT_STREQ(key, "abcdef");
    const std::string beat = "\\heartbeat\\" + std::to_string(port) + "\\gamename\\zephyrider4";
    // No qr_process_queries call comes before this check: starting the service is enough to send
    // the first heartbeat.
    Settle();
    EXPECT_EQ(master.Take(), std::vector<std::string>{beat}) << "the start of reporting";

    g_nowMs += 59000;
    qr_process_queries(qr);
    Settle();
    EXPECT_TRUE(master.Take().empty());
    g_nowMs += 1000;
    qr_process_queries(qr);
    Settle();
    EXPECT_EQ(master.Take(), std::vector<std::string>{beat}) << "every 60 s";

    // The clock has not moved since the last heartbeat, so this one can only come from the state
    // change.
    qr_send_statechanged(qr);
    qr_process_queries(qr);
    Settle();
    EXPECT_EQ(master.Take(), std::vector<std::string>{beat + "\\statechanged\\1"});

    master.Send(port, "\\secure\\ABCDEF");
    Settle();
    qr_process_queries(qr);
    Settle();
    EXPECT_TRUE(master.Take().empty()) << "the challenge is not answered";
}

TEST_F(GsService, AnUnsetKeyAndOneServiceAtATime)
{
    Start("[GameSpy]\r\nmaster=\r\nsecretKey=\r\n");
    char key[16];
    EXPECT_EQ(qr_deployment_secret_key(key, (int)sizeof key), 0);
    qr_t second = nullptr;
    // The second service asks for another port, so its refusal comes from the one already running
    // and not from a port clash.
    EXPECT_EQ(qr_init(&second, nullptr, port + 1, "zephyrider4", "", Basic, Info, Rules, Players, nullptr),
              E_GOA_WSOCKERROR);
    EXPECT_EQ(second, nullptr);
    // The port is held while the service runs and free once it stops.
    qr_shutdown(qr);
    // Cleared so that a failed restart does not leave the stopped handle for TearDown.
    qr = nullptr;
    EXPECT_EQ(qr_init(&qr, nullptr, port, "zephyrider4", "", Basic, Info, Rules, Players, nullptr), E_GOA_NOERROR);
}

// The query socket is bound as every socket is: ZR4_NET_ADDR stands for this process.
TEST_F(GsService, TheQuerySocketBindsTheProcesssOwnAddress)
{
    // Needed only while qr_init binds the socket. It is unset straight after so that later sockets
    // and tests do not see it.
    setenv("ZR4_NET_ADDR", "127.0.0.2", 1);
    Start();
    unsetenv("ZR4_NET_ADDR");
    Client c;
    c.Send(port, "\\basic\\", "127.0.0.1");
    c.Send(port, "\\echo\\two", "127.0.0.2");
    Settle();
    qr_process_queries(qr);
    Settle();
    EXPECT_EQ(c.Take(), std::vector<std::string>{"\\echo\\two\\final\\\\queryid\\1.1"});
}
