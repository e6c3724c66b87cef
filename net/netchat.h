// Chat, the shared message line, the known-games list and the players' name tags: the 32
// chat lines with their view and display time, the 64-character input line, the chat menus and
// their destinations, the canned messages, the chat (4), message line (46) and announcement
// (30) messages, the games screen with the join by choice, and the tags over other players'
// aircraft. Owns NetChat, NetKnownGames and the chat's hooks into the game flow.
#pragma once
#include <cstddef>
#include <cstdint>

#include "net/netmsg.h"
#include "platform/plnet.h"

struct MOBJ;

enum : int {
    NET_CHAT_LINES = 32,
    NET_CHAT_LINE_CHARS = 77,
    NET_CHAT_NAME_CHARS = 10,   // of the sender's name on a chat line
    NET_CHAT_TEXT_COLUMN = 12,  // where the text starts on a chat line
    NET_CHAT_INPUT_CHARS = 64,
    NET_CHAT_TEXT_BYTES = 128,  // of a chat message's text field
    NET_CHAT_CANNED = 8,
    NET_CHAT_SHORT_SECONDS = 10,
    NET_CHAT_LONG_SECONDS = 20,
    NET_CHAT_BLINK_ON_MS = 200,
    NET_CHAT_BLINK_OFF_MS = 600,
    NET_CHAT_MSG_BYTES = 312,
    NET_TEXT_LINE_MSG_BYTES = 156,
    NET_TEXT_LINE_CHARS = 80,
    NET_ANNOUNCE_MSG_BYTES = 164,
    NET_KNOWN_GAMES = 4,
    NET_KNOWN_GAME_NAME = 64,
    NET_KNOWN_GAME_LINE = 27,   // 13 characters of the name and " - in progress"
    NET_KNOWN_GAME_AGE_MOST = 10,
};

// The chat states and the destination kinds.
enum : uint8_t {
    CHAT_IDLE = 0, CHAT_DESTINATION = 2, CHAT_PLAYER = 3, CHAT_CANNED = 4, CHAT_OPENING = 5, CHAT_TYPING = 6,
};
enum : uint8_t { CHAT_TO_ALL = 1, CHAT_TO_FRIENDLIES = 2, CHAT_TO_HOSTILES = 3, CHAT_TO_PLAYER = 4 };
// Announcement bits: the sender is hosting, its game is paused.
enum : uint32_t { ANNOUNCE_HOSTING = 1, ANNOUNCE_PAUSED = 4 };
enum : uint16_t { KNOWN_GAME_FREE = 0, KNOWN_GAME_LISTED = 0x55 };

struct NetChatLine {
    uint8_t used;
    char text[NET_CHAT_LINE_CHARS + 1];  // blank-filled
};

struct NetChatRec {
    NetChatLine lines[NET_CHAT_LINES];
    int32_t viewTop;          // the first line shown
    int32_t displayDeadline;  // whole seconds of the real clock; the lines show until then
    uint8_t longDisplay;      // 20 seconds and more lines, the menus hidden
    char input[NET_CHAT_INPUT_CHARS + 1];  // blank-filled
    int32_t cursor;           // 0 .. 64
    uint8_t overwrite;        // 0 insert, 1 overwrite
    uint8_t destKind;         // CHAT_TO_*
    int32_t destSlot;         // the chosen player's client slot (kind 4)
    char destName[32];
    char canned[NET_CHAT_CANNED][NET_CHAT_INPUT_CHARS + 1];
    uint8_t gamesScreen;      // the games screen is up
    uint8_t gamesOpenedNow;   // opened by the key command of this frame
};
extern NetChatRec NetChat;

// An entry of the known-games list. It never leaves the process.
struct KnownGameEntry {
    uint16_t state;     // KNOWN_GAME_FREE or KNOWN_GAME_LISTED
    uint8_t gameId;     // the entry's number, 1 to 4
    uint32_t age;       // announcement passes since it was last heard
    char line[NET_KNOWN_GAME_LINE + 1];  // its line of the games screen text
    char name[NET_KNOWN_GAME_NAME + 1];
    NetAddress host;    // the source its announcements come from
};
extern KnownGameEntry NetKnownGames[NET_KNOWN_GAMES];

// What the chat needs of the game flow above it, installed at start-up: the received message
// line, and whether the objective choice is up (its digits are the choice's then).
struct NetChatHooks {
    void (*MessageLinePostRemote)(const char *text, size_t length);
    int (*OutcomeChoiceUp)(void);
};
void NetChatHooksInstall(const NetChatHooks *hooks);

// ---- Chat ------------------------------------------------------------------------------------
// The chat closed, the input line cleared, the destination back to everyone, the games screen
// down. The chat lines stay (NetChatLinesReset clears them).
void NetChatReset(void);
void NetChatLinesReset(void);
// 1 while this node may chat: hosting or joined, and not playing a replay back.
int NetChatAllowed(void);
// The key commands: K opens the line for typing (state 5), Ctrl+M the destination menu with
// the canned messages loaded, Ctrl+Shift+G the games screen.
void NetChatOpenLine(void);
void NetLoadTaunts(void);
void NetGamesScreenOpen(void);
// At most 10 texts of at most `maximumLength` (64 at most) characters, `stride` bytes apart,
// into the 8 canned messages.
void NetSetTaunts(const char *texts, int count, int maximumLength, int stride);
void NetChatSendLine(void);
int NetSendChatTo(const NetAddress *address, uint8_t *record);
int NetSendChatAll(uint8_t *record);
int NetRecvChat(NetInPacket *in);
// A chat message (received, or this node's own) onto the chat lines: 0, or 1 when its sender
// is no known entity.
int NetRecvChatText(NetInPacket *in);
// 1 while the chat lines are shown; how many show at once.
int NetChatLinesShown(void);
int NetChatVisibleLines(void);

// ---- The message line ------------------------------------------------------------------------
int NetRecvTextLine(NetInPacket *in);

// ---- Known games -----------------------------------------------------------------------------
// Every entry free, numbered 1 to 4, named "unavailable".
void NetGameListReset(void);
void NetGameListUpdate(const NetInPacket *in);
void NetGameListRemove(int entry);
void NetAgeGameList(void);
int NetRecvGameAnnounce(NetInPacket *in);
// The host's announcement, broadcast and listed at home; bits 0 once it stopped hosting. The
// builder fills a packet of NET_ANNOUNCE_MSG_BYTES (header begun).
void NetSendGameAnnounce(void);
void NetGameAnnounceBuild(uint8_t *packet);
// The index of a free entry, -1 when the list has none.
int NetKnownGameFindFree(void);
// The games screen's choice 0 to 3: the entry with that number becomes the host and, when this
// node is not hosting, is asked to let us join. 0, or 1 when the entry is not listed.
int NetJoinGameChoice(int choice);
int NetJoinSelectedGame(int choice);

// ---- Drawing ---------------------------------------------------------------------------------
// The overlay pass (NetGamesScreenDraw, NetChatScreenDraw and NetDrawPlayerTags are declared in
// net/netgame.h). A tag: 0 drawn or skipped, 1 a bad object.
int NetDrawPlayerTag(const MOBJ *obj, const char *name, int bright);
// The name a tag shows: leading blanks skipped, up to a double blank, at most 32 characters;
// "anonymous" when nothing is left.
void NetTagName(const char *name, char *out, int room);
