// The sample world's model shapes. Each kind of object has one builder over a few sizes in
// feet (x to the right, y up, z forward; aircraft and weapons about their middle, everything
// else standing on y = 0, ships with y = 0 at the waterline), and a table gives every entry of
// the generic list its builder and sizes. The shapes are simple but read as what they are: a
// fighter has its fuselage, swept wings, tails, fins and canopy; the carrier its flat deck and
// island at the height the carrier cameras stand on.
#include "tools/mkworld/mkw_modelshapes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "render/eyepoints.h"
#include "render/modelformat.h"
#include "sim/vehicletable.h"
#include "world/modelrefdata.h"

namespace {

// ---- Materials ------------------------------------------------------------------------------------
const MkwMaterial kGrey{150, 155, 160}, kLightGrey{190, 195, 200}, kHaze{135, 145, 155}, kDark{50, 52, 56},
    kBlack{28, 28, 30}, kGlass{45, 65, 95, 0, 0, MODEL_FACE_GLASS}, kWhite{232, 232, 228}, kRed{175, 45, 35}, kHullRed{130, 40, 35},
    kOlive{96, 102, 62}, kTan{185, 165, 125}, kYellow{225, 185, 45}, kOrange{235, 125, 35},
    kConcrete{168, 163, 152}, kSteel{128, 133, 140}, kGreen{62, 112, 64}, kBlue{55, 85, 155}, kBrown{112, 82, 52},
    kRust{140, 82, 52}, kWood{140, 110, 75}, kFoam{222, 228, 232}, kSkyBlue{150, 175, 200}, kNavy{60, 70, 95};
// Objects-library textures: number, feet a repeat.
const MkwMaterial kJetSkin{120, 130, 145, 4, 20}, kDeck{80, 80, 85, 3, 260}, kHangarRibs{180, 160, 120, 6, 40},
    kCamo{90, 100, 60, 2, 24}, kTarp{120, 110, 80, 25, 16}, kBunker{150, 145, 135, 29, 30},
    kFuelTank{200, 200, 200, 26, 40}, kRoof{120, 110, 100, 84, 64}, kRustTex{140, 82, 52, 8, 30};
// The exhaust: nozzle walls coloured by the throttle, and the glow disc of the afterburner.
const MkwMaterial kNozzle{60, 50, 45, 0, 0, MODEL_FACE_NOZZLE}, kAfterburner{255, 140, 40, 0, 0, MODEL_FACE_AFTERBURNER};
MkwMaterial Wall(int style) { return {170, 160, 150, (uint16_t)(14 + style), 96}; }

const std::vector<MkwV2> &Oct(void)
{
    static const std::vector<MkwV2> c = MkwCircle(8, M_PI / 8);
    return c;
}
// A dome's section: the upper half of an octagon closed by its base.
const std::vector<MkwV2> kDomeSection = {{-1, 0}, {-0.7, 0.7}, {0, 1}, {0.7, 0.7}, {1, 0}};
const std::vector<MkwV2> kSquare = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

// A ring of a loft along its axis at t, centred at (cu, cv), of half sizes (su, sv).
MkwRing R(double t, double cu, double cv, double su, double sv) { return {t, cu, cv, su, sv}; }
// A round ring about the axis.
MkwRing Rr(double t, double r) { return {t, 0, 0, r, r}; }

// ---- Aircraft --------------------------------------------------------------------------------------
struct FighterSpec {
    double length, span;
    bool twin;
    MkwMaterial skin;
};

void Canopy(MkwMesh &m, double z0, double z1, double y, double halfWidth, double height)
{
    double l = z1 - z0;
    m.Loft(2, kDomeSection,
           {R(z0, 0, y, 0, 0), R(z0 + 0.25 * l, 0, y, halfWidth, height), R(z0 + 0.7 * l, 0, y, 0.9 * halfWidth, 0.85 * height),
            R(z1, 0, y, 0.2 * halfWidth, 0.2 * height)},
           kGlass);
}

MkwMesh Fighter(const FighterSpec &s)
{
    MkwMesh m;
    const double L = s.length, r = L * 0.055, half = s.span / 2;
    m.Loft(2, Oct(),
           {R(-0.50 * L, 0, 0.05 * r, 0.55 * r, 0.5 * r), R(-0.40 * L, 0, 0, 0.95 * r, 0.8 * r),
            R(-0.10 * L, 0, 0, 1.15 * r, 0.9 * r), R(0.15 * L, 0, 0, 0.9 * r, 0.85 * r),
            R(0.32 * L, 0, -0.05 * r, 0.55 * r, 0.6 * r), R(0.45 * L, 0, -0.15 * r, 0.22 * r, 0.25 * r),
            R(0.50 * L, 0, -0.2 * r, 0, 0)},
           s.skin);
    Canopy(m, 0.12 * L, 0.33 * L, 0.55 * r, 0.55 * r, 0.75 * r);
    size_t mirrored = m.FaceCount();
    if (s.twin) m.Box({1.0 * r, -0.6 * r, -0.05 * L}, {1.75 * r, 0.35 * r, 0.18 * L}, s.skin);  // intake
    m.Extrude(1, {{r, 0.12 * L}, {half, -0.20 * L}, {half, -0.28 * L}, {r, -0.30 * L}}, -0.3 * r, -0.3 * r + 0.55,
              s.skin);                                                                            // wing
    m.Extrude(1, {{0.9 * r, -0.36 * L}, {0.55 * half, -0.46 * L}, {0.55 * half, -0.50 * L}, {0.9 * r, -0.50 * L}},
              -0.1 * r, -0.1 * r + 0.45, s.skin);                                                // tailplane
    const std::vector<MkwV2> fin = {{-0.26 * L, 0.6 * r}, {-0.41 * L, 0.6 * r + 0.17 * L},
                                    {-0.47 * L, 0.6 * r + 0.17 * L}, {-0.50 * L, 0.6 * r}};
    if (s.twin) {
        m.Extrude(0, fin, 0.75 * r - 0.2, 0.75 * r + 0.2, s.skin);
        m.Cylinder(2, {0.55 * r, -0.05 * r, 0}, 0.42 * r, -0.526 * L, -0.49 * L, 8, kNozzle);
        m.Cylinder(2, {0.55 * r, -0.05 * r, 0}, 0.34 * r, -0.53 * L, -0.527 * L, 8, kAfterburner);
    }
    m.MirrorX(mirrored);
    if (!s.twin) {
        m.Extrude(0, fin, -0.2, 0.2, s.skin);
        m.Cylinder(2, {0, 0, 0}, 0.5 * r, -0.526 * L, -0.49 * L, 8, kNozzle);
        m.Cylinder(2, {0, 0, 0}, 0.4 * r, -0.53 * L, -0.527 * L, 8, kAfterburner);
    }
    return m;
}

// ---- The detailed jet ------------------------------------------------------------------------
// The fighter the player flies and meets most: a twin-engine, twin-finned jet with swept wings,
// its moving parts on their own mesh groups (the part kinds of the aircraft's part records), a
// simple level for the distance, navigation lights, the anti-collision light and the contact
// points of its wheels, hook and body.
enum JetGroup {
    JET_NOSE_GEAR, JET_LEFT_GEAR, JET_RIGHT_GEAR, JET_HOOK, JET_AIR_BRAKE, JET_LEFT_FLAP, JET_RIGHT_FLAP,
    JET_LEFT_AILERON, JET_RIGHT_AILERON, JET_LEFT_TAIL, JET_RIGHT_TAIL, JET_LEFT_RUDDER, JET_RIGHT_RUDDER,
    JET_LEFT_NOZZLE, JET_RIGHT_NOZZLE, JET_LEFT_BAY, JET_RIGHT_BAY, JET_GROUPS
};
struct JetPart {
    uint16_t kind, motion;
    uint8_t axis;
    MkwV3 pivot;  // feet
};

struct DetailedJetSpec {
    double length, span;
    MkwMaterial skin;
    bool bayDoors;
};

const MkwMaterial kJetPanel{110, 118, 130, 0, 12}, kTyre{24, 24, 26}, kStrut{200, 200, 205}, kHookStripe{220, 215, 60};

struct DetailedJet {
    MkwMesh mesh, far;
    JetPart parts[JET_GROUPS];
    double gearY;  // the wheels' lowest point, feet
    MkwV3 nose, tail, leftTip, rightTip, finTop, hookTip, wheels[3];
    std::vector<std::vector<MkwV3>> shadow;  // the outlines of its shadow, feet
};

DetailedJet BuildDetailedJet(const DetailedJetSpec &s)
{
    DetailedJet j{};
    MkwMesh &m = j.mesh;
    const double L = s.length, r = L * 0.05, half = s.span / 2;
    const std::vector<MkwV2> body = MkwCircle(16, M_PI / 16);
    // Fuselage: the radome, the cockpit, the wide middle over the engines and the boat tail.
    m.Loft(2, body,
           {R(-0.47 * L, 0, 0.1 * r, 1.6 * r, 0.7 * r), R(-0.40 * L, 0, 0.05 * r, 1.9 * r, 0.85 * r),
            R(-0.28 * L, 0, 0, 2.1 * r, 0.95 * r), R(-0.12 * L, 0, 0, 2.2 * r, 1.0 * r), R(0.02 * L, 0, 0, 2.1 * r, 1.0 * r),
            R(0.14 * L, 0, 0, 1.5 * r, 0.95 * r), R(0.24 * L, 0, 0, 1.0 * r, 0.9 * r), R(0.32 * L, 0, -0.05 * r, 0.8 * r, 0.75 * r),
            R(0.40 * L, 0, -0.15 * r, 0.55 * r, 0.55 * r), R(0.46 * L, 0, -0.25 * r, 0.3 * r, 0.3 * r),
            R(0.50 * L, 0, -0.3 * r, 0, 0)},
           s.skin);
    Canopy(m, 0.14 * L, 0.33 * L, 0.6 * r, 0.62 * r, 0.95 * r);
    const size_t mirrored = m.FaceCount();
    // Intake, wing with its flap and aileron, tailplane, fin with its rudder, nozzle: the right
    // side, mirrored for the left.
    m.Extrude(2, {{1.3 * r, -0.7 * r}, {2.35 * r, -0.7 * r}, {2.35 * r, 0.45 * r}, {1.3 * r, 0.45 * r}}, -0.05 * L, 0.22 * L,
              kJetPanel);
    const double wy0 = -0.25 * r, wy1 = -0.25 * r + 0.7, rootFront = 0.10 * L, rootBack = -0.26 * L;
    const double tipFront = -0.17 * L, tipBack = -0.26 * L, flapSpan = 0.55 * half;
    m.Extrude(1, {{1.8 * r, rootFront}, {half, tipFront}, {half, tipBack + 0.03 * L}, {flapSpan + 0.1, rootBack + 0.03 * L}, {1.8 * r, rootBack + 0.03 * L}},
              wy0, wy1, s.skin);
    m.Group(JET_RIGHT_FLAP);
    m.Box({1.8 * r, wy0 + 0.05, rootBack}, {flapSpan, wy1 - 0.05, rootBack + 0.03 * L}, kJetPanel);
    m.Group(JET_RIGHT_AILERON);
    m.Box({flapSpan + 0.1, wy0 + 0.05, tipBack}, {half - 0.3, wy1 - 0.05, tipBack + 0.03 * L}, kJetPanel);
    m.Group(JET_RIGHT_TAIL);
    m.Extrude(1, {{1.2 * r, -0.36 * L}, {0.6 * half, -0.45 * L}, {0.6 * half, -0.50 * L}, {1.2 * r, -0.50 * L}}, -0.1 * r, -0.1 * r + 0.5,
              s.skin);
    m.Group(-1);
    const double finX = 1.3 * r, finBase = 0.8 * r, finTop = 0.8 * r + 0.19 * L;
    m.Extrude(0, {{-0.26 * L, finBase}, {-0.40 * L, finTop}, {-0.45 * L, finTop}, {-0.43 * L, finBase + 0.35 * (finTop - finBase)}, {-0.44 * L, finBase}},
              finX - 0.2, finX + 0.2, s.skin);
    m.Group(JET_RIGHT_RUDDER);
    m.Extrude(0, {{-0.44 * L, finBase}, {-0.43 * L, finBase + 0.35 * (finTop - finBase)}, {-0.45 * L, finTop - 0.5}, {-0.49 * L, finTop - 0.5}, {-0.49 * L, finBase}},
              finX - 0.15, finX + 0.15, kJetPanel);
    m.Group(JET_RIGHT_NOZZLE);
    const double nozzleX = 0.9 * r, nozzleY = -0.1 * r;
    m.Loft(2, MkwCircle(12, M_PI / 12), {R(-0.50 * L, nozzleX, nozzleY, 0.5 * r, 0.5 * r), R(-0.535 * L, nozzleX, nozzleY, 0.55 * r, 0.55 * r)},
           kNozzle);
    m.Group(-1);
    m.Cylinder(2, {nozzleX, nozzleY, 0}, 0.42 * r, -0.538 * L, -0.533 * L, 12, kAfterburner);
    m.MirrorX(mirrored, -1);  // the left side's parts are the groups before the right side's

    // Landing gear, down: the nose leg under the cockpit, the main legs under the intakes.
    const double legTop = -0.6 * r, wheelR = 1.1, gy = -0.6 * r - 5.5;
    auto leg = [&](JetGroup g, double x, double z, double wheelW) {
        m.Group(g);
        m.Cylinder(1, {x, 0, z}, 0.25, gy + wheelR, legTop, 6, kStrut);
        m.Cylinder(0, {0, gy + wheelR, z}, wheelR, x - wheelW / 2, x + wheelW / 2, 12, kTyre);
        m.Box({x - 0.05, gy + 1.8, z - 1.6}, {x + 0.05, legTop, z - 0.2}, s.skin);  // gear door
        m.Group(-1);
    };
    leg(JET_NOSE_GEAR, 0, 0.30 * L, 0.7);
    leg(JET_RIGHT_GEAR, 1.8 * r, -0.10 * L, 0.9);
    leg(JET_LEFT_GEAR, -1.8 * r, -0.10 * L, 0.9);
    j.gearY = gy;
    j.wheels[0] = {0, gy, 0.30 * L};
    j.wheels[1] = {-1.8 * r, gy, -0.10 * L};
    j.wheels[2] = {1.8 * r, gy, -0.10 * L};
    // Tail hook under the tail, stowed along the belly; the air brake on the spine behind the
    // canopy; the bay doors under the belly.
    m.Group(JET_HOOK);
    m.Box({-0.15, -0.9 * r - 0.3, -0.46 * L}, {0.15, -0.9 * r, -0.34 * L}, kHookStripe);
    m.Group(JET_AIR_BRAKE);
    m.Box({-0.7 * r, 0.95 * r, 0.02 * L}, {0.7 * r, 0.95 * r + 0.25, 0.12 * L}, kJetPanel);
    m.Group(-1);
    if (s.bayDoors) {
        m.Group(JET_RIGHT_BAY);
        m.Box({0.05, -1.0 * r - 0.2, -0.08 * L}, {0.9 * r, -1.0 * r, 0.12 * L}, kJetPanel);
        m.Group(JET_LEFT_BAY);
        m.Box({-0.9 * r, -1.0 * r - 0.2, -0.08 * L}, {-0.05, -1.0 * r, 0.12 * L}, kJetPanel);
        m.Group(-1);
    }

    j.parts[JET_NOSE_GEAR] = {0, 1, 1, {0, legTop, 0.30 * L}};
    j.parts[JET_RIGHT_GEAR] = {2, 1, 1, {1.8 * r, legTop, -0.10 * L}};
    j.parts[JET_LEFT_GEAR] = {4, 1, 1, {-1.8 * r, legTop, -0.10 * L}};
    j.parts[JET_HOOK] = {6, 1, 1, {0, -0.9 * r, -0.34 * L}};
    j.parts[JET_AIR_BRAKE] = {20, 1, 1, {0, 0.95 * r, 0.12 * L}};
    j.parts[JET_RIGHT_FLAP] = {28, 1, 1, {0, 0, rootBack + 0.03 * L}};
    j.parts[JET_LEFT_FLAP] = {29, 1, 1, {0, 0, rootBack + 0.03 * L}};
    j.parts[JET_RIGHT_AILERON] = {30, 1, 1, {0, 0, tipBack + 0.03 * L}};
    j.parts[JET_LEFT_AILERON] = {31, 1, 1, {0, 0, tipBack + 0.03 * L}};
    j.parts[JET_RIGHT_TAIL] = {23, 1, 1, {0, -0.1 * r, -0.45 * L}};
    j.parts[JET_LEFT_TAIL] = {24, 1, 1, {0, -0.1 * r, -0.45 * L}};
    j.parts[JET_RIGHT_RUDDER] = {14, 1, 2, {finX, 0, -0.44 * L}};
    j.parts[JET_LEFT_RUDDER] = {40, 1, 2, {-finX, 0, -0.44 * L}};
    j.parts[JET_RIGHT_NOZZLE] = {10, 3, 3, {nozzleX, nozzleY, 0}};
    j.parts[JET_LEFT_NOZZLE] = {11, 3, 3, {-nozzleX, nozzleY, 0}};
    j.parts[JET_RIGHT_BAY] = {18, 1, 3, {0.9 * r, -1.0 * r, 0}};
    j.parts[JET_LEFT_BAY] = {19, 1, 3, {-0.9 * r, -1.0 * r, 0}};

    j.nose = {0, -0.3 * r, 0.50 * L};
    j.tail = {0, -0.3 * r, -0.50 * L};
    j.rightTip = {half, wy1, tipFront - 0.02 * L};
    j.leftTip = {-half, wy1, tipFront - 0.02 * L};
    j.finTop = {finX, finTop + 0.2, -0.43 * L};
    j.hookTip = {0, -0.9 * r - 0.3, -0.46 * L};

    // The shadow: the fuselage, the wing with its root and the tailplane seen from above, and
    // the fins seen from the side, all convex.
    const double y = -0.25 * r;
    j.shadow = {
        {{0, y, 0.50 * L}, {1.6 * r, y, 0.30 * L}, {2.2 * r, y, -0.10 * L}, {1.6 * r, y, -0.50 * L},
         {-1.6 * r, y, -0.50 * L}, {-2.2 * r, y, -0.10 * L}, {-1.6 * r, y, 0.30 * L}},
        {{-half, y, tipBack}, {-half, y, tipFront}, {0, y, rootFront + 0.05 * L}, {half, y, tipFront}, {half, y, tipBack}},
        {{-0.6 * half, y, -0.50 * L}, {-0.6 * half, y, -0.45 * L}, {0, y, -0.32 * L}, {0.6 * half, y, -0.45 * L},
         {0.6 * half, y, -0.50 * L}},
        {{finX, finBase, -0.26 * L}, {finX, finTop, -0.40 * L}, {finX, finTop, -0.47 * L}, {finX, finBase, -0.49 * L}},
        {{-finX, finBase, -0.26 * L}, {-finX, finTop, -0.40 * L}, {-finX, finTop, -0.47 * L}, {-finX, finBase, -0.49 * L}},
    };

    // The simple level: a six-sided fuselage, one wing, the tailplane, the fins and the canopy.
    MkwMesh &f = j.far;
    f.Loft(2, MkwCircle(6, M_PI / 6),
           {R(-0.50 * L, 0, 0, 1.6 * r, 0.8 * r), R(-0.10 * L, 0, 0, 2.2 * r, 1.0 * r), R(0.30 * L, 0, 0, 0.9 * r, 0.8 * r),
            R(0.50 * L, 0, -0.3 * r, 0, 0)},
           s.skin);
    f.Extrude(1, {{-half, tipBack}, {-half, tipFront}, {0, rootFront + 0.05 * L}, {half, tipFront}, {half, tipBack}}, wy0, wy1, s.skin);
    f.Extrude(1, {{-0.6 * half, -0.50 * L}, {-0.6 * half, -0.45 * L}, {0, -0.32 * L}, {0.6 * half, -0.45 * L}, {0.6 * half, -0.50 * L}},
              -0.1 * r, -0.1 * r + 0.5, s.skin);
    for (double x : {finX, -finX})
        f.Extrude(0, {{-0.26 * L, finBase}, {-0.40 * L, finTop}, {-0.47 * L, finTop}, {-0.49 * L, finBase}}, x - 0.2, x + 0.2, s.skin);
    f.Box({-0.5 * r, 0.6 * r, 0.15 * L}, {0.5 * r, 1.4 * r, 0.32 * L}, kGlass);
    return j;
}

MkwModel DetailedJetModel(const DetailedJetSpec &s)
{
    DetailedJet j = BuildDetailedJet(s);
    MkwModel model;
    model.scale = 8;
    MkwLevel near = j.mesh.Level(model.scale, 0x800);
    for (int g = 0; g < JET_GROUPS; g++) {
        const JetPart &p = j.parts[g];
        MkwPart part{p.kind, p.motion, p.axis,
                     {MkwUnits(model.scale, p.pivot.x), MkwUnits(model.scale, p.pivot.y), MkwUnits(model.scale, p.pivot.z)}, {}};
        for (size_t v = 0; v < near.vertexGroup.size(); v++)
            if (near.vertexGroup[v] == g) part.vertices.push_back((uint16_t)v);
        if (!part.vertices.empty()) near.parts.push_back(part);
    }
    // Navigation lights: red on the left wing tip, green on the right, white on the tail; the
    // red anti-collision light on top of both fins, blinking.
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, white[4] = {1, 1, 1, 1};
    const uint16_t leftTip = MkwLevelPoint(near, model.scale, j.leftTip), rightTip = MkwLevelPoint(near, model.scale, j.rightTip);
    const uint16_t tail = MkwLevelPoint(near, model.scale, j.tail);
    near.lights.push_back({leftTip, 2000, {red[0], red[1], red[2], red[3]}});
    near.lights.push_back({rightTip, 2000, {green[0], green[1], green[2], green[3]}});
    near.lights.push_back({tail, 1500, {white[0], white[1], white[2], white[3]}});
    const uint16_t fin0 = MkwLevelPoint(near, model.scale, j.finTop);
    MkwLevelPoint(near, model.scale, {-j.finTop.x, j.finTop.y, j.finTop.z});
    near.strings.push_back({fin0, (uint16_t)(fin0 + 1), {1, 0.1f, 0.1f, 1}, 200000, 0, 150, 1050});
    // The contact points: the three wheels, the hook, the body's ends and the wing tips (the
    // tips also the pair of the part-group effects).
    for (const MkwV3 &w : j.wheels) model.contacts.push_back({MkwLevelPoint(near, model.scale, w), MODEL_CONTACT_WHEEL, 0});
    const uint16_t hookTop = MkwLevelPoint(near, model.scale, {0, j.hookTip.y + 0.3, -0.34 * s.length});
    const uint16_t hook = MkwLevelPoint(near, model.scale, j.hookTip);
    model.contacts.push_back({hook, MODEL_CONTACT_HOOK, hookTop});
    model.contacts.push_back({MkwLevelPoint(near, model.scale, j.nose), MODEL_CONTACT_BODY, 0});
    model.contacts.push_back({tail, MODEL_CONTACT_BODY, 0});
    model.contacts.push_back({leftTip, MODEL_CONTACT_BODY | 0x1000000u, 0});
    model.contacts.push_back({rightTip, MODEL_CONTACT_BODY | 0x1000000u, 0});
    MkwLevel farLevel = j.far.Level(model.scale, MODEL_LOD_EVERY_DISTANCE);
    farLevel.lights = {};
    for (MkwLevel *level : {&near, &farLevel}) MkwShadowOutlines(*level, model.scale, j.shadow);
    model.levels.push_back(near);
    model.levels.push_back(farLevel);
    model.hitLimit = 0x100;
    return model;
}

MkwMesh CanopyPiece(double length)
{
    MkwMesh m;
    Canopy(m, -length / 2, length / 2, 0, 0.2 * length, 0.22 * length);
    return m;
}

MkwMesh Airliner(double L, double span, bool radome)
{
    MkwMesh m;
    const double r = 6.5, half = span / 2;
    m.Loft(2, MkwCircle(10, M_PI / 10),
           {R(-0.50 * L, 0, 0.45 * r, 0.15 * r, 0.3 * r), R(-0.38 * L, 0, 0.1 * r, 0.8 * r, 0.85 * r), Rr(-0.2 * L, r),
            Rr(0.38 * L, r), R(0.46 * L, 0, -0.1 * r, 0.7 * r, 0.7 * r), R(0.5 * L, 0, -0.2 * r, 0, 0)},
           kWhite);
    m.Extrude(0, {{-0.34 * L, 0.8 * r}, {-0.46 * L, 0.8 * r + 0.22 * L}, {-0.50 * L, 0.8 * r + 0.22 * L}, {-0.5 * L, 0.8 * r}},
              -0.6, 0.6, kWhite);  // fin
    if (radome) {
        m.Box({-0.8, 0.8 * r, -0.16 * L}, {0.8, r + 9, -0.08 * L}, kGrey);
        m.Cylinder(1, {0, 0, -0.12 * L}, 15, r + 9, r + 12, 12, kDark);
    }
    size_t mirrored = m.FaceCount();
    const double wingY = -0.45 * r;
    m.Extrude(1, {{r, 0.08 * L}, {half, -0.22 * L}, {half, -0.27 * L}, {r, -0.12 * L}}, wingY, wingY + 1.5, kLightGrey);
    m.Extrude(1, {{0.6 * r, -0.36 * L}, {0.32 * half, -0.45 * L}, {0.32 * half, -0.49 * L}, {0.6 * r, -0.47 * L}},
              0.2 * r, 0.2 * r + 1, kLightGrey);
    for (double x : {0.4 * half, 0.68 * half}) {
        double lead = 0.08 * L - (x - r) / (half - r) * 0.30 * L;
        m.Box({x - 0.4, wingY - 3, lead - 8}, {x + 0.4, wingY, lead + 2}, kGrey);  // pylon
        m.Cylinder(2, {x, wingY - 4.5, 0}, 2.8, lead - 6, lead + 12, 8, kGrey);
    }
    m.MirrorX(mirrored);
    return m;
}

MkwMesh Helicopter(double L, double rotor, const MkwMaterial &skin)
{
    MkwMesh m;
    const double r = 0.075 * L, hub = 1.1 * r + 2.5;
    m.Loft(2, Oct(),
           {R(-0.10 * L, 0, 0.1 * r, 0.7 * r, 0.8 * r), R(0.05 * L, 0, 0, r, 1.1 * r), R(0.30 * L, 0, 0, r, 1.1 * r),
            R(0.42 * L, 0, -0.2 * r, 0.7 * r, 0.8 * r), R(0.49 * L, 0, -0.3 * r, 0, 0)},
           skin);
    Canopy(m, 0.28 * L, 0.47 * L, 0.2 * r, 0.75 * r, 0.8 * r);
    m.Loft(2, Oct(), {R(-0.12 * L, 0, 0.35 * r, 0.4 * r, 0.45 * r), R(-0.46 * L, 0, 0.55 * r, 0.15 * r, 0.2 * r)}, skin);
    m.Extrude(0, {{-0.40 * L, 0.5 * r}, {-0.46 * L, 0.5 * r + 0.1 * L}, {-0.50 * L, 0.5 * r + 0.1 * L}, {-0.48 * L, 0.5 * r}},
              -0.3, 0.3, skin);
    m.Box({0.35, 0.9 * r - 0.06 * L, -0.49 * L}, {0.55, 0.9 * r + 0.06 * L, -0.45 * L}, kDark);  // tail rotor
    m.Cylinder(1, {0, 0, 0.12 * L}, 0.6, 1.1 * r, hub, 6, kDark);
    m.Box({-rotor / 2, hub, 0.12 * L - 1}, {rotor / 2, hub + 0.3, 0.12 * L + 1}, kBlack);
    m.Box({-1, hub + 0.3, 0.12 * L - rotor / 2}, {1, hub + 0.6, 0.12 * L + rotor / 2}, kBlack);
    size_t mirrored = m.FaceCount();
    m.Box({0.6 * r, -1.45 * r, -0.1 * L}, {0.75 * r, -1.3 * r, 0.3 * L}, kDark);  // skid
    m.Box({0.62 * r, -1.3 * r, 0.0}, {0.72 * r, -0.6 * r, 1.0}, kDark);
    m.Box({0.62 * r, -1.3 * r, 0.2 * L - 1}, {0.72 * r, -0.6 * r, 0.2 * L}, kDark);
    m.MirrorX(mirrored);
    return m;
}

MkwMesh Balloon(void)
{
    MkwMesh m;
    const std::vector<MkwV2> round = MkwCircle(12, M_PI / 12);
    m.Loft(1, round, {Rr(12, 5), Rr(18, 18), Rr(28, 27)}, kRed);
    m.Loft(1, round, {Rr(28, 27), Rr(42, 30), Rr(54, 26)}, kYellow);
    m.Loft(1, round, {Rr(54, 26), Rr(64, 16), Rr(69, 0)}, kBlue);
    m.Box({-2.5, 0, -2.5}, {2.5, 4, 2.5}, kBrown);
    for (double x : {-2.2, 2.2})
        for (double z : {-2.2, 2.2}) m.Box({x - 0.1, 4, z - 0.1}, {x + 0.1, 12, z + 0.1}, kDark);
    return m;
}

// ---- Weapons ---------------------------------------------------------------------------------------
struct WeaponSpec {
    double length, diameter, finSpan;
    bool canards, wings, bomb;
    MkwMaterial body;
};

MkwMesh Weapon(const WeaponSpec &s)
{
    MkwMesh m;
    const double L = s.length, r = s.diameter / 2, f = s.finSpan / 2, t = std::max(0.04, 0.05 * s.diameter);
    const std::vector<MkwV2> round = MkwCircle(6, M_PI / 6);
    if (s.bomb)
        m.Loft(2, round, {Rr(-0.5 * L, 0.6 * r), Rr(-0.36 * L, r), Rr(0.2 * L, r), Rr(0.4 * L, 0.75 * r), Rr(0.5 * L, 0.25 * r)},
               s.body);
    else
        m.Loft(2, round, {Rr(-0.5 * L, 0.9 * r), Rr(0.3 * L, r), Rr(0.43 * L, 0.6 * r), Rr(0.5 * L, 0)},
               s.body);
    // Cross fins at the tail, canards at the nose, wings about the middle.
    // Each pair of fins is one plate through the body.
    auto cross = [&](double z0, double z1, double zTip0, double zTip1, double span) {
        m.Extrude(1, {{-span, zTip1}, {-span, zTip0}, {-0.5 * r, z0}, {0.5 * r, z0}, {span, zTip0}, {span, zTip1}}, -t, t, s.body);
        m.Extrude(0, {{zTip1, -span}, {z1, -0.5 * r}, {z1, 0.5 * r}, {zTip1, span}, {zTip0, span}, {z0, 0.5 * r}, {z0, -0.5 * r}, {zTip0, -span}}, -t, t, s.body);
    };
    cross(-0.30 * L, -0.5 * L, -0.44 * L, -0.5 * L, f);
    if (s.canards) cross(0.30 * L, 0.20 * L, 0.26 * L, 0.22 * L, 0.6 * f);
    if (s.wings) {
        size_t mark = m.FaceCount();
        m.Extrude(1, {{r, 0.08 * L}, {2.2 * f, -0.02 * L}, {2.2 * f, -0.08 * L}, {r, -0.10 * L}}, -t, t, s.body);
        m.MirrorX(mark);
    }
    return m;
}

// ---- Crew, seats, the parachute, the cockpit and the wake ------------------------------------------------
MkwMesh Figure(const MkwMaterial &shirt, const MkwMaterial &trousers, const MkwMaterial &helmet)
{
    MkwMesh m;
    size_t mark = m.FaceCount();
    m.Box({0.1, 0, -0.25}, {0.45, 2.9, 0.25}, trousers);
    m.Box({0.75, 2.8, -0.2}, {1.05, 4.9, 0.2}, shirt);
    m.MirrorX(mark);
    m.Box({-0.75, 2.9, -0.35}, {0.75, 5.0, 0.35}, shirt);
    m.Box({-0.4, 5.0, -0.4}, {0.4, 5.9, 0.4}, helmet);
    return m;
}

MkwMesh Seat(void)
{
    MkwMesh m;
    m.Box({-1.2, 0, -1.3}, {1.2, 1.8, 1.3}, kDark);
    m.Box({-1.2, 1.8, -1.3}, {1.2, 4.6, -0.7}, kDark);
    m.Box({-0.9, 4.6, -1.3}, {0.9, 5.2, -0.8}, kYellow);
    return m;
}

MkwMesh Parachute(void)
{
    MkwMesh m;
    m.Loft(1, MkwCircle(12, M_PI / 12), {Rr(18, 13), Rr(22, 11), Rr(25, 6.5), Rr(26, 0)}, kOrange);
    for (double x : {-9.0, 9.0}) m.Box({x - 0.05, 5, -0.05}, {x + 0.05, 18, 0.05}, kWhite);
    return m;
}

MkwMesh CockpitTub(void)
{
    MkwMesh m;
    m.Box({-1.6, -1.0, -3}, {1.6, -0.6, 3}, kDark);
    m.Box({-1.6, -0.6, 1.8}, {1.6, 1.2, 2.4}, kBlack);    // instrument panel
    m.Box({-1.6, -0.6, -3}, {-1.2, 0.6, 1.8}, kGrey);     // consoles
    m.Box({1.2, -0.6, -3}, {1.6, 0.6, 1.8}, kGrey);
    m.Box({-0.8, -0.6, -1.8}, {0.8, 2.5, -1.2}, kDark);   // seat
    return m;
}

MkwMesh Wake(void)
{
    MkwMesh m;
    m.Extrude(1, {{-30, 0}, {30, 0}, {110, -700}, {-110, -700}}, 0, 0.3, kFoam);
    return m;
}

// ---- Ground vehicles ----------------------------------------------------------------------------------
MkwMesh Tank(double L, double W, const MkwMaterial &skin)
{
    MkwMesh m;
    m.Box({-(W / 2 - 2.3), 1.4, -(L / 2 - 1)}, {W / 2 - 2.3, 2.8, L / 2 - 1}, skin);
    m.Extrude(0, {{-L / 2, 2.8}, {L / 2 - 1, 2.8}, {L / 2, 3.4}, {L / 2 - 4, 4.6}, {-L / 2, 4.6}}, -W / 2, W / 2, skin);
    m.Extrude(1, {{-0.32 * W, -0.28 * L}, {0.32 * W, -0.28 * L}, {0.42 * W, -0.05 * L}, {0.3 * W, 0.14 * L},
                  {-0.3 * W, 0.14 * L}, {-0.42 * W, -0.05 * L}},
              4.6, 7.0, skin);
    m.Cylinder(2, {0, 5.9, 0}, 0.32, 0.14 * L, 0.69 * L, 6, kDark);
    size_t mark = m.FaceCount();
    m.Extrude(0, {{-L / 2 + 1, 0}, {L / 2 - 2, 0}, {L / 2 - 0.3, 1.8}, {L / 2 - 1.2, 2.8}, {-L / 2 + 0.2, 2.8}, {-L / 2 - 0.2, 1.4}},
              W / 2 - 2.3, W / 2, kBlack);  // track
    m.MirrorX(mark);
    return m;
}

void Wheels(MkwMesh &m, double W, double radius, std::initializer_list<double> axles)
{
    size_t mark = m.FaceCount();
    for (double z : axles) m.Cylinder(0, {0, radius, z}, radius, W / 2 - 1.0, W / 2, 8, kBlack);
    m.MirrorX(mark);
}

MkwMesh Truck(double L, double W, const MkwMaterial &body, const MkwMaterial &cover)
{
    MkwMesh m;
    m.Box({-(W / 2 - 0.6), 1.8, -L / 2}, {W / 2 - 0.6, 2.6, L / 2}, kDark);
    m.Box({-W / 2, 2.6, L / 2 - 6}, {W / 2, 7.0, L / 2 - 2.5}, body);          // cab
    m.Box({-(W / 2 - 0.5), 2.6, L / 2 - 2.5}, {W / 2 - 0.5, 4.8, L / 2}, body); // hood
    m.Box({-(W / 2 - 0.4), 5.0, L / 2 - 2.6}, {W / 2 - 0.4, 6.6, L / 2 - 2.4}, kGlass);
    m.Box({-W / 2, 2.6, -L / 2}, {W / 2, 4.2, L / 2 - 6.5}, body);             // bed
    m.Extrude(2, {{-W / 2, 4.2}, {W / 2, 4.2}, {W / 2, 7.0}, {W / 4, 8.0}, {-W / 4, 8.0}, {-W / 2, 7.0}}, -L / 2, L / 2 - 6.5,
              cover);
    Wheels(m, W, 1.7, {L / 2 - 4, -L / 2 + 5.5, -L / 2 + 2.3});
    return m;
}

MkwMesh Jeep(double L, double W, bool roof, const MkwMaterial &body)
{
    MkwMesh m;
    m.Box({-W / 2, 1.2, -L / 2}, {W / 2, 3.3, L / 2}, body);
    if (roof)
        m.Extrude(0, {{-L / 2, 3.3}, {L / 5, 3.3}, {L / 5 - 1.5, 5.8}, {-L / 2, 5.8}}, -(W / 2 - 0.4), W / 2 - 0.4, body);
    else
        m.Box({-(W / 2 - 0.2), 3.3, L / 5 - 0.15}, {W / 2 - 0.2, 4.7, L / 5 + 0.15}, kGlass);
    Wheels(m, W + 0.6, 1.3, {L / 2 - 2, -L / 2 + 2});
    return m;
}

MkwMesh Apc(double L, double W)
{
    MkwMesh m;
    m.Extrude(0, {{-L / 2, 1.4}, {L / 2 - 2, 1.4}, {L / 2, 3.6}, {L / 2 - 4, 6.5}, {-L / 2, 6.5}}, -W / 2, W / 2, kCamo);
    m.Cylinder(1, {0, 0, 0}, 1.6, 6.5, 7.8, 8, kOlive);
    Wheels(m, W + 0.8, 1.6, {L / 2 - 3, 0, -L / 2 + 3});
    return m;
}

MkwMesh GunSite(void)
{
    MkwMesh m;
    m.Cylinder(1, {0, 0, 0}, 5, 0, 1.5, 10, kConcrete);
    m.Box({-2.5, 1.5, -2.5}, {2.5, 4.0, 2.5}, kOlive);
    size_t mark = m.FaceCount();
    m.Extrude(0, {{-0.3, 3.0}, {0.3, 3.0}, {6.3, 9.0}, {5.7, 9.0}}, 0.5, 0.8, kDark);
    m.MirrorX(mark);
    return m;
}

MkwMesh SamSite(void)
{
    MkwMesh m;
    m.Box({-4, 1.5, -9}, {4, 3, 9}, kOlive);
    Wheels(m, 8.8, 1.4, {-5, 5});
    size_t mark = m.FaceCount();
    m.Extrude(0, {{-6, 3.5}, {-5, 3.5}, {7, 10.4}, {6, 10.4}}, 1.0, 1.3, kDark);             // rail
    m.Extrude(0, {{-5.5, 4.2}, {-4.5, 3.9}, {8.5, 11.4}, {7.5, 11.7}}, 1.0, 2.3, kWhite);    // missile
    m.MirrorX(mark);
    return m;
}

MkwMesh Bulldozer(void)
{
    MkwMesh m;
    m.Box({-4, 1.6, -6}, {4, 5.5, 5}, kYellow);
    m.Box({-3, 5.5, -5}, {3, 9.5, 0}, kYellow);
    m.Box({-3.2, 6.5, -0.05}, {3.2, 9.2, 0.05}, kGlass);
    m.Box({-6, 0, 7}, {6, 4.5, 7.8}, kSteel);  // blade
    size_t mark = m.FaceCount();
    m.Box({4, 0, -7}, {5.8, 2.6, 6}, kBlack);
    m.Box({4.5, 1.5, 5}, {5.0, 2.3, 7.2}, kSteel);
    m.MirrorX(mark);
    return m;
}

MkwMesh FireEngine(void)
{
    MkwMesh m = Truck(32, 8.2, {190, 30, 30}, {190, 30, 30});
    m.Box({-1.5, 8.0, -14}, {1.5, 8.8, 10}, kLightGrey);  // ladder
    return m;
}

MkwMesh Semi(void)
{
    MkwMesh m = Truck(20, 8.2, kBlue, kBlue);
    m.Box({-4.2, 3.2, -50}, {4.2, 13, -11}, kWhite);  // trailer
    Wheels(m, 8.4, 1.7, {-46, -42});
    return m;
}

// ---- Ships -------------------------------------------------------------------------------------------
// A hull along z: half beam B at the waterline (y = 0), deck at freeboard F, keel at draft D;
// red below the water, `side` above it, the deck on top.
void Hull(MkwMesh &m, double L, double B, double F, double D, const MkwMaterial &side, const MkwMaterial &deck,
          double zc = 0)
{
    const std::vector<MkwV2> section = {{-1, F}, {-1, 0}, {-0.65, -D}, {0.65, -D}, {1, 0}, {1, F}};
    const std::vector<MkwMaterial> edges = {side, kHullRed, kHullRed, kHullRed, side, deck};
    m.Loft(2, section,
           {R(zc - 0.5 * L, 0, 0, 0.82 * B, 1), R(zc - 0.42 * L, 0, 0, B, 1), R(zc + 0.15 * L, 0, 0, B, 1),
            R(zc + 0.32 * L, 0, 0, 0.8 * B, 1), R(zc + 0.43 * L, 0, 0, 0.45 * B, 1), R(zc + 0.5 * L, 0, 0, 0, 1)},
           side, edges);
}

struct WarshipSpec {
    double length, halfBeam, freeboard, draft;
    int foreTurrets, aftTurrets, funnels;
};

// A gun turret with two barrels, facing forward or aft.
void Turret(MkwMesh &m, double z, double F, double size, bool forward)
{
    m.Box({-size, F, z - size}, {size, F + 0.7 * size, z + size}, kHaze);
    const double z0 = forward ? z + size : z - 2.8 * size, z1 = forward ? z + 2.8 * size : z - size;
    for (double x : {-0.35 * size, 0.35 * size}) m.Cylinder(2, {x, F + 0.4 * size, 0}, 0.12 * size, z0, z1, 6, kDark);
}

MkwMesh Warship(const WarshipSpec &s)
{
    MkwMesh m;
    const double L = s.length, B = s.halfBeam, F = s.freeboard;
    Hull(m, L, B, F, s.draft, kHaze, kGrey);
    m.Box({-0.55 * B, F, 0.08 * L}, {0.55 * B, F + 0.045 * L, 0.26 * L}, kHaze);
    m.Box({-0.4 * B, F + 0.045 * L, 0.14 * L}, {0.4 * B, F + 0.075 * L, 0.24 * L}, kLightGrey);
    m.Box({-0.5 * B, F, -0.22 * L}, {0.5 * B, F + 0.035 * L, 0.02 * L}, kHaze);
    m.Box({-1, F + 0.075 * L, 0.17 * L}, {1, F + 0.15 * L, 0.19 * L}, kDark);  // mast
    m.Box({-0.35 * B, F + 0.13 * L, 0.175 * L}, {0.35 * B, F + 0.135 * L, 0.185 * L}, kDark);
    for (int i = 0; i < s.funnels; i++) {
        double z = -0.08 * L - 0.08 * L * i;
        m.Box({-0.22 * B, F + 0.035 * L, z - 0.035 * L}, {0.22 * B, F + 0.085 * L, z}, kGrey);
    }
    const double gun = std::max(4.0, 0.28 * B);
    for (int i = 0; i < s.foreTurrets; i++) Turret(m, 0.34 * L - 0.08 * L * i, F, gun, true);
    for (int i = 0; i < s.aftTurrets; i++) Turret(m, -0.34 * L + 0.08 * L * i, F, gun, false);
    return m;
}

MkwMesh Carrier(bool angled)
{
    MkwMesh m;
    const double deckTop = 13312.0 / MKW_WORLD_UNITS_PER_FT;  // the flight deck, 72.4 ft
    // The hull's sides meet the flight deck's underside and it is open at the top: a hull deck
    // there, hidden under the flight deck, would show through it in the cockpit view on the
    // deck, where the depth across the flight deck's large faces is coarse. The assault ship is
    // shorter.
    const double hullTop = deckTop - 5;
    Hull(m, angled ? 1020 : 820, angled ? 67 : 53, hullTop, angled ? 37 : 27, kHaze, kGrey, angled ? 10 : 0);
    m.DropFlatFaces(0, hullTop);
    if (angled)
        m.Extrude(1, {{-75, -515}, {90, -515}, {105, -60}, {100, 300}, {60, 540}, {-55, 540}, {-95, 240}, {-130, -240}},
                  deckTop - 5, deckTop, kDeck, {kHaze});
    else
        m.Extrude(1, {{-60, -420}, {60, -420}, {60, 380}, {40, 420}, {-40, 420}, {-60, 380}}, deckTop - 5, deckTop, kDeck, {kHaze});
    const double x = angled ? 72 : 45;
    m.Box({x, deckTop, -40}, {x + 28, deckTop + 45, 110}, kHaze);                       // island
    m.Box({x + 4, deckTop + 45, -10}, {x + 26, deckTop + 60, 70}, kLightGrey);          // bridge
    m.Box({x + 12, deckTop + 60, 20}, {x + 18, deckTop + 105, 26}, kDark);              // mast
    m.Box({x + 8, deckTop + 95, 18}, {x + 22, deckTop + 99, 28}, kDark);                // radar
    return m;
}

// The carrier's deck faces: the level-0 faces of the deck texture that face up, for the deck
// contact; the carrier cannot be destroyed. Its shadow: the flight deck's outline on the water
// at every level, and at level 0 the island's (with its bridge) cast onto the deck. Four
// arresting wires across the landing area aft, a strip each just above the deck (their faces
// carry the wire bits 1 to 4); and the hull's sides and ends as its solid faces.
void CarrierDeck(MkwModel &model)
{
    MkwLevel &level = model.levels[0];
    const std::vector<MkwFace> &faces = level.faces;
    std::vector<uint32_t> deck;
    for (size_t f = 0; f < faces.size(); f++)
        if (faces[f].texture == MkwFaceTexture(kDeck) && faces[f].normal[1] > MODEL_NORMAL_ONE * 9 / 10) {
            model.collision.push_back({(uint32_t)f, MODEL_COLLISION_DECK | MODEL_COLLISION_CONTACT});
            deck.push_back((uint32_t)f);
        }
    for (size_t f = 0; f < faces.size(); f++)
        if (std::abs(faces[f].normal[1]) < MODEL_NORMAL_ONE / 2) model.solid.push_back({(uint32_t)f, 0});
    const double wireY = 13312.0 / MKW_WORLD_UNITS_PER_FT + 0.5;
    for (int wire = 0; wire < 4; wire++) {
        const double z = -380 + 30 * wire;
        MkwFace face{};
        for (MkwV3 p : {MkwV3{-45, wireY, z}, MkwV3{45, wireY, z}, MkwV3{45, wireY, z + 4}, MkwV3{-45, wireY, z + 4}})
            face.vertices.push_back(MkwLevelPoint(level, model.scale, p));
        face.kind = MODEL_FACE_SUN_LIT;
        face.colour[0] = face.colour[1] = face.colour[2] = 40;
        face.normal[1] = MODEL_NORMAL_ONE;
        level.faces.push_back(face);
        model.collision.push_back({(uint32_t)level.faces.size() - 1, MODEL_COLLISION_WIRE_1 << wire});
    }
    model.hitLimit = MODEL_HIT_LIMIT_NONE;
    const double deckTop = 13312.0 / MKW_WORLD_UNITS_PER_FT, x = 72;
    const std::vector<MkwV3> hull = {{-75, deckTop, -515}, {90, deckTop, -515}, {105, deckTop, -60}, {100, deckTop, 300},
                                     {60, deckTop, 540},  {-55, deckTop, 540}, {-95, deckTop, 240}, {-130, deckTop, -240}};
    for (MkwLevel &level : model.levels) MkwShadowOutlines(level, model.scale, {hull});
    if (deck.empty()) return;
    // The island seen from above at the bridge's top, and its side toward the deck standing up.
    const double top = deckTop + 60;
    MkwLevel &near = model.levels[0];
    const uint32_t roof = MkwShadowFace(near, model.scale, {{x, top, -40}, {x + 28, top, -40}, {x + 28, top, 110}, {x, top, 110}});
    const uint32_t side = MkwShadowFace(near, model.scale, {{x, deckTop, -40}, {x, top, -40}, {x, top, 110}, {x, deckTop, 110}});
    near.selfShadows.push_back({{0, 1, roof}, deck});
    near.selfShadows.push_back({{0, 1, side}, deck});
}

// Ships, ground vehicles and sites: rounds and hulls stop on every face of the detailed level,
// and enough hits destroy them.
constexpr int32_t kStructureHitLimit = 64;
void SolidStructure(MkwModel &model)
{
    if (!model.solid.empty() || model.levels.empty()) return;
    for (uint32_t f = 0; f < model.levels[0].faces.size(); f++) model.solid.push_back({f, 0});
    model.hitLimit = kStructureHitLimit;
}
bool IsStructureRow(const ModelGenericRow &row)
{
    const uint32_t category = (row.altCode >> 8) & 0xFF, idCategory = row.code & 0x1FFFE000;
    return category == 4 || category == 9 || row.code == 0x14805A || row.code == 0x14805B ||
           idCategory == 0x142000 || idCategory == 0x144000;
}

MkwMesh Submarine(double L, double r)
{
    MkwMesh m;
    const double cv = -0.45 * r;
    m.Loft(2, MkwCircle(10, M_PI / 10),
           {R(-0.5 * L, 0, cv, 0.05 * r, 0.05 * r), R(-0.4 * L, 0, cv, 0.7 * r, 0.7 * r), R(-0.2 * L, 0, cv, r, r),
            R(0.35 * L, 0, cv, r, r), R(0.47 * L, 0, cv, 0.6 * r, 0.6 * r), R(0.5 * L, 0, cv, 0, 0)},
           kBlack);
    m.Box({-4, 0.55 * r - 1, 0.15 * L}, {4, 0.55 * r + 18, 0.28 * L}, kBlack);
    m.Extrude(0, {{-0.40 * L, 0}, {-0.48 * L, 0}, {-0.49 * L, 0.55 * r + 8}, {-0.45 * L, 0.55 * r + 8}}, -0.6, 0.6, kBlack);
    return m;
}

// A merchant hull with its bridge aft: a tanker, a cargo ship with containers, a barge.
MkwMesh Merchant(double L, double B, double F, double D, int kind)
{
    MkwMesh m;
    Hull(m, L, B, F, D, kind == 2 ? kRust : kNavy, kind == 2 ? kRustTex : kRed);
    if (kind == 2) return m;
    m.Box({-0.85 * B, F, -0.45 * L}, {0.85 * B, F + 0.06 * L, -0.33 * L}, kWhite);
    m.Box({-0.6 * B, F + 0.06 * L, -0.43 * L}, {0.6 * B, F + 0.085 * L, -0.36 * L}, kWhite);
    m.Box({-0.2 * B, F + 0.06 * L, -0.47 * L}, {0.2 * B, F + 0.1 * L, -0.44 * L}, kBlack);  // funnel
    if (kind == 1) {
        const MkwMaterial colours[4] = {kRed, kBlue, kGreen, kOrange};
        int i = 0;
        for (double z = -0.28 * L; z < 0.3 * L; z += 0.1 * L, i++)
            m.Box({-0.8 * B, F, z}, {0.8 * B, F + 0.035 * L + 4 * (i % 2), z + 0.085 * L}, colours[i % 4]);
    } else {
        m.Box({-1.5, F, -0.33 * L}, {1.5, F + 3, 0.4 * L}, kGrey);  // the deck's pipe run
    }
    return m;
}

MkwMesh SmallBoat(double L, double B, int kind)
{
    MkwMesh m;
    const double F = 0.12 * L;
    Hull(m, L, B, F, 0.12 * L, kind == 0 ? kWhite : kRed, kWood);
    if (kind == 0) {  // sailing boat: mast and sail
        m.Box({-0.2, F, 0.05 * L}, {0.2, F + 1.3 * L, 0.08 * L}, kLightGrey);
        m.Extrude(0, {{0.04 * L, F + 2}, {-0.4 * L, F + 2}, {0.04 * L, F + 1.25 * L}}, -0.05, 0.05, kWhite);
        return m;
    }
    m.Box({-0.6 * B, F, -0.2 * L}, {0.6 * B, F + 0.12 * L, 0.15 * L}, kWhite);  // wheelhouse
    if (kind == 1) {  // tug: funnel
        m.Box({-0.2 * B, F + 0.12 * L, -0.15 * L}, {0.2 * B, F + 0.22 * L, -0.05 * L}, kBlack);
    } else {  // fishing boat: mast and boom
        m.Box({-0.15, F, 0.25 * L}, {0.15, F + 0.5 * L, 0.28 * L}, kDark);
        m.Box({-0.1, F + 0.15 * L, -0.4 * L}, {0.1, F + 0.17 * L, 0.26 * L}, kDark);
    }
    return m;
}

MkwMesh Hovercraft(void)
{
    MkwMesh m;
    m.Loft(1, MkwCircle(10, M_PI / 10), {R(0, 0, 0, 22, 42), R(5, 0, 0, 24, 44)}, kBlack);
    m.Box({-20, 5, -38}, {20, 7, 40}, kHaze);
    m.Box({-14, 7, -5}, {14, 15, 30}, kHaze);
    m.Box({-12, 12, 28}, {12, 14.5, 30.5}, kGlass);
    size_t mark = m.FaceCount();
    m.Cylinder(2, {10, 16, 0}, 7, -40, -35, 10, kDark);
    m.MirrorX(mark);
    return m;
}

MkwMesh ShipWithCranes(double L, double B, double F, double D)
{
    MkwMesh m = Warship({L, B, F, D, 0, 0, 1});
    for (double z : {0.05 * L, 0.32 * L, -0.3 * L}) {
        m.Box({-1.5, F, z - 1.5}, {1.5, F + 0.08 * L, z + 1.5}, kDark);
        m.Box({-0.9 * B, F + 0.07 * L, z - 1}, {0.9 * B, F + 0.075 * L, z + 1}, kDark);
    }
    return m;
}

// ---- Buildings and structures ---------------------------------------------------------------------------
MkwMesh Block(double w, double d, double h, int style)
{
    MkwMesh m;
    m.Box({-w / 2, 0, -d / 2}, {w / 2, h, d / 2}, Wall(style), kRoof);
    if (h > 50) m.Box({-w / 6, h, -d / 6}, {w / 6, h + 10, d / 6}, kConcrete);  // stair house
    return m;
}

MkwMesh Hangar(double w, double d, double h)
{
    MkwMesh m;
    m.Extrude(2, {{-w / 2, 0}, {w / 2, 0}, {w / 2, 0.5 * h}, {0.375 * w, 0.8 * h}, {0.19 * w, h}, {-0.19 * w, h},
                  {-0.375 * w, 0.8 * h}, {-w / 2, 0.5 * h}},
              -d / 2, d / 2, kHangarRibs);
    m.Box({-0.4 * w, 0, d / 2}, {0.4 * w, 0.45 * h, d / 2 + 0.5}, kDark);  // doors
    return m;
}

MkwMesh ControlTower(double shaft, bool old)
{
    MkwMesh m;
    if (old) {
        m.Box({-10, 0, -10}, {10, shaft, 10}, kConcrete);
        m.Box({-13, shaft, -13}, {13, shaft + 10, 13}, kGlass);
        m.Box({-14, shaft + 10, -14}, {14, shaft + 12, 14}, kDark);
        return m;
    }
    m.Loft(1, MkwCircle(8, M_PI / 8), {Rr(0, 10), Rr(shaft, 10), Rr(shaft + 2, 16)}, kConcrete);
    m.Loft(1, MkwCircle(8, M_PI / 8), {Rr(shaft + 2, 16), Rr(shaft + 14, 17)}, kGlass);
    m.Loft(1, MkwCircle(8, M_PI / 8), {Rr(shaft + 14, 18), Rr(shaft + 16, 16)}, kDark);
    m.Box({-0.5, shaft + 16, -0.5}, {0.5, shaft + 30, 0.5}, kRed);
    return m;
}

MkwMesh Pylon(double h, double base, const MkwMaterial &a, const MkwMaterial &b)
{
    // A tapered lattice tower in three bands, two colours, a light on top.
    MkwMesh m;
    double r0 = base, r1 = base * 0.55, r2 = base * 0.3, r3 = std::max(0.6, base * 0.1);
    m.Loft(1, kSquare, {Rr(0, r0), Rr(h * 0.4, r1)}, a);
    m.Loft(1, kSquare, {Rr(h * 0.4, r1), Rr(h * 0.75, r2)}, b);
    m.Loft(1, kSquare, {Rr(h * 0.75, r2), Rr(h, r3)}, a);
    m.Box({-1, h, -1}, {1, h + 2, 1}, kRed);
    return m;
}

MkwMesh PowerPylon(void)
{
    MkwMesh m = Pylon(110, 12, kSteel, kSteel);
    m.Box({-26, 80, -1}, {26, 82, 1}, kSteel);
    m.Box({-18, 96, -1}, {18, 98, 1}, kSteel);
    return m;
}

MkwMesh Lighthouse(void)
{
    MkwMesh m;
    m.Loft(1, MkwCircle(10, M_PI / 10), {Rr(0, 10), Rr(20, 9)}, kWhite);
    m.Loft(1, MkwCircle(10, M_PI / 10), {Rr(20, 9), Rr(40, 7.8)}, kRed);
    m.Loft(1, MkwCircle(10, M_PI / 10), {Rr(40, 7.8), Rr(60, 6.5)}, kWhite);
    m.Loft(1, MkwCircle(10, M_PI / 10), {Rr(60, 5), Rr(68, 5)}, kGlass);
    m.Loft(1, MkwCircle(10, M_PI / 10), {Rr(68, 6), Rr(74, 0)}, kRed);
    return m;
}

MkwMesh Dish(MkwMesh m, double y, double r)
{
    m.Cylinder(1, {0, 0, 0}, 1, y - 8, y, 6, kSteel);
    m.Loft(1, MkwCircle(12, M_PI / 12), {Rr(y, 0.2 * r), Rr(y + 0.3 * r, 0.7 * r), Rr(y + 0.45 * r, r)}, kWhite);
    return m;
}

MkwMesh RadarStation(void)
{
    MkwMesh m;
    m.Box({-20, 0, -15}, {20, 15, 15}, Wall(2), kRoof);
    return Dish(m, 30, 14);
}

MkwMesh SatelliteDish(void)
{
    MkwMesh m;
    m.Box({-3, 0, -3}, {3, 4, 3}, kConcrete);
    return Dish(m, 12, 12);
}

MkwMesh Gable(double w, double d, double wallH, double roofH, const MkwMaterial &walls, const MkwMaterial &roof)
{
    MkwMesh m;
    m.Box({-w / 2, 0, -d / 2}, {w / 2, wallH, d / 2}, walls);
    m.Extrude(2, {{-w / 2 - 1, wallH}, {w / 2 + 1, wallH}, {0, wallH + roofH}}, -d / 2 - 1, d / 2 + 1, roof);
    return m;
}

MkwMesh Barn(void)
{
    MkwMesh m;
    m.Extrude(2, {{-20, 0}, {20, 0}, {20, 14}, {12, 24}, {0, 28}, {-12, 24}, {-20, 14}}, -30, 30, kRed);
    m.Box({-7, 0, 30}, {7, 12, 30.5}, kWhite);
    return m;
}

MkwMesh Bunker(double w, double d)
{
    MkwMesh m;
    m.Loft(1, kSquare, {R(0, 0, 0, w / 2, d / 2), R(9, 0, 0, w / 2 - 6, d / 2 - 6)}, kBunker);
    m.Box({-w / 6, 2, d / 2 - 4}, {w / 6, 4, d / 2 - 2.5}, kBlack);  // firing slit
    return m;
}

MkwMesh Tent(double w, double d, double h)
{
    MkwMesh m;
    m.Extrude(2, {{-w / 2, 0}, {w / 2, 0}, {w / 2, 0.25 * h}, {0, h}, {-w / 2, 0.25 * h}}, -d / 2, d / 2, kTarp);
    return m;
}

MkwMesh WaterTower(void)
{
    MkwMesh m;
    for (double x : {-12.0, 12.0})
        for (double z : {-12.0, 12.0}) m.Box({x - 1, 0, z - 1}, {x + 1, 80, z + 1}, kSteel);
    m.Cylinder(1, {0, 0, 0}, 18, 80, 105, 12, kSkyBlue);
    m.Loft(1, MkwCircle(12, M_PI / 12), {Rr(105, 18.5), Rr(115, 0)}, kSkyBlue);
    return m;
}

MkwMesh Crane(void)
{
    MkwMesh m;
    m.Box({-4, 0, -4}, {4, 150, 4}, kYellow);
    m.Box({-3, 150, -45}, {3, 158, 125}, kYellow);
    m.Box({-5, 140, -45}, {5, 150, -28}, kConcrete);  // counterweight
    m.Box({-4, 142, 4}, {4, 150, 12}, kGlass);         // cab
    m.Box({-0.3, 110, 118}, {0.3, 150, 118.6}, kDark); // hook line
    return m;
}

MkwMesh Factory(bool sawtooth)
{
    MkwMesh m;
    m.Box({-80, 0, -50}, {80, 35, 50}, Wall(8), kRoof);
    if (sawtooth)
        for (double z = -45; z < 45; z += 22.5)
            m.Extrude(0, {{z, 35}, {z + 22.5, 35}, {z + 22.5, 47}}, -78, 78, kRoof);
    for (double x : {-50.0, -30.0}) m.Cylinder(1, {x, 0, -30}, 5, 35, 90, 8, kBrown);
    return m;
}

MkwMesh OilRig(void)
{
    MkwMesh m;
    for (double x : {-40.0, 40.0})
        for (double z : {-40.0, 40.0}) m.Cylinder(1, {x, 0, z}, 4, -30, 60, 8, kYellow);
    m.Box({-50, 60, -50}, {50, 72, 50}, kSteel);
    m.Loft(1, kSquare, {Rr(72, 12), Rr(172, 2)}, kOrange);
    m.Box({20, 72, 20}, {50, 75, 50}, kDark);  // helipad
    return m;
}

MkwMesh DomeTank(void)
{
    MkwMesh m;
    m.Cylinder(1, {0, 0, 0}, 40, 0, 40, 16, kFuelTank);
    m.Loft(1, MkwCircle(16, M_PI / 16), {Rr(40, 40), Rr(48, 28), Rr(52, 0)}, kLightGrey);
    return m;
}

MkwMesh BermTank(void)
{
    MkwMesh m;
    m.Loft(1, kSquare, {Rr(0, 62), Rr(8, 52)}, kBrown);
    m.Cylinder(1, {0, 0, 0}, 35, 8, 38, 16, kFuelTank);
    return m;
}

MkwMesh PropaneTank(void)
{
    MkwMesh m;
    m.Loft(0, MkwCircle(10, M_PI / 10), {R(-34, 0, 12, 0, 0), R(-30, 0, 12, 7, 7), R(30, 0, 12, 7, 7), R(34, 0, 12, 0, 0)},
           kWhite);
    for (double x : {-18.0, 18.0}) m.Box({x - 2, 0, -5}, {x + 2, 8, 5}, kConcrete);
    return m;
}

MkwMesh Pier(void)
{
    MkwMesh m;
    m.Box({-15, 8, -200}, {15, 10, 200}, kWood);
    for (double z = -190; z <= 190; z += 40)
        for (double x : {-12.0, 12.0}) m.Box({x - 1, -10, z - 1}, {x + 1, 8, z + 1}, kDark);
    return m;
}

MkwMesh FloatingBridge(void)
{
    MkwMesh m;
    m.Box({-20, 3, -50}, {20, 5, 50}, kSteel);
    for (double x : {-14.0, 14.0}) m.Box({x - 5, -2, -48}, {x + 5, 3, 48}, kOlive);
    return m;
}

// What a destroyed structure leaves: a heap and scattered blocks.
MkwMesh Rubble(double size)
{
    MkwMesh m;
    m.Loft(1, kSquare, {R(0, 0, 0, 0.5 * size, 0.4 * size), R(0.18 * size, 0.05 * size, 0, 0.25 * size, 0.2 * size)}, kDark);
    m.Box({0.3 * size, 0, 0.2 * size}, {0.5 * size, 0.08 * size, 0.35 * size}, kConcrete);
    m.Box({-0.6 * size, 0, -0.3 * size}, {-0.35 * size, 0.1 * size, -0.1 * size}, kBrown);
    m.Box({-0.1 * size, 0.18 * size, -0.1 * size}, {0.05 * size, 0.3 * size, 0.02 * size}, kBlack);
    return m;
}

MkwMesh Explosion(double r)
{
    MkwMesh m;
    m.Loft(1, Oct(), {Rr(0, 0), Rr(0.3 * r, 0.7 * r), Rr(r, r), Rr(1.7 * r, 0.7 * r), Rr(2 * r, 0)}, kOrange);
    const MkwMaterial flame[2] = {kYellow, kRed};
    int i = 0;
    for (int axis : {0, 2})
        for (double sign : {-1.0, 1.0})
            m.Loft(axis, kSquare, {R(sign * 0.6 * r, 0, r, 0.35 * r, 0.35 * r), R(sign * 1.6 * r, 0, r, 0, 0)}, flame[i++ % 2]);
    m.Loft(1, kSquare, {Rr(1.6 * r, 0.35 * r), Rr(2.6 * r, 0)}, kYellow);
    return m;
}

MkwMesh SmallBox(void)
{
    MkwMesh m;
    m.Box({-2, 0, -2}, {2, 4, 2}, kGrey);
    return m;
}

// ---- The generic list's shapes ---------------------------------------------------------------------
// What carries control data: aircraft and guided weapons by their shape, and every other object a
// mission can create and move (a ship or a ground vehicle), whose creation asks for it.
enum {
    CONTROL_NONE = MKW_CONTROL_NONE, CONTROL_AIRCRAFT = MKW_CONTROL_AIRCRAFT, CONTROL_GUIDED = MKW_CONTROL_GUIDED,
    CONTROL_SHIP = MKW_CONTROL_SHIP, CONTROL_VEHICLE = MKW_CONTROL_VEHICLE
};
struct GenericShape {
    const char *file;
    std::function<MkwMesh()> build;
    int control = CONTROL_NONE;
};

const MkwMaterial kRussian{150, 165, 180}, kHeloGreen{70, 85, 60};

const std::vector<GenericShape> &GenericShapes(void)
{
    static const std::vector<GenericShape> shapes = {
        {"F14", [] { return Fighter({62, 64, true, kJetSkin}); }, CONTROL_AIRCRAFT},
        {"F16", [] { return Fighter({50, 33, false, kGrey}); }, CONTROL_AIRCRAFT},
        {"F18", [] { return Fighter({56, 40, true, kJetSkin}); }, CONTROL_AIRCRAFT},
        {"F22", [] { return Fighter({62, 44, true, kJetSkin}); }, CONTROL_AIRCRAFT},
        {"MIG25", [] { return Fighter({64, 46, true, kLightGrey}); }, CONTROL_AIRCRAFT},
        {"MIG29", [] { return Fighter({56, 37, true, kRussian}); }, CONTROL_AIRCRAFT},
        {"SU27", [] { return Fighter({63, 48, true, kRussian}); }, CONTROL_AIRCRAFT},
        {"MIG42", [] { return Fighter({60, 42, true, kHaze}); }, CONTROL_AIRCRAFT},
        {"F14CNPY", [] { return CanopyPiece(14); }},
        {"F16CNPY", [] { return CanopyPiece(11); }},
        {"F18CNPY", [] { return CanopyPiece(12); }},
        {"F22CNPY", [] { return CanopyPiece(13); }},
        {"M42CNPY", [] { return CanopyPiece(12); }},
        {"E3SENTRY", [] { return Airliner(152, 145, true); }, CONTROL_AIRCRAFT},
        {"B707", [] { return Airliner(152, 145, false); }, CONTROL_AIRCRAFT},
        {"SEAKING", [] { return Helicopter(72, 62, kGrey); }, CONTROL_AIRCRAFT},
        {"HIND", [] { return Helicopter(57, 56, kCamo); }, CONTROL_AIRCRAFT},
        {"APACHE", [] { return Helicopter(58, 48, kHeloGreen); }, CONTROL_AIRCRAFT},
        {"BLKHWK", [] { return Helicopter(64, 54, kHeloGreen); }, CONTROL_AIRCRAFT},
        {"COMANCHE", [] { return Helicopter(46, 40, kDark); }, CONTROL_AIRCRAFT},
        {"HABALOON", [] { return Balloon(); }},
        {"OCM", [] { return Weapon({20, 1.7, 3.5, false, true, false, kLightGrey}); }, CONTROL_GUIDED},
        {"OSW", [] { return Weapon({9.4, 0.42, 2.1, true, false, false, kWhite}); }, CONTROL_GUIDED},
        {"AMRAAM", [] { return Weapon({12, 0.58, 2.1, true, false, false, kWhite}); }, CONTROL_GUIDED},
        {"MAVERICK", [] { return Weapon({8.2, 1.0, 2.4, false, false, false, kOlive}); }, CONTROL_GUIDED},
        {"OAM", [] { return Weapon({37, 2.9, 6, false, false, false, kOlive}); }, CONTROL_GUIDED},
        {"PHOENIX", [] { return Weapon({13, 1.25, 3, false, false, false, kWhite}); }, CONTROL_GUIDED},
        {"ADDER", [] { return Weapon({12.1, 0.66, 2.0, false, false, false, kLightGrey}); }, CONTROL_GUIDED},
        {"ARCHER", [] { return Weapon({9.6, 0.56, 1.7, true, false, false, kLightGrey}); }, CONTROL_GUIDED},
        {"KEDGE", [] { return Weapon({12.8, 1.3, 3.5, true, false, false, kLightGrey}); }, CONTROL_GUIDED},
        {"O82", [] { return Weapon({7.3, 1.0, 1.6, false, false, true, kOlive}); }},
        {"O84", [] { return Weapon({12.8, 1.5, 2.1, false, false, true, kOlive}); }},
        {"GBU15", [] { return Weapon({13, 1.5, 2.2, true, true, true, kOlive}); }, CONTROL_GUIDED},
        {"FAB250", [] { return Weapon({7.3, 1.06, 1.4, false, false, true, kGreen}); }},
        {"FAB500", [] { return Weapon({8.1, 1.4, 1.8, false, false, true, kGreen}); }},
        {"M1A1", [] { return Tank(32, 12, kCamo); }},
        {"LEOPARD", [] { return Tank(31, 12, kOlive); }},
        {"M35A", [] { return Truck(22, 8, kOlive, kTarp); }},
        {"MILTRUCK", [] { return Truck(22, 8, kOlive, kTarp); }},
        {"JEEP", [] { return Jeep(11, 5.2, false, kOlive); }},
        {"OAPC", [] { return Apc(22, 9.5); }},
        {"HUMVEE", [] { return Jeep(15, 7.1, true, kTan); }},
        {"FIXAAA", [] { return GunSite(); }},
        {"FIXSAM", [] { return SamSite(); }},
        {"O64", [] { return Carrier(true); }},
        {"MISLCRUS", [] { return Warship({567, 28, 20, 30, 1, 1, 1}); }},
        {"BATTLSHP", [] { return Warship({887, 54, 28, 36, 2, 1, 2}); }},
        {"FRIGATE1", [] { return Warship({445, 22, 18, 22, 1, 0, 1}); }},
        {"OESCORT", [] { return Warship({380, 20, 16, 18, 1, 0, 1}); }},
        {"OATAK", [] { return Warship({200, 12, 10, 8, 1, 0, 0}); }},
        {"OREPL", [] { return ShipWithCranes(650, 35, 25, 35); }},
        {"OTRANS", [] { return ShipWithCranes(600, 40, 30, 30); }},
        {"ONAUX", [] { return ShipWithCranes(400, 28, 20, 20); }},
        {"OSUB", [] { return Submarine(360, 17); }},
        {"HOVRCRFT", [] { return Hovercraft(); }},
        {"AMPHI", [] { return Carrier(false); }},
        {"TANKER1", [] { return Merchant(900, 75, 25, 50, 0); }},
        {"CARGOSHP", [] { return Merchant(500, 38, 25, 28, 1); }},
        {"BARGE", [] { return Merchant(200, 25, 8, 8, 2); }},
        {"TUGBOAT", [] { return SmallBoat(90, 14, 1); }},
        {"SAILBOAT", [] { return SmallBoat(40, 6, 0); }},
        {"FISHBOAT", [] { return SmallBoat(60, 9, 2); }},
        {"BARN1", [] { return Barn(); }},
        {"BARRACK1", [] { return Gable(40, 100, 12, 8, Wall(1), kRoof); }},
        {"BRDGFLOA", [] { return FloatingBridge(); }},
        {"BLDNG1", [] { return Block(60, 40, 36, 0); }},
        {"BLDNG2", [] { return Block(80, 60, 60, 3); }},
        {"BLDNG3", [] { return Block(50, 50, 120, 5); }},
        {"BLDNG4", [] { return Block(100, 40, 24, 7); }},
        {"BLDNG5", [] { return Block(40, 40, 200, 9); }},
        {"BUNKER1", [] { return Bunker(40, 40); }},
        {"BUNKER2", [] { return Bunker(60, 30); }},
        {"OTWR", [] { return ControlTower(40, true); }},
        {"CTOWER1", [] { return ControlTower(70, false); }},
        {"CRANE1", [] { return Crane(); }},
        {"ETOWER", [] { return PowerPylon(); }},
        {"FACTORY1", [] { return Factory(false); }},
        {"FACTORY2", [] { return Factory(true); }},
        {"HANGAR1", [] { return Hangar(160, 200, 52); }},
        {"LITHOUS1", [] { return Lighthouse(); }},
        {"TENTPERS", [] { return Tent(16, 16, 9); }},
        {"TENTCMD", [] { return Tent(24, 30, 12); }},
        {"OILRIG", [] { return OilRig(); }},
        {"TANKDOME", [] { return DomeTank(); }},
        {"TANKBERM", [] { return BermTank(); }},
        {"PIER1", [] { return Pier(); }},
        {"TANKPROP", [] { return PropaneTank(); }},
        {"RADSTA1", [] { return RadarStation(); }},
        {"SATDISH1", [] { return SatelliteDish(); }},
        {"TRNSTWR1", [] { return Pylon(200, 8, kRed, kWhite); }},
        {"TRNSTWR2", [] { return Pylon(300, 10, kRed, kWhite); }},
        {"TRNSTWR3", [] { return Pylon(450, 12, kRed, kWhite); }},
        {"WAREHSE1", [] { return Gable(120, 200, 28, 8, kHangarRibs, kRoof); }},
        {"WTRTWR1", [] { return WaterTower(); }},
        {"EJCHUTE", [] { return Parachute(); }},
        {"EJSEAT", [] { return Seat(); }},
        {"EXPL1", [] { return Explosion(8); }},
        {"EXPL2", [] { return Explosion(15); }},
        {"EXPL3", [] { return Explosion(25); }},
        {"EXPL4", [] { return Explosion(40); }},
        {"PILOT", [] { return Figure(kGreen, kGreen, kWhite); }},
        {"CARWAKE", [] { return Wake(); }},
        {"F14CKPT", [] { return CockpitTub(); }},
    };
    return shapes;
}

// The destroyed variants ("...D1"), the crew that shares the pilot's model, and the rest.
MkwMesh GenericMesh(int32_t index)
{
    const ModelGenericRow &row = ModelGenericRows[index];
    if (row.code == MODEL_REF_DELETED) return SmallBox();
    // The deck crew: their own records, in the colours of their jobs.
    static const MkwMaterial crew[4] = {kYellow, kYellow, kGreen, kWhite};
    if ((uint8_t)row.file[0] == MODEL_REF_PREVIOUS) return Figure(crew[(index - 130) & 3], kTan, crew[(index - 130) & 3]);
    const size_t n = std::strlen(row.file);
    if (n > 2 && std::strcmp(row.file + n - 2, "D1") == 0) {
        static const struct {
            const char *stem;
            double size;
        } wrecks[] = {{"BUNKER1", 40}, {"BUNKER2", 50}, {"OTWR", 30}, {"FACTORY1", 150},
                      {"FACTORY2", 150}, {"HANGAR1", 170}, {"OILRIG", 100}, {"WTRTWR1", 40}};
        for (const auto &w : wrecks)
            if (std::strncmp(row.file, w.stem, n - 2) == 0 && std::strlen(w.stem) == n - 2) return Rubble(w.size);
    }
    for (const GenericShape &s : GenericShapes())
        if (std::strcmp(s.file, row.file) == 0) return s.build();
    return SmallBox();
}

// The control data a model of object type `type` carries as a mission's dynamic object: a type
// of the vehicle table is one a mission creates, and its category says which kind.
int VehicleControl(uint32_t type)
{
    if (type == 0) return CONTROL_NONE;
    bool vehicle = false;
    for (const VehicleRow &row : VehicleTable) vehicle = vehicle || row.type == type;
    if (!vehicle) return CONTROL_NONE;
    switch (type >> 8) {
    case 1: return CONTROL_GUIDED;
    case 2:
    case 3: return CONTROL_AIRCRAFT;
    case 4: return CONTROL_SHIP;
    case 9: return CONTROL_VEHICLE;
    default: return CONTROL_NONE;
    }
}

int GenericControl(int32_t index)
{
    const ModelGenericRow &row = ModelGenericRows[index];
    for (const GenericShape &s : GenericShapes())
        if (std::strcmp(s.file, row.file) == 0 && s.control != CONTROL_NONE) return s.control;
    return VehicleControl(row.altCode);
}

MkwModel ModelOf(const MkwMesh &mesh) { return MkwModelOf(mesh, kGrey); }

// ---- Cockpit displays ---------------------------------------------------------------------------
// The displays of a cockpit, where a pilot looking ahead sees them on an 800 x 600 view (the
// cockpit view's focal length there is about 308 pixels): one row across the bottom of the
// view, below everything the head-up display can draw (its lowest texts end near y 458, the
// flight path marker and the seeker circle near 477), in the order of their keys F5 to F8 with
// the displays that have no key at the ends. Two rows of readable size do not fit under the
// head-up display. The textures are those of the cockpit kind's display list.
struct CockpitScreen {
    uint16_t texture;
    int cx, cy;  // centre on the view, pixels
};
constexpr int kScreenRow = 526;
constexpr int kScreenPitch = 110;
constexpr int kScreenHalfPx = 50;
constexpr double kScreenDistanceFt = 2.5;  // ahead of the eye
constexpr double kViewFocalPx = 308.0;

// The row's screens, left to right, centred on the view.
std::vector<CockpitScreen> CockpitRow(std::initializer_list<uint16_t> textures)
{
    std::vector<CockpitScreen> row;
    int cx = 400 - (int)(textures.size() - 1) * kScreenPitch / 2;
    for (uint16_t t : textures) {
        row.push_back({t, cx, kScreenRow});
        cx += kScreenPitch;
    }
    return row;
}

std::vector<CockpitScreen> CockpitScreensOfType(uint32_t type)
{
    switch (type) {
    case 0x200:  // kind 3: the page-11 display, F6, F7, F8
        return CockpitRow({205, 200, 201, 202});
    case 0x201:
    case 0x202:  // kind 1: F5, F6 (and F8), F7, the page-11 display
        return CockpitRow({200, 202, 201, 205});
    case 0x203:  // kind 2: the page-12 display, F5, F6, F7, F8, the page-11 display
        return CockpitRow({204, 200, 201, 202, 203, 205});
    case 0x210:  // kind 4: F5, F6 (and F8), F7, the page-11 display
        return CockpitRow({200, 203, 202, 205});
    default:
        return {};
    }
}

// The screens in the detailed level, placed from the eye point the drawer uses for the type.
void CockpitDisplays(MkwModel &model, uint32_t type)
{
    if (model.levels.empty()) return;
    const ModelEyePoint eye = ModelEyePointOfType(type);
    auto units = [&](double px) { return (double)MkwUnits(model.scale, px * kScreenDistanceFt / kViewFocalPx); };
    const double z = eye.z + MkwUnits(model.scale, kScreenDistanceFt);
    for (const CockpitScreen &c : CockpitScreensOfType(type)) {
        const double x0 = units(c.cx - kScreenHalfPx - 400), x1 = units(c.cx + kScreenHalfPx - 400);
        const double yTop = eye.y + units(300 - (c.cy - kScreenHalfPx)), yBottom = eye.y + units(300 - (c.cy + kScreenHalfPx));
        const int16_t corners[4][3] = {{(int16_t)x0, (int16_t)yTop, (int16_t)z},
                                       {(int16_t)x1, (int16_t)yTop, (int16_t)z},
                                       {(int16_t)x1, (int16_t)yBottom, (int16_t)z},
                                       {(int16_t)x0, (int16_t)yBottom, (int16_t)z}};
        MkwScreenFace(model.levels[0], corners, c.texture);
    }
}

// The control data of a mission's moving object: a small block of its own, a kind word and
// room, so that the header word that names it is not 0.
std::vector<uint8_t> ControlData(int kind)
{
    std::vector<uint8_t> b(16, 0);
    b[0] = (uint8_t)kind;
    return b;
}

}  // namespace

