// Developer and editor overlays: status dots, frame rate, watch panels, the viewed object's
// script state and the editor's captions. Positions are points of the 800 x 600 design scaled
// to the screen; every text is bounded by its field. Owns ScriptWatchCountdown and the panels'
// counter rows.
#include "cockpit/devoverlays.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cockpit/editor.h"
#include "cockpit/keycommand.h"
#include "cockpit/overlays.h"
#include "cockpit/readouts.h"
#include "core/debuglog.h"
#include "core/format.h"
#include "core/framestate.h"
#include "core/inputstate.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/cockpitdraw.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "gfx/polydraw.h"
#include "gfx/rstate.h"
#include "gfx/tfdfont.h"
#include "mission/missionimage.h"
#include "mission/misnobj.h"
#include "mission/script.h"
#include "net/netentity.h"
#include "net/netgame.h"
#include "net/netpacket.h"
#include "render/earth.h"
#include "render/worldrender.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "sim/simswitches.h"
#include "world/loader.h"
#include "world/modellib.h"
#include "world/sceneryobj.h"

// Draws diagnostic text, dots and number panels with the 2D layer. OverlayEngineStatsDraw shows
// the frame rate and the panel of the chosen debug page, OverlayAiDebugDraw the status dots and
// script state, and OverlayEditorCaptionsDraw the editing mode and selection. Text goes through
// Put and dots through Run, which both set the shared 2D colour first; panels receive the
// addresses of counters that CountersGather has just refreshed. Most of it needs developer mode,
// but the time-of-day pixel, the "OV" mark and the editor's colour panels do not.
int32_t ScriptWatchCountdown;
// Row i belongs to label i of kEngineLabels, and the two arrays below pair with their label tables
// in the same way. A row inserted in one place must be inserted in the other.
int32_t DevEngineCounters[DEV_ENGINE_ROWS];
int32_t DevRenderCounters[DEV_RENDER_ROWS];
int32_t DevNetCounters[DEV_NET_ROWS];

uint8_t DebugPageGet(void) { return KeyDispatch.debugPage; }

