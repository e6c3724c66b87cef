// Chat, the shared message line, the known-games list and the players' name tags. Every field
// of a received chat, message line or announcement is read through the bounded readers; texts
// from peers are cut to their fields and shown as printable characters only. Announcements
// change only the entry of their own source, and only our host's set our clock and pause.
#include "net/netchat.h"

#include <cstdio>
#include <cstring>

#include "core/approx.h"
#include "core/debuglog.h"
#include "core/flowstate.h"
#include "core/framestate.h"
#include "core/keylatches.h"
#include "core/keystate.h"
#include "core/netgamedata.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/bmfont.h"
#include "gfx/cockpitdraw.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtext.h"
#include "gfx/project.h"
#include "gfx/viewparams.h"
#include "net/netdispatch.h"
#include "net/netentity.h"
#include "net/netgame.h"
#include "net/netjoin.h"
#include "net/netpacket.h"
#include "net/netslots.h"
#include "render/worldrender.h"
#include "sim/ainav.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"

// Carries player chat from key presses to the packets sent and the lines on screen, and keeps the
// list of games heard on the network. NetChatFrame takes one key a frame and drives the chat state
// through menus and line editor to NetChatSendLine, which shows the record locally through the
// same reader used for received chat and then sends it. Announcements go through
// NetGameListUpdate, which also tells a joined client what its host is doing, while NetAgeGameList
// drops silent sources. The drawing functions read this shared state, and the name tags read the
// player slots and the object table.
NetChatRec NetChat;
KnownGameEntry NetKnownGames[NET_KNOWN_GAMES];
static NetChatHooks s_hooks;
// The pause this node took from its host's announcements, so only that pause is lifted again.
static uint8_t s_pausedByHost;

// Takes a copy of the hooks, so the caller's structure need not outlive the call. Null puts back
// an empty set, which is why both hooks are tested before they are called.
void NetChatHooksInstall(const NetChatHooks *hooks) { s_hooks = hooks ? *hooks : NetChatHooks{}; }

// ---- Small helpers -------------------------------------------------------------------------

static bool InNetworkGame(void) { return NetFlowFlags.hosting || NetFlowFlags.client; }

// The buffer needs n + 1 characters, because the closing zero goes behind the n blanks.
static void BlankFill(char *text, int n)
{
    memset(text, ' ', (size_t)n);
    text[n] = 0;
}

// Bytes from a peer as text: printable characters only, a zero byte ends it; the rest blank.
static void TextFromBytes(char *out, int room, const uint8_t *bytes, int count)
{
    BlankFill(out, room);
    for (int i = 0; i < count && i < room; i++) {
        uint8_t c = bytes[i];
        if (c == 0)
            break;
        out[i] = (c >= 0x20 && c < 0x7F) ? (char)c : ' ';
    }
}

// The index after the last non-blank character of the text.
static int TextEnd(const char *text, int n)
{
    while (n > 0 && text[n - 1] == ' ')
        n--;
    return n;
}

// The state is held in two places, ChatMode and the network flags. Changing it only through here
// keeps the two equal.
static void ChatStateSet(uint8_t state)
{
    ChatMode = state;
    NetFlowFlags.chatState = state;
}

// Text mode: the keyboard frame keeps taking keys while the menus pause the flight, and the
// client's pause screen stays away until the deadline.
static void TextMode(bool on)
{
    NetFlowFlags.chatEntryOpen = on ? 1 : 0;
    if (on)
        NetFlowFlags.chatDeadline = SimClock.realSeconds + NET_CHAT_LONG_SECONDS;
}

static void ChatClose(void)
{
    ChatStateSet(CHAT_IDLE);
    TextMode(false);
}

static void InputClear(void)
{
    BlankFill(NetChat.input, NET_CHAT_INPUT_CHARS);
    NetChat.cursor = 0;
}

// The name must not point into destName itself, which is cleared before the copy. The copy stops
// one short of the field, so the name stays terminated however long the source is.
static void DestinationSet(uint8_t kind, int slot, const char *name)
{
    NetChat.destKind = kind;
    NetChat.destSlot = slot;
    memset(NetChat.destName, 0, sizeof NetChat.destName);
    memcpy(NetChat.destName, name, strnlen(name, sizeof NetChat.destName - 1));
}

// While the lines show, keypad 9 and 3 (Page Up and Down) page them, so the core's network key
// deadline holds the look keys off until the lines are gone: the lines show through their
// deadline's own second, the key check holds while the deadline lies ahead.
static void DisplayFor(int seconds)
{
    NetChat.displayDeadline = SimClock.realSeconds + seconds;
    // With SimClock at second 100 and 5 seconds asked for, the lines show through second 105 and
    // the key deadline becomes 106.
    NetworkKeyDeadline = NetChat.displayDeadline + 1;
}

// ---- Chat state ------------------------------------------------------------------------------

void NetChatLinesReset(void)
{
    for (NetChatLine &l : NetChat.lines) {
        l.used = 0;
        BlankFill(l.text, NET_CHAT_LINE_CHARS);
    }
    NetChat.viewTop = 0;
    NetChat.displayDeadline = 0;
}

// Returns the chat to idle with an empty input line, insert mode and everyone as the destination,
// and closes the games screen. The canned texts, the stored lines and the long or short display
// are kept.
void NetChatReset(void)
{
    ChatClose();
    InputClear();
    NetChat.overwrite = 0;
    DestinationSet(CHAT_TO_ALL, -1, "ALL");
    NetChat.gamesScreen = 0;
    NetChat.gamesOpenedNow = 0;
}

int NetChatAllowed(void) { return InNetworkGame() && NetFlowFlags.replayMode != 5; }

// Paging, the scroll on a new line and the drawing all take their row count from here, so they
// agree on which lines are in view.
int NetChatVisibleLines(void) { return NetChat.longDisplay ? 12 : 4; }

// Needs both an unexpired deadline and at least one used line, so an empty list draws no box and
// takes no paging keys.
int NetChatLinesShown(void)
{
    if (SimClock.realSeconds > NetChat.displayDeadline)
        return 0;
    for (const NetChatLine &l : NetChat.lines)
        if (l.used)
            return 1;
    return 0;
}

// Only asks for the line. NetChatFrame does the opening when it sees this state, and returns
// before the key of that frame could be typed into the new line.
void NetChatOpenLine(void) { ChatStateSet(CHAT_OPENING); }

// Copies texts laid out stride bytes apart into the canned messages, cleaned by TextFromBytes.
// Texts beyond count keep what they held, and null texts or a stride of zero or less change
// nothing.
void NetSetTaunts(const char *texts, int count, int maximumLength, int stride)
{
    if (!texts || stride <= 0)
        return;
    if (count > NET_TAUNT_COUNT)
        count = NET_TAUNT_COUNT;
    if (maximumLength > NET_CHAT_INPUT_CHARS)
        maximumLength = NET_CHAT_INPUT_CHARS;
    // A text longer than the stride would run into its neighbour. With 64 input characters, a
    // maximum of 100 and a stride of 40, at most 40 bytes of each text are read.
    if (maximumLength > stride)
        maximumLength = stride;
    for (int i = 0; i < count && i < NET_CHAT_CANNED; i++)
        TextFromBytes(NetChat.canned[i], NET_CHAT_INPUT_CHARS, reinterpret_cast<const uint8_t *>(texts + i * stride),
                      maximumLength);
}

