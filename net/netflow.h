// Network flow flags read by the core. Not built yet beyond the flags the keyboard frame reads.
#pragma once
#include <cstdint>

struct NetFlowFlagState {
    uint8_t client;      // this run is a network client
    uint8_t replayMode;  // 2, 3 recording; 4 load; 5 playback; 6 playback finished
    uint8_t chatEntry;   // the chat entry takes the keys
    uint8_t chatState;
};
extern NetFlowFlagState NetFlowFlags;
