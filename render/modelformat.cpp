// Model services the model library and the per-object draw call: the block check of a loaded
// model, the rear extent, polygon normals, the built-in box-building models with their texture
// and geometry handlers and wall normals, the part animation and the node-list interpreter.
#include "render/modelformat.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/approx.h"
#include "core/debuglog.h"
#include "core/fixmat.h"
#include "core/angles.h"
#include "gfx/drvvect.h"
#include "render/earth.h"
#include "render/modelface.h"
#include "render/models.h"
#include "render/shadows.h"
#include "render/modelverts.h"
#include "render/sprites.h"
#include "render/lines3d.h"
#include "render/workvert.h"
#include "sim/mobj.h"
#include "sim/simscene.h"
#include "world/worlddata.h"

namespace {

// The built-in box-building models. Header; LOD table A (three levels, then the end mark) and
// LOD table B (one level at every distance); per level of table A a node list of the box
// completion and the polygon list of walls 0 to 3 and the roof (variant 0 also the tall
// building's roof lights), table B's of the box completion and the box shadow; the faces; one
// block of eight corners that every level shares. Variant 1 has a roof of its own at each
// level.
constexpr int32_t kBoxScale = 4;
constexpr int32_t kBoxLevels = 3;
constexpr int32_t kBoxCorners = 8;
constexpr int32_t kBoxMaxBytes = 2048;
constexpr uint32_t kBoxDistances[kBoxLevels] = {1280, 1664, 26624};
constexpr int kWallCorners[4][4] = {{5, 6, 0, 4}, {7, 5, 4, 1}, {2, 7, 1, 3}, {6, 2, 3, 0}};
constexpr int kRoofCorners[4] = {0, 3, 1, 4};
constexpr int kRoofLightCorners[4] = {0, 1, 3, 4};
constexpr uint32_t kBoxRoofFlags1 = MODEL_FACE_SUN_LIT | 0x02 | MODEL_TYPE_LIT_UP;

// Where the parts of a built-in box model lie, for its handlers.
struct BuiltinBox {
    alignas(4) uint8_t bytes[kBoxMaxBytes];
    int32_t size;
    int32_t vertices;          // the corner block
    int32_t walls[4];          // the wall faces
    int32_t roofs[kBoxLevels]; // the roof face of each level (all the same in variant 0)
};

struct BoxWriter {
    BuiltinBox &box;
    int32_t at = 0;
    void Put32(int32_t where, uint32_t v)
    {
        for (int i = 0; i < 4; i++) box.bytes[where + i] = (uint8_t)(v >> (8 * i));
    }
    void Put16(int32_t where, uint32_t v)
    {
        box.bytes[where] = (uint8_t)v;
        box.bytes[where + 1] = (uint8_t)(v >> 8);
    }
    int32_t W32(uint32_t v)
    {
        Put32(at, v);
        at += 4;
        return at - 4;
    }
    int32_t Face(uint32_t flags, const int corners[4], const float *uv, uint8_t r, uint8_t g, uint8_t b)
    {
        const int32_t face = at;
        at += MODEL_FACE_VERTICES;
        Put32(face + MODEL_FACE_FLAGS, flags);
        box.bytes[face + MODEL_FACE_COLOUR] = box.bytes[face + MODEL_FACE_BACK_COLOUR] = r;
        box.bytes[face + MODEL_FACE_COLOUR + 1] = box.bytes[face + MODEL_FACE_BACK_COLOUR + 1] = g;
        box.bytes[face + MODEL_FACE_COLOUR + 2] = box.bytes[face + MODEL_FACE_BACK_COLOUR + 2] = b;
        Put16(face + MODEL_FACE_COUNT, 4);
        for (int i = 0; i < 4; i++) W32((uint32_t)corners[i] << MODEL_VERTEX_SHIFT);
        for (int i = 0; i < 8; i++) {
            uint32_t v = 0;
            if (uv) std::memcpy(&v, &uv[i], 4);
            W32(v);
        }
        return face;
    }
};

void BuildBox(BuiltinBox &box, int variant)
{
    std::memset(&box, 0, sizeof box);
    BoxWriter w{box};
    const int32_t lodA = MODEL_HDR_BYTES, lodB = lodA + (kBoxLevels + 1) * MODEL_LOD_BYTES;
    w.Put32(MODEL_HDR_KIND, MODEL_KIND_BOX);
    w.Put32(MODEL_HDR_FLAGS, variant == 0 ? (uint32_t)MODEL_FLAG_FLOAT_UV : 0u);
    w.Put32(MODEL_HDR_LOD_A, lodA);
    w.Put32(MODEL_HDR_LOD_B, lodB);
    w.Put32(MODEL_HDR_SCALE, kBoxScale);
    for (int32_t h : {MODEL_HDR_ACROSS, MODEL_HDR_HEIGHT, MODEL_HDR_ALONG, MODEL_HDR_RADIUS}) w.Put32(h, MODEL_EXTENT_BIAS);
    w.at = lodB + MODEL_LOD_BYTES;

    box.vertices = w.at;
    w.Put16(w.at, kBoxCorners);
    w.at += 2 + kBoxCorners * MODEL_VERTEX_BYTES;
    w.at = (w.at + 3) & ~3;
    for (int i = 0; i < 4; i++) box.walls[i] = w.Face(MODEL_FACE_TEXTURED, kWallCorners[i], nullptr, 255, 255, 255);
    const float roofUv[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    for (int l = 0; l < kBoxLevels; l++)
        box.roofs[l] = variant == 0 ? (l == 0 ? w.Face(MODEL_FACE_TEXTURED, kRoofCorners, roofUv, 255, 255, 255) : box.roofs[0])
                                    : w.Face(kBoxRoofFlags1, kRoofCorners, nullptr, 40, 10, 10);
    // The tall building's red roof lights (points).
    int32_t lights = 0;
    if (variant == 0) {
        lights = w.W32(MODEL_OP_TALL_LIGHTS);
        const float red[4] = {1, 0, 0, 0};
        for (int c : kRoofLightCorners) {
            w.W32((uint32_t)c << MODEL_VERTEX_SHIFT);
            w.W32(0);
            for (float f : red) {
                uint32_t v;
                std::memcpy(&v, &f, 4);
                w.W32(v);
            }
            w.W32(0), w.W32(0);
        }
        w.W32(0xFFFFFFFFu);
    }
    const int32_t corners = w.W32(MODEL_OP_BOX_CORNERS), shadow = w.W32(MODEL_OP_BOX_SHADOW);
    for (int l = 0; l < kBoxLevels; l++) {
        const int32_t polygons = w.W32(MODEL_OP_POLYGON_LIST);
        for (int32_t f : box.walls) w.W32((uint32_t)f);
        w.W32((uint32_t)box.roofs[l]);
        w.W32(0xFFFFFFFFu);
        // The cached shadow at every level too: the passes of LOD table B draw cell objects
        // only while the eye is at the ground, so without it no box shadow would be seen.
        const int32_t nodes = w.W32((uint32_t)corners);
        w.W32((uint32_t)shadow);
        w.W32((uint32_t)polygons);
        if (lights) w.W32((uint32_t)lights);
        w.W32(MODEL_NODE_END);
        const int32_t entry = lodA + l * MODEL_LOD_BYTES;
        w.Put32(entry + MODEL_LOD_DISTANCE, kBoxDistances[l]);
        w.Put32(entry + MODEL_LOD_NODES, (uint32_t)nodes);
        w.Put32(entry + MODEL_LOD_VERTICES, (uint32_t)box.vertices);
    }
    w.Put32(lodA + kBoxLevels * MODEL_LOD_BYTES + MODEL_LOD_DISTANCE, (uint32_t)MODEL_LOD_END);
    const int32_t nodesB = w.W32((uint32_t)corners);
    w.W32((uint32_t)shadow);
    w.W32(MODEL_NODE_END);
    w.Put32(lodB + MODEL_LOD_DISTANCE, MODEL_LOD_EVERY_DISTANCE);
    w.Put32(lodB + MODEL_LOD_NODES, (uint32_t)nodesB);
    w.Put32(lodB + MODEL_LOD_VERTICES, (uint32_t)box.vertices);
    box.size = w.at;
}

BuiltinBox *Boxes(void)
{
    static BuiltinBox *boxes = [] {
        static BuiltinBox b[2];
        BuildBox(b[0], 0);
        BuildBox(b[1], 1);
        return b;
    }();
    return boxes;
}

// The tall-building flag of each variant, written by the geometry handler per item.
uint8_t s_boxTall[2];

int BoxVariantOf(const uint8_t *model)
{
    for (int v = 0; v < 2; v++)
        if (model == Boxes()[v].bytes) return v;
    return -1;
}

bool ModelBoxIsTall(const uint8_t *model)
{
    const int v = BoxVariantOf(model);
    return v >= 0 && s_boxTall[v] != 0;
}

}  // namespace

namespace {

inline uint32_t Rd32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
inline uint16_t Rd16u(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }
inline int16_t Rd16(const uint8_t *p) { return (int16_t)Rd16u(p); }
inline void Put16(uint8_t *p, int32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

// ---- The check of a block ------------------------------------------------------------------

// Walks a block the way the drawer will and remembers the first offset that would take it
// outside the block or past a limit. The drawer also writes into the block it reads (the rear
// extent, face normals and flags, posed vertices), so the check notes every field the drawer
// follows (offsets, counts, opcodes, vertex words) and every field it may write, and a block
// where a write lands on a followed field is not sound: the offsets it checked would change
// under the drawer. Node lists, nodes and faces reached more than once are checked once, so
// the check stays linear in the block however the lists share their parts.
struct BlockCheck {
    const uint8_t *m = nullptr;
    int64_t size = 0;
    int32_t bad = 0;

    // What a checked node list, node or face needs of the level drawing it: the nesting depth
    // below it and the vertex count its vertex words ask for (with the word that asks most).
    struct Need {
        int32_t height = 0;
        int64_t vertices = 0;
        int64_t at = 0;
        void Take(const Need &o)
        {
            if (o.height > height) height = o.height;
            if (o.vertices > vertices) vertices = o.vertices, at = o.at;
        }
    };
    std::unordered_map<int64_t, Need> lists, nodes, faces;
    struct Span {
        int64_t from, to;
    };
    std::vector<Span> followed;   // fields the drawer follows (face flags apart)
    std::vector<Span> written;    // fields the drawer writes (face flags apart)

    bool Fail(int64_t at)
    {
        if (bad == 0) bad = at > 0 && at < INT32_MAX ? (int32_t)at : 1;
        return false;
    }
    // `bytes` bytes at `at` lie inside the block (`from` names the word that led there).
    bool Fits(int64_t at, int64_t bytes, int64_t from)
    {
        if (at < 0 || bytes < 0 || at + bytes > size) return Fail(from);
        return true;
    }
    // As Fits, and the drawer follows those bytes.
    bool Follows(int64_t at, int64_t bytes, int64_t from)
    {
        if (!Fits(at, bytes, from)) return false;
        followed.push_back({at, at + bytes});
        return true;
    }
    // A vertex word (vertex number << 4): its number is needed of the level.
    bool Vertex(uint32_t word, int64_t from, Need &need)
    {
        if ((word & (MODEL_VERTEX_BYTES - 1)) != 0) return Fail(from);
        need.Take({0, (int64_t)(word >> MODEL_VERTEX_SHIFT) + 1, from});
        return true;
    }
    bool Face(int64_t at, int64_t from, Need &need)
    {
        if (auto seen = faces.find(at); seen != faces.end()) {
            need.Take(seen->second);
            return true;
        }
        if (!Fits(at, MODEL_FACE_VERTICES, from)) return false;
        const int32_t n = Rd16u(m + at + MODEL_FACE_COUNT);
        if (n < 3 || n > MODEL_FACE_MAX_VERTICES) return Fail(at + MODEL_FACE_COUNT);
        const uint32_t flags = Rd32(m + at + MODEL_FACE_FLAGS);
        const bool back = (flags & MODEL_FACE_BACK_KIND) && (flags & MODEL_FACE_BACK_TEXTURED);
        if (!Fits(at, MODEL_FACE_VERTICES + 12 * n + (back ? 8 * n : 0), at + MODEL_FACE_COUNT)) return false;
        Need own;
        for (int32_t i = 0; i < n; i++) {
            const int64_t w = at + MODEL_FACE_VERTICES + 4 * i;
            if (!Vertex(Rd32(m + w), w, own)) return false;
        }
        followed.push_back({at + MODEL_FACE_COUNT, at + MODEL_FACE_VERTICES + 4 * n});
        written.push_back({at + MODEL_FACE_NORMAL, at + MODEL_FACE_NORMAL + 6});
        faces.emplace(at, own);
        need.Take(own);
        return true;
    }
    // Records of `bytes` bytes until one whose first word is negative (or -1 exactly), each
    // followed whole (or its first `follow` bytes, and inside the block whole) and checked by
    // `each`.
    template <typename F>
    bool Records(int64_t at, int32_t bytes, bool minusOneOnly, int64_t from, F each, int32_t follow = 0)
    {
        for (;; at += bytes) {
            if (!Follows(at, 4, from)) return false;
            const int32_t first = (int32_t)Rd32(m + at);
            if (minusOneOnly ? first == -1 : first < 0) return true;
            if (!Fits(at, bytes, from) || !Follows(at, follow > 0 ? follow : bytes, from) || !each(at)) return false;
            from = at;
        }
    }
    bool Node(int64_t at, int depth, int64_t from, Need &need);
    bool NodeList(int64_t at, int depth, int64_t from, Need &need)
    {
        if (depth > MODEL_NESTING_MAX) return Fail(from);
        if (auto seen = lists.find(at); seen != lists.end()) {
            if (depth + seen->second.height > MODEL_NESTING_MAX) return Fail(from);
            need.Take(seen->second);
            return true;
        }
        Need own;
        const int64_t start = at;
        for (;; at += 4) {
            if (!Follows(at, 4, from)) return false;
            const uint32_t node = Rd32(m + at);
            if (node == MODEL_NODE_END) break;
            if (!Node(node, depth, at, own)) return false;
            from = at;
        }
        lists.emplace(start, own);
        need.Take(own);
        return true;
    }
    bool Level(int64_t entry);
    bool Tables();
    bool Table(int64_t at, int64_t from)
    {
        for (;; at += MODEL_LOD_BYTES) {
            if (!Follows(at, 4, from)) return false;
            const int32_t distance = (int32_t)Rd32(m + at + MODEL_LOD_DISTANCE);
            if (distance == MODEL_LOD_END) return true;
            if (!Follows(at, MODEL_LOD_BYTES, from)) return false;
            if (!Level(at)) return false;
            if (distance < 0) return true;
            from = at;
        }
    }
    // No write lands on a followed field. Face flags are both: the drawer only adds bits to
    // a face's own flags that leave its kind's length as it is, so a face's flags may be
    // written over themselves but over nothing else, and nothing else over them.
    bool WritesClear();
};

bool BlockCheck::Node(int64_t at, int depth, int64_t from, Need &need)
{
    if (auto seen = nodes.find(at); seen != nodes.end()) {
        if (depth + seen->second.height > MODEL_NESTING_MAX) return Fail(from);
        need.Take(seen->second);
        return true;
    }
    if (!Follows(at, 4, from)) return false;
    const uint32_t op = Rd32(m + at);
    const int64_t data = at + 4;
    Need own;
    bool ok = true;
    if (op & MODEL_NODE_SWITCH) {
        if ((op & ~MODEL_NODE_SWITCH) >= (uint32_t)MODEL_PART_KINDS) return Fail(at);
        if (!Follows(data, 4, at)) return false;
        const uint32_t n = Rd32(m + data);
        if (!Follows(data + 4, 4 * ((int64_t)n + 1), data)) return false;
        Need below;
        for (uint32_t i = 0; i <= n && ok; i++)
            ok = NodeList(Rd32(m + data + 4 + 4 * i), depth + 1, data + 4 + 4 * i, below);
        below.height++;
        own.Take(below);
    } else if (op & MODEL_NODE_SEQUENCE) {
        if (depth + 1 > MODEL_NESTING_MAX) return Fail(at);
        Need below;
        for (int64_t e = op & 0x7FFF;; e += 4) {
            if (!Follows(e, 4, at)) return false;
            const uint32_t node = Rd32(m + e);
            if (node == MODEL_NODE_END) break;
            if (!Follows(node, 4, e)) return false;
            if (Rd32(m + node) == MODEL_NODE_END) break;
            if (!Node(node, depth + 1, e, below)) return false;
        }
        below.height++;
        own.Take(below);
    } else {
        switch (op) {
        case MODEL_OP_LIGHT_STRINGS:
            ok = Records(data, MODEL_LIGHT_STRING_BYTES, true, at, [&](int64_t r) {
                // The drawer keeps each string's current size and shade in the record.
                written.push_back({r + MODEL_STRING_CURRENT_SIZE, r + MODEL_STRING_TIMER});
                if (Rd32(m + r) != MODEL_STRING_KIND_LIGHTS) return true;
                const int32_t first = (int32_t)Rd32(m + r + 4), last = (int32_t)Rd32(m + r + 8);
                if (first < 0 || last < first) return Fail(r + 4);
                own.Take({0, (int64_t)last + 1, r + 8});
                return true;
            }, MODEL_STRING_COLOUR);
            break;
        case MODEL_OP_LIGHTS:
        case MODEL_OP_TALL_LIGHTS:
            ok = Records(data, MODEL_LIGHT_RECORD_BYTES, false, at, [&](int64_t r) { return Vertex(Rd32(m + r), r, own); });
            break;
        case MODEL_OP_LINES:
        case MODEL_OP_LINES_PAL:
            ok = Records(data, MODEL_LINE_RECORD_BYTES, false, at, [&](int64_t r) {
                if (!Vertex(Rd32(m + r), r, own) || !Vertex(Rd32(m + r + 4), r + 4, own)) return false;
                return op == MODEL_OP_LINES_PAL || Fits(Rd32(m + r + 8), 12, r + 8);
            });
            break;
        case MODEL_OP_POLYGON:
            ok = Face(data, at, own);
            break;
        case MODEL_OP_POLYGON_LIST:
            for (int64_t e = data; ok; e += 4) {
                if (!Follows(e, 4, at)) return false;
                const int32_t face = (int32_t)Rd32(m + e);
                if (face < 0) break;
                ok = Face(face, e, own);
            }
            break;
        case MODEL_OP_SHADOW:
            // The entries, then the self-shadow groups with their receivers; every polygon a face.
            {
                int64_t end = data;
                ok = ShadowNodeWalk(m, size, data, [&](int32_t face, int64_t from) { return Face(face, from, own); }, &end);
                if (!ok && bad == 0) Fail(data);
                // The drawer follows the whole node: nothing it writes may land on it.
                if (ok) ok = Follows(data, end - data, at);
            }
            break;
        default:
            // Nothing to read, or an opcode without a handler, which ends its list when drawn.
            break;
        }
    }
    if (!ok) return false;
    nodes.emplace(at, own);
    need.Take(own);
    return true;
}

bool BlockCheck::Level(int64_t entry)
{
    const uint8_t *e = m + entry;
    const int64_t vertices = Rd32(e + MODEL_LOD_VERTICES);
    if (!Follows(vertices, 2, entry + MODEL_LOD_VERTICES)) return false;
    const int32_t count = Rd16(m + vertices);
    if (count < 0) return Fail(entry + MODEL_LOD_VERTICES);
    if (!Fits(vertices + 2, (int64_t)count * MODEL_VERTEX_BYTES, entry + MODEL_LOD_VERTICES)) return false;
    const int64_t parts = Rd32(e + MODEL_LOD_PARTS), partsEnd = Rd32(e + MODEL_LOD_PARTS_END);
    if (parts != 0) {
        const int64_t rest = Rd32(e + MODEL_LOD_REST_POSE);
        if (partsEnd < parts || (partsEnd - parts) % MODEL_PART_BYTES != 0 || !Follows(parts, partsEnd - parts, entry + MODEL_LOD_PARTS))
            return Fail(entry + MODEL_LOD_PARTS_END);
        // Records that share a reference list are checked against this level once.
        std::unordered_set<int64_t> refLists;
        for (int64_t p = parts; p < partsEnd; p += MODEL_PART_BYTES) {
            if (Rd16u(m + p + MODEL_PART_KIND) >= MODEL_PART_KINDS) return Fail(p + MODEL_PART_KIND);
            if (!refLists.insert(parts + Rd32(m + p + MODEL_PART_REFS)).second) continue;
            for (int64_t r = parts + Rd32(m + p + MODEL_PART_REFS);; r += MODEL_PART_REF_BYTES) {
                if (!Follows(r, 2, p + MODEL_PART_REFS)) return false;
                if (Rd16(m + r) == -1) break;
                if (!Follows(r, MODEL_PART_REF_BYTES, p + MODEL_PART_REFS)) return false;
                const uint32_t target = Rd32(m + r + 4);
                Need one;
                if (!Vertex(target & ~MODEL_PART_FROM_REST, r + 4, one)) return false;
                if (one.vertices > count) return Fail(r + 4);
                if ((target & MODEL_PART_FROM_REST) && !Fits(rest + Rd32(m + r), MODEL_VERTEX_BYTES, r)) return false;
                // The posed position and normal of the target vertex.
                const int64_t t = vertices + 2 + (target & ~MODEL_PART_FROM_REST);
                written.push_back({t + 2, t + 14});
            }
        }
    }
    Need need;
    if (!NodeList(Rd32(e + MODEL_LOD_NODES), 0, entry + MODEL_LOD_NODES, need)) return false;
    if (need.vertices > count) return Fail(need.at);
    return true;
}

// The tables other subsystems read, each checked when it is there: the control data lies
// inside the block; the contact list's points and the collision and solid lists' faces belong
// to the first level of LOD table A. The contact directions are written once by their reader.
bool BlockCheck::Tables()
{
    const int64_t control = Rd32(m + MODEL_HDR_CONTROL);
    if (control != 0 && !Fits(control, 4, MODEL_HDR_CONTROL)) return false;
    const int64_t lod = Rd32(m + MODEL_HDR_LOD_A);
    const bool level0 = (int32_t)Rd32(m + lod + MODEL_LOD_DISTANCE) != MODEL_LOD_END;
    const int64_t count = level0 ? Rd16(m + Rd32(m + lod + MODEL_LOD_VERTICES)) : 0;
    auto point = [&](uint32_t word, int64_t from) {
        Need one;
        if (!Vertex(word, from, one)) return false;
        return one.vertices <= count || Fail(from);
    };
    if (const int64_t contacts = Rd32(m + MODEL_HDR_CONTACTS); contacts != 0) {
        int32_t n = 0;
        bool ok = Records(contacts, MODEL_CONTACT_BYTES, false, MODEL_HDR_CONTACTS, [&](int64_t r) {
            if (++n > MODEL_CONTACTS_MAX) return Fail(r);
            written.push_back({r + MODEL_CONTACT_DIRECTION, r + MODEL_CONTACT_DIRECTION + 6});
            return point(Rd32(m + r), r) && point(Rd32(m + r + MODEL_CONTACT_FLAGS) & MODEL_CONTACT_SECOND, r + 4);
        }, MODEL_CONTACT_DIRECTION);
        if (!ok) return false;
    }
    for (int32_t w : {(int32_t)MODEL_HDR_COLLISION, (int32_t)MODEL_HDR_SOLID}) {
        const int64_t list = Rd32(m + w);
        if (list == 0) continue;
        Need need;
        if (!Records(list, MODEL_COLLISION_BYTES, true, w, [&](int64_t r) { return Face(Rd32(m + r), r, need); }))
            return false;
        if (need.vertices > count) return Fail(need.at);
    }
    return true;
}

bool BlockCheck::WritesClear()
{
    auto merged = [](std::vector<Span> v) {
        std::sort(v.begin(), v.end(), [](const Span &a, const Span &b) { return a.from < b.from; });
        std::vector<Span> out;
        for (const Span &s : v) {
            if (!out.empty() && s.from <= out.back().to) out.back().to = std::max(out.back().to, s.to);
            else out.push_back(s);
        }
        return out;
    };
    // Whether [from, to) meets any span of the sorted, disjoint `spans`.
    auto meets = [](const std::vector<Span> &spans, const Span &s) {
        auto it = std::upper_bound(spans.begin(), spans.end(), s.from, [](int64_t at, const Span &x) { return at < x.to; });
        return it != spans.end() && it->from < s.to;
    };
    std::vector<int64_t> flags;
    flags.reserve(faces.size());
    for (const auto &f : faces) flags.push_back(f.first + MODEL_FACE_FLAGS);
    std::sort(flags.begin(), flags.end());
    for (size_t i = 1; i < flags.size(); i++)
        if (flags[i] - flags[i - 1] < 4) return Fail(flags[i]);
    const std::vector<Span> follow = merged(followed);
    for (int64_t f : flags)
        if (meets(follow, {f, f + 4})) return Fail(f);
    std::vector<Span> all = followed;
    for (int64_t f : flags) all.push_back({f, f + 4});
    const std::vector<Span> follow2 = merged(std::move(all));
    for (const Span &w : written)
        if (meets(follow2, w)) return Fail(w.from);
    return true;
}

}  // namespace

int32_t ModelBlockCheck(const uint8_t *model, int32_t size)
{
    // 0 means sound, so an empty or missing block must answer an offset of its own.
    if (!model || size < MODEL_HDR_HIT_LIMIT + 4) return size > 0 ? size : 1;
    BlockCheck c;
    c.m = model;
    c.size = size;
    // Every step that finds a fault names its offset; one that did not still fails the block.
    auto failed = [&c] { return c.bad != 0 ? c.bad : 1; };
    // The header words the drawer and the other subsystems read. Written: the flags word's
    // light-string lit bits (bit 31, which the drawer reads, only says how texture coordinates
    // are stored, not how long anything is), the two light-string timer deadlines and the rear
    // extent.
    c.followed.push_back({0, MODEL_HDR_FLAGS});
    c.followed.push_back({MODEL_HDR_LOD_A, MODEL_HDR_TIMER_B});
    c.followed.push_back({MODEL_HDR_CONTROL, MODEL_HDR_REAR});
    c.followed.push_back({MODEL_HDR_REAR + 4, MODEL_HDR_HIT_LIMIT + 4});
    c.written.push_back({MODEL_HDR_FLAGS, MODEL_HDR_LOD_A});
    c.written.push_back({MODEL_HDR_TIMER_B, MODEL_HDR_CONTROL});
    c.written.push_back({MODEL_HDR_REAR, MODEL_HDR_REAR + 4});
    if (!c.Table(Rd32(model + MODEL_HDR_LOD_A), MODEL_HDR_LOD_A)) return failed();
    if (!c.Table(Rd32(model + MODEL_HDR_LOD_B), MODEL_HDR_LOD_B)) return failed();
    if (!c.Tables()) return failed();
    if (!c.WritesClear()) return failed();
    return 0;
}

int ModelExtentCompute(uint8_t *model, int32_t size, uint32_t)
{
    if (!model || size < MODEL_HDR_BYTES) return 0;
    const uint32_t entry = Rd32(model + MODEL_HDR_LOD_A);
    if ((int64_t)entry + MODEL_LOD_BYTES > size) return 0;
    const uint32_t block = Rd32(model + entry + MODEL_LOD_VERTICES);
    if ((int64_t)block + 2 > size) return 0;
    const int32_t count = Rd16(model + block);
    if (count < 0 || (int64_t)block + 2 + (int64_t)count * MODEL_VERTEX_BYTES > size) return 0;
    float rear = 10000000.0f;
    for (int32_t i = 0; i < count; i++) {
        const uint8_t *v = model + block + 2 + i * MODEL_VERTEX_BYTES;
        if ((float)Rd16(v + 4) < 100.0f && (float)Rd16(v + 6) < rear) rear = (float)Rd16(v + 6);
    }
    const int32_t r = (int32_t)rear;
    for (int i = 0; i < 4; i++) model[MODEL_HDR_REAR + i] = (uint8_t)((uint32_t)r >> (8 * i));
    return 0;
}

void ModelPolygonNormal(const uint8_t *polygon, const uint8_t *vertexBlock, int16_t out[3])
{
    int64_t p[3][3];
    const int64_t count = Rd16u(vertexBlock);
    for (int k = 0; k < 3; k++) {
        const uint32_t word = Rd32(polygon + MODEL_FACE_VERTICES + 4 * k);
        // The block check binds a face to the vertex block of the level it was checked with;
        // a face reached with another level's smaller block must not read past it.
        if ((int64_t)(word >> MODEL_VERTEX_SHIFT) >= count) {
            DebugTrap();
            out[0] = 0;
            out[1] = MODEL_NORMAL_ONE;
            out[2] = 0;
            return;
        }
        const uint8_t *v = vertexBlock + 2 + word;
        for (int j = 0; j < 3; j++) p[k][j] = Rd16(v + 2 + 2 * j);
    }
    const int64_t a[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const int64_t b[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    int64_t n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    auto wide = [](int64_t v) { return v < -(INT64_C(1) << 32) || v >= (INT64_C(1) << 32); };
    while (wide(n[0]) || wide(n[1]) || wide(n[2]))
        for (int64_t &c : n) c >>= 2;
    for (int64_t &c : n) c >>= 1;
    if (n[0] == 0 && n[1] == 0 && n[2] == 0) {
        // Three vertices on a line give no plane: such a face is taken as lying flat.
        out[0] = 0;
        out[1] = MODEL_NORMAL_ONE;
        out[2] = 0;
        return;
    }
    const Vec3i u = VectorScaleToLength((int32_t)n[0], (int32_t)n[1], (int32_t)n[2], MODEL_NORMAL_ONE);
    out[0] = (int16_t)u.x;
    out[1] = (int16_t)u.y;
    out[2] = (int16_t)u.z;
}

uint8_t *ModelBuiltinBox(int variant) { return variant == 0 || variant == 1 ? Boxes()[variant].bytes : nullptr; }

int32_t ModelBuiltinBoxSize(int variant) { return variant == 0 || variant == 1 ? Boxes()[variant].size : 0; }

namespace {

void PutCoordinate(uint8_t *p, float f, bool floats)
{
    uint32_t v;
    if (floats) std::memcpy(&v, &f, 4);
    // Integer coordinates are texels: the face drawer's value << 17 and the drivers' scale by
    // the texture's size (2^(8 - log2 width - 25) on Direct3D, 2^lod / 131072 on Glide) give
    // back the fraction of the 64-texel wall texture.
    else v = (uint32_t)(int32_t)(f * 64.0f);
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}

// The texture handler: the wall and roof textures of the item's style, the walls' coordinates
// by storey and bay.
void BoxTexture(const SceneDrawItem *item, BuiltinBox &box, bool floats)
{
    int32_t style = item->boxStyle;
    if (style < 0 || style >= BUILDING_TEX_RECORDS) {
        DebugTrap();
        style = 0;
    }
    const BuildingTexRecord &row = BuildingTextures[style];
    // The table names objects-library textures; a face names its texture by that number plus
    // one, as the face drawer reads it (the key itself drew the texture before it: style 0's
    // walls the window glass, the roofs a paint panel).
    for (int32_t f : box.walls) Put16(box.bytes + f + MODEL_FACE_TEXTURE, (int32_t)row.key + 1);
    for (int32_t f : box.roofs)
        if (Rd32(box.bytes + f + MODEL_FACE_FLAGS) & MODEL_FACE_WHITE_BASE)
            Put16(box.bytes + f + MODEL_FACE_TEXTURE, (int32_t)row.roof + 1);
    auto per = [](uint32_t size, uint32_t unit) { return unit ? size / unit : 0u; };
    const uint32_t V = std::max(1u, per((uint16_t)item->boxHeight, row.storeyHeight)) * row.hit + row.top;
    const uint32_t half = row.textureSize / 2;
    for (int wall = 0; wall < 4; wall++) {
        const uint32_t across = (uint16_t)(wall % 2 == 0 ? item->boxWidth : item->boxDepth);
        const uint32_t U = std::max(1u, per(across, 2 * row.bayWidth)) * row.width + row.centre;
        float u0 = ((float)half - (float)U) * 0.015625f, u1 = ((float)half + (float)U) * 0.015625f;
        if (wall >= 2) std::swap(u0, u1);
        uint8_t *uv = box.bytes + box.walls[wall] + MODEL_FACE_VERTICES + 4 * 4;
        const float v = (float)V * 0.015625f;
        PutCoordinate(uv + 0, u0, floats), PutCoordinate(uv + 4, v, floats);
        PutCoordinate(uv + 8, u1, floats), PutCoordinate(uv + 12, v, floats);
        PutCoordinate(uv + 16, u1, floats);
        PutCoordinate(uv + 24, u0, floats);
    }
}

// The geometry handler: the eight corners from the footprint words and the height, the
// extents and the tall-building flag.
// The eight corners of an item's box from its footprint words and height.
void BoxCorners(const SceneDrawItem *item, int32_t corners[kBoxCorners][3])
{
    const int32_t a = item->boxFootprint[0], b = item->boxFootprint[1], c = item->boxFootprint[2], d = item->boxFootprint[3];
    const int32_t h = item->boxHeight;
    const int32_t all[kBoxCorners][3] = {{-a, h, -c}, {a, h, c}, {-b, 0, -d}, {-b, h, -d},
                                         {b, h, d},   {b, 0, d}, {-a, 0, -c}, {a, 0, c}};
    std::memcpy(corners, all, sizeof all);
}

void BoxGeometry(const SceneDrawItem *item, BuiltinBox &box, int variant)
{
    const int32_t a = item->boxFootprint[0], b = item->boxFootprint[1], c = item->boxFootprint[2], d = item->boxFootprint[3];
    const int32_t h = item->boxHeight;
    int32_t corners[kBoxCorners][3];
    BoxCorners(item, corners);
    uint8_t *v = box.bytes + box.vertices + 2;
    for (int i = 0; i < kBoxCorners; i++)
        for (int k = 0; k < 3; k++) Put16(v + i * MODEL_VERTEX_BYTES + 2 + 2 * k, corners[i][k]);
    const int32_t s = kBoxScale;
    const int32_t height = (h >> s) + (int32_t)MODEL_EXTENT_BIAS;
    const int32_t across = (std::max(std::abs(a), std::abs(b)) >> s) + (int32_t)MODEL_EXTENT_BIAS;
    const int32_t along = (std::max(std::abs(c), std::abs(d)) >> s) + (int32_t)MODEL_EXTENT_BIAS;
    uint8_t *m = box.bytes;
    const int32_t words[4][2] = {{MODEL_HDR_ACROSS, across}, {MODEL_HDR_HEIGHT, height}, {MODEL_HDR_ALONG, along},
                                 {MODEL_HDR_RADIUS, std::max({across, height, along})}};
    for (const auto &w : words)
        for (int i = 0; i < 4; i++) m[w[0] + i] = (uint8_t)((uint32_t)w[1] >> (8 * i));
    s_boxTall[variant] = (h >> s) >= 215 ? 1 : 0;
}

}  // namespace

void ModelTypeDispatch(const SceneDrawItem *item, uint8_t *model)
{
    if (!item || item->typeCode >= 7 || item->typeCode != MODEL_TYPE_BOX_BUILDING) return;
    const int v = BoxVariantOf(model);
    if (v < 0) {
        DebugTrap();
        return;
    }
    BoxGeometry(item, Boxes()[v], v);
}

void ModelTypeSetup(const SceneDrawItem *item, uint8_t *model)
{
    if (!item || item->typeCode >= 7 || item->typeCode != MODEL_TYPE_BOX_BUILDING) return;
    const int v = BoxVariantOf(model);
    if (v >= 0 && g_modelDraw.tableMode != 1) BoxTexture(item, Boxes()[v], v == 0);
    ModelTypeDispatch(item, model);
}

void ModelBoxHeaderVertices(SceneDrawItem *item)
{
    if (!item) return;
    int32_t corners[kBoxCorners][3];
    BoxCorners(item, corners);
    // All eight corners (the shadow's corner sets take any of them); corner 5 and its
    // neighbours 4, 6 and 7 from header vertex 4 on are transformed, and the transform's box
    // corner completion makes 0 to 3 from them.
    for (int i = 0; i < kBoxCorners; i++)
        for (int k = 0; k < 3; k++) {
            uint8_t *at = item->headerVertices + i * 6 + 2 * k;
            const uint16_t w = (uint16_t)(int16_t)corners[i][k];
            at[0] = (uint8_t)w;
            at[1] = (uint8_t)(w >> 8);
        }
    item->headerVertexCount = 4;
}

void ModelBoxWallNormals(const SceneDrawItem *item)
{
    if (!item) return;
    const int v = item->variant[0] == 1 ? 1 : 0;
    BuiltinBox &box = Boxes()[v];
    const int32_t nx = item->wallNormal[0], nz = item->wallNormal[1];
    const int32_t normals[4][2] = {{-nx, -nz}, {nz, -nx}, {nx, nz}, {-nz, nx}};
    for (int w = 0; w < 4; w++) {
        uint8_t *n = box.bytes + box.walls[w] + MODEL_FACE_NORMAL;
        Put16(n, normals[w][0]);
        Put16(n + 2, 0);
        Put16(n + 4, normals[w][1]);
    }
}

void ModelBuiltinNormalsInit(void)
{
    for (int v = 0; v < 2; v++)
        for (int32_t f : Boxes()[v].roofs) {
            uint8_t *n = Boxes()[v].bytes + f + MODEL_FACE_NORMAL;
            Put16(n, 0);
            Put16(n + 2, MODEL_NORMAL_ONE);
            Put16(n + 4, 0);
        }
}

int32_t BoxStyleStep(int32_t style, int32_t delta)
{
    const int64_t s = (int64_t)style + delta;
    return s >= 11 ? 0 : s < 0 ? 10 : (int32_t)s;
}



// ---- Part animation --------------------------------------------------------------------------

namespace {

// The 16-bit part state of kind k: the drawn object's part record, or the static table.
int16_t PartState(uint32_t k)
{
    if (k >= (uint32_t)MODEL_PART_KINDS) return 0;
    const ModelDrawContextRec &m = g_modelDraw;
    if (m.drawnFromObject && m.currentObject) return m.currentObject->parts[k].angle;
    return (int16_t)StaticPartStates[k];
}

// The switch value of kind k: the object's per-part state byte, or the static table.
uint32_t SwitchValue(uint32_t k)
{
    if (k >= (uint32_t)MODEL_PART_KINDS) return 0;
    const ModelDrawContextRec &m = g_modelDraw;
    if (m.drawnFromObject && m.currentObject) return m.currentObject->parts[k].state;
    return StaticPartStates[k];
}

// The rotation by `angle` about the axis (1 x, 2 y, other z), 2.14 by rows.
Mat32 AxisRotation(int32_t angle, int axis)
{
    Mat32 r{};
    if (axis == 1) {
        MatrixRotXFixed(angle, &r);
        r.e[0] = kFixed14One;
    } else if (axis == 2) {
        MatrixRotYFixed(angle, &r);
        r.e[4] = kFixed14One;
    } else {
        MatrixRotZFixed(angle, &r);
        r.e[8] = kFixed14One;
    }
    return r;
}

void Rotate(const Mat32 &r, const int32_t in[3], int32_t out[3])
{
    for (int i = 0; i < 3; i++)
        out[i] = (int32_t)(((int64_t)r.e[3 * i] * in[0] + (int64_t)r.e[3 * i + 1] * in[1] + (int64_t)r.e[3 * i + 2] * in[2]) >> 14);
}

}  // namespace

void ModelPartAnimate(const uint8_t *lodEntry)
{
    const ModelDrawContextRec &m = g_modelDraw;
    if (!lodEntry || !m.model) return;
    const uint32_t parts = Rd32(lodEntry + MODEL_LOD_PARTS);
    if (parts == 0) return;
    const uint32_t partsEnd = Rd32(lodEntry + MODEL_LOD_PARTS_END);
    uint8_t *model = m.model;
    uint8_t *vertices = model + Rd32(lodEntry + MODEL_LOD_VERTICES) + 2;
    const uint8_t *rest = model + Rd32(lodEntry + MODEL_LOD_REST_POSE);
    if (partsEnd <= parts) return;
    for (uint32_t p = partsEnd - MODEL_PART_BYTES;; p -= MODEL_PART_BYTES) {
        const uint8_t *part = model + p;
        const int32_t v = PartState(Rd16u(part + MODEL_PART_KIND));
        const uint16_t motion = Rd16u(part + MODEL_PART_MOTION);
        const uint8_t axisByte = part[MODEL_PART_AXIS];
        const int axis = axisByte == 1 ? 0 : axisByte == 2 ? 1 : 2;
        const bool rotates = motion != 2 && motion != 3;
        // A rotating part (or one of an unknown motion) with a negative state is hidden: it
        // collapses to the model origin.
        const bool hidden = rotates && v < 0;
        Mat32 r{};
        if (rotates && !hidden) r = AxisRotation(v, axisByte);
        const int32_t pivot[3] = {Rd16(part + MODEL_PART_PIVOT), Rd16(part + MODEL_PART_PIVOT + 2),
                                  Rd16(part + MODEL_PART_PIVOT + 4)};
        for (const uint8_t *ref = model + parts + Rd32(part + MODEL_PART_REFS); Rd16(ref) != -1;
             ref += MODEL_PART_REF_BYTES) {
            const uint32_t target = Rd32(ref + 4);
            uint8_t *t = vertices + (target & ~MODEL_PART_FROM_REST);
            const uint8_t *src = (target & MODEL_PART_FROM_REST) ? rest + Rd32(ref) : t;
            const int32_t sp[3] = {Rd16(src + 2), Rd16(src + 4), Rd16(src + 6)};
            const int32_t sn[3] = {Rd16(src + 8), Rd16(src + 10), Rd16(src + 12)};
            int32_t out[3] = {0, 0, 0};
            if (!hidden) {
                if (rotates) {
                    Rotate(r, sp, out);
                } else {
                    for (int k = 0; k < 3; k++) out[k] = sp[k];
                    if (motion == 2) {
                        out[axis] += v;
                    } else {
                        for (int k = 0; k < 3; k++)
                            if (k != axis) out[k] = (int32_t)(((int64_t)sp[k] * (v + 4096)) >> 12);
                    }
                }
                for (int k = 0; k < 3; k++) out[k] += pivot[k];
            }
            for (int k = 0; k < 3; k++) Put16(t + 2 + 2 * k, out[k]);
            if (hidden) continue;
            int32_t n[3] = {sn[0], sn[1], sn[2]};
            if (rotates) Rotate(r, sn, n);
            for (int k = 0; k < 3; k++) Put16(t + 8 + 2 * k, n[k]);
        }
        if (p == parts) break;
    }
}

// ---- The display list ------------------------------------------------------------------------

namespace {

// The cockpit check: with the detail skip on, faces hidden from inside are not drawn.
void PolygonDraw(const uint8_t *face)
{
    if ((g_modelDraw.insideFlags & INSIDE_DETAIL_SKIP) && (Rd16u(face + MODEL_FACE_DETAIL) & MODEL_DETAIL_INSIDE_HIDDEN))
        return;
    ModelFaceDraw(face, FACE_DECIDE);
}

// A static object's polygon through the facing test of its stored (or computed) normal
// against its first vertex.
void PolygonFacingDraw(uint8_t *face)
{
    ModelDrawContextRec &m = g_modelDraw;
    uint32_t flags = Rd32(face + MODEL_FACE_FLAGS);
    if (flags & (MODEL_FACE_ALWAYS_FRONT | MODEL_FACE_FRONT_UNTESTED)) {
        ModelFaceDraw(face, FACE_FRONT);
        return;
    }
    int16_t n16[3] = {Rd16(face + MODEL_FACE_NORMAL), Rd16(face + MODEL_FACE_NORMAL + 2), Rd16(face + MODEL_FACE_NORMAL + 4)};
    bool compute = false;
    if (flags & MODEL_FACE_NORMAL_EVERY_DRAW) {
        compute = true;
    } else if (m.item && (m.item->typeCode & MODEL_TYPE_LIT_UP)) {
        flags |= MODEL_FACE_LIT_UP;
        for (int i = 0; i < 4; i++) face[MODEL_FACE_FLAGS + i] = (uint8_t)(flags >> (8 * i));
    } else if (n16[0] == 0 && n16[1] == 0 && n16[2] == 0) {
        compute = true;
    }
    if (compute) {
        ModelPolygonNormal(face, m.vertexBlock, n16);
        for (int k = 0; k < 3; k++) Put16(face + MODEL_FACE_NORMAL + 2 * k, n16[k]);
    }
    const int32_t n[3] = {n16[0], n16[1], n16[2]};
    int32_t rn[3];
    Rotate(m.rotation, n, rn);
    const uint32_t first = Rd32(face + MODEL_FACE_VERTICES) >> MODEL_VERTEX_SHIFT;
    const int32_t *iv = g_intVertices[first < (uint32_t)CAM_VERTEX_CAPACITY ? first : 0];
    int64_t d = 0;
    for (int k = 0; k < 3; k++) d += (int64_t)((iv[k] >> m.scaleShift) + (m.origin[k] >> 8)) * rn[k];
    if (d <= 0) {
        ModelFaceDraw(face, FACE_FRONT);
        return;
    }
    if (!(flags & MODEL_FACE_TWO_SIDED)) return;
    if (Rd16u(face + MODEL_FACE_DETAIL) & MODEL_DETAIL_INSIDE_HIDDEN) return;
    ModelFaceDraw(face, FACE_DECIDE);
}

void PolygonListDraw(const uint8_t *list)
{
    ModelDrawContextRec &m = g_modelDraw;
    for (;; list += 4) {
        const int32_t at = (int32_t)Rd32(list);
        if (at < 0) return;
        if (m.drawnFromObject) PolygonDraw(m.model + at);
        else PolygonFacingDraw(m.model + at);
    }
}

bool TallBox(void)
{
    const ModelDrawContextRec &m = g_modelDraw;
    return m.model && Rd32(m.model + MODEL_HDR_KIND) == MODEL_KIND_BOX && ModelBoxIsTall(m.model);
}

// Runs one node; false when its opcode has no handler (the enclosing list ends).
bool NodeRun(const uint8_t *node, int depth);

void ListRun(const uint8_t *list, int depth)
{
    if (depth > MODEL_NESTING_MAX) {
        DebugTrap();
        return;
    }
    for (;; list += 4) {
        const uint32_t at = Rd32(list);
        if (at == MODEL_NODE_END) return;
        if (!NodeRun(g_modelDraw.model + at, depth)) return;
    }
}

bool NodeRun(const uint8_t *node, int depth)
{
    ModelDrawContextRec &m = g_modelDraw;
    const uint32_t op = Rd32(node);
    const uint8_t *data = node + 4;
    if (op & MODEL_NODE_SWITCH) {
        const uint32_t n = Rd32(data);
        uint32_t choice = SwitchValue(op & ~MODEL_NODE_SWITCH);
        if (choice > n) choice = n;
        ListRun(m.model + Rd32(data + 4 + 4 * choice), depth + 1);
        return true;
    }
    if (op & MODEL_NODE_SEQUENCE) {
        // Not expected in a model: counted, then run to its end all the same.
        DebugTrap();
        if (depth + 1 > MODEL_NESTING_MAX) return true;
        for (const uint8_t *e = m.model + (op & 0x7FFF);; e += 4) {
            const uint32_t at = Rd32(e);
            if (at == MODEL_NODE_END || Rd32(m.model + at) == MODEL_NODE_END) return true;
            if (!NodeRun(m.model + at, depth + 1)) return false;
        }
    }
    switch (op) {
    case MODEL_OP_NOTHING:
    case MODEL_OP_NOTHING_2:
        return true;
    case MODEL_OP_LIGHT_STRINGS:
        ModelLightStringsDraw(data);
        return true;
    case MODEL_OP_LIGHTS:
        g_driverVect.FogOff();
        ModelLightsDraw(data);
        return true;
    case MODEL_OP_LINES:
        ModelLineListDraw(data, m.model);
        return true;
    case MODEL_OP_LINES_PAL:
        ModelLineListDrawPal(data);
        return true;
    case MODEL_OP_POLYGON:
        PolygonDraw(data);
        return true;
    case MODEL_OP_POLYGON_LIST:
        PolygonListDraw(data);
        return true;
    case MODEL_OP_SHADOW:
        if (m.tableMode == 2) return true;
        if (m.drawnFromObject) {
            DynamicShadowDraw(data);
        } else if (m.shadowMode != 2) {
            // Every pass draws its models with the normal compare, so the shadow's bracket
            // ends on it too: left inverted, the model's later faces and every model after it
            // failed against the ground.
            if (m.shadowMode != 1) g_driverVect.DepthFuncNormal();
            StaticShadowDraw(data);
        }
        return true;
    case MODEL_OP_BOX_CORNERS:
        BoxCornersComplete();
        return true;
    case MODEL_OP_BOX_SHADOW:
        BoxShadowPolygonDraw();
        return true;
    case MODEL_OP_TALL_LIGHTS:
        if (TallBox() && DaylightLevel <= 65533 && m.lodDistance <= 0x3000) ModelLightsDraw(data);
        return true;
    default:
        DebugTrap();
        return false;
    }
}

}  // namespace

void ModelMeshDraw(const uint8_t *nodeList)
{
    const ModelDrawContextRec &m = g_modelDraw;
    if (!nodeList || !m.model) return;
    FaceDrawStateRec &f = g_faceDraw;
    f.detailSkip = (m.insideFlags & INSIDE_DETAIL_SKIP) ? 1 : 0;
    f.worldFixed = (m.insideFlags & INSIDE_WORLD_FIXED) ? 1 : 0;
    f.floatUv = m.floatUv;
    f.detailStep = m.lodStep > 0 ? m.lodStep : 1;
    f.vertexBlock = m.vertexBlock;
    ListRun(nodeList, 0);
    // The sprites drawn after the model (the effects, the airport lights) queue as usual.
    f.worldFixed = 0;
}
