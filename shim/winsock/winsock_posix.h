// POSIX side of the Winsock stand-in: thin calls over the system's IPv4 UDP sockets, with
// addresses and ports in network byte order and failures returned as the negated Winsock
// error number. Only winsock.cpp calls these.
#pragma once
#include <cstddef>
#include <cstdint>

int WsPosixUdpSocket(void);
int WsPosixClose(int fd);
bool WsPosixIsSocket(int fd);
int WsPosixSetBroadcast(int fd, bool on);
int WsPosixSetNonBlocking(int fd, bool on);
int WsPosixBind(int fd, uint32_t addr, uint16_t port);
// Sends one datagram; the length sent or the negated error.
long WsPosixSendTo(int fd, const void *buf, size_t len, uint32_t addr, uint16_t port);
// Takes the next datagram off the queue, at most len bytes of it into buf; the datagram's
// whole length (more than len when it did not fit) or the negated error.
long WsPosixRecvFrom(int fd, void *buf, size_t len, uint32_t *addr, uint16_t *port);
// The length of the next datagram with data, 0 when none; 0 or the negated error.
int WsPosixPending(int fd, uint32_t *count);

int WsPosixHostName(char *name, size_t size);
// This machine's IPv4 interface addresses that are up, other interfaces before loopback
// ones; the count stored (at most max).
int WsPosixOwnAddresses(uint32_t *out, int max);
// The IPv4 addresses the resolver gives for a name; the count stored (at most max).
int WsPosixResolve(const char *name, uint32_t *out, int max);
uint32_t WsPosixInetAddr(const char *text);
// Strict dotted-decimal IPv4 text (four parts) to an address in network order.
bool WsPosixParseDotted(const char *text, uint32_t *addr);
