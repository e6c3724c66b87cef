// Text-screen engine: works through ScreenQueue once a frame. While the simulation runs each
// line is drawn in three consecutive frames, one line after the other; while it is paused, or
// a caller asked for whole screens (ScreenRedrawWhole), every queued screen is drawn in full in
// one frame (three passes, then the queue is dropped unless the menus keep it). Screens come
// from the built-in script block or the screen library; input fields read typed keys from the
// keyboard frame's key ring. Every read of a script stops at the end of its bytes.
#include "cockpit/screens.h"

#include <cstdio>
#include <cstring>

#include "cockpit/keycommand.h"
#include "cockpit/menus.h"
#include "cockpit/textscreen.h"
#include "core/debuglog.h"
#include "core/flowstate.h"
#include "core/format.h"
#include "core/framestate.h"
#include "core/keystate.h"
#include "gfx/drvvect.h"
#include "gfx/palentry.h"
#include "gfx/tfdfont.h"
#include "net/netgame.h"

ScreenQueueRec ScreenQueue = {{0}, 0, 0, 0, 13, 0, ScreenFieldText(SCREEN_FIELD_NUMBER), 0, 0, {0, 0, 0}, 0, 0};

ScreenEngineRec ScreenEngine = [] {
    ScreenEngineRec e{};
    e.menuColour = -1;
    e.highlightIndex = 26;
    e.selectionHighlightIndex = 27;
    return e;
}();

enum : int { SCREEN_LINE_CHARS = 300, SCREEN_EXPIRY_FRAMES = 256, SCREEN_PASSES = 3, SCREEN_LINE_REPEATS = 2,
             SCREEN_KEY_REPEAT_DELAY = 2 };
enum : uint8_t { SCREEN_END_BYTE = 0xFF, KEY_ENTER = 0x1C, KEY_ENTER_2 = 0x7E, KEY_BACKSPACE = 0x0E,
                 KEY_SHIFT_L = 0x2A, KEY_SHIFT_R = 0x36, KEY_RELEASE = 0x80, FIELD_KIND_NAME = 9 };

static ScreenEngineRec &E = ScreenEngine;
// How the current line looks (its code), kept between runs with the line.
static ScreenLineLookRec s_look = {0, 0, 0, 1, 0, 0xFF};

bool ScreenLiveRedraw(void) { return InFlightMenuActive != 0 && WorldBehindScreens != 0; }

static bool Paused(void) { return SimPaused != 0; }
static bool Whole(void) { return ScreenQueue.show != 0; }
// Whole screens in one run: paused, or asked for.
static bool WholeRun(void) { return Paused() || Whole(); }
static bool InputState(void)
{
    uint8_t s = (uint8_t)ScreenQueue.done;
    return s == SCREEN_STATE_INPUT || s == SCREEN_STATE_INPUT_ACCEPT;
}
static bool LastQueued(void)
{
    int next = E.queuePos + 1;
    return next >= SCREEN_QUEUE_IDS || ScreenQueue.ids[next] == 0;
}

// --- resets and the queue ----------------------------------------------------------------

static void Reset(int smallModeHeight)
{
    ScreenQueue.scale = ScreenSmallMode() ? smallModeHeight : 13;
    std::memset(ScreenQueue.ids, 0, sizeof ScreenQueue.ids);
    ScreenQueue.done = SCREEN_STATE_PRINTING;
    ScreenQueue.show = 0;
    E.queuePos = 0;
    E.started = 0;
    E.passes = 0;
    E.fieldActive = 0;
    KeyRing.entryMode = 0;
    MenuPanelsClear();
    E.menuColour = -1;
}
void ScreenStateReset(void) { Reset(10); }
void ScreenStateReset7(void) { Reset(7); }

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

void ScreenBoxDrawW(int x1, int x2, int y1, int y2, int fill, int outline) { PanelBoxDraw(x1, x2, y1, y2, fill, outline); }
void ScreenBoxDrawB(int x1, int x2, int y1, int y2, int fill, int outline)
{
    PanelBoxDrawBevelled(x1, x2, y1, y2, fill, outline);
}

