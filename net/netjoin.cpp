// Network join: the client's join request, test, reset, image blocks and start data, and the
// host's answers, proof table and admission.
#include "net/netjoin.h"

#include <cstdio>
#include <cstring>
#include <random>

#include "core/debuglog.h"
#include "core/memory.h"
#include "core/settingsrec.h"
#include "core/simclock.h"
#include "mission/misnobj.h"
#include "mission/missionimage.h"
#include "net/netdispatch.h"
#include "net/netentity.h"
#include "net/netgame.h"
#include "net/netpacket.h"
#include "net/netreplay.h"
#include "net/netslots.h"
#include "net/netstatus.h"
#include "platform/plcore.h"
#include "sim/mobj.h"
#include "sim/simloop.h"
#include "world/worlddata.h"

// Brings a new client into a running network game: a request, a test that proves the client's
// address, a reset with the host's rules, the mission image block by block, then the client's
// set-up and its admission as a player. Both sides live here and the receive entries branch on
// NetFlowFlags.hosting. The host keeps its view of a joining client in a table of sources, the
// client its progress in NetJoinClient.entryProgress, which climbs from 0 to 3 so that repeated
// messages are ignored. The transfer is driven by the client: an acknowledgement of one block
// makes the host send the next. The steps must come in this order, as the host serves resets,
// blocks and admission to a proven address only.
NetJoinClientRec NetJoinClient;

// ---- Host state ------------------------------------------------------------------------------

// A source that asked to join: the bases handed to it, when, and whether it proved itself.
struct JoinSource {
    // The key of the entry; SourceFind compares it only while `used` is set.
    NetAddress address;
    // A ring of the latest sequence bases handed out, so that an acknowledgement of an earlier
    // test still counts after a newer test has left.
    uint32_t bases[NET_JOIN_BASES];
    // The time each base was handed out, at the same index as in `bases`; BaseHandedTo refuses a
    // base older than NET_JOIN_PROOF_MS.
    uint64_t baseMs[NET_JOIN_BASES];
    // Filled places of the ring; it stops growing at NET_JOIN_BASES.
    uint8_t baseCount;
    // The place the next base is written to, wrapping to 0 over the oldest one.
    uint8_t nextBase;
    uint8_t used;
    // Set by an accepted test acknowledgement and not cleared when the proof gets old;
    // SourceProvenNow decides by `provenMs` whether it still holds.
    uint8_t proven;
    // Time of the last test sent, 0 for none yet. NowMs starts at 1, so a real time is never
    // mistaken for that 0.
    uint64_t lastTestMs;
    // Decides which entry SourceTake gives up when the table is full; refreshed by requests,
    // including those left unanswered, and by accepted acknowledgements.
    uint64_t lastSeenMs;
    uint64_t provenMs;
};
static JoinSource s_sources[NET_JOIN_SOURCES];
// The counter part of the sequence bases; the random low 12 bits are added in NetRecvJoinRequest
// and are not kept here.
static uint32_t s_joinBase = NET_JOIN_BASE_STEP;
// Counts answered requests for the log line; one dropped inside the answer gap is not counted.
static uint32_t s_joinRequests;
// The 128-bit key of the block tags. The host recomputes a tag from it when an acknowledgement
// arrives, so it stores no tags per client.
static uint64_t s_tagKey[2];
static uint64_t s_lastJoinRequestMs;
// Lets the first NetJoinRetry send at once, whatever the simulation clock reads.
static uint8_t s_joinRequestSent;

static uint32_t SystemRandomWord(void)
{
    // Built at the first call and kept, so later calls only draw from it.
    static std::random_device device;
    return (uint32_t)device();
}
// The random source can be exchanged here; both the tag key and the sequence bases draw through
// it.
uint32_t (*NetJoinRandomWord)(void) = SystemRandomWord;
static uint32_t RandomWord(void) { return NetJoinRandomWord(); }

// Starts the host side afresh. After it, earlier sources are unknown and must ask again, and tags
// issued under the old key no longer match, so a transfer in progress cannot go on across this
// call.
void NetJoinHostBegin(void)
{
    memset(s_sources, 0, sizeof s_sources);
    s_joinBase = NET_JOIN_BASE_STEP;
    s_joinRequests = 0;
    s_tagKey[0] = ((uint64_t)RandomWord() << 32) | RandomWord();
    s_tagKey[1] = ((uint64_t)RandomWord() << 32) | RandomWord();
}

uint32_t NetJoinBase(void) { return s_joinBase; }