// Besides loading the texts this opens the chat at the destination menu. The taunts are rows of
// one two-dimensional array, so the row size serves as both length and stride.
void NetLoadTaunts(void)
{
    NetSetTaunts(&g_netGameData.taunts[0][0], NET_TAUNT_COUNT, (int)sizeof g_netGameData.taunts[0],
                 (int)sizeof g_netGameData.taunts[0]);
    InputClear();
    ChatStateSet(CHAT_DESTINATION);
}

// Does nothing while the screen is already up, so gamesOpenedNow is raised only by a real opening.
// That flag lets NetChatFrame ignore the closing key in the frame that follows.
void NetGamesScreenOpen(void)
{
    if (!NetFlowFlags.networkUp || NetChat.gamesScreen)
        return;
    NetChat.gamesScreen = 1;
    NetChat.gamesOpenedNow = 1;
}

// ---- The chat frame --------------------------------------------------------------------------

static bool Shifted(void) { return KeyModifierLatches.shiftLeft || KeyModifierLatches.shiftRight; }
static bool Modifier(uint8_t key) { return key == 0x2A || key == 0x36 || key == 0x38 || key == 0x1D; }

// The keys of the player menu as its screen labels them: 1 to 9 for slots 1 to 9, then A to K
// for slots 10 to 20; 0 picks slot 10 as well. The slot index (0 to 19), or -1.
static int PlayerKeySlot(uint8_t key)
{
    // The order of the codes is the order of the letters: the first entry gives slot index 9, the
    // eleventh index 19. The drawn player menu labels its rows by the same rule, so the two must
    // change together.
    static const uint8_t kLetters[] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25};
    if (key >= 0x02 && key <= 0x0B)
        return key - 0x02;
    for (int i = 0; i < (int)sizeof kLetters; i++)
        if (key == kLetters[i])
            return 9 + i;
    return -1;
}

// Opens a blank line for the destination already set, without passing through the menus. CannedKey
// does the same at the end of the menu path, after filling in the chosen text.
static void OpenTyping(void)
{
    InputClear();
    DisplayFor(NET_CHAT_LONG_SECONDS);
    TextMode(true);
    ChatStateSet(CHAT_TYPING);
}

static void DestinationKey(uint8_t key)
{
    static const char *const kNames[] = {"ALL", "ALL FRIENDLIES", "ALL HOSTILES"};
    if (key == 0x02) {
        ChatStateSet(CHAT_PLAYER);
    } else if (key >= 0x03 && key <= 0x05) {
        // Relies on the three destination kinds being consecutive and in the order of kNames. Key
        // 0x04 gives offset 1, which is "ALL FRIENDLIES" and the second kind.
        DestinationSet((uint8_t)(CHAT_TO_ALL + (key - 0x03)), -1, kNames[key - 0x03]);
        ChatStateSet(CHAT_CANNED);
    } else {
        // Any other key leaves the chat, Esc included. That is why NetChatFrame filters out the
        // modifier keys before it calls here.
        ChatClose();
    }
}

// Keys that name no slot, or a slot not in use, are ignored and the menu stays up. Esc goes back
// one menu instead of closing the chat.
static void PlayerKey(uint8_t key)
{
    if (key == 0x01) {
        ChatStateSet(CHAT_DESTINATION);
        return;
    }
    int slot = PlayerKeySlot(key);
    if (slot < 0 || slot >= NET_CLIENT_SLOTS || !(NetClientSlots[slot].flags & CLIENT_SLOT_IN_USE))
        return;
    // The slot's name field may be full to its last byte with no closing zero, so it is copied
    // into a buffer one byte longer and terminated there.
    char name[sizeof NetClientSlots[slot].name + 1];
    memcpy(name, NetClientSlots[slot].name, sizeof NetClientSlots[slot].name);
    name[sizeof name - 1] = 0;
    DestinationSet(CHAT_TO_PLAYER, slot, name);
    ChatStateSet(CHAT_CANNED);
}

static void CannedKey(uint8_t key)
{
    if (key == 0x01) {
        ChatStateSet(CHAT_DESTINATION);
        return;
    }
    // Codes 0x02 to 0x09 pick canned texts 0 to 7 and 0x0B starts an empty line. Code 0x0A has no
    // row in this menu and is ignored.
    if (key < 0x02 || key > 0x0B || key == 0x0A)
        return;
    InputClear();
    if (key != 0x0B) {
        memcpy(NetChat.input, NetChat.canned[key - 0x02], NET_CHAT_INPUT_CHARS);
        // The cursor lands right behind the text, so the player can add to a canned message before
        // sending it.
        NetChat.cursor = TextEnd(NetChat.input, NET_CHAT_INPUT_CHARS);
    }
    DisplayFor(NET_CHAT_LONG_SECONDS);
    TextMode(true);
    ChatStateSet(CHAT_TYPING);
}

// The line editor: the line keeps its 64 characters; a character that would push a
// non-blank one off the end is refused.
static void EditKey(uint8_t key)
{
    char *s = NetChat.input;
    int &c = NetChat.cursor;
    const int n = NET_CHAT_INPUT_CHARS;
    if (c < 0)
        c = 0;
    if (c > n)
        c = n;
    switch (key) {
    case 0x1C: NetChatSendLine(); return;
    case 0x01: ChatClose(); return;
    case 0x0E:  // Backspace
        if (c > 0) {
            // Moves the tail, from the cursor to the end, one place left over the character before
            // the cursor. The freed last column is then blanked, as the shift leaves a second copy
            // of the last character there.
            memmove(s + c - 1, s + c, (size_t)(n - c));
            s[n - 1] = ' ';
            c--;
        }
        return;
    case 0x53:  // Delete
        if (c < n) {
            memmove(s + c, s + c + 1, (size_t)(n - c - 1));
            s[n - 1] = ' ';
        }
        return;
    case 0x4B: if (c > 0) c--; return;
    case 0x4D: if (c < n) c++; return;
    case 0x47: c = 0; return;
    case 0x4F: c = TextEnd(s, n); return;
    case 0x52: NetChat.overwrite = NetChat.overwrite ? 0 : 1; return;
    default: break;
    }
    // Key codes arriving here are below 0x80, so setting the top bit selects the shifted half of
    // the table. A result outside the printable range means the key types nothing.
    char ch = ScanCodeCharTable[(uint8_t)(key | (Shifted() ? 0x80 : 0))];
    if (ch < 0x20 || ch >= 0x7F || c >= n)
        return;
    if (!NetChat.overwrite) {
        // Insertion shifts everything from the cursor one place right and would lose the last
        // column, so that must be blank. Overwriting loses nothing beyond the character it
        // replaces and skips this test.
        if (s[n - 1] != ' ')
            return;
        // With 64 characters and the cursor at 10, this moves the 53 characters at 10 to 62 up to
        // 11 to 63.
        memmove(s + c + 1, s + c, (size_t)(n - c - 1));
    }
    s[c++] = ch;
}

