// The sample missions. Mission 1, the free flight from San Francisco, is the game tree's
// "simdata/ZR4X10.DAT" (the menu's free-flight backdrop loads it at every start); every sample
// is also written under "samples/missions/<name>/", from where a run copies it over "simdata/".
#include <cstdint>

#include "tools/mkworld/mkw_mission.h"
#include "tools/mkworld/mkworld.h"

// Positions in thousandths of an arc-second, north and east positive.
static int32_t Arc(double degrees) { return (int32_t)(degrees * 3600.0 * 1000.0 + (degrees < 0 ? -0.5 : 0.5)); }

// The runway index of "KSFO_01R" in the sample world's airport list.
enum : int16_t { KSFO_01R = 104 };
enum : uint32_t { VEHICLE_F22 = 0x1C0004 };

MkwMission MkwFreeFlightMission(void)
{
    MkwMission m;
    MissionHeader &h = m.header;
    h.missionNumber = 1;
    h.startTime = 10 * 60;
    h.startViewMode = 0;  // cockpit
    h.cloudLower = 4000;
    h.cloudUpper = 16000;
    h.playerStart = KSFO_01R;
    h.homeRunway = KSFO_01R;
    h.vehicle = VEHICLE_F22;
    h.fuel = 14500;
    h.stores[0] = 500;  // gun rounds
    h.stores[1] = 4;    // AIM-9L
    h.stores[2] = 4;    // AIM-120
    h.countermeasures[0] = 30;
    h.countermeasures[1] = 30;

    m.navPoints = {
        {1, 0, NAV_REF_FIXED, Arc(37.585), Arc(-122.200), 3000, 35, 0, "SOUTHBAY",
         "South bay, over the San Mateo bridge"},
        {2, 0, NAV_REF_FIXED, Arc(37.827), Arc(-122.423), 4000, 35, 0, "ALCATRAZ",
         "Alcatraz island, north of the city"},
    };
    MkwScript player;  // id 0: the player's own record
    player.commands = {MkwCmd(OP_OBJVAR, 0, {0xC0, VEHICLE_F22}), MkwCmd(OP_OBJVAR, 0, {0xCC, 1})};
    m.scripts = {player};
    m.text = {
        "San Francisco Bay",
        "FREE FLIGHT",
        "Mission 1",
        "San Francisco Int'l, 10:00",
        "Take off from runway 01R at San Francisco Int'l and fly the bay at will. Two navigation "
        "points mark the south bay and Alcatraz.",
        "None: enjoy the flight over the bay.",
    };
    return m;
}

static int MkwWriteMissions(const std::string &root)
{
    MkwMission flight = MkwFreeFlightMission();
    int failed = MkwWriteMission(root, "simdata/", flight);
    failed |= MkwWriteMission(root, "samples/missions/m01-free/", flight);
    return failed ? -1 : 0;
}

MKW_WRITER("missions", MkwWriteMissions);
