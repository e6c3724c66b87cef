// The renderer's calls into the application layer: the frame helpers of the world frame (the
// renderer parameters, the cockpit pan and panel steps, the phase accumulator, the letterbox
// view window, the player tags and the on-screen radar), which live with the frame step. The
// application installs the whole table at start-up; an empty slot does nothing, so the
// renderer also runs, and is tested, without the floor above it.
#pragma once

struct RenderHooks {
    void (*RendererParamsApply)(void);
    void (*CockpitViewPanUpdate)(void);
    void (*CockpitPanelStep)(void);
    void (*FramePhaseThirdStep)(void);
    void (*ViewWindowLetterbox)(void);
    void (*PlayerTagsStep)(void);
    void (*OnScreenRadarStep)(void);
};
extern RenderHooks g_renderHooks;

// Replaces the whole table (null: every slot empty).
void RenderHooksInstall(const RenderHooks *hooks);
