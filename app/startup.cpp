// Simulator start-up: SimStartup in its order, SimDataInit, the simulation memory block, the
// global clear and data-pointer reset, the version banner and the per-flight StartupSim.
#include "app/startup.h"

#include <cinttypes>
#include <cstring>

#include "app/apphooks.h"
#include "app/clockupdate.h"
#include "app/config.h"
#include "app/disptables.h"
#include "app/frame.h"
#include "app/gameflow.h"
#include "app/rendstart.h"
#include "app/shutdown.h"
#include "cockpit/avionics.h"
#include "cockpit/hud.h"
#include "cockpit/hudopts.h"
#include "cockpit/screens.h"
#include "core/debuglog.h"
#include "core/fatalmsg.h"
#include "core/framestate.h"
#include "core/memory.h"
#include "core/settingsrec.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "core/simglobals.h"
#include "gfx/bmfont.h"
#include "gfx/drvsoft.h"
#include "gfx/drvswitch.h"
#include "gfx/g2dimage.h"
#include "gfx/g2dtarget.h"
#include "gfx/palette.h"
#include "mission/mission.h"
#include "net/netreplay.h"
#include "platform/plcore.h"
#include "platform/pldig.h"
#include "render/clipper.h"
#include "render/globe.h"
#include "render/particles.h"
#include "render/polypipe.h"
#include "render/polysubmit.h"
#include "render/trails.h"
#include "render/worldrender.h"
#include "sim/simloop.h"
#include "sound/sound.h"
#include "world/world.h"

uint8_t SimInitFailed;
uint8_t SimMemoryOk;
uint8_t SimFeatureFlags[9];
void *(*SimMemoryAllocFn)(size_t size) = MemAlloc;

SimMemoryEntry SimMemoryTable[] = {
    {&RetransmitBuffer, {RETRANSMIT_BUFFER_BYTES, RETRANSMIT_BUFFER_BYTES, 0, 0}},
    {nullptr, {0, 0, 0, 0}},
};

// The byte count of available memory as the log's signed number: more than 2 GB shows as
// the largest one rather than as a negative count.
static int32_t AvailPhysForLog(void)
{
    uint32_t v = PlMemAvailPhys();
    return v > 0x7FFFFFFFu ? 0x7FFFFFFF : (int32_t)v;
}

// Set once per process: the airfield patch tables are built at the first start only.
static uint8_t s_airfieldTablesDone;

void ClearSimGlobals(void)
{
    AppHooksInstall();
    // A second start in one process draws its first scene only after a new latch.
    SceneStateReset();
    ToolMode = 0;
    FatalMessagesClear();
    SimClockInit();
    std::memset(RenderFeatureFlags, 1, sizeof RenderFeatureFlags);
    std::memset(SimFeatureFlags, 1, sizeof SimFeatureFlags);
}

void ResetDataPointers(void)
{
    // Every pointer SimDataShutdown frees must read 0 when nothing was allocated.
    SimTcpControl = nullptr;
    MissionObjectVars = nullptr;
}

void LogVersionBanner(void)
{
    DebugMsgInt(1, 0, "V2.21", 13);
    // The whole address: cut to 32 bits it would name nothing on this build.
    SimLogLevel(1, "%s 0x%" PRIxPTR "\n", "code base address = ", (uintptr_t)&SimStartup);
}

int SimMemoryAllocBlock(uint32_t size, MemBlockDesc *desc)
{
    uint8_t *p = static_cast<uint8_t *>(SimMemoryAllocFn(size));
    desc->start = p;
    if (!p) return -1;
    desc->end = p + size;
    std::memset(p, 0, size);
    return 0;
}

int SimMemoryAlloc(void)
{
    for (SimMemoryEntry *e = SimMemoryTable; e->desc; ++e) {
        for (uint32_t size : e->sizes) {
            if (size == 0) break;
            if (SimMemoryAllocBlock(size, e->desc) == 0) break;
        }
    }
    for (SimMemoryEntry *e = SimMemoryTable; e->desc; ++e) {
        if (!e->desc->start || ((uintptr_t)e->desc->start & 3) != 0) return -1;
    }
    return 0;
}

void SimMemoryFree(void)
{
    for (SimMemoryEntry *e = SimMemoryTable; e->desc; ++e)
        if (e->desc->start) MemFree(e->desc->start);
}

void WorldTablesLoad(void)
{
    LoadTerrainTexRemap();
    ReadBuildingTextures();
}

