// Memory fills, copies and compares and the short-text copies every subsystem uses, with the
// system's own argument orders: source before destination, count before fill value.
// Reentrant; no state.
#pragma once
#include <cstdint>

// count bytes of the value's low byte; a count of 0 or less writes nothing.
void MemFillBytes(void *dst, int32_t count, uint32_t value);
// count / 4 (integer part) 32-bit copies of value; count is in bytes.
void MemFillDwords(void *dst, int32_t countBytes, uint32_t value);
// Copies upward, first byte first (a destination just above an overlapping source repeats
// the source's start). A negative count copies nothing and counts an internal error.
void MemCopyBytes(const void *src, void *dst, int32_t count);
// The same with 32-bit words; count is in words.
void MemCopyDwords(const void *src, void *dst, int32_t countWords);
// Copies from the last byte down to the first, so that a destination above an overlapping
// source comes out right. A count of 0 or less copies nothing.
void MemMoveBackward(const void *src, void *dst, int32_t count);

// Copies until a zero byte or a carriage return (neither copied), or until the destination
// (of dstSize bytes) is full but for its terminator; writes the terminator and returns its
// address. A size of 0 or less writes nothing and returns dst.
char *StrCopyN(const char *src, char *dst, int32_t dstSize);
// The same copy, up to dstSize bytes, without a terminator; returns the address after the
// last copied byte.
char *StrCopyNUnterminated(const char *src, char *dst, int32_t dstSize);
int32_t StrLength(const char *text);
// 1 when the count bytes of a and b are equal (also for a count of 0 or less), else 0.
int MemEqual(const void *a, const void *b, int32_t count);