// Handles one key in three steps, which may each look at the same press. The chat state is read
// once at the start, so a change made during the call takes effect with the next key.
void NetChatFrame(void)
{
    const uint8_t key = KeyFrame.lastKey;
    // Taking the key here, before any test, means a press is handled in one frame only, even if no
    // step uses it.
    KeyFrame.lastKey = 0;
    const bool opened = NetChat.gamesOpenedNow != 0;
    NetChat.gamesOpenedNow = 0;
    // A set top bit marks a release. Only presses act, so letting go of a key does not repeat its
    // effect.
    const bool press = key != 0 && !(key & 0x80);
    const uint8_t state = ChatMode;
    const bool menu = state == CHAT_DESTINATION || state == CHAT_PLAYER || state == CHAT_CANNED;
    // 1. Paging through the chat lines.
    if (press && NetChatLinesShown() && !menu) {
        // The highest view top that still fills the window, so paging down stops with the last
        // stored line in the bottom row.
        const int last = NET_CHAT_LINES - NetChatVisibleLines();
        if (key == 0x49 && NetChat.viewTop > 0) {
            NetChat.viewTop--;
            DisplayFor(NET_CHAT_SHORT_SECONDS);
        } else if (key == 0x51 && NetChat.viewTop < last) {
            NetChat.viewTop++;
            DisplayFor(NET_CHAT_SHORT_SECONDS);
        } else if (key == 0x4E) {
            NetChat.longDisplay = NetChat.longDisplay ? 0 : 1;
            DisplayFor(NetChat.longDisplay ? NET_CHAT_LONG_SECONDS : NET_CHAT_SHORT_SECONDS);
        }
    }
    // 2. The games screen: Ctrl+Shift+G leaves it, the digits 1 to 4 join a listed game.
    if (NetChat.gamesScreen && press && state == CHAT_IDLE) {
        if (key == 0x22 && KeyModifierLatches.ctrl && Shifted()) {
            // In the first frame after opening, the key that brought the screen up could still be
            // the current one. Ignoring it then keeps the screen from closing at once.
            if (!opened)
                NetChat.gamesScreen = 0;
        } else if (key >= 0x02 && key <= 0x05 && !NetFlowFlags.hosting) {
            // The codes 0x02 to 0x05 become entries 0 to 3, matching the numbers 1 to 4 shown in
            // the list. NetJoinSelectedGame refuses an entry that holds no game.
            NetJoinGameChoice(key - 0x02);
        }
    }
    // 3. The chat itself; under the in-flight menu or the objective choice the key is theirs.
    if (InFlightMenuActive || (s_hooks.OutcomeChoiceUp && s_hooks.OutcomeChoiceUp()))
        return;
    if (state == CHAT_OPENING) {
        OpenTyping();
        return;
    }
    // Without the modifier test, pressing Shift in the destination menu would count as an unknown
    // key and close the chat.
    if (!press || Modifier(key))
        return;
    switch (state) {
    case CHAT_DESTINATION: DestinationKey(key); break;
    case CHAT_PLAYER: PlayerKey(key); break;
    case CHAT_CANNED: CannedKey(key); break;
    case CHAT_TYPING: EditKey(key); break;
    default: break;
    }
}

// ---- Sending and receiving chat ------------------------------------------------------------

static void PutAddr(uint8_t *p, int at, const NetAddress *a) { memcpy(p + at, a, sizeof *a); }

int NetSendChatTo(const NetAddress *address, uint8_t *record)
{
    return NetXmitTo(address, NetMsgChat, record, NET_CHAT_MSG_BYTES);
}

// To every player slot; a client that holds no slot of its host yet (the host's aircraft not
// created here) still reaches the host.
int NetSendChatAll(uint8_t *record)
{
    int r = NetXmitAll((int32_t)NetLoad32(record + MSG_CHAT_SENDER_ID), NetMsgChat, record, NET_CHAT_MSG_BYTES, 1);
    if (NetFlowFlags.hosting)
        return r;
    // If a slot in use, other than our own, has the host's address, the send above is taken to
    // have reached the host. The extra send further down would then give the host the same line
    // twice.
    for (int i = 0; i < NET_CLIENT_SLOTS; i++)
        if (i != NetOwnSlotIndex && (NetClientSlots[i].flags & CLIENT_SLOT_IN_USE) &&
            NetAddrEqual(&NetClientSlots[i].address, &NetNode.host))
            return r;
    return NetXmitTo(&NetNode.host, NetMsgChat, record, NET_CHAT_MSG_BYTES);
}

static bool SlotSide(int slot) { return (NetClientSlots[slot].flags & CLIENT_SLOT_SIDE) != 0; }

// Builds one record, shows it locally and sends it according to the destination kind. The chat is
// closed first, so it is idle again even if the own aircraft has no entity id and nothing goes
// out. The input text stays in place until the next line is opened.
void NetChatSendLine(void)
{
    ChatClose();
    const int32_t id = NetGetEntityId(SimObjectSlot(0));
    if (id < 0) {
        DebugTrap();
        return;
    }
    uint8_t p[NET_CHAT_MSG_BYTES];
    NetPacketBegin(p, sizeof p, 0);
    PutAddr(p, MSG_CHAT_HOST_ADDR, &NetNode.host);
    PutAddr(p, MSG_CHAT_SENDER_ADDR, &NetNode.own);
    const int dest = NetChat.destSlot;
    // A stored slot index is used only for the player destination and only within the table. For
    // the group destinations destSlot is -1 and must not index the slots.
    const bool toPlayer = NetChat.destKind == CHAT_TO_PLAYER && dest >= 0 && dest < NET_CLIENT_SLOTS;
    if (toPlayer)
        PutAddr(p, MSG_CHAT_PLAYER_ADDR, &NetClientSlots[dest].address);
    char name[NET_NAME_FIELD_BYTES];
    NetNameFieldTake(name, (int)sizeof name);
    memcpy(p + MSG_CHAT_SENDER_NAME, name, strnlen(name, 31));
    memcpy(p + MSG_CHAT_DEST_NAME, NetChat.destName, strnlen(NetChat.destName, 31));
    NetStore32(p + MSG_CHAT_SENDER_ID, (uint32_t)id);
    memcpy(p + MSG_CHAT_TEXT, NetChat.input, NET_CHAT_INPUT_CHARS);
    NetInPacket local = {p, (int)sizeof p, NetNode.own, 0};
    // The sender's own line takes the path of a received one, so it is formatted, logged and
    // scrolled exactly as on the other nodes.
    NetRecvChatText(&local);
    switch (NetChat.destKind) {
    case CHAT_TO_ALL: NetSendChatAll(p); break;
    case CHAT_TO_FRIENDLIES:
    case CHAT_TO_HOSTILES: {
        if (NetOwnSlotIndex < 0 || NetOwnSlotIndex >= NET_CLIENT_SLOTS)
            break;
        const bool own = SlotSide(NetOwnSlotIndex);
        for (int i = 0; i < NET_CLIENT_SLOTS; i++) {
            if (i == NetOwnSlotIndex || !(NetClientSlots[i].flags & CLIENT_SLOT_IN_USE))
                continue;
            // The outer comparison flips the test for hostiles. With friendlies chosen, slots on
            // our side match; with hostiles chosen, a slot on the other side gives false == false
            // and is sent the line.
            if ((SlotSide(i) == own) == (NetChat.destKind == CHAT_TO_FRIENDLIES))
                NetSendChatTo(&NetClientSlots[i].address, p);
        }
        break;
    }
    case CHAT_TO_PLAYER:
        // The slot is tested again at sending time, because the player may have left while the
        // line was being typed.
        if (toPlayer && (NetClientSlots[dest].flags & CLIENT_SLOT_IN_USE))
            NetSendChatTo(&NetClientSlots[dest].address, p);
        break;
    default: break;
    }
}

