// Helpers of the mission tests: a small image built byte by byte, installed as the loaded
// mission image for the life of a scope, with the mission-object block beside it.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "mission/misnobj.h"
#include "mission/missionimage.h"
#include "world/worlddata.h"

// An image of `size` zero bytes; fields are poked in at their offsets.
struct TestImage {
    std::vector<uint8_t> b;
    explicit TestImage(size_t size = MHDR_BYTES) : b(size, 0) {}
    void Put16(uint32_t at, uint32_t v) { b.at(at + 1); b[at] = (uint8_t)v; b[at + 1] = (uint8_t)(v >> 8); }
    void Put32(uint32_t at, uint32_t v)
    {
        b.at(at + 3);
        for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
    }
    // Appends 32-bit words and answers the offset of the first.
    uint32_t Append(std::initializer_list<int64_t> words)
    {
        uint32_t at = (uint32_t)b.size();
        for (int64_t w : words) {
            b.resize(b.size() + 4);
            Put32((uint32_t)b.size() - 4, (uint32_t)w);
        }
        return at;
    }
    // A script list of the ids (each script position `position`), ended by -1.
    uint32_t AppendScriptList(const std::vector<int32_t> &ids, uint32_t position = 0)
    {
        uint32_t at = (uint32_t)b.size();
        for (int32_t id : ids) Append({id, position});
        Append({-1, 0});
        Put32(MHDR_SCRIPT_LIST, at);
        return at;
    }
    MissionImageRef Ref() { return MissionImageRef{b.data(), (uint32_t)b.size()}; }
};

// Makes the image the loaded one and gives the mission a fresh block of records; both are put
// back as they were at the end of the scope.
struct LoadedImageScope {
    WorldDataFilesRec savedFiles = WorldDataFiles;
    uint8_t *savedVars = MissionObjectVars;
    std::vector<uint8_t> records = std::vector<uint8_t>((size_t)MISSION_OBJECT_RECORDS * MISSION_OBJECT_BYTES);
    explicit LoadedImageScope(TestImage &img)
    {
        WorldDataFiles.missionData = img.b.data();
        WorldDataFiles.missionDataSize = (int32_t)img.b.size();
        MissionObjectVars = records.data();
    }
    ~LoadedImageScope()
    {
        WorldDataFiles = savedFiles;
        MissionObjectVars = savedVars;
    }
    LoadedImageScope(const LoadedImageScope &) = delete;
    LoadedImageScope &operator=(const LoadedImageScope &) = delete;
};
