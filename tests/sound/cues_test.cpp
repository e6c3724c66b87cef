// Aircraft sound cues: the engine and rumble loops by throttle, margin and command in the
// cockpit and outside, their stop for an exploding or held object, the warning tones on the
// edges of the warning bits and the eject override, the distance volumes at distance 0 and
// farther, the fire loop's fading, the mechanical cues, the delayed blast and the restart
// countdown, all through the real sound layer.
#include <algorithm>

#include "cockpit/radar.h"
#include "cockpit/viewcmds.h"
#include "core/framestate.h"
#include "core/viewcore.h"
#include "render/camera.h"
#include "render/worldrender.h"
#include "sim/mobj.h"
#include "sim/stepsvc.h"
#include "tests/sound/sound_fixture.h"

namespace {

struct CuesTest : SoundFixture {
    struct Saved {
        CameraSelectorsRec selectors;
        CameraOrbitRec orbit;
        ViewCoreParams core;
        ViewStateBytesRec view;
        uint8_t flightActive, menu, behind;
        int8_t paused;
        uint8_t warn[2];
        RadarWarningRec radar;
        int32_t events[2];
        uint8_t command, countdown, flags;
        AircraftCuesState cues;
        BlastCueState blast;
        AircraftCueOps ops;
    } kept = {};
    MOBJ *obj = nullptr;

    void Swap()
    {
        std::swap(kept.selectors, CameraSelectors);
        std::swap(kept.orbit, CameraOrbit);
        std::swap(kept.core, g_viewCore);
        std::swap(kept.view, g_viewState);
        std::swap(kept.flightActive, FlightActive);
        std::swap(kept.menu, InFlightMenuActive);
        std::swap(kept.behind, WorldBehindScreens);
        std::swap(kept.paused, SimPaused);
        std::swap(kept.warn, CockpitWarningBits);
        std::swap(kept.radar, RadarWarnings);
        std::swap(kept.events, g_sceneDrawBytes.nearestEventDistance);
        std::swap(kept.command, EngineSoundCommand);
        std::swap(kept.countdown, CueRestartCountdown);
        std::swap(kept.flags, SoundFlags);
        std::swap(kept.cues, g_aircraftCues);
        std::swap(kept.blast, BlastCue);
        std::swap(kept.ops, g_aircraftCueOps);
    }

