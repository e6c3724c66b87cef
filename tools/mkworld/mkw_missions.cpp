// The sample missions. Mission 1, the free flight from San Francisco, is the game tree's
// "simdata/ZR4X10.DAT" (the menu's free-flight backdrop loads it at every start); every sample
// is also written under "samples/missions/<name>/", from where a run copies it over "simdata/".
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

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

// The carrier at sea west of the Golden Gate, steaming west at 20 knots.
constexpr double kCarrierLat = 37.70, kCarrierLon = -122.75;
// 30 nautical miles west of it: half a degree of latitude is 30 miles, a degree of longitude
// is cos(latitude) as long.
constexpr double kCarrierGoalLon = kCarrierLon - 30.0 / (60.0 * 0.7912);
enum : uint32_t {
    VEHICLE_F14 = 0x1C0001,
    CARRIER_ID = 0xA0130032,   // the carrier row, dynamic
    DECK_AIRCRAFT_ID = 0xA01C0003,  // an aircraft allowed on the deck, dynamic
};
enum : int16_t { CARRIER = 1, DECK_AIRCRAFT = 2, CONTROLLER = 3 };
// A free variable of the player's record that the controller's bounds test writes.
enum : uint16_t { VAR_OUTSIDE = 0xF0 };

MkwMission MkwCarrierStartMission(void)
{
    MkwMission m;
    MissionHeader &h = m.header;
    h.missionNumber = 6;
    h.startTime = 9 * 60;
    h.startViewMode = 0;
    h.cloudLower = 5000;
    h.cloudUpper = 18000;
    h.playerStart = -1;  // on the carrier
    h.homeRunway = KSFO_01R;
    h.deckSpot = 1;      // catapult 1
    h.vehicle = VEHICLE_F14;
    h.fuel = 14500;
    h.stores[0] = 600;
    h.stores[1] = 2;
    h.stores[2] = 2;
    h.countermeasures[0] = 30;
    h.countermeasures[1] = 30;
    m.navPoints = {
        {1, 0, NAV_REF_FIXED, Arc(37.6188), Arc(-122.375), 3000, 35, 0, "KSFO", "San Francisco Int'l"},
    };

    MkwScript player;
    player.id = 0;
    player.commands = {MkwCmd(OP_OBJVAR, 0, {0xC0, VEHICLE_F14}), MkwCmd(OP_OBJVAR, 0, {0xCC, 1}),
                       MkwCmd(OP_DELAY, 0, {30}), MkwCmd(OP_TAKEOFF, 0)};

    MkwScript carrier;
    carrier.id = CARRIER;
    carrier.commands = {
        MkwCmd(OP_OBJVAR, CARRIER, {0xC0, CARRIER_ID}),
        MkwCmd(OP_OBJVAR, CARRIER, {0xCC, 1}),
        MkwCmd(OP_SETPOS, CARRIER, {Arc(kCarrierLat), Arc(kCarrierLon), 0, 270, 20}),
        MkwCmd(OP_SEEKPOS, CARRIER, {Arc(kCarrierLat), Arc(kCarrierGoalLon), 0, 20}),
        // A ship whose script ends stops: this one keeps steaming.
        MkwCmd(OP_DELAY, CARRIER, {600}, "steam"),
        MkwCmd(OP_JUMP, CARRIER, {MkwLabel("steam")}),
    };

    MkwScript wingman;
    wingman.id = DECK_AIRCRAFT;
    wingman.commands = {
        MkwCmd(OP_OBJVAR, DECK_AIRCRAFT, {0xC0, DECK_AIRCRAFT_ID}),
        MkwCmd(OP_OBJVAR, DECK_AIRCRAFT, {0xCC, 1}),
        MkwCmd(OP_SETPOS, DECK_AIRCRAFT, {Arc(kCarrierLat), Arc(kCarrierLon), 0, 270, 0}),
        MkwCmd(OP_SETPOS_DECK, DECK_AIRCRAFT, {2}),
        MkwCmd(OP_DELAY, DECK_AIRCRAFT, {150}),
        MkwCmd(OP_TAKEOFF, DECK_AIRCRAFT),
        MkwCmd(OP_SEEKPOS, DECK_AIRCRAFT, {Arc(37.6188), Arc(-122.375), 5000, 350}),
    };

    // Never placed: waits until the player has left a box of about five miles around the
    // carrier's track, then ends the mission won. It looks only once the player stands on the
    // deck: before the carrier's placement the player is nowhere, and outside every box.
    const double d = 0.08;
    const std::vector<std::array<int32_t, 2>> box = {
        {Arc(kCarrierLat - d), Arc(kCarrierGoalLon - d)}, {Arc(kCarrierLat + d), Arc(kCarrierGoalLon - d)},
        {Arc(kCarrierLat + d), Arc(kCarrierLon + d)}, {Arc(kCarrierLat - d), Arc(kCarrierLon + d)}};
    MkwScript controller;
    controller.id = CONTROLLER;
    controller.commands = {
        MkwCmd(OP_OBJVAR, CONTROLLER, {0xC0, 0}),
        MkwCmd(OP_DELAY, CONTROLLER, {20}),
        MkwCkBounds(0, VAR_OUTSIDE, 1, {box}, true),
        MkwCmd(OP_JVNC, 0, {VAR_OUTSIDE, 0, MkwLabel("clear")}),
        MkwCmd(OP_DELAY, CONTROLLER, {5}),
        MkwCmd(OP_JUMP, CONTROLLER, {MkwLabel("check")}),
        MkwCmd(OP_MESSAGE, CONTROLLER, {MkwText("Clear of the carrier: well done")}, "clear"),
        MkwCmd(OP_DELAY, CONTROLLER, {300}),
        MkwCmd(OP_END_MISSION, CONTROLLER, {0}),
    };
    controller.commands[2].label = "check";
    m.scripts = {player, carrier, wingman, controller};
    m.text = {
        "Pacific, west of San Francisco",
        "CARRIER START",
        "Mission 6",
        "USS carrier, 09:00",
        "You start on catapult 1 of the carrier. After three seconds the catapult fires: pull the "
        "stick back after the launch and climb away. A second aircraft launches after you.",
        "Fly clear of the carrier group.",
    };
    return m;
}