int NetRecvChat(NetInPacket *in)
{
    if (!InNetworkGame())
        return 0;
    NetRecvChatText(in);
    return 0;
}

// Turns a chat record into a stored line and scrolls the view to it. Returns 1 if the sender id
// cannot be read or belongs to no known entity, and 0 when the line was added.
int NetRecvChatText(NetInPacket *in)
{
    DisplayFor(NET_CHAT_SHORT_SECONDS);
    int32_t id = -1;
    if (NetInI32(in, MSG_CHAT_SENDER_ID, &id) != 0)
        return 1;
    const NetEntityRecord *rec = NetEntityRecordById(id);
    if (!rec) {
        DebugTrap();
        return 1;
    }
    uint8_t text[NET_CHAT_TEXT_BYTES];
    NetInBytes(in, MSG_CHAT_TEXT, text, (int)sizeof text);
    int at = -1;
    for (int i = 0; i < NET_CHAT_LINES && at < 0; i++)
        if (!NetChat.lines[i].used)
            at = i;
    if (at < 0) {
        // With every line in use the oldest is dropped and the rest move up by one. Lines
        // therefore stay in order of arrival, with the newest in the highest used index.
        memmove(&NetChat.lines[0], &NetChat.lines[1], sizeof NetChat.lines[0] * (NET_CHAT_LINES - 1));
        at = NET_CHAT_LINES - 1;
    }
    NetChatLine &line = NetChat.lines[at];
    BlankFill(line.text, NET_CHAT_LINE_CHARS);
    line.used = 1;
    char name[NET_CHAT_NAME_CHARS + 1];
    // The name shown comes from our own record of the entity, not from the name field in the
    // packet. It is cleaned like any other text, and strnlen keeps the read inside the field.
    TextFromBytes(name, NET_CHAT_NAME_CHARS, reinterpret_cast<const uint8_t *>(rec->name),
                  (int)strnlen(rec->name, sizeof rec->name));
    const int nameChars = TextEnd(name, NET_CHAT_NAME_CHARS);
    memcpy(line.text, name, (size_t)nameChars);
    memcpy(line.text + nameChars, ": ", 2);
    char shown[NET_CHAT_INPUT_CHARS + 1];
    TextFromBytes(shown, NET_CHAT_INPUT_CHARS, text, NET_CHAT_INPUT_CHARS);
    // The text starts at a fixed column, so messages line up below one another whatever the length
    // of the name.
    memcpy(line.text + NET_CHAT_TEXT_COLUMN, shown, NET_CHAT_INPUT_CHARS);
    line.text[NET_CHAT_LINE_CHARS] = 0;
    SimLog(LOG_NET1, "Chat: %s\n", line.text);
    const int visible = NetChatVisibleLines();
    if (at < NetChat.viewTop)
        NetChat.viewTop = at;
    else if (at >= NetChat.viewTop + visible)
        NetChat.viewTop = at - visible + 1;
    return 0;
}

// ---- The message line ------------------------------------------------------------------------

static bool NoNameOrBlank(const char *text, int n)
{
    int a = 0;
    while (a < n && text[a] == ' ')
        a++;
    int b = TextEnd(text, n);
    return a >= b || (b - a == 7 && memcmp(text + a, "NO NAME", 7) == 0);
}

// Sends a message line to the other nodes. The counter rises on each call, including those that
// send nothing because the text is null, blank or just the missing-name text, or because there is
// no network game.
void NetSendTextLine(const char *text)
{
    NetTextLinesSent++;
    if (!text || !InNetworkGame())
        return;
    const int n = (int)strnlen(text, NET_TEXT_LINE_CHARS);
    if (NoNameOrBlank(text, n))
        return;
    uint8_t p[NET_TEXT_LINE_MSG_BYTES];
    NetPacketBegin(p, sizeof p, 0);
    memcpy(p + MSG_TEXT_TEXT, text, (size_t)n);
    NetStore32(p + MSG_TEXT_LENGTH, (uint32_t)n);
    NetXmitAll(NetGetEntityId(SimObjectSlot(0)), NetMsgTextLine, p, sizeof p, 1);
}

int NetRecvTextLine(NetInPacket *in)
{
    if (!InNetworkGame())
        return 0;
    uint32_t length = 0;
    if (NetInU32(in, MSG_TEXT_LENGTH, &length) != 0)
        return 0;
    // The claimed length is cut to the bytes that really follow the text offset, to the field and
    // to our buffer. If the packet has 20 bytes after the offset and claims 500, 20 are read. A
    // negative room must be raised to zero before the unsigned comparison, where it would
    // otherwise pass as a huge number.
    int room = in->length - MSG_TEXT_TEXT;
    if (room > MSG_TEXT_MAX)
        room = MSG_TEXT_MAX;
    if (room < 0)
        room = 0;
    if (length > (uint32_t)room)
        length = (uint32_t)room;
    if (length > (uint32_t)NET_TEXT_LINE_CHARS)
        length = NET_TEXT_LINE_CHARS;
    char line[NET_TEXT_LINE_CHARS + 1];
    uint8_t bytes[NET_TEXT_LINE_CHARS];
    NetInBytes(in, MSG_TEXT_TEXT, bytes, (int)length);
    TextFromBytes(line, NET_TEXT_LINE_CHARS, bytes, (int)length);
    // The line is shown and nothing more. Every kill and crash line of a node comes here on all
    // the others: taken as the end of their flights, the first kill of a game ended it for every
    // other player (a host that took it dropped the whole game), whatever the kill limit and the
    // lives said.
    if (s_hooks.MessageLinePostRemote)
        s_hooks.MessageLinePostRemote(line, (size_t)length);
    return 0;
}

// ---- Known games -----------------------------------------------------------------------------

static void EntryLineUnavailable(KnownGameEntry &e)
{
    BlankFill(e.line, NET_KNOWN_GAME_LINE);
    memcpy(e.line, "unavailable", 11);
}

// Puts the entry into its resting state: no source, "unavailable" as text, and the number i + 1
// shown in the list. That number must keep matching the digit key that picks the entry.
static void EntryFree(int i)
{
    KnownGameEntry &e = NetKnownGames[i];
    e.state = KNOWN_GAME_FREE;
    e.gameId = (uint8_t)(i + 1);
    e.age = 0;
    memset(&e.host, 0, sizeof e.host);
    snprintf(e.name, sizeof e.name, "unavailable");
    EntryLineUnavailable(e);
}

// Frees the entries directly and not through NetGameListRemove, so a reset never changes the link
// state of a joined client.
void NetGameListReset(void)
{
    for (int i = 0; i < NET_KNOWN_GAMES; i++)
        EntryFree(i);
}

// The list starts free, as after a reset.
static const bool s_listReady = (NetGameListReset(), true);