    void SetUp() override
    {
        SoundFixture::SetUp();
        Swap();
        SetLevels(0);
        SoundsStart();
        ASSERT_EQ(DigStarted, 1u);
        FlightActive = 1;
        SoundFlags = SOUND_FLAGS_ENGINES | SOUND_FLAG_WEAPON_LAUNCH;
        g_sceneDrawBytes.nearestEventDistance[0] = g_sceneDrawBytes.nearestEventDistance[1] = 0x7FFFFFFF;
        SimClock.inverseFrameFactor16 = 0x10000;
        obj = reinterpret_cast<MOBJ *>(table.data());
        obj->type = 0x0200;
        obj->Flags0 = FLAGS0_ACTIVE;
        g_viewCore.viewedObject = obj;
        // The distance each test sets stands for the camera's measure.
        g_aircraftCueOps.ViewDistanceMeasure = [] {};
        Cockpit();
    }
    void TearDown() override
    {
        SoundsStopLoops();
        SoundFixture::TearDown();
        Swap();
    }
    void Cockpit() { CameraSelectors.outsideView = 0; }
    void Outside(int32_t distance)
    {
        CameraSelectors.outsideView = 1;
        CameraOrbit.viewDistance = distance;
    }
    // One frame's pass with a command byte.
    void Frame(uint8_t command = 0)
    {
        EngineSoundCommand = command;
        AircraftSoundCues();
    }
    static uint32_t Played(int resident) { return SoundResident(resident)->playCount; }
    static uint32_t ChannelPlays(int channel) { return Played(ToneChannelSample(channel)); }
    static int Loop(int which) { return g_aircraftCues.engineLoop[which]; }
    static int32_t OwnRate(int which)
    {
        static const int sample[4] = {SND_ENGINE_INSIDE, SND_RUMBLE_INSIDE, SND_ENGINE_OUTSIDE, SND_RUMBLE_OUTSIDE};
        return DigMapRate(g_aircraftCues.loopRate[which], SoundResident(sample[which])->rate);
    }
};

// ---- engine loops ----------------------------------------------------------------------------

TEST_F(CuesTest, EngineLoopsFollowTheThrottle)
{
    struct Case {
        int8_t throttle;  // percent; t = |throttle x 256|
        int32_t rate;     // engine and rumble
        int32_t engine;   // volume outside at distance 0
        int32_t rumble;
    };
    const Case cases[] = {
        {0, 768, 0, 20480},             // the rumble loses 3/8 below 26112
        {100, 1194, 54612, 37546},      // full military power
        {101, 1198, 55158, 37717},      // t = 25856: still below
        {102, 1203, 55704, 60619},      // t = 26112: the whole rumble
        {120, 1280, 65535, 65535},
        {127, 1280, 65535, 65535},      // limited to t = 30720
        {-16, 836, 8738, 23210},        // reverse thrust counts by its size
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.throttle));
        obj->throttlePosition = c.throttle;
        Outside(0);
        Frame(ENGINE_SOUND_RESTART);
        ASSERT_GE(Loop(CUE_ENGINE_OUTSIDE), 0);
        ASSERT_GE(Loop(CUE_RUMBLE_OUTSIDE), 0);
        EXPECT_LT(Loop(CUE_ENGINE_INSIDE), 0);
        EXPECT_EQ(g_aircraftCues.loopRate[CUE_ENGINE_OUTSIDE], c.rate);
        EXPECT_EQ(g_aircraftCues.loopRate[CUE_RUMBLE_OUTSIDE], c.rate);
        EXPECT_EQ(g_aircraftCues.loopVolume[CUE_ENGINE_OUTSIDE], c.engine);
        EXPECT_EQ(g_aircraftCues.loopVolume[CUE_RUMBLE_OUTSIDE], c.rumble);
        const MssTestSample e = Info(Loop(CUE_ENGINE_OUTSIDE));
        EXPECT_EQ(e.status, MSS_SMP_PLAYING);
        EXPECT_EQ(e.loopCount, 0);
        EXPECT_EQ(e.rate, OwnRate(CUE_ENGINE_OUTSIDE));
        EXPECT_EQ(e.volume, DigMapVolume(c.engine));
        EXPECT_EQ(EngineSoundCommand, 0);  // consumed

        // The cockpit hears half, through its own pair of loops, which the start set up alone.
        Cockpit();
        Frame(ENGINE_SOUND_RESTART);
        EXPECT_LT(Loop(CUE_ENGINE_OUTSIDE), 0);
        EXPECT_LT(Loop(CUE_RUMBLE_OUTSIDE), 0);
        ASSERT_GE(Loop(CUE_ENGINE_INSIDE), 0);
        EXPECT_EQ(g_aircraftCues.loopVolume[CUE_ENGINE_INSIDE], c.engine / 2);
        EXPECT_EQ(g_aircraftCues.loopVolume[CUE_RUMBLE_INSIDE], c.rumble / 2);
        EXPECT_EQ(Playing().size(), 2u);
    }
}