// Mission 3, training: a take-off from KSFO 01R and three waypoints around the bay, each a
// square of one mile that the tower's script waits for the player to enter.
struct TrainingPoint {
    const char *name, *text, *instruction;
    double lat, lon;
};
static const TrainingPoint kTrainingPoints[] = {
    {"WP1", "San Mateo bridge, south bay", "FLY TO WP2", 37.585, -122.200},
    {"WP2", "Bay Bridge, between the city and Oakland", "FLY TO WP3", 37.800, -122.360},
    {"WP3", "Golden Gate bridge", "RETURN TO KSFO AND LAND", 37.820, -122.478},
};
// Runway 01R of San Francisco runs 028 degrees true from its threshold. The way back lies on
// its extended centre line, over the sea 12 miles out and at the final approach fix 6 miles
// out, from where a 3-degree path clears the hills under it by some 400 feet.
struct LatLon {
    double lat, lon;
};
constexpr LatLon kThreshold01R = {37.6066, -122.3811};
constexpr LatLon kApproachFix = {37.4300, -122.4993};
constexpr LatLon kFinalFix = {37.5183, -122.4402};
enum : int16_t { TOWER = 1 };
// The player's record variable the tower's bounds tests write, and the tower's end condition.
enum : uint16_t { VAR_IN_AREA = 0xEC };
enum : int32_t { END_FINISH_SCRIPT = 8 };

