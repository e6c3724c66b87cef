// The calls the graphics layer makes into the floors above it: the scene's light and sky
// steps, its screen sprites and squares, the head-up display colour, and the follow-ups of a
// driver switch (the scenery window's texture refresh, the world's texture lists and fonts).
// The application installs the whole table at start-up; an empty slot does nothing, so the
// drivers also run, and are tested, without the floors above them.
#pragma once
#include <cstdint>

struct GfxHooks {
    // Before a driver switch opens the new driver: the scenery window refreshes its textures
    // over the next frames, and re-selects its regions first when `recompute` is 1.
    void (*RegionWindowRefreshRequest)(int recompute);
    // After a switch to a hardware driver: the texture libraries' slot arrays and the fonts.
    void (*TextureListsCreate)(void);
    // The scene's ambient light from the time of day (the drivers' sprite tint).
    void (*AmbientFromTimeOfDay)(void);
    // A screen sprite of `size` at a screen position in a colour (three floats 0 .. 1), for the
    // character code of the text routine's sprite font.
    void (*SpriteDrawScreen)(int x, int y, int size, int character, const float *colour);
    // A screen-aligned textured square, clipped to the view window.
    void (*ScreenSquareDraw)(int cx, int cy, int halfSize, uint32_t colour, int32_t depth, int32_t invDepth);
    // The head-up display colour index from the display level.
    void (*HudColourUpdate)(void);
    // The scene's sky and fog colours by time of day, and its ground-height blend step.
    void (*SkyFogColorByTime)(void);
    void (*SceneGroundHeightBlendStep)(void);
};
extern GfxHooks g_gfxHooks;

// Replaces the whole table (null: every slot empty).
void GfxHooksInstall(const GfxHooks *hooks);
