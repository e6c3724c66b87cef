// Message dispatch: each received packet's checks in order (its size, its id, the id's
// length, the checksum over the datagram, the game id, acknowledgement echoes, who may send
// it) before the handler of its id, and the acknowledgement after it; address comparison.
// Owns the host-silence deadline.
#pragma once
#include <cstdint>

#include "platform/plnet.h"

// Elapsed milliseconds until which the host counts as present; 0 until the first packet from
// it. Only a packet that passed the length, id, checksum and game-id checks moves it.
extern int64_t NetHostSilenceDeadline;
enum : int { NET_HOST_SILENCE_MS = 8000 };

// Checks and handles one datagram of `length` bytes from `source`; `fromReplay` marks a packet
// of the replay feed. `id` is the packet's own id byte, which the checks read again from the
// packet. 1 when a check dropped it, 0 otherwise.
int NetDispatch(int id, uint8_t *packet, int length, const NetAddress *source, int fromReplay);

// 1 when the two addresses name the same node: equal protocol ids, then for UDP the family,
// port and IPv4 address (the 8 bytes after the id), for IPX the 12 bytes after it.
int NetAddrEqual(const NetAddress *a, const NetAddress *b);
// The IPv4 address as the log lines show it.
uint32_t NetAddrLogValue(const NetAddress *a);
