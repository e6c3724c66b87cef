// Developer and editor overlays of developer mode: the status dots, the frame rate, the watch
// panels of the engine, render-state and network counters and of the editor's colours, the
// state of the viewed object's mission script, and the editor's mode captions and readouts.
// The overlay pass reaches them through OverlayEngineStatsDraw (the frame rate and the panels)
// and OverlayAiDebugDraw (the dots and the script state), cockpit/overlays.h.
#pragma once
#include <cstdint>

// The statistics page is KeyDispatch.debugPage (0 off; 2 engine, 3 render state, 4 network,
// 5 the terrain-cache panel the driver layer draws) and the script debug switch
// KeyDispatch.scriptDebug (cockpit/keycommand.h); the keys step them.
uint8_t DebugPageGet(void);
// The script-watch countdown the mission-object choice of the keys arms (positive: the watched
// object's script is shown even without the switch).
extern int32_t ScriptWatchCountdown;
// The engine counters of the engine panel, by row; the systems named by the labels keep them.
enum : int { DEV_ENGINE_ROWS = 50, DEV_RENDER_ROWS = 27, DEV_NET_ROWS = 40 };
extern int32_t DevEngineCounters[DEV_ENGINE_ROWS];
extern int32_t DevRenderCounters[DEV_RENDER_ROWS];
extern int32_t DevNetCounters[DEV_NET_ROWS];

void DevStatusDraw(void);
void FrameRateDraw(void);
void DebugPanelsDraw(void);
void ScriptDebugDraw(void);
// The opcode's overlay name (15 characters), null for an opcode outside 1 .. 46.
const char *ScriptDebugOpcodeName(int opcode);
// The name shown for a record's name offset: " NO NAME " for 0, an empty name or an offset
// outside the mission image.
void ScriptDebugRecordName(uint32_t offset, char *out, int size);