void SimDataInit(void)
{
    SimLog(LOG_CONFIG, "Available phys RAM = %i\n", AvailPhysForLog());
    ClipInitMasks();
    PolyQueueSelect(0);
    SimLog(LOG_STARTMEM, "Allocating Image conversion memory\n");
    ImageBuffersAlloc();
    SimLog(LOG_STARTMEM, "Available phys RAM = %i\n", AvailPhysForLog());
    AllocGeoMemory();
    // The terrain and every object step read these tables unchecked: without them the run
    // must end at its first frame, not crash later. The allocators log their own failures.
    if (AllocMeshMemory() != 0 && SimExitCode == 0) SimExitCode = -3;
    LoadLibTables();
    ViewBuffersAlloc();
    if (AllocMobjTable() != 0) {
        DebugMsg(0, 0, "ERROR: insufficient memory for mobjs\n");
        if (SimExitCode == 0) SimExitCode = -3;
    }
    AllocScratchBuffer36K();
    WorldTablesLoad();
    ParticlesInit();
    MarkPoolInit();
    AllocMisnObjVars();
    LoadWorldDataFiles();
    BuildWorldTextureLibs();
    AllocDecompressionBuffer();
    AllocSuppObjects();

    // A missing control record only means loads run on the main thread.
    SimTcpControl = TcpCreate(8);
    if (SimTcpControl) {
        SimLog(LOG_CONFIG, "Creating Loader Thread - successful\n");
        TcpStartThread(SimTcpControl);
        if (g_simConfig.simUseLoaderThread) SimLog(LOG_CONFIG, "Loader thread is enabled\n");
    } else {
        SimLog(LOG_CONFIG, "Creating Loader Thread - unsuccessful\n");
    }
    if (!g_simConfig.simUseLoaderThread) SimLog(LOG_CONFIG, "Loader thread is disabled\n");

    AvionicsStart();
    SimLog(LOG_STARTMEM, "Available phys RAM = %i\n", AvailPhysForLog());
    if (!s_airfieldTablesDone) {
        s_airfieldTablesDone = 1;
        InitAirfieldPatchTables();
    }
    SimLog(LOG_STARTMEM, "Available phys RAM = %i\n", AvailPhysForLog());
}

void SimStartup(void)
{
    FlowStartChoice = 0;
    VectProcdures_Vga();
    RendererParamsApply();
    DigStarted = 0;

    DebugMsg(0, 0, "Preparing to init Sounds\n");
    if (!g_switchFlags.noSound) SoundsStart();
    DebugMsg(0, 0, "Preparing to init Network\n");
    NetworkInit();
    NetGameReset();

    // A failed block is reported below, after the steps that do not need it.
    if (SimMemoryAlloc() == 0) {
        SimMemoryOk = 1;
        DebugMsg(0, 0, "Memory allocated\n");
    }
    // After the simulation memory: every mission a host or a single-player node flies records.
    ReplayAllocMemory();

    g_displayMode.requested = (uint8_t)VidResGet();
    g_displayMode.startCode = DisplayModeCode(g_displayMode.requested);
    RendererStart();

    // The first hardware driver is only requested here; the first frame's mode check opens it.
    g_driverSwitch.changePending = 1;
    g_settingsRecord.use3dAccelerator = 1;
    DebugMsg(0, 0, "Config'd to use 3D accelerator\n");
    if (g_simConfig.simUseGlide) {
        g_driverSwitch.currentDriver = g_driverSwitch.requestedDriver = DRIVER_GLIDE;
        DebugMsg(0, 0, "Setting up for GLIDE\n");
    } else {
        g_driverSwitch.currentDriver = g_driverSwitch.requestedDriver = DRIVER_D3D;
        DebugMsg(0, 0, "Setting up for D3D\n");
    }
    g_displayMode.currentCode = g_displayMode.startCode;
    ForceFeedbackStart();

    if (!SimMemoryOk) {
        FatalMessage("NOT ENOUGH MEMORY\r\n$");
        SimInitFailed = 1;
        return;
    }

    DebugMsg(0, 0, "Graphics initialization\n");
    g_displayMode.pendingCode = g_displayMode.startCode | SCREEN_KIND_CHANGE;
    CpuVendorTest();
    PalRestoreBase();
    PalEffectsReset();
    LoadBitmapFonts();
    ApplyPendingDisplayMode();
    HudColourUpdate();
    SelectDisplayModeTable();
    SimDefaultsInit();
    DetailTablesScale();  // the derived tables hold their values before the first flight start
    InitTerrainGrid();
    SceneInit();
    CrashSiteDefaultsInit();
    if (SimExitCode != 0) {
        SimInitFailed = 1;
        return;
    }

    prestart();
    WorldFrameCounter = 0;
    SceneRangeParams.renderPass = 3;
    DebugMsgInt(1, 0, "Available memory after sim allocations = ", AvailPhysForLog());
    SimStartupHook();
    if (SimExitCode < 0) {
        SimInitFailed = 1;
        return;
    }
    SimDataInit();
    ModelListSetup();
}

void StartupSim(void)
{
    SelectCockpitKind();
    CockpitKindApply();
    if (SimExitCode == 0) {
        StartupFadeOut();
        PalRestoreBase();
    }
    FlowResetToStart();
    ScreenBufferInit();
    TimeConstantsInit();
    ScreenHold = 0;
}
