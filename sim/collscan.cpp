// The collision and proximity scan: every moving object once a frame against the other
// objects, the placed record-only objects and the ground, and the camera probe at the eye.
// The same pass fills the focus object's situation record with its nearest threats. Model
// data (hulls, deck, wire and solid faces) comes from files: every list stops at its end
// marker or at the model's end, every face and vertex index is checked before use, and the
// hull, deck-face and contact caps hold whatever a model offers.
#include "sim/collscan.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/approx.h"
#include "core/debuglog.h"
#include "core/viewcore.h"
#include "core/fixmat.h"
#include "core/worldpos.h"
#include "gfx/cockpitdraw.h"
#include "mission/misnobj.h"
#include "net/netgame.h"
#include "render/modelformat.h"
#include "render/models.h"
#include "render/modelslot.h"
#include "render/worldrender.h"
#include "sim/cheats.h"
#include "sim/collresp.h"
#include "sim/events.h"
#include "sim/mobj.h"
#include "sim/objstep.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "sim/sites.h"
#include "sim/stepsvc.h"
#include "sim/think.h"
#include "sound/effects.h"
#include "sound/shakejolt.h"
#include "world/modellib.h"
#include "world/modelref.h"
#include "world/region.h"
#include "world/sceneryobj.h"
#include "world/terrain.h"
#include "world/placement.h"
#include "world/world.h"
#include "world/worlddata.h"

const CollScanOps CollScanOpsOfOwners = {COLL_SCAN_OPS(SIM_OPS_FILL)};
CollScanOps g_collScanOps = {COLL_SCAN_OPS(SIM_OPS_FILL)};
int CollScanOpsInstall(const CollScanOps *ops) { return SimOpsInstall(g_collScanOps, ops, CollScanOpsOfOwners); }

CollisionScratchRec CollisionScratch;
int32_t CollisionProtectedContacts;
MOBJ CollisionCameraObject;

namespace {

// Altitude (position units) of a height in feet.
constexpr int64_t FeetUnits(int64_t feet) { return feet * 47043 / 256; }
// The fraction of a whole zone on each axis.
constexpr int64_t kZoneFraction = 0x5A000000;
// 2.28: a solid face counts only when its normal points against the nose by more than this.
constexpr int64_t kFacingLimit = -0x800000;
// Deck heights: a moving object this far below a deck is not held by it; the contact limits
// of the probe and of objects.
constexpr int32_t kDeckBelowLimit = -0xF00, kDeckLimitProbe = 0x180, kDeckLimitObject = 0x500;
// Shared polygon vertices closer than this (model units) count once in the crossing test.
constexpr int32_t kVertexMerge = 4;
// The target-lock flag of the seventh flag byte.
constexpr uint8_t kTargetLock = 0x04;

// The scan context of one call.
struct ScanContext {
    MOBJ *obj;
    int category;
    uint32_t type;
    bool probe;          // the camera probe (mode 0)
    int64_t previous[3]; // global position fractions one step ago
    uint8_t hullContact; // bit 0 body hit, bit 1 on a deck
    const uint8_t *model;
    int32_t modelBytes;
    int hullCount;       // entries of the model's hull, 0 for the default hull
    int64_t hitPoint[3]; // the last body hit, in the other's model frame
    int64_t hitOffset[3];// and the hull point's offset from the scanner
};
ScanContext s_ctx;

constexpr uint8_t HULL_BODY_HIT = 0x01, HULL_ON_DECK = 0x02;

bool NetworkGame(void) { return NetFlowFlags.hosting || NetFlowFlags.client; }

int64_t GlobalX(const MOBJ *o) { return (int64_t)o->zoneX * kZoneFraction + o->positionX; }
int64_t GlobalZ(const MOBJ *o) { return (int64_t)o->zoneZ * kZoneFraction + o->positionZ; }
// An east-west difference as a true length.
int64_t EwScaled(int64_t dx) { return (dx * (int64_t)g_eastWestScale.scale) >> 16; }

int32_t Rd32(const uint8_t *m, int64_t at) { int32_t v; std::memcpy(&v, m + at, 4); return v; }
int16_t Rd16(const uint8_t *m, int64_t at) { int16_t v; std::memcpy(&v, m + at, 2); return v; }

MissionObjectRecord *RecordOf(const MOBJ *o) { return reinterpret_cast<MissionObjectRecord *>(ObjectMissionRecord(o)); }
bool HasSide(const MOBJ *o) { return (o->Flags0 & FLAGS0_SIDE) != 0; }
bool Flying(const MOBJ *o) { return (o->Flags1 & FLAGS1_FLYING) != 0; }
bool Targets(const MOBJ *o, const MOBJ *target) { return o->target == TargetOfSlot(ObjectSlotOf(target)); }

// ---- Model geometry --------------------------------------------------------------------------

// A model with the bytes it spans and its first level's vertex block (checked).
struct ModelView {
    const uint8_t *m = nullptr;
    int32_t bytes = 0;
    int64_t block = 0;  // offset of the vertex block
    int32_t vertices = 0;
    uint8_t scale = 0;
};

bool ModelViewOf(const uint8_t *m, int32_t bytes, ModelView *v)
{
    if (!m || bytes < MODEL_HDR_BYTES) return false;
    v->m = m, v->bytes = bytes, v->scale = m[MODEL_HDR_SCALE];
    const int64_t lod = (uint32_t)Rd32(m, MODEL_HDR_LOD_A);
    if (lod <= 0 || lod + MODEL_LOD_BYTES > bytes) return false;
    v->block = (uint32_t)Rd32(m, lod + MODEL_LOD_VERTICES);
    if (v->block <= 0 || v->block + 2 > bytes) return false;
    v->vertices = std::max<int32_t>(0, Rd16(m, v->block));
    // Only the vertices wholly inside the model are named.
    v->vertices = (int32_t)std::min<int64_t>(v->vertices, (bytes - v->block - 2) / MODEL_VERTEX_BYTES);
    return true;
}

struct Vtx {
    int32_t x, y, z;
};
using Wide = __int128;

// Vertex word `word` of the level (vertex number << 4), false when outside the block.
bool VertexOf(const ModelView &v, int64_t word, Vtx *out)
{
    if (word < 0 || (word >> MODEL_VERTEX_SHIFT) >= v.vertices) return false;
    const int64_t at = v.block + 2 + (word & ~(int64_t)(MODEL_VERTEX_BYTES - 1)) + 2;
    out->x = Rd16(v.m, at), out->y = Rd16(v.m, at + 2), out->z = Rd16(v.m, at + 4);
    return true;
}

// A face record of a list: its normal and corners, false for one that leaves the model or
// names a vertex outside the block.
struct Face {
    int32_t normal[3];
    Vtx corner[MODEL_FACE_MAX_VERTICES];
    int count;
    uint32_t flags;
    uint32_t offset;
};
bool FaceOf(const ModelView &v, uint32_t offset, uint32_t flags, Face *f)
{
    const int64_t at = offset;
    if (at <= 0 || at + MODEL_FACE_VERTICES > v.bytes) return false;
    const int count = Rd16(v.m, at + MODEL_FACE_COUNT);
    if (count < 3 || count > MODEL_FACE_MAX_VERTICES) return false;
    if (at + MODEL_FACE_VERTICES + 4 * (int64_t)count > v.bytes) return false;
    for (int i = 0; i < 3; i++) f->normal[i] = Rd16(v.m, at + MODEL_FACE_NORMAL + 2 * i);
    for (int k = 0; k < count; k++)
        if (!VertexOf(v, Rd32(v.m, at + MODEL_FACE_VERTICES + 4 * k), &f->corner[k])) return false;
    f->count = count, f->flags = flags, f->offset = offset;
    return true;
}

// Calls `each(face)` for the entries of a face list (header word `word`) until the end marker,
// the model's end or `each` returning false. Entries naming a bad face are skipped.
template <typename F>
void FaceListWalk(const ModelView &v, int32_t word, F each)
{
    const int64_t list = (uint32_t)Rd32(v.m, word);
    if (list == 0) return;
    for (int64_t at = list; at + MODEL_COLLISION_BYTES <= v.bytes; at += MODEL_COLLISION_BYTES) {
        const uint32_t offset = (uint32_t)Rd32(v.m, at);
        if (offset == 0xFFFFFFFFu) return;
        Face f;
        if (!FaceOf(v, offset, (uint32_t)Rd32(v.m, at + 4), &f)) continue;
        if (!each(f)) return;
    }
}

// Crossing-number test of (x, z) against the face's corners in the x-z plane; corners that lie
// within a few units of the previous one are one corner.
bool InsideXZ(const Face &f, int32_t x, int32_t z)
{
    Vtx c[MODEL_FACE_MAX_VERTICES];
    int n = 0;
    for (int k = 0; k < f.count; k++) {
        if (n > 0 && std::abs(f.corner[k].x - c[n - 1].x) <= kVertexMerge &&
            std::abs(f.corner[k].z - c[n - 1].z) <= kVertexMerge)
            continue;
        c[n++] = f.corner[k];
    }
    if (n > 1 && std::abs(c[0].x - c[n - 1].x) <= kVertexMerge && std::abs(c[0].z - c[n - 1].z) <= kVertexMerge) n--;
    if (n < 3) return false;
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        if ((c[i].z > z) == (c[j].z > z)) continue;
        const int64_t cross = (int64_t)(c[j].x - c[i].x) * ((int64_t)z - c[i].z);
        const int64_t dz = c[j].z - c[i].z;
        // x < c[i].x + cross / dz, without the division.
        if (dz > 0 ? ((int64_t)x - c[i].x) * dz < cross : ((int64_t)x - c[i].x) * dz > cross) inside = !inside;
    }
    return inside;
}

