// Model library: the index checked at start-up (hostile lengths), records checked before a read
// (past the file, a size of 0xFFFFFFFF, none at all), the single-file folder of records without
// a model, the lines of a load, the expiry, single files and their header, the missing library
// and the missing file, the default box model, the model handles, and the loader thread
// delivering posted loads.
// The suite ModelLibThread runs a loader thread (the threaded label).
#include "tests/world/model_fixture.h"

#include <chrono>
#include <thread>

#include "render/modelformat.h"
#include "render/modelslot.h"

namespace {

class ModelLib_ : public ModelTest {
protected:
    const char *Tag() const override { return "modellib"; }
    // A library of `count` models of 100 bytes, model i filled with 0x10 + i.
    std::vector<uint8_t> Library(int count)
    {
        std::vector<std::vector<uint8_t>> models;
        for (int i = 0; i < count; i++) models.push_back(Marked((uint8_t)(0x10 + i), 100));
        return MkwModelLibrary(models);
    }
    static void SetWord(std::vector<uint8_t> &b, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; i++) b[at + (size_t)i] = (uint8_t)(v >> (8 * i));
    }
    // Loads generic entry i directly; 0 for a model of its own.
    int Load(int32_t i)
    {
        ModelRefEntry *e = ModelRefEntryAt(GenericModelList, i);
        return LoadLibModel(nullptr, e, GenericModelList, i, ModelRefCode(e));
    }
    uint8_t *ModelOf(int32_t i) { return GenericModelList->models[i].model.load(); }
};
using ModelLibIndex = ModelLib_;
using ModelLibLoad = ModelLib_;

}  // namespace

TEST_F(ModelLibIndex, AnIndexThatDoesNotFitItsFileIsNoIndex)
{
    std::vector<uint8_t> valid = Library(3);
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a length of 13", valid},
        {"a length past the file", valid},
        {"a length of 0", valid},
        {"a file of 10 bytes", std::vector<uint8_t>(valid.begin(), valid.begin() + 10)},
    };
    SetWord(cases[0].bytes, MODEL_LIB_OFFSET_AT, 13);
    SetWord(cases[1].bytes, MODEL_LIB_OFFSET_AT, (uint32_t)(valid.size() / 12 + 1) * 12);
    SetWord(cases[2].bytes, MODEL_LIB_OFFSET_AT, 0);
    for (const Case &c : cases) {
        Put("simdata/ZR3X06.DAT", c.bytes);
        NewLog();
        EXPECT_EQ(LoadLibTables(), 0);
        EXPECT_EQ(ModelLib.index, nullptr) << c.name;
        EXPECT_NE(NewLog().find("ERROR: Model library index is not valid: " + dir + "simdata\\ZR3X06.DAT"),
                  std::string::npos)
            << c.name;
        EXPECT_EQ(Load(0), 1);
        EXPECT_EQ(ModelOf(0), DefaultBoxModel());
        EXPECT_NE(NewLog().find("ERROR: No generic object library\n"), std::string::npos) << c.name;
        DeAllocObjects(GenericModelList);
    }
    Put("simdata/ZR3X06.DAT", valid);
    ASSERT_EQ(LoadLibTables(), 0);
    ASSERT_NE(ModelLib.index, nullptr);
    EXPECT_EQ(ModelLib.records, 3);
    uint32_t offset = 0, size = 0;
    EXPECT_EQ(ModelLibRecord(2, &offset, &size), 1);
    EXPECT_EQ(offset, 36u + 2 * 100);
    EXPECT_EQ(size, 100u);
    EXPECT_EQ(ModelLibRecord(3, &offset, &size), 0);
    NewLog();
    DeAllocLibTables();
    EXPECT_NE(NewLog().find("DeAllocLibTables()\n"), std::string::npos);
    EXPECT_EQ(ModelLib.index, nullptr);
}