int NetKnownGameFindFree(void)
{
    (void)s_listReady;
    for (int i = 0; i < NET_KNOWN_GAMES; i++)
        if (NetKnownGames[i].state == KNOWN_GAME_FREE)
            return i;
    return -1;
}

// Free entries are skipped by their state, so their zeroed address is never compared with a
// source.
static int FindBySource(const NetAddress *source)
{
    for (int i = 0; i < NET_KNOWN_GAMES; i++)
        if (NetKnownGames[i].state == KNOWN_GAME_LISTED && NetAddrEqual(&NetKnownGames[i].host, source))
            return i;
    return -1;
}

// An index outside the table, such as the -1 of a failed search, does nothing, so callers may pass
// a search result straight in. The test against our host must come before EntryFree, which clears
// the address it needs.
void NetGameListRemove(int entry)
{
    if (entry < 0 || entry >= NET_KNOWN_GAMES)
        return;
    KnownGameEntry &e = NetKnownGames[entry];
    // Only a joined client loses its game with its host's entry.
    if (e.state == KNOWN_GAME_LISTED && NetFlowFlags.client && !NetFlowFlags.hosting &&
        NetAddrEqual(&e.host, &NetNode.host))
        NetLinkState = 13;
    EntryFree(entry);
}

// Our host's announcement: its time of day, the time limit's end and its pause.
static void FollowOwnHost(const NetInPacket *in, uint32_t bits)
{
    uint32_t timeOfDay = 0;
    int32_t left = 0;
    // A day has 86400 seconds, so 86399 is the last value accepted. Anything larger leaves our
    // clock as it was.
    if (NetInU32(in, MSG_ANNOUNCE_TIME_OF_DAY, &timeOfDay) == 0 && timeOfDay < 86400u)
        SimClockSetSeconds((int32_t)timeOfDay);
    if (NetInI32(in, MSG_ANNOUNCE_SECONDS_LEFT, &left) == 0) {
        // The host sends the seconds left because the nodes' clocks need not agree. With our clock
        // at 500 and 300 seconds left, the limit ends at 800 here. The sum is made in 64 bits and
        // held to the 32-bit range, so an extreme value cannot wrap round.
        int64_t end = (int64_t)SimClock.realSeconds + left;
        NetTimeLimitEnd = end > INT32_MAX ? INT32_MAX : end < INT32_MIN ? INT32_MIN : (int32_t)end;
    }
    if (bits & ANNOUNCE_PAUSED) {
        // If the flight was already paused here, s_pausedByHost stays clear, and the host's
        // resuming does not lift that earlier pause. Repeated paused announcements change nothing
        // further.
        if (!SimPaused) {
            SimPaused = 1;
            s_pausedByHost = 1;
        }
        NetFlowFlags.entryStatus = 1;
    } else if (s_pausedByHost) {
        s_pausedByHost = 0;
        if (SimPaused == 1)
            SimPaused = 0;
    }
}

// Finds or creates the entry of the packet's source and restarts its age. Packets whose bits
// cannot be read are ignored, and zero bits withdraw the source's game. The name is taken only
// when the entry is created; later announcements leave it alone.
void NetGameListUpdate(const NetInPacket *in)
{
    uint32_t bits = 0;
    if (NetInU32(in, MSG_ANNOUNCE_BITS, &bits) != 0)
        return;
    int at = FindBySource(&in->source);
    if (bits == 0) {
        NetGameListRemove(at);
        return;
    }
    if (at < 0) {
        // With every entry taken, a new game is dropped. No listed game is pushed out for it.
        at = NetKnownGameFindFree();
        if (at < 0) {
            DebugTrap();
            return;
        }
        KnownGameEntry &e = NetKnownGames[at];
        uint8_t name[NET_KNOWN_GAME_NAME];
        NetInBytes(in, MSG_ANNOUNCE_NAME, name, (int)sizeof name);
        e.state = KNOWN_GAME_LISTED;
        e.host = in->source;
        TextFromBytes(e.name, NET_KNOWN_GAME_NAME, name, NET_KNOWN_GAME_NAME);
        BlankFill(e.line, NET_KNOWN_GAME_LINE);
        // The list line is the first 13 characters of the blank-padded name followed by 14 of
        // fixed text. The padding puts " - in progress" in the same column for each game.
        memcpy(e.line, e.name, 13);
        memcpy(e.line + 13, " - in progress", 14);
    }
    NetKnownGames[at].age = 0;
    if (NetFlowFlags.client && !NetFlowFlags.hosting && NetAddrEqual(&in->source, &NetNode.host))
        FollowOwnHost(in, bits);
}

// An entry survives only while its source keeps announcing, as each announcement sets the age back
// to zero. When a client's own host falls silent too long, the removal here also changes
// NetLinkState.
void NetAgeGameList(void)
{
    for (int i = 0; i < NET_KNOWN_GAMES; i++) {
        KnownGameEntry &e = NetKnownGames[i];
        if (e.state != KNOWN_GAME_LISTED)
            continue;
        if (++e.age > (uint32_t)NET_KNOWN_GAME_AGE_MOST)
            NetGameListRemove(i);
    }
}

int NetRecvGameAnnounce(NetInPacket *in)
{
    NetGameListUpdate(in);
    return 0;
}

// Fills in the announcement from the current game settings. A node that is not hosting writes zero
// bits, which receivers take as a withdrawal.
void NetGameAnnounceBuild(uint8_t *p)
{
    uint32_t bits = NetFlowFlags.hosting ? ANNOUNCE_HOSTING | (SimPaused ? ANNOUNCE_PAUSED : 0u) : 0u;
    NetStore32(p + MSG_ANNOUNCE_BITS, bits);
    NetStore32(p + MSG_ANNOUNCE_TIME_OF_DAY, (uint32_t)SimClock.timeOfDaySeconds);
    // Sent as a difference so the receiver can add it to its own clock. With the end at 1000 and
    // the time at 700 it carries 300, and past the end it is negative, which FollowOwnHost reads
    // back as a signed value.
    NetStore32(p + MSG_ANNOUNCE_SECONDS_LEFT, (uint32_t)((int64_t)NetTimeLimitEnd - SimClock.realSeconds));
    PutAddr(p, MSG_ANNOUNCE_HOST_ADDR, &NetNode.own);
    char name[NET_KNOWN_GAME_NAME + 1];
    TextFromBytes(name, NET_KNOWN_GAME_NAME, reinterpret_cast<const uint8_t *>(g_netGameData.serverName),
                  (int)sizeof g_netGameData.serverName);
    memcpy(p + MSG_ANNOUNCE_NAME, name, NET_KNOWN_GAME_NAME);
    // The password field stays zero: nobody reads it, and a broadcast would show it to all.
    memset(p + MSG_ANNOUNCE_PASSWORD, 0, sizeof g_netGameData.password);
    p[MSG_ANNOUNCE_GAME_ACCESS] = g_netGameData.gameAccess;
    p[MSG_ANNOUNCE_GAME_ID] = NetNode.gameId;
    p[MSG_ANNOUNCE_MAX_PLAYERS] = g_netGameData.maxPlayers;
    p[MSG_ANNOUNCE_TEAM_MODE] = g_netGameData.teamMode;
    p[MSG_ANNOUNCE_END_CONDITION] = g_netGameData.endCondition;
    NetStore32(p + MSG_ANNOUNCE_TIME_LIMIT, (uint32_t)g_netGameData.timeLimit);
    NetStore32(p + MSG_ANNOUNCE_KILL_LIMIT, (uint32_t)g_netGameData.killLimit);
    NetStore32(p + MSG_ANNOUNCE_RESUPPLY_DELAY, (uint32_t)g_netGameData.resupplyDelay);
    NetStore32(p + MSG_ANNOUNCE_MAX_DEATHS, (uint32_t)g_netGameData.maxDeaths);
}