// The height of (x, y, z) over the face's plane (model units); false for a vertical face.
bool HeightOverPlane(const Face &f, int64_t x, int64_t y, int64_t z, int64_t *h)
{
    if (f.normal[1] == 0) return false;
    const Vtx &a = f.corner[0];
    const Wide plane = a.y - ((Wide)f.normal[0] * ((Wide)x - a.x) + (Wide)f.normal[2] * ((Wide)z - a.z)) / f.normal[1];
    const Wide height = (Wide)y - plane;
    *h = height > INT64_MAX ? INT64_MAX : height < INT64_MIN ? INT64_MIN : (int64_t)height;
    return true;
}

// The side of the face's plane a point lies on, times the normal's length. Wide, because a
// large model scale puts points far out in model units and a model's normals are its own.
Wide PlaneSide(const Face &f, const int64_t *p)
{
    const Vtx &a = f.corner[0];
    return (Wide)f.normal[0] * ((Wide)p[0] - a.x) + (Wide)f.normal[1] * ((Wide)p[1] - a.y) +
           (Wide)f.normal[2] * ((Wide)p[2] - a.z);
}

// The point inside the face's polygon, projected on the plane of its two smaller normal axes.
bool InsideFace(const Face &f, const int64_t *p)
{
    int drop = 0;
    for (int i = 1; i < 3; i++)
        if (std::abs(f.normal[i]) > std::abs(f.normal[drop])) drop = i;
    const int u = drop == 0 ? 1 : 0, w = drop == 2 ? 1 : 2;
    auto axis = [](const Vtx &c, int i) { return i == 0 ? c.x : i == 1 ? c.y : c.z; };
    bool inside = false;
    for (int i = 0, j = f.count - 1; i < f.count; j = i++) {
        const Wide ui = axis(f.corner[i], u), wi = axis(f.corner[i], w);
        const Wide uj = axis(f.corner[j], u), wj = axis(f.corner[j], w);
        if ((wi > p[w]) == (wj > p[w])) continue;
        const Wide dw = wj - wi, cross = (uj - ui) * (p[w] - wi);
        if (dw > 0 ? (p[u] - ui) * dw < cross : (p[u] - ui) * dw > cross) inside = !inside;
    }
    return inside;
}

// The segment from `a` to `b` enters the face from its front: the crossing point.
bool SegmentThroughFace(const Face &f, const int64_t *a, const int64_t *b, int64_t *hit)
{
    const Wide da = PlaneSide(f, a), db = PlaneSide(f, b);
    if (da < 0 || db >= 0) return false;
    // The crossing's fraction of the way, narrowed so its product with the step fits.
    Wide num = da, den = da - db;
    while (den > ((Wide)1 << 60)) num >>= 1, den >>= 1;
    for (int i = 0; i < 3; i++) hit[i] = a[i] + (int64_t)(((Wide)b[i] - a[i]) * num / den);
    return InsideFace(f, hit);
}

// A position-unit length in model units of the model scale, and back: a model coordinate is
// 2^(8 - s) position units, as the contact points, the placements and the drawing take it.
// Both saturate at 2^46, far beyond any distance in the world, so that a model's own scale
// byte cannot carry the products downstream past 64 bits.
constexpr int64_t kFarUnits = (int64_t)1 << 46;
int64_t ToModel(int64_t v, uint8_t s)
{
    const int shift = 8 - std::min<int>(s, 24);
    v = std::clamp(v, -kFarUnits, kFarUnits);
    return shift >= 0 ? v / ((int64_t)1 << shift) : std::clamp(v * ((int64_t)1 << -shift), -kFarUnits, kFarUnits);
}
int64_t FromModel(int64_t v, uint8_t s)
{
    const int shift = 8 - std::min<int>(s, 24);
    v = std::clamp(v, -kFarUnits, kFarUnits);
    return shift >= 0 ? std::clamp(v * ((int64_t)1 << shift), -kFarUnits, kFarUnits) : v / ((int64_t)1 << -shift);
}