// The contact points of an aircraft built from its mesh alone: three wheels at its lowest
// level (the nose wheel well forward, the mains either side behind the middle) and the body's
// ends and sides at mid height, whose strike on the ground or the sea is a crash. Without them
// the ground contact finds nothing to measure and the aircraft flies on through the terrain.
static void MeshAircraftContacts(MkwModel &model, const MkwMesh &mesh)
{
    if (model.levels.empty()) return;
    MkwV3 lo, hi;
    mesh.Bounds(lo, hi);
    const double len = hi.z - lo.z, span = hi.x - lo.x, cy = (lo.y + hi.y) / 2, cz = (lo.z + hi.z) / 2;
    MkwLevel &near = model.levels[0];
    const MkwV3 wheels[3] = {{0, lo.y, lo.z + 0.8 * len}, {-0.12 * span, lo.y, lo.z + 0.42 * len}, {0.12 * span, lo.y, lo.z + 0.42 * len}};
    for (const MkwV3 &w : wheels) model.contacts.push_back({MkwLevelPoint(near, model.scale, w), MODEL_CONTACT_WHEEL, 0});
    const MkwV3 body[4] = {{0, cy, hi.z}, {0, cy, lo.z}, {lo.x, cy, cz}, {hi.x, cy, cz}};
    for (const MkwV3 &b : body) model.contacts.push_back({MkwLevelPoint(near, model.scale, b), MODEL_CONTACT_BODY, 0});
}