TEST_F(ModelLibIndex, WithoutTheLibraryEveryGenericLoadGetsTheBoxAndTheLine)
{
    NewLog();
    EXPECT_EQ(LoadLibTables(), 0);
    EXPECT_EQ(ModelLib.index, nullptr);
    EXPECT_EQ(NewLog().find("ERROR"), std::string::npos) << "a missing library is no error of its own";
    EXPECT_EQ(FindObjectModel(0x1C0004, 0, nullptr), DefaultBoxModel());
    EXPECT_EQ(FindObjectModel(0x1C0001, 0, nullptr), DefaultBoxModel());
    std::string log = NewLog();
    size_t first = log.find("ERROR: No generic object library\n");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find("ERROR: No generic object library\n", first + 1), std::string::npos);
    EXPECT_EQ(FindObjectModel(0x1C0004, 0, nullptr), DefaultBoxModel()) << "the box stays the entry's model";
    EXPECT_EQ(NewLog().find("ERROR"), std::string::npos) << "and is not loaded again";
}

// A record outside the file is never read; a record without a model sends the entry to the
// single-file folder, which for the generic list (header 25) is "KVC\MODELS\".
TEST_F(ModelLibLoad, RecordsAreCheckedBeforeTheyAreRead)
{
    std::vector<uint8_t> lib = Library(8);
    SetWord(lib, 1 * 12 + MODEL_LIB_OFFSET_AT, (uint32_t)lib.size());       // past the end
    SetWord(lib, 2 * 12 + MODEL_LIB_SIZE_AT, 0xFFFFFFFFu);                  // far too long
    SetWord(lib, 3 * 12 + MODEL_LIB_OFFSET_AT, 0);                          // no model
    SetWord(lib, 3 * 12 + MODEL_LIB_SIZE_AT, 0);
    SetWord(lib, 4 * 12 + MODEL_LIB_SIZE_AT, 0);
    SetWord(lib, 5 * 12 + MODEL_LIB_SIZE_AT, 101);                          // one byte into the next model
    SetWord(lib, 7 * 12 + MODEL_LIB_SIZE_AT, 101);                          // one byte past the end
    Put("simdata/ZR3X06.DAT", lib);
    Put("KVC/MODELS/F18.BIN", MkwModelFile(Marked(0x77)));
    ASSERT_EQ(LoadLibTables(), 0);
    ASSERT_NE(ModelLib.index, nullptr);
    ModelLibClockSet(5000);
    struct Case {
        int32_t index;
        int result;
        const char *line;
        uint8_t marker;  // 0: the box model
    } cases[] = {
        {1, 1, "ERROR: Model 1 lies outside its file: ", 0},
        {2, 1, "ERROR: Model 2 lies outside its file: ", 0},
        {3, 1, "FILE OPEN ERROR:  ", 0},
        {4, 0, " Opening Model File: ", 0x77},
        {5, 0, "  Model size loaded, at: 0x", 0x15},
        {7, 1, "ERROR: Model 7 lies outside its file: ", 0},
        {9, 1, "ERROR: No library record for model 9 (MIR2000)", 0},
    };
    for (const Case &c : cases) {
        NewLog();
        EXPECT_EQ(Load(c.index), c.result) << c.index;
        std::string log = NewLog();
        EXPECT_NE(log.find(c.line), std::string::npos) << c.index << "\n" << log;
        if (c.marker) {
            ASSERT_NE(ModelOf(c.index), DefaultBoxModel()) << c.index;
            EXPECT_EQ(ModelOf(c.index)[0], c.marker) << c.index;
        } else {
            EXPECT_EQ(ModelOf(c.index), DefaultBoxModel()) << c.index;
            EXPECT_EQ(GenericModelList->models[c.index].size, 0);
        }
    }
    // A record without a model reads "KVC\MODELS\" + its name + ".BIN", past its 32-byte header.
    NewLog();
    Load(3);
    EXPECT_NE(NewLog().find("FILE OPEN ERROR:  " + dir + "KVC\\MODELS\\F16CNPY.BIN"), std::string::npos);
    EXPECT_EQ(GenericModelList->models[4].size, 96);

    // A good record: its lines in order, the expiry 10,000 ms after the clock.
    NewLog();
    EXPECT_EQ(Load(0), 0);
    ExpectInOrder(NewLog(), {"Loading lib obj index, object type: 0 1c0001\n",
                             " Opening Model File: " + dir + "simdata\\ZR3X06.DAT:  F14\n", "  Obj Id, offset: 0 96\n",
                             "  Model size loaded, at: 0x", ", size = 100, ret = 100\n"});
    EXPECT_EQ(ModelOf(0)[0], 0x10);
    EXPECT_EQ(GenericModelList->models[0].size, 100);
    EXPECT_EQ(GenericModelList->models[0].expiry, 15000);
    EXPECT_EQ(ModelLibCounters.objectsCached.load() - cached, 3);
    NewLog();
    FreeModelRefModel(GenericModelList, 0);
    EXPECT_NE(NewLog().find("0 Model size = 100, ptr = 0x"), std::string::npos);
    EXPECT_EQ(ModelOf(0), nullptr);
    EXPECT_EQ(ModelLibCounters.objectsCached.load() - cached, 2);
}

