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

// Node list: u32 node offsets until -1. A node starts with its opcode word: bit 0x4000 a
// switch (index k in the low bits, then u32 n, then n + 1 node-list offsets), bit 0x8000 a
// sequence (bits 0-14 the offset of a list of node offsets), otherwise one of the opcodes.
enum : uint32_t {
    MODEL_NODE_END = 0xFFFFFFFFu,
    MODEL_NODE_SWITCH = 0x4000,
    MODEL_NODE_SEQUENCE = 0x8000,
    MODEL_OP_NOTHING = 0x00,
    MODEL_OP_LIGHT_STRINGS = 0x04,  // 80-byte light-string records until -1
    MODEL_OP_LIGHTS = 0x08,         // 32-byte light records
    MODEL_OP_LINES = 0x10,          // 12-byte line records, the colour an offset of three floats
    MODEL_OP_LINES_PAL = 0x18,      // 12-byte line records with a palette index
    MODEL_OP_NOTHING_2 = 0x1C,
    MODEL_OP_POLYGON = 0x20,        // one polygon record
    MODEL_OP_POLYGON_LIST = 0x24,   // u32 polygon record offsets until a negative one
    MODEL_OP_SHADOW = 0x2C,         // shadow header
    MODEL_OP_BOX_CORNERS = 0x34,
    MODEL_OP_BOX_SHADOW = 0x38,
    MODEL_OP_TALL_LIGHTS = 0x4C,    // a light list drawn for tall box buildings only
};
enum : int32_t {
    MODEL_LINE_RECORD_BYTES = 12,
    MODEL_LIGHT_RECORD_BYTES = 32,
    MODEL_LIGHT_STRING_BYTES = 80,
    MODEL_PART_KINDS = 70,
    MODEL_NESTING_MAX = 16,         // switch and sequence depth the check and the drawer allow
};

// Light record (opcodes 0x08 and 0x4C): i32 vertex word (vertex number << 4; negative ends
// the list), i32 size (0 or less a point), four f32 colour r, g, b, a, 8 bytes not used.
// Light-string record (opcode 0x04, until a first word of -1): i32 kind (2 = a string), i32
// first and last vertex number, four f32 colour, i32 size when lit; then what the drawer keeps
// (i32 current size, f32 current shade); i32 timer choice (0 timer A), i32 lit and dark times
// in milliseconds (dark 0 = steady). The drawer writes the current size and shade and the
// header's timer deadlines and lit bits.
enum : int32_t {
    MODEL_LIGHT_VERTEX = 0,
    MODEL_LIGHT_SIZE = 4,
    MODEL_LIGHT_COLOUR = 8,
    MODEL_STRING_KIND = 0,
    MODEL_STRING_FIRST = 4,
    MODEL_STRING_LAST = 8,
    MODEL_STRING_COLOUR = 12,
    MODEL_STRING_SIZE = 28,
    MODEL_STRING_CURRENT_SIZE = 32,
    MODEL_STRING_SHADE = 40,
    MODEL_STRING_TIMER = 44,
    MODEL_STRING_LIT_MS = 48,
    MODEL_STRING_DARK_MS = 52,
    MODEL_STRING_KIND_LIGHTS = 2,
};
enum : uint32_t { MODEL_FLAG_TIMER_A_LIT = 0x08, MODEL_FLAG_TIMER_B_LIT = 0x10 };

// Contact list (header word 0x44): 16-byte entries until one whose first word is negative, at
// most 16. It is also the model's part table (entry i belongs to the object's model point i)
// and its hull. Word 0 the vertex word of the point in the vertex block of LOD-table-A level 0;
// word 1 the flags: the low 20 bits the vertex word of a second point, bit 0x4000000 the entry
// carries a direction, and the kind bits; then the direction as three i16 (computed from the
// two points and stored when all three are 0), one i16 not read.
enum : int32_t {
    MODEL_CONTACT_BYTES = 16,
    MODEL_CONTACT_FLAGS = 4,
    MODEL_CONTACT_DIRECTION = 8,
    MODEL_CONTACTS_MAX = 16,
};
enum : uint32_t {
    MODEL_CONTACT_BODY = 0x80000000u,      // a body point: its ground strike is a crash
    MODEL_CONTACT_WHEEL = 0x40000000u,     // a wheel or deck contact point of the contact plane
    MODEL_CONTACT_HOOK = 0x10000000u,      // the tail hook's point
    MODEL_CONTACT_HAS_DIRECTION = 0x4000000u,
    MODEL_CONTACT_SECOND = 0xFFFFFu,
};
// Collision and solid face lists (header words 0x48 and 0x4C): 8-byte entries {u32 face record
// offset, u32 flags} until an offset of -1; the faces are faces of LOD-table-A level 0.
enum : int32_t { MODEL_COLLISION_BYTES = 8 };
enum : uint32_t {
    MODEL_COLLISION_CONTACT = 0x02,
    MODEL_COLLISION_DECK = 0x04,
    MODEL_COLLISION_WIRE_1 = 0x08,         // arresting wires 1 to 4: 0x08, 0x10, 0x20, 0x40
};
enum : int32_t { MODEL_HIT_LIMIT_NONE = -1 };  // header word 0x50: indestructible

