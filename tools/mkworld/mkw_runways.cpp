// The sample world's runway file and airport files. Runways other than the four airfields are
// laid out from each field's reference point: the designation gives the heading (ten degrees
// a number, plus the area's magnetic variation), parallels stand apart across the axis.
#include "tools/mkworld/mkw_runways.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/mkworld/mkw_airfields.h"
#include "tools/mkworld/mkw_terrain.h"
#include "tools/mkworld/mkworld.h"
#include "world/airports.h"
#include "world/regionname.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMetresPerDegree = 111120.0;     // a minute of latitude is a nautical mile
// This is 2^26 units to a degree of latitude, about 604 to the metre. The .APT records store
// lengths and widths in it, while positions go out in milliarcseconds.
constexpr double kUnitsPerDegree = 67108864.0;    // offset units
// FieldPairsAt adds this one value to the heading of every runway in kFields, the far fields
// included.
constexpr double kVariationDeg = 14.0;            // east, around the sample area
constexpr double kFt = 0.3048;

// Degrees to milliarcseconds, rounded to the nearest: 37.5 gives 135000000. A full 180 degrees is
// 648000000, which still fits a signed 32-bit value.
int32_t Mas(double degrees) { return (int32_t)std::lround(degrees * 3600.0 * 1000.0); }
// Feet go through metres to degrees of latitude and then to offset units: a width of 200 ft is
// 60.96 m and comes out as 36816.
int32_t FeetToUnits(double feet) { return (int32_t)std::lround(feet * kFt / kMetresPerDegree * kUnitsPerDegree); }

