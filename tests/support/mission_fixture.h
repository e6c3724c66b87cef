// A mission the mission start can read, for tests that run it in-process: the image written as
// "simdata/ZR4X10.DAT" under the application folder, the data block the start-up would have
// loaded it into, the mission-object block and an object table of the test's own.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/fatalmsg.h"
#include "core/flowstate.h"
#include "core/memory.h"
#include "core/simglobals.h"
#include "mission/misnobj.h"
#include "mission/missionimage.h"
#include "mission/scriptcmd.h"
#include "sim/mobj.h"
#include "sim/simloop.h"
#include "tools/mkworld/mkw_mission.h"
#include "world/worlddata.h"

struct TestMission {
    // The state a numbered mission's start begins from, with the log in `dir`: no fatal text,
    // exit code 0, mission 3, the default player vehicle and no carrier yet.
    static void StartState(const std::string &dir)
    {
        DebugLogStart((dir + "/").c_str());
        FatalMessagesClear();
        SimExitCode = 0;
        FlightKind = 13;
        PlayerVehicleType = 0x203;
        CarrierObject = nullptr;
    }

    std::vector<uint8_t> table = std::vector<uint8_t>((size_t)OBJECT_TABLE_SLOTS * kMobjSize);
    std::vector<uint8_t> image;

    // Writes and installs the mission under `dir` (the application folder becomes `dir`/);
    // a block of `room` bytes more than the image takes it. `patch` (when given) changes the
    // laid-out bytes first, for what the writer itself refuses. False with a test failure.
    bool Install(const std::string &dir, const MkwMission &m,
                 const std::function<void(std::vector<uint8_t> &)> &patch = nullptr, int32_t room = 64)
    {
        std::string error;
        if (!MkwMissionImage(m, &image, &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        if (patch) patch(image);
        if (MkwWriteMission(dir + "/", "simdata/", m) != 0) {
            ADD_FAILURE() << "mission not written under " << dir;
            return false;
        }
        std::ofstream(dir + "/simdata/ZR4X10.DAT", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char *>(image.data()), (std::streamsize)image.size());
        AppPathSet((dir + "/").c_str());
        WorldDataFilesRec &f = WorldDataFiles;
        f.missionDataSize = (int32_t)image.size() + room;
        f.missionData = static_cast<uint8_t *>(MemAlloc((size_t)f.missionDataSize));
        std::memset(f.missionData, 0, (size_t)f.missionDataSize);
        f.missionDataEnd = f.missionData + f.missionDataSize;
        ObjectTableBase = table.data();
        return AllocMisnObjVars() == 0;
    }
    void Remove()
    {
        WorldDataFilesRec &f = WorldDataFiles;
        MemFree(f.missionData);
        f.missionData = f.missionDataEnd = nullptr;
        f.missionDataSize = 0;
        // The editor's snapshot that the mission's start took goes with the files.
        if (f.missionSnapshot) MemFree(f.missionSnapshot);
        f.missionSnapshot = nullptr;
        f.missionSnapshotSize = 0;
        DeAllocMisnObjVars();
        ObjectTableBase = nullptr;
    }
};

// The script list of the mission image, by object id: where its script stands (0 when it has no
// entry, `found` cleared then), moving it, and the position of command `k` (from 0) of its script.
inline uint32_t TestScriptPosition(int id, bool *found = nullptr)
{
    ScriptListEntry e;
    for (int i = 0; MissionScriptEntryRead(MissionImage(), i, &e) == MISSION_ENTRY; i++)
        if (e.id == id) {
            if (found) *found = true;
            return e.position;
        }
    if (found) *found = false;
    return 0;
}
// The same, where the entry must be there: a missing one fails the test.
inline uint32_t TestScriptPositionOf(int id)
{
    bool found = false;
    const uint32_t p = TestScriptPosition(id, &found);
    if (!found) ADD_FAILURE() << "no entry " << id;
    return p;
}
inline void TestScriptPositionSet(int id, uint32_t position)
{
    ScriptListEntry e;
    for (int i = 0; MissionScriptEntryRead(MissionImage(), i, &e) == MISSION_ENTRY; i++)
        if (e.id == id) MissionScriptPositionPut(MissionImage(), i, position);
}
inline uint32_t TestScriptCommandAt(int id, int k)
{
    uint32_t p = MissionRecord(id)->scriptStart;
    ScriptCommand c;
    for (int i = 0; i < k && ScriptCommandRead(MissionImage(), p, &c) == SCRIPT_CMD_OK; i++) p += c.length;
    return p;
}

// A mission object's script: its type variable (0xC0) first, then the commands.
inline MkwCommand TestObjvar(int16_t id, uint16_t offset, int64_t value) { return MkwCmd(OP_OBJVAR, id, {offset, value}); }
inline MkwScript TestScript(int32_t id, uint32_t type, std::vector<MkwCommand> rest = {})
{
    MkwScript s;
    s.id = id;
    s.commands = {TestObjvar((int16_t)id, 0xC0, type)};
    for (MkwCommand &c : rest) s.commands.push_back(c);
    return s;
}