// Single files: the name with ".BIN" when it has no '.', the model after the 32-byte header; a
// file with nothing after it is no model. A list with a non-zero header word reads from
// "KVC\MODELS\".
TEST_F(ModelLibLoad, SingleFilesSkipTheirHeader)
{
    ModelRefList *l = Attach(MkwModelRefList(0, {{1, 0, 0, "models\\plain", "PLAIN"},
                                                 {2, 0, 0, "models\\dotted.mdl", "DOTTED"},
                                                 {3, 0, 0, "models\\empty", "EMPTY"},
                                                 {4, 0, 0, "models\\none", "NONE"}}));
    ModelRefList *kvc = Attach(MkwModelRefList(1, {{5, 0, 0, "plain", "PLAIN"}}));
    Put("models/plain.BIN", MkwModelFile(Marked(0x31, 140)));
    Put("models/dotted.mdl", MkwModelFile(Marked(0x32, 110)));
    Put("models/empty.BIN", MkwModelFile({}));
    Put("KVC/MODELS/plain.BIN", MkwModelFile(Marked(0x35, 120)));
    struct Case {
        ModelRefList *list;
        uint32_t code;
        std::string path;
        int32_t size;
        uint8_t marker;
    } cases[] = {
        {l, 1, "models\\plain.BIN", 140, 0x31},
        {l, 2, "models\\dotted.mdl", 110, 0x32},
        {l, 3, "models\\empty.BIN", 0, 0},
        {l, 4, "models\\none.BIN", 0, 0},
        {kvc, 5, "KVC\\MODELS\\plain.BIN", 120, 0x35},
    };
    for (const Case &c : cases) {
        NewLog();
        uint8_t *model = LookupModelRef(c.code, c.list, nullptr, 0, 0);
        std::string log = NewLog();
        EXPECT_NE(log.find(" Opening Model File: " + dir + c.path + "\n"), std::string::npos) << log;
        int32_t i = 0;
        while (ModelRefCode(ModelRefEntryAt(c.list, i)) != c.code) i++;
        EXPECT_EQ(c.list->models[i].size, c.size) << c.path;
        if (!c.marker) {
            EXPECT_EQ(model, DefaultBoxModel()) << c.path;
            continue;
        }
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model[0], c.marker);
        EXPECT_EQ(model[c.size - 1], c.marker);
        EXPECT_NE(log.find("  Obj Id, offset: " + std::to_string(i) + " 32\n"), std::string::npos) << log;
    }
    NewLog();
    LookupModelRef(4, l, nullptr, 0, 0);
    EXPECT_EQ(NewLog().find("FILE OPEN ERROR"), std::string::npos) << "the box model is kept";
    NewLog();
    LookupModelRef(3, l, nullptr, 0, 0);
    EXPECT_EQ(NewLog(), "") << "a model handed out logs nothing";
}

TEST(ModelLibNames, HasFileExtension)
{
    struct Case {
        const char *name;
        int result;
    } cases[] = {{"F14", 0}, {"F14.BIN", 1}, {"models\\plane", 0}, {"models.d\\plane", 1}, {"", 0}, {nullptr, 0}};
    for (const Case &c : cases) EXPECT_EQ(HasFileExtension(c.name), c.result) << (c.name ? c.name : "null");
}