// A world-axes offset (position units, x as a true length) in the other's model frame.
void IntoFrame(const MOBJ *other, const int64_t *d, uint8_t scale, int64_t *out)
{
    const int32_t *m = other->orientation;
    for (int j = 0; j < 3; j++) {
        const int64_t body = ((int64_t)m[j] * d[0] + (int64_t)m[3 + j] * d[1] + (int64_t)m[6 + j] * d[2]) >> 14;
        out[j] = ToModel(body, scale);
    }
}

// ---- The model hull test ---------------------------------------------------------------------

// The scanner's hull point i relative to the scanner (position units, world axes, x as a true
// length) and its kind bits.
bool HullPoint(const MOBJ *obj, int i, int64_t *p, uint32_t *kind)
{
    if (s_ctx.hullCount == 0) {
        // The default hull: one body and wheel point at the object's origin.
        *kind = MODEL_CONTACT_BODY | MODEL_CONTACT_WHEEL;
        p[0] = p[1] = p[2] = 0;
        return true;
    }
    const int64_t table = (uint32_t)Rd32(s_ctx.model, MODEL_HDR_CONTACTS);
    *kind = (uint32_t)Rd32(s_ctx.model, table + (int64_t)i * MODEL_CONTACT_BYTES + MODEL_CONTACT_FLAGS);
    // The point as the contact set-up turned it into world axes, in model units.
    const ContactRecord r = ContactRecordGet(obj, i);
    const uint8_t scale = s_ctx.model[MODEL_HDR_SCALE];
    p[0] = FromModel(r.x, scale), p[1] = FromModel(r.y, scale), p[2] = FromModel(r.z, scale);
    return true;
}

// The hull of the object's model: its used contact entries, at most 16.
int HullCountOf(const MOBJ *obj)
{
    int32_t bytes = 0;
    const uint8_t *model = ObjectModelSized(obj, &bytes);
    return model ? std::min<int32_t>(ContactEntryCount(model, bytes), COLL_HULL_MAX) : 0;
}

// Appends a face to the object's contact list (at most 6 entries).
void ContactListAdd(MOBJ *obj, const MOBJ *other, const Face &f)
{
    const uint32_t used = std::min<uint32_t>(obj->contactBytes, COLL_CONTACTS_MAX * COLL_CONTACT_BYTES) / COLL_CONTACT_BYTES;
    for (uint32_t k = 0; k < used; k++) {
        uint32_t face;
        std::memcpy(&face, obj->contacts[k] + 4, 4);
        if (face == f.offset) return;
    }
    if (used >= COLL_CONTACTS_MAX) return;
    const uint32_t words[4] = {other->modelHandle, f.offset, HandleOfIndex(ObjectSlotOf(other)), f.flags};
    std::memset(obj->contacts[used], 0, COLL_CONTACT_BYTES);
    std::memcpy(obj->contacts[used], words, sizeof words);
    obj->contactBytes = (used + 1) * COLL_CONTACT_BYTES;
    obj->Flags4 |= FLAGS4_CONTACTS_FILLED;
}

// The scanner's hull against the other's model: 0xC0 body hit, 0x80 on its deck, else 0.
uint16_t ModelHullTest(MOBJ *other, const ModelView &v)
{
    MOBJ *obj = s_ctx.obj;
    const bool moving = obj->speed != 0;
    const int64_t cur[3] = {EwScaled(GlobalX(obj) - GlobalX(other)), (int64_t)obj->altitude - other->altitude,
                            GlobalZ(obj) - GlobalZ(other)};
    const int64_t prev[3] = {EwScaled(s_ctx.previous[0] - GlobalX(other)), s_ctx.previous[1] - other->altitude,
                             s_ctx.previous[2] - GlobalZ(other)};
    // The deck faces of this test, at most 40.
    Face decks[COLL_DECK_FACES_MAX];
    int deckCount = 0;
    FaceListWalk(v, MODEL_HDR_COLLISION, [&](const Face &f) {
        if (f.flags & MODEL_COLLISION_DECK) decks[deckCount++] = f;
        return deckCount < COLL_DECK_FACES_MAX;
    });
    // The nose axis of the scanner (2.14).
    const int64_t nose[3] = {obj->orientation[2], obj->orientation[5], obj->orientation[8]};
    bool onDeck = false;
    const int32_t limit = s_ctx.probe ? kDeckLimitProbe : kDeckLimitObject;
    const int n = s_ctx.probe ? 1 : std::max(s_ctx.hullCount, 1);
    for (int i = 0; i < n; i++) {
        int64_t rel[3] = {0, 0, 0};
        uint32_t kind = s_ctx.probe ? (uint32_t)MODEL_CONTACT_BODY : 0u;
        if (!s_ctx.probe) HullPoint(obj, i, rel, &kind);
        const int64_t dc[3] = {cur[0] + rel[0], cur[1] + rel[1], cur[2] + rel[2]};
        const int64_t dp[3] = {prev[0] + rel[0], prev[1] + rel[1], prev[2] + rel[2]};
        int64_t pc[3], pp[3];
        IntoFrame(other, dc, v.scale, pc);
        IntoFrame(other, dp, v.scale, pp);
        if (kind & MODEL_CONTACT_WHEEL) {
            for (int d = 0; d < deckCount; d++) {
                if (!InsideXZ(decks[d], (int32_t)std::clamp<int64_t>(pc[0], INT32_MIN, INT32_MAX),
                              (int32_t)std::clamp<int64_t>(pc[2], INT32_MIN, INT32_MAX)))
                    continue;
                int64_t hm;
                if (!HeightOverPlane(decks[d], pc[0], pc[1], pc[2], &hm)) continue;
                const int32_t h = (int32_t)std::clamp<int64_t>(FromModel(hm, v.scale), INT32_MIN / 2, INT32_MAX / 2);
                if (!s_ctx.probe && !(moving && h < kDeckBelowLimit)) {
                    ContactRecord r = ContactRecordGet(obj, i);
                    r.flags |= CONTACT_KEEP_CLEARANCE;
                    r.clearance = h;
                    ContactRecordPut(obj, i, r);
                    obj->Flags4 |= FLAGS4_DECK_CONTACT;
                }
                if (h <= limit) onDeck = true;
                break;
            }
        }
        if ((kind & MODEL_CONTACT_HOOK) && !s_ctx.probe && ObjectOnGround(obj) && !(obj->Flags3 & FLAGS3_HOOK_ENGAGED) &&
            (obj->Flags3 & FLAGS3_HOOK_DOWN)) {
            FaceListWalk(v, MODEL_HDR_COLLISION, [&](const Face &f) {
                for (int wire = 1; wire <= 4; wire++) {
                    if (!(f.flags & (MODEL_COLLISION_WIRE_1 << (wire - 1)))) continue;
                    if (!InsideXZ(f, (int32_t)std::clamp<int64_t>(pc[0], INT32_MIN, INT32_MAX),
                                  (int32_t)std::clamp<int64_t>(pc[2], INT32_MIN, INT32_MAX)))
                        continue;
                    obj->Flags3 |= FLAGS3_HOOK_ENGAGED;
                    obj->wireCaught = (uint8_t)wire;
                    // The next ground step records the landing.
                    if (ObjectIsPlayer(obj)) RunResultWord(RES_LANDING_104) = 0;
                    return false;
                }
                return true;
            });
        }
        if ((kind & MODEL_CONTACT_BODY) && (moving || s_ctx.probe)) {
            if (s_ctx.probe) {
                bool inside = false, any = false;
                FaceListWalk(v, MODEL_HDR_SOLID, [&](const Face &f) {
                    any = true;
                    inside = PlaneSide(f, pc) <= 0;
                    return inside;
                });
                if (any && inside) s_ctx.hullContact |= HULL_BODY_HIT;
            } else {
                const int32_t *m = other->orientation;
                FaceListWalk(v, MODEL_HDR_SOLID, [&](const Face &f) {
                    int64_t facing = 0;
                    for (int r = 0; r < 3; r++) {
                        const int64_t world = ((int64_t)m[3 * r] * f.normal[0] + (int64_t)m[3 * r + 1] * f.normal[1] +
                                               (int64_t)m[3 * r + 2] * f.normal[2]) >> 14;
                        facing += world * nose[r];
                    }
                    if (facing >= kFacingLimit) return true;
                    int64_t hit[3];
                    if (!SegmentThroughFace(f, pp, pc, hit)) return true;
                    s_ctx.hullContact |= HULL_BODY_HIT;
                    for (int k = 0; k < 3; k++) s_ctx.hitPoint[k] = hit[k], s_ctx.hitOffset[k] = rel[k];
                    return false;
                });
            }
        }
    }
    if (onDeck) {
        s_ctx.hullContact |= HULL_ON_DECK;
        if (!s_ctx.probe) {
            bool first = true;
            FaceListWalk(v, MODEL_HDR_COLLISION, [&](const Face &f) {
                if ((f.flags & MODEL_COLLISION_CONTACT) || (first && (f.flags & MODEL_COLLISION_DECK))) {
                    if (f.flags & MODEL_COLLISION_DECK) first = false;
                    ContactListAdd(obj, other, f);
                }
                return true;
            });
        }
    }
    if ((s_ctx.hullContact & HULL_BODY_HIT) && !(obj->Flags4 & FLAGS4_CATAPULT_HOLD)) return COLL_HULL;
    if (s_ctx.hullContact & HULL_ON_DECK) return COLL_DECK;
    return COLL_NONE;
}

