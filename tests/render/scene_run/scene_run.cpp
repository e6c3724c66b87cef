// Scene runner: the simulator's own start-up, window, message loop, frame limit (ZR4_FRAMES)
// and shut-down, with a frame routine of its own in place of SimRunFrame that runs no
// game-flow state and draws the world frame of a scene file, so every frame is presented and
// captured (ZR4_CAPTURE). Usage: scene_run SCENEFILE (the application folder is the runner's).
//
// A scene file is read line by line ('#' starts a comment):
//   frames N                  the settings so far hold for the next N frames; the lines after
//                             it take effect from the frame after those
//   eye LAT LON ALTFT         the eye (degrees, north and east positive; feet): in the cockpit
//                             view the place of the viewed object, whose cockpit is the eye (the
//                             eye itself while there is none); in an outside view the camera
//                             point, which the eye update copies into the eye
//   look PITCH HEADING ROLL   the view's angles in degrees (pitch positive looking down, heading
//                             by the compass: 90 looks east, as every heading of a scene): in the
//                             cockpit view the viewed object's attitude, with the cockpit hidden
//                             (the head's pitch and heading while there is no object); in an
//                             outside view the camera's angles when the block begins, which it
//                             then keeps (the roll of a camera watching an aircraft follows the
//                             aircraft's); without it an outside camera aims at the viewed object
//   watch                     the block's last object line's object becomes the viewed object
//                             when the block begins
//   aim                       an outside camera aims at the viewed object again: the angles of
//                             the last look line no longer hold
//   view cockpit|outside|N    the outside-view selector 0 or -1, or the carrier camera N (1..10)
//   preset N                  the external camera moves the camera point from here on, every
//                             frame before the view step (the eye lines then only start the
//                             scenery), and takes the placement preset N (-1 free) when the
//                             block begins, with the tracking camera on
//   flyby                     the same, with a fly-by requested when the block begins
//   carrier K                 the same, with object K (0 the first object line) the carrier the
//                             player started on
//   report                    from here on every frame logs the view set-up's angles (pitch,
//                             heading, roll of the view in use), the eye, the daylight level, the
//                             far-scene distance, the light level and fog colour in
//                             thousandths after the world frame, the cloud layer's base and
//                             top (world units), and the sky colour (palette entry 0x30, 8-bit)
//   daylight N                the daylight level 0 .. 65535 in place of the one the sun and moon
//                             give (after the view step)
//   time HH:MM                the time of day
//   clouds BASEFT TOPFT       the cloud base and top words (feet) of the mission image, which
//                             the cloud set-up clamps; in a zeroed image of the runner's own
//                             when the tree has none
//   object TYPE LAT LON ALTFT HEADING
//                             fills the next object slot once, when its frames begin (the
//                             first is the player and the viewed object); refused with a line
//                             in the log while there is no object table. TYPE is the vehicle
//                             id (0x1C0004 the jet): the object gets the vehicle's type word and
//                             its model, as the mission's object creation gives them; an id the
//                             vehicle table does not hold is taken as the type word itself
//   stations K S:KEY ...      when its frames begin, the StationTable row of object K (0 the
//                             first object line) gets the weapon key KEY at station byte S,
//                             for each pair given (the first frame binds the store models,
//                             as the flight start does)
//   viewcone WIDE NARROW      the two view-cone flags of the inside view (0 or 1 each), which
//                             hide the viewed aircraft's stores, as the cockpit panel step sets
//                             them
//   object TYPE LAT LON ALTFT HEADING KNOTS [trail]
//                             the same object moving along its heading at that speed every
//                             frame; with "trail" it asks for a trail once and updates it after
//                             each move, as the object step does
//   crash LAT LON [ALTFT]     fills the first free crash-site record once, when its frames
//                             begin, with a burning wreck at that place (0 ft without ALTFT)
//   gear K down|up            when its frames begin, object K (0 the first object line) lowers
//                             its gear at once (the placement's instant form) or raises it as
//                             the gear command does; from then on the runner steps that
//                             object's moving parts every frame, as the flight's object step
//                             does, and logs its first gear part's state and angle each frame
//   streaming on|off          both scenery streaming words (asyncLoadingAllowed and
//                             asyncLoadingOn), as the flow sets them for a running flight and
//                             clears them in the front end
//   fly KNOTS HEADING         moves the eye every frame by the frame's time at that speed along
//                             that heading (degrees true), from the last eye line given (the
//                             block's own eye line starts it again when the block begins)
//   effect K smoke|explosion|launch
//                             when its frames begin, starts an effect at object K (0 the first
//                             object line) through its starter: a smoke column, a ground
//                             explosion, a launch's smoke trail
//   regions                   from here on every frame logs the used slots of the region table
//                             after it: slot, region name and state flags
//   map on|off                the map view (MapViewFlags.mapView)
//   mapdetail on|off          the map view's map-detail toggle, which shows the area outlines
//   area LAT LON LAT LON ...  when its frames begin, appends an area of one ring through the
//                             points (degrees, at least one) to the mission image (a zeroed image
//                             of the runner's own when the tree has none) and to the mission's
//                             area list
//   destination LAT LON ALTFT when its frames begin, the destination point of the player's
//                             object (the first object line)
// The settings in force after the last `frames` line hold until the run ends. Every frame
// starts from a black screen. The world frame's scenery update loads the region window around
// the eye: at once while streaming is off, on the loader thread while it is on. As the flow's
// flight start does, the runner raises the flight-started switch once the eye is in place: at
// the end of the first frame whose view step began with the eye set, so the globe takes the
// eye's longitude as its reference at the next frame; the flight runs from the first frame on,
// so trails record.
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/frame.h"
#include "app/rendstart.h"
#include "app/shell.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "cockpit/panel.h"
#include "cockpit/viewcmds.h"
#include "core/debuglog.h"
#include "core/fixmat.h"
#include "core/framestate.h"
#include "core/memory.h"
#include "core/simclock.h"
#include "core/simglobals.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/cockpitdraw.h"
#include "gfx/drvsoft.h"
#include "gfx/drvvect.h"
#include "gfx/palette.h"
#include "gfx/scenestate.h"
#include "platform/plcore.h"
#include "core/simconfig.h"
#include "gfx/viewparams.h"
#include "mission/mission.h"
#include "render/camera.h"
#include "render/clouds.h"
#include "render/earth.h"
#include "render/effects.h"
#include "render/lighting.h"
#include "render/scene.h"
#include "render/trails.h"
#include "render/view.h"
#include "render/worldrender.h"
#include "sim/camerapoint.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/partanim.h"
#include "sim/parts.h"
#include "sim/storemodels.h"
#include "sim/simloop.h"
#include "sim/simscene.h"
#include "sim/vehicletable.h"
#include "world/modellib.h"
#include "world/modelref.h"
#include "world/region.h"
#include "world/regionname.h"
#include "world/streaming.h"
#include "world/world.h"
#include "world/worlddata.h"

