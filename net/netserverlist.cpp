// Server-list registration and query replies: starts and stops the query service of the
// server-list stand-in for a host, serves it every 100 ms, tells it when the player count
// changes, and builds the four replies from the game's settings and client slots.
#include "net/netserverlist.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/debuglog.h"
#include "core/netgamedata.h"
#include "core/simconfig.h"
#include "mission/missionimage.h"
#include "net/netgame.h"
#include "net/netslots.h"
#include "shim/gamespy/gamespy.h"

int GsPlayersCalls;

static const char kGameName[] = "zephyrider4";
enum : int { GS_VALUE_CHARS = 63, GS_SCRATCH_BYTES = 512, GS_PLAYERS_LOG_CALL = 800 };

struct GsStateRec {
    qr_t service;     // null while no service runs
    uint8_t processed; // "1st GsProcess()" was logged
    int lastPlayers;  // the player count last told to the service, -1 none yet
};
static GsStateRec s_gs = {nullptr, 0, -1};

// Appends formatted text after the buffer's text; whatever does not fit is cut at its end.
static void GsAppend(char *outbuf, int maxlen, const char *format, ...) __attribute__((format(printf, 3, 4)));
static void GsAppend(char *outbuf, int maxlen, const char *format, ...)
{
    if (!outbuf || maxlen <= 0)
        return;
    size_t used = strnlen(outbuf, (size_t)maxlen);
    if (used >= (size_t)maxlen) {
        outbuf[maxlen - 1] = 0;
        return;
    }
    va_list ap;
    va_start(ap, format);
    vsnprintf(outbuf + used, (size_t)maxlen - used, format, ap);
    va_end(ap);
}

// A value as it may stand in the reply: at most 63 characters of the text (of at most `size`
// bytes), '\' turned into '/'.
static std::string GsValue(const char *text, size_t size)
{
    std::string v(text, strnlen(text, size));
    if (v.size() > GS_VALUE_CHARS)
        v.resize(GS_VALUE_CHARS);
    for (char &c : v)
        if (c == '\\')
            c = '/';
    return v;
}

static int GsUsedSlots(void) { return NetCountClients(); }

void GsBasicCallback(char *outbuf, int maxlen, void *)
{
    GsAppend(outbuf, maxlen, "\\gamename\\%s\\gamever\\%s\\location\\%d", "Zephyrider IV", "0.9", 1);
}

void GsInfoCallback(char *outbuf, int maxlen, void *)
{
    const std::string map = MissionTextSection(MTEXT_MAP_NAME);
    GsAppend(outbuf, maxlen, "\\hostname\\%s",
             GsValue(g_netGameData.serverName, sizeof g_netGameData.serverName).c_str());
    GsAppend(outbuf, maxlen, "\\hostport\\%d", (int)g_simConfig.serverPort);
    GsAppend(outbuf, maxlen, "\\mapname\\%s", GsValue(map.c_str(), map.size()).c_str());
    GsAppend(outbuf, maxlen, "\\gametype\\%s", g_netGameData.teamMode ? "Team Play" : "Deathmatch");
    GsAppend(outbuf, maxlen, "\\numplayers\\%d", GsUsedSlots());
    GsAppend(outbuf, maxlen, "\\maxplayers\\%d", (int)g_netGameData.maxPlayers);
    GsAppend(outbuf, maxlen, "\\gamemode\\%s", "openplaying");
}

void GsRulesCallback(char *outbuf, int maxlen, void *)
{
    GsAppend(outbuf, maxlen, "\\timelimit\\%d", (int)g_netGameData.timeLimit);
    GsAppend(outbuf, maxlen, "\\fraglimit\\%d", (int)g_netGameData.killLimit);
    GsAppend(outbuf, maxlen, "\\teamplay\\%d", (int)g_netGameData.teamMode);
}

// Appends after what the buffer holds, so a status reply keeps its basic, info and rules parts.
void GsPlayersCallback(char *outbuf, int maxlen, void *)
{
    GsPlayersCalls++;
    const bool logged = GsPlayersCalls == 1 || GsPlayersCalls == GS_PLAYERS_LOG_CALL;
    if (logged)
        SimLogLevel(1, "GsPlayersCallback(), loop cnt = %i\n", GsPlayersCalls);
    for (int i = 0; i < NET_CLIENT_SLOTS; i++) {
        const ClientSlot &s = NetClientSlots[i];
        if (!(s.flags & CLIENT_SLOT_IN_USE))
            continue;
        const std::string name = GsValue(s.name, sizeof s.name);
        GsAppend(outbuf, maxlen, "\\player_%d\\%s\\frags_%d\\%d\\deaths_%d\\%d\\skill_%d\\%d\\ping_%d\\%d\\team_%d\\%s",
                 i, name.c_str(), i, (int)s.kills, i, (int)s.shotDown + (int)s.crashes, i, 0, i, 0, i, "Team 0");
        if (logged)
            SimLogLevel(1, "player_%d = %s\n", i, name.c_str());
    }
    if (logged && outbuf && maxlen > 0)
        SimLogLevel(1, "outbuf = %.*s\n", (int)strnlen(outbuf, (size_t)maxlen), outbuf);
}

void GsInit(void)
{
    if (!g_simConfig.useGameSpy || !NetFlowFlags.hosting || s_gs.service)
        return;
    SimLogLevel(1, "GsInit()...\n");
    s_gs.processed = 0;
    s_gs.lastPlayers = -1;
    char key[8];
    qr_deployment_secret_key(key, (int)sizeof key);
    qr_t service = nullptr;
    int r = qr_init(&service, nullptr, (int)g_simConfig.gameSpyPort, kGameName, key, GsBasicCallback,
                    GsInfoCallback, GsRulesCallback, GsPlayersCallback, nullptr);
    if (r != E_GOA_NOERROR) {
        SimLogLevel(0, "WARNING: GsInit: query port %i not opened (%i); no server-list replies\n",
                    (int)g_simConfig.gameSpyPort, r);
        return;
    }
    s_gs.service = service;
}

void GsProcess(void)
{
    if (!NetFlowFlags.hosting)
        return;
    if (!g_simConfig.useGameSpy) {
        char scratch[GS_SCRATCH_BYTES];
        scratch[0] = 0;
        GsPlayersCallback(scratch, (int)sizeof scratch, nullptr);
        return;
    }
    if (!s_gs.processed) {
        SimLogLevel(1, "1st GsProcess()\n");
        s_gs.processed = 1;
    }
    if (!s_gs.service)
        return;
    int players = GsUsedSlots();
    if (s_gs.lastPlayers >= 0 && players != s_gs.lastPlayers)
        qr_send_statechanged(s_gs.service);
    s_gs.lastPlayers = players;
    qr_process_queries(s_gs.service);
}

// The service stops whenever it runs, even when the hosting flag went down before the channel
// closed, so the query port never stays bound behind a finished game.
void GsShutdown(void)
{
    if (!s_gs.service)
        return;
    SimLogLevel(1, "GsShutdown()\n");
    qr_shutdown(s_gs.service);
    s_gs.service = nullptr;
    s_gs.processed = 0;
}