MkwMission MkwTrainingMission(void)
{
    MkwMission m;
    MissionHeader &h = m.header;
    h.missionNumber = 3;
    h.startTime = 11 * 60;
    h.startViewMode = 0;
    h.cloudLower = 6000;
    h.cloudUpper = 20000;
    h.playerStart = KSFO_01R;
    h.homeRunway = KSFO_01R;
    h.vehicle = VEHICLE_F22;
    h.fuel = 14500;
    h.stores[0] = 500;  // gun rounds
    h.countermeasures[0] = 30;
    h.countermeasures[1] = 30;
    int32_t number = 1;
    for (const TrainingPoint &p : kTrainingPoints)
        m.navPoints.push_back({number++, 0, NAV_REF_FIXED, Arc(p.lat), Arc(p.lon), 3000, 35, 0, p.name, p.text});
    // The way home, so the steerpoints (and the autopilot) lead the pilot onto final.
    m.navPoints.push_back({number++, 0, NAV_REF_FIXED, Arc(kApproachFix.lat), Arc(kApproachFix.lon), 3000, 35, 0,
                           "APPR", "Approach, 12 miles out on the centre line of 01R"});
    m.navPoints.push_back({number++, 0, NAV_REF_FIXED, Arc(kFinalFix.lat), Arc(kFinalFix.lon), 2000, 35, 0, "FINAL",
                           "Final approach fix, 6 miles out"});
    m.navPoints.push_back({number++, 0, NAV_REF_FIXED, Arc(kThreshold01R.lat), Arc(kThreshold01R.lon), 0, 35, 0,
                           "KSFO", "San Francisco Int'l, runway 01R"});

    MkwScript player;
    player.commands = {MkwCmd(OP_OBJVAR, 0, {0xC0, VEHICLE_F22}), MkwCmd(OP_OBJVAR, 0, {0xCC, 1}),
                       MkwCmd(OP_DELAY, 0, {20}), MkwCmd(OP_TAKEOFF, 0)};

    // Never placed: shows each instruction and waits until the player is inside the next
    // waypoint's square; its script's end is the mission's goal.
    MkwScript tower;
    tower.id = TOWER;
    tower.commands = {
        MkwCmd(OP_OBJVAR, TOWER, {0xC0, 0}),
        MkwCmd(OP_OBJVAR, TOWER, {0xE0, MkwText("TOWER")}),
        MkwCmd(OP_OBJVAR, TOWER, {0xD4, END_FINISH_SCRIPT}),
        MkwCmd(OP_MESSAGE, TOWER, {MkwText("TAKE OFF AND FLY TO WP1")}),
    };
    const double halfLat = 0.5 / 60.0;  // half a mile
    for (const TrainingPoint &p : kTrainingPoints) {
        const double halfLon = halfLat / std::cos(p.lat * 3.14159265358979 / 180.0);
        const std::vector<std::array<int32_t, 2>> square = {
            {Arc(p.lat - halfLat), Arc(p.lon - halfLon)}, {Arc(p.lat - halfLat), Arc(p.lon + halfLon)},
            {Arc(p.lat + halfLat), Arc(p.lon + halfLon)}, {Arc(p.lat + halfLat), Arc(p.lon - halfLon)}};
        const std::string check = std::string("check") + p.name, reached = std::string("at") + p.name;
        tower.commands.push_back(MkwCmd(OP_OBJVAR, 0, {VAR_IN_AREA, 0}));
        MkwCommand bounds = MkwCkBounds(0, VAR_IN_AREA, 0, {square}, true);
        bounds.label = check;
        tower.commands.push_back(bounds);
        tower.commands.push_back(MkwCmd(OP_JVEC, 0, {VAR_IN_AREA, 1, MkwLabel(reached)}));
        tower.commands.push_back(MkwCmd(OP_DELAY, TOWER, {5}));
        tower.commands.push_back(MkwCmd(OP_JUMP, TOWER, {MkwLabel(check)}));
        tower.commands.push_back(MkwCmd(OP_MESSAGE, TOWER, {MkwText(p.instruction)}, reached));
    }
    m.scripts = {player, tower};
    m.text = {
        "San Francisco Bay",
        "TRAINING",
        "Mission 3",
        "San Francisco Int'l, 11:00",
        "Take off from runway 01R at San Francisco Int'l. The tower sends you to three waypoints "
        "around the bay: WP1 over the San Mateo bridge, WP2 over the Bay Bridge and WP3 over the "
        "Golden Gate. Then return to San Francisco Int'l and land.",
        "Fly over WP1, WP2 and WP3 in order, then land at San Francisco Int'l.",
    };
    return m;
}