TEST_F(CuesTest, UpdatesKeepTheLoopsAndAddTheManoeuvreMargin)
{
    obj->throttlePosition = 100;
    Frame(ENGINE_SOUND_RESTART);
    const int engine = Loop(CUE_ENGINE_INSIDE), rumble = Loop(CUE_RUMBLE_INSIDE);
    obj->pitchRate = -1600;  // |pitch x 1.0 / 2^17 / 8| = 100
    obj->rollRate = 3200;    // |roll x 1.0 / 2^17 / 32| = 50: the larger wins
    Frame();
    EXPECT_EQ(Loop(CUE_ENGINE_INSIDE), engine);
    EXPECT_EQ(Loop(CUE_RUMBLE_INSIDE), rumble);
    EXPECT_EQ(g_aircraftCues.loopRate[CUE_ENGINE_INSIDE], 1294);
    EXPECT_EQ(g_aircraftCues.loopRate[CUE_RUMBLE_INSIDE], 1194);
    EXPECT_EQ(Info(engine).rate, OwnRate(CUE_ENGINE_INSIDE));
    Frame(ENGINE_SOUND_UPDATE_NO_MARGIN);
    EXPECT_EQ(g_aircraftCues.loopRate[CUE_ENGINE_INSIDE], 1194);
    // A view change under a plain update moves the sound to the other set.
    Outside(0);
    Frame();
    EXPECT_LT(Loop(CUE_ENGINE_INSIDE), 0);
    EXPECT_GE(Loop(CUE_ENGINE_OUTSIDE), 0);
    EXPECT_GE(Loop(CUE_RUMBLE_OUTSIDE), 0);
    EXPECT_EQ(Playing().size(), 2u);
}

TEST_F(CuesTest, ExplodingOrHeldObjectStopsTheLoopsOnce)
{
    struct Case {
        const char *what;
        uint8_t MOBJ::*flags;
        uint8_t bit;
    };
    const Case cases[] = {{"exploding", &MOBJ::Flags1, FLAGS1_EXPLODING},
                          {"destroyed", &MOBJ::Flags1, FLAGS1_DESTROYED},
                          {"held", &MOBJ::Flags5, FLAGS5_HELD}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        obj->Flags1 = obj->Flags5 = 0;
        obj->throttlePosition = 100;
        g_aircraftCues.loopsStopped = 0;
        Frame(ENGINE_SOUND_RESTART);
        ASSERT_EQ(Playing().size(), 2u);
        obj->*c.flags = c.bit;
        Frame();
        EXPECT_TRUE(Playing().empty());
        EXPECT_EQ(g_aircraftCues.loopsStopped, 1);
        // Once: a loop started by other means is left alone on the next frames.
        EngineInsideStart(1024, 1000);
        Frame();
        Frame();
        EXPECT_EQ(Playing().size(), 1u);
        SoundsStopEngines();
    }
}

TEST_F(CuesTest, ObjectsWithoutAnEngineSoundStopTheLoops)
{
    Frame(ENGINE_SOUND_RESTART);
    ASSERT_EQ(Playing().size(), 2u);
    obj->type = 0x0500;  // an ejection seat
    obj->speed = 4000;
    Frame();
    EXPECT_TRUE(Playing().empty());
    EXPECT_EQ(g_aircraftCues.engineValue, 30);
    obj->type = 0x0400;  // a ship: |speed| / 16, at most 127, halved in the cockpit
    Frame();
    EXPECT_EQ(g_aircraftCues.engineValue, 63);
    obj->speed = 16;
    EXPECT_EQ(CueEngineValue(), 10);
}

// ---- commands and the restart countdown ------------------------------------------------------