uint16_t ModelHullTestOf(MOBJ *other)
{
    int32_t bytes = 0;
    const uint8_t *m = ObjectModelSized(other, &bytes);
    ModelView v;
    if (!ModelViewOf(m, bytes, &v)) return COLL_NONE;
    return ModelHullTest(other, v);
}

// ---- Awareness -------------------------------------------------------------------------------

void Candidate(SituationRecord *s, int slot, const MOBJ *other, uint32_t distance)
{
    SituationThreat &t = s->threats[slot];
    if (distance < t.distance) t = {distance, ThreatHandleOfObject(other)};
}

// Reaction code 2 of the slot passes over an other that is not the scanner's target and
// already has `attackers` or more attackers.
bool PassedOver(const MissionObjectRecord *rec, int slot, const MOBJ *other, const MissionObjectRecord *otherRec,
                int32_t attackers)
{
    return rec->varReaction[slot] == REACT_ATTACK_UNCLAIMED && !Targets(s_ctx.obj, other) &&
           otherRec->targetedBy >= attackers;
}

void Awareness(MOBJ *other, const int64_t *d)
{
    MOBJ *obj = s_ctx.obj;
    if (obj != CollisionFocusObject || (other->Flags5 & FLAGS5_DAMAGED) || (other->Flags7 & FLAGS7_DECK_RIDING)) return;
    for (int i = 0; i < 3; i++)
        if (std::abs(d[i]) >= COLL_AWARE_RANGE) return;
    SituationRecord *s = ObjectSituation(obj);
    if (!s) return;
    const uint32_t distance = ApproxDistance3D((int32_t)d[0], (int32_t)d[1], (int32_t)d[2]);
    const int otherCat = ObjectCategoryOf(other);
    if (otherCat == OBJCAT_MISSILE) {
        if (Targets(other, obj)) Candidate(s, 7, other, distance);
        return;
    }
    MissionObjectRecord *rec = RecordOf(obj), *otherRec = RecordOf(other);
    if (!rec || !otherRec || rec->varSide == 0 || otherRec->varSide == 0 || otherRec->varSide == 3) return;
    const bool same = rec->varSide == otherRec->varSide;
    if (otherCat == OBJCAT_AIRCRAFT) {
        if (same) {
            Candidate(s, 8, other, distance);
            return;
        }
        const bool large = (other->Flags0 & FLAGS0_LARGE) != 0;
        const int slot = large ? 1 : 0;
        if (!PassedOver(rec, slot, other, otherRec, large ? 1 : 2)) Candidate(s, slot, other, distance);
    } else if (otherCat == OBJCAT_SHIP && !same) {
        if (!PassedOver(rec, 2, other, otherRec, 1)) Candidate(s, 2, other, distance);
        // The ship sees the aircraft that flies over it.
        const int64_t above = (int64_t)obj->altitude - other->altitude;
        if (s_ctx.category == OBJCAT_AIRCRAFT && above > FeetUnits(500) && above <= FeetUnits(20000))
            if (SituationRecord *ship = ObjectSituation(other))
                Candidate(ship, (obj->Flags0 & FLAGS0_LARGE) ? 1 : 0, obj, distance);
    }
}

// ---- Object pairs ----------------------------------------------------------------------------

struct Boxes {
    int64_t broad, fine;
    bool aware, awareMissileOnly;
};

Boxes BoxesOf(const MOBJ *other)
{
    const int oc = ObjectCategoryOf(other), sc = s_ctx.category;
    if (oc == OBJCAT_CRUISE_MISSILE) return {0x50, 0x1000, true, false};
    if (oc == OBJCAT_SHIP) return {0x500, 0x7F00, true, false};
    if (oc == OBJCAT_GROUND) {
        int32_t radius = 0;
        if (ModelRadiusOf(other->modelHandle, &radius) != 0 || radius <= 0) return {0x100, 0x3000, true, false};
        return {2 * (int64_t)radius, (int64_t)radius * 128, true, false};
    }
    if (sc == OBJCAT_MISSILE) {
        if (oc == OBJCAT_MISSILE) return {0x30, 0x400, false, false};
        if ((s_ctx.type & 0xFF) == 2) return {0x500, 0xC000, false, false};
        return {0x280, 0x6000, false, false};
    }
    if (oc == sc || oc == OBJCAT_HELICOPTER || sc == OBJCAT_HELICOPTER) return {0x70, 0xE00, true, false};
    return {0x100, 0x6000, false, true};
}

