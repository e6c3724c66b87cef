// Query framing of the server-list stand-in: request parsing, the reply's pairs packed into
// datagrams, the per-address and overall rate limits, and the master setting's parser. Every
// length is checked against the caller's buffers; nothing here touches a socket.
#include "shim/gamespy/gamespy_query.h"

#include <cstdio>
#include <cstring>

// ---- Requests ------------------------------------------------------------------------------

// One backslash-separated token of the request: [at, at + len).
struct Token {
    const char *at;
    int len;
    bool Is(const char *word) const { return (int)strlen(word) == len && memcmp(at, word, (size_t)len) == 0; }
};

int QrParseRequest(const char *data, int len, QrRequest *out)
{
    memset(out, 0, sizeof *out);
    if (!data || len <= 0 || len > QR_REQUEST_MAX || data[0] != '\\')
        return -1;
    // The request is text: a zero byte ends it.
    const void *zero = memchr(data, 0, (size_t)len);
    if (zero)
        len = (int)((const char *)zero - data);
    enum { MAX_TOKENS = QR_REQUEST_MAX };
    Token tokens[MAX_TOKENS];
    int count = 0;
    int start = 1;
    for (int i = 1; i <= len && count < MAX_TOKENS; i++) {
        if (i == len || data[i] == '\\') {
            tokens[count++] = Token{data + start, i - start};
            start = i + 1;
        }
    }
    bool known = false;
    for (int i = 0; i < count; i++) {
        const Token &t = tokens[i];
        if (t.Is("echo")) {
            out->keys |= QR_ECHO;
            known = true;
            int n = 0;
            if (i + 1 < count) {
                n = tokens[i + 1].len < QR_VALUE_MAX ? tokens[i + 1].len : QR_VALUE_MAX;
                memcpy(out->echo, tokens[i + 1].at, (size_t)n);
            }
            out->echo[n] = 0;
            i++;
        } else if (t.Is("secure")) {
            out->keys |= QR_SECURE;
            i++;
        } else if (t.Is("basic")) {
            out->keys |= QR_BASIC;
            known = true;
        } else if (t.Is("info")) {
            out->keys |= QR_INFO;
            known = true;
        } else if (t.Is("rules")) {
            out->keys |= QR_RULES;
            known = true;
        } else if (t.Is("players")) {
            out->keys |= QR_PLAYERS;
            known = true;
        } else if (t.Is("status")) {
            out->keys |= QR_BASIC | QR_INFO | QR_RULES | QR_PLAYERS;
            known = true;
        }
    }
    return known ? 0 : -1;
}

// ---- Replies -------------------------------------------------------------------------------

// A run of whole pairs that travels in one datagram: one pair, or one player's pairs.
struct Unit {
    int at, len;
};

// The pairs of text[from, to) as units; a pair whose key starts "player_" begins a new unit in
// the players part, whose other pairs join the player before them.
static int CollectUnits(const char *text, int from, int to, bool players, Unit *units, int room, int count)
{
    int i = from;
    while (i < to && text[i] != '\\')
        i++;  // text before the first key is no pair
    while (i < to && count < room) {
        // A pair: '\' key '\' value, up to the next '\' after the value.
        int keyAt = i + 1;
        int j = keyAt;
        while (j < to && text[j] != '\\')
            j++;
        int keyLen = j - keyAt;
        if (j < to)
            j++;
        while (j < to && text[j] != '\\')
            j++;
        bool newPlayer = keyLen >= 7 && memcmp(text + keyAt, "player_", 7) == 0;
        if (players && count > 0 && !newPlayer && units[count - 1].at + units[count - 1].len == i &&
            units[count - 1].at >= from)
            units[count - 1].len += j - i;
        else
            units[count++] = Unit{i, j - i};
        i = j;
    }
    return count;
}

// Appends len bytes to a datagram under construction.
static void Put(QrReply *out, int d, const char *bytes, int len)
{
    memcpy(out->data[d] + out->length[d], bytes, (size_t)len);
    out->length[d] += len;
    out->data[d][out->length[d]] = 0;
}

void QrBuildReply(const QrRequest *req, const QrCallbacks *cb, uint32_t queryNumber, QrReply *out)
{
    memset(out, 0, sizeof *out);
    out->count = 1;
    static char text[QR_REPLY_TEXT];
    text[0] = 0;
    struct Part {
        unsigned key;
        qr_querycallback_t fn;
    } parts[] = {{QR_BASIC, cb->basic}, {QR_INFO, cb->info}, {QR_RULES, cb->rules}};
    for (const Part &p : parts)
        if ((req->keys & p.key) && p.fn) {
            p.fn(text, (int)sizeof text, cb->userdata);
            text[sizeof text - 1] = 0;
        }
    if (req->keys & QR_ECHO) {
        size_t used = strlen(text);
        snprintf(text + used, sizeof text - used, "\\echo\\%s", req->echo);
    }
    int playersFrom = (int)strlen(text);
    if ((req->keys & QR_PLAYERS) && cb->players) {
        cb->players(text, (int)sizeof text, cb->userdata);
        text[sizeof text - 1] = 0;
    }
    int end = (int)strlen(text);
    if (playersFrom > end)
        playersFrom = end;  // a callback that emptied the text: what is left is the players part

    enum { MAX_UNITS = QR_REPLY_TEXT / 2 };
    static Unit units[MAX_UNITS];
    int n = CollectUnits(text, 0, playersFrom, false, units, MAX_UNITS, 0);
    n = CollectUnits(text, playersFrom, end, true, units, MAX_UNITS, n);

    char more[32], last1[40], last2[40];
    snprintf(more, sizeof more, "\\queryid\\%u.1", (unsigned)queryNumber);
    snprintf(last1, sizeof last1, "\\final\\\\queryid\\%u.1", (unsigned)queryNumber);
    snprintf(last2, sizeof last2, "\\final\\\\queryid\\%u.2", (unsigned)queryNumber);
    const int moreLen = (int)strlen(more), last1Len = (int)strlen(last1), last2Len = (int)strlen(last2);

    int total = 0;
    for (int i = 0; i < n; i++)
        total += units[i].len;
    if (total + last1Len <= QR_DATAGRAM_MAX) {
        for (int i = 0; i < n; i++)
            Put(out, 0, text + units[i].at, units[i].len);
        Put(out, 0, last1, last1Len);
        return;
    }
    // Two datagrams: the first as full as whole units allow, then the rest up to the limit.
    int i = 0;
    for (; i < n; i++) {
        if (units[i].len > QR_DATAGRAM_MAX - last2Len)
            continue;  // a unit too long for any datagram is left out
        if (out->length[0] + units[i].len + moreLen > QR_DATAGRAM_MAX)
            break;
        Put(out, 0, text + units[i].at, units[i].len);
    }
    Put(out, 0, more, moreLen);
    for (; i < n; i++) {
        if (units[i].len > QR_DATAGRAM_MAX - last2Len)
            continue;
        if (out->length[1] + units[i].len + last2Len > QR_DATAGRAM_MAX)
            break;
        Put(out, 1, text + units[i].at, units[i].len);
    }
    Put(out, 1, last2, last2Len);
    out->count = 2;
}

