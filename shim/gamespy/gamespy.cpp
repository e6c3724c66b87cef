// Server-list stand-in: the query socket, the service record, the heartbeats to the configured
// master and the deployment's "[GameSpy]" settings. One service runs at a time; it is served
// from the caller's thread by qr_process_queries and owns nothing else.
#include "shim/gamespy/gamespy.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>

#include "shim/gamespy/gamespy_query.h"
#include "shim/gamespy/gamespy_testctl.h"
#include "shim/win32/win32_module.h"
#include "shim/win32/win32_profile.h"
#include "shim/win32/win32_timer.h"
#include "shim/winsock/winsock.h"

// One static record holds the whole service: qr_init fills it, qr_process_queries works from it
// and qr_shutdown zeroes it. The handle is that record's address, and the other calls ignore any
// different one. Each processing call takes in waiting datagrams, passes them through the parser,
// the address check and the rate limiter, and answers from the game's callbacks; after that it
// sends a heartbeat if one is due. Time comes from a replaceable clock, and the settings from an
// INI file whose path can be overridden.
enum : int {
    HEARTBEAT_MS = 60000,
    RECEIVES_PER_CALL = 256,  // a flood cannot hold the caller's frame for long
};

// Set up and cleared with memset, so it must stay plain data in which all zeros means a stopped
// service.
struct QrService {
    bool running;
    SOCKET sock;
    int port;
    char gamename[64];
    QrCallbacks cb;
    uint32_t queriesAnswered;
    QrLimiter limiter;
    bool masterSet;
    uint32_t masterAddr;  // network order
    uint16_t masterPort;  // network order
    uint32_t lastHeartbeatMs;
    bool stateChanged;
    bool secureLogged;
    uint32_t secureLogMs;
};
static QrService s_service;

static uint32_t TickClock(void) { return GetTickCount(); }
static uint32_t (*s_clock)(void) = TickClock;
static std::string s_iniOverride;

void QrTestClockSet(uint32_t (*clock)(void)) { s_clock = clock ? clock : TickClock; }
// Null or "" goes back to the search in the program's folder.
void QrTestIniSet(const char *path) { s_iniOverride = path ? path : ""; }

// "ZR4.INI" in the program's folder, the name matched without regard to case as the system's
// own path resolver does.
static std::string IniPath(void)
{
    if (!s_iniOverride.empty())
        return s_iniOverride;
    char exe[4096];
    DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
    std::string folder = n > 0 ? std::string(exe, n) : std::string("./");
    size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? std::string("./") : folder.substr(0, slash + 1);
    // This spelling is the default. The scan passes over an entry spelled exactly so and takes the
    // first one that differs only in case.
    std::string name = "ZR4.INI";
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d))
            if (strcmp(e->d_name, "ZR4.INI") != 0 && strcasecmp(e->d_name, "ZR4.INI") == 0) {
                name = e->d_name;
                break;
            }
        closedir(d);
    }
    return folder + name;
}

static void ReadSetting(const char *key, char *out, int size)
{
    std::string path = IniPath();
    GetPrivateProfileStringA("GameSpy", key, "", out, (DWORD)size, path.c_str());
}

int qr_deployment_secret_key(char *out, int size)
{
    if (!out || size <= 0)
        return 0;
    // Set first, so that each failure below leaves the caller an empty string.
    out[0] = 0;
    char key[64];
    ReadSetting("secretKey", key, (int)sizeof key);
    if (key[0] == 0)
        return 0;
    // Six characters and the terminator need an out buffer of at least 7 bytes.
    if (strlen(key) != 6 || size < 7) {
        fprintf(stderr, "gamespy: [GameSpy] secretKey is not 6 characters; not used\n");
        return 0;
    }
    snprintf(out, (size_t)size, "%s", key);
    return 6;
}

// addr and port are in network order already. The result of sendto is ignored, so a datagram that
// fails to go out is not retried.
static void SendTo(uint32_t addr, uint16_t port, const char *data, int len)
{
    SOCKADDR_IN to;
    memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_port = port;
    to.sin_addr.s_addr = addr;
    sendto(s_service.sock, data, len, 0, (const SOCKADDR *)&to, (int)sizeof to);
}

static void SendHeartbeat(void)
{
    // The longest text is 104 characters: 11 + 5 for the port, 10 + 63 for the name, 15 for the
    // state change.
    char text[160];
    snprintf(text, sizeof text, "\\heartbeat\\%d\\gamename\\%s%s", s_service.port, s_service.gamename,
             s_service.stateChanged ? "\\statechanged\\1" : "");
    SendTo(s_service.masterAddr, s_service.masterPort, text, (int)strlen(text));
    s_service.stateChanged = false;
    // A heartbeat sent for a state change restarts the interval too, so the next regular one comes
    // a full HEARTBEAT_MS later.
    s_service.lastHeartbeatMs = s_clock();
}

