// Fuzz target of the replay file reader and the playback feed: the bytes as "ZRRUN.DAT", read
// and checked into a replay memory of 400,000 bytes and, when taken, played back through the
// receive loop to their end (the network down, every stamp due); then the same bytes as the
// packet stream behind a good header, fed without the file's checks, so the feed's own
// checks meet every length and end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/memory.h"
#include "core/simclock.h"
#include "mission/missionimage.h"
#include "net/netgame.h"
#include "net/netpacket.h"
#include "net/netreplay.h"
#include "tests/fuzz/fuzz_support.h"
#include "world/worlddata.h"

static uint8_t s_retransmit[RETRANSMIT_BUFFER_BYTES];
static void *SmallAlloc(size_t size) { return size > 400000 ? nullptr : MemAlloc(size); }

static void Prepare(void)
{
    NetPacketStateInit();
    NetNode.gameId = 0;
    memset(&NetFlowFlags, 0, sizeof NetFlowFlags);
    WorldDataFilesRec &f = WorldDataFiles;
    if (f.missionData) MemFreeAndNull(&f.missionData);
    f.missionData = static_cast<uint8_t *>(MemAlloc(MHDR_BYTES));
    memset(f.missionData, 0, MHDR_BYTES);
    f.missionDataSize = MHDR_BYTES;
    f.missionDataEnd = f.missionData + MHDR_BYTES;
    SimPaused = 0;
}

static void PlayToTheEnd(void)
{
    for (int frame = 0; frame < 4 && NetFlowFlags.replayMode == REPLAY_PLAYING; frame++) {
        SimClock.stamp60ths = INT32_MAX;  // the playback's start counts from 0: every stamp due
        NetReceiveAll();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool started = [] {
        FuzzLogsQuiet();
        RetransmitBuffer.start = s_retransmit;
        RetransmitBuffer.end = s_retransmit + sizeof s_retransmit;
        ReplayAllocFn = SmallAlloc;
        return ReplayAllocMemory() == 0;
    }();
    if (!started) return 0;

    Prepare();
    const std::string path = FuzzWriteFile("ZRRUN.DAT", data, size);
    NetFlowFlags.replayMode = REPLAY_REQUESTED;
    if (ReplayReadFile(path.c_str()) == 0) {
        ReplayMemory.loaded = 1;
        if (ReplayStartPlayback() == 0) PlayToTheEnd();
    }

    // The stream alone, behind the header of a recording with the smallest image.
    Prepare();
    if (ReplayStartRecord() != 0) return 0;
    ReplayMemoryRec &m = ReplayMemory;
    size_t n = size < m.size - m.write ? size : m.size - m.write;
    memcpy(m.block + m.write, data, n);
    m.write += (uint32_t)n;
    m.loaded = 1;
    NetStore32(m.block + RH_TOTAL, m.write);
    if (ReplayStartPlayback() == 0) PlayToTheEnd();
    return 0;
}
