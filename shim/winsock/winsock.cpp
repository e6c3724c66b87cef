// Winsock stand-in: version grant and start-up count, the per-thread last error, checks of
// handles, options and socket addresses as Winsock makes them, and the host entry of the
// calling thread. The socket work itself is done by winsock_posix.
#include "shim/winsock/winsock.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "shim/winsock/winsock_posix.h"

static const WORD kWsHighVersion = 0x0202;  // 2.2
static const int kWsMaxHostAddrs = 16;

static std::atomic<int> s_wsStartCount{0};
static thread_local int s_wsLastError = 0;

// The host entry gethostbyname hands out: one per thread, like Winsock's.
struct WsHostStore {
    HOSTENT entry;
    char name[256];
    char *aliases[1];
    char *addrList[kWsMaxHostAddrs + 1];
    uint32_t addrs[kWsMaxHostAddrs];
};
static thread_local WsHostStore s_wsHost;

// Records a failure (a negated error number, as winsock_posix answers) and gives SOCKET_ERROR.
static int WsFail(int error)
{
    s_wsLastError = error < 0 ? -error : error;
    return SOCKET_ERROR;
}

static bool WsStarted(void)
{
    if (s_wsStartCount.load() > 0)
        return true;
    s_wsLastError = WSANOTINITIALISED;
    return false;
}

// The descriptor of a handle, or -1 with the error recorded.
static int WsHandle(SOCKET s)
{
    if (!WsStarted())
        return -1;
    if (s > 0x7FFFFFFFu || !WsPosixIsSocket((int)s)) {
        s_wsLastError = WSAENOTSOCK;
        return -1;
    }
    return (int)s;
}

// The test control ZR4_NET_ADDR=A.B.C.D: the address of this machine that the process stands
// for, in network order; 0 when unset or invalid. Read at each call, so a test may bind
// channels for several nodes one after the other. An invalid value is reported on standard
// error once and ignored.
static uint32_t WsTestAddress(void)
{
    const char *text = getenv("ZR4_NET_ADDR");
    if (!text || !text[0])
        return 0;
    uint32_t addr = 0;
    if (WsPosixParseDotted(text, &addr) && addr != 0 && addr != 0xFFFFFFFFu)
        return addr;
    static std::mutex reportedLock;
    static char reported[64];
    std::lock_guard<std::mutex> lock(reportedLock);
    if (strncmp(reported, text, sizeof reported - 1) != 0) {
        snprintf(reported, sizeof reported, "%s", text);
        fprintf(stderr, "ZR4_NET_ADDR=%s is not a dotted IPv4 address of this machine; ignored\n", text);
    }
    return 0;
}

// The test control ZR4_NET_LOSS=PERCENT (0 to 100): the share of datagrams `sendto` drops while
// still reporting them sent, as a lossy network would. The choice comes from one pseudo-random
// sequence per process that always starts from the same value, so a run's losses repeat. Read
// at each call like ZR4_NET_ADDR; a value outside 0 to 100 (or not a whole number) is reported
// on standard error once and ignored.
static int WsTestLossPercent(void)
{
    const char *text = getenv("ZR4_NET_LOSS");
    if (!text || !text[0])
        return 0;
    char *end = nullptr;
    long value = strtol(text, &end, 10);
    if (end && *end == '\0' && value >= 0 && value <= 100)
        return (int)value;
    static std::mutex reportedLock;
    static char reported[64];
    std::lock_guard<std::mutex> lock(reportedLock);
    if (strncmp(reported, text, sizeof reported - 1) != 0) {
        snprintf(reported, sizeof reported, "%s", text);
        fprintf(stderr, "ZR4_NET_LOSS=%s is not a percentage from 0 to 100; ignored\n", text);
    }
    return 0;
}

// Whether this datagram is lost: one xorshift sequence, always started from the same value and
// shared by every socket of the process, so the losses depend only on the order of the sends.
static bool WsTestDropDatagram(void)
{
    int percent = WsTestLossPercent();
    if (percent <= 0)
        return false;
    static std::atomic<uint32_t> state{0x2545F491u};
    uint32_t x = state.load(std::memory_order_relaxed), next;
    do {
        next = x;
        next ^= next << 13;
        next ^= next >> 17;
        next ^= next << 5;
    } while (!state.compare_exchange_weak(x, next, std::memory_order_relaxed));
    return (int)(next % 100u) < percent;
}