namespace {

// Holds the colour twice, as red, green and blue and as a palette index, and Use sets both forms.
struct Colour {
    uint8_t r, g, b, index;
};
constexpr Colour kAmber = {255, 210, 40, 0xD0}, kGrey = {200, 200, 200, 0xF7}, kRed = {255, 40, 40, 4},
                 kDarkRed = {180, 40, 40, 4}, kBlue = {60, 80, 150, 1}, kGreen = {40, 170, 40, 2},
                 kBlack = {0, 0, 0, 0};
// The time-of-day pixel's day and night colours of the 2D palette.
constexpr Colour kDay = {255, 255, 160, 0xFB}, kNight = {40, 60, 160, 1};

// Widened for the product and then rounded down: at a width of 1600, design x 20 becomes 40.
int Sx(int x) { return (int)((int64_t)x * ScreenMetrics.width / 800); }
int Sy(int y) { return (int)((int64_t)y * ScreenMetrics.height / 600); }
void Use(const Colour &c)
{
    // Packs the colour as 5-6-5 bits: amber 255, 210, 40 becomes 0xFE85.
    G2dTextState.colour2d = (uint32_t)(c.r & 0xF8) << 8 | (uint32_t)(c.g & 0xFC) << 3 | c.b >> 3;
    G2dTextState.colourIndex = c.index;
}
// A horizontal run of pixels x0 .. x1 of row y in the colour, both ends drawn: the hardware
// drivers draw lines in the flat colour (not the 2D pixel value), and the Direct3D device's
// lines leave out their last pixel. The flat colour of whoever draws next is left as it was.
void Run(int x0, int x1, int y, const Colour &c)
{
    if (!g_driverVect.G2dLineDraw) return;
    Use(c);
    const float flat[3] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f};
    // `flat` lives on this stack frame, so the old pointer must be back in place before returning
    // or the next drawer would read dead memory.
    const float *saved = g_polyDraw.flatColour;
    g_polyDraw.flatColour = flat;
    g_driverVect.G2dLineDraw(x0, y, g_driverSwitch.currentDriver == DRIVER_D3D ? x1 + 1 : x1, y);
    g_polyDraw.flatColour = saved;
}
bool Shadowed() { return g_displayModeParams.letterboxBand == 0; }
// A text of at most `limit` characters at the design point (x, y).
void Put(int x, int y, const char *text, const Colour &c, bool shadow, int limit = 0)
{
    // Without a limit the length is measured, up to 64 characters. A positive limit is handed on
    // as the count without measuring the text.
    const int n = limit > 0 ? limit : (int)strnlen(text, 64);
    FontStyleOverlay();
    G2dTextState.shadow = 0;
    G2dTextState.backgroundIndex = 0xFF;
    // The black copy lies one pixel right and down and is drawn first, so that the coloured text
    // covers it.
    if (shadow) {
        Use(kBlack);
        TextKeepZeros = 1;  // the texture font would hide the leading zeros of "05" or "045"
        G2dTextDrawAt(text, n, Sx(x) + 1, Sy(y) + 1, G2dPositionList);
    }
    Use(c);
    TextKeepZeros = 1;
    G2dTextDrawAt(text, n, Sx(x), Sy(y), G2dPositionList);
    // Cleared again because the flag is global and would change how later texts show their zeros.
    TextKeepZeros = 0;
}
void TwoDigits(char *out, int32_t v)
{
    // Keeps the last two digits of the magnitude: 123 gives "23", -7 gives "07". Negating in 64
    // bits also covers the lowest 32-bit value. The buffer needs three bytes.
    const int32_t a = (v < 0 ? -(int64_t)v : v) % 100;
    out[0] = (char)('0' + a / 10);
    out[1] = (char)('0' + a % 10);
    out[2] = 0;
}
// A status dot: a block of big pixels of the 320-pixel grid (2 x 2, x doubled, outside display
// mode 16), drawn as short lines.
void Dot(int gx, int gy, const Colour &c)
{
    if (!g_driverVect.G2dLineDraw) return;
    // A big pixel is at least one screen pixel, also below a width of 320. At 640 it is 2, so a
    // dot outside mode 16 is 8 wide and 4 high, and column 315 starts at x 630.
    const int px = ScreenMetrics.width / 320 > 0 ? ScreenMetrics.width / 320 : 1;
    const bool mode16 = g_displayMode.current == 16;
    const int w = mode16 ? px : 4 * px, h = mode16 ? px : 2 * px;
    const int x = gx * ScreenMetrics.width / 320, y = gy * ScreenMetrics.height / 240;
    for (int r = 0; r < h; r++) Run(x, x + w - 1, y + r, c);
}

const MissionObjectRecord *ViewedRecord(void)
{
    // Null both when nothing is viewed and when the viewed object has no mission record.
    const MOBJ *obj = g_viewCore.viewedObject;
    return obj ? reinterpret_cast<const MissionObjectRecord *>(ObjectMissionRecord(obj)) : nullptr;
}

