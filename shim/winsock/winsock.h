// Winsock stand-in: the Winsock 2 names, types and calls the platform's datagram layer makes
// (start-up, UDP sockets with broadcast, bind, pending-byte query, send, receive, host name
// and own-address lookup, dotted-address parsing, byte order), carried out over POSIX sockets.
// It declares Winsock's own function names (socket, bind, sendto, ...) with Winsock's types,
// so a source file includes either this header or the system's socket headers, never both.
#pragma once
#include <cstdint>

#include "shim/win32/win32_types.h"
#include "shim/winsock/winsock_errors.h"

// A socket handle is the descriptor number; it fits the 32 bits Winsock's handles had.
typedef uint32_t SOCKET;
#define INVALID_SOCKET ((SOCKET)0xFFFFFFFFu)
#define SOCKET_ERROR (-1)

#define AF_INET 2
#define AF_IPX 6
#define SOCK_DGRAM 2
#define IPPROTO_UDP 17
#define NSPROTO_IPX 1000

#define SOL_SOCKET 0xFFFF
#define SO_BROADCAST 0x0020

#define FIONREAD 0x4004667FL  // bytes waiting to be received
#define FIONBIO 0x8004667EL   // non-zero: calls that would wait fail with WSAEWOULDBLOCK

#define INADDR_ANY 0x00000000u
#define INADDR_BROADCAST 0xFFFFFFFFu
#define INADDR_NONE 0xFFFFFFFFu

#ifndef MAKEWORD
#define MAKEWORD(lo, hi) ((WORD)(((BYTE)(lo)) | ((WORD)((BYTE)(hi))) << 8))
#endif
#ifndef LOBYTE
#define LOBYTE(w) ((BYTE)((w) & 0xff))
#endif
#ifndef HIBYTE
#define HIBYTE(w) ((BYTE)(((w) >> 8) & 0xff))
#endif

struct WSAData {
    WORD wVersion;      // the version the caller is to use
    WORD wHighVersion;  // the highest version offered
    char szDescription[257];
    char szSystemStatus[129];
    uint16_t iMaxSockets;
    uint16_t iMaxUdpDg;
    char *lpVendorInfo;
};
typedef WSAData WSADATA;

struct SOCKADDR {
    uint16_t sa_family;
    char sa_data[14];
};

struct IN_ADDR {
    uint32_t s_addr;  // network byte order
};

struct SOCKADDR_IN {
    uint16_t sin_family;  // AF_INET
    uint16_t sin_port;    // network byte order
    IN_ADDR sin_addr;
    char sin_zero[8];
};
static_assert(sizeof(SOCKADDR) == 16 && sizeof(SOCKADDR_IN) == 16, "Winsock socket addresses");

struct HOSTENT {
    char *h_name;
    char **h_aliases;
    int16_t h_addrtype;
    int16_t h_length;
    char **h_addr_list;  // null-terminated list of h_length-byte addresses, network order
};

// Start-up and clean-up are counted; every socket call fails with WSANOTINITIALISED while the
// count is zero. Versions 1.0 to 2.2 are offered: a request above 2.2 is granted 2.2.
int WSAStartup(WORD versionRequested, WSADATA *data);
int WSACleanup(void);
int WSAGetLastError(void);
void WSASetLastError(int error);

// Only UDP over IPv4 exists here; IPX and every other family fail with WSAEAFNOSUPPORT.
SOCKET socket(int af, int type, int protocol);
int closesocket(SOCKET s);
int bind(SOCKET s, const SOCKADDR *name, int namelen);
// SOL_SOCKET / SO_BROADCAST with a BOOL value.
int setsockopt(SOCKET s, int level, int optname, const char *optval, int optlen);
// FIONREAD: the length of the next datagram (0 when none is waiting); FIONBIO.
int ioctlsocket(SOCKET s, long cmd, DWORD *argp);
int sendto(SOCKET s, const char *buf, int len, int flags, const SOCKADDR *to, int tolen);
// A datagram longer than len is dropped whole: SOCKET_ERROR with WSAEMSGSIZE.
int recvfrom(SOCKET s, char *buf, int len, int flags, SOCKADDR *from, int *fromlen);

int gethostname(char *name, int namelen);
// For this machine's own name (or an empty one) the entry lists its interface addresses,
// those of other interfaces before loopback ones; other names go to the resolver. The entry
// is the calling thread's and stays valid until its next call.
HOSTENT *gethostbyname(const char *name);
// Dotted IPv4 text to an address in network order; INADDR_NONE when invalid.
uint32_t inet_addr(const char *cp);

uint16_t htons(uint16_t v);
uint16_t ntohs(uint16_t v);
uint32_t htonl(uint32_t v);
uint32_t ntohl(uint32_t v);