// Reads an IPv4 socket address given by the caller; the bytes may lie anywhere in memory.
static int WsReadAddr(const SOCKADDR *name, int namelen, uint32_t *addr, uint16_t *port)
{
    if (!name || namelen < (int)sizeof(SOCKADDR_IN))
        return -WSAEFAULT;
    SOCKADDR_IN sa;
    memcpy(&sa, name, sizeof sa);
    if (sa.sin_family != AF_INET)
        return -WSAEAFNOSUPPORT;
    *addr = sa.sin_addr.s_addr;
    *port = sa.sin_port;
    return 0;
}

int WSAStartup(WORD versionRequested, WSADATA *data)
{
    BYTE major = LOBYTE(versionRequested), minor = HIBYTE(versionRequested);
    if (major == 0)
        return WSAVERNOTSUPPORTED;  // below the lowest version offered, 1.0
    if (!data)
        return WSAEFAULT;
    WORD granted = versionRequested;
    if (major > 2 || (major == 2 && minor > 2))
        granted = kWsHighVersion;
    memset(data, 0, sizeof *data);
    data->wVersion = granted;
    data->wHighVersion = kWsHighVersion;
    snprintf(data->szDescription, sizeof data->szDescription, "%s", "ZR4 Winsock over POSIX sockets");
    snprintf(data->szSystemStatus, sizeof data->szSystemStatus, "%s", "Running");
    data->iMaxSockets = 0xFFFF;
    data->iMaxUdpDg = 0xFFFF;
    s_wsStartCount.fetch_add(1);
    return 0;
}

int WSACleanup(void)
{
    int count = s_wsStartCount.load();
    while (count > 0 && !s_wsStartCount.compare_exchange_weak(count, count - 1)) {
    }
    if (count <= 0)
        return WsFail(WSANOTINITIALISED);
    return 0;
}

int WSAGetLastError(void) { return s_wsLastError; }
void WSASetLastError(int error) { s_wsLastError = error; }

SOCKET socket(int af, int type, int protocol)
{
    if (!WsStarted())
        return INVALID_SOCKET;
    if (af != AF_INET) {
        WsFail(WSAEAFNOSUPPORT);
        return INVALID_SOCKET;
    }
    if (type != SOCK_DGRAM) {
        WsFail(WSAESOCKTNOSUPPORT);
        return INVALID_SOCKET;
    }
    if (protocol != 0 && protocol != IPPROTO_UDP) {
        WsFail(WSAEPROTONOSUPPORT);
        return INVALID_SOCKET;
    }
    int fd = WsPosixUdpSocket();
    if (fd < 0) {
        WsFail(fd);
        return INVALID_SOCKET;
    }
    return (SOCKET)fd;
}

int closesocket(SOCKET s)
{
    int fd = WsHandle(s);
    if (fd < 0)
        return SOCKET_ERROR;
    int r = WsPosixClose(fd);
    return r < 0 ? WsFail(r) : 0;
}

int bind(SOCKET s, const SOCKADDR *name, int namelen)
{
    int fd = WsHandle(s);
    if (fd < 0)
        return SOCKET_ERROR;
    uint32_t addr;
    uint16_t port;
    int r = WsReadAddr(name, namelen, &addr, &port);
    if (r == 0) {
        uint32_t test = addr == 0 ? WsTestAddress() : 0;  // INADDR_ANY: the test node's address
        r = WsPosixBind(fd, test ? test : addr, port);
    }
    return r < 0 ? WsFail(r) : 0;
}

int setsockopt(SOCKET s, int level, int optname, const char *optval, int optlen)
{
    int fd = WsHandle(s);
    if (fd < 0)
        return SOCKET_ERROR;
    if (level != SOL_SOCKET || optname != SO_BROADCAST)
        return WsFail(WSAENOPROTOOPT);
    if (!optval || optlen < (int)sizeof(BOOL))
        return WsFail(WSAEFAULT);
    BOOL on;
    memcpy(&on, optval, sizeof on);
    int r = WsPosixSetBroadcast(fd, on != 0);
    return r < 0 ? WsFail(r) : 0;
}

int ioctlsocket(SOCKET s, long cmd, DWORD *argp)
{
    int fd = WsHandle(s);
    if (fd < 0)
        return SOCKET_ERROR;
    if (!argp)
        return WsFail(WSAEFAULT);
    int r;
    if (cmd == FIONREAD) {
        uint32_t count = 0;
        r = WsPosixPending(fd, &count);
        if (r == 0)
            *argp = count;
    } else if (cmd == FIONBIO) {
        r = WsPosixSetNonBlocking(fd, *argp != 0);
    } else {
        r = -WSAEINVAL;
    }
    return r < 0 ? WsFail(r) : 0;
}