// ---- Watch panels --------------------------------------------------------------------------
const char *const kEngineLabels[DEV_ENGINE_ROWS] = {
    " Terr Triangles Processed", " Terr Triangles Drawn ", " Globe Polys Processed", " Globe Polys Drawn ",
    " Vert Dependencies", " IPolys Processed ", " FPolys Processed ", " Polys Rendered   ", " Polys Clipped    ",
    " Texture Downloads", " Palette Downloads", " Active MOBJS     ", " Active Missiles  ", " Joystick X       ",
    " Joystick Y       ", " Rumble Volume    ", " Rumble Pitch     ", " lastOrient       ", " Needed Models    ",
    " Num Objects Loaded", " Active Lights", " INAX", " INAY", " INAZ", " yawTargOff", " pitTargOff",
    " LOS_DIST_TRG", " LOS_DIST_FWD", " Near Transp Polys", " Mid Transp Polys", " Far Transp Polys",
    " Active Emitters", " Active Particles", " Active Pock Marks", " Tot Generic Bldgs", " tcpCmds",
    " tcpGlobeHits", " tcpSceneryHits", " tcpRegionHits", " tcpTextureHits", " tcpModelHits",
    " physMemAvailable", " local Protocol", " local Address(0)", " local Address(4)", " TAX", " TAY", " TAZ",
    " numGlbLodCalcs", nullptr,
};
// CountersGather fills this table by bare row numbers, such as 2 for depth writes on and 12 for
// fog on, so moving a label means changing those numbers. A null entry is a row without label.
const char *const kRenderLabels[DEV_RENDER_ROWS] = {
    " numdepthCmpSenseFWD", " numdepthCmpSenseREV", " numdepthWritesON", " numdepthWritesOFF",
    " numdepthBufferingON", " numdepthBufferingOF", " numclampingON", " numclampingOFF", " numchromaON",
    " numchromaOFF", " numcullON", " numcullOFF", " numfogON", " numfogOFF", " numfilteringON",
    " numfilteringOFF", nullptr, " numGeoTexLoaded_1", " numGeoTexLoaded_2", " numGeoTexLoaded_3",
    " numGeoTexLoaded_4", " depthBufferType", " testZfn", " numGeoLoadsThisFrame", " maxTexLoadsPerMinute",
    " ff_vectorForce", nullptr,
};
// The rows from index 12 on are message kinds, reached as NET_ROW_KINDS plus the row in kKindRows.
const char *const kNetLabels[DEV_NET_ROWS] = {
    " Network ID   ", " Dynamic Objs ", " Static Objs  ", " ActiveGame   ", " Send Fm,Mx,Tt", " Recv Fm,Mx,Tt",
    " Send ERRORS  ", " PcktID ERRORS", " Chksum ERRORS", " Seq. ERRORS  ", " Bufd in Frame", " ReDir,Bro,Abn",
    " Acknowledge  ", " PlyrJoinReq  ", " SimRequires  ", " SetData      ", " Data Query   ", " PlyrReset    ",
    " NetComment   ", " Start/Resume ", " Stop/Freeze  ", " CreateEntity ", " Player Down  ", " Collision    ",
    " Detonation   ", " RemoveEntity ", " EntityUnknown", " EntityState  ", " EntityPing   ", " EventReport  ",
    " Gen State    ", " Plyr Present ", " Fire         ", " StaticUnknown", " Create Static", " Static State ",
    " ResupplyOffer", " ResupplyRecvd", " PlaybackCtrl ", " FlirTarget   ",
};
const char *const kSkyFogLabels[6] = {" Sky Red", " Sky Green", " Sky Blue", " Fog Red", " Fog Green", " Fog Blue"};
const char *const kTerrainLabels[4] = {"    Red", "    Green", "    Blue", " Elev Scl"};

// A panel of rows (label, one value each) ended by WATCH_END.
struct Panel {
    // Two pointers for each of at most 64 rows, plus one place for the end mark.
    intptr_t rows[2 * 64 + 1];
    int32_t y = 60, labelX = 20, valueX = 0;
};
void PanelDraw(Panel &p, const char *const *labels, const void *values, int n, int labelLength, int width, int kind)
{
    int k = 0;
    // The cap of 64 keeps the pairs and the end mark inside the array.
    for (int i = 0; i < n && i < 64; i++) {
        p.rows[k++] = reinterpret_cast<intptr_t>(labels[i]);
        // The address is stored, not the value. Rows are stepped by 4 bytes, so `values` must be
        // an array of 32-bit integers or floats.
        p.rows[k++] = reinterpret_cast<intptr_t>(static_cast<const uint8_t *>(values) + (size_t)i * 4);
    }
    p.rows[k] = WATCH_END;
    // Values start one character after the label at 8 units each: a label length of 26 gives 20 +
    // 27 * 8 = 236.
    p.valueX = p.labelX + (labelLength + 1) * 8;
    WatchPanelDef d{};
    d.labelLength = labelLength;
    d.digits = 10;
    // The definition points into the panel for its position and rows. Callers keep their Panel
    // static, so these addresses stay valid and the position carries over from frame to frame.
    d.y = &p.y;
    d.labelX = &p.labelX;
    d.valueX = &p.valueX;
    d.valuesPerRow = 1;
    d.valueWidth = width;
    d.valueKind = kind;
    d.rowCount = n;
    d.rows = p.rows;
    G2dWatchPanelDraw(&d);
}

