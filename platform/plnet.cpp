// Net socket layer: Winsock start-up and protocol probe, the channel table, UDP channels with
// their broadcast destination and own address, and datagram send and receive.
#include "platform/plnet.h"

#include <cstring>

#include "platform/plcore.h"
#include "shim/winsock/winsock.h"

// Keeps a table of UDP channels addressed by index and moves datagrams through them. NetInit comes
// first: it reserves the table, starts Winsock and reports the usable protocols as a bit mask.
// NetCreateChannel then fills a free slot with a bound, non-blocking broadcast socket, NetTx and
// NetRx work on that slot, and NetDestroyChannel closes the socket and frees it. The table lives
// in g_plNet, and a slot counts as open only while its inUse is set.
static const uint32_t kNetLogInfo = 1;
static const uint32_t kNetLogError = 32;

NetLayerState g_plNet = {};

// Addresses are copied between the two types with memcpy in both directions, so their sizes must
// agree.
static_assert(sizeof(NetSockAddr) == sizeof(SOCKADDR_IN), "one socket address layout");

// The address is taken in network byte order as it stands, while the port is given in host order
// and swapped here.
static NetSockAddr NetIPv4(uint32_t addrNet, uint16_t port)
{
    NetSockAddr sa;
    memset(&sa, 0, sizeof sa);
    sa.family = AF_INET;
    sa.port = htons(port);
    sa.addr = addrNet;
    return sa;
}

static NetChannel *NetOpenChannel(int index)
{
    // One test covers a missing table, an index out of range and a closed slot, so callers only
    // check for null. The pointer is valid until the table grows or the slot is closed.
    if (!g_plNet.channels || index < 0 || index >= g_plNet.channelCount)
        return nullptr;
    NetChannel *ch = &g_plNet.channels[index];
    return ch->inUse ? ch : nullptr;
}

// The table is made once. The session protocol calls NetInit for every game-channel opening;
// a fresh table each time would leak the old one and orphan the sockets still open in it.
static int NetTableReserve(int n)
{
    if (n < 0)
        return -1;
    // The table never shrinks: with 4 slots, a request for 2 changes nothing, and a request for 8
    // makes a new table with the 4 old slots copied to the front. Channel indexes stay valid that
    // way, but pointers into the old table do not.
    if (g_plNet.channels && n <= g_plNet.channelCount)
        return 0;
    NetChannel *table = (NetChannel *)PlMalloc((size_t)n * sizeof(NetChannel));
    if (!table)
        return -1;
    // Zeroed slots have inUse 0, so the added ones are free at once.
    memset(table, 0, (size_t)n * sizeof(NetChannel));
    if (g_plNet.channels) {
        memcpy(table, g_plNet.channels, (size_t)g_plNet.channelCount * sizeof(NetChannel));
        PlFree(g_plNet.channels);
    }
    g_plNet.channels = table;
    g_plNet.channelCount = n;
    return 0;
}

int NetInit(int n)
{
    PlDebugPrintf(kNetLogInfo, "NetInit()\n");
    if (NetTableReserve(n) != 0) {
        PlDebugPrintf(kNetLogInfo, "  Could not allocate socket array!\n");
        return -1;
    }
    // Tries version 2.0, then 1.1, then 1.0, stopping at the first that starts. If none does, the
    // probe below opens no socket and the mask holds only the loopback bit; -1 is returned just
    // for the table.
    if (NetWinsockStart(2, 0) != 0 && NetWinsockStart(1, 1) != 0)
        NetWinsockStart(1, 0);
    return Winsock1GetProtocols();
}

int NetWinsockStart(int major, int minor)
{
    // The major version goes in the low byte and the minor in the high byte: 1.1 gives 1 + 256 =
    // 0x0101, and 2.0 gives 0x0002.
    WORD version = (WORD)(major + 256 * minor);
    WSADATA data;
    if (WSAStartup(version, &data) != 0) {
        PlDebugPrintf(kNetLogInfo, "  Winsock Version %i.%i not supported.\n", major, minor);
        return -1;
    }
    // WSAStartup may succeed and still offer another version than the one asked for. That start
    // has to be balanced by WSACleanup before the next version is tried.
    if (data.wVersion != version) {
        PlDebugPrintf(kNetLogInfo, "  Winsock Version %i.%i not supported.\n", major, minor);
        WSACleanup();
        return -1;
    }
    PlDebugPrintf(kNetLogInfo, "  Winsock Version %i.%i started.\n", major, minor);
    return 0;
}