struct Field {
    const char *code;
    double lat, lon;
    // Designations need both digits, "07L" and not "7L", because the number is read from the first
    // two characters and the letter from the third. Exactly one blank parts the items; an empty
    // item would become a runway of length 0, which has no direction for FieldPairs to divide out.
    const char *runways;  // "lower designation:length ft", blank-separated
};
// Only the lower designation is listed, as Reciprocal derives the other. Runways of the airfield
// table, and San Francisco's 01L, are added elsewhere and must not be repeated here: KSFO
// therefore lists only its 10s and KSAC only its 12. The order of the entries sets their order in
// the runway file.
const Field kFields[] = {
    {"KSFO", 37.6188, -122.3750, "10L:11870 10R:10602"},
    {"KOAK", 37.7213, -122.2207, "12:10520 10L:6212 10R:5458"},
    {"KSJC", 37.3626, -121.9291, "12L:11000 12R:11000 11:4599"},
    {"KHWD", 37.6589, -122.1217, "10L:3107 10R:5694"},
    {"KSQL", 37.5119, -122.2495, "12:2600"},
    {"KPAO", 37.4611, -122.1150, "13:2443"},
    {"KNUQ", 37.4161, -122.0491, "14L:9200 14R:8125"},
    {"KLVK", 37.6934, -121.8204, "07L:5253 07R:2699 12:1750"},
    {"KCCR", 37.9897, -122.0569, "01L:5001 01R:2770 14L:4602 14R:2798"},
    {"KAPC", 38.2132, -122.2807, "06:5931 18L:5007 18R:2510"},
    {"KSTS", 38.5090, -122.8128, "02:6000 14:5202"},
    {"KDVO", 38.1436, -122.5572, "13:3300"},
    {"KSAC", 38.5180, -121.4870, "12:5503"},
    {"KSMF", 38.6954, -121.5908, "17L:8601 17R:8600"},
    {"KMCC", 38.6677, -121.4008, "05:10600"},
    {"KMHR", 38.5539, -121.2976, "04L:5503 04R:3836"},
    {"KSCK", 37.8942, -121.2386, "11L:10249 11R:4448"},
    {"KMOD", 37.6258, -120.9544, "10L:5911 10R:3459"},
    {"KTCY", 37.6891, -121.4417, "08:4002 12:3249"},
    {"KMER", 37.2847, -120.5139, "12:5914"},
    {"KSUU", 38.2627, -121.9272, "03L:10989 03R:11001"},
    {"KVCB", 38.3780, -121.9618, "07:3255"},
    {"KEDU", 38.5315, -121.7862, "17:3182"},
    {"KLHM", 38.9092, -121.3513, "15:6002"},
    {"KAUN", 38.9548, -121.0817, "07:3800"},
    {"KGOO", 39.2243, -121.0031, "07:4655"},
    {"KBAB", 39.1361, -121.4366, "15:12001"},
    {"KMYV", 39.0978, -121.5699, "14:3793 05:3020"},
    {"KOVE", 39.4902, -121.6219, "01:6020 08:3610"},
    {"KPVF", 38.7243, -120.7532, "05:3861"},
    {"KCPU", 38.1460, -120.6481, "13:3602"},
    {"KJAQ", 38.3755, -120.7939, "10:3400"},
    {"KTRK", 39.3200, -120.1396, "11:7001 02:4650"},
    {"KRNO", 39.4991, -119.7681, "16L:11001 16R:9000 07:6102"},
    {"KRTS", 39.6680, -119.8764, "08:9000 14:7600"},
    {"KCXP", 39.1922, -119.7344, "09:5900 16:3390"},
    {"KMEV", 38.9070, -119.8220, "16:7395 12:5405"},
    {"KNFL", 39.4165, -118.7010, "07:11077"},
    {"KHTH", 38.5447, -118.6343, "07:5600"},
    {"KMMH", 37.6241, -118.8378, "09:7000"},
    {"KBIH", 37.3731, -118.3636, "12:7498 08:5600"},
    {"KLOL", 40.0664, -118.5652, "03:7000"},
    {"KSVE", 40.3757, -120.5729, "11:4050"},
    {"KRDD", 40.5090, -122.2934, "16:7003 12:5067"},
    {"KCIC", 39.7954, -121.8584, "13L:6724 13R:3001"},
    {"KACV", 40.9781, -124.1086, "14:6046 01:4501"},
    {"KMFR", 42.3742, -122.8735, "14:8800"},
    {"KLAX", 33.9425, -118.4081, "06L:8926 06R:10885 07L:12923 07R:11095"},
    {"KSAN", 32.7336, -117.1897, "09:9401"},
    {"KBUR", 34.2007, -118.3587, "08:6886 15:5802"},
    {"KSBA", 34.4262, -119.8404, "07:6052 15L:4180 15R:4184"},
    {"KFAT", 36.7762, -119.7181, "11L:9539 11R:8008"},
    {"KBFL", 35.4336, -119.0568, "12L:10857 12R:3700"},
    {"KMRY", 36.5870, -121.8430, "10R:7616 10L:3503"},
    {"KSNS", 36.6628, -121.6064, "08:6004 13:4825"},
    {"KWVI", 36.9357, -121.7897, "02:4501 09:3998"},
    {"KLAS", 36.0840, -115.1537, "01L:8988 01R:9771 08L:14512 08R:10526"},
    {"KPHX", 33.4343, -112.0116, "07L:10300 08:11489"},
    {"KSLC", 40.7884, -111.9778, "16L:12003 16R:12000 17:9596"},
    {"KEKO", 40.8249, -115.7917, "06:7211"},
    {"KWMC", 40.8966, -117.8059, "14:7001"},
    {"KTPH", 38.0602, -117.0871, "15:6200"},
    {"KSEA", 47.4502, -122.3088, "16L:11901 16C:9426 16R:8500"},
    {"KPDX", 45.5887, -122.5975, "10L:9825 10R:11000 03:6000"},
};

struct Runway {
    std::string name;
    // end1 is the end that the name designates, so the opposite direction is a second Runway with
    // the ends swapped.
    MkwLatLon end1, end2;
};

// One runway of a field, both its designations, from the end of the first to the other.
struct Pair {
    std::string d1, d2;
    MkwLatLon end1, end2;
    double lengthFt;
};

// The other end's designation: the reciprocal number, left and right exchanged.
std::string Reciprocal(const std::string &d)
{
    // The number turns by 18 tens of degrees and wraps at 36: "10L" gives 28 and so "28R", while
    // 19 gives 37 and so "01".
    int n = std::atoi(d.substr(0, 2).c_str()) + 18;
    if (n > 36) n -= 36;
    char letter = d.size() > 2 ? d[2] : 0;
    // A "C" stays as it is, since the centre runway of three is the centre one from both ends.
    letter = letter == 'L' ? 'R' : letter == 'R' ? 'L' : letter;
    char out[16];
    // Without a letter, %c writes a zero byte after the two digits, and the conversion to
    // std::string stops there, so "12" gives "30" with nothing behind it.
    snprintf(out, sizeof out, "%02d%c", n, letter);
    return out;
}

