// Mission writer: builds a mission data file ("ZR4X10.DAT") and its text file ("ZR4X10.TXT")
// from a description in C++, laying out the header, the tables, the scripts and the texts and
// resolving every offset; and a dump of a mission image as text, read through the mission
// subsystem's own reader.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mission/missionimage.h"
#include "mission/scriptcmd.h"

// One argument of a command: a number, a label (the position of a command of the same
// mission, for jumps) or a text (placed among the mission's texts; its offset is stored, or
// for a character field the characters themselves).
struct MkwValue {
    enum Kind : uint8_t { NUMBER, LABEL, TEXT } kind = NUMBER;
    int64_t number = 0;
    std::string name;
    MkwValue(int64_t n = 0) : number(n) {}
};
MkwValue MkwLabel(const std::string &name);
MkwValue MkwText(const std::string &text);

// A command named by its opcode, with its arguments in the order of the opcode's layout
// (missing ones are 0). SYSVAR takes its variable number in objectId. CK BOUNDS takes its
// arguments (record offset, sense) and its polygons of {latitude, longitude}; its length is
// stored, or written as 0 so the interpreter finds it.
struct MkwCommand {
    int16_t opcode = 0;
    int16_t objectId = 0;
    std::vector<MkwValue> args;
    std::string label;  // names this command's position
    std::vector<std::vector<std::array<int32_t, 2>>> areas;
    bool storeLength = true;
};
MkwCommand MkwCmd(int16_t opcode, int16_t objectId, std::vector<MkwValue> args = {}, const std::string &label = "");
MkwCommand MkwCkBounds(int16_t objectId, uint16_t recordOffset, uint16_t sense,
                       std::vector<std::vector<std::array<int32_t, 2>>> areas, bool storeLength);
// A script of the script list; the writer ends it with -1.
struct MkwScript {
    int32_t id = 0;
    std::vector<MkwCommand> commands;
};
struct MkwNavPoint {
    int32_t number = 0;
    uint8_t kind = 0;
    uint16_t reference = NAV_REF_FIXED;
    int32_t a = 0, b = 0;  // latitude and longitude, or z and x offsets in feet
    int32_t altitude = 0;  // feet
    uint16_t radius = 0;
    uint8_t flags = 0;
    std::string name, text;
};
struct MkwMission {
    MissionHeader header{};  // the table offsets are laid out by the writer
    std::vector<MkwNavPoint> navPoints;
    std::vector<SnRecord> scenery;
    std::vector<MkwScript> scripts;
    // The mission-object ids a host registers as its network entities when it starts; the
    // header names no list when it is empty.
    std::vector<int32_t> networkObjects;
    // Sections of the text file: 0 the map name, 4 the orders, 5 the objective.
    std::vector<std::string> text;
};

// The mission data file's bytes; false with a reason for a description that cannot be laid
// out (an unknown opcode or label, too many arguments, a value that does not fit its field).
bool MkwMissionImage(const MkwMission &m, std::vector<uint8_t> *out, std::string *error);
// The text file: the sections joined by '~'.
std::string MkwMissionText(const MkwMission &m);
// The image as text: the header, the navigation points, the scenery records, the script list
// and each script command by command.
std::string MkwMissionDump(const std::vector<uint8_t> &image);
// Writes "ZR4X10.DAT" and "ZR4X10.TXT" into root-relative `folder` (ending in '/'); 0 on success.
int MkwWriteMission(const std::string &root, const std::string &folder, const MkwMission &m);

// The sample missions: 1, a free flight from San Francisco; 3, training: a runway start and
// three waypoints around the bay that the tower's messages lead the player through; 6, a
// start on the carrier's catapult at sea west of San Francisco.
MkwMission MkwFreeFlightMission(void);
MkwMission MkwTrainingMission(void);
MkwMission MkwCarrierStartMission(void);
// 4, air to air: the player and a friendly fighter in the air west of KSFO against two bandits.
MkwMission MkwAirToAirMission(void);
// 5, air to ground: the player and a friendly striker east of the bay against a bunker guarded
// by a SAM site.
MkwMission MkwAirToGroundMission(void);
// 7, the network mission: four multiplayer start objects in the air near KSFO, and the carrier
// at sea, the one network object its host registers.
MkwMission MkwNetworkMission(void);