// The counters the panels show, gathered from their keepers in this frame. Rows whose keeper
// this system does not have stay 0 (README: the developer overlays).
enum : int {
    // These are indices into the label tables above: 7 is the "Polys Rendered" row, for example.
    ENG_POLYS_RENDERED = 7, ENG_POLYS_CLIPPED = 8, ENG_ACTIVE_MOBJS = 11, ENG_JOY_X = 13, ENG_JOY_Y = 14,
    ENG_NEEDED_MODELS = 18, ENG_OBJECTS_LOADED = 19, ENG_TCP_COMMANDS = 35,
    NET_ROW_ID = 0, NET_ROW_DYNAMIC = 1, NET_ROW_STATIC = 2, NET_ROW_ACTIVE = 3, NET_ROW_SEND = 4, NET_ROW_RECV = 5,
    NET_ROW_SEND_ERRORS = 6, NET_ROW_CHECKSUM = 8, NET_ROW_BUFFERED = 10, NET_ROW_KINDS = 12,
};
// The message kinds of the network panel that name one of this system's messages, by row after
// NET_ROW_KINDS: the messages that passed every check and reached their handler.
struct KindRow {
    // `row` counts from NET_ROW_KINDS and `id` indexes the accepted-message counts: {9, 7} puts
    // the count of message 7 into row 21, "CreateEntity".
    int row;
    int id;
};
constexpr KindRow kKindRows[] = {
    {0, 1},    // Acknowledge
    {9, 7},    // CreateEntity
    {10, 42},  // Player Down
    {11, 5},   // Collision
    {13, 16},  // RemoveEntity
    {15, 12},  // EntityState
};
void CountersGather(void)
{
    DevEngineCounters[ENG_POLYS_RENDERED] = FrameStatCounters[FSTAT_SUBMITTED_POLYGONS];
    DevEngineCounters[ENG_POLYS_CLIPPED] = FrameStatCounters[FSTAT_CLIPPED_POLYGONS];
    // Counted afresh each time by walking the whole object table; empty slots and inactive objects
    // do not count.
    int32_t active = 0;
    for (int i = 0; i < OBJECT_TABLE_SLOTS; i++)
        if (const MOBJ *o = SimObjectSlot(i)) active += (o->Flags0 & FLAGS0_ACTIVE) ? 1 : 0;
    DevEngineCounters[ENG_ACTIVE_MOBJS] = active;
    DevEngineCounters[ENG_JOY_X] = JoyControls.roll;
    DevEngineCounters[ENG_JOY_Y] = JoyControls.pitch;
    DevEngineCounters[ENG_NEEDED_MODELS] = ModelLibCounters.modelsNeeded.load();
    DevEngineCounters[ENG_OBJECTS_LOADED] = ModelLibCounters.objectsCached.load();
    // The control block may be absent, in which case no commands are pending.
    DevEngineCounters[ENG_TCP_COMMANDS] = SimTcpControl ? SimTcpControl->pending.load() : 0;
    // Only the "on" rows are filled; their "off" partners are not written here.
    DevRenderCounters[2] = FrameStatCounters[FSTAT_DEPTH_WRITES];
    DevRenderCounters[4] = FrameStatCounters[FSTAT_DEPTH_TEST];
    DevRenderCounters[6] = FrameStatCounters[FSTAT_CLAMP];
    DevRenderCounters[10] = FrameStatCounters[FSTAT_CULL];
    DevRenderCounters[12] = FrameStatCounters[FSTAT_FOG];
    DevRenderCounters[14] = FrameStatCounters[FSTAT_FILTER];
    DevNetCounters[NET_ROW_ID] = NetNode.gameId;
    DevNetCounters[NET_ROW_DYNAMIC] = NetEntityCount();
    DevNetCounters[NET_ROW_STATIC] = (int32_t)NetEntityStats.missionObjects;
    DevNetCounters[NET_ROW_ACTIVE] = NetFlowFlags.hosting || NetFlowFlags.client;
    DevNetCounters[NET_ROW_SEND] = (int32_t)NetStats.sent;
    DevNetCounters[NET_ROW_RECV] = (int32_t)NetStats.received;
    DevNetCounters[NET_ROW_SEND_ERRORS] = (int32_t)NetStats.sendErrors;
    DevNetCounters[NET_ROW_CHECKSUM] = (int32_t)NetStats.checksumErrors;
    DevNetCounters[NET_ROW_BUFFERED] = NetNode.frameMessages;
    for (const KindRow &k : kKindRows) DevNetCounters[NET_ROW_KINDS + k.row] = (int32_t)NetStats.acceptedById[k.id];
}

}  // namespace