// Part record: 32 bytes, processed from the last to the first.
enum : int32_t {
    MODEL_PART_BYTES = 32,
    MODEL_PART_KIND = 0x00,         // u16: the part state it follows (0 .. 69)
    MODEL_PART_REFS = 0x04,         // u32: its vertex-reference list, from the first part record
    MODEL_PART_MOTION = 0x08,       // u16: 1 rotate, 2 translate, 3 scale
    MODEL_PART_AXIS = 0x0A,         // u8: 1 x, 2 y, other z
    MODEL_PART_PIVOT = 0x1A,        // three i16
    MODEL_PART_REF_BYTES = 8,       // u32 rest-pose source offset, u32 target (bit 31: from the rest pose)
};
enum : uint32_t { MODEL_PART_FROM_REST = 0x80000000u };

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
// Face kinds and the face flags the drawer reads.
enum : uint32_t {
    MODEL_FACE_ALWAYS_FRONT = 0x03,    // either bit: no facing test
    MODEL_FACE_FRONT_UNTESTED = 0x10,
    MODEL_FACE_TWO_SIDED = 0x20,
    MODEL_FACE_SUN_LIT = 0x40,         // vertex colours from the face colour, lit by the sun
    MODEL_FACE_DYNAMIC_LIT = 0x80,
    MODEL_FACE_WHITE_BASE = 0x100,
    MODEL_FACE_TEXTURED = 0x140,       // a texture on a white base, lit by the sun
    MODEL_FACE_BACK_TEXTURED = 0x2000,
    MODEL_FACE_NORMAL_EVERY_DRAW = 0x20000,
    MODEL_FACE_LIT_UP = 0x8000000,     // lit as if its normal pointed straight up
    MODEL_FACE_GLASS = 0x400C0,
    MODEL_FACE_AFTERBURNER = 0x1000100,
    MODEL_FACE_NOZZLE = 0x2000100,
    MODEL_FACE_FRONT_KIND = 0x030501C0,
    MODEL_FACE_BACK_KIND = 0x01043800,
};
enum : uint16_t { MODEL_DETAIL_INSIDE_HIDDEN = 0x02 | 0x20 };
// The type-code bit of objects whose faces are lit as if facing up.
enum : uint32_t { MODEL_TYPE_LIT_UP = 0x400000 };

// Writes the rear extent (the smallest z of the first level's vertices whose y is below 100)
// into the header of a model of `size` bytes just loaded for the type code. 0.
int ModelExtentCompute(uint8_t *model, int32_t size, uint32_t typeCode);
// Checks a model block of `size` bytes once, where it is loaded, so that the drawer can read it
// in place: the header, the LOD tables with their end, every node list, vertex block, rest
// pose, part, reference, polygon, line and light offset inside the block; vertex words inside
// their level's vertex block, face vertex counts 3 to 20, part kinds 0 to 69, switch and
// sequence nesting bounded; no field the drawer writes (the rear extent, face normals and
// flags, posed vertices) over a field it follows, so the block stays sound once drawn. 0 when
// the block is sound, else the byte offset of the first bad word (the header word that leads
// to it when the fault is a missing table).
int32_t ModelBlockCheck(const uint8_t *model, int32_t size);

// The unit normal (length 0x4000) of a polygon record from its first three vertices in the
// vertex block (the i16 count, then the vertices); straight up for a degenerate polygon.
void ModelPolygonNormal(const uint8_t *polygon, const uint8_t *vertexBlock, int16_t out[3]);

// ---- What the per-object draw hands on ---------------------------------------------------
struct SceneDrawItem;

// The type code of the box buildings, whose two built-in models slot 2 of the model slots
// holds (render/modelslot.h).
enum : uint32_t { MODEL_TYPE_BOX_BUILDING = 2 };
// Built-in box-building model of variant 0 or 1 (model kind 2, scale byte 4; variant 0 with
// float texture coordinates and the tall building's roof lights, variant 1 with a plain roof at
// each level); null for any other variant. Its size in bytes (0 for another variant).
uint8_t *ModelBuiltinBox(int variant);
int32_t ModelBuiltinBoxSize(int variant);
// The geometry handler of a built-in kind (type code below 7; only the box building has one):
// the eight corners from the item's footprint words and height, the extents and the
// tall-building flag (height >> scale of 215 or more). A box item with a model that is not a
// built-in box model counts an internal error and changes nothing.
void ModelTypeDispatch(const SceneDrawItem *item, uint8_t *model);
// The texture handler (skipped in table mode 1: the wall and roof textures of the item's style
// and the walls' coordinates by storey and bay, floats for variant 0, texels for variant 1),
// then the geometry handler.
void ModelTypeSetup(const SceneDrawItem *item, uint8_t *model);
// The four wall normals of the item's variant from its wall normal (nx, nz): (-nx, -nz),
// (nz, -nx), (nx, nz), (-nz, nx).
void ModelBoxWallNormals(const SceneDrawItem *item);
// A box building item's header vertices 4 to 7 (corner 5 of its box and the neighbours 4, 6
// and 7, from its footprint words and height) and their count, which the transform reads.
void ModelBoxHeaderVertices(SceneDrawItem *item);
// The roof normals of the built-in box models, straight up; once at scene start-up.
void ModelBuiltinNormalsInit(void);
// The box-building style stepped by delta through the 11 styles: 0 from 11 on, 10 below 0.
int32_t BoxStyleStep(int32_t style, int32_t delta);
// Rewrites the moving parts' vertices of a level (its 32-byte LOD entry of the current model,
// g_modelDraw.model) from the part states: the drawn object's part records, or the static
// part-state table for a static object.
void ModelPartAnimate(const uint8_t *lodEntry);
// Runs a node list of the current model (render/models.h, g_modelDraw) over its transformed
// vertices: switches, sequences, polygons (to the face drawer), lines, lights, box corners and
// shadows. An opcode without a handler counts an internal error and ends its list.
void ModelMeshDraw(const uint8_t *nodeList);