TEST_F(CuesTest, LaunchExplosionAndSilenceCommands)
{
    obj->throttlePosition = 100;
    // The inside launch sound only with the launch bit, which also ends the restart wait.
    SoundFlags = SOUND_FLAGS_ENGINES;
    SoundLaunchCue(8, -5);
    EXPECT_EQ(EngineSoundCommand, ENGINE_SOUND_LAUNCH);
    uint32_t launch2 = Played(SND_MISSILE2);
    AircraftSoundCues();
    EXPECT_EQ(Played(SND_MISSILE2), launch2);
    EXPECT_EQ(CueRestartCountdown, 7);
    SoundFlags |= SOUND_FLAG_WEAPON_LAUNCH;
    SoundLaunchCue(8, -5);
    AircraftSoundCues();
    EXPECT_EQ(Played(SND_MISSILE2), launch2 + 1);
    EXPECT_EQ(CueRestartCountdown, 0);
    EXPECT_TRUE(Info(0).status == MSS_SMP_PLAYING);

    // Outside: the other launch sample at the outside volume.
    EndAll();
    Outside(0);
    const uint32_t launch1 = Played(SND_MISSILE1);
    Frame(ENGINE_SOUND_LAUNCH);
    EXPECT_EQ(Played(SND_MISSILE1), launch1 + 1);
    EXPECT_EQ(Played(SND_MISSILE2), launch2 + 1);
    EXPECT_EQ(Info(0).volume, DigMapVolume(127 * 256));

    // The explosion commands: volume 10 inside, a quarter of the outside volume outside.
    EndAll();
    Frame(ENGINE_SOUND_EXPLOSION);
    EXPECT_EQ(Info(0).volume, DigMapVolume(31 * 256));
    EndAll();
    Cockpit();
    Frame(ENGINE_SOUND_EXPLOSION);
    EXPECT_EQ(Info(0).volume, DigMapVolume(2560));
    EndAll();
    Frame(ENGINE_SOUND_SILENCE);
    EXPECT_TRUE(Playing().empty());
}

TEST_F(CuesTest, RestartCountdownRestartsTheCockpitLoops)
{
    struct Case {
        bool outside, afterburner;
        uint8_t next;
    };
    const Case cases[] = {{false, false, ENGINE_SOUND_RESTART}, {false, true, 0}, {true, false, 0}};
    for (const Case &c : cases) {
        if (c.outside)
            Outside(0);
        else
            Cockpit();
        obj->Flags2 = c.afterburner ? FLAGS2_AFTERBURNER : 0;
        CueRestartCountdown = 2;
        Frame();
        EXPECT_EQ(CueRestartCountdown, 1);
        EXPECT_EQ(EngineSoundCommand, 0);
        Frame();
        EXPECT_EQ(CueRestartCountdown, 0);
        EXPECT_EQ(EngineSoundCommand, c.next) << c.outside << c.afterburner;
    }
}

TEST_F(CuesTest, NothingHappensWhileFrozenOrBehindAMenu)
{
    // The world drawn behind the screens (every hardware driver) is no reason to be quiet.
    WorldBehindScreens = 1;
    for (int which = 0; which < 3; which++) {
        FlightActive = which != 0;
        SimPaused = which == 1 ? -1 : 0;
        InFlightMenuActive = which == 2;
        CockpitWarningBits[0] = COCKPIT_WARN_MASTER;
        Frame(ENGINE_SOUND_RESTART);
        EXPECT_TRUE(Playing().empty()) << which;
        EXPECT_EQ(EngineSoundCommand, ENGINE_SOUND_RESTART) << which;
        EXPECT_EQ(CockpitWarningBits[0], COCKPIT_WARN_MASTER) << which;
    }
    InFlightMenuActive = 0;
    Frame(ENGINE_SOUND_RESTART);
    EXPECT_EQ(Playing().size(), 3u);  // the master warning's tone and the two loops
}

// ---- warning tones ---------------------------------------------------------------------------

TEST_F(CuesTest, ContinuousTonesFollowTheEdgesOfTheirBits)
{
    obj->type = 0x0400;  // no engine loops in the way
    struct Bit {
        int byte;
        uint8_t bit;
        int channel;
        int32_t volume;
    };
    const Bit bits[] = {{0, COCKPIT_WARN_IN_RANGE, 8, 8192},
                        {1, COCKPIT_WARN_SEARCH, 3, 8192},
                        {0, COCKPIT_WARN_STALL, 1, 32767}};
    for (const Bit &b : bits) {
        SCOPED_TRACE(b.channel);
        const uint32_t before = ChannelPlays(b.channel);
        CockpitWarningBits[b.byte] = b.bit;
        Frame();
        const int h = g_toneChannels.handle[b.channel];
        ASSERT_GE(h, 0);
        EXPECT_EQ(Info(h).loopCount, 0);
        EXPECT_EQ(Info(h).volume, DigMapVolume(b.volume));
        EXPECT_EQ(CockpitWarningBits[b.byte], 0);
        // Held: the same tone plays on, nothing new starts.
        for (int i = 0; i < 3; i++) {
            CockpitWarningBits[b.byte] = b.bit;
            Frame();
        }
        EXPECT_EQ(g_toneChannels.handle[b.channel], h);
        EXPECT_EQ(Info(h).status, MSS_SMP_PLAYING);
        EXPECT_EQ(ChannelPlays(b.channel), before + 1);
        // Falling: the stop cue, once.
        Frame();
        EXPECT_LT(g_toneChannels.handle[b.channel], 0);
        EXPECT_EQ(Info(h).status, MSS_SMP_DONE);
        Frame();
        EXPECT_EQ(ChannelPlays(b.channel), before + 1);
        EndAll();
    }
}