// A point moved by metres east and north.
MkwLatLon Moved(MkwLatLon p, double east, double north)
{
    // A degree of longitude shrinks with the cosine of the latitude, so the eastward part is
    // divided by it. The flat approximation suits distances of a field's size and fails at the
    // poles.
    return {p.lat + north / kMetresPerDegree, p.lon + east / (kMetresPerDegree * std::cos(p.lat * kPi / 180.0))};
}

// The runways of a field laid out from a reference point: the designation gives the heading,
// parallels stand 380 ft either side of the reference point's axis.
std::vector<Pair> FieldPairsAt(const Field &f, MkwLatLon ref)
{
    // Each runway's midpoint lies on the reference point, or beside it for L and R, so runways of
    // different headings cross there.
    std::vector<Pair> out;
    std::string list = f.runways;
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find(' ', at);
        // The last item has no blank behind it. Its end becomes the list's length, and at then
        // moves past that and ends the loop.
        if (end == std::string::npos) end = list.size();
        std::string item = list.substr(at, end - at);
        size_t colon = item.find(':');
        const std::string d = item.substr(0, colon);
        const double lengthFt = std::atof(item.substr(colon + 1).c_str());
        // 10L gives 10 * 10 + 14 = 114 degrees true, clockwise from north, which is why the sine
        // is the east part and the cosine the north part below.
        double heading = (std::atoi(d.substr(0, 2).c_str()) * 10.0 + kVariationDeg) * kPi / 180.0;
        double ex = std::sin(heading), ny = std::cos(heading);
        // Negative is left of the heading and positive right, so an L and R pair lies 760 ft
        // apart. C and a missing letter stay on the axis.
        double lateral = d.size() > 2 ? (d[2] == 'L' ? -380.0 : d[2] == 'R' ? 380.0 : 0.0) * kFt : 0.0;
        double half = lengthFt * kFt / 2.0;
        // (ny, -ex) is the unit vector to the right of the heading: for due north, (0, 1), it is
        // (1, 0), which is east.
        MkwLatLon c = Moved(ref, ny * lateral, -ex * lateral);
        // The first end lies behind the midpoint as seen along the heading, so an aircraft using
        // d1 starts at end1 and rolls towards end2.
        out.push_back({d, Reciprocal(d), Moved(c, -ex * half, -ny * half), Moved(c, ex * half, ny * half), lengthFt});
        at = end + 1;
    }
    return out;
}

// A field's runways, the field moved off any half-degree border that their approach lights
// would cross, so that every runway's surfaces and lights lie inside its midpoint's region.
constexpr double kReachM = 800.0, kMarginM = 300.0;
// The runway file, the airports and MkwFields all take their positions from here, so a moved field
// moves alike in each. Going round this function would leave their ends in different places.
std::vector<Pair> FieldPairs(const Field &f)
{
    MkwLatLon ref{f.lat, f.lon};
    std::vector<Pair> pairs = FieldPairsAt(f, ref);
    // The box starts inside out, so the first point tested sets both its lower and upper bounds.
    double lat0 = 1e9, lat1 = -1e9, lon0 = 1e9, lon1 = -1e9;
    for (const Pair &p : pairs) {
        const double cosLat = std::cos(p.end1.lat * kPi / 180.0);
        const double e = (p.end2.lon - p.end1.lon) * kMetresPerDegree * cosLat, n = (p.end2.lat - p.end1.lat) * kMetresPerDegree;
        const double len = std::hypot(e, n), reach = kReachM + kMarginM;
        // Each end is carried 1100 m further out along the axis, the 800 m reach plus the 300 m
        // margin. The box gets another 300 m on every side below, which leaves room across the
        // axis as well.
        for (MkwLatLon q : {Moved(p.end1, -e / len * reach, -n / len * reach), Moved(p.end2, e / len * reach, n / len * reach)}) {
            lat0 = std::min(lat0, q.lat), lat1 = std::max(lat1, q.lat);
            lon0 = std::min(lon0, q.lon), lon1 = std::max(lon1, q.lon);
        }
    }
    const double marginLat = kMarginM / kMetresPerDegree, marginLon = marginLat / std::cos(f.lat * kPi / 180.0);
    lat0 -= marginLat, lat1 += marginLat, lon0 -= marginLon, lon1 += marginLon;
    // Finds the move that takes the span lo to hi off a half-degree border. For 37.48 to 37.53 the
    // next border above lo is 37.5; the middle, 37.505, lies beyond it, so the result is +0.02 and
    // lo lands on the border. With the middle on the near side, hi is pulled back to it instead.
    // The span must be shorter than half a degree, or it would cross the next border.
    auto shift = [](double lo, double hi) {
        const double border = std::floor(lo * 2.0) / 2.0 + 0.5;
        if (border >= hi) return 0.0;
        return (lo + hi) / 2.0 > border ? border - lo : border - hi;
    };
    const double dLat = shift(lat0, lat1), dLon = shift(lon0, lon1);
    if (dLat == 0.0 && dLon == 0.0) return pairs;
    // The runways are laid out afresh instead of having their ends shifted, so that lengths stay
    // right in metres at the new latitude.
    return FieldPairsAt(f, {ref.lat + dLat, ref.lon + dLon});
}