// --- a line's code -------------------------------------------------------------------------

// Reads the five code characters at the current position into s_look and steps over them;
// false when the style letter is not in the table or the script ends inside the code.
static bool ScreenLineStyle(void)
{
    const uint8_t *p = E.text;
    if (E.scriptEnd - p < 5) return false;
    int style = ScreenStyleByte((char)p[0]);
    if (style < 0) return false;
    ScreenLineLookRec &l = s_look;
    l.style = (uint8_t)style;
    l.outlineOff = p[0] == 'x';
    l.colour = ScreenColourValue((char)p[1]);
    l.background = (style & SCREEN_STYLE_HIGHLIGHT) ? E.highlightIndex : 0xFF;
    if (E.selected) {
        l.colour = NamedColors.ColorLightGrey;
        if (style & SCREEN_STYLE_HIGHLIGHT) l.background = E.selectionHighlightIndex;
    } else if (E.menuColour >= 0 && E.queuePos > 0 && E.menuColourItems) {
        l.colour = (uint32_t)E.menuColour;
    }
    TextScreenDraw.cursorColour[0] = E.selected ? 27 : 0;
    TextScreenDraw.cursorColour[1] = E.selected ? 0 : 27;
    l.shadow = p[3] != '0';
    FontSetHeightFactor(p[4] == '0' ? 0.0f : 0.2f);
    l.align = p[2] == '2' ? 2 : p[2] == '4' ? 4 : 1;
    E.text = p + 5;
    return true;
}

static void LineStartRemember(void)
{
    E.column = E.columnOffset;
    E.narrow = (s_look.style & SCREEN_STYLE_NARROW) ? 1 : 0;
    E.lineText = E.text;
    E.lineColumn = E.column;
    E.lineNarrow = E.narrow;
    E.lineY = E.y;
}

// --- the script of a screen id ---------------------------------------------------------------

// The "M" entry's sub-screen BriefingPage: screens are separated by 0xFF CR LF within the bytes
// read. With fewer sub-screens the last one found is shown and the page number goes down by one.
static const uint8_t *SubScreen(const uint8_t *p, const uint8_t *end)
{
    for (int k = 0; k < BriefingPage; ++k) {
        const uint8_t *q = (const uint8_t *)std::memchr(p, SCREEN_END_BYTE, (size_t)(end - p));
        if (!q || end - q <= 3 || q[1] != '\r' || q[2] != '\n') {
            if (BriefingPage > 0) BriefingPage--;
            break;
        }
        p = q + 3;
    }
    return p;
}

static bool ResolveScript(uint16_t id, const uint8_t **start, const uint8_t **end)
{
    int number = id & SCREEN_NUMBER_MASK;
    if (id & (SCREEN_PAGE_T | SCREEN_PAGE_M)) {
        char name[SCREEN_LIBRARY_NAME_BYTES];
        if (id & SCREEN_PAGE_T) std::snprintf(name, sizeof name, "T%02d", number % 100);
        else std::snprintf(name, sizeof name, "M%03d", number % 1000);
        ScreenLibraryRec &lib = ScreenLibrary;
        if (!lib.buffer) ScreenBufferInit();
        if (std::strcmp(name, E.libName) != 0) {
            std::memcpy(lib.wanted, name, sizeof lib.wanted);
            ScreenLibraryReader();
            std::memcpy(E.libName, name, sizeof E.libName);
            E.libScrambled = lib.scrambled;
        }
        int32_t bytes = lib.bytesRead < 0 ? 0 : lib.bytesRead > SCREEN_BUFFER_BYTES ? SCREEN_BUFFER_BYTES : lib.bytesRead;
        const uint8_t *p = lib.buffer, *e = lib.buffer + bytes;
        if (!(id & SCREEN_PAGE_T)) p = SubScreen(p, e);
        *start = p;
        *end = e;
        return true;
    }
    ScreenScriptRef s = ScreenBuiltinScript(number);
    if (!s.start) {
        DebugTrap();  // a number without a script
        return false;
    }
    *start = s.start;
    *end = s.end;
    return true;
}