int qr_init(qr_t *qrec, const char *ip, int baseport, const char *gamename, const char *secret_key,
            qr_querycallback_t basic, qr_querycallback_t info, qr_querycallback_t rules,
            qr_querycallback_t players, void *userdata)
{
    (void)secret_key;  // only a master's challenge would need it, and none is answered
    // Cleared before any check, so a failed start leaves the caller a null handle.
    if (qrec)
        *qrec = nullptr;
    if (s_service.running || baseport < 1 || baseport > 65535)
        return E_GOA_WSOCKERROR;
    WSADATA data;
    // From here on each failure path must undo what has succeeded, the socket first and then the
    // Winsock start.
    if (WSAStartup(MAKEWORD(2, 0), &data) != 0)
        return E_GOA_WSOCKERROR;
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) {
        WSACleanup();
        return E_GOA_WSOCKERROR;
    }
    // qr_process_queries receives until an error ends its loop; on a blocking socket it would hang
    // the caller once the queue is empty.
    DWORD nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    SOCKADDR_IN at;
    memset(&at, 0, sizeof at);
    at.sin_family = AF_INET;
    at.sin_port = htons((uint16_t)baseport);
    at.sin_addr.s_addr = (ip && ip[0]) ? inet_addr(ip) : INADDR_ANY;
    // inet_addr gives INADDR_NONE for malformed text, which is reported as a bind error without
    // trying to bind.
    if (at.sin_addr.s_addr == INADDR_NONE || bind(s, (const SOCKADDR *)&at, (int)sizeof at) != 0) {
        closesocket(s);
        WSACleanup();
        return E_GOA_BINDERROR;
    }

    QrService &q = s_service;
    // The record is touched only after the bind has succeeded.
    memset(&q, 0, sizeof q);
    q.sock = s;
    q.port = baseport;
    snprintf(q.gamename, sizeof q.gamename, "%s", gamename ? gamename : "");
    q.cb = QrCallbacks{basic, info, rules, players, userdata};
    QrLimiterReset(&q.limiter);
    char master[128];
    ReadSetting("master", master, (int)sizeof master);
    if (master[0]) {
        // A bad master setting costs only the heartbeats; queries are still answered.
        if (QrParseMaster(master, &q.masterAddr, &q.masterPort) == 0)
            q.masterSet = true;
        else
            fprintf(stderr, "gamespy: [GameSpy] master \"%s\" is not an address:port; no heartbeats\n", master);
    }
    q.running = true;
    // Has to follow the filling of the record, because SendHeartbeat takes socket, port, name and
    // master from it.
    if (q.masterSet)
        SendHeartbeat();
    if (qrec)
        *qrec = &q;
    return E_GOA_NOERROR;
}

// Sources no reply may go to: no address, no port, broadcast and multicast.
static bool Answerable(uint32_t addr, uint16_t port)
{
    // Network order puts the first octet in b[0] on any host, so 224 to 239 there is the multicast
    // range.
    uint8_t b[4];
    memcpy(b, &addr, 4);
    return addr != 0 && port != 0 && addr != 0xFFFFFFFFu && !(b[0] >= 224 && b[0] <= 239);
}

static void HandleDatagram(const char *data, int len, uint32_t addr, uint16_t port)
{
    QrService &q = s_service;
    QrRequest req;
    int answerable = QrParseRequest(data, len, &req);
    bool fromMaster = q.masterSet && addr == q.masterAddr;
    // Logged once a minute at most: the master's address can be forged as well as any.
    bool logDue = !q.secureLogged || s_clock() - q.secureLogMs >= (uint32_t)HEARTBEAT_MS;
    if ((req.keys & QR_SECURE) && fromMaster && logDue) {
        fprintf(stderr, "gamespy: \\secure\\ challenge from the master; not answered\n");
        q.secureLogged = true;
        q.secureLogMs = s_clock();
    }
    // Asking the limiter first spares the callbacks' work for a source that is over its limit.
    if (answerable != 0 || !Answerable(addr, port) || !QrLimiterMayAnswer(&q.limiter, addr, s_clock()))
        return;
    // One buffer serves all calls, so this must not run on two threads at once.
    static QrReply reply;
    QrBuildReply(&req, &q.cb, q.queriesAnswered + 1, &reply);
    // Tokens are taken only now, when the number of datagrams is known. A refused reply leaves
    // queriesAnswered alone, so its query number is used again.
    if (!QrLimiterTake(&q.limiter, addr, s_clock(), reply.count))
        return;
    q.queriesAnswered++;
    for (int i = 0; i < reply.count; i++)
        SendTo(addr, port, reply.data[i], reply.length[i]);
}

void qr_process_queries(qr_t qrec)
{
    if (!qrec || qrec != &s_service || !s_service.running)
        return;
    QrService &q = s_service;
    for (int i = 0; i < RECEIVES_PER_CALL; i++) {
        // The extra byte lets a datagram one byte too long arrive whole, and QrParseRequest then
        // refuses it by its length.
        char buf[QR_REQUEST_MAX + 1];
        SOCKADDR_IN from;
        memset(&from, 0, sizeof from);
        int fromLen = (int)sizeof from;
        int n = recvfrom(q.sock, buf, (int)sizeof buf, 0, (SOCKADDR *)&from, &fromLen);
        if (n == SOCKET_ERROR) {
            if (WSAGetLastError() == WSAEMSGSIZE)
                continue;  // longer than any request: dropped whole
            break;
        }
        HandleDatagram(buf, n, from.sin_addr.s_addr, from.sin_port);
    }
    // The unsigned difference stays right when the clock wraps: from 0xFFFFFF00 to 0x0000EA00 is
    // 60160 ms, so a heartbeat is due.
    if (q.masterSet && (q.stateChanged || s_clock() - q.lastHeartbeatMs >= (uint32_t)HEARTBEAT_MS))
        SendHeartbeat();
}

void qr_send_statechanged(qr_t qrec)
{
    // Only a flag is set, so several changes between two processing calls share one heartbeat.
    if (qrec == &s_service && s_service.running)
        s_service.stateChanged = true;
}

void qr_shutdown(qr_t qrec)
{
    if (qrec != &s_service || !s_service.running)
        return;
    closesocket(s_service.sock);
    WSACleanup();
    // Clears running, which makes the old handle inert until another qr_init; the address is the
    // same then, so the handle matches again.
    memset(&s_service, 0, sizeof s_service);
}