std::vector<Runway> OtherRunways(void)
{
    std::vector<Runway> out;
    for (const Field &f : kFields)
        for (const Pair &p : FieldPairs(f)) {
            // Each runway becomes two neighbouring entries, one per direction, for example KOAK_12
            // and then KOAK_30 with the ends swapped.
            out.push_back({std::string(f.code) + "_" + p.d1, p.end1, p.end2});
            out.push_back({std::string(f.code) + "_" + p.d2, p.end2, p.end1});
        }
    return out;
}

// The width and approach light types of a field runway by its length.
double WidthFtFor(double lengthFt)
{
    // The limits are inclusive and tested from the longest down: 10602 ft gives 200, 5253 ft gives
    // 100 and 2600 ft gives 75.
    return lengthFt >= 10000 ? 200 : lengthFt >= 7000 ? 160 : lengthFt >= 4000 ? 100 : 75;
}
uint16_t ApproachFor(double lengthFt, int end)
{
    // End 0 is the lower designation, and any other value means the far end. A 5000 ft runway gets
    // type 2 at its first end and 0 at the other.
    if (end == 0) return lengthFt >= 10000 ? 11 : lengthFt >= 7000 ? 5 : lengthFt >= 4000 ? 2 : 0;
    return lengthFt >= 10000 ? 8 : lengthFt >= 7000 ? 3 : 0;
}

const MkwAirfield &Airfield(const char *runway)
{
    // A name missing from the table yields the first airfield rather than an error, so callers
    // must pass a runway name that the table holds.
    for (const MkwAirfield &a : MkwAirfields)
        if (std::strcmp(a.runway, runway) == 0) return a;
    return MkwAirfields[0];
}

// One airport record of the .APT file.
struct Airport {
    std::string runway;
    std::string ends;      // "01R/19L"
    MkwLatLon end1, end2;  // ends given
    // When set, end1 holds the centre, end2 is not used, and headingDeg and lengthFt count.
    // Otherwise both ends are given and those two stay 0.
    bool byCentre;         // instead: centre end1, heading and length
    double headingDeg, lengthFt;
    int32_t widthFt;
    uint16_t approach1, approach2;
};

std::vector<Airport> Airports(void);
Airport SfoLeft(void);

// The ends of an airport given by its centre, heading and length.
void CentreEnds(const Airport &a, MkwLatLon *end1, MkwLatLon *end2)
{
    // Here a.end1 is the centre. Half the length back along the heading gives the first end, and
    // half forward the second.
    double h = a.headingDeg * kPi / 180.0, half = a.lengthFt * kFt / 2.0;
    *end1 = Moved(a.end1, -std::sin(h) * half, -std::cos(h) * half);
    *end2 = Moved(a.end1, std::sin(h) * half, std::cos(h) * half);
}