// Mission 7, the network mission: the host's own start in the air over the sea south-west of
// the Golden Gate, heading west, and four multiplayer start objects around it, each waiting
// unplaced for a network player to take it (the wait comes before the placement, so a free
// start object is never active). The host admits players to the starts in the list's order:
// the first a mile behind the host on its heading (a shot from its six), the second two miles
// abeam on the left, the other two two and three miles abeam on the right. Over open water, at
// 10,000 feet and heading away from the coast, an aircraft left alone has the sea below it for
// minutes whichever way it drifts.
// The start types 0x203 (F22), 0x202 (F18), 0x200 (F14) and 0x210 (MIG42), dynamic.
static const uint32_t kNetStartTypes[4] = {0xA01C0004, 0xA01C0003, 0xA01C0001, 0xA01C000D};
constexpr double kNetLat = 37.45, kNetLon = -122.62;
constexpr int32_t kNetAltitude = 10000, kNetHeading = 270, kNetSpeed = 420;

MkwMission MkwNetworkMission(void)
{
    MkwMission m;
    MissionHeader &h = m.header;
    h.missionNumber = 7;
    h.startTime = 12 * 60;
    h.startViewMode = 0;
    h.cloudLower = 5000;
    h.cloudUpper = 18000;
    h.playerStart = -2;  // in the air at the header's position
    h.homeRunway = KSFO_01R;
    h.startA = Arc(kNetLat);
    h.startB = Arc(kNetLon);
    h.startAltitude = kNetAltitude;
    h.startHeading = kNetHeading;
    h.startSpeed = kNetSpeed;
    h.vehicle = VEHICLE_F22;
    h.fuel = 14500;
    h.stores[0] = 500;
    h.stores[1] = 4;
    h.stores[2] = 4;
    h.countermeasures[0] = 30;
    h.countermeasures[1] = 30;
    // The first steerpoint lies on the start heading far out to sea, so the autopilot holds the
    // players on their course and height; the second leads home.
    m.navPoints = {
        {1, 0, NAV_REF_FIXED, Arc(kNetLat), Arc(kNetLon - 1.5), kNetAltitude, 35, 0, "WEST", "Over the sea, 70 miles west"},
        {2, 0, NAV_REF_FIXED, Arc(37.6188), Arc(-122.375), 3000, 35, 0, "KSFO", "San Francisco Int'l"},
    };
    MkwScript player;
    player.commands = {MkwCmd(OP_OBJVAR, 0, {0xC0, VEHICLE_F22}), MkwCmd(OP_OBJVAR, 0, {0xCC, 1})};
    m.scripts = {player};
    // Miles behind (east of) the host and abeam (north of it positive), heading west.
    const double mileLat = 1.0 / 60.0, mileLon = mileLat / std::cos(kNetLat * 3.14159265358979 / 180.0);
    const double behind[4] = {1, 0, 0, 0}, abeam[4] = {0, -2, 2, 3};
    for (int i = 0; i < 4; i++) {
        MkwScript start;
        start.id = (int16_t)(1 + i);
        start.commands = {
            MkwCmd(OP_OBJVAR, start.id, {0xC0, kNetStartTypes[i]}),
            MkwCmd(OP_OBJVAR, start.id, {0xCC, i < 2 ? 1 : 2}),
            MkwCmd(OP_MULTIPLAYER, start.id),
            MkwCmd(OP_SETPOS, start.id, {Arc(kNetLat + abeam[i] * mileLat), Arc(kNetLon + behind[i] * mileLon),
                                         kNetAltitude, kNetHeading, kNetSpeed}),
        };
        m.scripts.push_back(start);
    }
    // The carrier steams west beyond the Golden Gate, the same ship on every node: the host
    // registers it as its own entity when it starts, and the players' nodes mirror it.
    const int16_t carrierId = 5;
    MkwScript carrier;
    carrier.id = carrierId;
    carrier.commands = {
        MkwCmd(OP_OBJVAR, carrierId, {0xC0, CARRIER_ID}),
        MkwCmd(OP_OBJVAR, carrierId, {0xCC, 1}),
        MkwCmd(OP_SETPOS, carrierId, {Arc(kCarrierLat), Arc(kCarrierLon), 0, 270, 20}),
        MkwCmd(OP_SEEKPOS, carrierId, {Arc(kCarrierLat), Arc(kCarrierGoalLon), 0, 20}),
        MkwCmd(OP_DELAY, carrierId, {600}, "steam"),
        MkwCmd(OP_JUMP, carrierId, {MkwLabel("steam")}),
    };
    m.scripts.push_back(carrier);
    m.networkObjects = {carrierId};
    m.text = {
        "San Francisco Bay",
        "NETWORK GAME",
        "Mission 7",
        "Over the sea south-west of the Golden Gate, 12:00",
        "A network game over the sea. The host flies west at 10,000 feet; the first player to "
        "join starts a mile behind it, the others abeam, two aircraft for each side. A carrier "
        "steams west beyond the Golden Gate. Join a host or host a game.",
        "Fly against the other players.",
    };
    return m;
}