const char *ScriptDebugOpcodeName(int opcode)
{
    // Opcodes count from 1 and the table from 0, so 1 reads entry 0 and 46 reads entry 45. An
    // opcode outside the range or with an empty name gives null, and ScriptDebugDraw then draws no
    // name.
    if (opcode < 1 || opcode > 46) return nullptr;
    const char *n = ScriptOpcodeNames.names[opcode - 1];
    return n[0] ? n : nullptr;
}

void ScriptDebugRecordName(uint32_t offset, char *out, int size)
{
    if (size <= 0) return;
    MissionImageRef img = MissionImage();
    std::string name;
    // Offset 0 means no name. That, an offset outside the image and an empty text all end in the "
    // NO NAME " placeholder. At most 16 characters are asked for, and snprintf shortens them to
    // the buffer with a terminator.
    if (offset != 0 && MissionImageFits(img, offset, 1)) name = MissionImageText(img, offset, 16);
    std::snprintf(out, (size_t)size, "%s", name.empty() ? " NO NAME " : name.c_str());
}

void DevStatusDraw(void)
{
    // Evaluates to 6, so the dots at h, 2 * h and 3 * h sit on rows 6, 12 and 18.
    const int h = 15 * 240 / 600;  // reference point 0's y on the 240-row grid of the dots
    if (g_simConfig.simDevMode) {
        if (EditChanges.mission) Dot(0, 0, kDarkRed);
        if (EditChanges.scenery) Dot(0, 9, kAmber);
        if (NetFlowFlags.hosting || NetFlowFlags.client) Dot(315, 2 * h, kBlue);
        if (KeyDispatch.devSwitch) Dot(312, 2 * h, kBlue);
        if (NetFlowFlags.hosting) Dot(315, 3 * h, kAmber);
        // Shares its place with the hosting dot and is drawn after it, so green replaces amber
        // once entities have been created.
        if (NetEntityStats.creates != 0) Dot(315, 3 * h, kGreen);
    }
    // The rest only over a running flight's own frame: not frozen, no menu screen up, the
    // frame buffer's rows known and no letterbox band.
    if (SimPaused || InFlightMenuActive || !g_g2dRowTable.rows[1] || g_displayModeParams.letterboxBand != 0) return;
    if (!SimSwitches.noMotion) {
        // The time-of-day pixel: day from 4:00 to 20:00, night otherwise, on a black big pixel.
        Dot(0, h, kBlack);
        // Both limits belong to the day: 14400 seconds is 4:00 and 72000 is 20:00.
        const uint32_t t = TimeOfDaySeconds;
        const Colour &c = t >= 14400 && t <= 72000 ? kDay : kNight;
        // One pixel in the top left corner of the black dot, using the same row formula as Dot; it
        // must come after the dot or be covered by it.
        Run(0, 0, h * ScreenMetrics.height / 240, c);
    }
    if (g_simConfig.simDevMode) {
        const int8_t level = DebugErrorLevel();
        if (level >= 1 && level <= 3) {
            // Levels 1 to 3 blink, dark in one count of every four; level 4 is steady, and any
            // other level draws nothing.
            if ((SimClock.halves & 3) != 0) Dot(315, h, kDarkRed);
        } else if (level == 4) {
            Dot(315, h, kDarkRed);
        }
    }
}

void FrameRateDraw(void)
{
    // Every page except 0 shows the frame rate; pages 2 to 4 add a panel in DebugPanelsDraw.
    if (DebugPageGet() == 0 || !g_simConfig.simDevMode) return;
    char text[16];
    // The clock keeps hundredths: 5994 prints as 59.94, right-aligned in eight characters.
    std::snprintf(text, sizeof text, "%8.2f", SimClock.framesPerSecond100 / 100.0);
    Put(6, 30, text, kAmber, Shadowed(), 8);
}

void DebugPanelsDraw(void)
{
    if (!g_simConfig.simDevMode) return;
    // Gathered on every developer-mode call, whether or not a panel page is open, so the arrays
    // are current when a page is switched on.
    CountersGather();
    static Panel p;
    switch (DebugPageGet()) {
    case 2: PanelDraw(p, kEngineLabels, DevEngineCounters, DEV_ENGINE_ROWS, 26, 4, 0); break;
    case 3: PanelDraw(p, kRenderLabels, DevRenderCounters, DEV_RENDER_ROWS, 21, 4, 0); break;
    case 4: PanelDraw(p, kNetLabels, DevNetCounters, DEV_NET_ROWS, 14, 4, 0); break;
    default: break;
    }
}

