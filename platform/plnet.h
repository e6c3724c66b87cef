// Net socket layer: starts Winsock, probes the protocols the machine offers and keeps a small
// table of channels, each one UDP socket bound to a port on every interface with broadcast
// on; sends and receives raw datagrams of up to 512 bytes. Owns the channel table.
#pragma once
#include <cstddef>
#include <cstdint>

// Protocol ids, also the bits of the probe mask.
enum : uint32_t {
    NET_PROTO_IPX = 1,
    NET_PROTO_UDP = 4,
    NET_PROTO_LOOPBACK = 16,
};

enum : int { NET_MAX_DATAGRAM = 512 };

// An IPv4 socket address as Winsock lays it out: port and address in network byte order.
struct NetSockAddr {
    uint16_t family;  // 2
    uint16_t port;
    uint32_t addr;
    uint8_t zero[8];
};
static_assert(sizeof(NetSockAddr) == 16, "NetSockAddr is 16 bytes");

// A peer's address as the session protocol stores and compares it.
struct NetAddress {
    uint16_t protocol;     // 4 for UDP
    uint8_t sockAddr[16];  // a NetSockAddr; at offset 2, so read and written through memcpy
    uint8_t zero[14];
};
static_assert(sizeof(NetAddress) == 32, "NetAddress is 32 bytes");
static_assert(offsetof(NetAddress, protocol) == 0, "NetAddress protocol id");
static_assert(offsetof(NetAddress, sockAddr) == 2, "NetAddress socket address");
static_assert(offsetof(NetAddress, zero) == 18, "NetAddress tail");

// One element of the channel table.
struct NetChannel {
    uint32_t inUse;  // 1 while open
    uint32_t protocol;
    NetAddress own;  // the host's first address and the port
    uint32_t sock;   // the Winsock socket
    NetSockAddr bindAddr;       // any interface, the port
    NetSockAddr broadcastAddr;  // 255.255.255.255, the port
    uint32_t addrLen;           // 16
};
static_assert(sizeof(NetChannel) == 80, "NetChannel is 80 bytes");
static_assert(offsetof(NetChannel, own) == 8 && offsetof(NetChannel, sock) == 40 &&
                  offsetof(NetChannel, bindAddr) == 44 && offsetof(NetChannel, broadcastAddr) == 60 &&
                  offsetof(NetChannel, addrLen) == 76,
              "NetChannel layout");

struct NetLayerState {
    NetChannel *channels;  // allocated by NetInit, kept until the process ends
    int channelCount;
};
extern NetLayerState g_plNet;

// Allocates the table of n channels (once: a later call keeps the open channels), starts
// Winsock and returns the protocol mask; -1 when the table cannot be allocated.
int NetInit(int n);
int NetWinsockStart(int major, int minor);
int Winsock1GetProtocols(void);

int NetCreateChannel(uint32_t protocol, uint16_t port);
int NetFindFreeChannel(void);
int NetCreateUDPSocket(NetChannel *channel, uint16_t port);
int NetDestroyChannel(int index);

// Sends one datagram to the address, or to the channel's broadcast destination when it is null.
int NetTx(int index, const NetAddress *address, const void *data, int length);
// Receives one waiting datagram into a buffer of NET_MAX_DATAGRAM bytes: 1 with the length
// and the sender filled, 0 when nothing was received. Never waits.
int NetRx(int index, void *buffer, int *length, NetAddress *from);

int NetGetChannelAddress(int index, NetAddress *out);
void NetCopyAddress(NetAddress *dst, const NetAddress *src);
int NetMakeUDPAddress(NetAddress *out, const char *dotted, uint16_t port);