void NetSendGameAnnounce(void)
{
    if (!NetFlowFlags.networkUp)
        return;
    uint8_t p[NET_ANNOUNCE_MSG_BYTES];
    NetPacketBegin(p, sizeof p, 0);
    NetGameAnnounceBuild(p);
    NetXmitAll(-1, NetMsgGameAnnounce, p, sizeof p, 0);
    // Our own announcement is fed to the local list with our address as source. Our game is thus
    // listed while we host, and removed by the zero bits once we no longer do.
    NetInPacket home = {p, (int)sizeof p, NetNode.own, 0};
    NetGameListUpdate(&home);
}

// Makes the source of a listed game our host and asks to join it. Returns 1 if the entry is out of
// range or free, and 0 otherwise, which says nothing about the host's answer. A node that is
// hosting sends no request.
int NetJoinSelectedGame(int choice)
{
    if (choice < 0 || choice >= NET_KNOWN_GAMES || NetKnownGames[choice].state != KNOWN_GAME_LISTED)
        return 1;
    NetNode.host = NetKnownGames[choice].host;
    memcpy(g_netGameData.serverAddress, &NetNode.host, sizeof g_netGameData.serverAddress);
    if (!NetFlowFlags.hosting)
        NetSendJoinRequest();
    return 0;
}

int NetJoinGameChoice(int choice) { return NetJoinSelectedGame(choice); }

// ---- Drawing ---------------------------------------------------------------------------------

namespace {

// One colour in both forms the text state takes: red, green and blue for the packed value, and a
// palette index.
struct Rgb {
    uint8_t r, g, b, index;
};
constexpr Rgb kChatText = {255, 210, 40, 0xD0}, kMenuText = {200, 200, 200, 0xF7}, kBright = {255, 255, 255, 0xFF},
              kBrightSide = {120, 200, 255, 0xF9}, kDim = {150, 150, 150, 0xF8};

void Colour(const Rgb &c)
{
    // Packs red into 5 bits, green into 6 and blue into 5. For 255, 210, 40 the parts are 0xF800,
    // 0x0680 and 0x0005, together 0xFE85.
    G2dTextState.colour2d = (uint32_t)(c.r & 0xF8) << 8 | (uint32_t)(c.g & 0xFC) << 3 | c.b >> 3;
    G2dTextState.colourIndex = c.index;
}

struct Metrics {
    int cw, rh;
};
// Also selects the font for the display mode, so call it before drawing text as well as for the
// sizes. Missing font sizes fall back to 8 by 10, which keeps the layout from collapsing to
// nothing. A font 8 rows high gives a line height of 10, with 2 rows of gap.
Metrics TextMetrics(void)
{
    G2dFontSelectByMode();
    BitmapFont f = BitmapFontGet(G2dTextState.font);
    Metrics m = {f.cellWidth > 0 ? f.cellWidth : 8, f.rows > 0 ? f.rows + 2 : 10};
    return m;
}

void Text(int x, int y, const char *text, int limit, const Rgb &c)
{
    G2dTextState.backgroundIndex = 0xFF;
    G2dTextState.shadow = 1;
    Colour(c);
    G2dTextDrawLimC(limit, text, x, y);
    // The shadow is switched off again so that it does not carry over to other text drawn from the
    // same shared state.
    G2dTextState.shadow = 0;
}

void Line(int x0, int y0, int x1, int y1)
{
    // The line routine is an optional driver entry. Without it the frame, the side marks and the
    // block cursor are simply not drawn.
    if (g_driverVect.G2dLineDraw)
        g_driverVect.G2dLineDraw(x0, y0, x1, y1);
}

// The four edges run round the box in turn, each one pixel past its far corner. The corners are
// covered even if a line routine leaves out its end point.
void Frame(int x0, int y0, int x1, int y1)
{
    Line(x0, y0, x1 + 1, y0);
    Line(x1, y0, x1, y1 + 1);
    Line(x1, y1, x0 - 1, y1);
    Line(x0, y1, x0, y0 - 1);
}

}  // namespace

void NetGamesScreenDraw(void)
{
    if (!NetChat.gamesScreen || !NetFlowFlags.networkUp)
        return;
    const Metrics m = TextMetrics();
    const int x = G2dScreenXScale(200), y = G2dScreenYScale(150);
    const int w = 30 * m.cw, h = (NET_KNOWN_GAMES + 3) * m.rh;
    g_driverVect.LfbLock();
    G2dBoxFill(x - m.cw, x + w, y - m.rh / 2, y + h);
    Text(x, y, "GAMES IN PROGRESS:", 0, kChatText);
    for (int i = 0; i < NET_KNOWN_GAMES; i++) {
        const KnownGameEntry &e = NetKnownGames[i];
        char row[32];
        snprintf(row, sizeof row, " %c: %.20s", (char)('0' + (e.gameId % 10)), e.name);
        // The rows start two lines down, leaving a blank one under the heading. Entries without a
        // game are drawn as well, so the numbers stay next to their keys.
        Text(x, y + (i + 2) * m.rh, row, 0, e.state == KNOWN_GAME_LISTED ? kBright : kMenuText);
    }
    g_driverVect.LfbUnlock();
}

// Counts the used lines in view first, because the box behind them must be sized and drawn before
// the text. Then it moves y below the box, so a menu drawn afterwards does not cover the lines.
// With nothing to show, y stays put.
static void ChatLinesDraw(const Metrics &m, int x, int *y)
{
    const int visible = NetChatVisibleLines();
    int shown = 0;
    for (int i = NetChat.viewTop; i < NET_CHAT_LINES && shown < visible; i++) {
        if (!NetChat.lines[i].used)
            continue;
        shown++;
    }
    if (!shown)
        return;
    G2dBoxFill(x - m.cw / 2, x + (NET_CHAT_LINE_CHARS + 1) * m.cw, *y - 1, *y + shown * m.rh);
    for (int i = NetChat.viewTop, k = 0; i < NET_CHAT_LINES && k < shown; i++) {
        if (!NetChat.lines[i].used)
            continue;
        Text(x, *y + k * m.rh, NetChat.lines[i].text, NET_CHAT_LINE_CHARS, kChatText);
        k++;
    }
    *y += shown * m.rh + m.rh / 2;
}

static void MenuBox(const Metrics &m, int x, int y, int rows, int columns)
{
    G2dBoxFill(x - m.cw / 2, x + columns * m.cw, y - 2, y + rows * m.rh);
}