// Mission 4, air to air: the player in the air over the sea west of KSFO with a friendly
// fighter beside it; two bandits come in from 25 miles further west. A controller waits until
// both bandits are gone (their records marked invalid when they are removed) and ends the
// mission won; a timer ends it after 5 minutes.
constexpr double kAirLat = 37.60, kAirLon = -122.70;
constexpr double kMileLon = 1.0 / (60.0 * 0.7923);  // a nautical mile of longitude at 37.6 degrees
enum : uint32_t {
    FRIEND_F18_ID = 0xA01C0003,   // the F/A-18 row, dynamic
    BANDIT_MIG29_ID = 0xA01C0006, // the row of type 0x208, dynamic
    STORE_AIM9L = 2002, STORE_FLARES = 6001, STORE_CHAFF = 6002,
};
enum : int16_t { AA_FRIEND = 1, AA_BANDIT_1 = 2, AA_BANDIT_2 = 3, AA_CONTROLLER = 4, AA_TIMER = 5 };
// Record variables the scripts set: the reaction to aircraft (threat slot 0) and its range in
// miles, the skill, the name and the side; the dword whose third byte the removal sets to 0xFF.
enum : uint16_t {
    VAR_REACT_AIRCRAFT = 0x100, VAR_RANGE_AIRCRAFT = 0x11C, VAR_SKILL = 0xC4, VAR_NAME = 0xE0,
    VAR_SIDE = 0xCC, VAR_TYPE = 0xC0, VAR_REMOVED_WORD = 0x054, STORE_SLOT_0 = 0x150, STORE_SLOT_FLARES = 0x170, STORE_SLOT_CHAFF = 0x174,
};

static MkwScript AirFighter(int16_t id, uint32_t type, int32_t side, int32_t skill, const char *name,
                            int32_t range, std::vector<MkwCommand> place)
{
    MkwScript s;
    s.id = id;
    s.commands = {
        MkwCmd(OP_OBJVAR, id, {VAR_TYPE, type}),
        MkwCmd(OP_OBJVAR, id, {VAR_SIDE, side}),
        MkwCmd(OP_OBJVAR, id, {VAR_SKILL, skill}),
        MkwCmd(OP_OBJVAR, id, {VAR_NAME, MkwText(name)}),
        MkwCmd(OP_OBJVAR, id, {VAR_REACT_AIRCRAFT, 1}),
        MkwCmd(OP_OBJVAR, id, {VAR_RANGE_AIRCRAFT, range}),
    };
    s.commands.insert(s.commands.end(), place.begin(), place.end());
    return s;
}