MkwModel MkwGenericModel(int32_t index)
{
    if (index < 0 || index >= MODEL_GENERIC_ENTRIES) return ModelOf(SmallBox());
    // Entry 62 is the wreck of the cargo ship of entry 61, under the same file name.
    if (index == 62) return ModelOf(Rubble(120));
    MkwModel model;
    const int control = GenericControl(index);
    if (index == 0) {
        model = DetailedJetModel({62, 64, kJetSkin, false});
    } else if (index == 6) {
        model = DetailedJetModel({62, 44, kJetSkin, true});
    } else if (control == CONTROL_GUIDED) {
        // A weapon is small on the screen: its one level at every distance. Its shadow: its
        // body seen from above and from the side.
        MkwMesh mesh = GenericMesh(index);
        model = ModelOf(mesh);
        model.levels.resize(1);
        model.levels[0].distance = MODEL_LOD_EVERY_DISTANCE;
        MkwV3 lo, hi;
        mesh.Bounds(lo, hi);
        const double cy = (lo.y + hi.y) / 2, cx = (lo.x + hi.x) / 2;
        MkwShadowOutlines(model.levels[0], model.scale,
                          {{{lo.x, cy, lo.z}, {hi.x, cy, lo.z}, {hi.x, cy, hi.z}, {lo.x, cy, hi.z}},
                           {{cx, lo.y, lo.z}, {cx, hi.y, lo.z}, {cx, hi.y, hi.z}, {cx, lo.y, hi.z}}});
    } else {
        const MkwMesh mesh = GenericMesh(index);
        model = ModelOf(mesh);
        if (control == CONTROL_AIRCRAFT) MeshAircraftContacts(model, mesh);
    }
    if (control != CONTROL_NONE) model.control = ControlData(control);
    // Seen from its own cockpit an aircraft's skin, and the canopy, crew position, ejection seat
    // and pilot drawn around its eye, would fill the view: the cockpit view shows the world and
    // the head-up display.
    const char *file = ModelGenericRows[index].file;
    const size_t len = std::strlen(file);
    bool aroundEye = len >= 4 && std::strcmp(file + len - 4, "CNPY") == 0;
    for (const char *name : {"F14CKPT", "EJSEAT", "PILOT"}) aroundEye = aroundEye || std::strcmp(file, name) == 0;
    if (control == CONTROL_AIRCRAFT || aroundEye) MkwHideFromInside(model);
    if (control == CONTROL_AIRCRAFT) CockpitDisplays(model, ModelGenericRows[index].altCode);
    if (std::strcmp(ModelGenericRows[index].file, "O64") == 0) CarrierDeck(model);
    else if (IsStructureRow(ModelGenericRows[index]) && control != CONTROL_AIRCRAFT && control != CONTROL_GUIDED)
        SolidStructure(model);
    return model;
}

