// Sample-world models: the builder's one model writer. A model is described in the terms of
// the model format (levels of detail, each with its vertices and faces) and laid out by
// MkwModelBytes as the drawer reads it; MkwMesh builds a level from simple solids given in
// feet, so the shapes read like the objects they stand for. Also the model reference list
// writer and the library file around the models.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// ---- The model as the format holds it --------------------------------------------------------
struct MkwVertex {
    int16_t x, y, z;        // model units: y up, z forward, x to the right
    int16_t normal[3];      // 2.14, outward
    uint16_t flags;
};
struct MkwFace {
    std::vector<uint16_t> vertices;  // 3 to 20 vertex numbers, wound so that the first three
                                     // turn about the outward normal
    uint32_t kind;                   // the face flags
    uint8_t colour[3];
    uint16_t texture;                // objects-library slot + 1, 0 for none
    int16_t normal[3];               // 2.14
    uint16_t detail = 0;             // the detail word: MODEL_DETAIL_INSIDE_HIDDEN and the like
    std::vector<float> uv;           // u, v a vertex (floats: the model's flags say so)
};
// A moving part: the vertices that follow part state `kind` (the object's part record), moved
// by `motion` (1 rotate, 2 translate, 3 scale) about or along `axis` (1 x, 2 y, 3 z) with the
// pivot in model units. The rest pose holds its vertices about the pivot.
struct MkwPart {
    uint16_t kind;
    uint16_t motion;
    uint8_t axis;
    int16_t pivot[3];
    std::vector<uint16_t> vertices;
};
// A light point on a vertex, colour r, g, b, a; size 0 a point.
struct MkwLight {
    uint16_t vertex;
    int32_t size;
    float colour[4];
};
// A string of lights over the vertices first to last, blinking: lit and dark times in
// milliseconds (dark 0 steady), on timer A (0) or B (1).
struct MkwLightString {
    uint16_t first, last;
    float colour[4];
    int32_t size;
    int32_t timer;
    int32_t litMs, darkMs;
};
// A shadow entry: the shadow polygon (a face of the level's shadow faces, listed only here),
// its limit (a height above the ground >> 8 for an object drawn from itself, a distance for a
// static one; the first entry is drawn whatever its limit) and whether it skips the facing test.
struct MkwShadowEntry {
    int32_t limit;
    uint8_t noFacing;
    uint32_t face;
};
// A self-shadow group: the caster entry, and the faces of the level (its drawn faces) it falls on.
struct MkwSelfShadow {
    MkwShadowEntry caster;
    std::vector<uint32_t> receivers;
};
struct MkwLevel {
    uint32_t distance;               // MODEL_LOD_EVERY_DISTANCE for the last level
    std::vector<MkwVertex> vertices; // vertex 0 the reference point
    std::vector<MkwFace> faces;
    std::vector<int> vertexGroup;    // per vertex: the mesh group of its solid (-1 none)
    std::vector<MkwPart> parts;
    std::vector<MkwLight> lights;    // an 0x08 node
    std::vector<MkwLightString> strings;  // an 0x04 node
    std::vector<MkwFace> shadowFaces;     // the polygons the shadow node names
    std::vector<MkwShadowEntry> shadow;   // an 0x2C node, with the self-shadow groups
    std::vector<MkwSelfShadow> selfShadows;
};
// A contact-list entry: a point (vertex of level 0), the flags and a second point for the
// direction (0 none).
struct MkwContact {
    uint16_t vertex;
    uint32_t flags;
    uint16_t second;
};
struct MkwCollisionFace {
    uint32_t face;                   // face index in level 0
    uint32_t flags;
};
struct MkwModel {
    uint8_t scale;                   // a model unit is 2^(8 - scale) world units
    std::vector<MkwLevel> levels;
    std::vector<MkwContact> contacts;        // header word 0x44
    std::vector<MkwCollisionFace> collision; // 0x48
    std::vector<MkwCollisionFace> solid;     // 0x4C
    std::vector<uint8_t> control;            // 0x20: the control data, none when empty
    int32_t hitLimit = 0;                    // 0x50
};

// Header (extents and radius from the first level), LOD table with its end mark, and per level
// a node list (the polygon list, then the lights and the light strings when there are any), the
// vertex block, the rest pose and part records with their reference lists when the level has
// parts, and the faces; the contact list, the collision and solid face lists and the control
// data after them. Offsets are 4-byte aligned.
std::vector<uint8_t> MkwModelBytes(const MkwModel &model);

// ---- Building levels from solids --------------------------------------------------------------
constexpr double MKW_WORLD_UNITS_PER_FT = 47042.0 / 256.0;

