// Application-layer hooks: stopping all sounds when a network message, a replay or a key
// pauses play.
#include "core/app/apphooks.h"

#include "core/base/debuglog.h"
#include "sound/sound.h"

void SoundsStopAll(void)
{
    SoundsStopLoops();
    MusicStop();
    EmptyHook();
}
