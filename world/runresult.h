// The 648-byte run-result block written to "ZR4.RES" at a normal end; its first word is the
// exit mode (4 = leave the program).
#pragma once
#include <cstddef>
#include <cstdint>

struct RunResultBlock {
    int32_t exitMode;
    uint8_t data[644];
};
static_assert(sizeof(RunResultBlock) == 648);
static_assert(offsetof(RunResultBlock, exitMode) == 0);
extern RunResultBlock g_runResultBlock;