TEST_F(CuesTest, CountedTonesAndTheEjectOverride)
{
    obj->type = 0x0400;
    struct Case {
        uint8_t bits;         // first warning byte
        uint8_t radar;        // the radar's requests
        int channel;          // the tone heard, or 0 for none
        int loops;
        int32_t volume;
    };
    const Case cases[] = {
        {COCKPIT_WARN_MASTER, 0, 1, 4, 16384},
        {COCKPIT_WARN_HOSTILE, 0, 1, 3, 8192},
        {COCKPIT_WARN_MISSILE, 0, 2, 3, 8192},
        {0, RADAR_REQUEST_HOSTILE, 1, 3, 8192},
        {0, RADAR_REQUEST_MISSILE, 2, 3, 8192},
        // The eject warning instead of all others, the stall tone included.
        {COCKPIT_WARN_EJECT | COCKPIT_WARN_MASTER | COCKPIT_WARN_STALL | COCKPIT_WARN_MISSILE, 0, 1, 6, 16384},
        {COCKPIT_WARN_EJECT, RADAR_REQUEST_MISSILE, 1, 6, 16384},
        {COCKPIT_WARN_LOST, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.bits) * 256 + c.radar);
        EndAll();
        CockpitWarningBits[0] = c.bits;
        CockpitWarningBits[1] = COCKPIT_WARN_SEARCH & (c.bits & COCKPIT_WARN_EJECT ? 0xFF : 0);
        RadarWarnings.requests = c.radar;
        Frame();
        EXPECT_EQ(CockpitWarningBits[0], 0);
        EXPECT_EQ(CockpitWarningBits[1], 0);
        EXPECT_EQ(RadarWarnings.requests, 0);
        const std::vector<int> heard = Playing();
        ASSERT_EQ(heard.size(), c.channel ? 1u : 0u);
        if (!c.channel)
            continue;
        EXPECT_EQ(Info(heard[0]).loopCount, c.loops);
        EXPECT_EQ(Info(heard[0]).volume, DigMapVolume(c.volume));
        for (int ch = 1; ch <= 8; ch++)
            EXPECT_LT(g_toneChannels.handle[ch], 0) << ch;
    }
    // An ejecting object hears no warning tone but the eject one.
    obj->ejectionState = 1;
    EndAll();
    CockpitWarningBits[0] = COCKPIT_WARN_MASTER | COCKPIT_WARN_STALL;
    Frame();
    EXPECT_TRUE(Playing().empty());
    EXPECT_EQ(CockpitWarningBits[0], 0);
}

// ---- distance cues ---------------------------------------------------------------------------

