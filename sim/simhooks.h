// The calls the simulation makes into the application above it: the view step of the frame
// that the world step runs after the camera, and the flight start's view window and detail
// tables. The application installs the whole table at
// start-up; an empty slot does nothing, so the simulation also runs, and is tested, alone.
#pragma once

struct SimHooks {
    // The eye, the view matrices and the eye's ground clamp of this frame.
    void (*FirstFlightFrame)(void);
    // The view window fitted to the display; the detail tables of a new flight.
    void (*ViewWindowLetterbox)(void);
    void (*DetailTablesReset)(void);
};
extern SimHooks g_simHooks;

// Replaces the whole table (null: every slot empty).
void SimHooksInstall(const SimHooks *hooks);