MkwMission MkwAirToAirMission(void)
{
    MkwMission m;
    MissionHeader &h = m.header;
    h.missionNumber = 4;
    h.startTime = 14 * 60;
    h.startViewMode = 0;
    h.cloudLower = 6000;
    h.cloudUpper = 20000;
    h.playerStart = -2;  // in the air at the header's position
    h.homeRunway = KSFO_01R;
    h.startA = Arc(kAirLat);
    h.startB = Arc(kAirLon);
    h.startAltitude = 15000;
    h.startHeading = 270;
    h.startSpeed = 420;
    h.vehicle = VEHICLE_F22;
    h.fuel = 14500;
    h.stores[0] = 500;  // gun rounds
    h.stores[1] = 4;    // AIM-9L
    h.stores[2] = 4;    // AIM-120
    h.countermeasures[0] = 30;
    h.countermeasures[1] = 30;
    m.navPoints = {
        {1, 0, NAV_REF_FIXED, Arc(37.6188), Arc(-122.375), 3000, 35, 0, "KSFO", "San Francisco Int'l"},
    };

    MkwScript player;
    player.commands = {MkwCmd(OP_OBJVAR, 0, {VAR_TYPE, VEHICLE_F22}), MkwCmd(OP_OBJVAR, 0, {VAR_SIDE, 1})};

    MkwScript friendly = AirFighter(AA_FRIEND, FRIEND_F18_ID, 1, 75, "VIPER 2", 15, {
        MkwCmd(OP_SETORD, AA_FRIEND, {STORE_SLOT_0, STORE_AIM9L, 4}),
        // The player's flares and chaff: VIPER 2 and the first bandit it meets launch in the
        // same pass, and only a decoy keeps that exchange from downing both.
        MkwCmd(OP_SETORD, AA_FRIEND, {STORE_SLOT_FLARES, STORE_FLARES, 30}),
        MkwCmd(OP_SETORD, AA_FRIEND, {STORE_SLOT_CHAFF, STORE_CHAFF, 30}),
        // 1,500 feet off the player's right wing, on its heading and speed.
        MkwCmd(OP_SETPOS_OBJ_REL, AA_FRIEND, {0, 0, 1500, 0, 0, 420}),
        MkwCmd(OP_COLL_AVOID_ON, AA_FRIEND),
        MkwCmd(OP_SEEKOBJ, AA_FRIEND, {0, 0, 1500, 0, 420}),
    });
    std::vector<MkwScript> bandits;
    const char *names[2] = {"BANDIT 1", "BANDIT 2"};
    for (int i = 0; i < 2; i++) {
        const int16_t id = (int16_t)(AA_BANDIT_1 + i);
        bandits.push_back(AirFighter(id, BANDIT_MIG29_ID, 2, 50, names[i], 20, {
            MkwCmd(OP_SETORD, id, {STORE_SLOT_0, STORE_AIM9L, 2}),
            MkwCmd(OP_SETPOS, id, {Arc(kAirLat + i / 60.0), Arc(kAirLon - 25.0 * kMileLon), 15000, 90, 450}),
            MkwCmd(OP_SEEKOBJ, id, {0, 0, 0, 0, 450}),
        }));
    }

    MkwScript controller;
    controller.id = AA_CONTROLLER;
    controller.commands = {
        MkwCmd(OP_OBJVAR, AA_CONTROLLER, {VAR_TYPE, 0}),
        MkwCmd(OP_WAITVNC, AA_BANDIT_1, {VAR_REMOVED_WORD, 0}),
        MkwCmd(OP_WAITVNC, AA_BANDIT_2, {VAR_REMOVED_WORD, 0}),
        MkwCmd(OP_MESSAGE, AA_CONTROLLER, {MkwText("SPLASH TWO")}),
        MkwCmd(OP_DELAY, AA_CONTROLLER, {50}),
        MkwCmd(OP_END_MISSION, AA_CONTROLLER, {0}),
    };
    MkwScript timer;
    timer.id = AA_TIMER;
    timer.commands = {
        MkwCmd(OP_OBJVAR, AA_TIMER, {VAR_TYPE, 0}),
        MkwCmd(OP_DELAY, AA_TIMER, {3000}),
        MkwCmd(OP_END_MISSION, AA_TIMER, {3}),
    };
    m.scripts = {player, friendly, bandits[0], bandits[1], controller, timer};
    m.text = {
        "Pacific, west of San Francisco",
        "AIR TO AIR",
        "Mission 4",
        "Over the sea west of San Francisco Int'l, 14:00",
        "You fly west over the sea at 15,000 feet with VIPER 2 on your right wing. Two bandits are "
        "inbound from 25 miles west. Engage them with your wingman: order it with the wingman keys.",
        "Destroy both bandits.",
    };
    return m;
}