// SipHash-2-4 over a short message: the keyed hash of the block tags.
static uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }
// One round of add, rotate and exclusive-or that mixes the four state words in place. Rotl needs a
// count from 1 to 63, which the constants here keep; 0 or 64 would shift by the full word width.
static void SipRound(uint64_t &v0, uint64_t &v1, uint64_t &v2, uint64_t &v3)
{
    v0 += v1; v1 = Rotl(v1, 13); v1 ^= v0; v0 = Rotl(v0, 32);
    v2 += v3; v3 = Rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = Rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = Rotl(v1, 17); v1 ^= v2; v2 = Rotl(v2, 32);
}
static uint64_t SipHash24(const uint64_t key[2], const uint8_t *m, size_t n)
{
    uint64_t v0 = 0x736f6d6570736575ULL ^ key[0], v1 = 0x646f72616e646f6dULL ^ key[1];
    uint64_t v2 = 0x6c7967656e657261ULL ^ key[0], v3 = 0x7465646279746573ULL ^ key[1];
    // The length rounded down to whole 8-byte words: the 20 bytes of a block tag give 16, so two
    // words go through the loop and 4 bytes are left.
    size_t whole = n & ~(size_t)7;
    for (size_t i = 0; i < whole; i += 8) {
        uint64_t w = 0;
        // Assembled byte by byte, lowest first, so the hash is the same on machines of either byte
        // order.
        for (int b = 0; b < 8; b++) w |= (uint64_t)m[i + b] << (8 * b);
        v3 ^= w;
        SipRound(v0, v1, v2, v3);
        SipRound(v0, v1, v2, v3);
        v0 ^= w;
    }
    // The last word holds the length in its top byte and the left-over bytes below it. For 20
    // bytes that is 0x14 at the top and bytes 16 to 19 in the low half; a length divisible by 8
    // still gets this word.
    uint64_t last = (uint64_t)(n & 0xFF) << 56;
    for (size_t b = 0; b < (n & 7); b++) last |= (uint64_t)m[whole + b] << (8 * b);
    v3 ^= last;
    SipRound(v0, v1, v2, v3);
    SipRound(v0, v1, v2, v3);
    v0 ^= last;
    // Separates the finishing rounds from the message rounds, as SipHash requires.
    v2 ^= 0xFF;
    for (int r = 0; r < 4; r++) SipRound(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

// Ties a block to its destination: the hash covers the address (2 protocol bytes and 16 socket
// address bytes) and the block kind, and the low 32 bits are the tag. The client echoes the tag,
// and HostBlockAcked recomputes it from the acknowledgement's source, so a tag issued for another
// address or kind does not match, short of a chance collision.
uint32_t NetJoinBlockTag(const NetAddress *source, int kind)
{
    uint8_t m[20];
    memcpy(m, &source->protocol, 2);
    memcpy(m + 2, source->sockAddr, 16);
    m[18] = (uint8_t)kind;
    m[19] = (uint8_t)(kind >> 8);
    return (uint32_t)SipHash24(s_tagKey, m, sizeof m);
}

// The host's clock for the answer gaps and the proof ages: the platform's milliseconds, carried
// into 64 bits; it runs while the flow or a paused game stops the simulation's clock.
static uint64_t NowMs(void)
{
    static uint32_t last;
    // Starts at 1 and not 0, since JoinSource.lastTestMs uses 0 for a test not sent yet.
    static uint64_t total = 1;
    static bool started;
    uint32_t t = PlTimerMs();
    // The unsigned difference stays right when the 32-bit counter wraps: from 0xFFFFFFF0 to 0x10
    // it adds 32 ms. It needs a call at least once per wrap, about 49 days.
    if (started)
        total += (uint32_t)(t - last);
    started = true;
    last = t;
    return total;
}

// Null when the address has no entry. The acknowledgement path uses this and not SourceTake, so an
// acknowledgement from an unknown address takes no place in the table.
static JoinSource *SourceFind(const NetAddress *a)
{
    for (JoinSource &s : s_sources)
        if (s.used && NetAddrEqual(&s.address, a))
            return &s;
    return nullptr;
}

// A new entry takes a free one, else the least recently seen unproven one, else the least
// recently seen of all: a flood of new sources cannot push out a client in its transfer while
// unproven ones are left.
static JoinSource *SourceTake(const NetAddress *a)
{
    // A source already known keeps its bases and its proof when it asks again.
    JoinSource *s = SourceFind(a);
    if (s)
        return s;
    JoinSource *pick = nullptr;
    for (JoinSource &e : s_sources) {
        if (!e.used) {
            pick = &e;
            break;
        }
        // An unproven entry last seen at 900 is given up before a proven one last seen at 100;
        // between two of the same standing the older time goes.
        bool better = !pick || (pick->proven && !e.proven) ||
                      (pick->proven == e.proven && e.lastSeenMs < pick->lastSeenMs);
        if (better)
            pick = &e;
    }
    // `pick` is set by now: either a free entry ended the loop or the first used one was taken.
    // Clearing it drops the old source's bases and proof before the new address moves in.
    memset(pick, 0, sizeof *pick);
    pick->used = 1;
    pick->address = *a;
    return pick;
}

// A proof lasts six times as long as a base may be answered, counted from the accepted test
// acknowledgement. Later traffic does not extend it; another accepted test acknowledgement does.
// Null counts as unproven.
static bool SourceProvenNow(const JoinSource *s)
{
    return s && s->proven && NowMs() - s->provenMs <= (uint64_t)NET_JOIN_PROOF_MS * 6;
}

int NetJoinSourceProven(const NetAddress *source) { return SourceProvenNow(SourceFind(source)) ? 1 : 0; }

// True when a client slot in use has this address. The flag is checked first, so an address left
// in a slot not in use does not count.
static bool AddressAdmitted(const NetAddress *a)
{
    for (const ClientSlot &s : NetClientSlots)
        if ((s.flags & CLIENT_SLOT_IN_USE) && NetAddrEqual(&s.address, a))
            return true;
    return false;
}

// 1 in the stretch between the address proof and the client slot; it ends with the admission or
// when the proof runs out.
int NetJoinIsAdmitting(const NetAddress *address)
{
    return NetFlowFlags.hosting && NetJoinSourceProven(address) && !AddressAdmitted(address) ? 1 : 0;
}

// A reliable packet to a proven source not admitted yet is stored only while that source
// holds fewer than two slots and all such sources fewer than eight; past that it goes out
// once and the client's own resend brings it again.
static void HostSendReliable(const NetAddress *to, int id, uint8_t *packet, int length)
{
    // A client that already has a slot is not subject to the limits below.
    if (AddressAdmitted(to)) {
        NetXmitTo(to, id, packet, length);
        return;
    }
    int own = 0, all = 0;
    for (int i = 0; i < NetRetransmitSlotCount(); i++) {
        const RetransmitSlot *s = NetRetransmitSlotAt(i);
        // Counts only stored packets bound for a single address not yet admitted; traffic of
        // players in the game does not use up the joining clients' share.
        if (!(s->flags & RETRANSMIT_IN_USE) || !(s->flags & RETRANSMIT_HAS_DEST) || AddressAdmitted(&s->destination))
            continue;
        all++;
        if (NetAddrEqual(&s->destination, to))
            own++;
    }
    if (own >= NET_JOIN_SLOTS_PER_SOURCE || all >= NET_JOIN_SLOTS_ALL)
        NetXmitOnce(to, id, packet, length);
    else
        NetXmitTo(to, id, packet, length);
}

// The address goes into the packet as the raw bytes of NetAddress, so both ends must agree on that
// structure's layout.
static void PutAddr(uint8_t *p, int at, const NetAddress *a) { memcpy(p + at, a, sizeof *a); }

// ---- Client: the join request and the hand-shake acknowledgements ---------------------------

// At most 31 characters, so the 32-byte field always keeps its terminator.
static void NameFieldToWire(uint8_t *out) { NetNameFieldTake(reinterpret_cast<char *>(out), 32); }

// Puts the client back to the start of the hand-shake. Without progress 0, NetRecvTest would
// ignore the host's next test as a repeat. The request is not marked reliable; NetJoinRetry sends
// it again instead.
void NetSendJoinRequest(void)
{
    NetJoinClient.entryProgress = 0;
    NetFlowFlags.joinPercent = 0;
    DebugMsg(1, 0, "T: join request\n");
    uint8_t p[120];
    NetPacketBegin(p, sizeof p, 0);
    PutAddr(p, MSG_JOIN_CLIENT_ADDR, &NetNode.own);
    PutAddr(p, MSG_JOIN_HOST_ADDR, &NetNode.host);
    NetStore32(p + MSG_JOIN_VEHICLE, (uint32_t)g_netGameData.vehicle);
    // Taking the name also alters the entry field, whose underscores become zero bytes. A field of
    // "AB_C__" is sent as "AB".
    NameFieldToWire(p + MSG_JOIN_NAME);
    NetXmitTo(&NetNode.host, NetMsgJoinRequest, p, sizeof p);
}

int NetJoinRetry(void)
{
    // Cleared at each call, also when the request itself has to wait for its interval.
    NetNode.gameId = 0;
    uint64_t now = SimClock.elapsedMs;
    // Should the simulation clock have gone back since the last request, the unsigned difference
    // becomes huge and the request goes out at once.
    if (!s_joinRequestSent || now - s_lastJoinRequestMs >= (uint64_t)NET_JOIN_RETRY_MS) {
        s_joinRequestSent = 1;
        s_lastJoinRequestMs = now;
        NetSendJoinRequest();
    }
    return 0;
}

// Answers the host's test or reset. For the test, what counts is the packet's own sequence number:
// NetRecvTest has just set it to the base the host handed out, and the host looks for it in its
// list.
void NetSendHandshakeAck(const NetAddress *address, int subKind)
{
    uint8_t p[NET_ACK_BYTES];
    NetPacketBegin(p, sizeof p, NET_FLAG_RELIABLE);
    PutAddr(p, MSG_ACK_SENDER_ADDR, &NetNode.own);
    PutAddr(p, MSG_ACK_DEST_ADDR, address);
    NetStore32(p + MSG_ACK_CLIENT_ID, (uint32_t)NetFlowFlags.clientId);
    NetStore16(p + MSG_ACK_SUBKIND, (uint16_t)subKind);
    if (subKind == (int)ACK_SUB_TEST)
        DebugMsg(1, 0, "T: Ack TEST\n");
    else if (subKind == (int)ACK_SUB_RESET)
        DebugMsg(1, 0, "T: Ack RESET\n");
    NetXmitTo(address, NetMsgAck, p, sizeof p);
}

// Acknowledges the reset, not the test, and so asks for the first image block. The last block
// number goes back to 0 before the packet leaves, or ClientRecvBlock could take block 0 of this
// transfer for an old repeat.
void NetAckTest(void)
{
    NetJoinClient.lastBlock = 0;
    NetSendHandshakeAck(&NetNode.host, ACK_SUB_RESET);
}

// ---- Host: the join request, the test and the reset -----------------------------------------

enum : int { NET_JOIN_LOG_PER_SECOND = 8 };
// Start of the current one-second logging window, on the clock of NowMs.
static uint64_t s_joinLogWindowMs;
static int s_joinLogLines;

// Answers a request with a test that carries a fresh sequence base. Nothing about the mission is
// sent yet; that waits until the base comes back from the same address. Requests from a replay are
// ignored.
int NetRecvJoinRequest(NetInPacket *in)
{
    if (!NetFlowFlags.hosting || in->fromReplay)
        return 0;
    uint64_t now = NowMs();
    JoinSource *s = SourceTake(&in->source);
    // Set before the gap check, so a source that asks too often still counts as recently seen.
    s->lastSeenMs = now;
    // One answer a source in the gap: the client's own resend comes every 500 ms.
    if (s->lastTestMs && now - s->lastTestMs < (uint64_t)NET_JOIN_TEST_GAP_MS)
        return 0;
    s->lastTestMs = now;
    s_joinRequests++;
    // Requests from ever new sources are answered but, past a few a second, not logged: the
    // sources of a flood are cheap to forge, and the log must not grow with them.
    if (now - s_joinLogWindowMs >= 1000) {
        s_joinLogWindowMs = now;
        s_joinLogLines = 0;
    }
    // Decided once for both log lines, so a request and its test are logged together or not at
    // all.
    bool logIt = s_joinLogLines < NET_JOIN_LOG_PER_SECOND;
    if (logIt) {
        s_joinLogLines++;
        DebugMsgInt(1, 0, "join requested - ", (int32_t)s_joinRequests);
    }
    // The upper bits come from the counter and the low 12 from the random source: a counter of
    // 0x5000 and a random 0xABC give the base 0x5ABC. The random part is what a source has to
    // receive the test to know.
    s_joinBase = (s_joinBase & ~0xFFFu) + NET_JOIN_BASE_STEP;
    uint32_t base = s_joinBase | (RandomWord() & 0xFFFu);
    s->bases[s->nextBase] = base;
    s->baseMs[s->nextBase] = now;
    s->nextBase = (uint8_t)((s->nextBase + 1) % NET_JOIN_BASES);
    // Keeps BaseHandedTo to the filled places; an empty place would otherwise match a sequence of
    // 0.
    if (s->baseCount < NET_JOIN_BASES)
        s->baseCount++;

    uint8_t p[92];
    NetPacketBegin(p, sizeof p, NET_FLAG_RELIABLE);
    // The client's address as the host sees it; the client adopts it as its own in NetRecvTest.
    PutAddr(p, MSG_TEST_CLIENT_ADDR, &in->source);
    PutAddr(p, MSG_TEST_HOST_ADDR, &NetNode.own);
    NetStore32(p + MSG_TEST_PROTOCOL, ReplayProtocolValue());  // the replay's version in playback
    NetStore32(p + MSG_TEST_SEQUENCE_BASE, base);
    // Kept out of the retransmit buffer: the source is unproven, and the request is its resend.
    NetXmitOnce(&in->source, NetMsgTest, p, sizeof p);
    if (logIt)
        DebugMsgHex(1, 0, "TEST client - ", NetAddrLogValue(&in->source));
    return 0;
}

// True for a sequence equal to a base handed to this source within NET_JOIN_PROOF_MS. The base is
// not used up: a repeated acknowledgement in that time renews the proof and brings another reset.
static bool BaseHandedTo(JoinSource *s, uint32_t sequence)
{
    uint64_t now = NowMs();
    for (int i = 0; i < s->baseCount; i++)
        if (s->bases[i] == sequence && now - s->baseMs[i] <= (uint64_t)NET_JOIN_PROOF_MS)
            return true;
    return false;
}

// Sends the image size and the host's game rules to a source that has just proved itself.
// TakeHostRules reads the same offsets, so a field added or widened here must change there too.
static void HostResetClient(NetInPacket *in)
{
    uint16_t zero = 0;
    NetInU16(in, MSG_ACK_ZERO, &zero);
    if (zero != 0)
        return;
    DebugMsg(1, 0, "RESET client\n");
    MissionImageRef img = MissionImage();
    uint8_t p[480];
    NetPacketBegin(p, sizeof p, NET_FLAG_RELIABLE);
    PutAddr(p, MSG_RESET_SENDER_ADDR, &NetNode.own);
    PutAddr(p, MSG_RESET_HOST_ADDR, &NetNode.own);
    NetStore32(p + MSG_RESET_SUBKIND, RESET_SUB_RESET);
    // In this message the block size field holds the size of the whole image; in a block message
    // it holds the bytes of that block. The client allocates its buffer from this value.
    NetStore32(p + MSG_RESET_BLOCK_SIZE, img.size);
    const NetGameData &g = g_netGameData;
    const SettingsRecord &r = g_settingsRecord;
    p[MSG_RESET_EASY_LANDINGS] = (uint8_t)r.easyLandings;
    p[MSG_RESET_EASY_HITS] = (uint8_t)r.easyHits;
    p[MSG_RESET_GAME_ACCESS] = g.gameAccess;
    p[MSG_RESET_MAX_PLAYERS] = g.maxPlayers;
    p[MSG_RESET_TEAM_MODE] = g.teamMode;
    p[MSG_RESET_END_CONDITION] = g.endCondition;
    NetStore32(p + MSG_RESET_TIME_LIMIT, (uint32_t)g.timeLimit);
    NetStore32(p + MSG_RESET_KILL_LIMIT, (uint32_t)g.killLimit);
    NetStore32(p + MSG_RESET_RESUPPLY_DELAY, (uint32_t)g.resupplyDelay);
    NetStore32(p + MSG_RESET_MAX_DEATHS, (uint32_t)g.maxDeaths);
    NetStore32(p + MSG_RESET_REGENERATE_DELAY, (uint32_t)g.regenerateDelay);
    p[MSG_RESET_INVULNERABLE] = (uint8_t)r.invulnerable;
    p[MSG_RESET_NO_CRASHES] = (uint8_t)r.noCrashes;
    p[MSG_RESET_NO_COLLISION] = (uint8_t)r.noCollisions;
    p[MSG_RESET_NO_DAMAGE] = (uint8_t)r.noDamage;
    p[MSG_RESET_NO_TURBULENCE] = (uint8_t)r.noTurbulence;
    HostSendReliable(&in->source, NetMsgReset, p, sizeof p);
}

// The bytes a block kind comes from: the image, or its second part. False when the host has
// no such part.
static bool HostBlockSource(int kind, const uint8_t **data, uint32_t *size)
{
    MissionImageRef img = MissionImage();
    if (!img.data || img.size == 0)
        return false;
    if (kind == NET_BLOCK_KIND_IMAGE) {
        *data = img.data;
        *size = img.size;
        return true;
    }
    if (kind != NET_BLOCK_KIND_SECOND)
        return false;
    // The second part starts at an offset held in the image header and runs to the end of the
    // image: an image of 10000 bytes with the offset 6000 has a second part of 4000. An offset of
    // 0, below 0 or past the last byte means there is none.
    int32_t at = 0;
    if (!MissionImageI32(img, MHDR_SECOND_PART, &at) || at <= 0 || (uint32_t)at >= img.size)
        return false;
    *data = img.data + at;
    *size = img.size - (uint32_t)at;
    return true;
}

// Sends one block of the image or its second part, and nothing when the index lies outside it. The
// tag and total are carried as given; the client returns both, and HostBlockAcked compares them
// with the host's own values.
void NetSendDataBlockTo(const NetAddress *address, int kind, uint32_t tag, int index, uint32_t total)
{
    const uint8_t *data = nullptr;
    uint32_t size = 0;
    if (!HostBlockSource(kind, &data, &size) || index < 0)
        return;
    // Worked out in 64 bits so that a large index cannot wrap round to an offset inside the data.
    uint64_t offset = (uint64_t)index * MSG_RESET_BLOCK_BYTES;
    if (offset >= size)
        return;
    // A full block, or what is left for the last one: data of two and a half blocks goes out as
    // two full ones and a half.
    uint32_t n = size - (uint32_t)offset < (uint32_t)MSG_RESET_BLOCK_BYTES ? size - (uint32_t)offset
                                                                             : (uint32_t)MSG_RESET_BLOCK_BYTES;
    uint8_t p[480];
    NetPacketBegin(p, sizeof p, NET_FLAG_RELIABLE);
    PutAddr(p, MSG_RESET_SENDER_ADDR, &NetNode.own);
    PutAddr(p, MSG_RESET_HOST_ADDR, &NetNode.own);
    NetStore32(p + MSG_RESET_SUBKIND, RESET_SUB_BLOCK);
    NetStore16(p + MSG_RESET_BLOCK_KIND, (uint16_t)kind);
    NetStore16(p + MSG_RESET_BLOCK_INDEX, (uint16_t)index);
    NetStore32(p + MSG_RESET_BLOCK_SOURCE, tag);
    NetStore32(p + MSG_RESET_TOTAL_SIZE, total);
    NetStore32(p + MSG_RESET_BLOCK_SIZE, n);
    memcpy(p + MSG_RESET_DATA, data + offset, n);
    SimLog(LOG_NET3, "send block = %u, %u\n", (unsigned)offset, (unsigned)total);
    HostSendReliable(address, NetMsgReset, p, sizeof p);
}

// Tells the client that the image is complete and asks for its name and set-up. The value 1 is the
// one NetRecvClientStartData acts on.
static void SendClientStartData(const NetAddress *to)
{
    uint8_t p[96];
    NetPacketBegin(p, sizeof p, NET_FLAG_RELIABLE);
    PutAddr(p, MSG_START_HOST_ADDR, &NetNode.own);
    PutAddr(p, MSG_START_REPLY_ADDR, &NetNode.own);
    NetStore32(p + MSG_START_VALUE, 1);
    HostSendReliable(to, NetMsgClientStartData, p, sizeof p);
}

// A block acknowledgement counts only when it names the image the host holds for that source:
// its tag, a kind of 1 or 3, and that part's size.
static void HostBlockAcked(NetInPacket *in)
{
    uint16_t kind = 0, index = 0, zero = 0;
    uint32_t tag = 0, total = 0;
    NetInU16(in, MSG_ACK_BLOCK_KIND, &kind);
    NetInU16(in, MSG_ACK_BLOCK_INDEX, &index);
    NetInU32(in, MSG_ACK_BLOCK_SOURCE, &tag);
    NetInU32(in, MSG_ACK_TOTAL_SIZE, &total);
    NetInU16(in, MSG_ACK_ZERO, &zero);
    const uint8_t *data = nullptr;
    uint32_t size = 0;
    if ((kind != NET_BLOCK_KIND_IMAGE && kind != NET_BLOCK_KIND_SECOND) || !HostBlockSource(kind, &data, &size) ||
        total != size || tag != NetJoinBlockTag(&in->source, kind))
        return;
    uint64_t next = (uint64_t)index + 1;
    if ((uint64_t)index * MSG_RESET_BLOCK_BYTES >= size)
        return;  // no block of the image has that index
    // With two and a half blocks, acknowledging index 0 brings block 1, index 1 brings block 2,
    // and index 2 ends the part. With exactly two blocks, index 1 ends it, as no byte is left for
    // a third.
    if (next * MSG_RESET_BLOCK_BYTES < size) {
        NetSendDataBlockTo(&in->source, kind, tag, (int)next, total);
    } else if (kind == NET_BLOCK_KIND_IMAGE && zero == 0) {
        // Only the end of the image leads on to the start data; the end of the second part sends
        // nothing more.
        SendClientStartData(&in->source);
    }
}

int NetRecvClientId(NetInPacket *in)
{
    // Starts at 1 so that the message is refused unless the read puts a 0 here.
    uint16_t zero = 1;
    NetAddress to;
    NetInU16(in, MSG_ACK_ZERO, &zero);
    NetInAddr(in, MSG_ACK_CLIENT_ADDR, &to);
    // The id is taken only from the dialled host and only when addressed to this client as the
    // host sees it, the address NetRecvTest stored.
    if (zero != 0 || !NetAddrEqual(&in->source, &NetNode.host) || !NetAddrEqual(&to, &NetNode.own))
        return 0;
    int32_t id = -1;
    NetInI32(in, MSG_ACK_CLIENT_ID, &id);
    NetFlowFlags.clientId = id;
    DebugMsgInt(1, 0, "Got my client ID = ", id);
    return 0;
}

// The hub of the hand-shake. A client takes only its id from an acknowledgement. On the host a
// test acknowledgement proves the source and brings the reset, a reset acknowledgement brings
// block 0, and a block acknowledgement the next block.
int NetRecvAck(NetInPacket *in)
{
    uint16_t sub = 0;
    NetInU16(in, MSG_ACK_SUBKIND, &sub);
    if (!NetFlowFlags.hosting)
        return sub == ACK_SUB_CLIENT_ID ? NetRecvClientId(in) : 0;
    if (in->fromReplay)
        return 0;
    JoinSource *s = SourceFind(&in->source);
    if (sub == ACK_SUB_TEST) {
        NetAddress dest;
        NetInAddr(in, MSG_ACK_DEST_ADDR, &dest);
        uint32_t sequence = 0;
        // The sequence field of the packet header, which the client has started at the base from
        // the test.
        NetInU32(in, 8, &sequence);
        // The null check must come first, since BaseHandedTo reads the entry. An unknown source,
        // another destination or a base not handed out or too old gets no answer.
        if (!s || !NetAddrEqual(&dest, &NetNode.own) || !BaseHandedTo(s, sequence))
            return 0;
        s->proven = 1;
        s->provenMs = NowMs();
        s->lastSeenMs = s->provenMs;
        HostResetClient(in);
        return 0;
    }
    // From here on a current proof is required. When it runs out in the middle of a transfer,
    // blocks stop until the source proves itself again.
    if (!SourceProvenNow(s))
        return 0;
    s->lastSeenMs = NowMs();
    // Sends block 0 only; each further block waits for the acknowledgement of the one before.
    if (sub == ACK_SUB_RESET) {
        const uint8_t *data = nullptr;
        uint32_t size = 0;
        if (HostBlockSource(NET_BLOCK_KIND_IMAGE, &data, &size))
            NetSendDataBlockTo(&in->source, NET_BLOCK_KIND_IMAGE, NetJoinBlockTag(&in->source, NET_BLOCK_KIND_IMAGE),
                               0, size);
    } else if (sub == ACK_SUB_BLOCK) {
        HostBlockAcked(in);
    }
    return 0;
}

// ---- Client: the test, the reset and the blocks ----------------------------------------------

int NetRecvTest(NetInPacket *in)
{
    if (NetFlowFlags.hosting || !NetAddrEqual(&in->source, &NetNode.host))
        return 0;
    // Compared before the addresses are read from the message, so a host of another version is
    // reported and nothing else of its packet is used.
    uint8_t version = in->bytes[6];
    if (version != NET_PROTOCOL_VERSION) {
        // 19 when the host's protocol version is the lower one, 18 when it is the higher.
        NetLinkState = version < NET_PROTOCOL_VERSION ? 19 : 18;
        SimLogLevel(0, "ERROR: Expected protocol = %i, Server's protocol = %i\n", NET_PROTOCOL_VERSION, (int)version);
        return 0;
    }
    NetAddress host, client;
    NetInAddr(in, MSG_TEST_HOST_ADDR, &host);
    NetInAddr(in, MSG_TEST_CLIENT_ADDR, &client);
    if (!NetAddrEqual(&host, &NetNode.host))
        return 0;
    // The client learns its own address as the host sees it, and later messages in both directions
    // are checked against it. It is taken from a repeated test too.
    NetNode.own = client;
    // A repeated test must not get further: its new base would replace the sequence number in the
    // middle of the transfer. A new join request sets the progress back to 0 and opens this again.
    if (NetJoinClient.entryProgress >= 1) {
        DebugMsgInt(1, 0, "Warning: re-received SIM REQ, ignored: Entry Progress = ", NetJoinClient.entryProgress);
        return 0;
    }
    NetJoinClient.entryProgress = 1;
    DebugMsg(1, 0, "R: TEST\n");
    NetFlowFlags.hostSilenceSeconds = 0;
    uint32_t protocol = 0, base = 0;
    NetInU32(in, MSG_TEST_PROTOCOL, &protocol);
    NetInU32(in, MSG_TEST_SEQUENCE_BASE, &base);
    NetJoinClient.protocol = protocol;
    // Must be set before the acknowledgement is sent, because that packet's sequence number is the
    // proof the host checks.
    NetNode.sequence = base;
    NetSendHandshakeAck(&NetNode.host, ACK_SUB_TEST);
    return 0;
}

// Replaces the client's own settings and game data with the host's, so both play by the same
// rules. The offsets and widths must stay those HostResetClient writes.
static void TakeHostRules(NetInPacket *in)
{
    NetGameData &g = g_netGameData;
    SettingsRecord &r = g_settingsRecord;
    uint8_t b = 0;
    int32_t v = 0;
    NetInU8(in, MSG_RESET_EASY_LANDINGS, &b), r.easyLandings = b;
    NetInU8(in, MSG_RESET_EASY_HITS, &b), r.easyHits = b;
    NetInU8(in, MSG_RESET_GAME_ACCESS, &g.gameAccess);
    NetInU8(in, MSG_RESET_MAX_PLAYERS, &g.maxPlayers);
    NetInU8(in, MSG_RESET_TEAM_MODE, &g.teamMode);
    NetInU8(in, MSG_RESET_END_CONDITION, &g.endCondition);
    NetInI32(in, MSG_RESET_TIME_LIMIT, &g.timeLimit);
    NetInI32(in, MSG_RESET_KILL_LIMIT, &g.killLimit);
    NetInI32(in, MSG_RESET_RESUPPLY_DELAY, &g.resupplyDelay);
    NetInI32(in, MSG_RESET_MAX_DEATHS, &g.maxDeaths);
    // One value from the host feeds two places: the game data and the delay before a player's
    // aircraft restarts.
    NetInI32(in, MSG_RESET_REGENERATE_DELAY, &v);
    g.regenerateDelay = v;
    NetRestartDelay = v;
    NetInU8(in, MSG_RESET_INVULNERABLE, &b), r.invulnerable = b;
    NetInU8(in, MSG_RESET_NO_CRASHES, &b), r.noCrashes = b;
    NetInU8(in, MSG_RESET_NO_COLLISION, &b), r.noCollisions = b;
    NetInU8(in, MSG_RESET_NO_DAMAGE, &b), r.noDamage = b;
    NetInU8(in, MSG_RESET_NO_TURBULENCE, &b), r.noTurbulence = b;
}

// Returns 0 when the block was stored and 1 when it was refused. Block 0 of the image creates the
// buffer; other blocks need one that already has the announced size.
int NetStoreDataBlock(const uint8_t *data, int kind, int index, int size)
{
    uint32_t announced = NetJoinClient.announcedSize;
    if (index < 0 || size < 0 || size > MSG_RESET_BLOCK_BYTES)
        return 1;
    uint64_t at = (uint64_t)index * MSG_RESET_BLOCK_BYTES;
    WorldDataFilesRec &f = WorldDataFiles;
    // Image block 0 starts a new buffer, so taking it again discards what was stored before.
    if (kind == NET_BLOCK_KIND_IMAGE && index == 0) {
        if (f.missionData)
            MemFreeAndNull(&f.missionData);
        else
            DebugTrap();
        // Cleared before the size check and the allocation, so a failure in either leaves no old
        // size or end behind a freed buffer.
        f.missionDataSize = 0;
        f.missionDataEnd = nullptr;
        if (announced < (uint32_t)NET_JOIN_MIN_IMAGE || announced > MISSION_IMAGE_MAX_BYTES) {
            DebugTrap();
            return 1;
        }
        // The slack lies past the announced size and is zeroed with the rest; the recorded size
        // and end leave it out.
        uint64_t bytes = (uint64_t)announced + NET_JOIN_IMAGE_SLACK;
        f.missionData = static_cast<uint8_t *>(MemAlloc((size_t)bytes));
        if (!f.missionData)
            return 1;
        memset(f.missionData, 0, (size_t)bytes);
        f.missionDataSize = (int32_t)announced;
        f.missionDataEnd = f.missionData + announced;
    }
    if (!f.missionData || f.missionDataSize <= 0 || (uint32_t)f.missionDataSize != announced)
        return 1;
    uint64_t base = 0;
    // Blocks of the second part count from that part's start, which is read from the header of the
    // image already received. With the offset 6000, block 0 goes to byte 6000 of the buffer.
    if (kind == NET_BLOCK_KIND_SECOND) {
        int32_t part = 0;
        MissionImageRef img{f.missionData, announced};
        if (!MissionImageI32(img, MHDR_SECOND_PART, &part) || part <= 0 || (uint32_t)part >= announced)
            return 1;
        base = (uint64_t)part;
    } else if (kind != NET_BLOCK_KIND_IMAGE) {
        return 1;
    }
    if (base + at + (uint64_t)size > announced)
        return 1;
    memcpy(f.missionData + base + at, data, (size_t)size);
    SimLog(LOG_NET1, "Copying data block to 0x%x, size = %i\n", (unsigned)(base + at), size);
    return 0;
}

// Confirms a stored block and thereby asks for the next. The tag and total return as they came; if
// either differs from the host's own value, HostBlockAcked ignores the packet.
static void SendDataAck(NetInPacket *in, uint16_t kind, uint16_t index, uint32_t tag, uint32_t total)
{
    (void)in;
    uint8_t p[NET_ACK_BYTES];
    NetPacketBegin(p, sizeof p, NET_FLAG_RELIABLE);
    PutAddr(p, MSG_ACK_SENDER_ADDR, &NetNode.own);
    PutAddr(p, MSG_ACK_DEST_ADDR, &NetNode.host);
    NetStore32(p + MSG_ACK_CLIENT_ID, (uint32_t)NetFlowFlags.clientId);
    NetStore16(p + MSG_ACK_SUBKIND, ACK_SUB_BLOCK);
    NetStore16(p + MSG_ACK_BLOCK_KIND, kind);
    NetStore16(p + MSG_ACK_BLOCK_INDEX, index);
    NetStore32(p + MSG_ACK_BLOCK_SOURCE, tag);
    NetStore32(p + MSG_ACK_TOTAL_SIZE, total);
    DebugMsg(1, 0, "data ack\n");
    NetXmitTo(&NetNode.host, NetMsgAck, p, sizeof p);
}

// A block is taken only when it fits the datagram, the announced image and its part; any
// other is dropped unacknowledged.
static bool BlockFits(NetInPacket *in, uint16_t kind, uint16_t index, uint32_t size)
{
    uint32_t announced = NetJoinClient.announcedSize;
    // Before the reset there is no announced size to measure a block against.
    if (NetJoinClient.entryProgress < 2)
        return false;
    if (kind != NET_BLOCK_KIND_IMAGE && kind != NET_BLOCK_KIND_SECOND)
        return false;
    // The size stated in the message must be covered by bytes that really arrived. The sum is made
    // in 64 bits so that a huge size cannot wrap to a small one.
    if (size > (uint32_t)MSG_RESET_BLOCK_BYTES || (uint64_t)MSG_RESET_DATA + size > (uint64_t)in->length)
        return false;
    if (announced < (uint32_t)NET_JOIN_MIN_IMAGE || announced > MISSION_IMAGE_MAX_BYTES)
        return false;
    uint64_t end = (uint64_t)index * MSG_RESET_BLOCK_BYTES + size;
    if (end > announced)
        return false;
    if (kind == NET_BLOCK_KIND_SECOND) {
        const WorldDataFilesRec &f = WorldDataFiles;
        if (!f.missionData || (uint32_t)f.missionDataSize != announced)
            return false;
        int32_t part = 0;
        if (!MissionImageI32(MissionImageRef{f.missionData, announced}, MHDR_SECOND_PART, &part) || part <= 0 ||
            (uint64_t)part + end > announced)
            return false;
    } else if (index > 0 && (!WorldDataFiles.missionData || (uint32_t)WorldDataFiles.missionDataSize != announced)) {
        // Block 0 of the image is exempt from this, as storing it is what creates the buffer.
        return false;
    }
    return true;
}

static int ClientRecvBlock(NetInPacket *in)
{
    uint16_t kind = 0, index = 0;
    uint32_t tag = 0, total = 0, size = 0;
    NetInU16(in, MSG_RESET_BLOCK_KIND, &kind);
    NetInU16(in, MSG_RESET_BLOCK_INDEX, &index);
    NetInU32(in, MSG_RESET_BLOCK_SOURCE, &tag);
    NetInU32(in, MSG_RESET_TOTAL_SIZE, &total);
    NetInU32(in, MSG_RESET_BLOCK_SIZE, &size);
    // Counts arrivals, including blocks that are dropped or repeated.
    NetJoinClient.blocksReceived++;
    if (!BlockFits(in, kind, index, size)) {
        SimLog(LOG_NET3, "Dropped data block %u of %u bytes\n", (unsigned)index, (unsigned)size);
        return 0;
    }
    uint32_t n = (uint32_t)index + 1;
    uint32_t offset = (uint32_t)index * MSG_RESET_BLOCK_BYTES;
    // The last block taken and the one before it are accepted again, so that a lost
    // acknowledgement gets repeated. After number 5 (index 4), index 3 gives 5 < 6 and is stored
    // and acknowledged anew, while index 2 gives 5 < 5 and is dropped.
    if (NetJoinClient.lastBlock < n + 2) {
        NetJoinClient.lastBlock = (uint16_t)n;
        SimLogLevel(1, " recv block offset = %i, size = %i\n", (int)offset, (int)total);
        // Counts whole blocks, so the last one can overshoot: a total of two and a half blocks
        // gives 40, 80 and then 120, cut to 100.
        uint64_t percent = total ? (uint64_t)n * MSG_RESET_BLOCK_BYTES * 100 / total : 100;
        NetFlowFlags.joinPercent = (uint8_t)(percent > 100 ? 100 : percent);
        // A block that could not be stored is not acknowledged, so it does not prompt the host to
        // send the next one.
        if (NetStoreDataBlock(in->bytes + MSG_RESET_DATA, kind, index, (int)size) == 0)
            SendDataAck(in, kind, index, tag, total);
    } else {
        DebugMsgInt2(1, 0, " Warning: re-received data block = ", (int32_t)offset, (int32_t)total);
    }
    return 0;
}

// Takes the image size and the rules, and opens the way for blocks. It sends no answer itself: the
// acknowledgement that starts the transfer goes out through NetAckTest.
static int ClientRecvReset(NetInPacket *in)
{
    // A second reset could change the announced size in mid-transfer, and NetStoreDataBlock would
    // then refuse the blocks that follow.
    if (NetJoinClient.entryProgress >= 2) {
        DebugMsg(1, 0, "Warning: re-received reset, ignored\n");
        return 0;
    }
    NetJoinClient.entryProgress = 2;
    DebugMsg(1, 0, "R: RESET\n");
    uint32_t size = 0;
    NetInU32(in, MSG_RESET_BLOCK_SIZE, &size);
    NetJoinClient.announcedSize = size;
    NetFlowFlags.hostResetState = 1;
    TakeHostRules(in);
    return 0;
}

// ---- Host: the client's reply and the admission ----------------------------------------------

static int32_t Clamp(int32_t v, int32_t high) { return v < 0 ? 0 : v > high ? high : v; }

// The first mission object open to a new player, or -1 when there is none. It must be inactive,
// marked in its mission record as a network slot without a player, and of a start type; in team
// mode its side must fit too. Slot 0 is not considered.
int NetFindFreePlayerObject(int32_t friendFoe)
{
    for (int i = 1; i < OBJECT_TABLE_SLOTS; i++) {
        MOBJ *obj = SimObjectSlot(i);
        if (!obj || (obj->Flags0 & FLAGS0_ACTIVE) || !ObjectReferencedByMission(obj))
            continue;
        // The handle counts from 1, with 0 for no record: handle 1 is record 0.
        MissionObjectRecord *rec =
            obj->missionRecordHandle ? MissionRecord((int)obj->missionRecordHandle - 1) : nullptr;
        if (!rec) {
            DebugMsg(0, 0, "ERROR: NO OBJ VARS\n");
            continue;
        }
        if (!(rec->flags & MREC_F_NET_SLOT) || (rec->flags & MREC_F_NET_PLAYER))
            continue;
        // Only "is 1" or "is not 1" is compared. With friendFoe 1 an object of side 2 is passed
        // over; with friendFoe 2, sides 0 and 2 both fit.
        if (g_netGameData.teamMode == 1 && (((uint8_t)rec->varSide == 1) != (friendFoe == 1)))
            continue;
        if (!NetIsStartObjectType(obj->type))
            continue;
        return i;
    }
    return -1;
}

// Tells a client how its entry ended; HostRecvClientReply sends 3, 4 or 5 for a refusal. The
// packet is not marked reliable.
void NetSendEntryResult(const NetAddress *address, int code)
{
    uint8_t p[57];
    NetPacketBegin(p, sizeof p, 0);
    PutAddr(p, MSG_ENTRY_HOST_ADDR, &NetNode.own);
    NetStore32(p + MSG_ENTRY_ENTITY_ID, (uint32_t)NetHostEntityId);
    p[MSG_ENTRY_CODE] = (uint8_t)code;
    NetXmitTo(address, NetMsgEntryStatus, p, sizeof p);
}

// Gives an admitted client its entity id. The client's address goes along because NetRecvClientId
// accepts the id only when it matches its own.
static void SendClientId(const NetAddress *client, int32_t id)
{
    uint8_t p[NET_ACK_BYTES];
    NetPacketBegin(p, sizeof p, 0);
    PutAddr(p, MSG_ACK_SENDER_ADDR, &NetNode.own);
    PutAddr(p, MSG_ACK_CLIENT_ADDR, client);
    PutAddr(p, MSG_ACK_DEST_ADDR, &NetNode.own);
    NetStore32(p + MSG_ACK_CLIENT_ID, (uint32_t)id);
    NetStore16(p + MSG_ACK_SUBKIND, ACK_SUB_CLIENT_ID);
    NetXmitTo(client, NetMsgAck, p, sizeof p);
}

// Gives the client an object, a network entity and a client slot, then spawns it. Returns 0 on
// success, 1 when no entity could be allocated, 2 when there is no free object or slot. The object
// is looked for first, so a full game is refused before anything is allocated.
int NetAddNewPlayer(NetGameData *staging)
{
    int object = NetFindFreePlayerObject(staging->friendFoe);
    if (object < 0)
        return 2;
    NetAddress client;
    // In a staging block this field holds the joining client's address, put there by
    // HostRecvClientReply.
    memcpy(&client, staging->serverAddress, sizeof client);
    int entry = NetEntityAllocate(0, &client, staging->playerName);
    if (entry < 0)
        return 1;
    int32_t id = NetEntityIndexAt(entry)->id;
    int slot = NetClientSlotAllocate(id, object, &client, staging->playerName);
    if (slot < 0)
        return 2;
    SendClientId(&client, id);
    int32_t setup[NET_SETUP_VALUES];
    NetGameDataSetupGet(staging, setup);
    NetSetClientStats(slot, setup);
    NetEntityBindRemote(entry, SimObjectSlot(object));
    NetSpawnPlayer(slot);
    return 0;
}

// Turns the client's reply into a staging block, limits the amounts and tries the admission; a
// failure is answered with a code.
static void HostRecvClientReply(NetInPacket *in)
{
    // Only a proven source that holds no slot yet: a resent reply admits nobody twice.
    if (!NetJoinSourceProven(&in->source) || AddressAdmitted(&in->source))
        return;
    NetGameData staging;
    memset(&staging, 0, sizeof staging);
    memcpy(staging.serverAddress, &in->source, sizeof in->source);
    NetInBytes(in, MSG_RESET_PLAYER_NAME, staging.playerName, 31);
    staging.playerName[31] = 0;
    int32_t v[NET_SETUP_VALUES];
    // The values come in the order of NetGameDataSetupGet, in which NetRecvClientStartData wrote
    // them.
    for (int i = 0; i < NET_SETUP_VALUES; i++)
        NetInI32(in, MSG_RESET_DATA + 4 * i, &v[i]);
    staging.vehicle = v[0];
    // The amounts are held between 0 and a limit for each field: a count of -5 becomes 0, and 300
    // missiles become 255.
    staging.fuel = Clamp(v[1], 0xFFFFFF);
    staging.gunRounds = Clamp(v[2], 0xFFFF);
    staging.aim120 = Clamp(v[3], 0xFF);
    staging.aim9 = Clamp(v[4], 0xFF);
    staging.aim54 = Clamp(v[5], 0xFF);
    staging.agm65 = Clamp(v[6], 0xFF);
    staging.mk82 = Clamp(v[7], 0xFF);
    staging.mk84 = Clamp(v[8], 0xFF);
    // The index goes from 8 to 11: values 9 and 10 of the reply are not copied into the staging
    // block.
    staging.gbu24 = Clamp(v[11], 0xFF);
    staging.flares = Clamp(v[12], 0xFFFF);
    staging.chaff = Clamp(v[13], 0xFFFF);
    staging.friendFoe = v[14];
    DebugMsgStr(1, 0, "Allocating new player: ", staging.playerName);
    int r = NetAddNewPlayer(&staging);
    if (r == 0)
        return;
    DebugMsgStr(1, 0, "Failed allocating new player: ", staging.playerName);
    int code;
    // Result 1 becomes code 5. Result 2 means no room, told as code 4 in team mode, where only the
    // chosen side may be full, and as code 3 otherwise.
    if (r == 1) {
        code = 5;
        DebugMsgStr(1, 0, "client entry failed: ", staging.playerName);
    } else if (g_netGameData.teamMode == 1) {
        code = 4;
        DebugMsgStr(1, 0, "client entry denied - TEAM full: ", staging.playerName);
    } else {
        code = 3;
        DebugMsgStr(1, 0, "client entry denied - GAME full: ", staging.playerName);
    }
    NetSendEntryResult(&in->source, code);
}

// One message carries several sub-kinds, split by role: the host accepts only a client's reply,
// and not from a replay, while a client takes the reset, image blocks and slot chunks.
int NetRecvReset(NetInPacket *in)
{
    uint32_t sub = 0;
    NetInU32(in, MSG_RESET_SUBKIND, &sub);
    if (NetFlowFlags.hosting) {
        if (sub == RESET_SUB_CLIENT_REPLY && !in->fromReplay)
            HostRecvClientReply(in);
        return 0;
    }
    // Reached only on a client; a message of this kind shows that the host is still there,
    // whatever its sub-kind.
    NetFlowFlags.hostSilenceSeconds = 0;
    if (sub == RESET_SUB_RESET)
        return ClientRecvReset(in);
    if (sub == RESET_SUB_BLOCK)
        return ClientRecvBlock(in);
    if (sub == RESET_SUB_CHUNK)
        return NetRecvSlotChunk(in);
    return 0;
}

// ---- Client: the start data ------------------------------------------------------------------

int NetRecvClientStartData(NetInPacket *in)
{
    uint32_t value = 0;
    NetInU32(in, MSG_START_VALUE, &value);
    if (value != 1)
        return 0;
    // One reply for each pass through the hand-shake; a repeated query does not send the set-up
    // again.
    if (NetJoinClient.entryProgress >= 3) {
        DebugMsg(1, 0, "Warning: re-received query, ignored\n");
        return 0;
    }
    NetJoinClient.entryProgress = 3;
    DebugMsg(1, 0, "Client start data\n");
    uint8_t p[480];
    NetPacketBegin(p, sizeof p, NET_FLAG_RELIABLE);
    PutAddr(p, MSG_RESET_SENDER_ADDR, &NetNode.own);
    PutAddr(p, MSG_RESET_HOST_ADDR, &NetNode.host);
    NetStore32(p + MSG_RESET_SUBKIND, RESET_SUB_CLIENT_REPLY);
    NameFieldToWire(p + MSG_RESET_PLAYER_NAME);
    int32_t setup[NET_SETUP_VALUES];
    NetGameDataSetupGet(&g_netGameData, setup);
    // Fifteen values of 4 bytes each, 60 bytes from the data offset on, read back in the same
    // order by HostRecvClientReply.
    for (int i = 0; i < NET_SETUP_VALUES; i++)
        NetStore32(p + MSG_RESET_DATA + 4 * i, (uint32_t)setup[i]);
    // To the host as dialled, never to the address the message carries.
    NetXmitTo(&NetNode.host, NetMsgReset, p, sizeof p);
    DebugMsg(1, 0, "InitObjectsXrefs()\n");
    // Works on the received mission, so it waits for this message, which the host sends once the
    // last image block is acknowledged.
    InitObjectsXrefs();
    return 0;
}
