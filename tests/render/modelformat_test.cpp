// The model block check on broken blocks, the display list (an opcode without a handler ends
// its list, a switch takes its largest choice), the part animation by motion and source, the
// polygon normal, and the face drawer: the kind table, translucent faces drawn at once in the
// world-fixed mode, the per-frame vertex lighting cache and the exhaust shadings.
#include "render/modelformat.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/debuglog.h"
#include "gfx/texslot.h"
#include "render/lighting.h"
#include "render/modelface.h"
#include "render/models.h"
#include "render/workvert.h"
#include "sim/mobj.h"
#include "sim/simscene.h"
#include "tests/render/poly_recorder.h"

namespace {

// Tests lay out small model blocks in memory, word by word and low byte first, and hand them to
// the block check, the display list runner, the part animator or the face drawer. Links inside a
// block are byte offsets from its start, so a test can bend one word and watch the result. The
// drawing tests share global state: they fill the camera vertices and part states, draw, and read
// back what the recorder or the translucent queue holds. Later tests walk the sample world's
// models and the built-in boxes by the same offsets, so a block has to pass the check before it is
// followed.
uint32_t Rd32(const uint8_t *p) { return (uint32_t)p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
// The cast to int16_t brings the sign back: bytes 9F FF read as -97, as a posed vertex coordinate
// needs.
int16_t Rd16(const uint8_t *p) { return (int16_t)(p[0] | p[1] << 8); }

// A model laid out word by word: a 0x60-byte header, then whatever the test appends.
struct Block {
    // The vector may move when it grows, so the writers hand out offsets and not pointers. Take a
    // pointer into it only after the last append.
    std::vector<uint8_t> b = std::vector<uint8_t>(MODEL_HDR_BYTES, 0);
    uint32_t At() const { return (uint32_t)b.size(); }
    // Appends low byte first and returns the offset where the word begins, so a call can be used
    // directly as the value of a link to what it has just written.
    uint32_t W32(uint32_t v)
    {
        uint32_t at = At();
        for (int i = 0; i < 4; i++) b.push_back((uint8_t)(v >> (8 * i)));
        return at;
    }
    uint32_t W16(int32_t v)
    {
        uint32_t at = At();
        b.push_back((uint8_t)v);
        b.push_back((uint8_t)(v >> 8));
        return at;
    }
    // Overwrites in place and does not grow the block: the four bytes at `at` must already exist.
    void Set32(uint32_t at, uint32_t v)
    {
        for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
    }
    void Set16(uint32_t at, int32_t v)
    {
        b[at] = (uint8_t)v;
        b[at + 1] = (uint8_t)(v >> 8);
    }
    // A vertex block of the given positions (normals (0, 0, 0x4000)).
    uint32_t Vertices(const std::vector<std::array<int16_t, 3>> &p)
    {
        // A 16-bit count, then 16 bytes a vertex: an unused word, x, y, z at +2, +4, +6, another
        // word of the normal from +8 to +12, and a last zero word. Three vertices take 2 + 48 = 50
        // bytes.
        uint32_t at = W16((int32_t)p.size());
        for (const auto &v : p) {
            W16(0), W16(v[0]), W16(v[1]), W16(v[2]), W16(0), W16(0), W16(0x4000), W16(0);
        }
        while (b.size() & 3) b.push_back(0);
        return at;
    }
    // A face record: flags, colour, texture, the vertex numbers and float coordinates.
    uint32_t Face(uint32_t flags, std::vector<int> verts, uint8_t r = 200, uint16_t texture = 0)
    {
        uint32_t at = At();
        // The fixed part is added as zeros first, so that the Set calls below have bytes to write
        // to and the fields they leave out, such as the normal, read as 0.
        b.resize(b.size() + MODEL_FACE_VERTICES, 0);
        Set32(at + MODEL_FACE_FLAGS, flags);
        // Only the red byte varies between faces; the drawing tests use it to tell which face was
        // drawn.
        b[at + MODEL_FACE_COLOUR] = r;
        b[at + MODEL_FACE_COLOUR + 1] = 100;
        b[at + MODEL_FACE_COLOUR + 2] = 50;
        Set16(at + MODEL_FACE_TEXTURE, texture);
        Set16(at + MODEL_FACE_COUNT, (int32_t)verts.size());
        // The vertex number sits above the low four bits: vertex 2 is stored as 0x20. These words
        // come first for the whole face, the coordinate pairs after them, which makes 12 bytes a
        // vertex in total.
        for (int v : verts) W32((uint32_t)v << 4);
        for (size_t i = 0; i < verts.size(); i++) {
            float uv[2] = {(float)i, 0.5f};
            uint32_t u, w;
            // The float's bits are copied into an integer so that W32 can append them unchanged; a
            // plain conversion would turn 0.5 into 0.
            std::memcpy(&u, &uv[0], 4);
            std::memcpy(&w, &uv[1], 4);
            W32(u), W32(w);
        }
        return at;
    }
};

// A sound block: one level at every distance over a triangle (vertices 0 to 2), the node list
// of one polygon list of one face; the offsets a test breaks are kept.
struct Sample {
    Block k;
    uint32_t lod, vertices, nodes, node, face;
    Sample()
    {
        k.Set32(MODEL_HDR_SCALE, 8);
        lod = k.At();
        // Both level tables are the same one, so a break in an entry is met through either header
        // word.
        k.Set32(MODEL_HDR_LOD_A, lod);
        k.Set32(MODEL_HDR_LOD_B, lod);
        // Room for two entries: the one level and, behind it, an entry whose first word 0xFFFFFFFF
        // ends the table.
        k.b.resize(k.b.size() + 2 * MODEL_LOD_BYTES, 0);
        k.Set32(lod, MODEL_LOD_EVERY_DISTANCE);
        k.Set32(lod + MODEL_LOD_BYTES, 0xFFFFFFFFu);
        vertices = k.Vertices({{{0, 0, 0}}, {{0, 100, 0}}, {{100, 0, 0}}});
        k.Set32(lod + MODEL_LOD_VERTICES, vertices);
        face = k.Face(0x01, {0, 1, 2});
        // A polygon list node is its opcode, then face offsets, then 0xFFFFFFFF. The level does
        // not point to it directly: it points to a list of node offsets closed by MODEL_NODE_END.
        node = k.W32(MODEL_OP_POLYGON_LIST);
        k.W32(face);
        k.W32(0xFFFFFFFFu);
        nodes = k.W32(node);
        k.W32(MODEL_NODE_END);
        k.Set32(lod + MODEL_LOD_NODES, nodes);
    }
};

TEST(ModelBlockCheck, BrokenBlocksAreFoundAtTheirFirstBadOffset)
{
    // The unbroken block has to pass first, or the refusals below would say nothing about the
    // breaks. The two temporaries are built alike, so the size of one fits the data of the other.
    ASSERT_EQ(ModelBlockCheck(Sample().k.b.data(), (int32_t)Sample().k.b.size()), 0);
    struct Case {
        const char *name;
        // A plain function pointer: the lambdas capture nothing and reach the block only through
        // the Sample they are given.
        void (*breakIt)(Sample &s);
    } cases[] = {
        {"a node list past the end", [](Sample &s) { s.k.Set32(s.lod + MODEL_LOD_NODES, (uint32_t)s.k.b.size()); }},
        {"a face of 21 vertices", [](Sample &s) { s.k.Set16(s.face + MODEL_FACE_COUNT, 21); }},
        {"a face of 2 vertices", [](Sample &s) { s.k.Set16(s.face + MODEL_FACE_COUNT, 2); }},
        {"a vertex word past its block", [](Sample &s) { s.k.Set32(s.face + MODEL_FACE_VERTICES + 4, 3 << 4); }},
        {"part kind 70",
         [](Sample &s) {
             // The reference offset counts from the part record, so MODEL_PART_BYTES places the
             // references directly behind it. Their list is ended at once by -1, which leaves the
             // kind as the thing to refuse.
             uint32_t parts = s.k.At();
             s.k.W16(70), s.k.W16(0), s.k.W32(MODEL_PART_BYTES);
             s.k.b.resize(parts + MODEL_PART_BYTES, 0);
             s.k.W16(-1), s.k.W16(0);
             s.k.Set32(s.lod + MODEL_LOD_PARTS, parts);
             s.k.Set32(s.lod + MODEL_LOD_PARTS_END, parts + MODEL_PART_BYTES);
         }},
        {"a switch list that contains itself",
         [](Sample &s) {
             // The word after the opcode is the highest choice number, so 0 means one choice. That
             // choice is the list about to be written, four bytes behind the next word, and the
             // list's first node is the switch itself: following it would never come to an end.
             uint32_t sw = s.k.W32(MODEL_NODE_SWITCH | 3);
             s.k.W32(0);
             uint32_t list = s.k.At() + 4;
             s.k.W32(list);
             s.k.W32(sw);
             s.k.W32(MODEL_NODE_END);
             s.k.Set32(s.lod + MODEL_LOD_NODES, list);
         }},
        {"a LOD table without its end",
         [](Sample &s) {
             // Neither entry is an end mark, and the resize cuts the block right behind the
             // second, so a scan for the end runs out of bytes. The vertices, face and nodes laid
             // out after the table are cut off too.
             s.k.Set32(s.lod, 100);
             s.k.Set32(s.lod + MODEL_LOD_BYTES, 200);
             s.k.b.resize(s.lod + 2 * MODEL_LOD_BYTES);
         }},
        {"a contact list past the end", [](Sample &s) { s.k.Set32(MODEL_HDR_CONTACTS, 0x7FFFFFF0u); }},
        {"a contact list without its end",
         [](Sample &s) {
             // The argument is evaluated before Set32 runs, so W32 appends the record's first word
             // and the header receives its offset. A contact is four words; the block stops after
             // one, where the next contact or the 0xFFFFFFFF mark would be read.
             s.k.Set32(MODEL_HDR_CONTACTS, s.k.W32(1 << 4));
             s.k.W32(0), s.k.W32(0), s.k.W32(0);
         }},
        {"a contact point past level 0's vertices",
         [](Sample &s) {
             // Vertex 3 of a block holding 0 to 2. The list is properly ended, so the vertex
             // number is the only thing wrong with it.
             s.k.Set32(MODEL_HDR_CONTACTS, s.k.W32(3 << 4));
             s.k.W32(MODEL_CONTACT_WHEEL), s.k.W32(0), s.k.W32(0), s.k.W32(0xFFFFFFFFu);
         }},
        {"a contact's second point past level 0's vertices",
         [](Sample &s) {
             s.k.Set32(MODEL_HDR_CONTACTS, s.k.W32(1 << 4));
             // The second word packs flags with a second vertex number above its low four bits;
             // the shift binds tighter than the or, so this is 9 << 4. The first point, vertex 1,
             // exists.
             s.k.W32(MODEL_CONTACT_HOOK | MODEL_CONTACT_HAS_DIRECTION | 9 << 4), s.k.W32(0), s.k.W32(0), s.k.W32(0xFFFFFFFFu);
         }},
        {"seventeen contacts",
         [](Sample &s) {
             s.k.Set32(MODEL_HDR_CONTACTS, s.k.At());
             // Each record names an existing vertex and the list is ended, which leaves the number
             // of contacts to be refused.
             for (int i = 0; i < 17; i++) s.k.W32(1 << 4), s.k.W32(MODEL_CONTACT_BODY), s.k.W32(0), s.k.W32(0);
             s.k.W32(0xFFFFFFFFu);
         }},
        {"a collision face of 21 vertices",
         [](Sample &s) {
             s.k.Set16(s.face + MODEL_FACE_COUNT, 21);
             s.k.Set32(s.node + 4, 0xFFFFFFFFu);  // the face is not drawn, only listed
             // The collision list is pairs of a face offset and a kind, ended by a pair that
             // starts with 0xFFFFFFFF. With the polygon list emptied above, the bad face can be
             // found only through this list.
             s.k.Set32(MODEL_HDR_COLLISION, s.k.W32(s.face));
             s.k.W32(MODEL_COLLISION_DECK), s.k.W32(0xFFFFFFFFu), s.k.W32(0);
         }},
        {"a vertex block of a negative count", [](Sample &s) { s.k.Set16(s.vertices, -256); }},
        {"a node list shared with a level of fewer vertices",
         [](Sample &s) {
             // The entry that held the end mark becomes a second level. The shared nodes draw a
             // face with vertex 2, which fits the first level's three vertices but not the
             // second's two, so a list has to be checked again for each level that uses it.
             s.k.Set32(s.lod, 100);
             uint32_t few = s.k.Vertices({{{0, 0, 0}}, {{0, 100, 0}}});
             s.k.Set32(s.lod + MODEL_LOD_BYTES, MODEL_LOD_EVERY_DISTANCE);
             s.k.Set32(s.lod + MODEL_LOD_BYTES + MODEL_LOD_NODES, s.nodes);
             s.k.Set32(s.lod + MODEL_LOD_BYTES + MODEL_LOD_VERTICES, few);
         }},
        // Fields the drawer writes (the rear extent, a face normal, posed vertices) laid over
        // fields it follows: the offsets checked would change once it has drawn.
        {"a LOD end mark on the rear-extent word",
         [](Sample &s) {
             // The table starts one entry before the rear-extent word, so the first word of its
             // second entry is that header word. Read as it stands the table ends properly; once
             // the drawer stores a rear extent there, the end mark is gone.
             const uint32_t table = (uint32_t)MODEL_HDR_REAR - (uint32_t)MODEL_LOD_BYTES;
             s.k.Set32(MODEL_HDR_LOD_A, table);
             s.k.Set32(table, 100);
             s.k.Set32(table + MODEL_LOD_NODES, s.nodes);
             s.k.Set32(table + MODEL_LOD_VERTICES, s.vertices);
             s.k.Set32(MODEL_HDR_REAR, 0xFFFFFFFFu);
         }},
        {"a node list under a face normal",
         [](Sample &s) {
             // The normal is three 16-bit words, six bytes. The node offset fills the first four
             // and the end mark begins in the last two, so storing a normal would change both.
             s.k.Set32(s.face + MODEL_FACE_NORMAL, s.node);
             s.k.Set32(s.face + MODEL_FACE_NORMAL + 4, MODEL_NODE_END);
             s.k.Set32(s.lod + MODEL_LOD_NODES, s.face + MODEL_FACE_NORMAL);
         }},
        {"a node list under a posed vertex",
         [](Sample &s) {
             // Start of vertex 2's record: past the 16-bit count and two whole vertices. The node
             // offset lies over its y and z and the end mark over its normal, all of which posing
             // the vertex rewrites.
             const uint32_t v2 = s.vertices + 2 + 2 * MODEL_VERTEX_BYTES;
             s.k.Set32(v2 + 4, s.node);
             s.k.Set32(v2 + 8, MODEL_NODE_END);
             s.k.Set32(s.lod + MODEL_LOD_NODES, v2 + 4);
             uint32_t parts = s.k.W16(0);
             s.k.W16(0), s.k.W32(MODEL_PART_BYTES), s.k.W16(2);
             s.k.b.resize(parts + MODEL_PART_BYTES, 0);
             // One reference, to vertex 2, is what makes the part move the vertex that hides the
             // list. Without it the same bytes would not be written by the animation.
             s.k.W32(0), s.k.W32(2 << 4), s.k.W16(-1), s.k.W16(0);
             s.k.Set32(s.lod + MODEL_LOD_PARTS, parts);
             s.k.Set32(s.lod + MODEL_LOD_PARTS_END, parts + MODEL_PART_BYTES);
         }},
    };
    for (const Case &c : cases) {
        // A fresh block for each case keeps one break from reaching the next.
        Sample s;
        c.breakIt(s);
        std::vector<uint8_t> bytes = s.k.b;
        EXPECT_NE(ModelBlockCheck(bytes.data(), (int32_t)bytes.size()), 0) << c.name;
    }
    // Twenty bytes too short for the header, so even reading the header's later words would leave
    // the block. The zero size and the null pointer must be refused before anything is read.
    std::vector<uint8_t> header(MODEL_HDR_BYTES - 20, 0);
    EXPECT_NE(ModelBlockCheck(header.data(), (int32_t)header.size()), 0) << "a block shorter than the header";
    EXPECT_NE(ModelBlockCheck(header.data(), 0), 0) << "an empty block";
    EXPECT_NE(ModelBlockCheck(nullptr, 0), 0) << "no block";
}

// The tables the block check lets the drawer and other readers write: a block with a light
// string, lights, a contact list, a deck face list and control data is sound, and the drawer's
// own writes (the string's size and shade, the header's timers and lit bits, a contact's
// direction) leave it sound.
TEST(ModelBlockCheck, TheWrittenTablesStaySound)
{
    Sample s;
    Block &k = s.k;
    const uint32_t strings = k.W32(MODEL_OP_LIGHT_STRINGS);
    const uint32_t record = k.At();
    k.b.resize(k.b.size() + MODEL_LIGHT_STRING_BYTES, 0);
    k.Set32(record + MODEL_STRING_KIND, MODEL_STRING_KIND_LIGHTS);
    // The string names its vertices as plain numbers, 1 to 2, unlike the shifted vertex words of
    // faces, lights and contacts.
    k.Set32(record + MODEL_STRING_FIRST, 1);
    k.Set32(record + MODEL_STRING_LAST, 2);
    k.W32(0xFFFFFFFFu);
    const uint32_t lights = k.W32(MODEL_OP_LIGHTS);
    k.W32(2 << 4), k.W32(3);
    // The two words just written count towards the record, so 8 bytes fewer are filled with zeros.
    k.b.resize(k.b.size() + MODEL_LIGHT_RECORD_BYTES - 8, 0);
    k.W32(0xFFFFFFFFu);
    // A new node list takes the place of the sample's own, so that the check reaches the light
    // nodes as well as the polygon list.
    const uint32_t nodes = k.W32(s.node);
    k.W32(strings), k.W32(lights), k.W32(MODEL_NODE_END);
    k.Set32(s.lod + MODEL_LOD_NODES, nodes);
    const uint32_t contacts = k.W32(1 << 4);
    k.W32(MODEL_CONTACT_HOOK | MODEL_CONTACT_HAS_DIRECTION | 2 << 4), k.W32(0), k.W32(0), k.W32(0xFFFFFFFFu);
    k.Set32(MODEL_HDR_CONTACTS, contacts);
    k.Set32(MODEL_HDR_COLLISION, k.W32(s.face));
    k.W32(MODEL_COLLISION_DECK), k.W32(0xFFFFFFFFu), k.W32(0);
    k.Set32(MODEL_HDR_CONTROL, k.W32(1));
    k.Set32(MODEL_HDR_HIT_LIMIT, (uint32_t)MODEL_HIT_LIMIT_NONE);
    // This has to stop the test when it fails: the second check means something only for a block
    // that was sound before the writes.
    ASSERT_EQ(ModelBlockCheck(k.b.data(), (int32_t)k.b.size()), 0);
    k.Set32(record + MODEL_STRING_CURRENT_SIZE, 4);
    // The bits of the float 1.0.
    k.Set32(record + MODEL_STRING_SHADE, 0x3F800000u);
    k.Set32(MODEL_HDR_FLAGS, MODEL_FLAG_TIMER_A_LIT | MODEL_FLAG_TIMER_B_LIT);
    k.Set32(MODEL_HDR_TIMER_A, 123456), k.Set32(MODEL_HDR_TIMER_B, 654321);
    k.Set16(contacts + MODEL_CONTACT_DIRECTION, 0x4000);
    EXPECT_EQ(ModelBlockCheck(k.b.data(), (int32_t)k.b.size()), 0);
}

// The display list and the face drawer over a model whose camera vertices the test sets.
class ModelDisplayList : public ::testing::Test {
protected:
    polyrec::Recorder rec;
    ModelDrawContextRec savedDraw = g_modelDraw;
    FaceDrawStateRec savedFace = g_faceDraw;
    uint32_t savedStates[STATIC_PART_KINDS];
    void SetUp() override
    {
        // The part states, the draw context and the face state are globals shared with the other
        // tests, so they are kept here and put back in TearDown.
        std::memcpy(savedStates, StaticPartStates, sizeof savedStates);
        std::memset(StaticPartStates, 0, sizeof savedStates);
        g_modelDraw = ModelDrawContextRec{};
        g_faceDraw = FaceDrawStateRec{0, 0, 1, 1, nullptr};
        LightLevel = 1.0f;
        g_lightPipe.farFade = 0.75f;
        g_lightPipe.hazeAmount = 0.125f;
        // Vertices 0 to 7 in front of the eye, wound towards it in threes.
        for (int i = 0; i < 8; i++) {
            CamVertex &c = g_camVertices[i];
            c = CamVertex{};
            // Numbers 0, 1, 2 lie at (0, 0), (0, 10), (10, 0), and 3 to 5 repeat them. A face
            // listing {0, 1, 2} therefore shows its front, and {0, 2, 1} its back.
            const float x = (float)(i % 3 == 2 ? 10 : 0), y = (float)(i % 3 == 1 ? 10 : 0);
            c.z = 320.0f;
            c.w = c.z * g_viewParams.depthConstant;
            // Scaled by w so that dividing by w gives the 0 or 10 back.
            c.x = x * c.w;
            c.y = y * c.w;
            // Marks the vertex as not yet lit; without it a face would take over lighting left
            // from an earlier draw.
            c.marker = CAM_VERTEX_UNLIT;
        }
    }
    void TearDown() override
    {
        g_modelDraw = savedDraw;
        g_faceDraw = savedFace;
        std::memcpy(StaticPartStates, savedStates, sizeof savedStates);
    }
    void Use(std::vector<uint8_t> &model, uint32_t vertexBlock)
    {
        // These pointers go into the vector's storage, so call this after the last append to the
        // block and again for each new block. The floatUv flag matches the float coordinates that
        // Block::Face writes.
        g_modelDraw.model = model.data();
        g_modelDraw.vertexBlock = model.data() + vertexBlock;
        g_modelDraw.floatUv = 1;
    }
    // The red bytes of the faces drawn, in order.
    static std::string Reds()
    {
        std::string s;
        // Colours are recorded as fractions of 256, and the half rounds the product to the nearest
        // byte: 11 / 256 comes back as 11. A space follows each number, the last one included.
        for (const polyrec::Drawn &d : polyrec::drawn) s += std::to_string((int)(d.colour[0] * 256.0f + 0.5f)) + " ";
        return s;
    }
};

TEST_F(ModelDisplayList, AnOpcodeWithoutAHandlerEndsItsListAndASwitchTakesItsLargestChoice)
{
    Block k;
    uint32_t vb = k.Vertices({{{0, 0, 0}}, {{0, 1, 0}}, {{1, 0, 0}}});
    // One triangle three times, told apart by red 11, 22 and 33, so the recorded reds give the
    // order in which the nodes ran.
    uint32_t f1 = k.Face(0x01, {0, 1, 2}, 11), f2 = k.Face(0x01, {0, 1, 2}, 22), f3 = k.Face(0x01, {0, 1, 2}, 33);
    auto list = [&](std::vector<uint32_t> nodes) {
        uint32_t at = k.At();
        for (uint32_t n : nodes) k.W32(n);
        k.W32(MODEL_NODE_END);
        return at;
    };
    auto single = [&](uint32_t face) {
        // A single polygon node carries its record inline: copy it after the opcode.
        uint32_t at = k.W32(MODEL_OP_POLYGON);
        // Copied out first, because a vector may not insert a range of its own elements. The
        // length is the fixed part plus 12 bytes for each of the three vertices: a 4-byte number
        // and an 8-byte coordinate pair.
        std::vector<uint8_t> rec(k.b.begin() + face, k.b.begin() + face + MODEL_FACE_VERTICES + 12 * 3);
        k.b.insert(k.b.end(), rec.begin(), rec.end());
        return at;
    };
    uint32_t n1 = single(f1), n2 = single(f2), n3 = single(f3);
    uint32_t stop = k.W32(0x50);
    uint32_t l1 = list({n1}), l2 = list({n2}), l3 = list({n3});
    // The low bits name the part state that decides, here StaticPartStates[7]. The next word, 2,
    // is the highest choice, so three list offsets follow for choices 0 to 2.
    uint32_t sw = k.W32(MODEL_NODE_SWITCH | 7);
    k.W32(2), k.W32(l1), k.W32(l2), k.W32(l3);
    uint32_t main = list({n1, stop, n2});
    uint32_t switched = list({sw, n1});
    Use(k.b, vb);

    ModelMeshDraw(k.b.data() + main);
    EXPECT_EQ(Reds(), "11 ") << "the nodes after opcode 0x50 are not run";
    polyrec::drawn.clear();
    // State 5 is above the highest choice, so it is held at 2 and runs l3, which draws 33. State 1
    // further down runs l2, which draws 22.
    StaticPartStates[7] = 5;
    ModelMeshDraw(k.b.data() + switched);
    EXPECT_EQ(Reds(), "33 11 ") << "state 5 of a switch with n = 2 runs choice 2, then the list goes on";
    polyrec::drawn.clear();
    StaticPartStates[7] = 1;
    ModelMeshDraw(k.b.data() + switched);
    EXPECT_EQ(Reds(), "22 11 ");
}

TEST_F(ModelDisplayList, PartsMoveByTheirMotionFromTheRestPoseOrAccumulate)
{
    // Motion 1 turns, 2 shifts and 3 scales; axis 1, 2, 3 is x, y, z. The pivot is added to the
    // result: the shift gives 100 + 50 + 1 = 151, the scale 100 * 2 + 1 = 201. A collapsed vertex
    // goes to (0, 0, 0) without the pivot and keeps its normal. Read from the vertex itself, each
    // draw adds 51, so three give 100 + 153 = 253, and y and z grow to 6 and 9.
    struct Case {
        const char *name;
        uint16_t motion;
        uint8_t axis;
        int16_t state;
        bool fromRest;
        int draws;
        std::array<int16_t, 3> expect;
        std::array<int16_t, 3> normal;
    } cases[] = {
        // Rest vertex (100, 0, 0) with normal (0x4000, 0, 0); pivot (1, 2, 3).
        {"a quarter turn about y", 1, 2, 7200, true, 1, {{1, 2, (int16_t)(3 - 100)}}, {{0, 0, -0x4000}}},
        {"a translation along x", 2, 1, 50, true, 1, {{151, 2, 3}}, {{0x4000, 0, 0}}},
        {"a scale across z doubles x", 3, 3, 4096, true, 1, {{201, 2, 3}}, {{0x4000, 0, 0}}},
        {"a negative rotation collapses", 1, 2, -1, true, 1, {{0, 0, 0}}, {{0x4000, 0, 0}}},
        {"an unknown motion collapses too", 7, 2, -5, true, 1, {{0, 0, 0}}, {{0x4000, 0, 0}}},
        {"a translation from the rest pose does not grow", 2, 1, 50, true, 3, {{151, 2, 3}}, {{0x4000, 0, 0}}},
        {"a translation of the vertex itself accumulates", 2, 1, 50, false, 3, {{253, 6, 9}}, {{0x4000, 0, 0}}},
    };
    for (const Case &c : cases) {
        Block k;
        uint32_t vb = k.Vertices({{{100, 0, 0}}});
        uint32_t rest = k.Vertices({{{100, 0, 0}}});
        // Turns the default normal from z to x in both blocks, since a case may read either. The 2
        // skips the count; +8 and +12 are the normal's x and z.
        for (uint32_t at : {vb, rest}) {
            k.Set16(at + 2 + 8, 0x4000);
            k.Set16(at + 2 + 12, 0);
        }
        uint32_t parts = k.At();
        k.b.resize(parts + MODEL_PART_BYTES, 0);
        k.Set16(parts + MODEL_PART_KIND, 9);
        // Counted from the part record, not from the start of the block: the references follow
        // directly.
        k.Set32(parts + MODEL_PART_REFS, MODEL_PART_BYTES);
        k.Set16(parts + MODEL_PART_MOTION, c.motion);
        k.b[parts + MODEL_PART_AXIS] = c.axis;
        k.Set16(parts + MODEL_PART_PIVOT, 1), k.Set16(parts + MODEL_PART_PIVOT + 2, 2), k.Set16(parts + MODEL_PART_PIVOT + 4, 3);
        k.W32(0), k.W32(c.fromRest ? (uint32_t)MODEL_PART_FROM_REST : 0u);
        k.W16(-1), k.W16(0);
        uint32_t lod = k.At();
        k.b.resize(lod + MODEL_LOD_BYTES, 0);
        k.Set32(lod + MODEL_LOD_VERTICES, vb);
        // The rest pose offset points at the first vertex record, past the 16-bit count, while the
        // vertex offset above points at the count itself.
        k.Set32(lod + MODEL_LOD_REST_POSE, rest + 2);
        k.Set32(lod + MODEL_LOD_PARTS, parts);
        k.Set32(lod + MODEL_LOD_PARTS_END, parts + MODEL_PART_BYTES);
        Use(k.b, vb);
        // Widened through int32_t so that the sign survives: -1 is stored as 0xFFFFFFFF and still
        // reads as negative, which the collapsing cases depend on.
        StaticPartStates[9] = (uint32_t)(int32_t)c.state;
        for (int i = 0; i < c.draws; i++) ModelPartAnimate(k.b.data() + lod);
        const uint8_t *v = k.b.data() + vb + 2;
        // The margins, 1 for positions and 2 for normals, allow for rounding in the fixed-point
        // turn, where 0x4000 stands for 1.
        EXPECT_NEAR(Rd16(v + 2), c.expect[0], 1) << c.name;
        EXPECT_NEAR(Rd16(v + 4), c.expect[1], 1) << c.name;
        EXPECT_NEAR(Rd16(v + 6), c.expect[2], 1) << c.name;
        EXPECT_NEAR(Rd16(v + 8), c.normal[0], 2) << c.name;
        EXPECT_NEAR(Rd16(v + 12), c.normal[2], 2) << c.name;
    }
}

TEST_F(ModelDisplayList, APolygonNormalIsUnitAndADegenerateOneStandsUp)
{
    Block k;
    uint32_t vb = k.Vertices({{{0, 0, 0}}, {{0, 0, 100}}, {{100, 0, 0}}, {{50, 0, 50}}});
    // The edges of `flat`, (0, 0, 100) and (100, 0, 0), have the cross product (0, 10000, 0),
    // which becomes 0x4000 along y. In `line` two corners coincide, so the product is zero and has
    // no direction; the result is then straight up, not a division by zero.
    uint32_t flat = k.Face(0, {0, 1, 2}), line = k.Face(0, {0, 3, 3});
    int16_t n[3];
    ModelPolygonNormal(k.b.data() + flat, k.b.data() + vb, n);
    EXPECT_EQ(n[0], 0);
    EXPECT_NEAR(n[1], 0x4000, 2);
    EXPECT_EQ(n[2], 0);
    ModelPolygonNormal(k.b.data() + line, k.b.data() + vb, n);
    EXPECT_EQ(n[0], 0);
    EXPECT_EQ(n[1], 0x4000);
    EXPECT_EQ(n[2], 0);
}

TEST_F(ModelDisplayList, TheKindTablePicksTextureModeAndQueue)
{
    TexSlot slots[8] = {};
    // Texture numbers are one more than the slot index, so 0 can mean no texture.
    slots[4].hasAlpha = 1;  // texture 5
    TexSlotArraySet(1, slots, 7);
    struct Case {
        uint32_t flags;
        uint16_t texture;
        int32_t mode, drawnTexture;
        bool queued;
    } cases[] = {
        // The vertex-colour kinds draw through the plain white of slot 1 (texture number 2).
        {0x40, 0, 2, 2, false},         {0xC0, 0, 2, 2, false},        {0x140, 3, 9, 3, false},
        {0x140, 5, 11, 5, true},        {0x10140, 3, 10, 3, false},    {0x400C0, 0, 3, 2, true},
        {0x1000100, 0, 3, 2, true},     {0x2000100, 0, 2, 2, false},   {0x0, 0, 1, 0, false},
        {0x200, 0, 1, 0, false},
    };
    for (const Case &c : cases) {
        Block k;
        uint32_t vb = k.Vertices({{{0, 0, 0}}, {{0, 1, 0}}, {{1, 0, 0}}});
        uint32_t f = k.Face(c.flags, {0, 1, 2}, 128, c.texture);
        Use(k.b, vb);
        // The faces are drawn here without ModelMeshDraw, so the test sets the vertex block for
        // the face drawer itself.
        g_faceDraw.vertexBlock = k.b.data() + vb;
        polyrec::drawn.clear();
        PolyQueuesReset();
        EXPECT_EQ(ModelFaceDraw(k.b.data() + f, FACE_DECIDE), 0) << std::hex << c.flags;
        const int32_t queued = g_polyQueues.queues[0].count;
        EXPECT_EQ(queued, c.queued ? 1 : 0) << std::hex << c.flags;
        // A queued face has not reached the recorder yet, so its mode and texture are read from
        // the queue entry; the others come from the recorder. Reading the wrong one would find
        // nothing there.
        const int32_t mode = c.queued ? g_polyQueues.queues[0].entries[0].renderMode : polyrec::drawn.at(0).renderMode;
        const int32_t tex = c.queued ? g_polyQueues.queues[0].entries[0].textureNumber : polyrec::drawn.at(0).texture;
        EXPECT_EQ(mode, c.mode) << std::hex << c.flags;
        EXPECT_EQ(tex, c.drawnTexture) << std::hex << c.flags;
        EXPECT_EQ((GlowSpriteFlags & GLOW_SPRITE_MODE) != 0, c.flags == 0x400C0 || c.flags == 0x1000100) << std::hex << c.flags;
    }
    // The same alpha face in the world-fixed mode: drawn at once, depth writes off around it.
    Block k;
    uint32_t vb = k.Vertices({{{0, 0, 0}}, {{0, 1, 0}}, {{1, 0, 0}}});
    uint32_t f = k.Face(0x140, {0, 1, 2}, 128, 5);
    Use(k.b, vb);
    g_faceDraw.worldFixed = 1;
    polyrec::drawn.clear();
    polyrec::calls.clear();
    PolyQueuesReset();
    ModelFaceDraw(k.b.data() + f, FACE_DECIDE);
    EXPECT_EQ(g_polyQueues.queues[0].count, 0);
    ASSERT_EQ(polyrec::drawn.size(), 1u);
    // The recorded value is the state at the moment of the draw; the cache checked next holds the
    // state after it. Both are needed to show that the writes were off only around the face.
    EXPECT_EQ(polyrec::drawn[0].depthWrites, 0);
    EXPECT_EQ(RenderStateCache.depthWrites, 1) << "restored";
    // The slots are local to this test, so the array is withdrawn before they go out of scope.
    TexSlotArraySet(1, nullptr, 0);
}

TEST_F(ModelDisplayList, FacesCullLightAndShadeTheirVertices)
{
    Block k;
    uint32_t vb = k.Vertices({{{0, 0, 0}}, {{0, 1, 0}}, {{1, 0, 0}}, {{1, 1, 0}}});
    // The same three vertices in reverse order, so the second face meets vertices the first has
    // already lit.
    uint32_t lit = k.Face(0x80, {0, 1, 2}), shared = k.Face(0x80, {2, 1, 0});
    uint32_t decal = k.Face(0x10100, {0, 1, 2}, 128, 3);
    uint32_t oneSided = k.Face(0x40, {0, 2, 1});
    Use(k.b, vb);
    g_faceDraw.vertexBlock = k.b.data() + vb;
    for (int i = 0; i < 3; i++) g_camVertices[i].marker = CAM_VERTEX_UNLIT_FACE_NORMAL;

    // The result is 0 for a culled face just as for a drawn one, so the recorder has to tell them
    // apart. The 1 further down stands for a face wholly behind the eye.
    EXPECT_EQ(ModelFaceDraw(k.b.data() + oneSided, FACE_DECIDE), 0);
    EXPECT_TRUE(polyrec::drawn.empty()) << "a one-sided face seen from behind is culled";
    EXPECT_EQ(ModelFaceDraw(k.b.data() + lit, FACE_DECIDE), 0);
    ASSERT_EQ(polyrec::drawn.size(), 1u);
    const Vertex3d first = polyrec::drawn[0].v[0];
    EXPECT_NE(g_camVertices[0].marker & 0xFFFF, CAM_VERTEX_UNLIT_LOW) << "the vertex is marked lit";
    EXPECT_EQ(ModelFaceDraw(k.b.data() + shared, FACE_FRONT), 0);
    ASSERT_EQ(polyrec::drawn.size(), 2u);
    // `shared` lists {2, 1, 0}, so its last corner is vertex 0, the first corner of `lit`. Equal
    // red and fog show that the stored lighting was used again.
    const Vertex3d again = polyrec::drawn[1].v[2];
    EXPECT_FLOAT_EQ(again.e[V3D_R], first.e[V3D_R]);
    EXPECT_FLOAT_EQ(again.e[V3D_FOG], first.e[V3D_FOG]);
    EXPECT_FLOAT_EQ(again.e[V3D_SHADE], 1.0f) << "a cached vertex is drawn with shade 1";

    ModelFaceDraw(k.b.data() + decal, FACE_DECIDE);
    // The bit is written into the model block itself, 0x10100 | 0x40 = 0x10140, so it is still
    // there at the next draw.
    EXPECT_EQ(Rd32(k.b.data() + decal + MODEL_FACE_FLAGS), 0x10140u) << "the decal kind gains the sun-lit bit";

    for (int i = 0; i < 3; i++) g_camVertices[i].z = -1.0f;
    EXPECT_EQ(ModelFaceDraw(k.b.data() + lit, FACE_FRONT), 1) << "every vertex behind the eye";

    MOBJ obj{};
    // The object is local to this test; TearDown puts the saved context back, so the pointer does
    // not stay in use.
    g_modelDraw.currentObject = &obj;
    // A throttle of 100 gives no glow at any of the four corners; at 120 corner 1 reaches 0.6.
    obj.throttlePosition = 100;
    ModelFaceAfterburnerShade();
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(g_workPoly.v[i].e[V3D_SHADE], 0.0f) << i;
    obj.throttlePosition = 120;
    ModelFaceAfterburnerShade();
    EXPECT_FLOAT_EQ(g_workPoly.v[1].e[V3D_SHADE], 0.6f);
    ModelFaceNozzleColour(k.b.data() + lit);
    EXPECT_FLOAT_EQ(g_workPoly.v[0].e[V3D_R], 1.0f);
    EXPECT_FLOAT_EQ(g_workPoly.v[0].e[V3D_G], 0.8f);
    EXPECT_FLOAT_EQ(g_workPoly.v[0].e[V3D_B], 0.4f);
    EXPECT_FLOAT_EQ(g_workPoly.v[2].e[V3D_R], 0.25f);
    EXPECT_FLOAT_EQ(g_workPoly.v[1].e[V3D_G], 0.0f);
}

}  // namespace

namespace {

// Gives an empty vector when the file cannot be opened, so callers check the size before they read
// from it.
std::vector<uint8_t> ReadAll(const std::string &path)
{
    std::vector<uint8_t> bytes;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        uint8_t buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
    }
    return bytes;
}

}  // namespace