// Mission 5, air to ground: the player in the air east of the bay heading east toward a bunker
// in the valley beyond the hills, a SAM site two miles beyond it, and a friendly striker on
// the player's right wing that attacks the bunker with its AGM-65s. A controller waits until the
// bunker is destroyed (its record's destroyed flag) and ends the mission won; a timer ends it
// after 5 minutes.
constexpr double kGroundLat = 37.70, kBunkerLon = -121.93, kGroundStartLon = -122.10;
enum : uint32_t {
    BUNKER_ID = 0x40220017,    // the bunker, its model from "GEN.MRF"
    SAM_SITE_ID = 0x4014805A,  // the SAM site, its launcher's model from "GEN.MRF"
    VEHICLE_F18 = 0x1C0003,
    STORE_AGM65 = 4001,
};
enum : int16_t { AG_BUNKER = 1, AG_SAM_SITE = 2, AG_STRIKER = 3, AG_CONTROLLER = 4, AG_TIMER = 5 };
// A SETPOS altitude of 0 feet above the ground (the file's above-ground flag): the valley floor
// stands some hundreds of feet above the sea, and a record at sea level would sit inside it.
enum : int32_t { ON_THE_GROUND = 0x40000000 };
enum : uint16_t {
    VAR_SCORE = 0xDC, VAR_AI_MODE = 0xFC, VAR_RELOAD = 0x184, VAR_RECORD_FLAGS = 0x050,
    RECORD_DESTROYED_FLAG = 0x4,
};