struct MkwV3 {
    double x, y, z;
};
struct MkwV2 {
    double u, v;
};
// Adds a lone vertex (for a light or a contact point) at p feet to a level of that scale; its
// number.
uint16_t MkwLevelPoint(MkwLevel &level, uint8_t scale, MkwV3 p);
// A shadow polygon through the points (feet, a convex outline) added to the level as lone
// vertices and a shadow face; its number in the level's shadow faces.
uint32_t MkwShadowFace(MkwLevel &level, uint8_t scale, const std::vector<MkwV3> &outline);
// The outlines as the level's shadow entries, every one drawn at any height.
void MkwShadowOutlines(MkwLevel &level, uint8_t scale, const std::vector<std::vector<MkwV3>> &outlines);
// The model units of `ft` feet at the scale.
int16_t MkwUnits(uint8_t scale, double ft);
// What a face looks like: a sun-lit colour, or a texture of the objects library repeating every
// `repeatFt` feet; `kind` (when not 0) the face kind in place of the sun-lit or textured one
// (canopy glass, exhaust nozzles, afterburner glow).
struct MkwMaterial {
    uint8_t r, g, b;
    uint16_t texture = 0;
    double repeatFt = 0;
    uint32_t kind = 0;
};
// The texture word a face of the material carries: the objects-library slot plus one, 0 for
// none, as the face drawer reads it.
inline uint16_t MkwFaceTexture(const MkwMaterial &m) { return m.texture ? (uint16_t)(m.texture + 1) : 0; }

// One ring of a loft: its place along the axis, its centre in the cross plane and its scale.
// A ring of scale 0 is a point: the loft ends in a tip there.
struct MkwRing {
    double t;
    double cu, cv;
    double su, sv;
};

class MkwMesh {
public:
    // Axes: 0 = x, 1 = y, 2 = z. A cross-plane point (u, v) lies at (z, y) across x, (x, z)
    // across y and (x, y) across z.
    void Box(MkwV3 lo, MkwV3 hi, const MkwMaterial &sides);
    void Box(MkwV3 lo, MkwV3 hi, const MkwMaterial &sides, const MkwMaterial &top);
    // A convex outline in the cross plane of `axis`, extruded from a0 to a1. `edges` (when not
    // empty) gives the material of the side from outline point k to k + 1.
    void Extrude(int axis, const std::vector<MkwV2> &outline, double a0, double a1, const MkwMaterial &caps,
                 const std::vector<MkwMaterial> &edges = {});
    // A convex profile (unit size, in the cross plane of `axis`) carried through the rings;
    // closed at both ends. `edges` as above.
    void Loft(int axis, const std::vector<MkwV2> &profile, const std::vector<MkwRing> &rings, const MkwMaterial &m,
              const std::vector<MkwMaterial> &edges = {});
    // A cylinder of n sides about `axis` through centre, from a0 to a1 along the axis.
    void Cylinder(int axis, MkwV3 centre, double radius, double a0, double a1, int n, const MkwMaterial &m);
    // Every solid added from face `fromFace` on mirrored across x = 0 (for the other wing, fin
    // or wheel); the mirrored faces of a group g are in group g + groupShift.
    void MirrorX(size_t fromFace, int groupShift = 0);
    // The group of the faces added from now on (-1 none): a level names each vertex's group,
    // so that a moving part takes the vertices of its solids.
    void Group(int g) { group_ = g; }
    size_t FaceCount(void) const { return faces_.size(); }
    // The extent of the vertices: min and max.
    void Bounds(MkwV3 &lo, MkwV3 &hi) const;
    // Drops the faces added from `fromFace` on whose corners all lie at height y: a surface that
    // another one covers from above and that nobody sees.
    void DropFlatFaces(size_t fromFace, double y);

    // The level at this scale: vertex 0 the centre of the bounds, normals outward, degenerate
    // faces dropped.
    MkwLevel Level(uint8_t scale, uint32_t distance) const;

private:
    struct Face {
        std::vector<int> v;
        MkwMaterial m;
        MkwV3 inside;  // a point the face turns away from
        int group;
    };
    int group_ = -1;
    int Add(MkwV3 p);
    void AddFace(std::vector<int> v, const MkwMaterial &m, MkwV3 inside);
    std::vector<MkwV3> points_;
    std::vector<Face> faces_;
};

// A regular n-gon of radius 1 (its first point at angle `start` radians, counter-clockwise).
std::vector<MkwV2> MkwCircle(int n, double start = 0.0);
// The scale byte that fits `maxFt` feet (the largest coordinate) into 16-bit model units.
uint8_t MkwScaleFor(double maxFt);
// A whole model: the mesh as level 0 up to a distance that grows with its size, then its
// bounding box in `far` at every distance. The jet's detailed level ends at 0x800.
MkwModel MkwModelOf(const MkwMesh &mesh, const MkwMaterial &far);
// A flat screen showing the whole of a texture of the objects library upright to an eye behind
// it (looking along +z): its corners top left, top right, bottom right and bottom left in model
// units, added to the level as vertices of their own and a textured face drawn from inside too.
void MkwScreenFace(MkwLevel &level, const int16_t corners[4][3], uint16_t textureSlot);
// Marks every face of every level hidden from inside: drawn around its own cockpit eye (an
// aircraft's skin, its canopy, the crew and seat placed in its cockpit) the model would fill
// the view from behind the eye.
void MkwHideFromInside(MkwModel &model);

// ---- Reference lists and the library --------------------------------------------------------
struct MkwRefEntry {
    uint32_t code;
    uint32_t flags;
    uint32_t altCode;
    std::string file;
    std::string name;
};
// A list image: the header word, the entries, the end marker.
std::vector<uint8_t> MkwModelRefList(uint16_t header, const std::vector<MkwRefEntry> &entries);
// A single model file: the 32-byte header, then the model.
std::vector<uint8_t> MkwModelFile(const std::vector<uint8_t> &model);
// The library: the index of one 12-byte record a model, then the models (4-byte aligned).
std::vector<uint8_t> MkwModelLibrary(const std::vector<std::vector<uint8_t>> &models);