// Every model the sample world holds, in the library and as single files, passes the check.
TEST(ModelBlockCheck, TheSampleWorldsModelsAreSound)
{
    const std::string game = ZR4_GAME_DIR;
    std::vector<uint8_t> lib = ReadAll(game + "/simdata/ZR3X06.DAT");
    ASSERT_GE(lib.size(), 12u);
    // The table stands at the start of the file, and the first record's offset word, at byte 4,
    // tells where the table ends. Divided by the 12 bytes of a record it gives the count: an
    // offset of 1200 would mean 100 records.
    const uint32_t records = Rd32(lib.data() + 4) / 12;
    int checked = 0;
    for (uint32_t i = 0; i < records; i++) {
        const uint32_t offset = Rd32(lib.data() + 12 * i + 4), size = Rd32(lib.data() + 12 * i + 8);
        if (size == 0) continue;
        // Added in 64 bits, because a large offset plus size could wrap in 32 and slip under the
        // file size.
        ASSERT_LE((uint64_t)offset + size, lib.size()) << i;
        EXPECT_EQ(ModelBlockCheck(lib.data() + offset, (int32_t)size), 0) << "library model " << i;
        checked++;
    }
    // Keeps the test from passing on a library whose records are nearly all empty.
    EXPECT_GT(checked, 50);
    for (const char *name : {"BLDNG1", "BLDNG3", "SEDAN", "WAREHSE1"}) {
        std::vector<uint8_t> file = ReadAll(game + "/simdata/models/" + name + ".BIN");
        ASSERT_GT(file.size(), 32u) << name;
        // A single file has 32 bytes in front of the block, and the block's offsets count from
        // behind them.
        EXPECT_EQ(ModelBlockCheck(file.data() + 32, (int32_t)file.size() - 32), 0) << name;
    }
}