bool FineInside(const MOBJ *other, int64_t fine)
{
    const int64_t ox = GlobalX(other), oz = GlobalZ(other), oy = other->altitude;
    auto inside = [&](int64_t x, int64_t y, int64_t z) {
        return std::abs(EwScaled(x - s_ctx.previous[0])) <= fine && std::abs(z - s_ctx.previous[2]) <= fine &&
               std::abs(y - s_ctx.previous[1]) <= fine;
    };
    if (inside(ox, oy, oz)) return true;
    return inside(ox - other->velocity[0] / 512, oy - other->velocity[1] / 512, oz - other->velocity[2] / 512);
}

void FriendlyContact(MOBJ *a, MOBJ *b)
{
    a->Flags5 |= FLAGS5_FRIENDLY_CONTACT;
    b->Flags5 |= FLAGS5_FRIENDLY_CONTACT;
}

// The response of the other object to the contact, with the scanner as its partner.
void OtherResponse(MOBJ *other)
{
    const uint16_t code = ObjectStep.collisionCode;
    MOBJ *partner = ObjectStep.collisionPartner;
    ObjectStep.collisionCode = COLL_OBJECT;
    ObjectStep.collisionPartner = s_ctx.obj;
    g_collScanOps.ObjectCollisionResponse(other);
    ObjectStep.collisionCode = code;
    ObjectStep.collisionPartner = partner;
}

// The contact of the scanner with the other: false when the pass goes on.
bool Contact(MOBJ *other)
{
    MOBJ *obj = s_ctx.obj;
    const bool network = NetworkGame();
    if (s_ctx.category == OBJCAT_MISSILE && ObjectCategoryOf(other) != OBJCAT_MISSILE) return false;
    if (other->altitude >= obj->altitude) g_collScanOps.ShakeJolt17(other);
    else g_collScanOps.ShakeJolt19(other);
    if (other == g_viewCore.viewedObject && CameraSelectors.outsideView == 0) g_collScanOps.SoundHit(0x7FFF);
    if (ObjectIsPlayer(other) && !network && g_cheatFlags.noCollisions) {
        CollisionProtectedContacts++;
        return false;
    }
    if (!FlightRunning()) return false;
    if (Flying(other)) {
        if (NetFlowFlags.client) return false;
        other->Flags1 |= FLAGS1_DESTROYED;
        if (ObjectCategoryOf(other) != OBJCAT_MISSILE) {
            other->Flags5 |= FLAGS5_DAMAGED;
            g_collScanOps.KillReport(other, obj);
            OtherResponse(other);
        }
    }
    bool friendly = false;
    if (ObjectIsPlayer(obj) || ObjectIsPlayer(other)) {
        MOBJ *party = ObjectIsPlayer(obj) ? other : obj;
        if (!HasSide(party)) g_collScanOps.MissileHitPlayerRecord(party->type);
        else FriendlyContact(obj, other), friendly = true;
    } else if (HasSide(obj) && HasSide(other)) {
        FriendlyContact(obj, other), friendly = true;
    } else if (HasSide(obj) != HasSide(other)) {
        MOBJ *without = HasSide(obj) ? other : obj, *with = HasSide(obj) ? obj : other;
        if (Targets(without, with)) without->Flags6 &= (uint8_t)~kTargetLock;
    }
    if (!friendly) {
        obj->Flags5 &= (uint8_t)~FLAGS5_FRIENDLY_CONTACT;
        other->Flags5 &= (uint8_t)~FLAGS5_FRIENDLY_CONTACT;
    }
    CollisionScratch.partner = other;
    return true;
}

// The scanner of category 10 tests only the attached object of the loop.
uint16_t PilotScan(void)
{
    MOBJ *other = ObjectParent(s_ctx.obj);
    if (!other || !(other->Flags0 & FLAGS0_ACTIVE)) return COLL_NONE;
    const int64_t dx = EwScaled(GlobalX(other) - GlobalX(s_ctx.obj)) >> 8;
    const int64_t dy = ((int64_t)other->altitude - s_ctx.obj->altitude) >> 8;
    const int64_t dz = (GlobalZ(other) - GlobalZ(s_ctx.obj)) >> 8;
    if (std::abs(dx) > 1024 || std::abs(dy) > 1024 || std::abs(dz) > 1024) return COLL_NONE;
    const uint16_t code = ModelHullTestOf(other);
    if (code) CollisionScratch.partner = other;
    return code;
}

}  // namespace

uint16_t CollisionScanAll(void)
{
    MOBJ *obj = s_ctx.obj;
    if (s_ctx.category == OBJCAT_EJECTION) return COLL_NONE;
    if (s_ctx.category == OBJCAT_PILOT) return PilotScan();
    const bool everyPair = NetworkGame();
    const uint16_t group = s_ctx.probe ? (uint16_t)COLL_PROBE_GROUP : obj->ownerRef;
    // A wingman flying formation on the player (its own AI mode 2) alerts nothing it passes.
    const bool formation = !s_ctx.probe && obj->order == 2;
    for (int slot = 0; slot < OBJECT_TABLE_SLOTS; slot++) {
        MOBJ *other = SimObjectSlot(slot);
        if (!other || other == obj || !(other->Flags0 & FLAGS0_ACTIVE)) continue;
        if (other->Flags1 & (FLAGS1_DESTROYED | FLAGS1_EXPLODING)) continue;
        if (other->ownerRef == group) continue;
        if (!everyPair && !HasSide(obj) && !HasSide(other)) continue;
        const int oc = ObjectCategoryOf(other);
        if (oc == OBJCAT_EJECTION || oc == OBJCAT_TIMED || oc == OBJCAT_PILOT) continue;
        const Boxes b = BoxesOf(other);
        // World-unit differences, x as a true length.
        const int64_t d[3] = {EwScaled(GlobalX(other) - GlobalX(obj)) >> 8, ((int64_t)other->altitude - obj->altitude) >> 8,
                              (GlobalZ(other) - GlobalZ(obj)) >> 8};
        if (!s_ctx.probe && (b.aware || (b.awareMissileOnly && oc == OBJCAT_MISSILE))) Awareness(other, d);
        if (std::abs(d[0]) > b.broad || std::abs(d[1]) > b.broad || std::abs(d[2]) > b.broad) continue;
        int64_t fine = b.fine;
        if (HasSide(obj) && HasSide(other)) fine /= 4;
        if (!s_ctx.probe && other->speed != 0 && !ObjectOnGround(other) && !formation) {
            if (s_ctx.category != OBJCAT_MISSILE) other->Flags2 |= FLAGS2_HIT_ALERT;
            const uint32_t t = other->type & 0xFFFF;
            if ((oc == OBJCAT_MISSILE || oc == OBJCAT_CRUISE_MISSILE) && t != 5 && t != 0x700 && Targets(other, obj))
                g_collScanOps.ObjectMarkDamagedAi(other);
        }
        if (oc == OBJCAT_SHIP || oc == OBJCAT_GROUND) {
            s_ctx.hullContact = 0;
            const uint16_t code = ModelHullTestOf(other);
            if (code) {
                CollisionScratch.partner = other;
                return code;
            }
            continue;
        }
        if (s_ctx.probe) continue;
        if (!FineInside(other, fine)) continue;
        if (Contact(other)) return COLL_OBJECT;
    }
    return COLL_NONE;
}

