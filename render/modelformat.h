// Model format: the byte layout of a model block as the model library loads it and the
// drawer reads it in place (every reference inside is a byte offset from the block's start,
// all words little-endian), the model services the library calls after a load, and what the
// per-object draw hands to the display list: the built-in box-building models, their set-up
// from the drawn item, the part animation of a level and the node-list interpreter. The
// layout constants are inline so that the sample-world builder writes models with them.
#pragma once
#include <cstdint>

// Header words.
enum : int32_t {
    MODEL_HDR_KIND = 0x00,          // 2 = box building, other values ordinary
    MODEL_HDR_FLAGS = 0x04,         // bit 31: polygon texture coordinates are floats
    MODEL_HDR_TIMER_A = 0x08,
    MODEL_HDR_LOD_A = 0x0C,         // offset of LOD table A
    MODEL_HDR_LOD_B = 0x10,         // offset of LOD table B
    MODEL_HDR_SCALE = 0x14,         // low byte s: a model unit is 2^(8 - s) world units
    MODEL_HDR_TIMER_B = 0x1C,
    MODEL_HDR_CONTROL = 0x20,       // offset of the control data, 0 = none
    MODEL_HDR_ACROSS = 0x2C,        // half extent in x, >> s, plus 64
    MODEL_HDR_HEIGHT = 0x30,        // height in y, >> s, plus 64
    MODEL_HDR_ALONG = 0x34,         // half extent in z, >> s, plus 64
    MODEL_HDR_RADIUS = 0x38,        // the largest of the three
    MODEL_HDR_REAR = 0x40,          // rear extent, written at load time
    MODEL_HDR_CONTACTS = 0x44,      // offsets of the tables placed after the header words;
    MODEL_HDR_COLLISION = 0x48,     // 0 = none
    MODEL_HDR_SOLID = 0x4C,
    MODEL_HDR_HIT_LIMIT = 0x50,
    MODEL_HDR_BYTES = 0x60,         // the header as the writers lay it out
};
enum : uint32_t { MODEL_FLAG_FLOAT_UV = 0x80000000u, MODEL_EXTENT_BIAS = 64 };
enum : uint32_t { MODEL_KIND_BOX = 2 };  // header word 0: the vertices come from the drawn item

// LOD table: 32-byte entries in increasing distance. Distance -1 ends the table; any other
// negative distance (0x80000000) is a last level used at every distance.
enum : int32_t {
    MODEL_LOD_BYTES = 32,
    MODEL_LOD_DISTANCE = 0x00,
    MODEL_LOD_FLAGS = 0x04,
    MODEL_LOD_NODES = 0x08,         // offset of the level's node list
    MODEL_LOD_VERTICES = 0x0C,      // offset of its vertex block
    MODEL_LOD_REST_POSE = 0x10,     // offset of its rest-pose vertices, 0 = none
    MODEL_LOD_PARTS = 0x14,         // offset of the first part record, 0 = no moving parts
    MODEL_LOD_PARTS_END = 0x18,
    MODEL_LOD_END = -1,
};
enum : uint32_t { MODEL_LOD_EVERY_DISTANCE = 0x80000000u };
// Level flags: the model vertex transforms do not reject the model by its first vertex.
enum : uint32_t { MODEL_LEVEL_NO_REJECT = 0x4000 };

// Vertex block: an i16 count, then 16-byte vertices (i16 flags, x, y, z, normal x, y, z in
// 2.14, one i16 not read); a vertex is named by its byte offset from the first, 16 x index.
enum : int32_t { MODEL_VERTEX_BYTES = 16, MODEL_VERTEX_SHIFT = 4, MODEL_NORMAL_ONE = 0x4000 };
enum : uint16_t { MODEL_VERTEX_FACE_NORMAL = 0x8000 };

// Node list: u32 node offsets until -1. Node opcodes the writers use.
enum : uint32_t {
    MODEL_NODE_END = 0xFFFFFFFFu,
    MODEL_OP_POLYGON = 0x20,        // one polygon record
    MODEL_OP_POLYGON_LIST = 0x24,   // u32 polygon record offsets until a negative one
};

// Polygon (face) record: 52 bytes, then the u32 vertex words (vertex number << 4), then the
// front texture coordinates (two 32-bit values a vertex), then the back ones for back kinds
// with flag 0x2000.
enum : int32_t {
    MODEL_FACE_NORMAL = 4,          // three i16, 2.14
    MODEL_FACE_DETAIL = 10,         // u16
    MODEL_FACE_FLAGS = 12,          // u32: the face kind
    MODEL_FACE_COLOUR = 24,         // front r, g, b (value / 256)
    MODEL_FACE_BACK_COLOUR = 27,
    MODEL_FACE_TEXTURE = 34,        // u16 front texture number (objects library)
    MODEL_FACE_BACK_TEXTURE = 36,
    MODEL_FACE_COUNT = 50,          // u16 vertex count, 3 to 20
    MODEL_FACE_VERTICES = 52,
    MODEL_FACE_MAX_VERTICES = 20,
};
// Face kinds.
enum : uint32_t {
    MODEL_FACE_SUN_LIT = 0x40,      // vertex colours from the face colour, lit by the sun
    MODEL_FACE_TEXTURED = 0x140,    // a texture on a white base, lit by the sun
};

// Writes the rear extent (the smallest z of the first level's vertices whose y is below 100)
// into the header of a model of `size` bytes just loaded for the type code. 0.
int ModelExtentCompute(uint8_t *model, int32_t size, uint32_t typeCode);

// ---- What the per-object draw hands on ---------------------------------------------------
struct SceneDrawItem;

// The type code of the box buildings, whose two built-in models slot 2 of the model slots
// holds (render/modelslot.h).
enum : uint32_t { MODEL_TYPE_BOX_BUILDING = 2 };
// Built-in box-building model of variant 0 or 1 (model kind 2, scale byte 4; variant 0 with
// float texture coordinates); null for any other variant. Not built yet: each level's node
// list is empty and its eight corners stay at the origin.
uint8_t *ModelBuiltinBox(int variant);
// Writes the box building's texturing and geometry from the item into one of the built-in box
// models. Not built yet: the model is left as it is.
void ModelTypeSetup(const SceneDrawItem *item, uint8_t *model);
// Rewrites the moving parts' vertices of a level (its 32-byte LOD entry) from the part states.
// Not built yet: no part moves.
void ModelPartAnimate(const uint8_t *lodEntry);
// Runs a node list of the current model (render/models.h, g_modelDraw) over its transformed
// vertices. Not built yet: nothing is drawn.
void ModelMeshDraw(const uint8_t *nodeList);
