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
    uint16_t texture;                // objects-library texture number, 0 for none
    int16_t normal[3];               // 2.14
    std::vector<float> uv;           // u, v a vertex (floats: the model's flags say so)
};
struct MkwLevel {
    uint32_t distance;               // MODEL_LOD_EVERY_DISTANCE for the last level
    std::vector<MkwVertex> vertices; // vertex 0 the reference point
    std::vector<MkwFace> faces;
};
struct MkwModel {
    uint8_t scale;                   // a model unit is 2^(8 - scale) world units
    std::vector<MkwLevel> levels;
};

// Header (extents and radius from the first level), LOD table with its end mark, and per level
// a node list of one polygon list, the vertex block and the faces. Header words 0x20 and 0x44
// to 0x50 stay 0. Offsets are 4-byte aligned.
std::vector<uint8_t> MkwModelBytes(const MkwModel &model);

// ---- Building levels from solids --------------------------------------------------------------
constexpr double MKW_WORLD_UNITS_PER_FT = 47042.0 / 256.0;

struct MkwV3 {
    double x, y, z;
};
struct MkwV2 {
    double u, v;
};
// What a face looks like: a sun-lit colour, or a texture of the objects library repeating every
// `repeatFt` feet; `kind` (when not 0) the face kind in place of the sun-lit or textured one
// (canopy glass, exhaust nozzles, afterburner glow).
struct MkwMaterial {
    uint8_t r, g, b;
    uint16_t texture = 0;
    double repeatFt = 0;
    uint32_t kind = 0;
};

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
    // Every solid added so far mirrored across x = 0 (for the other wing, fin or wheel).
    void MirrorX(size_t fromFace);
    size_t FaceCount(void) const { return faces_.size(); }
    // The extent of the vertices: min and max.
    void Bounds(MkwV3 &lo, MkwV3 &hi) const;

    // The level at this scale: vertex 0 the centre of the bounds, normals outward, degenerate
    // faces dropped.
    MkwLevel Level(uint8_t scale, uint32_t distance) const;

private:
    struct Face {
        std::vector<int> v;
        MkwMaterial m;
        MkwV3 inside;  // a point the face turns away from
    };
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
