// Sample-world store models. A store hangs below its attach point (y = 0): a missile from a
// launch rail, a bomb from a pylon, so that a station's offset on a wing's or the fuselage's
// lower surface shows the store mounted there. Sizes in feet from the weapons' own dimensions.
#include "tools/mkworld/mkw_stores.h"

#include <cmath>

namespace {

const MkwMaterial kMissileWhite{228, 228, 222}, kBombOlive{92, 98, 60}, kRail{110, 114, 120}, kSeeker{40, 44, 52},
    kBand{200, 170, 40}, kFlight{70, 90, 60}, kHelmet{230, 230, 225}, kVisor{30, 30, 36};

struct StoreSpec {
    double length, diameter, finSpan;  // feet
    double hang;                       // depth of the rail or pylon below the attach point
    bool bomb;
    const MkwMaterial *body;
};

MkwRing Ring(double z, double y, double r) { return {z, 0, y, r, r}; }

// The store's fins at its tail: a horizontal pair and one below, at the axis height y.
void TailFins(MkwMesh &m, double L, double r, double span, double y)
{
    const double t = 0.05, z0 = -0.30 * L, z1 = -0.5 * L, zt0 = -0.42 * L, zt1 = -0.5 * L;
    size_t mark = m.FaceCount();
    m.Extrude(1, {{r, z0}, {span, zt0}, {span, zt1}, {r, z1}}, y - t, y + t, kRail);
    m.MirrorX(mark);
    m.Extrude(0, {{z0, y - r}, {zt0, y - span}, {zt1, y - span}, {z1, y - r}}, -t, t, kRail);
}

MkwMesh Store(const StoreSpec &s)
{
    MkwMesh m;
    const double L = s.length, r = s.diameter / 2, y = -s.hang - r;
    const std::vector<MkwV2> oct = MkwCircle(8, M_PI / 8);
    if (s.bomb) {
        m.Box({-0.12, -s.hang - 0.1, -0.22 * L}, {0.12, 0, 0.22 * L}, kRail);  // pylon
        m.Loft(2, oct, {Ring(-0.5 * L, y, 0.55 * r), Ring(-0.34 * L, y, r), Ring(0.2 * L, y, r), Ring(0.4 * L, y, 0.7 * r),
                        Ring(0.5 * L, y, 0.2 * r)},
               *s.body);
        m.Cylinder(2, {0, y, 0}, 1.02 * r, 0.30 * L, 0.34 * L, 8, kBand);  // the fuze band
    } else {
        m.Box({-0.1, -s.hang - 0.05, -0.32 * L}, {0.1, 0, 0.32 * L}, kRail);  // launch rail
        m.Loft(2, oct, {Ring(-0.5 * L, y, 0.85 * r), Ring(-0.42 * L, y, r), Ring(0.36 * L, y, r), Ring(0.46 * L, y, 0.55 * r)},
               *s.body);
        m.Loft(2, oct, {Ring(0.46 * L, y, 0.55 * r), Ring(0.5 * L, y, 0)}, kSeeker);
    }
    TailFins(m, L, r, s.finSpan / 2, y);
    return m;
}

// A seated crew member (the crew position's figure) in flight gear, sitting at `at` of the
// model's origin (the station), so a station named elsewhere still seats the figure in the
// sample cockpit.
MkwMesh SeatedCrew(MkwV3 at)
{
    MkwMesh m;
    auto box = [&](MkwV3 lo, MkwV3 hi, const MkwMaterial &mat) {
        m.Box({lo.x + at.x, lo.y + at.y, lo.z + at.z}, {hi.x + at.x, hi.y + at.y, hi.z + at.z}, mat);
    };
    box({-0.6, 0, -0.5}, {0.6, 2.1, 0.2}, kFlight);        // torso
    box({-0.55, 0, 0.2}, {0.55, 0.45, 1.6}, kFlight);      // thighs
    box({-0.35, 2.1, -0.35}, {0.35, 2.85, 0.35}, kHelmet); // helmet
    box({-0.3, 2.3, 0.35}, {0.3, 2.6, 0.42}, kVisor);
    return m;
}

MkwSingleModel Single(uint32_t code, const char *file, const char *name, const MkwMesh &mesh)
{
    return {{code, 1, code, file, name}, MkwModelOf(mesh, kRail)};
}

// A crew position sits in the cockpit it is drawn with: seen from there it is hidden.
MkwSingleModel Crew(uint32_t code, const char *file, const char *name, MkwV3 at)
{
    MkwSingleModel crew = Single(code, file, name, SeatedCrew(at));
    MkwHideFromInside(crew.model);
    return crew;
}

}  // namespace

std::vector<MkwSingleModel> MkwStoreModels(void)
{
    return {
        Single(0x1E0001, "simdata\\models\\AIM9STR.BIN", "AIM-9L ON RAIL", Store({9.4, 0.42, 2.1, 0.3, false, &kMissileWhite})),
        Single(0x1E0003, "simdata\\models\\AIM120ST.BIN", "AIM-120 ON RAIL", Store({12, 0.58, 2.1, 0.3, false, &kMissileWhite})),
        Single(0x1E0002, "simdata\\models\\AGM65STR.BIN", "AGM-65 ON LAUNCHER", Store({8.2, 1.0, 2.4, 0.5, false, &kBombOlive})),
        Single(0x1E0004, "simdata\\models\\AIM54STR.BIN", "AIM-54 ON PALLET", Store({13, 1.25, 3, 0.4, false, &kMissileWhite})),
        Single(0x1E0005, "simdata\\models\\GBU15STR.BIN", "GBU-15 ON PYLON", Store({13, 1.5, 3.2, 0.9, true, &kBombOlive})),
        Single(0x1E0008, "simdata\\models\\MK82STR.BIN", "MK-82 ON PYLON", Store({7.3, 1.0, 1.6, 0.8, true, &kBombOlive})),
        Single(0x1E0009, "simdata\\models\\MK84STR.BIN", "MK-84 ON PYLON", Store({12.8, 1.5, 2.1, 0.9, true, &kBombOlive})),
        // The crew positions of the F-14 (front seat; its rear one is the cockpit model), the
        // F/A-18, whose station lies ahead of and above its sample cockpit, and the F-22.
        Crew(0x1E8001, "simdata\\models\\CREW200.BIN", "F-14 CREW", {0, 0, 0}),
        Crew(0x1E8002, "simdata\\models\\CREW202.BIN", "F/A-18 CREW", {0, -1.1, -7.4}),
        Crew(0x1E8003, "simdata\\models\\CREW203.BIN", "F-22 CREW", {0, 0, 0}),
    };
}