namespace {

// Placed record-only objects: awareness of the focus object, the reverse awareness of the
// sites, and the box hit.

bool SeenBySide(const MissionObjectRecord *r, const MOBJ *obj)
{
    if (r->varSide == 3) return false;
    return r->varSide == 1 ? !HasSide(obj) : HasSide(obj);
}

void PlacedCandidate(SituationRecord *s, int slot, const MissionObjectRecord *r, uint32_t distance)
{
    SituationThreat &t = s->threats[slot];
    const uint32_t handle = ThreatHandleOfRecord(r);
    if (r->invalid >= 0x10) {
        if (t.handle == handle) t = {SITUATION_EMPTY, 0};
        return;
    }
    if (distance < t.distance) t = {distance, handle};
}

void SiteReverse(MissionObjectRecord *r, const MOBJ *obj, bool sam)
{
    SituationRecord *s = &SituationRecords[MissionRecordIndex(r)];
    if (r->invalid >= 0x10) {
        s->threats[0].distance = s->threats[1].distance = SITUATION_EMPTY;
        return;
    }
    if (!SeenBySide(r, obj)) return;
    const int slot = (obj->Flags0 & FLAGS0_LARGE) ? 1 : 0;
    SituationThreat &t = s->threats[slot];
    const uint32_t handle = ThreatHandleOfObject(obj);
    const int64_t above = (int64_t)obj->altitude - r->altitude;
    const bool inBand = sam ? above > FeetUnits(1000) && above <= FeetUnits(20000)
                            : above > FeetUnits(500) && above <= FeetUnits(5280);
    const int64_t dx = EwScaled((int64_t)r->worldX - obj->worldX), dz = (int64_t)r->worldZ - obj->worldZ;
    const uint32_t distance = ApproxDistance3D((int32_t)dx, (int32_t)(above >> 8), (int32_t)dz);
    if (!inBand) {
        if (t.handle == handle) t = {SITUATION_EMPTY, 0};
        return;
    }
    if (t.handle == 0 || t.distance == SITUATION_EMPTY || t.handle == handle || distance < t.distance) t = {distance, handle};
}

int32_t RecordVar(const MissionObjectRecord *r, size_t offset)
{
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t *>(r) + offset, sizeof v);
    return v;
}

const uint8_t *PlacedModel(const MissionObjectRecord *r)
{
    if (!(r->flags & MREC_F_SLOT_VALID) || r->modelSlot >= MODEL_SLOTS) return nullptr;
    return ModelSlotTable.slots[r->modelSlot].variants[0].model;
}

// The bytes of a model of the list, or 0 when the list does not hold it.
int32_t ListModelBytes(const ModelRefList *list, const uint8_t *model)
{
    if (!list) return 0;
    for (int32_t i = 0; i < list->count; i++)
        if (list->models[i].model.load(std::memory_order_acquire) == model) return list->models[i].size;
    return 0;
}

// The bytes of a placed record's model: known for the models of the generic list, of the
// mission's own list (a record whose id has bit 30 takes its model from "GEN.MRF") and the box
// model; 0 for any other, whose faces are then not read.
int32_t PlacedModelBytes(const uint8_t *model)
{
    if (model == DefaultBoxModel()) return DefaultBoxModelBytes();
    if (const int32_t bytes = ListModelBytes(GenericModelList, model)) return bytes;
    return ListModelBytes(WorldDataFiles.genModelList, model);
}

uint16_t PlacedObjects(void)
{
    MOBJ *obj = s_ctx.obj;
    const bool focus = !s_ctx.probe && obj == CollisionFocusObject;
    SituationRecord *s = focus ? ObjectSituation(obj) : nullptr;
    MissionObjectRecord *own = RecordOf(obj);
    for (int i = 0; i < STATIC_OBJECT_LIST_MAX && StaticObjectList[i]; i++) {
        MissionObjectRecord *r = StaticObjectList[i];
        if (r->objectRef != MREC_OBJECT_PLACED) continue;
        if (!s_ctx.probe && OwnerIsRecord(obj->ownerRef) && OwnerIndex(obj->ownerRef) == r->id) continue;
        const uint8_t *model = PlacedModel(r);
        if (!model) continue;
        const int64_t dx = EwScaled((int64_t)r->worldX - obj->worldX), dz = (int64_t)r->worldZ - obj->worldZ;
        const int64_t dy = ((int64_t)r->altitude - obj->altitude) >> 8;
        const SiteKind kind = SiteKindOf(r);
        if (focus && std::abs(dx) < COLL_PLACED_AWARE_RANGE && std::abs(dz) < COLL_PLACED_AWARE_RANGE &&
            std::abs(dy) < COLL_PLACED_AWARE_RANGE && SeenBySide(r, obj)) {
            const uint32_t distance = ApproxDistance3D((int32_t)dx, (int32_t)dy, (int32_t)dz);
            int slot = -1, reaction = 0;
            if (kind == SITE_KIND_SAM) slot = THREAT_SAM_SITE, reaction = 0x10C;
            else if (kind == SITE_KIND_GUN) slot = THREAT_GUN_SITE, reaction = 0x110;
            else if (RecordVar(r, 0xDC) != 0) slot = THREAT_GROUND_TARGET, reaction = 0x118;
            if (slot >= 0 && s && own) {
                const bool passed = RecordVar(own, (size_t)reaction) == REACT_ATTACK_UNCLAIMED &&
                                    obj->target != (uint16_t)r->id && r->targetedBy >= 1;
                if (!passed) PlacedCandidate(s, slot, r, distance);
            } else if (slot >= 0 && s) {
                PlacedCandidate(s, slot, r, distance);
            }
        }
        if (focus && s_ctx.category == OBJCAT_AIRCRAFT && (kind == SITE_KIND_SAM || kind == SITE_KIND_GUN))
            SiteReverse(r, obj, kind == SITE_KIND_SAM);
        int32_t radius = 0;
        std::memcpy(&radius, model + MODEL_HDR_RADIUS, sizeof radius);
        const int64_t box = (int64_t)radius + 64 + std::abs((int32_t)obj->airspeed) / 32;
        if (std::abs(dx) > box || std::abs(dz) > box || std::abs(dy) > 2 * box) continue;
        // Inside its box the hull meets the record's model, standing where the record stands.
        ModelView v;
        if (!ModelViewOf(model, PlacedModelBytes(model), &v)) continue;
        static MOBJ pseudo;
        pseudo = MOBJ{};
        pseudo.positionX = r->fracX, pseudo.positionZ = r->fracZ, pseudo.altitude = r->altitude;
        pseudo.zoneX = r->zoneX, pseudo.zoneZ = r->zoneZ;
        pseudo.orientation[0] = pseudo.orientation[4] = pseudo.orientation[8] = 0x4000;
        s_ctx.hullContact = 0;
        if (ModelHullTest(&pseudo, v) == COLL_NONE) continue;
        CollisionScratch.placed = r;
        return COLL_PLACED;
    }
    return COLL_NONE;
}