std::vector<MkwSingleModel> MkwGenListModels(void)
{
    std::vector<MkwSingleModel> v = {
        {{0x148077, 1, 0x905, "simdata\\models\\SEDAN.BIN", "SEDAN"}, ModelOf(Jeep(15, 6, true, kBlue))},
        {{0x148075, 1, 0x904, "simdata\\models\\T18WHLR0.BIN", "TRACTOR TRAILER"}, ModelOf(Semi())},
        {{0x148073, 1, 0x908, "simdata\\models\\FIREENG0.BIN", "FIRE ENGINE"}, ModelOf(FireEngine())},
        {{0x148071, 1, 0x908, "simdata\\models\\BULLDZR0.BIN", "BULLDOZER"}, ModelOf(Bulldozer())},
        {{0x130051, 1, 0x403, "simdata\\models\\DESTROYR.BIN", "DESTROYER"}, ModelOf(Warship({505, 33, 22, 30, 1, 1, 2}))},
        {{0x128054, 1, 0x410, "simdata\\models\\CNTRSHP0.BIN", "CONTAINER SHIP"}, ModelOf(Merchant(700, 53, 30, 38, 1))},
        // The mission-placed bunker and SAM launcher (ids with bit 30).
        {{0x220017, 0, 0, "simdata\\models\\BUNKER.BIN", "BUNKER"}, ModelOf(Bunker(40, 40))},
        {{0x14805A, 1, 0x900, "simdata\\models\\SAMLNCHR.BIN", "SAM LAUNCHER"}, ModelOf(SamSite())},
    };
    for (MkwSingleModel &m : v) {
        SolidStructure(m.model);
        if (const int control = VehicleControl(m.entry.altCode); control != CONTROL_NONE) m.model.control = ControlData(control);
    }
    return v;
}

// The gun hits a scenery building takes before it falls.
constexpr int32_t kBuildingHitLimit = 48;

std::vector<MkwSingleModel> MkwBuildingModels(void)
{
    // The generic list's buildings again, as the files the regions' lists name.
    static const char *const names[] = {"HANGAR1", "CTOWER1", "BLDNG1", "BLDNG2", "BLDNG3", "BLDNG4",
                                        "WAREHSE1", "WTRTWR1", "TANKDOME", "RADSTA1"};
    std::vector<MkwSingleModel> v;
    for (const char *name : names)
        for (int32_t i = 0; i < MODEL_GENERIC_ENTRIES; i++) {
            const ModelGenericRow &row = ModelGenericRows[i];
            if (std::strcmp(row.file, name) != 0) continue;
            std::string file = std::string("simdata\\models\\") + name + ".BIN";
            // Rounds stop on every face of the detailed level, and enough hits bring it down.
            MkwModel model = MkwGenericModel(i);
            for (uint32_t f = 0; f < model.levels[0].faces.size(); f++) model.solid.push_back({f, 0});
            model.hitLimit = kBuildingHitLimit;
            v.push_back({{row.code, 0, 0, file, row.name}, model});
            break;
        }
    return v;
}
