// Simulator start-up: clears the run's globals, installs the software driver table, starts
// sound and network, allocates the simulation memory block, prepares the renderer and the
// display tables, enters the game flow and loads the world, object and mission tables. A
// failure is marked (SimInitFailed) for the first frame to end the run with exit code -3.
#pragma once
#include <cstddef>
#include <cstdint>

#include "net/netgame.h"

// 1 when start-up failed; read by the frame step and the shut-down.
extern uint8_t SimInitFailed;
// 1 after the simulation memory block was allocated.
extern uint8_t SimMemoryOk;

// The simulation memory table: each entry a block descriptor and up to four candidate sizes
// (0 = no further candidate), tried in order; the table ends at a null descriptor.
struct SimMemoryEntry {
    MemBlockDesc *desc;
    uint32_t sizes[4];
};
extern SimMemoryEntry SimMemoryTable[];
// The allocator the memory table takes its blocks from (MemAlloc; tests may replace it).
extern void *(*SimMemoryAllocFn)(size_t size);

// Eight simulation feature flags (plus the byte after them), set to 1 by ClearSimGlobals with
// the render feature flags of render/polypipe.h; it also installs the lower floors' hooks.
extern uint8_t SimFeatureFlags[9];

void SimStartup(void);
// Per-run set-up before each flight, from the flow's StartPath.
void StartupSim(void);
void SimDataInit(void);
void ClearSimGlobals(void);
// Zeroes the data pointers SimDataShutdown frees (the loader's control record, the mission
// objects); the generic model list is built in and needs none.
void ResetDataPointers(void);
// 0 success, -1 failure.
int SimMemoryAlloc(void);
int SimMemoryAllocBlock(uint32_t size, MemBlockDesc *desc);
void SimMemoryFree(void);
void LogVersionBanner(void);
void WorldTablesLoad(void);