namespace {

struct Settings {
    bool eye = false;
    double lat = 0, lon = 0, altFt = 0;
    bool look = false;
    double pitch = 0, heading = 0, roll = 0;
    int view = -2;          // -2 unset, else the selector
    bool report = false;
    int32_t daylight = -1;  // -1 unset
    int32_t timeSeconds = -1;
    int32_t cloudBaseFt = -1, cloudTopFt = -1;  // -1 unset
    int streaming = -1;     // -1 unset, else 0 or 1
    bool fly = false;
    double knots = 0, course = 0;
    bool regions = false;
    int viewConeWide = -1, viewConeNarrow = -1;  // -1 unset
    bool camera = false;    // the external camera moves the camera point
    int mapView = -1, mapDetail = -1;  // -1 unset, else 0 or 1
};

struct StationsLine {
    int line;
    int object;
    std::vector<std::pair<int, int>> stations;  // station byte, key
};

struct ObjectLine {
    int line;
    uint32_t type;
    double lat, lon, altFt, heading;
    double knots;  // 0: the object stays
    bool trail;
};
struct CrashLine {
    double lat, lon, altFt;
};

// An object the runner moves each frame.
struct Mover {
    MOBJ *obj;
    double knots;
    bool trail;
};
std::vector<Mover> s_movers;

struct GearLine {
    int line;
    int object;
    bool down;
};

struct EffectLine {
    int line;
    int object;
    char kind[12];
};

struct Block {
    int64_t firstFrame;  // 1-based
    int64_t frames;      // 0: to the end of the run
    Settings settings;
    std::vector<ObjectLine> objects;
    std::vector<StationsLine> stations;
    std::vector<CrashLine> crashes;
    bool eyeLine;        // an eye line was given for this block
    std::vector<GearLine> gear;
    bool watch = false;  // its last object becomes the viewed object
    int preset = -2;     // -2 none, else the placement preset the block begins with
    bool flyBy = false;
    int carrier = -1;    // the object line of the carrier, -1 none
    std::vector<EffectLine> effects = {};
    std::vector<std::vector<std::pair<double, double>>> areas = {};  // each one ring of points
    bool destination = false;
    double destLat = 0, destLon = 0, destAltFt = 0;
};

std::vector<Block> s_blocks;
int64_t s_frames;
int s_nextSlot;
// The objects whose moving parts the runner steps (named by a gear line).
bool s_partsStepped[OBJECT_TABLE_SLOTS];

bool Fail(const char *path, int line, const char *text)
{
    std::fprintf(stderr, "scene_run: %s:%d: cannot read \"%s\"\n", path, line, text);
    return false;
}

bool ParseScene(const char *path)
{
    FILE *f = std::fopen(path, "r");
    if (!f) {
        std::fprintf(stderr, "scene_run: cannot open %s: %s\n", path, std::strerror(errno));
        return false;
    }
    Block current{1, 0, {}, {}, {}, {}, false, {}};
    char buf[512];
    int lineNo = 0;
    bool ok = true;
    while (ok && std::fgets(buf, sizeof buf, f)) {
        lineNo++;
        if (char *hash = std::strchr(buf, '#')) *hash = 0;
        buf[std::strcspn(buf, "\r\n")] = 0;
        char word[32] = "";
        if (std::sscanf(buf, "%31s", word) != 1) continue;
        const char *rest = buf + std::strspn(buf, " \t") + std::strlen(word);
        Settings &s = current.settings;
        char extra[2];
        if (!std::strcmp(word, "frames")) {
            long long n;
            if (std::sscanf(rest, "%lld %1s", &n, extra) != 1 || n <= 0) {
                ok = Fail(path, lineNo, buf);
                break;
            }
            current.frames = n;
            s_blocks.push_back(current);
            Block next{current.firstFrame + n, 0, current.settings, {}, {}, {}, false, {}};
            current = next;
        } else if (!std::strcmp(word, "eye")) {
            if (std::sscanf(rest, "%lf %lf %lf %1s", &s.lat, &s.lon, &s.altFt, extra) != 3) ok = Fail(path, lineNo, buf);
            s.eye = true;
            current.eyeLine = true;
        } else if (!std::strcmp(word, "look")) {
            if (std::sscanf(rest, "%lf %lf %lf %1s", &s.pitch, &s.heading, &s.roll, extra) != 3) ok = Fail(path, lineNo, buf);
            s.look = true;
        } else if (!std::strcmp(word, "view")) {
            char kind[16] = "";
            if (std::sscanf(rest, "%15s %1s", kind, extra) != 1) ok = Fail(path, lineNo, buf);
            else if (!std::strcmp(kind, "cockpit")) s.view = 0;
            else if (!std::strcmp(kind, "outside")) s.view = -1;
            else if (std::sscanf(kind, "%d", &s.view) != 1 || s.view < 1 || s.view > 10) ok = Fail(path, lineNo, buf);
        } else if (!std::strcmp(word, "preset")) {
            if (std::sscanf(rest, "%d %1s", &current.preset, extra) != 1 || current.preset < -1 || current.preset > 9)
                ok = Fail(path, lineNo, buf);
            s.camera = true;
        } else if (!std::strcmp(word, "flyby")) {
            if (std::sscanf(rest, "%1s", extra) == 1) ok = Fail(path, lineNo, buf);
            current.flyBy = s.camera = true;
        } else if (!std::strcmp(word, "carrier")) {
            if (std::sscanf(rest, "%d %1s", &current.carrier, extra) != 1 || current.carrier < 0)
                ok = Fail(path, lineNo, buf);
            s.camera = true;
        } else if (!std::strcmp(word, "watch")) {
            if (std::sscanf(rest, "%1s", extra) == 1) ok = Fail(path, lineNo, buf);
            current.watch = true;
        } else if (!std::strcmp(word, "aim")) {
            if (std::sscanf(rest, "%1s", extra) == 1) ok = Fail(path, lineNo, buf);
            s.look = false;
        } else if (!std::strcmp(word, "report")) {
            if (std::sscanf(rest, "%1s", extra) == 1) ok = Fail(path, lineNo, buf);
            s.report = true;
        } else if (!std::strcmp(word, "daylight")) {
            int v;
            if (std::sscanf(rest, "%d %1s", &v, extra) != 1 || v < 0 || v > 65535) ok = Fail(path, lineNo, buf);
            s.daylight = v;
        } else if (!std::strcmp(word, "time")) {
            int h, m;
            if (std::sscanf(rest, "%d:%d %1s", &h, &m, extra) != 2 || h < 0 || h > 23 || m < 0 || m > 59)
                ok = Fail(path, lineNo, buf);
            s.timeSeconds = h * 3600 + m * 60;
        } else if (!std::strcmp(word, "clouds")) {
            int base, top;
            if (std::sscanf(rest, "%d %d %1s", &base, &top, extra) != 2 || base < 0 || base > 65535 || top < 0 ||
                top > 65535)
                ok = Fail(path, lineNo, buf);
            s.cloudBaseFt = base;
            s.cloudTopFt = top;
        } else if (!std::strcmp(word, "streaming")) {
            char onOff[8] = "";
            if (std::sscanf(rest, "%7s %1s", onOff, extra) != 1) ok = Fail(path, lineNo, buf);
            else if (!std::strcmp(onOff, "on")) s.streaming = 1;
            else if (!std::strcmp(onOff, "off")) s.streaming = 0;
            else ok = Fail(path, lineNo, buf);
        } else if (!std::strcmp(word, "fly")) {
            if (std::sscanf(rest, "%lf %lf %1s", &s.knots, &s.course, extra) != 2 || s.knots < 0)
                ok = Fail(path, lineNo, buf);
            s.fly = true;
        } else if (!std::strcmp(word, "gear")) {
            GearLine g{lineNo, 0, false};
            char upDown[8] = "";
            if (std::sscanf(rest, "%d %7s %1s", &g.object, upDown, extra) != 2 || g.object < 0 ||
                (std::strcmp(upDown, "down") && std::strcmp(upDown, "up")))
                ok = Fail(path, lineNo, buf);
            g.down = !std::strcmp(upDown, "down");
            current.gear.push_back(g);
        } else if (!std::strcmp(word, "effect")) {
            EffectLine l{lineNo, 0, ""};
            if (std::sscanf(rest, "%d %11s %1s", &l.object, l.kind, extra) != 2 || l.object < 0 ||
                (std::strcmp(l.kind, "smoke") && std::strcmp(l.kind, "explosion") && std::strcmp(l.kind, "launch")))
                ok = Fail(path, lineNo, buf);
            current.effects.push_back(l);
        } else if (!std::strcmp(word, "map") || !std::strcmp(word, "mapdetail")) {
            char onOff[8] = "";
            int &flag = word[3] ? s.mapDetail : s.mapView;
            if (std::sscanf(rest, "%7s %1s", onOff, extra) != 1) ok = Fail(path, lineNo, buf);
            else if (!std::strcmp(onOff, "on")) flag = 1;
            else if (!std::strcmp(onOff, "off")) flag = 0;
            else ok = Fail(path, lineNo, buf);
        } else if (!std::strcmp(word, "area")) {
            std::vector<std::pair<double, double>> ring;
            const char *p = rest;
            double lat, lon;
            int n = 0;
            while (std::sscanf(p, " %lf %lf%n", &lat, &lon, &n) == 2) {
                ring.push_back({lat, lon});
                p += n;
            }
            if (std::sscanf(p, "%1s", extra) == 1 || ring.empty()) ok = Fail(path, lineNo, buf);
            current.areas.push_back(ring);
        } else if (!std::strcmp(word, "destination")) {
            if (std::sscanf(rest, "%lf %lf %lf %1s", &current.destLat, &current.destLon, &current.destAltFt, extra) != 3)
                ok = Fail(path, lineNo, buf);
            current.destination = true;
        } else if (!std::strcmp(word, "regions")) {
            if (std::sscanf(rest, "%1s", extra) == 1) ok = Fail(path, lineNo, buf);
            s.regions = true;
        } else if (!std::strcmp(word, "stations")) {
            StationsLine l{lineNo, 0, {}};
            int used = 0;
            if (std::sscanf(rest, "%d%n", &l.object, &used) != 1 || l.object < 0) ok = Fail(path, lineNo, buf);
            const char *p = rest + used;
            for (int station, key, n; ok && std::sscanf(p, " %d:%d%n", &station, &key, &n) == 2; p += n) {
                if (station < 0 || station >= STATION_ROW_BYTES || key < 0 || key > 255) ok = Fail(path, lineNo, buf);
                l.stations.push_back({station, key});
            }
            if (ok && (std::sscanf(p, "%1s", extra) == 1 || l.stations.empty())) ok = Fail(path, lineNo, buf);
            current.stations.push_back(l);
        } else if (!std::strcmp(word, "viewcone")) {
            if (std::sscanf(rest, "%d %d %1s", &s.viewConeWide, &s.viewConeNarrow, extra) != 2 || s.viewConeWide < 0 ||
                s.viewConeWide > 1 || s.viewConeNarrow < 0 || s.viewConeNarrow > 1)
                ok = Fail(path, lineNo, buf);
        } else if (!std::strcmp(word, "object")) {
            ObjectLine o{lineNo, 0, 0, 0, 0, 0, 0, false};
            long type = 0;
            char trail[8] = "";
            int n = std::sscanf(rest, "%li %lf %lf %lf %lf %lf %7s %1s", &type, &o.lat, &o.lon, &o.altFt, &o.heading,
                                &o.knots, trail, extra);
            if (n < 5 || n > 7 || o.knots < 0 || (n == 7 && std::strcmp(trail, "trail"))) ok = Fail(path, lineNo, buf);
            o.type = (uint32_t)type;
            o.trail = n == 7;
            current.objects.push_back(o);
        } else if (!std::strcmp(word, "crash")) {
            CrashLine c{0, 0, 0};
            int n = std::sscanf(rest, "%lf %lf %lf %1s", &c.lat, &c.lon, &c.altFt, extra);
            if (n < 2 || n > 3) ok = Fail(path, lineNo, buf);
            current.crashes.push_back(c);
        } else {
            ok = Fail(path, lineNo, buf);
        }
    }
    std::fclose(f);
    if (!ok) return false;
    current.frames = 0;
    s_blocks.push_back(current);
    return true;
}

const Block &BlockOfFrame(int64_t frame)
{
    for (const Block &b : s_blocks)
        if (b.frames == 0 || frame < b.firstFrame + b.frames) return b;
    return s_blocks.back();
}

// Degrees to AngleUnits 0 .. 28,799. The simulation's headings grow from north toward west:
// a compass heading d is Angle(-d).
int32_t Angle(double degrees)
{
    int32_t a = (int32_t)(degrees * 80.0) % 28800;
    return a < 0 ? a + 28800 : a;
}

void PlaceObjectAt(MOBJ *obj, double lat, double lon)
{
    int32_t offset;
    LatitudeDegToZone(lat, &obj->zoneZ, &offset);
    obj->positionZ = (uint32_t)offset;
    LongitudeDegToZone(lon, &obj->zoneX, &offset);
    obj->positionX = (uint32_t)offset;
    obj->worldX = ZoneToWorld((int32_t)obj->positionX, obj->zoneX);
    obj->worldZ = ZoneToWorld((int32_t)obj->positionZ, obj->zoneZ);
    obj->worldAltitude = obj->altitude >> 8;
    obj->gridCellX = (uint16_t)((obj->positionX >> 22) + obj->zoneX * 360u);
    obj->gridCellZ = (uint16_t)((obj->positionZ >> 22) + obj->zoneZ * 360u);
}

// Moves (degrees) by the frame's time at the speed along the course: a nautical mile is a
// minute of latitude, east-west shortened by the latitude.
void Travel(double &lat, double &lon, double knots, double courseDeg)
{
    const double pi = 3.14159265358979323846;
    double miles = knots * SimClock.frameDeltaUs / 3600e6;
    double course = courseDeg * pi / 180.0;
    lat += miles * std::cos(course) / 60.0;
    lon += miles * std::sin(course) / (60.0 * std::cos(lat * pi / 180.0));
    if (lon >= 180.0) lon -= 360.0;
    if (lon < -180.0) lon += 360.0;
}

void PlaceObject(const ObjectLine &o, bool watch)
{
    MOBJ *obj = SimObjectSlot(s_nextSlot);
    if (!obj) {
        SimLog(LOG_ALL, "scene_run: object of line %d refused: %s\n", o.line,
               ObjectTableBase ? "the object table is full" : "there is no object table");
        return;
    }
    s_nextSlot++;
    std::memset(obj, 0, sizeof *obj);
    obj->Flags0 = FLAGS0_ACTIVE;
    obj->type = o.type;
    for (const VehicleRow &v : VehicleTable)
        if (v.id == o.type) {
            obj->type = v.type;
            obj->modelCode = v.id;
            obj->modelHandle = ModelHandleOf(FindObjectModel(v.id, 0, obj));
            break;
        }
    obj->altitude = FeetToUnits((int32_t)o.altFt);
    obj->heading = (int16_t)Angle(-o.heading);
    ObjectSetOrientation(obj, 0, obj->heading, 0);
    PlaceObjectAt(obj, o.lat, o.lon);
    if (!g_viewCore.viewedObject || watch) g_viewCore.viewedObject = obj;
    if (o.knots > 0) {
        // The speed word in the airspeed's units (0.18161359 knots each); only its being
        // non-zero matters to the trail.
        double speed = o.knots / 0.18161359;
        obj->speed = (int16_t)(speed > 32767 ? 32767 : speed < 1 ? 1 : speed);
        obj->Flags1 |= FLAGS1_FLYING;
        s_movers.push_back({obj, o.knots, o.trail});
    }
}

// The object's world words and grid cells from its position.
void ObjectWorldWords(MOBJ *obj)
{
    obj->worldX = ZoneToWorld((int32_t)obj->positionX, obj->zoneX);
    obj->worldZ = ZoneToWorld((int32_t)obj->positionZ, obj->zoneZ);
    obj->worldAltitude = obj->altitude >> 8;
    obj->gridCellX = (uint16_t)((obj->positionX >> 22) + obj->zoneX * 360u);
    obj->gridCellZ = (uint16_t)((obj->positionZ >> 22) + obj->zoneZ * 360u);
}

// One frame's move forward along the object's own axis (a nautical mile a minute of
// latitude), then the trail: asked for once, updated after each move.
void MoveObject(Mover &m)
{
    MOBJ *obj = m.obj;
    const double miles = m.knots * SimClock.frameDeltaUs / 3600e6;
    ObjectBodyToWorld(obj, 0, 0, (int32_t)std::lround(miles * (double)(1 << 26) / 60.0));
    const BodyPointWorld &p = g_bodyPointWorld;
    obj->positionX = (uint32_t)p.ewOffset;
    obj->zoneX = p.ewZone;
    obj->positionZ = (uint32_t)p.nsOffset;
    obj->zoneZ = p.nsZone;
    obj->altitude = p.altitude;
    ObjectWorldWords(obj);
    if (!m.trail) return;
    if (!ObjectTrailOf(obj) && ObjectTrailAttach(obj) != 0) {
        SimLog(LOG_ALL, "scene_run: no trail record for the object of slot %i\n", ObjectSlotOf(obj));
        m.trail = false;
        return;
    }
    ObjectTrailUpdate(obj);
}

// A burning wreck at the place, through the helper the collision code fills its records with.
void PlaceCrash(const CrashLine &c)
{
    int index = 0;
    while (index < WRECK_MARKS && (WreckMarks[index].flags & CRASH_SITE_IN_USE)) index++;
    if (index == WRECK_MARKS) {
        SimLog(LOG_ALL, "scene_run: no free crash-site record\n");
        return;
    }
    MOBJ wreck{};
    int32_t offset;
    LatitudeDegToZone(c.lat, &wreck.zoneZ, &offset);
    wreck.positionZ = (uint32_t)offset;
    LongitudeDegToZone(c.lon, &wreck.zoneX, &offset);
    wreck.positionX = (uint32_t)offset;
    wreck.altitude = FeetToUnits((int32_t)c.altFt);
    ObjectWorldWords(&wreck);
    CrashSite &site = WreckMarks[index];
    CrashSiteFill(&site, &wreck, 0, (int32_t)SimClock.elapsedMs + CrashSiteDefaults.burnTime);
    CrashSiteDurationsSet(&site, 120000, 60000);
}

// Where the eye lines and the flying put the eye: latitude and longitude in degrees, feet.
struct EyePlace {
    double lat, lon, altFt;
};
EyePlace s_eyePlace;
bool s_eyePlaced;

// The eye place: the viewed object in the cockpit view (or the eye while there is none), the
// camera point (camera and goal) in an outside view.
void PlaceEye(const EyePlace &s)
{
    uint8_t zoneX, zoneZ;
    int32_t x, z;
    LatitudeDegToZone(s.lat, &zoneZ, &z);
    LongitudeDegToZone(s.lon, &zoneX, &x);
    int32_t altitude = FeetToUnits((int32_t)s.altFt);
    MOBJ *obj = g_viewCore.viewedObject;
    if (CameraSelectors.outsideView != 0) {
        CameraPointRecordRec &c = CameraPointRecord;
        c.zoneX = c.goalZoneX = zoneX;
        c.zoneZ = c.goalZoneZ = zoneZ;
        c.x = c.xUnscaled = c.goalX = c.goalXUnscaled = (uint32_t)x;
        c.z = c.goalZ = (uint32_t)z;
        c.altitude = c.goalAltitude = altitude;
        c.altitudeHigh = altitude < 0 ? -1 : 0;
        g_viewCore.cameraPointWorldX = ZoneToWorld(x, zoneX);
        g_viewCore.cameraPointWorldZ = ZoneToWorld(z, zoneZ);
    } else if (obj) {
        obj->zoneX = zoneX;
        obj->zoneZ = zoneZ;
        obj->positionX = (uint32_t)x;
        obj->positionZ = (uint32_t)z;
        obj->altitude = altitude;
        obj->worldX = ZoneToWorld(x, zoneX);
        obj->worldZ = ZoneToWorld(z, zoneZ);
        obj->worldAltitude = altitude >> 8;
        obj->gridCellX = (uint16_t)(((uint32_t)x >> 22) + zoneX * 360u);
        obj->gridCellZ = (uint16_t)(((uint32_t)z >> 22) + zoneZ * 360u);
    } else {
        g_viewCore.eyeEwZone = zoneX;
        g_viewCore.eyeNsZone = zoneZ;
        g_viewCore.eyeEwOffset = x;
        g_viewCore.eyeNsOffset = z;
        g_viewCore.eyeAltitude = altitude;
    }
}

// The look line: the viewed object's attitude (or the head's) in the cockpit view, the
// camera's angles in an outside view.
void PlaceLook(const Settings &s, bool blockStarts)
{
    int32_t p = Angle(s.pitch), h = Angle(-s.heading), r = Angle(s.roll);
    MOBJ *obj = g_viewCore.viewedObject;
    if (CameraSelectors.outsideView != 0) {
        if (!blockStarts) return;
        g_viewParams.outsideViewAngles[0] = (uint16_t)p;
        g_viewParams.outsideViewAngles[1] = (uint16_t)h;
        g_viewParams.outsideViewAngles[2] = (uint16_t)r;
    } else if (obj) {
        obj->pitch = (int16_t)p;
        obj->heading = (int16_t)h;
        obj->roll = (int16_t)r;
        ObjectSetOrientation(obj, p, h, r);
        g_simConfig.cockpitHidden = 1;
    } else {
        g_viewParams.headPitch = (uint16_t)p;
        g_viewParams.headHeading = (uint16_t)h;
    }
}

// The clouds line: the two words of the mission image; an image of the header's size, zeroed,
// when the tree gave none (the world data shut-down frees it with the loaded one).
void PlaceClouds(const Settings &s)
{
    if (s.cloudBaseFt < 0) return;
    WorldDataFilesRec &f = WorldDataFiles;
    if (!f.missionData) {
        const int32_t size = 0x400;
        f.missionData = static_cast<uint8_t *>(MemAlloc((size_t)size));
        if (!f.missionData) return;
        std::memset(f.missionData, 0, (size_t)size);
        f.missionDataSize = size;
        f.missionDataEnd = f.missionData + size;
    }
    MissionCloudLayersSet((uint16_t)s.cloudBaseFt, (uint16_t)s.cloudTopFt);
}

// An area line: the ring's points in thousandths of an arc-second, ended by -1 for the ring
// and -1 for the area, appended to a copy of the mission image one larger block (a zeroed
// header's worth when the tree gave none), then to the area list.
void AddArea(const std::vector<std::pair<double, double>> &ring)
{
    std::vector<int32_t> words;
    for (const auto &[lat, lon] : ring) {
        words.push_back((int32_t)std::lround(lat * 3600000.0));
        words.push_back((int32_t)std::lround(lon * 3600000.0));
    }
    words.push_back(-1);
    words.push_back(-1);
    WorldDataFilesRec &f = WorldDataFiles;
    const size_t old = f.missionData ? (size_t)f.missionDataSize : 0x400;
    const size_t size = old + 4 * words.size();
    uint8_t *image = static_cast<uint8_t *>(MemAlloc(size));
    if (!image) {
        SimLog(LOG_ALL, "scene_run: no room for an area\n");
        return;
    }
    std::memset(image, 0, old);
    if (f.missionData) {
        std::memcpy(image, f.missionData, old);
        MemFree(f.missionData);
    }
    std::memcpy(image + old, words.data(), 4 * words.size());
    f.missionData = image;
    f.missionDataSize = (int32_t)size;
    f.missionDataEnd = image + size;
    if (MissionAreaAppend((uint32_t)old) != 0) SimLog(LOG_ALL, "scene_run: the area list is full\n");
}

// The destination line: the player's destination point in world words.
void PlaceDestination(const Block &b)
{
    MOBJ *player = s_nextSlot > 0 ? SimObjectSlot(0) : nullptr;
    if (!player) {
        SimLog(LOG_ALL, "scene_run: destination refused: there is no player's object\n");
        return;
    }
    uint8_t zone;
    int32_t offset;
    LongitudeDegToZone(b.destLon, &zone, &offset);
    player->destination[0] = ZoneToWorld(offset, zone);
    player->destination[1] = FeetToUnits((int32_t)b.destAltFt) >> 8;
    LatitudeDegToZone(b.destLat, &zone, &offset);
    player->destination[2] = ZoneToWorld(offset, zone);
}

// One frame's flight of the eye along the course.
void FlyEye(const Settings &s) { Travel(s_eyePlace.lat, s_eyePlace.lon, s.knots, s.course); }

// A gear line: the object's gear down at once or commanded up.
void ApplyGear(const GearLine &g)
{
    MOBJ *obj = g.object < s_nextSlot ? SimObjectSlot(g.object) : nullptr;
    if (!obj) {
        SimLog(LOG_ALL, "scene_run: gear of line %d refused: there is no object %d\n", g.line, g.object);
        return;
    }
    if (g.down) GearExtend(obj);
    else GearUp(obj);
    s_partsStepped[g.object] = true;
}

// The moving parts of the objects the gear lines named, one step, and their first gear part.
void StepParts(void)
{
    for (int slot = 0; slot < OBJECT_TABLE_SLOTS; slot++) {
        MOBJ *obj = s_partsStepped[slot] ? SimObjectSlot(slot) : nullptr;
        if (!obj) continue;
        ObjectPartsStep(obj);
        SimLog(LOG_ALL, "scene_run: frame %i object %d gear 0x%02x %d\n", (int)s_frames, slot, obj->parts[PART_GEAR].state,
               obj->parts[PART_GEAR].angle);
    }
}

// A camera block begins: the scripted view kind 0 with the tracking camera on, the block's
// placement preset, fly-by and carrier start.
void StartCamera(const Block &b)
{
    CameraSelectors.viewSelector = 0;
    g_viewState.trackingCamera = 1;
    if (b.preset != -2) CameraOrbit.placementMode = (int8_t)b.preset;
    g_viewState.flyBy = b.flyBy ? 1 : 0;
    if (b.carrier >= 0) {
        MOBJ *ship = b.carrier < s_nextSlot ? SimObjectSlot(b.carrier) : nullptr;
        if (!ship) SimLog(LOG_ALL, "scene_run: carrier %d refused: it was not placed\n", b.carrier);
        CarrierObject = ship;
        g_simScene.playerStartSlot = -1;
    }
}

// An effect line: the starter of its kind at the object.
void StartEffect(const EffectLine &l)
{
    MOBJ *obj = l.object < s_nextSlot ? SimObjectSlot(l.object) : nullptr;
    if (!obj) {
        SimLog(LOG_ALL, "scene_run: effect of line %d refused: there is no object %d\n", l.line, l.object);
        return;
    }
    if (!std::strcmp(l.kind, "smoke")) ParticleStartSmokeColumn(obj, nullptr, nullptr);
    else if (!std::strcmp(l.kind, "explosion")) ParticleStartGroundExplosion(obj, nullptr);
    else ParticleStartByClass(obj, nullptr);
}

void ApplyScene(int64_t frame)
{
    const Block &b = BlockOfFrame(frame);
    // The first frame binds the store models, as the flight start does.
    if (frame == 1) StoreModelsBind();
    if (frame == b.firstFrame) {
        for (size_t i = 0; i < b.objects.size(); i++) PlaceObject(b.objects[i], b.watch && i + 1 == b.objects.size());
        for (const CrashLine &c : b.crashes) PlaceCrash(c);
        for (const StationsLine &l : b.stations) {
            if (l.object >= s_nextSlot || !SimObjectSlot(l.object)) {
                SimLog(LOG_ALL, "scene_run: stations of line %d refused: object %d was not placed\n", l.line, l.object);
                continue;
            }
            for (const auto &[station, key] : l.stations) StationTable[l.object][station] = (uint8_t)key;
        }
        for (const GearLine &g : b.gear) ApplyGear(g);
        for (const EffectLine &l : b.effects) StartEffect(l);
        for (const auto &ring : b.areas) AddArea(ring);
        if (b.destination) PlaceDestination(b);
    }
    if (frame == 1) FlightBits |= FLIGHT_BIT_RUNNING;
    for (Mover &m : s_movers) MoveObject(m);
    StepParts();
    const Settings &s = b.settings;
    if (s.view != -2) CameraSelectors.outsideView = (int8_t)s.view;
    // The outside camera aims at the viewed object unless the scene gives its angles.
    if (CameraSelectors.outsideView != 0) CameraSelectors.cameraSelector[0] = s.look ? 0 : 1;
    if (s.eye && (!s_eyePlaced || (frame == b.firstFrame && b.eyeLine))) {
        s_eyePlace = {s.lat, s.lon, s.altFt};
        s_eyePlaced = true;
    }
    if (s.fly && s_eyePlaced) FlyEye(s);
    if (s_eyePlaced && (!s.camera || frame == 1)) PlaceEye(s_eyePlace);
    if (frame == b.firstFrame && s.camera) StartCamera(b);
    if (s.streaming >= 0) {
        SceneryStreamingOn[SCENERY_ASYNC_ALLOWED] = s.streaming;
        SceneryStreamingOn[SCENERY_ASYNC_ON] = s.streaming;
    }
    if (s.look) PlaceLook(s, frame == b.firstFrame);
    if (s.timeSeconds >= 0) SimClockSetSeconds(s.timeSeconds);
    if (s.viewConeWide >= 0) {
        g_viewConeFlags.wide = (uint8_t)s.viewConeWide;
        g_viewConeFlags.narrow = (uint8_t)s.viewConeNarrow;
    }
    if (frame == b.firstFrame) PlaceClouds(s);
    if (s.mapView >= 0) MapViewFlags.mapView = (uint8_t)s.mapView;
    if (s.mapDetail >= 0) MapViewFlags.mapDetail = (uint8_t)s.mapDetail;
}

// The scene's daylight level over the one the sun and moon gave in the view step.
void OverrideDaylight(const Settings &s)
{
    if (s.daylight < 0) return;
    DaylightLevel = s.daylight;
    DaylightLevelSquared = (int32_t)((((int64_t)s.daylight * s.daylight) >> 16) & 0xFFFF);
    g_sceneSky.daylight = (uint32_t)DaylightLevel;
    g_sceneSky.daylightSquare = (uint32_t)DaylightLevelSquared;
}

int Thousandths(float v) { return (int)(v * 1000.0f + 0.5f); }

void ReportView(void)
{
    const uint16_t *a = ViewOutsidePathTaken() ? g_viewParams.outsideViewAngles : g_viewParams.insideViewAngles;
    const ViewCoreParams &c = g_viewCore;
    SimLog(LOG_ALL,
           "scene_run: frame %i view %u %u %u eye %u %u %i %u %u daylight %i far %i light %i fog %i %i %i"
           " clouds %i %i sky %i %i %i\n",
           (int)s_frames, a[0], a[1], a[2], c.eyeEwZone, (uint32_t)c.eyeEwOffset, c.eyeAltitude, c.eyeNsZone,
           (uint32_t)c.eyeNsOffset, (int)DaylightLevel, (int)g_earthEye.farSceneDistance, Thousandths(LightLevel),
           Thousandths(FogColour[0]), Thousandths(FogColour[1]), Thousandths(FogColour[2]), (int)CloudBase,
           (int)CloudTop, PalTable[0x30][0] * 4, PalTable[0x30][1] * 4, PalTable[0x30][2] * 4);
}

// The used slots of the region table after the frame, one line: the region under the eye and
// its slot, then each slot's region name (- for none) and state flags.
void ReportRegions(void)
{
    std::string line;
    char name[REGION_NAME_BYTES], item[64];
    for (int32_t s = 0; s < RegionWindow.usedSlots && s < REGION_TABLE_SLOTS; s++) {
        const RegionRecord &r = regionTable[s];
        // The name from the record's column and row: the loader writes the record's own name.
        if (r.regionX >= 0 && r.regionX < REGION_COLUMNS && r.regionZ >= 0 && r.regionZ < REGION_ROWS)
            MakeRegionName(name, sizeof name, r.regionX, r.regionZ);
        else
            std::snprintf(name, sizeof name, "-");
        std::snprintf(item, sizeof item, " %i %s 0x%x", (int)s, name, r.stateFlags.load());
        line += item;
    }
    char eye[REGION_NAME_BYTES];
    MakeRegionName(eye, sizeof eye, viewerRegionX, viewerRegionZ);
    SimLog(LOG_ALL, "scene_run: frame %i eye %s slot %u regions%s\n", (int)s_frames, eye, viewerRegionSlot,
           line.c_str());
}

// One frame of the scene, in the order of an in-flight frame without its simulation and
// overlays.
int SceneRunFrame(void)
{
    if (SimInitFailed) {
        SimExitCode = -3;
        return 1;
    }
    FrameBegin();
    RendererCheckMode();
    if (SimExitCode < 0) return 1;
    g_driverVect.SceneBegin();
    DriverRunStats.totSceneBegins++;
    s_frames++;
    ApplyScene(s_frames);
    bool eyeWasPlaced = g_viewParams.eyeValid != 0;
    if (BlockOfFrame(s_frames).settings.camera) ViewCameraUpdate();
    FirstFlightFrame();
    if (eyeWasPlaced) ViewBufferFlags.flightStarted = 1;
    const Settings &s = BlockOfFrame(s_frames).settings;
    OverrideDaylight(s);
    FlightActive = 1;
    InFlightMenuActive = 0;
    // Every frame starts from a black screen: below its last band the sky paints nothing, and
    // what is drawn translucent would pile up frame on frame.
    // (On Direct3D the driver's DepthClear slot clears the colour target.)
    g_driverVect.DepthClear();
    RenderWorldFrame();
    OverlayTintDraw();
    g_driverVect.DepthTestOff();
    FarSceneOverlayStep();
    if (s.report) ReportView();
    if (s.regions) ReportRegions();
    g_driverVect.SceneEnd();
    DriverRunStats.totSceneEnds++;
    PresentFrame();
    DriverRunStats.totFrames++;
    return SimExitCode < 0 ? 1 : 0;
}

void SceneRunShutdown(void)
{
    // The frames that found no viewed object each counted one internal error; they are
    // reported on their own line, since a scene without objects has no viewed object.
    uint32_t missing = g_sceneState.missingViewedCount;
    uint32_t errors = DebugInternalErrors();
    SimLog(LOG_ALL, "scene_run: %i frames, %u internal errors\n", (int)s_frames, errors >= missing ? errors - missing : 0);
    if (missing) SimLog(LOG_ALL, "scene_run: no viewed object in %u frames\n", missing);
    SimShutdown();
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: scene_run SCENEFILE\n");
        return 2;
    }
    if (!ParseScene(argv[1])) return 2;
    // The simulator sees only its program name: an empty command line.
    PlSetArgs(1, argv);
    g_shellSteps.runFrame = SceneRunFrame;
    g_shellSteps.shutdown = SceneRunShutdown;
    char empty[1] = "";
    return WinMain(nullptr, nullptr, empty, SW_SHOWDEFAULT);
}