// Draws the destination, the key hints and the framed input line with its blinking cursor.
static void InputDraw(const Metrics &m, int x, int y)
{
    const int w = (NET_CHAT_INPUT_CHARS + 2) * m.cw;
    MenuBox(m, x, y, 4, NET_CHAT_INPUT_CHARS + 3);
    char head[64];
    snprintf(head, sizeof head, " [Enter] Sends to %s", NetChat.destName);
    Text(x, y, head, 0, kMenuText);
    Text(x + 36 * m.cw, y, NetChat.destKind == CHAT_TO_ALL ? " [K] returns here" : " [Alt+K] returns here", 0,
         kMenuText);
    Text(x, y + m.rh, " [Esc] to menu", 0, kMenuText);
    const int fy = y + 2 * m.rh;
    Colour(kMenuText);
    Frame(x, fy - 2, x + w, fy + m.rh);
    Text(x + m.cw, fy, NetChat.input, NET_CHAT_INPUT_CHARS, kChatText);
    // The cursor: 200 ms on, 600 off; '_' in insert mode, a block in overwrite mode.
    if (SimClock.simTimeMs % (NET_CHAT_BLINK_ON_MS + NET_CHAT_BLINK_OFF_MS) < NET_CHAT_BLINK_ON_MS) {
        // The text begins one column inside the frame. With 64 characters and the cursor at 64 it
        // stands in column 65, still inside the frame, which is 66 columns wide.
        const int cx = x + m.cw + NetChat.cursor * m.cw;
        if (NetChat.overwrite) {
            Colour(kChatText);
            for (int r = 0; r < m.rh - 2; r++)
                Line(cx, fy + r, cx + m.cw - 1, fy + r);
        } else {
            Text(cx, fy + 1, "_", 1, kChatText);
        }
    }
}

void NetChatScreenDraw(void)
{
    if (!InNetworkGame())
        return;
    const bool lines = NetChatLinesShown() != 0;
    if (!lines && ChatMode == CHAT_IDLE)
        return;
    const Metrics m = TextMetrics();
    const int x = G2dScreenXScale(16);
    int y = G2dScreenYScale(40);
    g_driverVect.LfbLock();
    if (lines)
        ChatLinesDraw(m, x, &y);
    // The long display takes the room of the menus, so these are not drawn while its lines show.
    // The chat state is unaffected, and keys still go to the menu or line that is open.
    if (!(lines && NetChat.longDisplay)) {
        switch (ChatMode) {
        case CHAT_DESTINATION: {
            static const char *const kRows[] = {"SEND A MESSAGE TO...", " [1] ANOTHER PLAYER", " [2] EVERYONE",
                                                " [3] FRIENDLIES", " [4] HOSTILES", " [Esc]"};
            MenuBox(m, x, y, 6, 24);
            for (int i = 0; i < 6; i++)
                Text(x, y + i * m.rh, kRows[i], 0, i ? kMenuText : kChatText);
            break;
        }
        case CHAT_PLAYER: {
            MenuBox(m, x, y, 12, 70);
            Text(x, y, "          SEND MESSAGE TO...", 0, kChatText);
            for (int i = 0; i < NET_CLIENT_SLOTS; i++) {
                const ClientSlot &s = NetClientSlots[i];
                const bool used = (s.flags & CLIENT_SLOT_IN_USE) != 0;
                char name[sizeof s.name + 1];
                memcpy(name, s.name, sizeof s.name);
                name[sizeof s.name] = 0;
                char row[48];
                snprintf(row, sizeof row, " [%c] %2d %-24.24s", (char)(i < 9 ? '1' + i : 'A' + (i - 9)), i + 1, used ? name : "");
                // Ten players to a column, 35 characters apart, below the heading row. Index 13
                // goes to the second column, fourth row under the heading, labelled E with number
                // 14.
                const int cx = x + (i / 10) * 35 * m.cw, cy = y + (1 + i % 10) * m.rh;
                Text(cx, cy, row, 0, kMenuText);
                if (used && g_netGameData.teamMode == 1) {
                    const bool side = (s.flags & CLIENT_SLOT_SIDE) != 0;
                    Colour(side ? Rgb{60, 120, 255, 0xFC} : Rgb{255, 60, 60, 4});
                    // A row takes 8 characters of label and number and 24 of name, so column 33 is
                    // clear of the text and still inside the 35 of its column.
                    const int mx = cx + 33 * m.cw;
                    for (int r = 2; r < m.rh - 3; r++)
                        Line(mx, cy + r, mx + m.cw / 2, cy + r);
                }
            }
            Text(x, y + 11 * m.rh, " [Esc] SEND A MESSAGE TO...", 0, kMenuText);
            break;
        }
        case CHAT_CANNED: {
            MenuBox(m, x, y, 11, 42);
            char head[64];
            snprintf(head, sizeof head, " Send to %s", NetChat.destName);
            Text(x, y, head, 0, kChatText);
            Text(x, y + m.rh, " [0] << TYPE IN A MESSAGE >>", 0, kMenuText);
            for (int i = 0; i < NET_CHAT_CANNED; i++) {
                char row[48];
                // The 5 characters of the label and at most 37 of the text just fill the box of 42
                // columns. The cut is for display only, and picking the message copies its whole
                // text.
                snprintf(row, sizeof row, " [%d] %.37s", i + 1, NetChat.canned[i]);
                Text(x, y + (2 + i) * m.rh, row, 0, kMenuText);
            }
            Text(x, y + 10 * m.rh, " [Esc]", 0, kMenuText);
            break;
        }
        case CHAT_TYPING: InputDraw(m, x, y); break;
        default: break;
        }
    }
    g_driverVect.LfbUnlock();
}

// ---- Name tags -------------------------------------------------------------------------------

void NetTagName(const char *name, char *out, int room)
{
    if (room <= 0)
        return;
    out[0] = 0;
    int n = name ? (int)strnlen(name, 64) : 0;
    int a = 0;
    while (a < n && name[a] == ' ')
        a++;
    int len = 0;
    while (a + len < n && len < 32 && len < room - 1 && !(name[a + len] == ' ' && a + len + 1 < n && name[a + len + 1] == ' '))
        len++;
    while (len > 0 && name[a + len - 1] == ' ')
        len--;
    if (len == 0) {
        snprintf(out, (size_t)room, "anonymous");
        return;
    }
    for (int i = 0; i < len; i++) {
        unsigned char c = (unsigned char)name[a + i];
        out[i] = (c >= 0x20 && c < 0x7F) ? (char)c : ' ';
    }
    out[len] = 0;
}

// The ranges work out at 379000 for the viewer's own side and 189500 for the other, so friendly
// tags can be read from twice as far. The least lift is 32 world units.
enum : int32_t {
    TAG_RANGE_UNIT = 3790,
    TAG_RANGE_OWN_SIDE = 100 * TAG_RANGE_UNIT,
    TAG_RANGE_OTHER_SIDE = 50 * TAG_RANGE_UNIT,
    TAG_LIFT_LEAST = 8192 / 256,         // in world units
    TAG_PROBE_NEAR = 0xA80000,
    TAG_PROBE_MIDDLE = 0x1C00000,
    TAG_DISCREPANCY_ERROR = 5,
};

