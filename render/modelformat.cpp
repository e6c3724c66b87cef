// Model services the model library and the per-object draw call. Not built yet: the rear
// extent is left as the model holds it, the built-in box-building models have empty levels,
// and the box set-up, the part animation and the node lists do nothing.
#include "render/modelformat.h"

#include <initializer_list>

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

}  // namespace

int ModelExtentCompute(uint8_t *, int32_t, uint32_t) { return 0; }

uint8_t *ModelBuiltinBox(int variant) { return variant == 0 || variant == 1 ? s_boxes[variant].bytes : nullptr; }

void ModelTypeSetup(const SceneDrawItem *, uint8_t *) {}

void ModelPartAnimate(const uint8_t *) {}

void ModelMeshDraw(const uint8_t *) {}
