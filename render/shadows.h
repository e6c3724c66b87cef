// Object shadows: the shadow polygons a model's display list names (its shadow node) projected
// along the light onto the plane of the terrain under them and drawn as dark translucent
// polygons on a stepped depth bias; the self-shadows of an object onto its own faces (an
// island onto its deck); and the five-corner shadows the box buildings keep, refreshed a few
// buildings a frame. Owns the shadow set-up of one draw (the light in the terrain's frame, the
// object's cell, the plane in use) and the shadow node walk.
#pragma once
#include <cstdint>

struct SceneDrawItem;

// Shadow node data (after the opcode word): 12-byte entries {i32 limit, u8 no-facing flag,
// three bytes not used, u32 polygon offset} until a negative limit; the first entry is always
// used, each later one while its limit is at least the object's height above the ground
// (>> 8, an object drawn from itself) or its level-of-detail distance (a static object). After
// the entry whose first word is -1 and whose word at +4 is 0x2C, the self-shadow groups: each
// starts with the word 0x7FFF, holds its caster entry at +4 in the layout above and, 16 bytes
// after its start, receiver pairs {u32 tag, u32 polygon offset} until a tag of -1; the next
// group follows that -1. A first word other than 0x7FFF where a group would start ends them.
enum : int32_t {
    SHADOW_ENTRY_BYTES = 12,
    SHADOW_ENTRY_FLAG = 4,
    SHADOW_ENTRY_POLYGON = 8,
    SHADOW_SELF_MARK = 0x2C,
    SHADOW_GROUP_START = 0x7FFF,
    SHADOW_GROUP_RECEIVERS = 16,
    SHADOW_RECEIVER_BYTES = 8,
    // The walks end here whatever the data says: no model holds that many.
    SHADOW_WALK_MAX = 256,
};
// The shade of a dynamic shadow, the darkness limits of static ones (level-of-detail
// distances) and the box shadows computed in one frame.
enum : int32_t {
    SHADOW_DYNAMIC_ALPHA = 0x70,
    SHADOW_STATIC_FADE_END = 2240,
    SHADOW_STATIC_RANGE = 3584,
    SHADOW_BOX_BUDGET = 3,
    SHADOW_EYE_CEILING = 0x1000000,
    SHADOW_PLANE_FACING = 0xD00000,  // normal . light above this: the ground takes the shadow
};
// Box-building shadow flags of the draw item (and its scenery object): the cached corners
// are valid; they were refreshed in the current cycle.
enum : uint32_t { DRAW_ITEM_SHADOW_VALID = 0x20, DRAW_ITEM_SHADOW_REFRESHED = 0x40 };
// The header vertices of a box building's shadow corners and their count with the shadow.
enum : int32_t { BOX_SHADOW_FIRST_CORNER = 8, BOX_SHADOW_CORNERS = 5, BOX_HEADER_COUNT_PLAIN = 4, BOX_HEADER_COUNT_SHADOW = 9 };

// The darkness of a static shadow at a level-of-detail distance: 143 near, falling with the
// cube of the distance to 0 at 2240 and beyond.
int32_t ShadowAlpha(int64_t distance);

// The shadow node at `data` (the bytes after its opcode word) of a model block of `size` bytes
// that starts at `model`: true when every entry, group and receiver pair and every polygon
// offset lies inside the block and each walk ends within SHADOW_WALK_MAX steps. Calls
// `polygon` with the offset of each polygon named, and the byte offset within the block that
// names it, for the caller's own check of the face; a false return from it fails the walk.
// With `end`, a sound walk leaves there the offset just past the last byte it read.
template <typename F>
bool ShadowNodeWalk(const uint8_t *model, int64_t size, int64_t data, F polygon, int64_t *end = nullptr);

// The shadow set-up a draw makes (the light in the terrain's frame, the object's cell) and
// the plane of the ground under a point (cell-local x, altitude, z in world units) along it:
// 1 with the plane (normal in the light's axis order, distance as the ray tests keep it) when
// the ground is met and faces the light (normal . light above SHADOW_PLANE_FACING), else 0.
// With `onGround` the march starts on the ground under the point (a vertex at height 0), the
// height of which it leaves in *groundHeight.
int ShadowPlaneUnder(const int64_t point[3], int32_t plane[4], int onGround, int32_t *groundHeight);
// The point where the light through `point` (cell-local world units) meets the plane, in the
// same frame: 1, or 0 (the point left as it is) for a light along the plane.
int ShadowPointProject(const int64_t point[3], const int32_t plane[4], int64_t out[3]);

// The opcode-0x2C handlers: the shadow of the object drawn from itself (its self-shadows and
// its shadow on the terrain), and of a static object.
void DynamicShadowDraw(const uint8_t *shadow);
void StaticShadowDraw(const uint8_t *shadow);
// The opcode-0x38 handler: a box building's cached shadow polygon.
void BoxShadowPolygonDraw(void);
// The scene driver's step for a box building: computes or refreshes its cached shadow corners
// (header vertices 8 to 12 and the count) within the frame's budget.
void BoxShadowUpdate(SceneDrawItem *item);

// ---- The walk ------------------------------------------------------------------------------

inline int32_t ShadowRd32(const uint8_t *p)
{
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

template <typename F>
bool ShadowNodeWalk(const uint8_t *model, int64_t size, int64_t data, F polygon, int64_t *end)
{
    auto inside = [&](int64_t at, int64_t bytes) { return at >= 0 && bytes >= 0 && at <= size - bytes; };
    auto entries = [&](int64_t &at) {
        for (int n = 0;; n++, at += SHADOW_ENTRY_BYTES) {
            if (n >= SHADOW_WALK_MAX || !inside(at, 4)) return false;
            if (ShadowRd32(model + at) < 0) return true;
            if (!inside(at, SHADOW_ENTRY_BYTES) || !polygon(ShadowRd32(model + at + SHADOW_ENTRY_POLYGON), at + SHADOW_ENTRY_POLYGON))
                return false;
        }
    };
    auto done = [&](int64_t past) {
        if (end) *end = past;
        return true;
    };
    int64_t at = data;
    if (!entries(at)) return false;
    // The list's end: the self-shadow section follows a -1 marked 0x2C.
    if (ShadowRd32(model + at) != -1 || !inside(at, 8) || ShadowRd32(model + at + 4) != SHADOW_SELF_MARK)
        return done(inside(at, 8) ? at + 8 : at + 4);
    at += 8;
    for (int g = 0;; g++) {
        if (g >= SHADOW_WALK_MAX || !inside(at, 4)) return false;
        if (ShadowRd32(model + at) != SHADOW_GROUP_START) return done(at + 4);
        if (!inside(at + 4, SHADOW_ENTRY_BYTES) ||
            !polygon(ShadowRd32(model + at + 4 + SHADOW_ENTRY_POLYGON), at + 4 + SHADOW_ENTRY_POLYGON))
            return false;
        int64_t r = at + SHADOW_GROUP_RECEIVERS;
        for (int n = 0;; n++, r += SHADOW_RECEIVER_BYTES) {
            if (n >= SHADOW_WALK_MAX || !inside(r, 4)) return false;
            if (ShadowRd32(model + r) == -1) break;
            if (!inside(r, SHADOW_RECEIVER_BYTES) || !polygon(ShadowRd32(model + r + 4), r + 4)) return false;
        }
        at = r + 4;
    }
}