int Winsock1GetProtocols(void)
{
    int mask = NET_PROTO_LOOPBACK;
    PlDebugPrintf(kNetLogInfo, "Winsock1GetProtocols()\n");
    PlDebugPrintf(kNetLogInfo, "  LOOPBACK available.\n");
    // A protocol counts as available when a socket of its kind can be opened; the test socket is
    // closed again at once. A failed close is logged but does not take the bit away.
    SOCKET s = socket(AF_IPX, SOCK_DGRAM, NSPROTO_IPX);
    if (s != INVALID_SOCKET) {
        PlDebugPrintf(kNetLogInfo, "  IPX available\n");
        mask |= NET_PROTO_IPX;
        if (closesocket(s) == SOCKET_ERROR)
            PlDebugPrintf(kNetLogError, "    ERROR closing test IPX socket!\n");
    }
    s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s != INVALID_SOCKET) {
        PlDebugPrintf(kNetLogInfo, "  UDP available\n");
        mask |= NET_PROTO_UDP;
        if (closesocket(s) == SOCKET_ERROR)
            PlDebugPrintf(kNetLogError, "    ERROR closing test UDP socket!\n");
    }
    return mask;
}

// The slot is only found, not reserved: it stays free until its inUse is set, so two calls in a
// row return the same index.
int NetFindFreeChannel(void)
{
    if (!g_plNet.channels)
        return -1;
    for (int i = 0; i < g_plNet.channelCount; i++)
        if (!g_plNet.channels[i].inUse)
            return i;
    return -1;
}

int NetCreateChannel(uint32_t protocol, uint16_t port)
{
    int index = NetFindFreeChannel();
    if (index < 0) {
        PlDebugPrintf(kNetLogError, "NetCreateSocket() no more sockets, or network not initialized.\n");
        return -1;
    }
    // IPX and loopback may appear in the mask of the probe, but only UDP channels can be opened
    // here.
    if (protocol != NET_PROTO_UDP) {
        PlDebugPrintf(kNetLogError, "NetCreateChannel() unrecognized protocol ID!\n");
        return -1;
    }
    if (NetCreateUDPSocket(&g_plNet.channels[index], port) != 0)
        return -1;
    return index;
}

// The channel is written only after every step has succeeded. On failure the socket is closed and
// the slot stays as it was, still free.
int NetCreateUDPSocket(NetChannel *channel, uint16_t port)
{
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) {
        PlDebugPrintf(kNetLogError, "NetCreateUDPSocket(): could not create socket!\n");
        return -1;
    }
    // Without this option the system refuses sends to the broadcast address, which NetTx uses when
    // it gets no address.
    BOOL on = TRUE;
    if (setsockopt(s, SOL_SOCKET, SO_BROADCAST, (const char *)&on, (int)sizeof on) == SOCKET_ERROR) {
        PlDebugPrintf(kNetLogError, "NetCreateUDPSocket(): could not activate broadcast on socket!\n");
        closesocket(s);
        return -1;
    }
    // Receives are made only after the pending-byte query, but a datagram it counted can still
    // be gone at the receive (a bad checksum is found only then): a blocking socket would then
    // stop the frame loop until the next datagram. Non-blocking, such a receive just fails.
    DWORD nonBlocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonBlocking) == SOCKET_ERROR) {
        PlDebugPrintf(kNetLogError, "NetCreateUDPSocket(): could not make socket non-blocking!\n");
        closesocket(s);
        return -1;
    }
    // The socket receives on every local interface. Broadcasts go to the same port number it is
    // bound to, so they reach only stations listening on that port.
    NetSockAddr bindAddr = NetIPv4(htonl(INADDR_ANY), port);
    NetSockAddr broadcastAddr = NetIPv4(htonl(INADDR_BROADCAST), port);
    SOCKADDR_IN sa;
    memcpy(&sa, &bindAddr, sizeof sa);
    if (bind(s, (const SOCKADDR *)&sa, (int)sizeof sa) == SOCKET_ERROR) {
        PlDebugPrintf(kNetLogError, "NetCreateUDPSocket(): could not bind socket to receive address!\n");
        closesocket(s);
        return -1;
    }
    char hostName[256];
    HOSTENT *host = nullptr;
    if (gethostname(hostName, (int)sizeof hostName) == 0)
        host = gethostbyname(hostName);
    // The channel's own address is the first one listed for the host name and must be 4 bytes
    // long, as in IPv4. On a machine with several addresses the others are not considered.
    if (!host || host->h_length != 4 || !host->h_addr_list || !host->h_addr_list[0]) {
        closesocket(s);
        return -1;
    }
    NetSockAddr ownAddr = NetIPv4(0, port);
    ownAddr.family = (uint16_t)host->h_addrtype;
    memcpy(&ownAddr.addr, host->h_addr_list[0], 4);

    memset(channel, 0, sizeof *channel);
    channel->own.protocol = NET_PROTO_UDP;
    memcpy(channel->own.sockAddr, &ownAddr, sizeof ownAddr);
    channel->sock = s;
    channel->bindAddr = bindAddr;
    channel->broadcastAddr = broadcastAddr;
    channel->protocol = NET_PROTO_UDP;
    channel->addrLen = sizeof(SOCKADDR_IN);
    channel->inUse = 1;
    return 0;
}