// ---- Rate limits ---------------------------------------------------------------------------

void QrLimiterReset(QrLimiter *lim) { memset(lim, 0, sizeof *lim); }

// The address's entry, its bucket refilled to now; a new address takes a free entry or the one
// seen longest ago.
static QrLimiter::Source *QrSource(QrLimiter *lim, uint32_t addr, uint32_t nowMs)
{
    QrLimiter::Source *src = nullptr, *oldest = &lim->sources[0];
    for (QrLimiter::Source &s : lim->sources) {
        if (s.addr == addr && s.addr != 0) {
            src = &s;
            break;
        }
        if (oldest->addr != 0 && (s.addr == 0 || nowMs - s.seenMs > nowMs - oldest->seenMs))
            oldest = &s;
    }
    if (!src) {
        src = oldest;
        src->addr = addr;
        src->tokens = QR_BURST;
        src->refillMs = nowMs;
    }
    src->seenMs = nowMs;
    uint32_t gained = (nowMs - src->refillMs) / QR_REFILL_MS;
    if (gained > 0) {
        src->tokens = gained >= (uint32_t)QR_BURST ? QR_BURST : src->tokens + (int32_t)gained;
        if (src->tokens > QR_BURST)
            src->tokens = QR_BURST;
        src->refillMs += gained * QR_REFILL_MS;
    }
    if (src->tokens >= QR_BURST)
        src->refillMs = nowMs;  // a full bucket starts its refill from now
    return src;
}

static int QrRecentSends(const QrLimiter *lim, uint32_t nowMs)
{
    int recent = 0;
    for (int i = 0; i < QR_GLOBAL_PER_SECOND; i++)
        if (lim->sentUsed[i] && nowMs - lim->sentMs[i] < 1000u)
            recent++;
    return recent;
}

bool QrLimiterMayAnswer(QrLimiter *lim, uint32_t addr, uint32_t nowMs)
{
    return QrRecentSends(lim, nowMs) < QR_GLOBAL_PER_SECOND && QrSource(lim, addr, nowMs)->tokens > 0;
}

bool QrLimiterTake(QrLimiter *lim, uint32_t addr, uint32_t nowMs, int datagrams)
{
    if (datagrams <= 0 || datagrams > QR_GLOBAL_PER_SECOND)
        return false;
    if (QrRecentSends(lim, nowMs) + datagrams > QR_GLOBAL_PER_SECOND)
        return false;
    QrLimiter::Source *src = QrSource(lim, addr, nowMs);
    if (src->tokens <= 0)
        return false;
    src->tokens--;
    for (int k = 0; k < datagrams; k++) {
        lim->sentMs[lim->next] = nowMs;
        lim->sentUsed[lim->next] = 1;
        lim->next = (lim->next + 1) % QR_GLOBAL_PER_SECOND;
    }
    return true;
}

// ---- Master setting ------------------------------------------------------------------------

int QrParseMaster(const char *text, uint32_t *addr, uint16_t *port)
{
    if (!text)
        return -1;
    uint8_t bytes[4];
    const char *p = text;
    for (int part = 0; part < 4; part++) {
        int value = 0, digits = 0;
        while (*p >= '0' && *p <= '9' && digits < 4) {
            value = value * 10 + (*p - '0');
            p++;
            digits++;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return -1;
        bytes[part] = (uint8_t)value;
        if (part < 3 && *p++ != '.')
            return -1;
    }
    if (*p++ != ':')
        return -1;
    int value = 0, digits = 0;
    while (*p >= '0' && *p <= '9' && digits < 6) {
        value = value * 10 + (*p - '0');
        p++;
        digits++;
    }
    if (*p != 0 || digits == 0 || value < 1 || value > 65535)
        return -1;
    uint32_t a = 0;
    memcpy(&a, bytes, 4);
    if (a == 0 || a == 0xFFFFFFFFu)
        return -1;
    *addr = a;
    uint16_t pn = (uint16_t)value;
    uint8_t pb[2] = {(uint8_t)(pn >> 8), (uint8_t)(pn & 0xFF)};
    memcpy(port, pb, 2);
    return 0;
}