static int32_t s_watchedPrevious = -1;  // the record watched before the current one

void ScriptDebugDraw(void)
{
    static Panel p;
    // Modes 9 to 14 edit the sky and fog colours, and 15 and above show the terrain values. This
    // comes before the developer-mode test below, so these panels do not depend on it.
    if (EditMode >= 9 && EditMode <= 14) PanelDraw(p, kSkyFogLabels, EditColours.sky, 6, 10, 4, 'f');
    else if (EditMode >= 15) {
        // PanelDraw needs consecutive 4-byte values, but the tint and the elevation scale are kept
        // apart, so they are copied together. The array is static because the panel's rows hold
        // its address.
        static float terrain[4];
        for (int i = 0; i < 3; i++) terrain[i] = EditColours.tint[i];
        terrain[3] = EditColours.elevScale;
        PanelDraw(p, kTerrainLabels, terrain, 4, 10, 4, 'f');
    }
    const bool shadow = g_displayModeParams.letterboxBand == 0;
    const bool on = KeyDispatch.scriptDebug != 0;
    if (on) Put(320, 16, "OV", kAmber, shadow);
    if (!g_simConfig.simDevMode) return;
    const MissionObjectRecord *rec = ViewedRecord();
    if (!rec) return;
    // The watch follows the view: looking at an object with another record makes that record the
    // watched one.
    if (rec->id != WatchedMissionObject) {
        s_watchedPrevious = WatchedMissionObject;
        WatchedMissionObject = rec->id;
    }
    // Record 0 is shown only while script debugging is on or the countdown runs; a negative id is
    // not shown at all.
    if (rec->id < 0 || (rec->id == 0 && !on && ScriptWatchCountdown <= 0)) return;
    char two[3];
    TwoDigits(two, rec->id);
    Put(654, 17, two, kAmber, shadow);
    // Steady once the countdown is at 2 or below; above that it blinks, two counts on and two off.
    if (on && (ScriptWatchCountdown <= 2 || (SimClock.halves & 2))) Put(484, 17, ">", kAmber, shadow);
    const int opcode = WatchedMissionOpcode;
    if (opcode > 0) {
        if (const char *name = ScriptDebugOpcodeName(opcode)) Put(676, 17, name, kAmber, shadow, 15);
        if (opcode == 3) {
            // The remaining delay in tenths of a second: a deadline of 12000 at time 9500 gives
            // 25. A deadline already past is held at 0 instead of turning negative.
            int64_t left = ((int64_t)rec->delayDeadline - SimClock.simTimeMs) / 100;
            if (left < 0) left = 0;
            char text[16];
            FormatFloat(text, sizeof text, (float)left, 1);
            Put(736, 17, text, kAmber, shadow, 4);
        }
        // Not null here: ViewedRecord took the record from this same object.
        const MOBJ *obj = g_viewCore.viewedObject;
        if (obj->Flags0 & 0x02) Put(788, 17, "S", kAmber, shadow);
        // The target is encoded: 0xFFFF is none, 0 is a position, a set top bit means an object
        // slot in the low 15 bits, and anything else is shown as a number itself. 0x8005 therefore
        // looks up slot 5 and shows the id of its record; if the slot is empty or has no record,
        // only the label appears.
        if (obj->target != 0xFFFF) {
            Put(676, 31, " SEEKING       ", kAmber, shadow, 15);
            if (obj->target == 0) {
                Put(756, 31, "POS", kAmber, shadow);
            } else if (obj->target & 0x8000) {
                const MOBJ *t = SimObjectSlot(obj->target & 0x7FFF);
                const MissionObjectRecord *tr =
                    t ? reinterpret_cast<const MissionObjectRecord *>(ObjectMissionRecord(t)) : nullptr;
                if (tr) {
                    TwoDigits(two, tr->id);
                    Put(756, 31, two, kAmber, shadow);
                }
            } else {
                TwoDigits(two, obj->target);
                Put(756, 31, two, kAmber, shadow);
            }
        }
        char name[24];
        ScriptDebugRecordName(rec->varName, name, sizeof name);
        Put(496, 17, name, rec->varSide == 2 ? kRed : kAmber, shadow, 16);
    }
    // Reached with or without a running opcode. The coordinates are those of the eye, not of the
    // viewed object.
    if (on || ScriptWatchCountdown > 0 || g_simConfig.simShowLatLon || EditorSlewMode || MapViewFlags.mapView) {
        const PositionLayout l = {{Sx(697), Sx(709), Sx(733), Sx(745), 0, Sx(769), Sx(797)}, Sy(44), Sy(58)};
        Use(kGrey);
        PositionReadout(g_viewCore.eyeNsOffset, g_viewCore.eyeNsZone, g_viewCore.eyeEwOffset, g_viewCore.eyeEwZone,
                        &l);
    }
}