static void NetCloseSocket(NetChannel *channel)
{
    closesocket(channel->sock);
    // Clearing the whole record also clears inUse, which makes the index available to
    // NetFindFreeChannel again.
    memset(channel, 0, sizeof *channel);
}

int NetDestroyChannel(int index)
{
    NetChannel *ch = NetOpenChannel(index);
    if (!ch)
        return -1;
    if (ch->protocol != NET_PROTO_IPX && ch->protocol != NET_PROTO_UDP) {
        PlDebugPrintf(kNetLogError, "NetDestroyChannel() unrecognized protocol ID!\n");
        return -1;
    }
    NetCloseSocket(ch);
    return 0;
}

int NetTx(int index, const NetAddress *address, const void *data, int length)
{
    NetChannel *ch = NetOpenChannel(index);
    if (!ch)
        return -1;
    if (ch->protocol == NET_PROTO_LOOPBACK)
        return 0;
    SOCKADDR_IN to;
    // A null address means broadcast on the channel's own port.
    if (address)
        memcpy(&to, address->sockAddr, sizeof to);
    else
        memcpy(&to, &ch->broadcastAddr, sizeof to);
    // Success means the datagram was handed to the network stack; with UDP it says nothing about
    // its arrival.
    if (sendto(ch->sock, (const char *)data, length, 0, (const SOCKADDR *)&to, (int)ch->addrLen) ==
        SOCKET_ERROR)
        return -1;
    return 0;
}

// Returns 1 with one datagram, and 0 both when nothing waits and when something fails, so a caller
// can loop until 0. The buffer must hold NET_MAX_DATAGRAM bytes: length is written only on success
// and is not read as a limit.
int NetRx(int index, void *buffer, int *length, NetAddress *from)
{
    NetChannel *ch = NetOpenChannel(index);
    if (!ch)
        return 0;
    // On an open channel the sender is cleared even when no datagram follows, so no address from
    // an earlier call remains in it.
    memset(from, 0, sizeof *from);
    if (ch->protocol == NET_PROTO_LOOPBACK)
        return 0;
    DWORD waiting = 0;
    if (ioctlsocket(ch->sock, FIONREAD, &waiting) == SOCKET_ERROR) {
        PlDebugPrintf(kNetLogInfo, "NetRx(): Critical error, can't ioctlsocket() on channel!\n");
        return 0;
    }
    if (waiting == 0)
        return 0;
    SOCKADDR_IN sender;
    int senderLen = (int)sizeof sender;
    // A datagram longer than the buffer fails here and is dropped whole, never delivered cut.
    int got = recvfrom(ch->sock, (char *)buffer, NET_MAX_DATAGRAM, 0, (SOCKADDR *)&sender, &senderLen);
    if (got == SOCKET_ERROR)
        return 0;
    // The sender is stored in the form NetTx takes, so a reply can be sent by passing it straight
    // back.
    memcpy(from->sockAddr, &sender, sizeof sender);
    from->protocol = (uint16_t)ch->protocol;
    *length = got;
    return 1;
}

int NetGetChannelAddress(int index, NetAddress *out)
{
    NetChannel *ch = NetOpenChannel(index);
    if (!ch)
        return -1;
    NetCopyAddress(out, &ch->own);
    return 0;
}

// memmove allows source and destination to be the same record.
void NetCopyAddress(NetAddress *dst, const NetAddress *src) { memmove(dst, src, sizeof *dst); }

int NetMakeUDPAddress(NetAddress *out, const char *dotted, uint16_t port)
{
    // INADDR_NONE is also what "255.255.255.255" parses to: that text is refused with the rest.
    uint32_t addr = inet_addr(dotted);
    if (addr == INADDR_NONE)
        return -1;
    // Built in a local record and copied out at the end, so a refused text leaves the caller's
    // address untouched. The port is in host order; NetIPv4 swaps it.
    NetAddress a;
    memset(&a, 0, sizeof a);
    a.protocol = NET_PROTO_UDP;
    NetSockAddr sa = NetIPv4(addr, port);
    memcpy(a.sockAddr, &sa, sizeof sa);
    *out = a;
    return 0;
}