// The box: one level at every distance and the end mark, eight corners about a centre vertex,
// six four-sided faces that turn outward, extents and radius as its corners give them.
TEST(ModelLibBox, TheDefaultBoxIsAClosedBox)
{
    const uint8_t *m = DefaultBoxModel();
    const int32_t bytes = DefaultBoxModelBytes();
    auto word = [&](int32_t at) {
        EXPECT_LE(at + 4, bytes);
        return ModelRefWord(m + at);
    };
    auto half = [&](int32_t at) { return (int16_t)(m[at] | m[at + 1] << 8); };
    const int32_t lod = (int32_t)word(MODEL_HDR_LOD_A);
    EXPECT_EQ(word(MODEL_HDR_LOD_B), (uint32_t)lod);
    EXPECT_EQ(word(lod + MODEL_LOD_DISTANCE), MODEL_LOD_EVERY_DISTANCE);
    EXPECT_EQ(word(lod + MODEL_LOD_BYTES + MODEL_LOD_DISTANCE), 0xFFFFFFFFu);
    const int32_t verts = (int32_t)word(lod + MODEL_LOD_VERTICES), nodes = (int32_t)word(lod + MODEL_LOD_NODES);
    ASSERT_EQ(half(verts), 9);
    auto vertex = [&](uint32_t word16, int k) { return half(verts + 2 + (int32_t)(word16 >> 4) * 16 + 2 + 2 * k); };
    const int32_t node = (int32_t)word(nodes);
    EXPECT_EQ(word(nodes + 4), 0xFFFFFFFFu);
    EXPECT_EQ(word(node), (uint32_t)MODEL_OP_POLYGON_LIST);
    int faces = 0;
    for (int32_t at = node + 4; word(at) < 0x80000000u; at += 4, faces++) {
        const int32_t f = (int32_t)word(at);
        ASSERT_EQ(half(f + MODEL_FACE_COUNT), 4);
        uint32_t v[4];
        for (int k = 0; k < 4; k++) {
            v[k] = word(f + MODEL_FACE_VERTICES + 4 * k);
            EXPECT_LT(v[k] >> 4, 9u);
        }
        // (v1 - v0) x (v2 - v0) points where the stored normal points, away from the centre.
        int64_t a[3], b[3], c[3];
        for (int k = 0; k < 3; k++) {
            a[k] = vertex(v[1], k) - vertex(v[0], k);
            b[k] = vertex(v[2], k) - vertex(v[0], k);
            c[k] = vertex(v[0], k) - vertex(0, k);
        }
        int64_t n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        int64_t stored[3] = {half(f + 4), half(f + 6), half(f + 8)};
        EXPECT_GT(n[0] * stored[0] + n[1] * stored[1] + n[2] * stored[2], 0);
        EXPECT_GT(n[0] * c[0] + n[1] * c[1] + n[2] * c[2], 0);
    }
    EXPECT_EQ(faces, 6);
    EXPECT_EQ(word(MODEL_HDR_SCALE) & 0xFF, 8u);
    EXPECT_EQ(word(MODEL_HDR_ACROSS), 1024u / 256 + 64);
    EXPECT_EQ(word(MODEL_HDR_HEIGHT), 2048u / 256 + 64);
    EXPECT_EQ(word(MODEL_HDR_RADIUS), 2048u / 256 + 64);
}

// Handles: one per model, 0 for none; a freed model's handle names nothing, even once its
// record serves another model; a full table hands out 0 with one error line in the run.
TEST_F(ModelLibLoad, HandlesStopNamingAFreedModel)
{
    Put("simdata/ZR3X06.DAT", Library(2));
    ASSERT_EQ(LoadLibTables(), 0);
    ASSERT_EQ(Load(0), 0);
    uint8_t *model = ModelOf(0);
    EXPECT_EQ(ModelHandleOf(nullptr), 0u);
    EXPECT_EQ(ModelFromHandle(0), nullptr);
    const uint32_t h = ModelHandleOf(model);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(ModelHandleOf(model), h);
    EXPECT_EQ(ModelFromHandle(h), model);
    FreeModelRefModel(GenericModelList, 0);
    EXPECT_EQ(ModelFromHandle(h), nullptr);
    static uint8_t others[MODEL_HANDLES + 1];
    const uint32_t reused = ModelHandleOf(&others[0]);
    ASSERT_NE(reused, 0u);
    EXPECT_NE(reused, h);
    EXPECT_EQ(ModelFromHandle(h), nullptr) << "the record's next model has a new generation";
    EXPECT_EQ(ModelFromHandle(reused), &others[0]);
    for (uint32_t bad : {0xFFFu, (uint32_t)MODEL_HANDLES + 1, reused + (1u << 12)})
        EXPECT_EQ(ModelFromHandle(bad), nullptr) << bad;

    NewLog();
    int32_t given = 1;
    for (int32_t i = 1; i <= MODEL_HANDLES; i++)
        if (ModelHandleOf(&others[i]) != 0) given++;
    EXPECT_EQ(given, MODEL_HANDLES);
    EXPECT_EQ(ModelHandleOf(&others[MODEL_HANDLES]), 0u);
    std::string log = NewLog();
    const std::string line = "ERROR: No free model handle for model at 0x";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "once per run";
    EXPECT_EQ(ModelFromHandle(reused), &others[0]);
}

