// Text-screen engine. Not built yet: the queue is kept; no screen is drawn.
#include "cockpit/screens.h"

#include <cstring>

ScreenQueueRec ScreenQueue = {{0}, 0, 0, 0, 0, 0, " xxx % "};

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
    default: return nullptr;
    }
}