// --- the input field ---------------------------------------------------------------------------

static char *NameBuffer(void)
{
    return ScreenQueue.entryState == FIELD_KIND_NAME ? NetNameEntryField : nullptr;
}

static void FieldSetUp(void)
{
    KeyRingState &r = KeyRing;
    std::memset(r.codes, 0, sizeof r.codes);
    r.readPos = r.writePos = 0;
    r.count = 0;
    std::memset(r.entry, 0, sizeof r.entry);
    r.entryPos = 0;
    // The field never writes past its buffer: the echo buffer keeps a terminator, and so does
    // the player's name.
    int room = KEY_ENTRY_SIZE - 1;
    if (NameBuffer()) room = (int)sizeof NetNameEntryField - 1;
    E.charsLeft = ScreenQueue.entryStyle < room ? ScreenQueue.entryStyle : room;
    r.entryMode = E.charsLeft > 0 ? 1 : 0;
    E.shift = 0;
    E.accepted = 0;
    E.lastChar = 0;
    E.fieldActive = 1;
}

static void FieldEnd(void)
{
    E.fieldActive = 0;
    KeyRing.entryMode = 0;
}

// The typed characters, one a column from the field's start, and the cursor character after them.
static void FieldDraw(void)
{
    ScreenLineLookRec look = s_look;
    look.align = 1;
    char one[2] = {0, 0};
    int pos = KeyRing.entryPos < 0 ? 0 : KeyRing.entryPos >= KEY_ENTRY_SIZE ? KEY_ENTRY_SIZE - 1 : KeyRing.entryPos;
    for (int i = 0; i < pos; ++i) {
        one[0] = KeyRing.entry[i];
        if (one[0]) ScreenTextOut(ScreenColumnX(E.fieldColumn + i, E.fieldNarrow), E.fieldY, one, look, false);
    }
    TextScreenDraw.cursorColour[0] = ScreenQueue.entryParams[1];
    TextScreenDraw.cursorColour[1] = ScreenQueue.entryParams[2];
    one[0] = (char)ScreenQueue.entryParams[0];
    if (one[0]) ScreenTextOut(ScreenColumnX(E.fieldColumn + pos, E.fieldNarrow), E.fieldY, one, look, true);
}

static bool NameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || KeyIsNameSymbol(c);
}