// The player's jet (generic entry 6) carries canopy glass, nozzles and afterburner glow faces
// among its lit faces.
TEST(ModelBlockCheck, TheSampleJetHasGlassNozzlesAndGlow)
{
    std::vector<uint8_t> lib = ReadAll(std::string(ZR4_GAME_DIR) + "/simdata/ZR3X06.DAT");
    // Entry 6 is the seventh record, so the table needs at least 7 * 12 = 84 bytes before its
    // offset word is read.
    ASSERT_GE(lib.size(), 7u * 12);
    const uint8_t *m = lib.data() + Rd32(lib.data() + 6 * 12 + 4);
    const uint8_t *lod = m + Rd32(m + MODEL_HDR_LOD_A);
    int glass = 0, nozzle = 0, glow = 0, lit = 0;
    // Walks the first level only and has no bounds checks: it relies on the end marks that the
    // block check requires.
    for (const uint8_t *n = m + Rd32(lod + MODEL_LOD_NODES); Rd32(n) != MODEL_NODE_END; n += 4) {
        const uint8_t *node = m + Rd32(n);
        if (Rd32(node) != MODEL_OP_POLYGON_LIST) continue;
        for (const uint8_t *f = node + 4; (int32_t)Rd32(f) >= 0; f += 4) {
            const uint32_t kind = Rd32(m + Rd32(f) + MODEL_FACE_FLAGS);
            // Glass, nozzle and glow are whole flag words, so one extra bit makes a face something
            // else. Sun-lit is a single bit that several kinds can carry.
            glass += kind == MODEL_FACE_GLASS;
            nozzle += kind == MODEL_FACE_NOZZLE;
            glow += kind == MODEL_FACE_AFTERBURNER;
            lit += (kind & MODEL_FACE_SUN_LIT) != 0;
        }
    }
    EXPECT_GT(glass, 0);
    EXPECT_GT(nozzle, 0);
    EXPECT_GT(glow, 0);
    EXPECT_GT(lit, 100);
}

