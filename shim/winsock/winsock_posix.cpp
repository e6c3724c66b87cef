// POSIX side of the Winsock stand-in: IPv4 UDP sockets, interface and resolver look-ups, and
// the translation of errno into Winsock's error numbers.
#include "shim/winsock/winsock_posix.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shim/winsock/winsock_errors.h"

// Carries out UDP socket operations and address look-ups on plain descriptors. A failing socket
// call passes errno straight to the translation below, which negates the result, so one return
// value holds either a success (zero or more) or an error. Addresses and ports stay in network
// byte order all the way through. The interface and resolver look-ups instead return a count,
// where 0 covers both a failure and an empty result.
static int WsPosixError(int e)
{
    switch (e) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Linux gives both names the same number, and two equal case labels would not compile.
    case EWOULDBLOCK:
#endif
        return -WSAEWOULDBLOCK;
    case EINTR: return -WSAEINTR;
    case EACCES:
    case EPERM: return -WSAEACCES;
    case EFAULT: return -WSAEFAULT;
    case EINVAL: return -WSAEINVAL;
    case EMFILE:
    case ENFILE: return -WSAEMFILE;
    case EBADF:
    case ENOTSOCK: return -WSAENOTSOCK;
    case EDESTADDRREQ: return -WSAEDESTADDRREQ;
    case EMSGSIZE: return -WSAEMSGSIZE;
    case ENOPROTOOPT: return -WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return -WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT: return -WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP: return -WSAEOPNOTSUPP;
    case EAFNOSUPPORT: return -WSAEAFNOSUPPORT;
    case EADDRINUSE: return -WSAEADDRINUSE;
    case EADDRNOTAVAIL: return -WSAEADDRNOTAVAIL;
    case ENETDOWN: return -WSAENETDOWN;
    case ENETUNREACH: return -WSAENETUNREACH;
    case ENOBUFS:
    case ENOMEM: return -WSAENOBUFS;
    case ECONNREFUSED: return -WSAECONNREFUSED;
    case EHOSTUNREACH: return -WSAEHOSTUNREACH;
    // An errno without its own case still comes back negative, so callers see a failure.
    default: return -WSASYSCALLFAILURE;
    }
}

// Address and port are stored as given; a byte swap here would undo the caller's.
static sockaddr_in WsPosixAddr(uint32_t addr, uint16_t port)
{
    sockaddr_in sa;
    memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_port = port;
    sa.sin_addr.s_addr = addr;
    return sa;
}

// Descriptor 0 is valid, so only a negative result is an error. SOCK_CLOEXEC keeps the socket from
// passing to programs started with exec.
int WsPosixUdpSocket(void)
{
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    return fd < 0 ? WsPosixError(errno) : fd;
}

int WsPosixClose(int fd) { return ::close(fd) < 0 ? WsPosixError(errno) : 0; }

// A closed number fails fstat, and a number now used by a plain file fails the mode test.
bool WsPosixIsSocket(int fd)
{
    struct stat st;
    return fd >= 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

int WsPosixSetBroadcast(int fd, bool on)
{
    int value = on ? 1 : 0;
    return ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) < 0 ? WsPosixError(errno)
                                                                               : 0;
}

// Reads the flags first and changes one bit, so the descriptor's other status flags survive.
int WsPosixSetNonBlocking(int fd, bool on)
{
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0)
        return WsPosixError(errno);
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(fd, F_SETFL, flags) < 0 ? WsPosixError(errno) : 0;
}

int WsPosixBind(int fd, uint32_t addr, uint16_t port)
{
    sockaddr_in sa = WsPosixAddr(addr, port);
    return ::bind(fd, (const sockaddr *)&sa, sizeof sa) < 0 ? WsPosixError(errno) : 0;
}

// A result of 0 is a success: an empty datagram was sent.
long WsPosixSendTo(int fd, const void *buf, size_t len, uint32_t addr, uint16_t port)
{
    sockaddr_in sa = WsPosixAddr(addr, port);
    ssize_t n = ::sendto(fd, buf, len, MSG_NOSIGNAL, (const sockaddr *)&sa, sizeof sa);
    return n < 0 ? WsPosixError(errno) : (long)n;
}

