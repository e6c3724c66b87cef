// Allocation-size rounding, the substring and texture-side tests, and the player adjustment
// request setters. No state of its own.
#include "core/smallhelpers.h"

#include <cstddef>

uint32_t RoundAllocSize(uint32_t size)
{
    if (size < 256)
        return 256;
    if (size > 0xFFFFFFFCu)
        return 0xFFFFFFFFu;
    return (size + 3) & ~3u;
}

int StrContains(const char *needle, const char *haystack)
{
    if (!needle || !haystack || !needle[0])
        return 0;
    for (const char *h = haystack; *h; h++) {
        if (*h != needle[0])
            continue;
        // Compare up to the first difference: the haystack's terminator differs from every
        // needle byte, so nothing past the haystack is read.
        size_t i = 1;
        while (needle[i] && h[i] == needle[i])
            i++;
        if (!needle[i])
            return 1;
    }
    return 0;
}

int IsPowerOfTwoSize(int32_t value)
{
    return value >= 1 && value <= 256 && (value & (value - 1)) == 0;
}

static void PlayerAdjustSet(MOBJ *player, uint8_t request)
{
    if (!player)
        return;
    unsigned char *b = reinterpret_cast<unsigned char *>(player) + MOBJ_ADJUST_REQUEST;
    *b = (unsigned char)((*b & ~3u) | request);
}

void PlayerAdjustRequestUp(MOBJ *player) { PlayerAdjustSet(player, 1); }

void PlayerAdjustRequestDown(MOBJ *player, int8_t *commanded, int16_t *readoutRedrawCount)
{
    if (!player)
        return;
    const unsigned char flags2 = reinterpret_cast<unsigned char *>(player)[MOBJ_FLAGS2];
    if ((flags2 & 0x08) && commanded && *commanded == 119) {
        *commanded = 120;
        if (readoutRedrawCount)
            *readoutRedrawCount = 3;
    }
    PlayerAdjustSet(player, 2);
}

void PlayerAdjustCommandClear(MOBJ *player, int8_t *commanded)
{
    if (commanded)
        *commanded = 0;
    PlayerAdjustSet(player, 0);
}

void PlayerAdjustRequestClear(MOBJ *player) { PlayerAdjustSet(player, 0); }
