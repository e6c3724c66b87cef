// Text-screen engine. Not built yet: the queue is kept; no screen is drawn.
#include "cockpit/screens.h"

#include <cstring>

ScreenQueueRec ScreenQueue;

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