// The runways in file order: the airfields at their indices, their reciprocals and the other
// fields' runways around them.
std::vector<Runway> AllRunways(void)
{
    std::vector<Runway> others = OtherRunways();
    {
        const Airport a = SfoLeft();
        MkwLatLon e1, e2;
        CentreEnds(a, &e1, &e2);
        std::string ends = a.ends, code = std::string(a.runway).substr(0, 4);
        // 01L and its other end, KSFO_19R, go to the front of the list. CentreEnds turns the
        // centre form into two ends first, as a runway record holds only ends.
        others.insert(others.begin(), {{a.runway, e1, e2}, {code + "_" + ends.substr(ends.find('/') + 1), e2, e1}});
    }
    for (const MkwAirfield &a : MkwAirfields) {
        std::string ends = a.ends, code = std::string(a.runway).substr(0, 4);
        // The other end of each airfield runway goes in a third of the way down the list, which is
        // measured anew as the list grows. Only these reciprocals enter here; the airfields' own
        // directions are placed by index below.
        others.insert(others.begin() + (others.size() / 3), Runway{code + "_" + ends.substr(ends.find('/') + 1), a.end2, a.end1});
    }
    // The entries must stand in ascending order of index, since the loop below only fills forward.
    const struct {
        int32_t index;
        const char *runway;
    } fixed[] = {{MKW_RWY_KSAC_02, "KSAC_02"}, {MKW_RWY_KSFO_01R, "KSFO_01R"}, {MKW_RWY_KTVL_18, "KTVL_18"},
                 {MKW_RWY_KNFL_13R, "KNFL_13R"}};
    std::vector<Runway> all;
    size_t next = 0;
    // Fills up to each fixed index and then places the airfield: others take 0 to 70, KSAC_02
    // lands on 71, 32 more follow and KSFO_01R lands on 104. At least 185 others are needed for
    // the last to reach 188; with fewer it would slip to a lower index.
    for (const auto &f : fixed) {
        while ((int32_t)all.size() < f.index && next < others.size()) all.push_back(others[next++]);
        const MkwAirfield &a = Airfield(f.runway);
        all.push_back({a.runway, a.end1, a.end2});
    }
    while (next < others.size()) all.push_back(others[next++]);
    return all;
}

// The region column and row of a point.
MkwAptRegion RegionOf(MkwLatLon p)
{
    // Columns count half degrees eastward from Greenwich, so western longitudes are first raised
    // by 360. At 37.6188, -122.3750 the column is floor(237.625 * 2) = 475 and the row
    // floor(127.6188 * 2) = 255.
    double lon = p.lon < 0 ? p.lon + 360.0 : p.lon;
    return {(int32_t)std::floor(lon * 2.0), (int32_t)std::floor((p.lat + 90.0) * 2.0)};
}
MkwLatLon Mid(MkwLatLon a, MkwLatLon b) { return {(a.lat + b.lat) / 2, (a.lon + b.lon) / 2}; }

// San Francisco's 01L: by its centre, 750 ft west of 01R's axis, on 01R's heading and length.
Airport SfoLeft(void)
{
    const MkwAirfield &r = Airfield("KSFO_01R");
    double cosLat = std::cos(r.end1.lat * kPi / 180.0);
    // The ends are turned into metres east and north, from which length and true heading follow.
    // Taking them from 01R keeps the two runways parallel if the table changes.
    double east = (r.end2.lon - r.end1.lon) * kMetresPerDegree * cosLat, north = (r.end2.lat - r.end1.lat) * kMetresPerDegree;
    double length = std::hypot(east, north), heading = std::atan2(east, north);
    // (-cos, sin) of the heading is the unit vector to its left: heading north it points due west.
    MkwLatLon centre = Moved(Mid(r.end1, r.end2), -std::cos(heading) * 750 * kFt, std::sin(heading) * 750 * kFt);
    return {"KSFO_01L", "01L/19R", centre, {}, true, heading * 180.0 / kPi, length / kFt, 200, 8, 2};
}