// ---- The editor's captions -------------------------------------------------------------------

static void EditorModeCaptionsDraw(void);

// The caption of the object list the selection belongs to, above the mode caption: the
// mission's own objects amber, mission objects beside them red, the editor's added scenery
// objects green; an object of a region's lists has none (its model list's name says it).
static void EditorListCaptionDraw(void)
{
    switch (EditSelectionList()) {
    case EDIT_LIST_MISSION: Put(160, 502, "Mission Objects", kAmber, true); break;
    case EDIT_LIST_ADDED_MISSION: Put(160, 502, "Added Mission Objects", kRed, true); break;
    case EDIT_LIST_ADDED_SCENERY: Put(160, 502, "Added Scenery Objects", kGreen, true); break;
    default: break;
    }
}

// The debug view of the editor (the developer switch, C+S+Y, in slew mode): the view's number
// and the globe view matrix with its two intermediates, 16 values of five decimals each in a
// 4 x 4 grid.
static void EditorDebugViewDraw(void)
{
    if (!EditorSlewMode || !KeyDispatch.devSwitch) return;
    char text[48];
    std::snprintf(text, sizeof text, "View %d", (int)CameraSelectors.outsideView);
    Put(6, 120, text, kGrey, true);
    const Mat4f *const m[3] = {&g_earthEye.globeFrameMatrix, &g_earthEye.globeFrameView, &g_earthEye.globeViewMatrix};
    int y = 134;
    for (const Mat4f *mat : m) {
        for (int r = 0; r < 4; r++, y += 11) {
            // Row r of the 16 values. Four fields of ten characters make the 40 that are drawn.
            // Lines are 11 apart with 6 more between matrices, so the second one starts at 134 +
            // 44 + 6 = 184.
            const float *e = mat->e + r * 4;
            std::snprintf(text, sizeof text, "%10.5f%10.5f%10.5f%10.5f", (double)e[0], (double)e[1], (double)e[2],
                          (double)e[3]);
            Put(6, y, text, kGrey, true, 40);
        }
        y += 6;
    }
}

void OverlayEditorCaptionsDraw(void)
{
    // The one developer-mode test for both editor drawings, which do not test it themselves.
    if (!g_simConfig.simDevMode) return;
    EditorModeCaptionsDraw();
    EditorDebugViewDraw();
}