TEST(BoxStyleStep, StylesWrapAtBothEnds)
{
    // Styles run from 0 to 10, so a step past either end comes out at the other.
    EXPECT_EQ(BoxStyleStep(10, 1), 0);
    EXPECT_EQ(BoxStyleStep(0, -1), 10);
    EXPECT_EQ(BoxStyleStep(4, 1), 5);
    EXPECT_EQ(BoxStyleStep(4, -1), 3);
}

namespace {

float FloatAt(const uint8_t *p)
{
    // Copied because the bytes need not be aligned for a float, and reading them through a cast
    // pointer is undefined.
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// The face records of a built-in box model's first level: walls 0 to 3, then the roof.
std::vector<const uint8_t *> BoxFaces(const uint8_t *m)
{
    // The pointers returned go into the model itself. The handlers write it in place, so they
    // remain good after a further setup and then show the new values.
    const uint8_t *entry = m + Rd32(m + MODEL_HDR_LOD_A);
    const uint8_t *nodes = m + Rd32(entry + MODEL_LOD_NODES);
    std::vector<const uint8_t *> faces;
    for (const uint8_t *n = nodes; Rd32(n) != MODEL_NODE_END; n += 4) {
        const uint8_t *node = m + Rd32(n);
        if (Rd32(node) != MODEL_OP_POLYGON_LIST) continue;
        for (const uint8_t *f = node + 4; (int32_t)Rd32(f) >= 0; f += 4) faces.push_back(m + Rd32(f));
    }
    return faces;
}

SceneDrawItem BoxItem(int16_t style, int16_t h, int16_t width, int16_t depth, std::array<int16_t, 4> footprint)
{
    SceneDrawItem item{};
    item.typeCode = MODEL_TYPE_BOX_BUILDING;
    item.boxStyle = style;
    item.boxHeight = h;
    item.boxWidth = width;
    item.boxDepth = depth;
    for (int k = 0; k < 4; k++) item.boxFootprint[k] = footprint[k];
    return item;
}

}  // namespace

// The built-in box models: sound blocks with their levels; corners and extents from the
// footprint words and the height; wall textures and coordinates by style, storey and bay (floats
// in variant 0, texels in variant 1); a style out of range uses row 0 with an internal error; a
// model that is not a built-in box is left alone; wall and roof normals.
TEST(BoxBuildings, TheHandlersWriteCornersTexturesAndNormals)
{
    // Three levels up to 1280, 1664 and 26624, then the end mark; the second table has one level
    // for every distance.
    for (int v = 0; v < 2; v++) {
        const uint8_t *m = ModelBuiltinBox(v);
        ASSERT_EQ(ModelBlockCheck(m, ModelBuiltinBoxSize(v)), 0) << v;
        const uint8_t *a = m + Rd32(m + MODEL_HDR_LOD_A), *b = m + Rd32(m + MODEL_HDR_LOD_B);
        EXPECT_EQ(Rd32(a), 1280u);
        EXPECT_EQ(Rd32(a + MODEL_LOD_BYTES), 1664u);
        EXPECT_EQ(Rd32(a + 2 * MODEL_LOD_BYTES), 26624u);
        EXPECT_EQ(Rd32(a + 3 * MODEL_LOD_BYTES), 0xFFFFFFFFu);
        EXPECT_EQ(Rd32(b), MODEL_LOD_EVERY_DISTANCE);
        EXPECT_EQ(BoxFaces(m).size(), 5u);
    }
    uint8_t *m0 = ModelBuiltinBox(0);
    SceneDrawItem item = BoxItem(3, 2000, 1200, 600, {100, 120, 200, 180});
    // The error counter runs on through the whole program, so the checks below compare with this
    // starting value and not with 0.
    const uint32_t before = DebugInternalErrors();
    ModelTypeSetup(&item, m0);
    EXPECT_EQ(DebugInternalErrors(), before);
    // Corners 0 = (-a, h, -c) ... 7 = (a, 0, c), as the handler lays them out.
    const int16_t corners[8][3] = {{-100, 2000, -200}, {100, 2000, 200}, {-120, 0, -180}, {-120, 2000, -180},
                                   {120, 2000, 180},   {120, 0, 180},    {-100, 0, -200},  {100, 0, 200}};
    // Found through the first level entry. In the loop below, 2 skips the count, 16 * i the
    // earlier vertices and the second 2 the unused first word: z of corner 1 is at 2 + 16 + 2 + 4
    // = 24.
    const uint8_t *vb = m0 + Rd32(m0 + Rd32(m0 + MODEL_HDR_LOD_A) + MODEL_LOD_VERTICES);
    ASSERT_EQ(Rd16(vb), 8);
    for (int i = 0; i < 8; i++)
        for (int k = 0; k < 3; k++) EXPECT_EQ(Rd16(vb + 2 + 16 * i + 2 + 2 * k), corners[i][k]) << i << " " << k;
    // Each extent is the larger half size divided by 16, plus 64. Across, 120 of 100 and 120 gives
    // 7 + 64 = 71; along, 200 gives 12 + 64 = 76; the height gives 125 + 64 = 189, and the radius
    // is the same here.
    EXPECT_EQ(Rd32(m0 + MODEL_HDR_ACROSS), (120u >> 4) + 64);
    EXPECT_EQ(Rd32(m0 + MODEL_HDR_HEIGHT), (2000u >> 4) + 64);
    EXPECT_EQ(Rd32(m0 + MODEL_HDR_ALONG), (200u >> 4) + 64);
    EXPECT_EQ(Rd32(m0 + MODEL_HDR_RADIUS), (2000u >> 4) + 64);
    // Style 3: wall texture 17, roof 84, each named by its number plus one. V = 3 storeys x 8; U = 2 bays x 8 across the width (walls
    // 0 and 2), 1 bay x 8 across the depth (walls 1 and 3); half the 64-texel texture is 32.
    std::vector<const uint8_t *> faces = BoxFaces(m0);
    struct Wall {
        // The span lies evenly about texel 32: two bays of 8 give 32 - 8 * 2 = 16 to 48, one bay
        // 24 to 40. Walls 2 and 3 run the other way, so their ends are swapped.
        float u0, u1;
    } walls[4] = {{16 / 64.f, 48 / 64.f}, {24 / 64.f, 40 / 64.f}, {48 / 64.f, 16 / 64.f}, {40 / 64.f, 24 / 64.f}};
    for (int w = 0; w < 4; w++) {
        // Four vertex words, 16 bytes, stand before the coordinate pairs. Pairs start at +0, +8,
        // +16 and +24, each u first and then v.
        const uint8_t *f = faces[(size_t)w], *uv = f + MODEL_FACE_VERTICES + 16;
        EXPECT_EQ(Rd16(f + MODEL_FACE_TEXTURE), 17 + 1) << w;
        EXPECT_EQ(Rd32(f + MODEL_FACE_FLAGS), 0x140u) << w;
        EXPECT_FLOAT_EQ(FloatAt(uv), walls[w].u0) << w;
        EXPECT_FLOAT_EQ(FloatAt(uv + 4), 24 / 64.f) << w;
        EXPECT_FLOAT_EQ(FloatAt(uv + 8), walls[w].u1) << w;
        EXPECT_FLOAT_EQ(FloatAt(uv + 16), walls[w].u1) << w;
        EXPECT_FLOAT_EQ(FloatAt(uv + 20), 0.0f) << w << ": the stored v";
        EXPECT_FLOAT_EQ(FloatAt(uv + 24), walls[w].u0) << w;
    }
    EXPECT_EQ(Rd16(faces[4] + MODEL_FACE_TEXTURE), 84 + 1);
    // Variant 1 holds integer texels; its roof is untextured.
    uint8_t *m1 = ModelBuiltinBox(1);
    // The same item as before, so the numbers are those of variant 0 without the division by 64:
    // 16, 24 and 48.
    ModelTypeSetup(&item, m1);
    const uint8_t *uv1 = BoxFaces(m1)[0] + MODEL_FACE_VERTICES + 16;
    EXPECT_EQ((int32_t)Rd32(uv1), 16);
    EXPECT_EQ((int32_t)Rd32(uv1 + 4), 24);
    EXPECT_EQ((int32_t)Rd32(uv1 + 8), 48);
    EXPECT_EQ(Rd16(BoxFaces(m1)[4] + MODEL_FACE_TEXTURE), 0);
    // A style of 11 uses row 0 and counts one error; a model that is not a built-in box is left
    // as it is with one error.
    item.boxStyle = 11;
    ModelTypeSetup(&item, m0);
    EXPECT_EQ(Rd16(faces[0] + MODEL_FACE_TEXTURE), 14 + 1);
    EXPECT_EQ(DebugInternalErrors(), before + 1);
    // A byte-for-byte copy at another address. It is still refused, so a built-in box is not
    // recognised by its contents, and a caller cannot hand the handlers a copy.
    std::vector<uint8_t> other(ModelBuiltinBox(0), ModelBuiltinBox(0) + ModelBuiltinBoxSize(0));
    const std::vector<uint8_t> copy = other;
    ModelTypeDispatch(&item, other.data());
    EXPECT_EQ(other, copy);
    EXPECT_EQ(DebugInternalErrors(), before + 2);
    // Wall normals from the heading's direction, the roofs straight up.
    item.variant[0] = 0;
    // A heading direction of (0x4000, 0). Wall 0 faces against it, and each next wall is a quarter
    // turn on, so opposite walls have opposite normals. Only x and z are compared.
    item.wallNormal[0] = 0x4000, item.wallNormal[1] = 0;
    ModelBoxWallNormals(&item);
    const int16_t normals[4][2] = {{-0x4000, 0}, {0, -0x4000}, {0x4000, 0}, {0, 0x4000}};
    for (int w = 0; w < 4; w++) {
        EXPECT_EQ(Rd16(faces[(size_t)w] + MODEL_FACE_NORMAL), normals[w][0]) << w;
        EXPECT_EQ(Rd16(faces[(size_t)w] + MODEL_FACE_NORMAL + 4), normals[w][1]) << w;
    }
    // Needs no item: it writes the roof normals of both variants, read here as the y word of face
    // 4.
    ModelBuiltinNormalsInit();
    for (int v = 0; v < 2; v++) EXPECT_EQ(Rd16(BoxFaces(ModelBuiltinBox(v))[4] + MODEL_FACE_NORMAL + 2), 0x4000) << v;
    // The built-in blocks are written in place and used again, so the textures, coordinates and
    // normals stored above must not have touched an offset or an end mark.
    ASSERT_EQ(ModelBlockCheck(m0, ModelBuiltinBoxSize(0)), 0) << "still sound once written";
}
