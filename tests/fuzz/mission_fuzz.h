// What the fuzz targets of the mission start share: the bytes installed as the mission data file
// "simdata\ZR4X10.DAT" with a block of their size, the mission-object records and an object
// table, and their removal after the run.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/apppath.h"
#include "core/memory.h"
#include "mission/misnobj.h"
#include "sim/mobj.h"
#include "sim/simloop.h"
#include "tests/fuzz/fuzz_support.h"
#include "world/worlddata.h"

// False when the records cannot be allocated (nothing is installed then).
inline bool FuzzMissionInstall(const uint8_t *data, size_t size)
{
    static std::vector<uint8_t> table((size_t)OBJECT_TABLE_SLOTS * kMobjSize);
    static bool ready = [] {
        FuzzLogsQuiet();
        AppPathSet(FuzzTempDir().c_str());
        return AllocMisnObjVars() == 0;
    }();
    if (!ready) return false;
    FuzzWriteFile("simdata/ZR4X10.DAT", data, size);
    WorldDataFilesRec &f = WorldDataFiles;
    f.missionDataSize = (int32_t)size;
    f.missionData = static_cast<uint8_t *>(MemAlloc(size));
    f.missionDataEnd = f.missionData + size;
    std::memset(table.data(), 0, table.size());
    ObjectTableBase = table.data();
    return true;
}

inline void FuzzMissionRemove(void)
{
    WorldDataFilesRec &f = WorldDataFiles;
    MemFree(f.missionData);
    f.missionData = f.missionDataEnd = nullptr;
    f.missionDataSize = 0;
    ObjectTableBase = nullptr;
}