MkwMission MkwAirToGroundMission(void)
{
    MkwMission m;
    MissionHeader &h = m.header;
    h.missionNumber = 5;
    h.startTime = 11 * 60;
    h.startViewMode = 0;
    h.cloudLower = 9000;
    h.cloudUpper = 20000;
    h.playerStart = -2;  // in the air at the header's position
    h.homeRunway = KSFO_01R;
    h.startA = Arc(kGroundLat);
    h.startB = Arc(kGroundStartLon);
    h.startAltitude = 8000;
    h.startHeading = 90;  // east, toward the bunker
    h.startSpeed = 360;
    h.vehicle = VEHICLE_F18;
    h.fuel = 12000;
    h.stores[0] = 500;  // gun rounds
    h.stores[1] = 2;    // AIM-9L
    h.stores[4] = 4;    // AGM-65
    h.stores[5] = 4;    // MK-82
    h.countermeasures[0] = 30;
    h.countermeasures[1] = 30;
    m.navPoints = {
        // The bunker's own record (kind 1, a navigation target): stepping to the point makes the
        // bunker the player's target, which an AGM-65 launched without a pod designation follows.
        {1, 1, AG_BUNKER, 0, 0, 0, 35, 0, "TARGET", "The bunker"},
        {2, 0, NAV_REF_FIXED, Arc(37.6188), Arc(-122.375), 3000, 35, 0, "KSFO", "San Francisco Int'l"},
    };

    MkwScript player;
    player.commands = {MkwCmd(OP_OBJVAR, 0, {VAR_TYPE, VEHICLE_F18}), MkwCmd(OP_OBJVAR, 0, {VAR_SIDE, 1})};

    MkwScript bunker;
    bunker.id = AG_BUNKER;
    bunker.commands = {
        MkwCmd(OP_OBJVAR, AG_BUNKER, {VAR_TYPE, BUNKER_ID}),
        MkwCmd(OP_OBJVAR, AG_BUNKER, {VAR_NAME, MkwText("BUNKER")}),
        MkwCmd(OP_OBJVAR, AG_BUNKER, {VAR_SIDE, 2}),
        MkwCmd(OP_OBJVAR, AG_BUNKER, {VAR_SCORE, 1}),
        MkwCmd(OP_SETPOS, AG_BUNKER, {Arc(kGroundLat), Arc(kBunkerLon), ON_THE_GROUND, 0, 0}),
    };
    MkwScript site;
    site.id = AG_SAM_SITE;
    site.commands = {
        MkwCmd(OP_OBJVAR, AG_SAM_SITE, {VAR_TYPE, SAM_SITE_ID}),
        MkwCmd(OP_OBJVAR, AG_SAM_SITE, {VAR_NAME, MkwText("SAM SITE")}),
        MkwCmd(OP_OBJVAR, AG_SAM_SITE, {VAR_SIDE, 2}),
        MkwCmd(OP_OBJVAR, AG_SAM_SITE, {VAR_REACT_AIRCRAFT, 1}),
        MkwCmd(OP_OBJVAR, AG_SAM_SITE, {VAR_RANGE_AIRCRAFT, 8}),
        MkwCmd(OP_SETORD, AG_SAM_SITE, {STORE_SLOT_0, STORE_AIM9L, 3}),
        MkwCmd(OP_OBJVAR, AG_SAM_SITE, {VAR_RELOAD, 300}),
        // Two miles beyond the bunker on the way in.
        MkwCmd(OP_SETPOS, AG_SAM_SITE, {Arc(kGroundLat), Arc(kBunkerLon + 2.0 * kMileLon), ON_THE_GROUND, 0, 0}),
    };
    MkwScript striker;
    striker.id = AG_STRIKER;
    striker.commands = {
        MkwCmd(OP_OBJVAR, AG_STRIKER, {VAR_TYPE, FRIEND_F18_ID}),
        MkwCmd(OP_OBJVAR, AG_STRIKER, {VAR_SIDE, 1}),
        MkwCmd(OP_OBJVAR, AG_STRIKER, {VAR_SKILL, 75}),
        MkwCmd(OP_OBJVAR, AG_STRIKER, {VAR_NAME, MkwText("HAMMER 2")}),
        MkwCmd(OP_OBJVAR, AG_STRIKER, {VAR_AI_MODE, 0}),
        MkwCmd(OP_SETORD, AG_STRIKER, {STORE_SLOT_0, STORE_AGM65, 2}),
        // 1,500 feet off the player's right wing, on its heading and speed.
        MkwCmd(OP_SETPOS_OBJ_REL, AG_STRIKER, {0, 0, 1500, 0, 0, 360}),
        MkwCmd(OP_COLL_AVOID_ON, AG_STRIKER),
        MkwCmd(OP_TARGET_OBJECT, AG_STRIKER, {AG_BUNKER, 0, 0, 0, 360}),
    };
    MkwScript controller;
    controller.id = AG_CONTROLLER;
    controller.commands = {
        MkwCmd(OP_OBJVAR, AG_CONTROLLER, {VAR_TYPE, 0}),
        MkwCmd(OP_WAIT_MASK_SET, AG_BUNKER, {VAR_RECORD_FLAGS, RECORD_DESTROYED_FLAG}),
        MkwCmd(OP_MESSAGE, AG_CONTROLLER, {MkwText("TARGET DESTROYED")}),
        MkwCmd(OP_DELAY, AG_CONTROLLER, {50}),
        MkwCmd(OP_END_MISSION, AG_CONTROLLER, {0}),
    };
    MkwScript timer;
    timer.id = AG_TIMER;
    timer.commands = {
        MkwCmd(OP_OBJVAR, AG_TIMER, {VAR_TYPE, 0}),
        MkwCmd(OP_DELAY, AG_TIMER, {3000}),
        MkwCmd(OP_END_MISSION, AG_TIMER, {3}),
    };
    m.scripts = {player, bunker, site, striker, controller, timer};
    m.text = {
        "East of San Francisco Bay",
        "AIR TO GROUND",
        "Mission 5",
        "Over the hills east of the bay, 11:00",
        "You fly east at 8,000 feet over the hills east of the bay with HAMMER 2 on your right wing. "
        "A bunker stands in the valley ahead, guarded by a SAM site two miles beyond it. HAMMER 2 "
        "attacks the bunker with its Mavericks; cover it, or strike the bunker yourself.",
        "Destroy the bunker.",
    };
    return m;
}

static int MkwWriteMissions(const std::string &root)
{
    MkwMission flight = MkwFreeFlightMission();
    int failed = MkwWriteMission(root, "simdata/", flight);
    failed |= MkwWriteMission(root, "samples/missions/m01-free/", flight);
    failed |= MkwWriteMission(root, "samples/missions/m03-training/", MkwTrainingMission());
    failed |= MkwWriteMission(root, "samples/missions/m04-air/", MkwAirToAirMission());
    failed |= MkwWriteMission(root, "samples/missions/m05-ground/", MkwAirToGroundMission());
    failed |= MkwWriteMission(root, "samples/missions/m06-carrier/", MkwCarrierStartMission());
    failed |= MkwWriteMission(root, "samples/missions/m07-net/", MkwNetworkMission());
    return failed ? -1 : 0;
}

MKW_WRITER("missions", MkwWriteMissions);
