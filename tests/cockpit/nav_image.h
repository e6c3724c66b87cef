// A mission image of the cockpit tests' own: the header with its navigation table, the points
// (their name texts after them) and the end mark, installed as the loaded mission block.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "mission/missionimage.h"
#include "world/worlddata.h"

struct NavImage {
    std::vector<uint8_t> bytes;
    static constexpr uint32_t kTable = 0x200;

    // Names are stored after the table; a name of "" leaves the point's name offset 0.
    void Build(const std::vector<NavPointRecord> &points, const std::vector<std::string> &names = {},
               uint16_t startTime = 0)
    {
        bytes.assign(kTable + (points.size() + 1) * sizeof(NavPointRecord), 0);
        int32_t table = (int32_t)kTable;
        std::memcpy(bytes.data() + MHDR_NAV_TABLE, &table, 4);
        std::memcpy(bytes.data() + MHDR_START_TIME, &startTime, 2);
        for (size_t i = 0; i < points.size(); i++) {
            NavPointRecord p = points[i];
            if (i < names.size() && !names[i].empty()) {
                p.nameOffset = (uint32_t)bytes.size();
                bytes.insert(bytes.end(), names[i].begin(), names[i].end());
                bytes.push_back(0);
            }
            std::memcpy(bytes.data() + kTable + i * sizeof p, &p, sizeof p);
        }
        NavPointRecord end{};
        end.number = -1;
        std::memcpy(bytes.data() + kTable + points.size() * sizeof end, &end, sizeof end);
        WorldDataFiles.missionData = bytes.data();
        WorldDataFiles.missionDataSize = (int32_t)bytes.size();
        WorldDataFiles.missionDataEnd = bytes.data() + bytes.size();
    }
    ~NavImage()
    {
        WorldDataFiles.missionData = WorldDataFiles.missionDataEnd = nullptr;
        WorldDataFiles.missionDataSize = 0;
    }
    // A fixed point (already turned into zones by the mission start), or one on a reference.
    static NavPointRecord Point(int number, uint8_t kind, uint16_t reference = NAV_REF_FIXED)
    {
        NavPointRecord p{};
        p.number = number;
        p.kind = kind;
        p.reference = reference;
        p.zoneX = 8;
        p.zoneZ = 5;
        p.a = 0x100000 * (number + 1);
        p.b = 0x200000 * (number + 1);
        p.altitude = 1000;
        return p;
    }
};