// One key of the ring a run.
static void ScreenInputStep(void)
{
    FieldDraw();
    KeyRingState &r = KeyRing;
    if (r.count <= 0) return;
    if (r.readPos < 0 || r.readPos >= KEY_RING_SIZE) r.readPos = 0;
    uint8_t code = r.codes[r.readPos];
    auto take = [&r] {
        r.readPos = (r.readPos + 1) % KEY_RING_SIZE;
        r.count--;
    };
    if (code == KEY_SHIFT_L || code == KEY_SHIFT_R) {
        E.shift = 1;
        take();
        return;
    }
    if (code == (KEY_SHIFT_L | KEY_RELEASE) || code == (KEY_SHIFT_R | KEY_RELEASE)) {
        E.shift = 0;
        take();
        return;
    }
    if (code == KEY_ENTER || code == KEY_ENTER_2) {
        take();
        FieldEnd();
        if ((uint8_t)ScreenQueue.done == SCREEN_STATE_INPUT_ACCEPT) {
            // The field ends the queue: accepted, and finished (negative) until the next reset.
            E.accepted = 1;
            ScreenQueue.done = (int8_t)((uint8_t)SCREEN_STATE_INPUT_ACCEPT | SCREEN_STATE_EXPIRED);
            ScreenQueue.ids[0] = ScreenQueue.ids[1] = 0;
            ScreenQueue.show = 0;
            E.queuePos = 0;
            E.started = 0;
        } else {
            ScreenQueue.done = SCREEN_STATE_PRINTING;  // printing goes on with the rest of the screen
            E.lastChar = 0;
            KeySwallowCounter = 0;  // the dispatcher drops the next key event
        }
        return;
    }
    if (E.charsLeft <= 0 && code != KEY_BACKSPACE) {
        take();
        return;
    }
    if (E.repeatDelay > 0 && --E.repeatDelay > 0) return;
    take();
    char *name = NameBuffer();
    int pos = r.entryPos < 0 ? 0 : r.entryPos;
    if (code == KEY_BACKSPACE) {
        if (pos > 0 && pos < KEY_ENTRY_SIZE + 1) {
            r.entryPos = --pos;
            E.charsLeft++;
            r.entry[pos] = 0;
            if (name && pos < (int)sizeof NetNameEntryField) name[pos] = 0;
        }
    } else if (!(code & KEY_RELEASE) && pos < KEY_ENTRY_SIZE - 1) {
        char c = ScanCodeCharTable[(E.shift ? 0x80 : 0) | code];
        bool take_it = c != 0 && c != 8 && (!name || NameCharacter(c));
        if (take_it) {
            r.entry[pos] = c;
            if (name && pos < (int)sizeof NetNameEntryField - 1) {
                name[pos] = c;
                name[pos + 1] = 0;
            }
            r.entryPos = pos + 1;
            E.charsLeft--;
            E.lastChar = c;
        } else {
            r.entry[pos] = 0;  // the input step's echo of a key the field does not take
        }
    }
    r.entryMode = E.charsLeft > 0 ? 1 : 0;
}

// --- starting, drawing and ending a screen -----------------------------------------------------

enum StartResult { START_DRAW, START_INPUT, START_END };

static StartResult ScreenStart(uint16_t id)
{
    E.selected = (id & SCREEN_SELECTED) ? 1 : 0;
    E.marked = (id & SCREEN_MARKED) ? 1 : 0;
    const uint8_t *p = nullptr, *end = nullptr;
    if (!ResolveScript(id, &p, &end)) return START_END;
    E.scriptEnd = end;
    if (!(id & SCREEN_CONTINUED)) {
        const uint8_t *next = p;
        while (ScreenBoxLine(p, end, &next)) p = next;
        int row = 0, column = 0;
        if (!ScreenHeaderRead(p, end, &row, &column, &p)) return START_END;
        E.y = ScreenRowY(row);
        E.columnOffset = column;
    } else {
        // Below the screen before it, at its column: a first box line and the header are skipped.
        if (p < end && (*p == 'B' || *p == 'W')) p = ScreenLineSkip(p, end);
        if (p < end && *p >= '0' && *p <= '9') p = ScreenLineSkip(p, end);
    }
    E.text = p;
    bool fieldScreen = InputState() && LastQueued();
    if (fieldScreen) {
        if (!E.fieldActive) FieldSetUp();
    } else if (!InputState()) {
        ScreenQueue.done = SCREEN_STATE_PRINTING;
        E.repeatDelay = SCREEN_KEY_REPEAT_DELAY;
    }
    E.lineRepeats = SCREEN_LINE_REPEATS;
    E.started = 1;
    if (!ScreenLineStyle()) return START_END;
    LineStartRemember();
    if (!fieldScreen) return START_DRAW;
    E.fieldColumn = E.column;
    E.fieldNarrow = E.narrow;
    E.fieldY = E.y;
    return START_INPUT;
}

// The end of a screen: the next queued one, or the queue done. True when the run goes on with
// the next screen.
static bool ScreenEnd(void)
{
    E.started = 0;
    int next = E.queuePos + 1;
    if (next < SCREEN_QUEUE_IDS && ScreenQueue.ids[next] != 0) {
        E.queuePos = next;
        return WholeRun();
    }
    ScreenQueue.done = SCREEN_STATE_DONE;
    E.queuePos = 0;
    if (Whole() && !Paused() && --E.passes > 0) return false;
    if (ScreenLiveRedraw()) return false;  // kept, and drawn again next frame
    E.expiry = SCREEN_EXPIRY_FRAMES;
    ScreenQueue.ids[0] = ScreenQueue.ids[1] = 0;
    ScreenQueue.show = 0;
    return false;
}

