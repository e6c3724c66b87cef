// Text-screen engine. Not built yet: the queue is kept; no screen is drawn.
#include "cockpit/screens.h"

#include <cstring>

ScreenQueueRec ScreenQueue = {{0}, 0, 0, 0, 0, 0, " xxx % ", 0, 0, {0, 0, 0}, 0, 0};
char WeaponStatsLines[WEAPON_STATS_LINES][WEAPON_STATS_LINE_CHARS];

void ScreenBoxDrawW(int, int, int, int, int, int) {}

void ScreenStateReset(void)
{
    std::memset(ScreenQueue.ids, 0, sizeof ScreenQueue.ids);
    ScreenQueue.show = 0;
}
void ScreenStateReset7(void) { ScreenStateReset(); }
void ScreenBufferInit(void) {}

void ScreenQueueAdd(uint16_t id)
{
    for (int i = 0; i < SCREEN_QUEUE_IDS; i++) {
        if (ScreenQueue.ids[i] == 0) {
            ScreenQueue.ids[i] = id;
            ScreenQueue.ids[i + 1] = 0;
            return;
        }
    }
}
void ScreenScriptRun(void) {}

const char *ScreenBuiltinText(uint16_t id)
{
    switch (id) {
    case 0x1d: return "Waiting for game server ";
    case 0x1e: return "Aborting game link up ";
    case 0x1f: return "Timed out waiting for Server ";
    case 0x20: return "Time remaining waiting for the\nZEPHYRIDER IV Game Server: \n\n\n\nPress Esc to abort and exit ";
    case 0x21: return "\nEntering you into the game \n\n\n\nPress Esc to abort and exit ";
    case 0x22: return "Game is full, please try later ";
    case 0x23: return "Team is full, please try later ";
    case 0x24: return "Entry denied.  Possible Server problem. ";
    case 0x25: return "Entry failed, check server ";
    case 0x26: return "The ZEPHYRIDER IV game server you are \ntrying to join is of an older version. \n"
                      "Please try joining a different game. \nOkay [Esc] ";
    case 0x27: return "The ZEPHYRIDER IV game server you are \ntrying to join is of a newer version. \n"
                      "Please download a newer version of ZEPHYRIDER IV. \nOkay [Esc] ";
    case 0x28: return ScreenQueue.numberField;
    case 0x33: return "Server has paused the game \nPlease stand by ";
    case 0x3b: return "Exit ZEPHYRIDER IV . . . Y / N\n\nRestart Mission . . . . . . R";
    case 0x3c: return "Exit ZEPHYRIDER IV . . . Y / N";
    case 9: return "";
    // Flight start and the running flight.
    case 0x46: return "ESC TO MENU ";
    case 0x47: return "TO START MISSION: PRESS ENTER ";
    case 0x83: return "READY TO LAUNCH\n  - Power Up\n  - Release Brake";
    case 0x84: return "CLEAR FOR TAKEOFF";
    case 3: return "You are now in a modified \n\"OFF-THE-RECORD\" practice mission ";
    case 4: return "Restarting the modified \n\"OFF-THE-RECORD\" practice mission ";
    case 0x1c: return "NETWORK LINK NOT ESTABLISHED";
    case 0x29: return "You are now a game SERVER ";
    case 0x2a: return " Name in use - make another.";
    case 0x79: return "YOU ARE IN A 'NO-FLY' ZONE! \n   HEAD BACK IMMEDIATELY    ";
    case 0x7a: return "SUCCESSFUL CARRIER LANDING! \nLift your tail hook to get  \n"
                      "Re-fueled, Re-armed and \nRe-positioned for a cat launch ";
    case 0x2d: return "Hit  [Spacebar]  to restart flight ";
    case 0x2e: return "Restarting your flight now ";
    case 0x2c: return "You are the only player in this game ";
    case 0x32: return "Lives exhausted \nServer remaining active ";
    // End of a mission.
    case 0x15: return "          NICE BELLY LANDING! \nTHIS PLANE'S GONNA NEED SOME WORK THOUGH. ";
    case 0x16: return "    FINE ARRESTED BELLY LANDING! \nWHAT HAPPENNED TO YOUR LANDING GEAR? ";
    case 0x17: return "SAFE BELLY LANDING! \n   DECK IS DIRTY    \nWAVING OFF INCOMING ";
    case 0x5b: return "   You have survived a belly landing\n      Rescue copter is on the way.   ";
    case 0x5c: return "    You have survived a water landing\nRescue copter has been dispatched for you.\n"
                      "   INFLATE YOUR LIFE VEST.  GOOD LUCK. ";
    case 0x4d: return "That was a SPECTACULAR BAILOUT! \n  Rescue copter is on the way    ";
    case 0x4e: return "YOU DID NOT SURVIVE YOUR BAILOUT";
    case 0x2b: return "Server has left the game \nGame Over ";
    case 0x2f: return "Game time has elapsed \nGame Over ";
    case 0x30: return "Player hit kill limit \nGame Over ";
    case 0x31: return "Lives exhausted \nGame Over ";
    case 0x53: return "    OBJECTIVE ACHIEVED!\n\nSELECT:  (press 1 or 2)\n\n1.  Continue and return to base\n"
                      "    for full credit.\n\n              or\n\n2.  Auto-land at base now and\n"
                      "    receive credit for achieving\n    the mission objective.";
    case 0x52: return "     MISSION CAN NO LONGER BE ACHIEVED.\n\n\n       SELECT:  (press 1 or 2)\n\n"
                      "         1.  Continue and return to base.\n                  or\n"
                      "         2.  Auto-land at base now.";
    case 0x3a: return "   LANDING SUCCESSFUL! ";
    case 6: return " MISSION COMPLETE.\nGREAT FLYING, ACE!";
    case 0x57: return "YOU WERE SUCCESSFUL IN THE MISSION GOAL, \n       BUT YOUR LANDING... WELL,         \n"
                      " GIVE IT ANOTHER GO FOR MISSION CREDIT.  ";
    // The in-flight menu and the mission preview.
    case 0x54: return "PREVIEW A MISSION ";
    case 0x49: return " PGUP,PGDN,<,>,Esc \n OR ENTER MISSION #     ";
    default: return nullptr;
    }
}
