// Model services the model library and the per-object draw call. Not built yet: the rear
// extent is left as the model holds it, the built-in box-building models have empty levels,
// and the box set-up, the part animation and the node lists do nothing.
#include "render/modelformat.h"

#include <algorithm>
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
#include "render/modelverts.h"
#include "render/shadows.h"
#include "render/sprites.h"
#include "render/lines3d.h"
#include "render/workvert.h"
#include "sim/mobj.h"
#include "sim/simscene.h"

namespace {

// Header, LOD table A (three levels and the end mark), LOD table B (one level at every
// distance), one empty node list and one block of eight corners shared by every level.
constexpr int32_t kBoxScale = 4;
constexpr int32_t kBoxLodA = MODEL_HDR_BYTES;
constexpr int32_t kBoxLodB = kBoxLodA + 4 * MODEL_LOD_BYTES;
constexpr int32_t kBoxNodes = kBoxLodB + MODEL_LOD_BYTES;
constexpr int32_t kBoxVertices = kBoxNodes + 4;
constexpr int32_t kBoxCorners = 8;
constexpr int32_t kBoxBytes = (kBoxVertices + 2 + kBoxCorners * MODEL_VERTEX_BYTES + 3) & ~3;

struct BuiltinBox {
    alignas(4) uint8_t bytes[kBoxBytes];
};

constexpr void Put32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}

constexpr void PutLevel(uint8_t *entry, uint32_t distance)
{
    Put32(entry + MODEL_LOD_DISTANCE, distance);
    Put32(entry + MODEL_LOD_NODES, kBoxNodes);
    Put32(entry + MODEL_LOD_VERTICES, kBoxVertices);
}

constexpr BuiltinBox BuildBox(uint32_t flags)
{
    BuiltinBox box{};
    uint8_t *b = box.bytes;
    Put32(b + MODEL_HDR_KIND, MODEL_KIND_BOX);
    Put32(b + MODEL_HDR_FLAGS, flags);
    Put32(b + MODEL_HDR_LOD_A, kBoxLodA);
    Put32(b + MODEL_HDR_LOD_B, kBoxLodB);
    Put32(b + MODEL_HDR_SCALE, kBoxScale);
    for (int32_t w : {MODEL_HDR_ACROSS, MODEL_HDR_HEIGHT, MODEL_HDR_ALONG, MODEL_HDR_RADIUS})
        Put32(b + w, MODEL_EXTENT_BIAS);
    const uint32_t distances[] = {1280, 1664, 26624};
    for (int i = 0; i < 3; i++) PutLevel(b + kBoxLodA + i * MODEL_LOD_BYTES, distances[i]);
    Put32(b + kBoxLodA + 3 * MODEL_LOD_BYTES + MODEL_LOD_DISTANCE, (uint32_t)MODEL_LOD_END);
    PutLevel(b + kBoxLodB, MODEL_LOD_EVERY_DISTANCE);
    Put32(b + kBoxNodes, MODEL_NODE_END);
    b[kBoxVertices] = kBoxCorners;
    return box;
}

constinit BuiltinBox s_boxes[2] = {BuildBox(MODEL_FLAG_FLOAT_UV), BuildBox(0)};
// The tall-building flag of each variant, written by the geometry handler per item.
uint8_t s_boxTall[2];

bool ModelBoxIsTall(const uint8_t *model)
{
    for (int v = 0; v < 2; v++)
        if (model == s_boxes[v].bytes) return s_boxTall[v] != 0;
    return false;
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
            ok = Records(data, 12, false, at, [&](int64_t r) { return Face(Rd32(m + r + 8), r + 8, own); });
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

uint8_t *ModelBuiltinBox(int variant) { return variant == 0 || variant == 1 ? s_boxes[variant].bytes : nullptr; }

void ModelTypeSetup(const SceneDrawItem *, uint8_t *) {}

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
            if (m.shadowMode != 1) g_driverVect.DepthFuncNormal();
            StaticShadowDraw(data);
            if (m.shadowMode != 1) g_driverVect.DepthFuncInvert();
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
}
