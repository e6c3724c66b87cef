// Small pure helpers shared across the simulator (allocation sizes, a substring test, the
// texture-side test) and the setters of the player aircraft's two-bit adjustment request.
#pragma once
#include <cstdint>

struct MOBJ;  // the simulation's 2,048-byte object record; seen here only as bytes

// Below 256 becomes 256, then up to the next multiple of 4. A size too close to 2^32 to be
// rounded stays at 0xFFFFFFFF: the result is never smaller than the request.
uint32_t RoundAllocSize(uint32_t size);
// 1 when the needle occurs in the haystack (exact, case-sensitive); 0 otherwise and for an
// empty needle.
int StrContains(const char *needle, const char *haystack);
// 1 for 1, 2, 4, ... 256; 0 for every other value.
int IsPowerOfTwoSize(int32_t value);

// The request lives in bits 0-1 of the player's byte at 0x1a7 (1 raise, 2 lower, 0 none);
// bits 2-7 are kept. The caller (the simulation's adjustment step) passes the player's record,
// its commanded byte and the redraw count of the panel readout that shows it; a null player
// record does nothing.
enum : uint32_t {
    MOBJ_ADJUST_REQUEST = 0x1a7,
    MOBJ_FLAGS2 = 2,
};
void PlayerAdjustRequestUp(MOBJ *player);
void PlayerAdjustRequestDown(MOBJ *player, int8_t *commanded, int16_t *readoutRedrawCount);
void PlayerAdjustCommandClear(MOBJ *player, int8_t *commanded);
void PlayerAdjustRequestClear(MOBJ *player);
