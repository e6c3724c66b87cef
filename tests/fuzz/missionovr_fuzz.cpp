// Fuzz target: the mission override file "MISSION.OVR", applied at a mission start to a small
// mission of three objects (their records as the mission start leaves them), then written
// again from the objects it changed.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cockpit/editor.h"
#include "core/apppath.h"
#include "core/memory.h"
#include "mission/misnobj.h"
#include "mission/missionimage.h"
#include "mission/scriptcmd.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/mkworld/mkw_mission.h"
#include "world/editenv.h"
#include "world/world.h"
#include "world/worlddata.h"

static const std::vector<uint8_t> &Mission(void)
{
    static std::vector<uint8_t> image = [] {
        MkwMission m;
        m.header.missionNumber = 7;
        for (int id = 0; id < 3; id++) {
            MkwScript s;
            s.id = id;
            s.commands = {MkwCmd(OP_OBJVAR, (int16_t)id, {0xC0, 0x80000001 + id}),
                          MkwCmd(OP_OBJVAR, (int16_t)id, {0xE0, MkwText("Object " + std::to_string(id))}),
                          MkwCmd(OP_SETPOS, (int16_t)id, {136000000, -440000000, 5000, 90, 0})};
            m.scripts.push_back(s);
        }
        std::vector<uint8_t> out;
        std::string error;
        MkwMissionImage(m, &out, &error);
        return out;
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