// The same runway seen from its other end: ends, designations and approach lights exchanged.
Airport Reversed(const Airport &a)
{
    Airport r = a;
    const size_t slash = a.ends.find('/');
    // The first five characters are the code and underscore, so codes must have four letters:
    // "KSFO_01L" with ends "01L/19R" becomes "KSFO_19R" with "19R/01L".
    r.runway = a.runway.substr(0, 5) + a.ends.substr(slash + 1);
    r.ends = a.ends.substr(slash + 1) + "/" + a.ends.substr(0, slash);
    if (a.byCentre) {
        // The centre is the same from either end, so only the heading turns.
        r.headingDeg = a.headingDeg + 180.0;
    } else {
        r.end1 = a.end2, r.end2 = a.end1;
    }
    r.approach1 = a.approach2, r.approach2 = a.approach1;
    return r;
}

int InsideArea(MkwAptRegion r)
{
    // The bounds are inclusive: X1 and Z1 are the last column and row that belong to the area.
    return r.x >= MKW_TERRAIN_X0 && r.x <= MKW_TERRAIN_X1 && r.z >= MKW_TERRAIN_Z0 && r.z <= MKW_TERRAIN_Z1;
}

// Every runway of the file whose midpoint lies inside the area gets an airport of its name:
// the menu's four and San Francisco's 01L as they always were, then their other ends, then
// both ends of every other field's runways.
std::vector<Airport> Airports(void)
{
    std::vector<Airport> out;
    // One row per entry of MkwAirfields, in the same order: the type at its first end, then at its
    // second.
    const uint16_t approach[MKW_AIRFIELDS][2] = {{11, 5}, {2, 3}, {7, 4}, {9, 6}};
    for (int i = 0; i < MKW_AIRFIELDS; i++) {
        const MkwAirfield &a = MkwAirfields[i];
        out.push_back({a.runway, a.ends, a.end1, a.end2, false, 0, 0, a.widthFt, approach[i][0], approach[i][1]});
    }
    out.push_back(SfoLeft());
    // n is taken before the loop because out grows inside it; testing out.size() instead would
    // never end. Entries 0 to 4 get their reverses at 5 to 9.
    for (size_t i = 0, n = out.size(); i < n; i++) out.push_back(Reversed(out[i]));
    for (const Field &f : kFields)
        for (const Pair &p : FieldPairs(f)) {
            const Airport a{std::string(f.code) + "_" + p.d1, p.d1 + "/" + p.d2, p.end1, p.end2, false, 0, 0,
                            (int32_t)WidthFtFor(p.lengthFt), ApproachFor(p.lengthFt, 0), ApproachFor(p.lengthFt, 1)};
            // Both directions share one midpoint, so a single test decides for the pair.
            if (!InsideArea(RegionOf(Mid(a.end1, a.end2)))) continue;
            out.push_back(a);
            out.push_back(Reversed(a));
        }
    return out;
}

MkwAptRegion AirportRegion(const Airport &a) { return RegionOf(a.byCentre ? a.end1 : Mid(a.end1, a.end2)); }

void Put32At(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    // Writes the lowest byte first over bytes already there. The buffer must reach at least to at
    // + 4, as nothing is extended.
    for (int i = 0; i < 4; i++) b[at + (size_t)i] = (uint8_t)(v >> (8 * i));
}

}  // namespace

void MkwDesignationBytes(const char *d, uint8_t out[3])
{
    // Needs at least two characters and the terminator. "02" gives 0, 2, 0: a leading zero and a
    // character that is no digit both become 0, and with no letter d[2] is the terminator, which
    // also gives 0.
    int first = d[0] - '0', second = d[1] - '0';
    out[0] = (uint8_t)(first < 0 || first > 9 ? 0 : first);
    out[1] = (uint8_t)(second < 0 || second > 9 ? 0 : second);
    const char letter = d[2];
    out[2] = letter == 'L' ? 1 : letter == 'C' ? 2 : letter == 'R' ? 3 : 0;
}