int sendto(SOCKET s, const char *buf, int len, int flags, const SOCKADDR *to, int tolen)
{
    int fd = WsHandle(s);
    if (fd < 0)
        return SOCKET_ERROR;
    if (len < 0 || (!buf && len > 0))
        return WsFail(WSAEFAULT);
    if (flags != 0)
        return WsFail(WSAEOPNOTSUPP);
    if (!to)
        return WsFail(WSAEDESTADDRREQ);
    uint32_t addr;
    uint16_t port;
    int r = WsReadAddr(to, tolen, &addr, &port);
    if (r < 0)
        return WsFail(r);
    if (WsTestDropDatagram())
        return len;
    long n = WsPosixSendTo(fd, buf, (size_t)len, addr, port);
    return n < 0 ? WsFail((int)n) : (int)n;
}

int recvfrom(SOCKET s, char *buf, int len, int flags, SOCKADDR *from, int *fromlen)
{
    int fd = WsHandle(s);
    if (fd < 0)
        return SOCKET_ERROR;
    if (len < 0 || (!buf && len > 0))
        return WsFail(WSAEFAULT);
    if (from && (!fromlen || *fromlen < (int)sizeof(SOCKADDR_IN)))
        return WsFail(WSAEFAULT);
    if (flags != 0)
        return WsFail(WSAEOPNOTSUPP);
    uint32_t addr = 0;
    uint16_t port = 0;
    long n = WsPosixRecvFrom(fd, buf, (size_t)len, &addr, &port);
    if (n < 0)
        return WsFail((int)n);
    if (n > len)
        return WsFail(WSAEMSGSIZE);  // taken off the queue all the same, as Winsock does
    if (from) {
        SOCKADDR_IN sa;
        memset(&sa, 0, sizeof sa);
        sa.sin_family = AF_INET;
        sa.sin_port = port;
        sa.sin_addr.s_addr = addr;
        memcpy(from, &sa, sizeof sa);
        *fromlen = (int)sizeof sa;
    }
    return (int)n;
}

int gethostname(char *name, int namelen)
{
    if (!WsStarted())
        return SOCKET_ERROR;
    if (!name || namelen <= 0)
        return WsFail(WSAEFAULT);
    int r = WsPosixHostName(name, (size_t)namelen);
    return r < 0 ? WsFail(r) : 0;
}

HOSTENT *gethostbyname(const char *name)
{
    if (!WsStarted())
        return nullptr;
    WsHostStore &h = s_wsHost;
    memset(&h, 0, sizeof h);
    char own[256];
    if (WsPosixHostName(own, sizeof own) < 0)
        own[0] = '\0';
    if (!name || !name[0])
        name = own;
    int n = 0;
    if (own[0] && strcasecmp(name, own) == 0) {
        // The test node's address first, so a channel's own address is the one it is bound to.
        uint32_t test = WsTestAddress();
        uint32_t found[kWsMaxHostAddrs];
        int m = WsPosixOwnAddresses(found, kWsMaxHostAddrs);
        if (test)
            h.addrs[n++] = test;
        for (int i = 0; i < m && n < kWsMaxHostAddrs; i++)
            if (found[i] != test)
                h.addrs[n++] = found[i];
    }
    if (n == 0)
        n = WsPosixResolve(name, h.addrs, kWsMaxHostAddrs);
    if (n == 0) {
        WsFail(WSAHOST_NOT_FOUND);
        return nullptr;
    }
    snprintf(h.name, sizeof h.name, "%s", name);
    for (int i = 0; i < n; i++)
        h.addrList[i] = (char *)&h.addrs[i];
    h.entry.h_name = h.name;
    h.entry.h_aliases = h.aliases;
    h.entry.h_addrtype = AF_INET;
    h.entry.h_length = 4;
    h.entry.h_addr_list = h.addrList;
    return &h.entry;
}

uint32_t inet_addr(const char *cp) { return cp ? WsPosixInetAddr(cp) : INADDR_NONE; }

static bool WsLittleEndian(void) { return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__; }
uint16_t htons(uint16_t v) { return WsLittleEndian() ? __builtin_bswap16(v) : v; }
uint16_t ntohs(uint16_t v) { return htons(v); }
uint32_t htonl(uint32_t v) { return WsLittleEndian() ? __builtin_bswap32(v) : v; }
uint32_t ntohl(uint32_t v) { return htonl(v); }