// The loader thread loads what static lookups post while the main thread goes on looking: a
// lookup of a pending entry posts nothing, and each model is handed out once it has arrived.
class ModelLibThread : public ModelLib_ {};

TEST_F(ModelLibThread, ALoaderThreadDeliversWhatStaticLookupsPost)
{
    std::vector<MkwRefEntry> entries;
    for (uint32_t i = 0; i < 24; i++) {
        std::string name = "models\\m" + std::to_string(i);
        entries.push_back({0x208000 + i, 0, 0, name, "M"});
        Put("models/m" + std::to_string(i) + ".BIN", MkwModelFile(Marked((uint8_t)(0x40 + i), 200 + i)));
    }
    ModelRefList *l = Attach(MkwModelRefList(0, entries));
    TcpControl *t = TcpCreate(8);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(TcpStartThread(t), 0);
    SimTcpControl = t;
    SceneryStreamingOn[1] = 1;
    std::vector<ModelSlot> slots(entries.size());
    std::vector<uint8_t *> got(entries.size(), nullptr);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    size_t arrived = 0;
    while (arrived < entries.size() && std::chrono::steady_clock::now() < end) {
        arrived = 0;
        for (size_t i = 0; i < entries.size(); i++) {
            if (!got[i]) got[i] = LookupModelRef(0x208000 + (uint32_t)i, l, &slots[i], 0, 1);
            arrived += got[i] != nullptr;
        }
        std::this_thread::yield();
    }
    SimTcpControl = nullptr;
    TcpStopThread(t);
    TcpDestroy(t);
    ASSERT_EQ(arrived, entries.size());
    for (size_t i = 0; i < entries.size(); i++) {
        EXPECT_EQ((size_t)got[i][0], 0x40 + i) << i;
        EXPECT_EQ((size_t)got[i][199 + i], 0x40 + i) << i;
        EXPECT_EQ(slots[i].model, got[i]);
        EXPECT_EQ(slots[i].typeCode, (int32_t)(0x208000 + i));
        EXPECT_EQ(l->models[i].size, (int32_t)(200 + i));
    }
    EXPECT_EQ(ModelLibCounters.objectsCached.load() - cached, 24);
}

// A block whose offsets lead outside it is never handed to the drawer: its entry gets the box
// model and the log one line naming the model and the offset.
TEST_F(ModelLibLoad, ADamagedBlockGivesTheBoxModelAndOneLine)
{
    std::vector<uint8_t> bad = Marked(0x41, 120);
    SetWord(bad, 0x0C, 0x1000);  // LOD table A past the end
    ModelRefList *l = Attach(MkwModelRefList(0, {{1, 0, 0, "models\\bad", "BAD"}, {2, 0, 0, "models\\good", "GOOD"}}));
    Put("models/bad.BIN", MkwModelFile(bad));
    Put("models/good.BIN", MkwModelFile(Marked(0x42, 120)));
    NewLog();
    ModelRefEntry *e = ModelRefEntryAt(l, 0);
    EXPECT_EQ(LoadLibModel(nullptr, e, l, 0, ModelRefCode(e)), 1);
    EXPECT_EQ(l->models[0].model.load(), DefaultBoxModel());
    std::string log = NewLog();
    const std::string line = "ERROR: Model 0 is damaged: ";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "one line";
    EXPECT_NE(log.find("first bad offset = 0xc\n"), std::string::npos) << log;
    e = ModelRefEntryAt(l, 1);
    EXPECT_EQ(LoadLibModel(nullptr, e, l, 1, ModelRefCode(e)), 0);
    EXPECT_EQ(l->models[1].model.load()[0], 0x42);
}