std::vector<uint8_t> MkwRunwayFile(void)
{
    std::vector<Runway> all = AllRunways();
    std::vector<uint8_t> b;
    // The count leaves out the zero-filled end record written after the loop.
    MkwPut32(b, (uint32_t)all.size());
    for (const Runway &r : all) {
        char name[12] = {};
        // The rest of the field stays zero. A name of twelve characters would fill it without a
        // terminator; the names built here have seven or eight.
        std::memcpy(name, r.name.c_str(), std::min(r.name.size(), sizeof name));
        MkwPutBytes(b, name, sizeof name);
        // Latitude comes before longitude here, and southern or western values go out as two's
        // complement: -122.375 is stored as -440550000.
        MkwPut32(b, (uint32_t)Mas(r.end1.lat));
        MkwPut32(b, (uint32_t)Mas(r.end1.lon));
        MkwPut32(b, (uint32_t)Mas(r.end2.lat));
        MkwPut32(b, (uint32_t)Mas(r.end2.lon));
        for (int i = 0; i < 4; i++) MkwPut32(b, 0);  // unused, region row and column, link
    }
    for (int i = 0; i < RUNWAY_RECORD_BYTES; i++) MkwPut8(b, 0);  // the end record
    return b;
}

std::vector<MkwAptRegion> MkwAptRegions(void)
{
    std::vector<MkwAptRegion> out;
    for (const Airport &a : Airports()) {
        MkwAptRegion r = AirportRegion(a);
        bool seen = false;
        // Regions keep the order in which their first airport appears, and each is listed once
        // however many airports it holds.
        for (const MkwAptRegion &o : out) seen |= o.x == r.x && o.z == r.z;
        if (!seen) out.push_back(r);
    }
    return out;
}

std::vector<uint8_t> MkwAptFile(int32_t x, int32_t z)
{
    std::vector<Airport> here;
    for (const Airport &a : Airports()) {
        MkwAptRegion r = AirportRegion(a);
        if (r.x == x && r.z == z) here.push_back(a);
    }
    // The file starts with one 32-bit offset per record and a zero to end them. Two records give a
    // table of 12 bytes, so the first record starts at 12. A region without airports gives just
    // the four zero bytes.
    const size_t table = (here.size() + 1) * 4;
    std::vector<uint8_t> b(table + here.size() * AIRPORT_RECORD_BYTES, 0);
    for (size_t i = 0; i < here.size(); i++) {
        const Airport &a = here[i];
        const size_t at = table + i * AIRPORT_RECORD_BYTES;
        Put32At(b, i * 4, (uint32_t)at);
        std::memcpy(&b[at], a.runway.c_str(), std::min(a.runway.size(), sizeof(AirportRecord::name)));
        if (a.byCentre) {
            Put32At(b, at + offsetof(AirportRecord, end1X), (uint32_t)Mas(a.end1.lon));
            Put32At(b, at + offsetof(AirportRecord, end1Z), (uint32_t)Mas(a.end1.lat));
            // In the centre form end2X carries the length in offset units instead of a longitude,
            // and end2Z keeps its zero.
            Put32At(b, at + offsetof(AirportRecord, end2X), (uint32_t)FeetToUnits(a.lengthFt));
            // Headings are stored in eightieths of a degree, so a full circle is 28800.
            Put32At(b, at + offsetof(AirportRecord, heading), (uint32_t)std::lround(a.headingDeg * 80.0));
        } else {
            Put32At(b, at + offsetof(AirportRecord, end1X), (uint32_t)Mas(a.end1.lon));
            Put32At(b, at + offsetof(AirportRecord, end1Z), (uint32_t)Mas(a.end1.lat));
            Put32At(b, at + offsetof(AirportRecord, end2X), (uint32_t)Mas(a.end2.lon));
            Put32At(b, at + offsetof(AirportRecord, end2Z), (uint32_t)Mas(a.end2.lat));
            // All bits set stands in place of a heading and marks the form with two ends, so a
            // real heading must not take this value.
            Put32At(b, at + offsetof(AirportRecord, heading), 0xFFFFFFFFu);
        }
        Put32At(b, at + offsetof(AirportRecord, width), (uint32_t)FeetToUnits(a.widthFt));
        std::string ends = a.ends;
        // The part before the slash belongs to end 1 and the part after it to end 2, the same
        // order as the ends and approach types of the record.
        MkwDesignationBytes(ends.substr(0, ends.find('/')).c_str(), &b[at + offsetof(AirportRecord, designation1)]);
        MkwDesignationBytes(ends.substr(ends.find('/') + 1).c_str(), &b[at + offsetof(AirportRecord, designation2)]);
        b[at + offsetof(AirportRecord, approachType1)] = (uint8_t)a.approach1;
        b[at + offsetof(AirportRecord, approachType2)] = (uint8_t)a.approach2;
        b[at + offsetof(AirportRecord, threshold1)] = 1;
        b[at + offsetof(AirportRecord, threshold2)] = 1;
    }
    return b;
}

