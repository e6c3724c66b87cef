// Multiplayer session: the game channel's start and stop, the game data preparation, the
// host's start, the per-frame receive and retransmit, entry status, chat and the network
// overlays, the results file, and the flow flags and link state the core reads. Owns the
// name entry field of the set-up screen.
#pragma once
#include <cstdint>

// Network start: -1 for node kind 'N' or 'n' (the network is never touched), else the
// channel start's result (0 up, 1 failed).
int NetworkInit(void);
// Opens the game channel on serverPort: 0, or 1 when the socket layer or the channel failed.
int NetOpenGameChannel(void);
// Resets every multiplayer state: start-up, the return to the set-up screens, the client's
// start wait when it gives up.
void NetGameReset(void);
// The set-up screen's name entry field filled with '_'.
void NetNameFieldClear(void);
// Closes the channel and the server list; only when the network is up.
void NetworkShutdown(void);
void NetCloseGameChannel(void);
// The socket layer's entries the channel start calls (tests put failing ones in place).
struct NetChannelOpsRec {
    int (*init)(int n);
    int (*create)(uint32_t protocol, uint16_t port);
};
extern NetChannelOpsRec NetChannelOps;
// The name entry field of the set-up screen: the screen's player-name field writes it, the
// game data preparation fills it, and the join request and the host's entity take the name
// from it.
enum : int { NET_NAME_FIELD_BYTES = 32 };
extern char NetNameEntryField[NET_NAME_FIELD_BYTES];
// Clears the retransmit buffer, the per-object entity table and the client address table.
void NetClearGameData(void);
// A saved game-data file: nothing is read, and the block from the configuration stays; 0.
int NetReadGameDataFile(const char *name);
// The 15 set-up values of a game data block, netVehicle to Friend Foe.
struct NetGameData;
enum : int { NET_SETUP_VALUES = 15 };
void NetGameDataSetupGet(const NetGameData *g, int32_t *out);
// The name entry field's text as an entity or the join takes it: underscores become zero bytes
// in the field, and the text up to the first zero byte or carriage return fills `out`.
void NetNameFieldTake(char *out, int room);
// The host's side of the start: 0 success, 1 failure.
int NetHostInit(void);
// Whole seconds of the clock at which the time limit ends.
extern int32_t NetTimeLimitEnd;
// Elapsed milliseconds of the next game announcement.
extern int64_t NetNextAnnounceMs;
// The host's own entity id, -1 while it has none.
extern int32_t NetHostEntityId;
// Sends the entry-status message with its code (1 pause, 2 leaving): a host to all, marked
// for a pause (reliable when `changed`); a client unmarked to its host (net/netstatus).
void NetSendEntryStatus(int code, int changed);
// After a normal quit: the 20 client slots into "ZR3NET.RES" of the current folder; 0.
int NetWriteResults(void);
// Replay memory freed at shut-down, the recording saved at a flight's end (net/netreplay).
void ReplayFreeMemory(void);
// Every game frame: takes and dispatches every waiting datagram (net/netpacket).
void NetReceiveAll(void);
// Every game frame while the network is up: the retransmit pass once per 1000 ms.
void NetRetransmitTick(void);
// Every game frame: a change of the paused value in a game is sent (net/netstatus).
void NetEntryStatusService(void);
int NetCountClients(void);
// Starts hosting once; NetLinkState 8 afterwards is a refusal.
void NetHostStart(void);
// Sends a join request at most every 500 ms; 0.
int NetJoinRetry(void);
// Prepares the network game data; 0 when present and this run must look for a host.
int NetLoadGameData(void);
void NetAckTest(void);
void NetLeaveGame(void);
// 1 when the vehicle type is not a network vehicle type.
int NetIsInvalidVehicleType(int type);
// A local message line (at most 80 characters) to the other players of a network game, unless
// it is blank or "NO NAME" (net/netchat.cpp).
void NetSendTextLine(const char *text);
// Text lines handed to NetSendTextLine since start.
extern uint32_t NetTextLinesSent;
void ReplaySave(void);
// The chat's frame step and the network overlays (net/netchat.cpp).
void NetChatFrame(void);
void NetGamesScreenDraw(void);
void NetChatScreenDraw(void);
void NetDrawPlayerTags(void);

// Link state: 2 looking for a host, 3 aborting, 4 timed out, ... 9 linking, 17 return to
// the selection (see the flow).
extern int8_t NetLinkState;

