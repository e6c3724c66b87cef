// Application-layer hooks: stopping all sounds when a network message, a replay or a key
// pauses play, and the graphics layer's table of calls up, which only this floor, knowing
// both sides, can fill.
#include "app/apphooks.h"

#include "cockpit/hudopts.h"
#include "core/debuglog.h"
#include "gfx/gfxhooks.h"
#include "render/polypipe.h"
#include "render/worldrender.h"
#include "sound/sound.h"
#include "world/world.h"
#include "world/worldtexlists.h"

void SoundsStopAll(void)
{
    SoundsStopLoops();
    MusicStop();
    EmptyHook();
}

void AppHooksInstall(void)
{
    static const GfxHooks hooks = {
        RegionWindowRefreshRequest,
        CreateAllTextureObjLists,
        AmbientFromTimeOfDay,
        SpriteDrawScreen,
        ScreenSquareDraw,
        HudColourUpdate,
        SkyFogColorByTime,
        SceneGroundHeightBlendStep,
    };
    GfxHooksInstall(&hooks);
}
