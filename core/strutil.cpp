// Memory and short-text routines with the system's argument orders. The plain cases go to the
// library's memcpy/memmove; overlapping copies keep the direction each routine names.
#include "core/strutil.h"

#include <cstring>

#include "core/debuglog.h"

void MemFillBytes(void *dst, int32_t count, uint32_t value)
{
    if (count > 0)
        memset(dst, (int)(value & 0xFF), (size_t)count);
}

void MemFillDwords(void *dst, int32_t countBytes, uint32_t value)
{
    unsigned char *d = static_cast<unsigned char *>(dst);
    for (int32_t i = 0; i < countBytes / 4; i++)
        memcpy(d + 4 * (size_t)i, &value, 4);
}

// Upward copy in units of `unit` bytes: when the destination starts inside the source the
// copy runs unit by unit so that it reads what it has just written, as an upward string copy
// does; otherwise it equals memmove.
static void CopyUpward(const unsigned char *s, unsigned char *d, size_t bytes, size_t unit)
{
    if (d > s && d < s + bytes) {
        for (size_t i = 0; i < bytes; i += unit)
            memcpy(d + i, s + i, unit);
    } else {
        memmove(d, s, bytes);
    }
}

void MemCopyBytes(const void *src, void *dst, int32_t count)
{
    if (count < 0) {
        DebugTrap();
        return;
    }
    if (count > 0)
        CopyUpward(static_cast<const unsigned char *>(src), static_cast<unsigned char *>(dst),
                   (size_t)count, 1);
}

void MemCopyDwords(const void *src, void *dst, int32_t countWords)
{
    if (countWords < 0) {
        DebugTrap();
        return;
    }
    if (countWords > 0)
        CopyUpward(static_cast<const unsigned char *>(src), static_cast<unsigned char *>(dst),
                   (size_t)countWords * 4, 4);
}

void MemMoveBackward(const void *src, void *dst, int32_t count)
{
    if (count <= 0)
        return;
    const unsigned char *s = static_cast<const unsigned char *>(src);
    unsigned char *d = static_cast<unsigned char *>(dst);
    if (d < s && d + count > s) {
        // Destination below an overlapping source: a downward copy reads bytes it overwrote.
        for (int32_t i = count - 1; i >= 0; i--)
            d[i] = s[i];
    } else {
        memmove(d, s, (size_t)count);
    }
}

// The shared loop: stops on 0 or 13, or after `limit` bytes. Returns the bytes copied.
static int32_t StrCopyLoop(const char *src, char *dst, int32_t limit)
{
    int32_t n = 0;
    while (n < limit) {
        char c = src[n];
        if (c == 0 || c == 13)
            break;
        dst[n++] = c;
    }
    return n;
}

char *StrCopyN(const char *src, char *dst, int32_t dstSize)
{
    if (dstSize <= 0)
        return dst;
    int32_t n = StrCopyLoop(src, dst, dstSize - 1);
    dst[n] = 0;
    return dst + n;
}

char *StrCopyNUnterminated(const char *src, char *dst, int32_t dstSize)
{
    if (dstSize <= 0)
        return dst;
    return dst + StrCopyLoop(src, dst, dstSize);
}

int32_t StrLength(const char *text) { return (int32_t)strlen(text); }

int MemEqual(const void *a, const void *b, int32_t count)
{
    if (count <= 0)
        return 1;
    return memcmp(a, b, (size_t)count) == 0 ? 1 : 0;
}