struct NetFlowFlagsRec {
    uint8_t networkUp;
    uint8_t networkGame;
    uint8_t hosting;
    uint8_t client;
    uint8_t observer;
    int32_t clientId;              // this client's entity id; 0 or -1 none (ids start at 1)
    uint8_t newHostData;
    uint8_t joinPercent;
    uint8_t chatEntryOpen;         // the chat entry line is open until chatDeadline
    uint8_t chatState;             // non-zero while the chat takes Enter
    uint8_t replayMode;            // 2, 3 recording; 4 load a replay; 5 playback; 6 playback finished
    int32_t chatDeadline;          // whole-second clock
    int32_t playerJoinedDeadline;  // the player-joined line shows until then
    uint8_t roster;                // the host's player roster arrived
    uint8_t entryStatus;           // the host answered this client's entry
    uint8_t restartState;          // the network restart: 1 waiting for Space, 2 restarting
    uint8_t hostResetState;        // 1 the host's reset reached this client; 2 the join started
    int32_t hostSilenceSeconds;    // seconds since the last host message
    uint8_t gameDataPresent;       // the network game data is set up for this run
};
extern NetFlowFlagsRec NetFlowFlags;
// The phase of a network game; the host decides the end of a flight only while it is in play.
enum : uint8_t { NET_PHASE_IN_PLAY = 4 };
extern uint8_t NetGamePhase;

// The reliable-delivery retransmit buffer: 30 slots of 528 bytes, allocated by the start-up's
// simulation memory block.
enum : uint32_t { RETRANSMIT_BUFFER_BYTES = 30 * 528 };
struct MemBlockDesc {
    uint8_t *start;
    uint8_t *end;
};
extern MemBlockDesc RetransmitBuffer;

// ---- Players and entities as the object removal meets them --------------------------------
struct MOBJ;
// 1 when the object is a player's aircraft (it has a client slot), else 0.
int NetIsClientObject(const MOBJ *obj);
// The client slot of a player's aircraft, or -1 (also outside a network game).
int NetFindClientByEntity(const MOBJ *obj);
// The seconds a player's aircraft waits before it restarts (at least 10).
extern int32_t NetRestartDelay;
// Re-arming at a resupply point: a client asks the host for its aircraft (message 20), the host
// re-arms an entity's object on every node (message 21).
void NetSendRestartRequest(const MOBJ *obj);
void NetSendRestart(int32_t entityId);
// Arms the Max Deaths check clock of a player whose aircraft was just retired.
void NetRestartClockArm(void);
// Host: a retired player's aircraft whose countdown ran out restarts or leaves the game
// (the second entry for an aircraft that ejected or crashed).
void NetRestartHitPlayer(MOBJ *obj);
// 0 when the aircraft was restarted, 1 when not (not ejecting or crashed, no slot, out of lives,
// or a client, where only the host restarts).
int NetRestartEjectedPlayer(MOBJ *obj);
// The object's network entity is removed (the entry from the object removal), or dropped
// with a remove message to the other nodes (net/netentity.cpp).
void NetEntityRemove_C(MOBJ *obj);
void NetDropEntity(MOBJ *obj);
// The network entity tables emptied (a mission start or reset): the client slots cleared, the
// net-game flag taken from the hosting flag, every entity freed.
void NetEntityTablesReset(void);
// 1 when a network entity names the object's slot.
int NetEntityRefersTo(const MOBJ *obj);
// Resets the object's transient flight and network state: its flag bits, rates and commands,
// and for the player's aircraft the seat handles and the fuel status byte (net/netreport.cpp).
void ObjectClearNetState(MOBJ *obj);

// The chat state (net/netchat.h): 0 none, 2 the destination menu, 3 the player menu (it takes
// the digits and A..K), 4 the canned messages, 5 the message line opens, 6 it is open.
extern uint8_t ChatMode;
// The host's permission to re-arm and re-fuel in a network game (the game set-up grants it), and
// the player's restart notice after a re-arm: a client sends the restart request, the host the
// restart message. Not built yet: no permission and nothing is sent.
extern uint8_t NetRearmPermitted;
void NetPlayerRestartNotice(void);

// The ejection's network rules: the restart time takes its pending value as the player
// ejects; the landed notice of an ejected pilot's aircraft (the host restarts or removes the
// player, a client sends the entity status 3): 0 when the aircraft was restarted. The restart
// time is not built yet: it stays.
void NetRestartTimeTake(void);
int EjectedPilotNetLanded(MOBJ *aircraft);
