// Shut-down: SimShutdown, SimShutdownSystems and SimDataShutdown in their order, the run
// statistics, the final exit lines and the showing of the kept fatal texts.
#include "app/shutdown.h"

#include <cstring>
#include <string>

#include "app/config.h"
#include "app/input.h"
#include "app/settings.h"
#include "app/startup.h"
#include "cockpit/avionics.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "core/simglobals.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dimage.h"
#include "gfx/g2dtarget.h"
#include "gfx/palette.h"
#include "mission/mission.h"
#include "net/netgame.h"
#include "platform/plcore.h"
#include "render/globe.h"
#include "render/particles.h"
#include "render/worldrender.h"
#include "shim/win32/win32_window.h"
#include "sim/simloop.h"
#include "sound/sound.h"
#include "world/world.h"

const char kFatalBoxCaption[] = "Zephyrider IV ERROR";

void ShowExitMessages(void)
{
    // The texts were logged when they arrived; here they reach the person. The "$" that ends
    // a stored text and its line breaks are not part of what is shown. Nothing waits for a
    // key: the box never blocks.
    for (const char *text : FatalMessages) {
        if (!text) break;
        // The box's caption already says it is an error.
        std::string shown(strncmp(text, "ERROR:", 6) == 0 ? text + 6 : text);
        if (!shown.empty() && shown.back() == '$') shown.pop_back();
        while (!shown.empty() && (shown.back() == '\r' || shown.back() == '\n' || shown.back() == ' '))
            shown.pop_back();
        MessageBoxA(nullptr, shown.c_str(), kFatalBoxCaption, MB_OK | MB_ICONERROR);
    }
}

static void LogRunStatistics(void)
{
    const DriverRunStatsRec &s = DriverRunStats;
    SimLog(LOG_STARTSTOP, "numPalCreates = %i\n", numPalCreates);
    SimLog(LOG_STARTSTOP, "numPalDestroys = %i\n", numPalDestroys);
    SimLog(LOG_STARTSTOP, "numLfbLocks = %i\n", g_lfbLock.numLfbLocks);
    SimLog(LOG_STARTSTOP, "testLfbLocks = %i\n", s.testLfbLocks);
    SimLog(LOG_STARTSTOP, "testUnLfbLocks = %i\n", s.testUnLfbLocks);
    SimLog(LOG_STARTSTOP, "totMemAllocs = %i\n", MemAllocCount.load());
    SimLog(LOG_STARTSTOP, "totMemFrees = %i\n", MemFreeCount.load());
    SimLog(LOG_STARTSTOP, "totSceneBegins = %i\n", s.totSceneBegins);
    SimLog(LOG_STARTSTOP, "totSceneEnds = %i\n", s.totSceneEnds);
    SimLog(LOG_STARTSTOP, "totFrames = %i\n", s.totFrames);
    static const char *const kOverflowLines[6] = {
        "ERROR:  tcpCommandBufferOverrun_GeoTex = %i\n", "ERROR:  tcpCommandBufferOverrun_Region = %i\n",
        "ERROR:  tcpCommandBufferOverrun_Model = %i\n", "WARNING:  tcpCommandBufferFull_GeoTex = %i\n",
        "WARNING:  tcpCommandBufferFull_Region = %i\n", "WARNING:  tcpCommandBufferFull_Model = %i\n",
    };
    for (int i = 0; i < 6; i++)
        if (LoaderOverflowCounts[i]) SimLog(LOG_STARTSTOP, kOverflowLines[i], LoaderOverflowCounts[i]);
}

void SimDataShutdown(void)
{
    ConfigWrite();
    if (!g_switchFlags.noEditEnvSave) SaveEditEnv();
    SaveMissionOverride();

    // The loader thread may touch world memory, texture lists and the driver: it is stopped
    // and has left before any of them is freed.
    TcpStopThread(SimTcpControl);

    MarkPoolFree();
    ParticlesFree();
    WriteBuildingTextures();
    FreeMeshMemory();
    FreeGeoMemory();
    FreeDecompressionBuffer();
    DeAllocGenTextureLibs();
    FreeAllTexturesObjLists();
    DeAllocReadFiles();
    DeAllocObjects(GenericModelList);
    DeAllocMisnObjVars();
    FreeScratchBuffer36K();
    FreeMobjTable();
    ViewBuffersFree();
    DeAllocLibTables();
    FreeRegionMemory();

    if (g_driverSwitch.driverOpen) {
        if (g_driverVect.DriverClose) g_driverVect.DriverClose();
        g_driverSwitch.driverOpen = 0;
        g_driverSwitch.DriverModeSet = 0;
        g_driverSwitch.DriverReopen = 0;
        g_driverSwitch.openRequest = 1;
        g_driverSwitch.started = 0;
    }

    SaveSceneryObjects();
    DeAllocSuppObjects();
    TcpDestroy(SimTcpControl);
    SimTcpControl = nullptr;
    AvionicsShutdown();
    if (EventManagerStarted) EventManagerShutdown();
    ImageBuffersFree();
    LogRunStatistics();
    ConfigWriteExitState();
}

void SimShutdownSystems(void)
{
    SimLog(LOG_STARTSTOP, "Shut down sounds\n");
    SoundsShutdown();
    ForceFeedbackStop();
    SimMemoryFree();
    ReplayFreeMemory();
    SimLog(LOG_STARTSTOP, "Shut down sim\n");
    SimDataShutdown();
    if (NetFlowFlags.networkUp) NetworkShutdown();
}

void SimFinalExit(void)
{
    SimLog(LOG_STARTSTOP, "CritErrorEnable()\n");
    CritErrorEnable();
    SimLog(LOG_STARTSTOP, "Exiting Sim\n");
}

void SimShutdown(void)
{
    SimLog(LOG_STARTSTOP, "Shutting down sim\n");
    if (!SimInitFailed) {
        NetSendEntryStatus(2, 0);
        if (SimExitCode == -1) {
            SimLog(LOG_STARTSTOP, "Writing log file\n");
            MissionStatsFinish();
            SaveResFile();
            BinaryConfigCapture();
            NetWriteResults();
        }
        // The flight under way when the program ends is saved as every other one.
        ReplaySave();
    }
    SimLog(LOG_STARTSTOP, "Flushing command buffer\n");
    TcpFlush(SimTcpControl);
    SceneryStreamingOn[0] = 0;
    SceneryStreamingOn[1] = 0;
    SimShutdownSystems();
    if (SimExitCode == -8)
        SimLog(LOG_ERROR, "EXITING DUE TO DATA CORRUPTION DETECTED: %i\n", SimExitCode);
    SimLog(LOG_STARTSTOP, "Exit code: %i\n", SimExitCode);
    ShowExitMessages();
    SimFinalExit();
}