// ---- Scenery objects of the terrain cells ------------------------------------------------------

constexpr int64_t kCellFraction = 0x400000;
constexpr int32_t kZoneCells = 360;

// The bytes of a scenery object's model: from the generic list or the region's own list.
int32_t SceneryModelBytes(const uint8_t *model, const RegionRecord *region)
{
    if (const int32_t bytes = PlacedModelBytes(model)) return bytes;
    return ListModelBytes(region ? region->modelList : nullptr, model);
}

// The object moved so that the hull point that struck lies at the hit point.
void MoveToHit(MOBJ *obj, const MOBJ *other, uint8_t scale)
{
    const int32_t *m = other->orientation;
    int64_t d[3];
    for (int i = 0; i < 3; i++) {
        const int64_t body = (m[3 * i] * FromModel(s_ctx.hitPoint[0], scale) + m[3 * i + 1] * FromModel(s_ctx.hitPoint[1], scale) +
                              m[3 * i + 2] * FromModel(s_ctx.hitPoint[2], scale)) >> 14;
        d[i] = body - s_ctx.hitOffset[i];
    }
    const int64_t ew = g_eastWestScale.scale ? (d[0] << 16) / (int64_t)g_eastWestScale.scale : d[0];
    const int64_t x = GlobalX(other) + ew, z = GlobalZ(other) + d[2];
    if (x < 0 || z < 0) return;
    obj->zoneX = (uint8_t)(x / kZoneFraction), obj->positionX = (uint32_t)(x % kZoneFraction);
    obj->zoneZ = (uint8_t)(z / kZoneFraction), obj->positionZ = (uint32_t)(z % kZoneFraction);
    obj->altitude = (int32_t)std::clamp<int64_t>(other->altitude + d[1], INT32_MIN, INT32_MAX);
    obj->worldX = (int32_t)(obj->positionX >> 8) + obj->zoneX * 0x5A0000;
    obj->worldZ = (int32_t)(obj->positionZ >> 8) + obj->zoneZ * 0x5A0000;
    obj->worldAltitude = obj->altitude >> 8;
}

// One scenery object against the scanner: true on a hit.
bool SceneryObjectHit(SceneryObject *o, RegionRecord *region)
{
    MOBJ *obj = s_ctx.obj;
    if (o->typeCode == 0 || !(o->flags & SCENERY_ON_GROUND)) return false;
    const bool typed = (o->flags & SCENERY_TYPED) && !(o->flags & SCENERY_MISSION_MODELS);
    uint32_t slot;
    if (typed) slot = o->typeCode;
    else if (o->flags & SCENERY_SLOT_KNOWN) slot = o->runtime22;
    else return false;
    if (slot >= (uint32_t)MODEL_SLOTS) return false;
    const ModelSlotRec &ms = ModelSlotTable.slots[slot];
    const uint8_t *model = ms.variants[o->state[1] % MODEL_SLOT_VARIANTS].model;
    if (!model) model = ms.variants[0].model;
    if (!model) return false;
    static MOBJ pseudo;
    pseudo = MOBJ{};
    if (o->flags & SCENERY_FULL_OFFSETS) {
        pseudo.positionX = (uint32_t)o->x, pseudo.positionZ = (uint32_t)o->z, pseudo.zoneX = o->zoneX, pseudo.zoneZ = o->zoneZ;
    } else {
        pseudo.positionX = (uint32_t)((o->cellColumn % kZoneCells) * kCellFraction + ((int64_t)o->x << 8));
        pseudo.positionZ = (uint32_t)((o->cellRow % kZoneCells) * kCellFraction + ((int64_t)o->z << 8));
        pseudo.zoneX = (uint8_t)(o->cellColumn / kZoneCells), pseudo.zoneZ = (uint8_t)(o->cellRow / kZoneCells);
    }
    pseudo.altitude = o->altitude;
    const uint8_t scale = model[MODEL_HDR_SCALE] & 0x1F;
    int64_t across, high;
    if (typed && o->typeCode == SCENERY_BOX_TYPE) {
        across = (std::max(o->transform[1], o->transform[2]) >> scale) + 0x180;
        high = (o->transform[0] >> scale) + 0x140;
    } else {
        int32_t radius = 0;
        std::memcpy(&radius, model + MODEL_HDR_RADIUS, sizeof radius);
        across = (int64_t)radius + 64, high = (int64_t)radius + 128;
    }
    const int64_t grow = std::abs((int32_t)obj->airspeed) / 32;
    const int64_t dx = EwScaled(GlobalX(obj) - GlobalX(&pseudo)) >> 8, dz = (GlobalZ(obj) - GlobalZ(&pseudo)) >> 8;
    const int64_t dy = ((int64_t)obj->altitude - pseudo.altitude) >> 8;
    if (std::abs(dx) > across + grow || std::abs(dz) > across + grow || std::abs(dy) > high + grow) return false;
    ModelView v;
    if (!ModelViewOf(model, SceneryModelBytes(model, region), &v)) return false;
    if (o->heading % 28800 != 0) ObjectSetOrientation(&pseudo, 0, o->heading, 0);
    else pseudo.orientation[0] = pseudo.orientation[4] = pseudo.orientation[8] = 0x4000;
    s_ctx.hullContact = 0;
    ModelHullTest(&pseudo, v);
    if (!(s_ctx.hullContact & HULL_BODY_HIT)) return false;
    MoveToHit(obj, &pseudo, v.scale);
    return true;
}

// The scenery lists of the object's cell and of the three neighbours it lies nearest.
uint16_t SceneryObjects(void)
{
    MOBJ *obj = s_ctx.obj;
    const int32_t column = obj->gridCellX, row = obj->gridCellZ;
    const int32_t sx = (obj->positionX & (kCellFraction - 1)) < kCellFraction / 2 ? -1 : 1;
    const int32_t sz = (obj->positionZ & (kCellFraction - 1)) < kCellFraction / 2 ? -1 : 1;
    const int32_t cells[4][2] = {{column, row}, {column + sx, row}, {column, row + sz}, {column + sx, row + sz}};
    for (const auto &c : cells) {
        RegionRecord *region = nullptr;
        int32_t cc = 0, cr = 0;
        if (!FindLoadedRegion(c[0], c[1], &region, &cc, &cr) || !region) continue;
        uint8_t *lists[2] = {region->supplementalObjects, region->objects};
        const int32_t sizes[2] = {region->supplementalObjectsSize, region->objectsSize};
        for (int k = 0; k < 2; k++) {
            if (!lists[k]) continue;
            for (SceneryObject *o = SceneryFirstObject(lists[k], sizes[k], cr * 8 + cc); o;
                 o = SceneryNextObject(lists[k], sizes[k], o))
                if (SceneryObjectHit(o, region)) {
                    CollisionScratch.sceneryRecord = reinterpret_cast<const uint8_t *>(o);
                    CollisionScratch.sceneryList = lists[k];
                    return COLL_SCENERY;
                }
        }
    }
    return COLL_NONE;
}

