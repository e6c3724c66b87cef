// Fuzz target: the mission override file "MISSION.OVR", applied at a mission start to a small
// mission of three objects (their records as the mission start leaves them), then written
// again from the objects it changed.
#include <cstdint>
#include <cstring>
#include <vector>

#include "cockpit/editor.h"
#include "core/apppath.h"
#include "core/memory.h"
#include "mission/misnobj.h"
#include "mission/missionimage.h"
#include "mission/scriptcmd.h"
#include "tests/fuzz/fuzz_support.h"
#include "world/editenv.h"
#include "world/world.h"
#include "world/worlddata.h"

static void Put16(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    b[at] = (uint8_t)v, b[at + 1] = (uint8_t)(v >> 8);
}
static void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    Put16(b, at, v), Put16(b, at + 2, v >> 16);
}

// Mission 7: its header, a script list of three objects and each object's type, name and
// set-position command, then the names.
static const std::vector<uint8_t> &Mission(void)
{
    static std::vector<uint8_t> image = [] {
        const size_t list = MHDR_BYTES, scripts = list + 4 * SCRIPT_ENTRY_BYTES, names = scripts + 3 * 44;
        std::vector<uint8_t> b(names + 3 * 16, 0);
        Put16(b, MHDR_MISSION_NUMBER, 7);
        Put32(b, MHDR_SCRIPT_LIST, (uint32_t)list);
        for (uint32_t id = 0; id < 3; id++) {
            const size_t at = scripts + id * 44, name = names + id * 16;
            Put32(b, list + id * SCRIPT_ENTRY_BYTES, id);
            Put32(b, list + id * SCRIPT_ENTRY_BYTES + 4, (uint32_t)at);
            Put16(b, at, OP_OBJVAR), Put16(b, at + 2, id), Put16(b, at + 4, 0xC0), Put32(b, at + 8, 0x80000001 + id);
            Put16(b, at + 12, OP_OBJVAR), Put16(b, at + 14, id), Put16(b, at + 16, 0xE0);
            Put32(b, at + 20, (uint32_t)name);
            Put16(b, at + 24, OP_SETPOS), Put16(b, at + 26, id), Put32(b, at + 28, 136000000);
            Put32(b, at + 32, (uint32_t)-440000000), Put32(b, at + 36, 5000), Put16(b, at + 40, 90);
            std::memcpy(&b[name], "Object ", 7);
            b[name + 7] = (uint8_t)('0' + id);
        }
        Put32(b, list + 3 * SCRIPT_ENTRY_BYTES, (uint32_t)SCRIPT_LIST_END);
        return b;
    }();
    return image;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzLogsQuiet();
    if (size > 1 << 20) return 0;
    AppPathSet(FuzzTempDir().c_str());
    const std::vector<uint8_t> &image = Mission();
    WorldDataFilesRec &f = WorldDataFiles;
    f.missionDataSize = (int32_t)image.size() + 16;
    f.missionData = static_cast<uint8_t *>(MemAlloc((size_t)f.missionDataSize));
    if (!f.missionData || AllocMisnObjVars() != 0) {
        DeAllocReadFiles();
        return 0;
    }
    std::memset(f.missionData, 0, (size_t)f.missionDataSize);
    std::memcpy(f.missionData, image.data(), image.size());
    MissionImageRef img = MissionImage();
    ScriptListEntry e;
    for (int i = 0; MissionScriptEntryRead(img, i, &e) == MISSION_ENTRY; i++) {
        MissionObjectRecord *rec = MissionRecord(e.id);
        if (!rec) continue;
        rec->scriptStart = e.position;
        MissionImageU32(img, e.position + 20, &rec->varName);
        rec->placedBy = e.position + 24;
    }
    SnapshotMissionData();
    FuzzWriteFile("MISSION.OVR", data, size);
    LoadMissionOverride();
    // The changed objects written back out, over the file just read.
    MissionOverrideSaved = 1;
    EditEnvFlags.overrideChanged = 1;
    SaveMissionOverride();
    EditEnvFlags = EditEnvFlagsRec{};
    DeAllocMisnObjVars();
    DeAllocReadFiles();
    return 0;
}