static void EditorModeCaptionsDraw(void)
{
    static const char *const kObjectModes[8] = {" Position Object ", "  Scale Model  ",   "  Scale Width  ",
                                                "  Scale Height ",   "  Scale Depth  ",   "  Scale Texture X",
                                                "  Scale Texture Y", "  Select Roof"};
    static const char *const kTerrainModes[5] = {"Select Terrain Post", "Edit RED", "Edit GREEN", "Edit BLUE",
                                                 "Set Terrain RGB"};
    static const char *const kColourModes[7] = {"Edit SKY RED",   "Edit SKY GREEN", "Edit SKY BLUE", "Edit FOG RED",
                                                "Edit FOG GREEN", "Edit FOG BLUE",  "Elevation Scale"};
    const int m = EditMode;
    if (m == 0) {
        if (EditorSlewMode) Put(160, 514, " Slew Mode ", kGrey, false);
        return;
    }
    // Modes 1 to 8 act on a selected object; the mode less one picks the caption.
    if (m >= 1 && m <= 8) {
        Put(160, 514, kObjectModes[m - 1], kGrey, false, 20);
        Put(160, 526, EditModel.name, kGrey, true);
        const SceneryObject *o = EditSelectedScenery;
        const MissionObjectRecord *r = EditSelectedMission;
        // With nothing selected only the mode and model name appear. From here on at least one
        // pointer is set, which is why the branch without a scenery object can use `r` untested.
        if (!o && !r) return;
        Put(160, 538, EditModelListName(EditModel.list), kGrey, false);
        Put(330, 514, EditModelClassName(), kGrey, false);
        EditorListCaptionDraw();
        // White for bit 21 takes precedence over red, which stands for bit 18 of a scenery object
        // or the edited mark of a mission record.
        const bool dot7 = o && (o->flags & (1u << 21));
        const bool dot4 = (o && (o->flags & (1u << 18))) || (r && (r->markFlags & MREC_M_EDITED));
        if (dot7 || dot4) {
            const Colour c = dot7 ? Colour{255, 255, 255, 7} : Colour{255, 40, 40, 4};
            Put(160 - 12 < 0 ? 0 : 148, 529, ".", c, false);
        }
        Put(160, 548, r ? "(mission object)" : "(scenery object)", kGrey, false);
        if (EditModel.value[0]) Put(300, 548, EditModel.value, kGrey, false);
        uint8_t latZone, lonZone;
        int32_t latOffset, lonOffset, heading, altitude;
        if (o) {
            // Scenery with full offsets already stores the position within its zone. Otherwise the
            // world coordinate is split: the quotient by the zone width is the zone, and the
            // remainder times 256 the offset. Two widths plus 5 give zone 2 and offset 1280.
            latOffset = (o->flags & SCENERY_FULL_OFFSETS) ? o->z : (int32_t)((o->worldZ % kZoneWorldWidth) << 8);
            latZone = (uint8_t)(o->worldZ / kZoneWorldWidth);
            lonOffset = (o->flags & SCENERY_FULL_OFFSETS) ? o->x : (int32_t)((o->worldX % kZoneWorldWidth) << 8);
            lonZone = (uint8_t)(o->worldX / kZoneWorldWidth);
            heading = o->heading;
            altitude = o->altitude;
        } else {
            latOffset = (int32_t)r->fracZ;
            latZone = r->zoneZ;
            lonOffset = (int32_t)r->fracX;
            lonZone = r->zoneX;
            heading = r->startHeading;
            altitude = r->altitude;
        }
        const PositionLayout l = {{Sx(360), Sx(372), Sx(396), Sx(408), 0, Sx(432), Sx(460)}, Sy(534), Sy(546)};
        Use(kGrey);
        PositionReadout(latOffset, latZone, lonOffset, lonZone, &l);
        char text[16];
        // The double remainder brings negative headings into 0 .. 28799 before dividing by 80
        // units per degree: -80 becomes 28720 and prints as 359.
        std::snprintf(text, sizeof text, "%03d", (int)((heading % 28800 + 28800) % 28800 / 80));
        Put(370, 558, text, kGrey, false, 3);
        const int32_t feet = UnitsToFeet(altitude);
        // Four digits of the magnitude are shown and the minus sign is drawn separately: -12345
        // feet appears as "-" and "2345".
        std::snprintf(text, sizeof text, "%04d", (int)((feet < 0 ? -(int64_t)feet : feet) % 10000));
        if (feet < 0) Put(362, 570, "-", kGrey, false);
        Put(370, 570, text, kGrey, false, 4);
        return;
    }
    // Modes 16 to 20 index the terrain captions from 0, and 9 to 15 below do the same for the
    // colour captions. Adding a mode means keeping these ranges in step with the tables and with
    // ScriptDebugDraw.
    if (m >= 16 && m <= 20) {
        Put(160, 514, kTerrainModes[m - 16], kGrey, false);
        Put(160, 526, EditModel.terrain, kGrey, true);
        return;
    }
    if (m >= 9 && m <= 15) {
        Put(160, 514, kColourModes[m - 9], kGrey, false);
        return;
    }
    // Reached only by a mode outside 0 to 20, for which no caption exists.
    DebugErrorCount();
}

// The overlay pass's developer hooks.
void OverlayEngineStatsDraw(void)
{
    FrameRateDraw();
    DebugPanelsDraw();
}
void OverlayAiDebugDraw(void)
{
    // The dots are drawn whether or not the viewed object has a script record; ScriptDebugDraw
    // makes its own tests.
    DevStatusDraw();
    ScriptDebugDraw();
}