// The scenery and ground test.
uint16_t SceneryAndGround(void)
{
    if (s_ctx.obj->altitude >= 0x7FFF00) return COLL_NONE;
    if (const uint16_t code = SceneryObjects()) return code;
    return PlacedObjects();
}

void ContextSet(MOBJ *obj, bool probe)
{
    s_ctx = ScanContext{};
    s_ctx.obj = obj;
    s_ctx.probe = probe;
    s_ctx.category = ObjectCategoryOf(obj);
    s_ctx.type = obj->type;
    s_ctx.previous[0] = GlobalX(obj) - obj->velocity[0] / 256;
    s_ctx.previous[1] = (int64_t)obj->altitude - obj->velocity[1] / 256;
    s_ctx.previous[2] = GlobalZ(obj) - obj->velocity[2] / 256;
    if (!probe) {
        s_ctx.model = ObjectModelSized(obj, &s_ctx.modelBytes);
        if (s_ctx.model)
            s_ctx.hullCount = std::min<int32_t>(ContactEntryCount(s_ctx.model, s_ctx.modelBytes), COLL_HULL_MAX);
    }
}

void HullPartsReset(MOBJ *obj)
{
    const int n = HullCountOf(obj);
    for (int i = 0; i < n; i++) {
        ContactRecord r = ContactRecordGet(obj, i);
        r.flags &= (uint8_t)~CONTACT_KEEP_CLEARANCE;
        r.state = CONTACT_STATE_FAR_ABOVE;
        ContactRecordPut(obj, i, r);
    }
}

// Ships: the first other ship that overlaps this one stops both.
void ShipOverlap(MOBJ *obj)
{
    int32_t radius = 0;
    if (ModelRadiusOf(obj->modelHandle, &radius) != 0) {
        DebugTrap();
        return;
    }
    for (int slot = 0; slot < OBJECT_TABLE_SLOTS; slot++) {
        MOBJ *other = SimObjectSlot(slot);
        if (!other || other == obj || !(other->Flags0 & FLAGS0_ACTIVE) || ObjectCategoryOf(other) != OBJCAT_SHIP) continue;
        int32_t r2 = 0;
        if (ModelRadiusOf(other->modelHandle, &r2) != 0) {
            DebugTrap();
            continue;
        }
        const int64_t dx = EwScaled(GlobalX(other) - GlobalX(obj)) >> 8, dz = (GlobalZ(other) - GlobalZ(obj)) >> 8;
        const int64_t d = ApproxDistance3D((int32_t)std::clamp<int64_t>(dx, INT32_MIN / 2, INT32_MAX / 2), 0,
                                           (int32_t)std::clamp<int64_t>(dz, INT32_MIN / 2, INT32_MAX / 2));
        if (d <= (int64_t)radius + r2 - 128) {
            obj->Flags1 &= (uint8_t)~FLAGS1_FLYING;
            other->Flags1 &= (uint8_t)~FLAGS1_FLYING;
            return;
        }
    }
}

}  // namespace

uint16_t CollisionScanObject(MOBJ *obj, MOBJ **partner)
{
    CollisionScratch = CollisionScratchRec{};
    if (partner) *partner = nullptr;
    if (!obj) return COLL_NONE;
    obj->Flags4 &= (uint8_t)~FLAGS4_DECK_CONTACT;
    if ((obj->Flags1 & FLAGS1_DESTROYED) && obj->ejectionState == 0) {
        if (obj->Flags7 & FLAGS7_DECK_RIDING) {
            MOBJ *carrier = ObjectParent(obj);
            if (partner) *partner = carrier;
            CollisionScratch.partner = carrier;
            return COLL_HULL;
        }
        return ObjectOnGround(obj) ? COLL_GROUND : COLL_OBJECT;
    }
    ContextSet(obj, false);
    if (s_ctx.category != OBJCAT_MISSILE) obj->Flags2 &= (uint8_t)~FLAGS2_HIT_ALERT;
    if (!ModelFromHandle(obj->modelHandle)) return COLL_NONE;
    // The list is this scan's: its filled flag goes with it, or nothing could leave a deck.
    obj->contactBytes = 0;
    obj->Flags4 &= (uint8_t)~FLAGS4_CONTACTS_FILLED;
    if (obj == CollisionFocusObject)
        if (SituationRecord *s = ObjectSituation(obj))
            for (SituationThreat &t : s->threats) t.distance = SITUATION_EMPTY;
    HullPartsReset(obj);
    if (s_ctx.category == OBJCAT_SHIP) {
        ShipOverlap(obj);
        return COLL_NONE;
    }
    uint16_t code = CollisionScanAll();
    if (!code) code = SceneryAndGround();
    const int c = s_ctx.category;
    if (!code && (c == OBJCAT_BOMB || c == OBJCAT_GUIDED_BOMB || c == OBJCAT_PILOT) && obj->heightAboveGround < 0)
        code = COLL_GROUND;
    if (partner) *partner = CollisionScratch.partner;
    return code;
}

int CollisionScanCamera(void)
{
    if (MapViewFlags.mapView) return 0;
    MOBJ *probe = &CollisionCameraObject;
    probe->ownerRef = COLL_PROBE_GROUP;
    probe->Flags0 |= FLAGS0_ACTIVE;
    probe->speed = 1;
    probe->airspeed = 256;
    std::memset(probe->velocity, 0, sizeof probe->velocity);
    std::memset(probe->orientation, 0, sizeof probe->orientation);
    probe->orientation[0] = probe->orientation[4] = probe->orientation[8] = 0x4000;
    CollisionScratch = CollisionScratchRec{};
    ContextSet(probe, true);
    s_ctx.category = -1;
    uint16_t code = CollisionScanAll();
    if (!code) code = SceneryAndGround();
    return code;
}

void ObjectCollisionInit(MOBJ *obj)
{
    if (!obj) return;
    int32_t bytes = 0;
    const uint8_t *model = ObjectModelSized(obj, &bytes);
    if (!model) {
        if (obj->Flags0 & FLAGS0_ACTIVE) DebugTrap();
        return;
    }
    SetupContactPoints(obj);
    HullPartsReset(obj);
}
