// Fatal texts: the list of 100 entries filled in order of arrival, with storage for texts made
// at run time beside it.
#include "core/fatalmsg.h"

#include <cstdarg>
#include <cstdio>

#include "core/debuglog.h"

const char *FatalMessages[FATAL_MESSAGE_SLOTS];
static char s_madeTexts[FATAL_MESSAGE_SLOTS][256];

static int FreeSlot(void)
{
    for (int i = 0; i < FATAL_MESSAGE_SLOTS; i++)
        if (!FatalMessages[i])
            return i;
    return -1;
}

void FatalMessage(const char *text)
{
    if (!text)
        return;
    DebugMsg(0, 0, text);
    int slot = FreeSlot();
    if (slot >= 0)
        FatalMessages[slot] = text;
}

void FatalMessageF(const char *format, ...)
{
    int slot = FreeSlot();
    char scratch[sizeof s_madeTexts[0]];
    char *out = slot >= 0 ? s_madeTexts[slot] : scratch;
    va_list ap;
    va_start(ap, format);
    vsnprintf(out, sizeof scratch, format, ap);  // a long file name is cut, never overrun
    va_end(ap);
    FatalMessage(out);
}

void FatalMessagesClear(void)
{
    for (const char *&slot : FatalMessages)
        slot = nullptr;
}
