// The builder's model writer: solids in feet become faces wound about their outward normals,
// levels of detail in model units, and the model block laid out as the drawer reads it; the
// reference lists, single model files and the library around the blocks.
#include "tools/mkworld/mkw_model.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "render/modelformat.h"
#include "tools/mkworld/mkworld.h"
#include "world/modelrefdata.h"

namespace {

// Geometry starts as an MkwMesh, where the solid builders append points and faces and AddFace
// settles each face's winding from a point inside the solid. Level rounds that mesh to 16-bit
// model units, numbers the vertices its faces use and averages their normals; screens and shadow
// outlines can then be appended to the finished MkwLevel. MkwModelOf pairs the detailed level with
// a bounding box at one shared scale. MkwModelBytes serialises the levels into one byte vector,
// reserving offset words first and patching them once their targets are written. The list, file
// and library writers work on bytes or entries handed to them and know nothing of meshes.
MkwV3 Sub(MkwV3 a, MkwV3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(MkwV3 a, MkwV3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Newell's normal of a polygon (not normalised): the outward one for the winding used.
MkwV3 Newell(const std::vector<MkwV3> &p)
{
    // The length of the result is twice the polygon's area, which the callers use to spot
    // degenerate faces. The triangle (0,0,0), (1,0,0), (1,1,0) gives n.z = 1 for an area of 0.5.
    MkwV3 n{0, 0, 0};
    for (size_t i = 0; i < p.size(); i++) {
        const MkwV3 &a = p[i], &b = p[(i + 1) % p.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

// The plain average of the corners, not the area's centre of mass; no corners give the origin
// instead of a division by zero.
MkwV3 Centroid(const std::vector<MkwV3> &p)
{
    MkwV3 c{0, 0, 0};
    for (const MkwV3 &q : p) c = {c.x + q.x, c.y + q.y, c.z + q.z};
    double k = p.empty() ? 0 : 1.0 / (double)p.size();
    return {c.x * k, c.y * k, c.z * k};
}

// A cross-plane point of `axis` at position a along it.
MkwV3 AxisPoint(int axis, double a, double u, double v)
{
    // Which world axis u and v stand for depends on the axis: (z, y) for 0, (x, z) for 1, (x, y)
    // for 2. Box's outline and Cylinder's centre are built to this same mapping, so a change here
    // must be made there too.
    if (axis == 0) return {a, v, u};
    if (axis == 1) return {u, a, v};
    return {u, v, a};
}

// Scales a direction so that MODEL_NORMAL_ONE stands for 1.0. A zero vector, such as vertex
// normals that cancel out, becomes straight up.
void Unit14(MkwV3 n, int16_t out[3])
{
    double len = std::sqrt(Dot(n, n));
    if (len <= 0) len = 1, n = {0, 1, 0};
    out[0] = (int16_t)std::lround(n.x / len * (double)MODEL_NORMAL_ONE);
    out[1] = (int16_t)std::lround(n.y / len * (double)MODEL_NORMAL_ONE);
    out[2] = (int16_t)std::lround(n.z / len * (double)MODEL_NORMAL_ONE);
}

}  // namespace

// The points run from the angle `start` in radians, turning from u towards v, and the first is not
// repeated at the end. With n = 4 and start = pi/4 they are the corners (±0.707, ±0.707) of an
// upright square.
std::vector<MkwV2> MkwCircle(int n, double start)
{
    std::vector<MkwV2> c;
    for (int i = 0; i < n; i++) {
        double a = start + 2 * M_PI * i / n;
        c.push_back({std::cos(a), std::sin(a)});
    }
    return c;
}

// Picks the finest scale at which the largest coordinate still fits 16 bits, 32000 leaving a
// margin below 32767. Each step down doubles the size of a unit: 100000 world units give 100000 at
// scale 8, 50000 at 7 and 25000 at 6, so 6 is returned.
uint8_t MkwScaleFor(double maxFt)
{
    for (int s = 8; s > 0; s--)
        if (maxFt * MKW_WORLD_UNITS_PER_FT / std::ldexp(1.0, 8 - s) <= 32000.0) return (uint8_t)s;
    // Scale 0 is the last resort and is not tested for fit; MkwUnits clamps whatever is still too
    // large.
    return 0;
}

// ---- Solids -------------------------------------------------------------------------------------

int MkwMesh::Add(MkwV3 p)
{
    // Points are not merged or removed later, so an index stays valid for the life of the mesh.
    // Level leaves out the points that no face uses.
    points_.push_back(p);
    return (int)points_.size() - 1;
}

// Drops repeated corners (a loft's tip, a ring of scale 0) and winds the face about the normal
// that points away from `inside`.
void MkwMesh::AddFace(std::vector<int> v, const MkwMaterial &m, MkwV3 inside)
{
    // Corners are compared by position, not by index, since a collapsed ring holds several points
    // at one place. The first of each set of equals stays.
    std::vector<int> kept;
    for (int i : v) {
        const MkwV3 &p = points_[(size_t)i];
        bool same = false;
        for (int k : kept) {
            MkwV3 d = Sub(points_[(size_t)k], p);
            // A squared distance, so corners closer than a millionth of a foot count as one.
            if (Dot(d, d) < 1e-12) same = true;
        }
        if (!same) kept.push_back(i);
    }
    // A face with too few or too many corners is dropped silently, so callers can't derive face
    // indices from the number of calls they made; they note faces_.size() beforehand instead.
    if (kept.size() < 3 || kept.size() > MODEL_FACE_MAX_VERTICES) return;
    std::vector<MkwV3> p;
    for (int i : kept) p.push_back(points_[(size_t)i]);
    MkwV3 n = Newell(p);
    // Collinear corners span no area and give no direction to wind about.
    if (Dot(n, n) < 1e-9) return;
    // `inside` has to lie on the inner side of the face's plane. If it lies in the plane itself
    // the product is 0 and the given order stands.
    if (Dot(n, Sub(Centroid(p), inside)) < 0) std::reverse(kept.begin(), kept.end());
    // `inside` is stored with the face because MirrorX needs it to wind the mirrored copy.
    faces_.push_back({kept, m, inside, group_});
}

// Removes the faces added since `fromFace` whose corners all lie at height y, such as a hidden
// underside. A face that merely touches y with an edge stays, and the points stay too, so other
// faces' indices hold.
void MkwMesh::DropFlatFaces(size_t fromFace, double y)
{
    std::vector<Face> kept(faces_.begin(), faces_.begin() + (std::ptrdiff_t)std::min(fromFace, faces_.size()));
    for (size_t f = kept.size(); f < faces_.size(); f++) {
        bool flat = true;
        for (int i : faces_[f].v) flat = flat && std::abs(points_[(size_t)i].y - y) < 1e-9;
        if (!flat) kept.push_back(faces_[f]);
    }
    faces_ = std::move(kept);
}

void MkwMesh::Box(MkwV3 lo, MkwV3 hi, const MkwMaterial &sides) { Box(lo, hi, sides, sides); }

void MkwMesh::Box(MkwV3 lo, MkwV3 hi, const MkwMaterial &sides, const MkwMaterial &top)
{
    std::vector<MkwV2> outline = {{lo.x, lo.z}, {hi.x, lo.z}, {hi.x, hi.z}, {lo.x, hi.z}};
    size_t first = faces_.size();
    // An outline in (x, z) suits axis 1. Both caps get the side material at first, and the loop
    // below repaints the top.
    Extrude(1, outline, lo.y, hi.y, sides);
    // The cap at the high end is the top.
    for (size_t f = first; f < faces_.size(); f++) {
        bool up = true;
        // Exact comparison works because Extrude passes hi.y into the points unchanged.
        for (int i : faces_[f].v) up = up && points_[(size_t)i].y == hi.y;
        if (up) faces_[f].m = top;
    }
}

// Edge k runs from corner k to corner k + 1 and takes edges[k], starting over when there are fewer
// materials than edges; without any, the sides take the caps' material. Each cap is a single face,
// so an outline with more than MODEL_FACE_MAX_VERTICES corners gets sides but no caps.
void MkwMesh::Extrude(int axis, const std::vector<MkwV2> &outline, double a0, double a1, const MkwMaterial &caps,
                      const std::vector<MkwMaterial> &edges)
{
    size_t n = outline.size();
    std::vector<int> lo, hi;
    MkwV2 c{0, 0};
    for (const MkwV2 &q : outline) c = {c.u + q.u / (double)n, c.v + q.v / (double)n};
    for (const MkwV2 &q : outline) {
        lo.push_back(Add(AxisPoint(axis, a0, q.u, q.v)));
        hi.push_back(Add(AxisPoint(axis, a1, q.u, q.v)));
    }
    // The middle of the prism serves as the inner point for all its faces, which is sure to hold
    // for a convex outline.
    MkwV3 inside = AxisPoint(axis, (a0 + a1) / 2, c.u, c.v);
    for (size_t k = 0; k < n; k++) {
        size_t j = (k + 1) % n;
        AddFace({lo[k], lo[j], hi[j], hi[k]}, edges.empty() ? caps : edges[k % edges.size()], inside);
    }
    AddFace(lo, caps, inside);
    AddFace(hi, caps, inside);
}

// Places the profile once per ring, scaled by su and sv and moved to (cu, cv), then joins
// neighbouring rings with quads. At least two rings are required, as the caps read the second and
// the last but one. A ring of scale 0 makes a tip: its quads become triangles and its cap
// disappears in AddFace.
void MkwMesh::Loft(int axis, const std::vector<MkwV2> &profile, const std::vector<MkwRing> &rings,
                   const MkwMaterial &m, const std::vector<MkwMaterial> &edges)
{
    size_t n = profile.size();
    std::vector<std::vector<int>> ring;
    for (const MkwRing &r : rings) {
        std::vector<int> pts;
        // Neighbouring bands share these points, so Level averages their normals across the joint.
        for (const MkwV2 &q : profile) pts.push_back(Add(AxisPoint(axis, r.t, r.cu + q.u * r.su, r.cv + q.v * r.sv)));
        ring.push_back(pts);
    }
    // Each band's faces point away from the axis at the band's middle.
    for (size_t i = 0; i + 1 < rings.size(); i++) {
        const MkwRing &a = rings[i], &b = rings[i + 1];
        MkwV3 inside = AxisPoint(axis, (a.t + b.t) / 2, (a.cu + b.cu) / 2, (a.cv + b.cv) / 2);
        for (size_t k = 0; k < n; k++) {
            size_t j = (k + 1) % n;
            AddFace({ring[i][k], ring[i][j], ring[i + 1][j], ring[i + 1][k]}, edges.empty() ? m : edges[k % edges.size()],
                    inside);
        }
    }
    // The end caps, seen from the neighbouring ring's centre.
    const MkwRing &second = rings[1], &beforeLast = rings[rings.size() - 2];
    AddFace(ring.front(), m, AxisPoint(axis, second.t, second.cu, second.cv));
    AddFace(ring.back(), m, AxisPoint(axis, beforeLast.t, beforeLast.cu, beforeLast.cv));
}

void MkwMesh::Cylinder(int axis, MkwV3 centre, double radius, double a0, double a1, int n, const MkwMaterial &m)
{
    // The centre's coordinate along the axis is ignored; a0 and a1 set the ends.
    double cu = axis == 0 ? centre.z : centre.x, cv = axis == 1 ? centre.z : centre.y;
    // Starting half a step round puts flat sides, not corners, on the cross-plane's axes. With n =
    // 4 and radius 1 the sides therefore lie 0.707 from the centre.
    Loft(axis, MkwCircle(n, M_PI / n), {{a0, cu, cv, radius, radius}, {a1, cu, cv, radius, radius}}, m);
}

// Appends a copy of the faces from `fromFace` on, reflected in the plane x = 0. Reflection turns
// the winding round, and AddFace puts it right from the mirrored inner point.
void MkwMesh::MirrorX(size_t fromFace, int groupShift)
{
    // Fixed before the loop, because AddFace appends to the same list and the copies would
    // otherwise be mirrored again.
    size_t end = faces_.size();
    for (size_t f = fromFace; f < end; f++) {
        std::vector<int> v;
        for (int i : faces_[f].v) {
            MkwV3 p = points_[(size_t)i];
            v.push_back(Add({-p.x, p.y, p.z}));
        }
        // Copied out, since the list may move in memory when AddFace grows it.
        MkwV3 in = faces_[f].inside;
        MkwMaterial m = faces_[f].m;
        const int saved = group_;
        // AddFace takes the group from group_, so it is set for this face and restored afterwards.
        // With a shift of 2, group 1 becomes 3, while ungrouped faces stay at -1.
        group_ = faces_[f].group >= 0 ? faces_[f].group + groupShift : -1;
        AddFace(v, m, {-in.x, in.y, in.z});
        group_ = saved;
    }
}

// Measures the points that faces use, not those left over. A mesh without faces leaves lo at 1e30
// and hi at -1e30, so a caller that needs real extents must have added a face first.
void MkwMesh::Bounds(MkwV3 &lo, MkwV3 &hi) const
{
    lo = {1e30, 1e30, 1e30};
    hi = {-1e30, -1e30, -1e30};
    for (const Face &f : faces_)
        for (int i : f.v) {
            const MkwV3 &p = points_[(size_t)i];
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
}

// ---- Levels in model units ----------------------------------------------------------------------

int16_t MkwUnits(uint8_t scale, double ft)
{
    // At scale 8 a model unit is one world unit, at scale 6 it is four.
    const double unitsPerFt = MKW_WORLD_UNITS_PER_FT / std::ldexp(1.0, 8 - scale);
    // Clamped before the cast, as a value outside 16 bits would wrap to the far side of the model.
    // The limits are symmetric, so a mirrored point keeps its exact opposite.
    return (int16_t)std::lround(std::clamp(ft * unitsPerFt, -32767.0, 32767.0));
}

// Adds a vertex without looking for an equal one, with an upward normal and no group. vertices and
// vertexGroup run in parallel, so both must grow together; the 16-bit result requires a level to
// stay within 65536 vertices.
uint16_t MkwLevelPoint(MkwLevel &level, uint8_t scale, MkwV3 p)
{
    level.vertices.push_back({MkwUnits(scale, p.x), MkwUnits(scale, p.y), MkwUnits(scale, p.z), {0, MODEL_NORMAL_ONE, 0}, 0});
    level.vertexGroup.push_back(-1);
    return (uint16_t)(level.vertices.size() - 1);
}

// The face goes into shadowFaces, apart from the level's visible faces, and the returned index
// counts in that list. Shadow entries refer to it by this index until MkwModelBytes turns it into
// an offset.
uint32_t MkwShadowFace(MkwLevel &level, uint8_t scale, const std::vector<MkwV3> &outline)
{
    MkwFace face{};
    for (const MkwV3 &p : outline) face.vertices.push_back(MkwLevelPoint(level, scale, p));
    // The outline's normal, turned up: it lies flat under the object, or stands across it.
    double n[3] = {0, 1, 0};
    // The first three corners decide the normal. If they lie on one line, or there are fewer than
    // three, it stays straight up.
    if (outline.size() >= 3) {
        const MkwV3 &a = outline[0], &b = outline[1], &c = outline[2];
        const double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        const double x[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double len = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
        if (len > 0)
            for (int k = 0; k < 3; k++) n[k] = x[k] / len * (x[1] < 0 ? -1 : 1);
    }
    for (int k = 0; k < 3; k++) face.normal[k] = (int16_t)std::lround(n[k] * (double)MODEL_NORMAL_ONE);
    face.kind = MODEL_FACE_SUN_LIT;
    face.uv.assign(2 * face.vertices.size(), 0.0f);  // a face record's room for its coordinates
    level.shadowFaces.push_back(face);
    return (uint32_t)(level.shadowFaces.size() - 1);
}

void MkwShadowOutlines(MkwLevel &level, uint8_t scale, const std::vector<std::vector<MkwV3>> &outlines)
{
    // The first entry is drawn whatever its limit; the later ones while the object is lower
    // than the largest height the limit word holds.
    for (const std::vector<MkwV3> &o : outlines)
        level.shadow.push_back({level.shadow.empty() ? 0 : 0x7FFFFFFF, 1, MkwShadowFace(level, scale, o)});
}

// Builds a fresh level, so anything added by MkwLevelPoint, MkwShadowFace or MkwScreenFace must
// come after this call.
MkwLevel MkwMesh::Level(uint8_t scale, uint32_t distance) const
{
    auto q = [&](double ft) { return MkwUnits(scale, ft); };
    MkwLevel level;
    level.distance = distance;
    MkwV3 lo, hi;
    Bounds(lo, hi);
    // Vertex 0 is the centre of the bounds and belongs to no mesh face. This lets 0 in `number`
    // mean that a point has no vertex yet.
    level.vertices.push_back({q((lo.x + hi.x) / 2), q((lo.y + hi.y) / 2), q((lo.z + hi.z) / 2), {0, MODEL_NORMAL_ONE, 0}, 0});
    level.vertexGroup.push_back(-1);

    // Vertices in use, numbered from 1 in order of first use; their normals summed from the faces.
    std::vector<int> number(points_.size(), 0);
    std::vector<MkwV3> sums;
    for (const Face &f : faces_) {
        std::vector<MkwV3> p;
        for (int i : f.v) {
            const MkwV3 &a = points_[(size_t)i];
            p.push_back({(double)q(a.x), (double)q(a.y), (double)q(a.z)});
        }
        // Taken from the rounded corners, because a thin face that has area in feet may have none
        // in model units. The corners are whole numbers, so the length is either 0 or at least 1.
        MkwV3 n = Newell(p);
        double len = std::sqrt(Dot(n, n));
        // Skipped before its corners are numbered, so a point used by collapsed faces alone is not
        // stored. Face indices in the level can therefore differ from those in the mesh.
        if (len < 1.0) continue;  // collapsed in model units
        MkwFace face;
        // A kind set in the material wins; otherwise the presence of a texture decides.
        face.kind = f.m.kind ? f.m.kind : f.m.texture ? MODEL_FACE_TEXTURED : MODEL_FACE_SUN_LIT;
        face.colour[0] = f.m.texture ? 255 : f.m.r;
        face.colour[1] = f.m.texture ? 255 : f.m.g;
        face.colour[2] = f.m.texture ? 255 : f.m.b;
        face.texture = MkwFaceTexture(f.m);
        Unit14(n, face.normal);
        // Texture coordinates projected on the plane the face is most nearly parallel to.
        double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        for (int i : f.v) {
            const MkwV3 &a = points_[(size_t)i];
            if (!number[(size_t)i]) {
                number[(size_t)i] = (int)level.vertices.size();
                level.vertices.push_back({q(a.x), q(a.y), q(a.z), {0, 0, 0}, 0});
                // A vertex shared by faces of different groups keeps the group of the first face
                // that used it.
                level.vertexGroup.push_back(f.group);
                sums.push_back({0, 0, 0});
            }
            int k = number[(size_t)i];
            // Each face adds a unit vector, so a large face weighs no more than a small one. sums
            // has no entry for the centre vertex, hence the index one lower.
            sums[(size_t)k - 1] = {sums[(size_t)k - 1].x + n.x / len, sums[(size_t)k - 1].y + n.y / len,
                                   sums[(size_t)k - 1].z + n.z / len};
            face.vertices.push_back((uint16_t)k);
            if (f.m.texture) {
                // repeatFt is the number of feet one repeat covers, 64 if unset. Facing along z
                // with a repeat of 8, the point x = 20, y = 6 gets u = 2.5 and v = -0.75. Working
                // from feet keeps the pattern independent of the scale and unbroken between
                // neighbouring faces in one plane.
                double r = f.m.repeatFt > 0 ? f.m.repeatFt : 64.0;
                double u = a.x, v = a.y;          // facing along z
                if (ay >= ax && ay >= az) v = a.z;  // facing up or down
                else if (ax >= az) u = a.z;       // facing along x
                face.uv.push_back((float)(u / r));
                face.uv.push_back((float)(-v / r));
            } else {
                // Untextured faces carry zeros so that each vertex still has its pair.
                face.uv.push_back(0.0f);
                face.uv.push_back(0.0f);
            }
        }
        level.faces.push_back(face);
    }
    for (size_t k = 0; k < sums.size(); k++) Unit14(sums[k], level.vertices[k + 1].normal);
    return level;
}

// The corners are already in model units at the level's scale and are taken in the given order,
// the first getting (0, 0) and the third (1, 1). No winding check is made here, unlike in AddFace.
void MkwScreenFace(MkwLevel &level, const int16_t corners[4][3], uint16_t textureSlot)
{
    static const float kUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    MkwFace face;
    // Lit as if facing up: a lit screen, never in the shade of its own normal.
    face.kind = MODEL_FACE_TEXTURED | MODEL_FACE_LIT_UP;
    face.colour[0] = face.colour[1] = face.colour[2] = 255;
    // Stored one higher than the slot, so slot 0 is written as 1.
    face.texture = (uint16_t)(textureSlot + 1);
    face.normal[0] = face.normal[1] = 0;
    face.normal[2] = (int16_t)-MODEL_NORMAL_ONE;
    for (int k = 0; k < 4; k++) {
        face.vertices.push_back((uint16_t)level.vertices.size());
        // The screen gets four vertices of its own, so its normals are not blended with those of
        // the surface around it.
        level.vertices.push_back({corners[k][0], corners[k][1], corners[k][2], {0, 0, (int16_t)-MODEL_NORMAL_ONE}, 0});
        level.vertexGroup.push_back(-1);
        face.uv.push_back(kUv[k][0]);
        face.uv.push_back(kUv[k][1]);
    }
    level.faces.push_back(face);
}

// Marks the visible faces of the levels present at the time of the call; shadow faces are left
// alone, and a level added later is not marked.
void MkwHideFromInside(MkwModel &model)
{
    for (MkwLevel &level : model.levels)
        for (MkwFace &face : level.faces) face.detail |= 0x02;
}

// The mesh needs at least one face, since both the scale and the far box come from its bounds.
MkwModel MkwModelOf(const MkwMesh &mesh, const MkwMaterial &far)
{
    MkwV3 lo, hi;
    mesh.Bounds(lo, hi);
    double maxFt = 0;
    for (double v : {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z}) maxFt = std::max(maxFt, std::fabs(v));
    MkwModel model;
    // Both levels use this one scale, as the block's header has room for a single value.
    model.scale = MkwScaleFor(maxFt);
    // The detailed level while the model is large on the screen: 64 times its size (global
    // units of 256 world units), at least 0x800, at most 0x6000.
    double sizeUnits = maxFt * MKW_WORLD_UNITS_PER_FT / 256.0;
    // A size of 100 gives 6400; a size of 20 gives 1280, raised to 2048; a size of 500 gives
    // 32000, lowered to 24576.
    uint32_t near = (uint32_t)std::clamp(sizeUnits * 64.0, 2048.0, 24576.0);
    model.levels.push_back(mesh.Level(model.scale, near));
    MkwMesh box;
    box.Box(lo, hi, far);
    model.levels.push_back(box.Level(model.scale, MODEL_LOD_EVERY_DISTANCE));
    return model;
}

// ---- The model block ------------------------------------------------------------------------------

namespace {

// Overwrites bytes that must already exist, low byte first: 0x1234 is stored as 34 12. The MkwPut
// functions append instead.
void Put16At(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}
void Put32At(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++) b[at + (size_t)i] = (uint8_t)(v >> (8 * i));
}
void Align4(std::vector<uint8_t> &b)
{
    while (b.size() % 4) b.push_back(0);
}
void PutF32(std::vector<uint8_t> &b, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    MkwPut32(b, v);
}

}  // namespace

namespace {

// Writes eight 16-bit words, 16 bytes in all: flags, position, normal and a zero. The position is
// relative to `about`, which is the origin in the vertex block and a part's pivot in the rest
// pose.
void PutVertex(std::vector<uint8_t> &b, const MkwVertex &v, const int16_t *about)
{
    const int16_t p[3] = {(int16_t)(v.x - about[0]), (int16_t)(v.y - about[1]), (int16_t)(v.z - about[2])};
    for (uint32_t w : {(uint32_t)v.flags, (uint32_t)(uint16_t)p[0], (uint32_t)(uint16_t)p[1], (uint32_t)(uint16_t)p[2],
                       (uint32_t)(uint16_t)v.normal[0], (uint32_t)(uint16_t)v.normal[1], (uint32_t)(uint16_t)v.normal[2], 0u})
        MkwPut16(b, w);
}

void PutColour(std::vector<uint8_t> &b, const float c[4])
{
    for (int k = 0; k < 4; k++) PutF32(b, c[k]);
}

}  // namespace

// Offsets in the block count from its first byte, which is also the start of this vector, so
// nothing may be put in front before they are final. Optional tables leave their header word at 0
// when empty.
std::vector<uint8_t> MkwModelBytes(const MkwModel &model)
{
    std::vector<uint8_t> b(MODEL_HDR_BYTES, 0);
    const size_t lod = b.size();
    // One entry more than there are levels; the extra one holds the end mark written after the
    // loop.
    b.resize(lod + (model.levels.size() + 1) * MODEL_LOD_BYTES, 0);
    Put32At(b, MODEL_HDR_FLAGS, MODEL_FLAG_FLOAT_UV);
    Put32At(b, MODEL_HDR_LOD_A, (uint32_t)lod);
    Put32At(b, MODEL_HDR_LOD_B, (uint32_t)lod);
    Put32At(b, MODEL_HDR_SCALE, model.scale);
    Put32At(b, MODEL_HDR_HIT_LIMIT, (uint32_t)model.hitLimit);

    // Extents of the first level, in model units shifted by the scale, plus 64.
    int32_t ext[3] = {0, 0, 0};
    if (!model.levels.empty())
        for (const MkwVertex &v : model.levels[0].vertices) {
            ext[0] = std::max(ext[0], std::abs((int32_t)v.x));
            ext[1] = std::max(ext[1], std::abs((int32_t)v.y));
            ext[2] = std::max(ext[2], std::abs((int32_t)v.z));
        }
    int32_t radius = 0;
    for (int k = 0; k < 3; k++) {
        // Shifting brings the value to units of 256 world units whatever the scale: 25000 at scale
        // 6 gives 390, the same as 100000 world units divided by 256, and 454 with the bias.
        ext[k] = (ext[k] >> model.scale) + (int32_t)MODEL_EXTENT_BIAS;
        // The radius is the largest of the three extents, not the diagonal.
        radius = std::max(radius, ext[k]);
    }
    Put32At(b, MODEL_HDR_ACROSS, (uint32_t)ext[0]);
    Put32At(b, MODEL_HDR_HEIGHT, (uint32_t)ext[1]);
    Put32At(b, MODEL_HDR_ALONG, (uint32_t)ext[2]);
    Put32At(b, MODEL_HDR_RADIUS, (uint32_t)radius);

    // Kept beyond the loop because the collision and solid tables name their faces by level 0
    // index.
    std::vector<uint32_t> firstFaces;  // the face offsets of level 0
    for (size_t l = 0; l < model.levels.size(); l++) {
        const MkwLevel &level = model.levels[l];
        const size_t entry = lod + l * MODEL_LOD_BYTES;
        Put32At(b, entry + MODEL_LOD_DISTANCE, level.distance);

        // The node list: the polygon-list node, the lights, the light strings, then the end.
        Align4(b);
        const size_t nodes = b.size();
        const bool shadows = !level.shadow.empty() || !level.selfShadows.empty();
        // Must equal the number of `node++` steps below, or the end mark would land in the wrong
        // place. A new kind of node has to be counted here as well as written.
        const size_t count = 1 + !level.lights.empty() + !level.strings.empty() + shadows;
        Put32At(b, entry + MODEL_LOD_NODES, (uint32_t)nodes);
        b.resize(nodes + 4 * count, 0);
        MkwPut32(b, MODEL_NODE_END);
        size_t node = 0;
        Put32At(b, nodes + 4 * node++, (uint32_t)b.size());
        MkwPut32(b, MODEL_OP_POLYGON_LIST);
        const size_t faceOffsets = b.size();
        // Room for one offset per face, filled in as the faces are written further down.
        b.resize(b.size() + 4 * level.faces.size(), 0);
        MkwPut32(b, MODEL_NODE_END);
        // The shadow node: its entries until -1, then (marked 0x2C) the self-shadow groups, a
        // group's receivers 16 bytes after its start; the polygon offsets are patched below.
        std::vector<std::pair<size_t, uint32_t>> shadowPatches, receiverPatches;
        if (shadows) {
            Put32At(b, nodes + 4 * node++, (uint32_t)b.size());
            MkwPut32(b, MODEL_OP_SHADOW);
            // Within this block the name hides the level's table offset `entry`. An entry is three
            // words: limit, noFacing and a polygon offset, left at 0 because the shadow faces have
            // no place in the block yet.
            auto entry = [&](const MkwShadowEntry &e) {
                MkwPut32(b, (uint32_t)e.limit);
                MkwPut32(b, e.noFacing);
                shadowPatches.push_back({b.size(), e.face});
                MkwPut32(b, 0);
            };
            for (const MkwShadowEntry &e : level.shadow) entry(e);
            MkwPut32(b, 0xFFFFFFFFu);
            MkwPut32(b, level.selfShadows.empty() ? 0u : (uint32_t)MODEL_OP_SHADOW);
            for (const MkwSelfShadow &g : level.selfShadows) {
                // This word and the caster's three make up the 16 bytes in front of the receivers.
                // The caster is an index into shadowFaces, while the receivers are indices into
                // the level's visible faces, hence the two patch lists.
                MkwPut32(b, 0x7FFF);
                entry(g.caster);
                for (uint32_t r : g.receivers) {
                    MkwPut32(b, 0);
                    receiverPatches.push_back({b.size(), r});
                    MkwPut32(b, 0);
                }
                MkwPut32(b, 0xFFFFFFFFu);
            }
            MkwPut32(b, 0);
        }
        if (!level.lights.empty()) {
            Put32At(b, nodes + 4 * node++, (uint32_t)b.size());
            MkwPut32(b, MODEL_OP_LIGHTS);
            for (const MkwLight &light : level.lights) {
                MkwPut32(b, (uint32_t)light.vertex << MODEL_VERTEX_SHIFT);
                MkwPut32(b, (uint32_t)light.size);
                PutColour(b, light.colour);
                MkwPut32(b, 0);
                MkwPut32(b, 0);
            }
            MkwPut32(b, MODEL_NODE_END);
            // The end mark is padded to the size of a whole record, so the list is made of full
            // records throughout.
            b.resize(b.size() + MODEL_LIGHT_RECORD_BYTES - 4, 0);
        }
        if (!level.strings.empty()) {
            Put32At(b, nodes + 4 * node++, (uint32_t)b.size());
            MkwPut32(b, MODEL_OP_LIGHT_STRINGS);
            for (const MkwLightString &st : level.strings) {
                const size_t at = b.size();
                b.resize(at + MODEL_LIGHT_STRING_BYTES, 0);
                Put32At(b, at + MODEL_STRING_KIND, MODEL_STRING_KIND_LIGHTS);
                Put32At(b, at + MODEL_STRING_FIRST, st.first);
                Put32At(b, at + MODEL_STRING_LAST, st.last);
                for (int k = 0; k < 4; k++) {
                    uint32_t v;
                    std::memcpy(&v, &st.colour[k], 4);
                    Put32At(b, at + MODEL_STRING_COLOUR + 4 * (size_t)k, v);
                }
                Put32At(b, at + MODEL_STRING_SIZE, (uint32_t)st.size);
                Put32At(b, at + MODEL_STRING_TIMER, (uint32_t)st.timer);
                Put32At(b, at + MODEL_STRING_LIT_MS, (uint32_t)st.litMs);
                Put32At(b, at + MODEL_STRING_DARK_MS, (uint32_t)st.darkMs);
            }
            MkwPut32(b, MODEL_NODE_END);
            b.resize(b.size() + MODEL_LIGHT_STRING_BYTES - 4, 0);
        }

        // The vertex block, then the rest pose: each part's vertices about its pivot.
        Put32At(b, entry + MODEL_LOD_VERTICES, (uint32_t)b.size());
        // A 16-bit count comes first and each vertex takes 16 bytes, so the block may end off a
        // 4-byte boundary. What follows has to align itself.
        MkwPut16(b, (uint32_t)level.vertices.size());
        static const int16_t origin[3] = {0, 0, 0};
        for (const MkwVertex &v : level.vertices) PutVertex(b, v, origin);
        if (!level.parts.empty()) {
            // The rest pose repeats the vertices in the same order, without a count. Vertices in
            // no part stay about the origin, and one listed in several parts takes the last one's
            // pivot.
            std::vector<const int16_t *> about(level.vertices.size(), origin);
            for (const MkwPart &part : level.parts)
                for (uint16_t v : part.vertices)
                    if (v < about.size()) about[v] = part.pivot;
            Align4(b);
            Put32At(b, entry + MODEL_LOD_REST_POSE, (uint32_t)b.size());
            for (size_t v = 0; v < level.vertices.size(); v++) PutVertex(b, level.vertices[v], about[v]);
            // The part records, then their reference lists (offsets from the first record).
            const size_t parts = b.size();
            Put32At(b, entry + MODEL_LOD_PARTS, (uint32_t)parts);
            b.resize(parts + level.parts.size() * MODEL_PART_BYTES, 0);
            // Taken before the reference lists are appended, so it marks the end of the records
            // alone.
            Put32At(b, entry + MODEL_LOD_PARTS_END, (uint32_t)b.size());
            for (size_t p = 0; p < level.parts.size(); p++) {
                const MkwPart &part = level.parts[p];
                const size_t at = parts + p * MODEL_PART_BYTES;
                Put16At(b, at + MODEL_PART_KIND, part.kind);
                Put32At(b, at + MODEL_PART_REFS, (uint32_t)(b.size() - parts));
                Put16At(b, at + MODEL_PART_MOTION, part.motion);
                b[at + MODEL_PART_AXIS] = part.axis;
                for (int k = 0; k < 3; k++) Put16At(b, at + MODEL_PART_PIVOT + 2 * (size_t)k, (uint16_t)part.pivot[k]);
                for (uint16_t v : part.vertices) {
                    // Each vertex gives two references, one plain and one marked as coming from
                    // the rest pose; the list ends with -1 and 0.
                    MkwPut32(b, (uint32_t)v << MODEL_VERTEX_SHIFT);
                    MkwPut32(b, ((uint32_t)v << MODEL_VERTEX_SHIFT) | MODEL_PART_FROM_REST);
                }
                MkwPut32(b, 0xFFFFFFFFu);
                MkwPut32(b, 0);
            }
        }

        std::vector<uint32_t> faceAt, shadowFaceAt;
        // Appends one face record and returns its offset: fixed fields, then a reference per
        // vertex, then the coordinates. uv must hold two values per vertex, as the face builders
        // above arrange.
        auto putFace = [&](const MkwFace &face) {
            Align4(b);
            const size_t at = b.size();
            b.resize(at + MODEL_FACE_VERTICES, 0);
            for (int k = 0; k < 3; k++) Put16At(b, at + MODEL_FACE_NORMAL + 2 * (size_t)k, (uint16_t)face.normal[k]);
            Put16At(b, at + MODEL_FACE_DETAIL, face.detail);
            Put32At(b, at + MODEL_FACE_FLAGS, face.kind);
            for (int k = 0; k < 3; k++) b[at + MODEL_FACE_COLOUR + (size_t)k] = b[at + MODEL_FACE_BACK_COLOUR + (size_t)k] = face.colour[k];
            Put16At(b, at + MODEL_FACE_TEXTURE, face.texture);
            Put16At(b, at + MODEL_FACE_COUNT, (uint32_t)face.vertices.size());
            for (uint16_t v : face.vertices) MkwPut32(b, (uint32_t)v << MODEL_VERTEX_SHIFT);
            for (float c : face.uv) PutF32(b, c);
            return (uint32_t)at;
        };
        for (size_t f = 0; f < level.faces.size(); f++) {
            faceAt.push_back(putFace(level.faces[f]));
            Put32At(b, faceOffsets + 4 * f, faceAt.back());
            if (l == 0) firstFaces.push_back(faceAt.back());
        }
        for (const MkwFace &face : level.shadowFaces) shadowFaceAt.push_back(putFace(face));
        // Done after both face lists, when the offsets are known. A wrong index throws from at()
        // instead of leaving a bad offset in the block.
        for (auto [at, f] : shadowPatches) Put32At(b, at, shadowFaceAt.at(f));
        for (auto [at, f] : receiverPatches) Put32At(b, at, faceAt.at(f));
    }
    Put32At(b, lod + model.levels.size() * MODEL_LOD_BYTES + MODEL_LOD_DISTANCE, (uint32_t)MODEL_LOD_END);
    Align4(b);

    // The tables behind the levels.
    if (!model.contacts.empty()) {
        Put32At(b, MODEL_HDR_CONTACTS, (uint32_t)b.size());
        for (const MkwContact &c : model.contacts) {
            MkwPut32(b, (uint32_t)c.vertex << MODEL_VERTEX_SHIFT);
            // A `second` of 0 means no direction, so vertex 0 can't serve as one.
            MkwPut32(b, c.flags | (c.second ? MODEL_CONTACT_HAS_DIRECTION | ((uint32_t)c.second << MODEL_VERTEX_SHIFT) : 0u));
            for (int k = 0; k < 4; k++) MkwPut16(b, 0);
        }
        MkwPut32(b, 0xFFFFFFFFu);
        b.resize(b.size() + MODEL_CONTACT_BYTES - 4, 0);
    }
    // Both tables share one layout, pairs of face offset and flags closed by -1 and 0, and differ
    // in the header word that points to them.
    for (auto [word, list] : {std::pair{(int32_t)MODEL_HDR_COLLISION, &model.collision}, std::pair{(int32_t)MODEL_HDR_SOLID, &model.solid}}) {
        if (list->empty()) continue;
        Put32At(b, (size_t)word, (uint32_t)b.size());
        for (const MkwCollisionFace &f : *list) {
            // The index counts the faces of level 0 as stored. One past the end falls back to the
            // first face, and at(0) throws if that level has no faces at all.
            MkwPut32(b, f.face < firstFaces.size() ? firstFaces[f.face] : firstFaces.at(0));
            MkwPut32(b, f.flags);
        }
        MkwPut32(b, 0xFFFFFFFFu);
        MkwPut32(b, 0);
    }
    if (!model.control.empty()) {
        Put32At(b, MODEL_HDR_CONTROL, (uint32_t)b.size());
        MkwPutBytes(b, model.control.data(), model.control.size());
        Align4(b);
    }
    return b;
}

// ---- Lists, single files and the library ---------------------------------------------------------

std::vector<uint8_t> MkwModelRefList(uint16_t header, const std::vector<MkwRefEntry> &entries)
{
    // The list is packed without alignment: a 16-bit header, then for each entry seven words and
    // two zero-terminated strings, the file before the name. The strings must not contain a zero
    // byte, which would end them early. With no entries the header and the end mark remain.
    std::vector<uint8_t> b;
    MkwPut16(b, header);
    for (const MkwRefEntry &e : entries) {
        for (uint32_t w : {e.code, e.flags, e.altCode, 0u, 0u, 0u, 0u}) MkwPut32(b, w);
        for (const std::string *s : {&e.file, &e.name}) {
            MkwPutBytes(b, s->data(), s->size());
            MkwPut8(b, 0);
        }
    }
    MkwPut32(b, MODEL_REF_END);
    return b;
}

std::vector<uint8_t> MkwModelFile(const std::vector<uint8_t> &model)
{
    std::vector<uint8_t> b;
    const char tag[8] = {'Z', 'R', '4', 'M', 'O', 'D', 'E', 'L'};
    MkwPutBytes(b, tag, sizeof tag);
    // The size counts the model block alone, without this header.
    MkwPut32(b, (uint32_t)model.size());
    // Fills the rest of the header with zeros so that the block starts at a fixed place.
    b.resize(MODEL_FILE_HEADER_BYTES, 0);
    MkwPutBytes(b, model.data(), model.size());
    return b;
}

std::vector<uint8_t> MkwModelLibrary(const std::vector<std::vector<uint8_t>> &models)
{
    // The records come first, one per model in the given order, so a model's index in `models` is
    // its index in the library.
    std::vector<uint8_t> b(models.size() * MODEL_LIB_RECORD_BYTES, 0);
    for (size_t i = 0; i < models.size(); i++) {
        // Blocks align their contents relative to their own start, so starting each on a multiple
        // of 4 keeps them aligned in the library too. The recorded size leaves out this padding.
        Align4(b);
        Put32At(b, i * MODEL_LIB_RECORD_BYTES + MODEL_LIB_OFFSET_AT, (uint32_t)b.size());
        Put32At(b, i * MODEL_LIB_RECORD_BYTES + MODEL_LIB_SIZE_AT, (uint32_t)models[i].size());
        MkwPutBytes(b, models[i].data(), models[i].size());
    }
    return b;
}