TEST_F(CuesTest, DistanceVolumes)
{
    struct Case {
        bool outside;
        int32_t distance;
        int32_t byDistance;  // CueVolumeByDistance(16384, 0x3000000)
        int32_t outsideOnly; // CueVolumeByDistanceOutside(16384, 0x3000000)
        int32_t bySpeed;     // CueVolumeBySpeed(40000)
    };
    const Case cases[] = {
        {true, 0, 16384, 16384, 40000},    // at the object: everything at its maximum
        {false, 0, 16384, 16384, 20000},   // the cockpit hears the engine at half
        {true, 0x1000, 12288, 12288, 40000},
        {false, 0x1000, 12288, 16384, 20000},
        {true, 0x100000, 48, 48, 8919},    // 40000 x 8192 / (d - (e - e / 32))
        {true, 0x7FFFFF, 6, 6, 1231},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.outside) + " " + std::to_string(c.distance));
        if (c.outside)
            Outside(c.distance);
        else {
            Cockpit();
            CameraOrbit.viewDistance = c.distance;
        }
        EXPECT_EQ(CueVolumeByDistance(16384, 0x3000000), c.byDistance);
        EXPECT_EQ(CueVolumeByDistanceOutside(16384, 0x3000000), c.outsideOnly);
        EXPECT_EQ(CueVolumeBySpeed(40000), c.bySpeed);
    }
    // The pod view hears as the cockpit does; the damping leaves the cockpit a quarter.
    Outside(0x1000);
    g_viewState.podViewMode = 2;
    EXPECT_EQ(CueVolumeByDistanceOutside(16384, 0x3000000), 16384);
    g_aircraftCues.cockpitDamping = 6;
    EXPECT_EQ(CueVolumeBySpeed(40000), 10000);
    // Nothing asked: the idle hum of a moving engine with its idle bit.
    EXPECT_EQ(CueVolumeBySpeed(0), 0);
    obj->Flags3 = FLAGS3_IDLE_STOP;
    EXPECT_EQ(CueVolumeBySpeed(0), 0);
    obj->speed = 20;
    EXPECT_EQ(CueVolumeBySpeed(0), 200);
}

TEST_F(CuesTest, LerpStaysInsideItsEnds)
{
    EXPECT_EQ(CueLerp(0, 0, 30720, 768, 1280), 768);
    EXPECT_EQ(CueLerp(30720, 0, 30720, 768, 1280), 1280);
    EXPECT_EQ(CueLerp(15360, 0, 30720, 65535, 0), 32768);
    EXPECT_EQ(CueLerp(5, 3, 3, 7, 9), 7);  // an empty range
}

TEST_F(CuesTest, OneShotsScaleByTheViewDistance)
{
    struct Case {
        void (*cue)(void);
        int resident;
        int32_t nearVolume;  // at distance 0
        int32_t farVolume;   // at distance 0x100000
    };
    const Case cases[] = {
        {CueMissileLaunch, SND_MISSILE2, 65535, 768},
        {CueGunStart, SND_M61A1, 65535, 384},
        {CueFlare, SND_FLARE, 8192, 256},
        {CueChaff, SND_CHAFF, 8192, 256},
    };
    for (const Case &c : cases) {
        for (int32_t d : {0, 0x100000}) {
            SCOPED_TRACE(std::to_string(c.resident) + " " + std::to_string(d));
            SoundsStopLoops();
            EndAll();
            Outside(d);
            const uint32_t before = Played(c.resident);
            c.cue();
            EXPECT_EQ(Played(c.resident), before + 1);
            ASSERT_EQ(Playing().size(), 1u);
            EXPECT_EQ(Info(0).volume, DigMapVolume(d ? c.farVolume : c.nearVolume));
        }
    }
}

TEST_F(CuesTest, FireLoopByTheNearestFireHalvesAwayAndStops)
{
    obj->type = 0x0400;
    int32_t &fire = g_sceneDrawBytes.nearestEventDistance[1];
    fire = 0;  // counts as 1: at most 120
    Outside(0x1000);
    Frame();
    ASSERT_GE(g_soundEffects.fireLoop, 0);
    EXPECT_EQ(g_soundEffects.fireLoopVolume, 120);
    fire = 1000;
    Frame();
    EXPECT_EQ(g_soundEffects.fireLoopVolume, 53);
    Cockpit();
    Frame();
    EXPECT_EQ(g_soundEffects.fireLoopVolume, 40);  // less a quarter in the cockpit
    const int h = g_soundEffects.fireLoop;
    fire = 3072;
    const int32_t halves[] = {20, 10, 5, 2, 1};
    for (int32_t v : halves) {
        Frame();
        EXPECT_EQ(g_soundEffects.fireLoopVolume, v);
        EXPECT_EQ(g_soundEffects.fireLoop, h);
    }
    Frame();
    EXPECT_EQ(g_soundEffects.fireLoopVolume, 0);
    EXPECT_LT(g_soundEffects.fireLoop, 0);
    EXPECT_EQ(Info(h).status, MSS_SMP_DONE);
}