// On failure addr and port are left untouched. A 1500-byte datagram read into 512 bytes returns
// 1500 with 512 stored, and the rest is lost.
long WsPosixRecvFrom(int fd, void *buf, size_t len, uint32_t *addr, uint16_t *port)
{
    sockaddr_in sa;
    memset(&sa, 0, sizeof sa);
    socklen_t salen = sizeof sa;
    // MSG_TRUNC makes the call answer the datagram's real length, so a cut one is recognised.
    ssize_t n = ::recvfrom(fd, buf, len, MSG_TRUNC, (sockaddr *)&sa, &salen);
    if (n < 0)
        return WsPosixError(errno);
    *addr = sa.sin_addr.s_addr;
    *port = sa.sin_port;
    return (long)n;
}

// The return value is only the status. With two empty datagrams ahead of a 40-byte one, rounds one
// and two each drop one and round three stores 40.
int WsPosixPending(int fd, uint32_t *count)
{
    *count = 0;
    // Linux answers the length of the first queued datagram only, so an empty one at the head
    // reads as "nothing waiting" and would hide everything queued behind it for good. Winsock
    // counts the bytes of all queued datagrams, where an empty one adds nothing: drop such
    // datagrams here so the ones behind them show. The bound keeps a flood from holding us.
    for (int round = 0; round < 64; round++) {
        int n = 0;
        if (ioctl(fd, FIONREAD, &n) < 0)
            return WsPosixError(errno);
        if (n > 0) {
            *count = (uint32_t)n;
            return 0;
        }
        char byte;
        // One byte of room is enough, as MSG_TRUNC reports the real length. A positive length
        // means data arrived after the ioctl, and the next round counts it. MSG_DONTWAIT keeps a
        // blocking socket from waiting here.
        ssize_t head = ::recv(fd, &byte, sizeof byte, MSG_PEEK | MSG_DONTWAIT | MSG_TRUNC);
        if (head < 0)
            return 0;  // nothing queued
        if (head == 0)
            ::recv(fd, &byte, sizeof byte, MSG_DONTWAIT);  // the empty datagram
    }
    return 0;
}

int WsPosixHostName(char *name, size_t size)
{
    char buf[256];
    if (::gethostname(buf, sizeof buf) < 0)
        return WsPosixError(errno);
    // A name cut to fit the buffer may come back without its terminator.
    buf[sizeof buf - 1] = '\0';
    size_t len = strlen(buf);
    // An 8-character name needs a size of 9; when it does not fit, the caller's buffer is left
    // unwritten.
    if (len + 1 > size)
        return -WSAEFAULT;
    memcpy(name, buf, len + 1);
    return 0;
}

int WsPosixOwnAddresses(uint32_t *out, int max)
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return 0;
    int n = 0;
    // Pass 0 takes the ordinary addresses and pass 1 the loopback ones, which gives the promised
    // order without sorting.
    for (int pass = 0; pass < 2; pass++) {
        for (ifaddrs *ifa = list; ifa; ifa = ifa->ifa_next) {
            // An interface without an address has a null ifa_addr, so that test must come first.
            if (!ifa->ifa_addr || ifa->ifa_addr->sa_family != AF_INET || !(ifa->ifa_flags & IFF_UP))
                continue;
            sockaddr_in sa;
            memcpy(&sa, ifa->ifa_addr, sizeof sa);
            bool loopback = (ifa->ifa_flags & IFF_LOOPBACK) || (ntohl(sa.sin_addr.s_addr) >> 24) == 127;
            if (loopback != (pass == 1))
                continue;
            bool seen = false;
            for (int i = 0; i < n; i++)
                seen = seen || out[i] == sa.sin_addr.s_addr;
            if (!seen && n < max)
                out[n++] = sa.sin_addr.s_addr;
        }
    }
    freeifaddrs(list);
    return n;
}

int WsPosixResolve(const char *name, uint32_t *out, int max)
{
    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    // Naming one socket type stops the resolver from repeating each address per type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *res = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &res) != 0)
        return 0;
    int n = 0;
    for (addrinfo *ai = res; ai; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET || ai->ai_addrlen < sizeof(sockaddr_in))
            continue;
        sockaddr_in sa;
        memcpy(&sa, ai->ai_addr, sizeof sa);
        bool seen = false;
        for (int i = 0; i < n; i++)
            seen = seen || out[i] == sa.sin_addr.s_addr;
        if (!seen && n < max)
            out[n++] = sa.sin_addr.s_addr;
    }
    freeaddrinfo(res);
    return n;
}

uint32_t WsPosixInetAddr(const char *text) { return ::inet_addr(text); }

bool WsPosixParseDotted(const char *text, uint32_t *addr)
{
    in_addr a;
    if (!text || inet_pton(AF_INET, text, &a) != 1)
        return false;
    *addr = a.s_addr;
    return true;
}
