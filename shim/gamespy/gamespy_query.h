// Query framing of the server-list stand-in, apart from its socket: what a request asks for,
// the reply cut into datagrams, the rate limits that keep the responder from amplifying forged
// requests, and the master's "address:port" setting. Pure functions over caller-owned records.
#pragma once
#include <cstdint>

#include "shim/gamespy/gamespy.h"

enum : unsigned {
    QR_BASIC = 0x01,
    QR_INFO = 0x02,
    QR_RULES = 0x04,
    QR_PLAYERS = 0x08,
    QR_ECHO = 0x10,
    QR_SECURE = 0x20,  // a master's challenge: never answered
};
enum : int {
    QR_REQUEST_MAX = 256,   // longer requests get no reply
    QR_DATAGRAM_MAX = 1400, // bytes of one reply datagram
    QR_REPLY_DATAGRAMS = 2, // datagrams of one reply at most
    QR_VALUE_MAX = 63,      // characters of the echoed text
    QR_REPLY_TEXT = 8192,   // the callbacks' whole reply text
};

struct QrRequest {
    unsigned keys;
    char echo[QR_VALUE_MAX + 1];
};

// 0 when the request asks for something this responder answers (a reply part or the echo), with
// the parts in out; -1 for anything else: longer than QR_REQUEST_MAX, not starting with '\', or
// naming no known key. A "\secure\" challenge sets QR_SECURE and alone gives -1 too.
int QrParseRequest(const char *data, int len, QrRequest *out);

struct QrCallbacks {
    qr_querycallback_t basic, info, rules, players;
    void *userdata;
};

struct QrReply {
    int count;                                   // datagrams, 1 or 2
    int length[QR_REPLY_DATAGRAMS];
    char data[QR_REPLY_DATAGRAMS][QR_DATAGRAM_MAX + 1];
};

// The reply to the request's parts in the order basic, info, rules, echo, players, as key/value
// pairs cut into at most two datagrams of at most QR_DATAGRAM_MAX bytes, whole pairs (a player's
// keys together) in each: each carries "\queryid\N.M", the last one "\final\" before it. What
// does not fit in two is left out from the end of the players part.
void QrBuildReply(const QrRequest *req, const QrCallbacks *cb, uint32_t queryNumber, QrReply *out);

// Per address: a burst of QR_BURST replies, then one per QR_REFILL_MS; in all: at most
// QR_GLOBAL_PER_SECOND datagrams in any second.
enum : int {
    QR_BURST = 10,
    QR_REFILL_MS = 100,
    QR_GLOBAL_PER_SECOND = 100,
    QR_TRACKED_ADDRESSES = 256,
};
struct QrLimiter {
    struct Source {
        uint32_t addr;       // network order; 0 unused
        int32_t tokens;
        uint32_t refillMs;   // when the last token was added
        uint32_t seenMs;
    } sources[QR_TRACKED_ADDRESSES];
    uint32_t sentMs[QR_GLOBAL_PER_SECOND];  // the last sends, oldest at `next`
    uint8_t sentUsed[QR_GLOBAL_PER_SECOND];
    int next;
};
void QrLimiterReset(QrLimiter *lim);
// true when the address would be answered now (a reply is only built then); nothing is taken.
bool QrLimiterMayAnswer(QrLimiter *lim, uint32_t addr, uint32_t nowMs);
// true when a reply of `datagrams` datagrams may go to the address now; it is then counted.
bool QrLimiterTake(QrLimiter *lim, uint32_t addr, uint32_t nowMs, int datagrams);

// "A.B.C.D:PORT" (port 1 to 65535) to an address and port in network order: 0, or -1.
int QrParseMaster(const char *text, uint32_t *addr, uint16_t *port);