TEST_F(CuesTest, MechanicalCuesPlayOnceAtTheirDistanceVolumes)
{
    obj->type = 0x0400;
    struct Case {
        const char *what;
        uint8_t AircraftCuesState::*byte;
        uint8_t value;
        const char *wave;
        int32_t nearVolume;   // the cockpit
        int32_t farVolume;    // outside at 0x1000
        int rate;
    };
    const Case cases[] = {
        {"gear up", &AircraftCuesState::gearCue, CUE_PENDING | CUE_DIRECTION, "XGEARUP", 16384, 12288, 1024},
        {"gear down", &AircraftCuesState::gearCue, CUE_PENDING, "XGEARDWN", 16384, 12288, 1024},
        {"pulse on", &AircraftCuesState::brakePulse, 1, "XBRAKEON", 8192, 4096, 5000},
        {"pulse off", &AircraftCuesState::brakePulse, 2, "XBRAKEOF", 8192, 4096, 5000},
        {"brakes on", &AircraftCuesState::brakeCue, CUE_PENDING | CUE_DIRECTION, "XBRAKEON", 16384, 12288, 1024},
        {"brakes off", &AircraftCuesState::brakeCue, CUE_PENDING, "XBRAKEOF", 16384, 12288, 1024},
        {"bay open", &AircraftCuesState::bayCue, CUE_PENDING | CUE_DIRECTION, "XBAYOPEN", 4096, 4096, 1024},
        {"bay close", &AircraftCuesState::bayCue, CUE_PENDING, "XBAYCLSE", 4096, 4096, 1024},
    };
    for (const Case &c : cases) {
        for (bool outside : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (outside ? " outside" : " inside"));
            EndAll();
            if (outside)
                Outside(0x1000);
            else
                Cockpit();
            g_aircraftCues.*c.byte = c.value;
            Frame();
            EXPECT_EQ(g_aircraftCues.*c.byte, 0);
            ASSERT_EQ(Playing(), std::vector<int>{0});
            const DigBufferSlot *slot = DigBufferSlotAt(DigBufferFind(c.wave));
            ASSERT_NE(slot, nullptr);
            EXPECT_EQ(Info(0).volume, DigMapVolume(outside ? c.farVolume : c.nearVolume));
            EXPECT_EQ(Info(0).rate, DigMapRate(c.rate, slot->sample.rate));
            Frame();
            EXPECT_EQ(Playing(), std::vector<int>{0});
        }
    }
    // A byte without its pending bit plays nothing.
    EndAll();
    g_aircraftCues.gearCue = CUE_DIRECTION;
    Frame();
    EXPECT_TRUE(Playing().empty());
}

TEST_F(CuesTest, DelayedBlastPlaysOnceItIsDue)
{
    obj->type = 0x0400;
    BlastCue = {1, 64, 100, 10};
    SimClock.halves = 9;
    Frame();
    EXPECT_TRUE(Playing().empty());
    EXPECT_EQ(BlastCue.pending, 1);
    SimClock.halves = 10;
    Outside(0x1000);
    Frame();
    ASSERT_EQ(Playing().size(), 1u);
    EXPECT_EQ(Info(0).volume, DigMapVolume(100 * 256));
    EXPECT_EQ(BlastCue.pending, 0);
    Frame();
    EXPECT_EQ(Playing().size(), 1u);
    EndAll();
    BlastCue = {1, 64, 100, 10};
    Cockpit();
    Frame();
    EXPECT_EQ(Info(0).volume, DigMapVolume(75 * 256));  // less a quarter in the cockpit
}

}  // namespace