// The lines of the current screen from the current position. True when the run goes on with
// the next screen.
static bool ScreenDraw(void)
{
    const uint8_t *end = E.scriptEnd;
    for (;;) {
        const uint8_t *p = E.text;
        if (p >= end || *p == SCREEN_END_BYTE) return ScreenEnd();
        if (*p != '\r') {
            char line[SCREEN_LINE_CHARS + 1];
            int n = 0;
            while (p < end && *p != '\r' && *p != SCREEN_END_BYTE && n < SCREEN_LINE_CHARS) line[n++] = (char)*p++;
            line[n] = 0;
            while (p < end && *p != '\r' && *p != SCREEN_END_BYTE) ++p;
            if (E.marked) line[0] = '*';
            if (line[0] == 0) line[0] = ' ';
            bool framed = (s_look.style & SCREEN_STYLE_FRAMED) && (uint8_t)line[0] != ScreenQueue.entryParams[0];
            ScreenTextOut(ScreenColumnX(E.column, E.narrow), E.y, line, s_look, framed);
        }
        E.text = p;
        // The end of the line.
        E.marked = 0;
        if (!WholeRun() && --E.lineRepeats >= 0) {
            E.text = E.lineText;
            E.column = E.lineColumn;
            E.narrow = E.lineNarrow;
            E.y = E.lineY;
            return false;
        }
        // The next line; a script whose data ends before the line's CR ends the screen here.
        if (E.text >= end || *E.text != '\r') return ScreenEnd();
        E.text = ScreenLineSkip(E.text, end);
        bool more = E.text < end && *E.text != SCREEN_END_BYTE;
        if (more) {
            E.lineRepeats = SCREEN_LINE_REPEATS;
            if (!ScreenLineStyle()) return ScreenEnd();
        }
        E.y += E.lineAdvance;
        LineStartRemember();
        if (!WholeRun()) return false;
    }
}

void ScreenScriptRun(void)
{
    if (g_driverVect.CombineReset) g_driverVect.CombineReset();
    TextKeepZeros = 1;
    E.lineAdvance = ScreenLineAdvance(ScreenQueue.scale);
    FontStyleScreen();
    TextScreenDraw.textureFont = 1;
    bool field = InputState() && E.fieldActive;
    if (field && (Whole() || ScreenLiveRedraw())) {
        // The screens before the field are drawn again; the field keeps what was typed.
        E.queuePos = 0;
        E.started = 0;
    } else if (Whole() && !field) {
        E.started = 0;  // the current screen again from its header
    }
    // Each pass of the loop starts a screen or ends one, so a full queue bounds it.
    for (int guard = 0; guard <= 2 * SCREEN_QUEUE_IDS + 2; ++guard) {
        uint16_t id = E.queuePos >= 0 && E.queuePos < SCREEN_QUEUE_IDS ? ScreenQueue.ids[E.queuePos] : 0;
        if (id == 0) {
            if (E.expiry > 0 && --E.expiry == 0) ScreenQueue.done = (int8_t)((uint8_t)ScreenQueue.done | SCREEN_STATE_EXPIRED);
            return;
        }
        if (Whole() && E.passes <= 0) E.passes = SCREEN_PASSES;
        if (!E.started) {
            StartResult r = ScreenStart(id);
            if (r == START_END) {
                if (!ScreenEnd()) return;
                continue;
            }
            if (r == START_INPUT) {
                ScreenInputStep();
                return;
            }
        } else if (InputState() && E.fieldActive && LastQueued()) {
            ScreenInputStep();
            return;
        }
        if (!ScreenDraw()) return;
    }
}