std::string MkwAptName(int32_t x, int32_t z)
{
    char path[REGION_PATH_BYTES];
    MakeRegionPath(path, sizeof path, x, z, -1);
    std::string name = std::string("scenery/") + path + ".APT";
    // The region path may contain backslashes, while the tree names used by the writers have
    // forward slashes.
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

int MkwInsideArea(int32_t x, int32_t z) { return InsideArea({x, z}); }

const std::vector<MkwField> &MkwFields(void)
{
    // Built on the first call and kept, so the returned reference stays good for the whole run and
    // the terrain is sampled once.
    static const std::vector<MkwField> fields = [] {
        std::vector<MkwField> out;
        // Finds a field by its code or appends it, so runways from the three sources below gather
        // in one entry. The reference holds only until the next append, so use it at once.
        auto field = [&](const std::string &code) -> MkwField & {
            for (MkwField &f : out)
                if (f.code == code) return f;
            // An elevation of -1 means not yet known, and the bounds start inside out so that the
            // first runway sets them.
            out.push_back({code, -1.0, {}, 1e9, -1e9, 1e9, -1e9});
            return out.back();
        };
        for (const MkwAirfield &a : MkwAirfields) {
            MkwField &f = field(std::string(a.runway).substr(0, 4));
            // The airfield table's own elevation is kept, so the mean worked out below does not
            // replace it for these fields.
            f.elevationFt = a.fieldFt;
            f.runways.push_back({a.end1, a.end2, (double)a.widthFt});
        }
        {
            const Airport a = SfoLeft();
            MkwLatLon e1, e2;
            CentreEnds(a, &e1, &e2);
            field("KSFO").runways.push_back({e1, e2, (double)a.widthFt});
        }
        for (const Field &k : kFields)
            for (const Pair &p : FieldPairs(k)) field(k.code).runways.push_back({p.end1, p.end2, WidthFtFor(p.lengthFt)});
        for (MkwField &f : out) {
            // Each runway adds three samples: both ends and the middle. A field is only ever
            // created together with a runway, so n is at least 3 when the sum is divided. The mean
            // is rounded to whole feet and held to 6 ft or more.
            double sum = 0;
            int n = 0;
            for (const MkwFieldStrip &r : f.runways) {
                f.lat0 = std::min({f.lat0, r.end1.lat, r.end2.lat}), f.lat1 = std::max({f.lat1, r.end1.lat, r.end2.lat});
                f.lon0 = std::min({f.lon0, r.end1.lon, r.end2.lon}), f.lon1 = std::max({f.lon1, r.end1.lon, r.end2.lon});
                for (MkwLatLon q : {r.end1, Mid(r.end1, r.end2), r.end2}) {
                    const MkwTerrainPost post = MkwNaturalTerrainAt(q.lat, q.lon);
                    // Water at the sea's height counts as 0 ft, whatever value MKW_SEA_FT has,
                    // while water at other heights counts as it stands.
                    sum += post.texType == MKW_TEX_WATER && post.heightFt == MKW_SEA_FT ? 0.0 : post.heightFt;
                    n++;
                }
            }
            // A field of its own takes the mean height of the land along its runways.
            if (f.elevationFt < 0) f.elevationFt = std::max(6.0, std::round(sum / n));
        }
        return out;
    }();
    return fields;
}

int MkwWriteRunways(const std::string &root)
{
    int failed = MkwWriteFile(root, "simdata/ZR4RWYS.DAT", MkwRunwayFile());
    // A failed write does not stop the rest: the results are joined with |= and all files are
    // tried before -1 is returned. The regions come from MkwAptRegions, so each file written holds
    // at least one airport.
    for (const MkwAptRegion &r : MkwAptRegions()) failed |= MkwWriteFile(root, MkwAptName(r.x, r.z), MkwAptFile(r.x, r.z));
    return failed ? -1 : 0;
}
MKW_WRITER("runways", MkwWriteRunways);