static int64_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Draws one tag if its object is active, in range, in view and not hidden. Returns 0 both for a
// drawn tag and for one left out on purpose. The value 1 is kept for an object that is no table
// entry or that stays inactive too often.
int NetDrawPlayerTag(const MOBJ *obj, const char *name, int bright)
{
    if (!obj || ObjectSlotOf(obj) < 0) {
        DebugTrap();
        return 1;
    }
    if (!(obj->Flags0 & FLAGS0_ACTIVE)) {
        const int32_t id = NetGetEntityId(obj);
        NetEntityRecord *rec = id >= 0 ? NetEntityRecordById(id) : nullptr;
        if (rec) {
            // The count stops at 255, so it cannot wrap and start again. From the fifth time an
            // inactive object is found the call reports an error, but never for object slot 0.
            if (rec->discrepancyCount < 255)
                rec->discrepancyCount++;
            if (rec->discrepancyCount >= TAG_DISCREPANCY_ERROR && obj != SimObjectSlot(0)) {
                DebugTrap();
                return 1;
            }
        }
        return 0;
    }
    const MOBJ *viewer = g_viewCore.viewedObject;
    // Seen from inside, the viewed object needs no tag; with an outside view it gets one like the
    // others.
    if (obj == viewer && CameraSelectors.outsideView == 0)
        return 0;
    if (viewer && obj != viewer && ObjectLosBlocked(viewer, obj))
        return 0;
    // The offset from the view point in world units, east-west at the latitude's scale.
    int64_t d[3] = {(int64_t)obj->worldX - g_viewParams.eyeGlobalX,
                    (int64_t)obj->worldAltitude - (g_viewCore.eyeAltitude >> 8),
                    (int64_t)obj->worldZ - g_viewParams.eyeGlobalZ};
    // The scale is a fraction of 65536, so a value of 32768 would halve the east-west offset.
    d[0] = (d[0] * (int64_t)g_eastWestScale.scale) >> 16;
    for (int64_t &v : d)
        v = Clamp64(v, -(int64_t)INT32_MAX / 4, (int64_t)INT32_MAX / 4);
    // The exclusive or leaves the side bit clear when both objects have the same side. With no
    // viewed object the tag falls under the shorter range.
    const bool sameSide = viewer && ((obj->Flags0 ^ viewer->Flags0) & FLAGS0_SIDE) == 0;
    const int64_t range = ApproxDistance2D((int32_t)d[0], (int32_t)d[2]) / 2;
    if (range > (sameSide ? TAG_RANGE_OWN_SIDE : TAG_RANGE_OTHER_SIDE))
        return 0;
    // An eighth of the distance keeps the tag at about the same height above the object on screen,
    // near or far. At 8000 units the lift is 1000, and below 256 units the least value of 32 takes
    // over.
    int64_t lift = ApproxDistance3D((int32_t)d[0], (int32_t)d[1], (int32_t)d[2]) / 8;
    if (lift < TAG_LIFT_LEAST)
        lift = TAG_LIFT_LEAST;
    // Halved until the camera transform cannot overflow; the lift halves with it.
    int halvings = 0;
    // Halving all three parts together keeps their ratios, so the point lands at the same place on
    // screen. An offset of 10,000,000 is halved twice, to 2,500,000, and the count is kept to
    // restore the true depth later.
    while (d[0] > (1 << 22) || d[0] < -(1 << 22) || d[1] > (1 << 22) || d[1] < -(1 << 22) || d[2] > (1 << 22) ||
           d[2] < -(1 << 22)) {
        for (int64_t &v : d)
            v /= 2;
        lift /= 2;
        halvings++;
    }
    Vec3i c = WorldToCameraVector((int32_t)d[0], (int32_t)d[1], (int32_t)d[2]);
    // The camera vector is 64 times the offset (a 2.14 matrix shifted by 8).
    c.y = (int32_t)Clamp64((int64_t)c.y + lift * 64, INT32_MIN, INT32_MAX);
    int16_t sx, sy;
    if (!G2dPointProject(c.x, c.y, c.z, &sx, &sy))
        return 0;
    const ViewParams &vp = g_viewParams;
    if (!MapViewFlags.mapView && sx >= vp.left && sx < vp.right && sy >= vp.top && sy < vp.bottom) {
        // The depth value in the fine units of a position (256 a world unit), times 16.
        int64_t depth = ((int64_t)c.z / 64 - 2 * lift) * ((int64_t)1 << halvings);
        if (depth < 0)
            depth = 0;
        // The limit of 2 to the power 40 comes before the factor of 4096, so the product stays
        // within 64 bits.
        depth = Clamp64(depth, 0, (int64_t)1 << 40) * 256 * 16;
        // The limits divided by 4096 are 2688 and 7168 world units. Up to the first the probe
        // value is 80, up to the second 48, and beyond that 16.
        const int probe = depth <= TAG_PROBE_NEAR ? 80 : depth <= TAG_PROBE_MIDDLE ? 48 : 16;
        int32_t inverse = 0;
        // The probe is used only if the inverse depth can be formed and the driver offers the
        // entry; otherwise the tag is drawn without this test. A nonzero answer hides the tag.
        if (G2dPointInverseDepth(c.z, &inverse) && g_driverVect.DepthProbe &&
            g_driverVect.DepthProbe(sx, sy, inverse, probe))
            return 0;
    }
    char text[40];
    NetTagName(name, text, (int)sizeof text);
    const Metrics m = TextMetrics();
    // Centres the text on the projected point: nine letters of 8 pixels start 36 pixels to its
    // left.
    const int x = sx - (int)strlen(text) * m.cw / 2, y = sy - m.rh / 2;
    g_driverVect.LfbLock();
    Text(x, y, text, 0, bright ? ((obj->Flags0 & FLAGS0_SIDE) ? kBrightSide : kBright) : kDim);
    g_driverVect.LfbUnlock();
    return 0;
}

void NetDrawPlayerTags(void)
{
    if (!InNetworkGame())
        return;
    for (int i = 0; i < NET_CLIENT_SLOTS; i++) {
        const ClientSlot &s = NetClientSlots[i];
        if (!(s.flags & CLIENT_SLOT_IN_USE))
            continue;
        char name[sizeof s.name + 1];
        memcpy(name, s.name, sizeof s.name);
        name[sizeof s.name] = 0;
        // An index past the object table gives null, which NetDrawPlayerTag refuses, and not an
        // address beyond the last slot.
        MOBJ *tracked = (int64_t)s.trackedObject < OBJECT_TABLE_SLOTS ? SimObjectSlot((int)s.trackedObject) : nullptr;
        MOBJ *aircraft = (int64_t)s.aircraft < OBJECT_TABLE_SLOTS ? SimObjectSlot((int)s.aircraft) : nullptr;
        // A bright tag marks a player still in the aircraft: the tracked object must be an
        // aircraft with no ejection under way.
        const bool bright =
            tracked && ObjectCategoryOf(tracked) == OBJCAT_AIRCRAFT && tracked->ejectionState == 0;
        if (NetDrawPlayerTag(tracked, name, bright ? 1 : 0) != 0)
            continue;
        // When the player's tracked object is no longer the aircraft, the aircraft gets a second,
        // dim tag with the same name. Comparing the two avoids drawing the name twice over one
        // object.
        if (aircraft && aircraft != tracked)
            NetDrawPlayerTag(aircraft, name, 0);
    }
}
