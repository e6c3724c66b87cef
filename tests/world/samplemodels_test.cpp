// The sample world's models as the game tree holds them, read back through the model library:
// a record for every generic entry, every live entry's model of a size that fits its kind with a
// well-formed header and levels, the deck crew on the pilot's model, "GEN.MRF" and the airfield
// regions' lists with their files, the counters balanced after the release, and a headless run
// that finds "GEN.MRF" and frees the tables.
#include "tests/world/model_fixture.h"

#include <algorithm>
#include <cmath>

#include "render/modelformat.h"
#include "render/modelslot.h"
#include "tools/mkworld/mkw_models.h"
#include "world/worlddata.h"

namespace {

class SampleModels : public ModelTest {
protected:
    const char *Tag() const override { return "samplemodels"; }
    void SetUp() override
    {
        ModelTest::SetUp();
        AppPathSet(ZR4_GAME_DIR "/");
    }
    static std::vector<uint8_t> Read(const std::string &name)
    {
        std::string s = TestReadFile(ZR4_GAME_DIR "/" + name);
        return {s.begin(), s.end()};
    }
};

int16_t Half(const uint8_t *p) { return (int16_t)(p[0] | p[1] << 8); }

// What a model's first level measures, in feet, after its structure was checked.
struct Measure {
    double length, width, height;  // z, x and y spans
    int32_t maxY;                  // the highest vertex, model units
};

// Checks the header and every level of a model of `size` bytes; the first level's spans.
Measure CheckModel(const uint8_t *m, int32_t size, const char *name)
{
    Measure out{0, 0, 0, 0};
    auto word = [&](int64_t at) -> uint32_t {
        if (at < 0 || at + 4 > size) {
            ADD_FAILURE() << name << ": word at " << at << " outside " << size;
            return 0;
        }
        return ModelRefWord(m + at);
    };
    const uint32_t s = word(MODEL_HDR_SCALE) & 0xFF;
    EXPECT_LE(s, 8u) << name;
    int32_t ext[3] = {(int32_t)word(MODEL_HDR_ACROSS), (int32_t)word(MODEL_HDR_HEIGHT), (int32_t)word(MODEL_HDR_ALONG)};
    EXPECT_EQ((int32_t)word(MODEL_HDR_RADIUS), *std::max_element(ext, ext + 3)) << name;
    for (uint32_t at : {MODEL_HDR_CONTROL, MODEL_HDR_CONTACTS, MODEL_HDR_COLLISION, MODEL_HDR_SOLID, MODEL_HDR_HIT_LIMIT})
        EXPECT_EQ(word(at), 0u) << name << " header word " << at;
    const int64_t lod = word(MODEL_HDR_LOD_A);
    EXPECT_EQ(word(MODEL_HDR_LOD_B), lod) << name;
    int levels = 0;
    for (int64_t e = lod;; e += MODEL_LOD_BYTES, levels++) {
        const uint32_t distance = word(e + MODEL_LOD_DISTANCE);
        if (distance == 0xFFFFFFFFu || levels > 8) break;
        if (levels == 0) {
            EXPECT_LT(distance, 0x80000000u) << name << ": a detailed first level";
        }
        const int64_t vb = word(e + MODEL_LOD_VERTICES), nl = word(e + MODEL_LOD_NODES);
        const int32_t count = Half(m + vb);
        EXPECT_GT(count, 1) << name;
        EXPECT_LE(vb + 2 + count * MODEL_VERTEX_BYTES, size) << name;
        const int64_t node = word(nl);
        EXPECT_EQ(word(nl + 4), MODEL_NODE_END) << name;
        EXPECT_EQ(word(node), (uint32_t)MODEL_OP_POLYGON_LIST) << name;
        int faces = 0;
        for (int64_t at = node + 4; word(at) < 0x80000000u && faces < 5000; at += 4, faces++) {
            const int64_t f = word(at);
            const int n = Half(m + f + MODEL_FACE_COUNT);
            EXPECT_TRUE(n >= 3 && n <= MODEL_FACE_MAX_VERTICES) << name << " face " << faces;
            EXPECT_LE(f + MODEL_FACE_VERTICES + 12 * n, size) << name;
            for (int k = 0; k < n; k++) EXPECT_LT(word(f + MODEL_FACE_VERTICES + 4 * k) >> 4, (uint32_t)count) << name;
        }
        EXPECT_GT(faces, 0) << name;
        if (levels == 0) {
            // Spans of the first level, without the centre vertex 0; the header's extents.
            int32_t lo[3] = {32767, 32767, 32767}, hi[3] = {-32768, -32768, -32768}, far[3] = {0, 0, 0};
            for (int v = 1; v < count; v++)
                for (int k = 0; k < 3; k++) {
                    int32_t c = Half(m + vb + 2 + v * MODEL_VERTEX_BYTES + 2 + 2 * k);
                    lo[k] = std::min(lo[k], c);
                    hi[k] = std::max(hi[k], c);
                    far[k] = std::max(far[k], std::abs(c));
                }
            for (int k = 0; k < 3; k++) EXPECT_EQ(ext[k], (far[k] >> s) + 64) << name << " extent " << k;
            const double ft = std::ldexp(1.0, 8 - (int)s) / MKW_WORLD_UNITS_PER_FT;
            out = {(hi[2] - lo[2]) * ft, (hi[0] - lo[0]) * ft, (hi[1] - lo[1]) * ft, hi[1]};
        } else {
            EXPECT_EQ(distance, MODEL_LOD_EVERY_DISTANCE) << name << ": the last level at every distance";
        }
    }
    EXPECT_EQ(levels, 2) << name;
    return out;
}

// Sizes by kind: the first rule whose code range holds the type code applies.
struct SizeRule {
    uint32_t from, to;
    char measure;  // 'l' length, 'h' height
    double minFt, maxFt;
};
const SizeRule kSizes[] = {
    {0x1C0001, 0x1C0007, 'l', 50, 66},     {0x1C000D, 0x1C000D, 'l', 50, 66},     // fighters
    {0x1C000A, 0x1C000B, 'l', 130, 170},                                          // large aircraft
    {0x1A0024, 0x1A0024, 'h', 60, 80},     {0x1A0000, 0x1A1FFF, 'l', 40, 80},     // balloon, helicopters
    {0x130032, 0x130032, 'l', 1000, 1100},                                        // the carrier
    {0x128000, 0x131FFF, 'l', 30, 950},                                           // ships and boats
    {0x148000, 0x149FFF, 'l', 8, 40},                                             // ground vehicles, sites
    {0x200000, 0x24FFFF, 'h', 5, 500},                                            // buildings, towers
    {0x1000000, 0x1000003, 'h', 10, 150},                                         // explosions
    {0x0, 0x8, 'l', 6, 40},  {0x100, 0x102, 'l', 6, 40}, {0x600, 0x700, 'l', 6, 40},  // weapons
    {0x401, 0x401, 'l', 500, 800},                                                // the carrier's wake
    {0x501, 0x508, 'l', 4, 16},                                                   // canopies, the cockpit
    {0x50A, 0x50A, 'h', 20, 30},           {0x50B, 0x50B, 'h', 3, 6},             // parachute, seat
    {0xA00, 0xA04, 'h', 5, 7},                                                    // crew
};

}  // namespace

TEST_F(SampleModels, TheLibraryHoldsAModelForEveryEntry)
{
    std::vector<uint8_t> lib = Read("simdata/ZR3X06.DAT");
    ASSERT_GT(lib.size(), 1704u);
    EXPECT_EQ(ModelRefWord(lib.data() + 4), 1704u) << "the index is 142 records of 12 bytes";
    uint32_t end = 1704;
    for (int i = 0; i < MODEL_GENERIC_ENTRIES; i++) {
        uint32_t offset = ModelRefWord(lib.data() + 12 * i + 4), size = ModelRefWord(lib.data() + 12 * i + 8);
        EXPECT_GE(offset, end) << i;
        EXPECT_GE(size, (uint32_t)MODEL_HDR_BYTES) << i;
        EXPECT_LE((uint64_t)offset + size, lib.size()) << i;
        end = offset + size;
    }
}

TEST_F(SampleModels, EveryLiveEntryLoadsAModelThatFitsItsKind)
{
    ASSERT_EQ(LoadLibTables(), 0);
    ASSERT_EQ(ModelLib.records, MODEL_GENERIC_ENTRIES);
    int loaded = 0;
    for (int32_t i = 0; i < MODEL_GENERIC_ENTRIES; i++) {
        ModelRefEntry *e = ModelRefEntryAt(GenericModelList, i);
        const uint32_t code = ModelRefCode(e);
        if (code == MODEL_REF_DELETED || ModelRefIsShared(e)) continue;
        const char *name = ModelRefDisplayName(e);
        ASSERT_EQ(LoadLibModel(nullptr, e, GenericModelList, i, code), 0) << name;
        const ModelRefModel &m = GenericModelList->models[i];
        uint32_t recordSize = 0;
        ModelLibRecord(i, nullptr, &recordSize);
        ASSERT_EQ(m.size, (int32_t)recordSize) << name;
        Measure got = CheckModel(m.model.load(), m.size, name);
        const SizeRule *rule = nullptr;
        for (const SizeRule &r : kSizes)
            if (!rule && code >= r.from && code <= r.to) rule = &r;
        ASSERT_NE(rule, nullptr) << name << " has no size rule";
        double measured = rule->measure == 'l' ? got.length : got.height;
        EXPECT_GE(measured, rule->minFt) << name;
        EXPECT_LE(measured, rule->maxFt) << name;
        loaded++;
    }
    EXPECT_EQ(loaded, 142 - 25 - 4) << "every entry but the 25 deleted and the 4 shared";
    EXPECT_EQ(ModelLibCounters.objectsCached.load() - cached, loaded);

    // The carrier: scale byte 6 and its flight deck 13,312 world units above the water.
    const ModelRefModel &carrier = GenericModelList->models[50];
    EXPECT_EQ(carrier.model.load()[MODEL_HDR_SCALE], 6);
    EXPECT_EQ(CheckModel(carrier.model.load(), carrier.size, "carrier").maxY > 13312 / 4, true);
    const uint8_t *cm = carrier.model.load();
    const int64_t vb = ModelRefWord(cm + ModelRefWord(cm + MODEL_HDR_LOD_A) + MODEL_LOD_VERTICES);
    int deck = 0;
    for (int v = 1; v < Half(cm + vb); v++) deck += Half(cm + vb + 2 + v * 16 + 4) * 4 == 13312;
    EXPECT_GE(deck, 8) << "the flight deck's corners";
    // The jet a person flies: its detailed level reaches 0x800.
    const uint8_t *jet = GenericModelList->models[6].model.load();
    EXPECT_EQ(ModelRefWord(jet + ModelRefWord(jet + MODEL_HDR_LOD_A)), 0x800u);
    EXPECT_EQ(jet[MODEL_HDR_SCALE], 8);
}

TEST_F(SampleModels, TheDeckCrewWearThePilotsModel)
{
    ASSERT_EQ(LoadLibTables(), 0);
    uint8_t *pilot = FindObjectModel(0xA00, 0, nullptr);
    ASSERT_NE(pilot, nullptr);
    ASSERT_NE(pilot, DefaultBoxModel());
    NewLog();
    int32_t allocsBefore = MemAllocCount.load();
    EXPECT_EQ(FindObjectModel(0xA02, 0, nullptr), pilot) << "DECK SHOOTER";
    EXPECT_NE(NewLog().find("Using previous object\n"), std::string::npos);
    EXPECT_EQ(MemAllocCount.load(), allocsBefore);
    EXPECT_EQ(GenericModelList->models[131].size, 0);
    int32_t loaded = ModelLibCounters.objectsCached.load();
    FreeModelRefModel(GenericModelList, 131);
    EXPECT_EQ(ModelLibCounters.objectsCached.load(), loaded);
    EXPECT_EQ(GenericModelList->models[131].model.load(), pilot);
}

TEST_F(SampleModels, GenMrfAndTheAirfieldListsLoadTheirFiles)
{
    ModelRefList *gen = Attach(Read("simdata/GEN.MRF"), "GEN.MRF");
    ASSERT_NE(gen, nullptr);
    EXPECT_EQ(ModelRefListHeader(gen), 0);
    EXPECT_GE(gen->count, 4);
    ModelRefList *saved = WorldDataFiles.genModelList;
    WorldDataFiles.genModelList = gen;
    for (int32_t i = 0; i < gen->count; i++) {
        const ModelRefEntry *e = ModelRefEntryAt(gen, i);
        std::string file = ModelRefFileName(e);
        EXPECT_EQ(file.substr(file.size() - 4), ".BIN");
        uint8_t *model = FindObjectModel(0x40000000 | ModelRefCode(e), 0, nullptr);
        ASSERT_NE(model, DefaultBoxModel()) << file;
        CheckModel(model, gen->models[i].size, file.c_str());
    }
    WorldDataFiles.genModelList = saved;

    const auto regions = MkwAirfieldRegions();
    EXPECT_EQ(regions.size(), 4u);
    for (const auto &[x, z] : regions) {
        std::string name = MkwRegionModelListName(x, z);
        ModelRefList *l = Attach(Read(name), name.c_str());
        ASSERT_NE(l, nullptr) << name;
        EXPECT_GE(l->count, 8);
        for (int32_t i = 0; i < l->count; i++) {
            ModelSlot slot{};
            const ModelRefEntry *e = ModelRefEntryAt(l, i);
            uint8_t *model = LookupModelRef(ModelRefCode(e), l, &slot, 0, 1);
            ASSERT_NE(model, DefaultBoxModel()) << ModelRefFileName(e);
            EXPECT_EQ(slot.model, model);
            // The same building as the generic list's entry of its code.
            int32_t found = -1;
            LookupModelRef(ModelRefCode(e), GenericModelList, nullptr, 0, 0, &found);
            ASSERT_GE(found, 0) << ModelRefFileName(e);
            EXPECT_STREQ(ModelRefDisplayName(ModelRefEntryAt(GenericModelList, found)), ModelRefDisplayName(e));
        }
    }
    EXPECT_EQ(NewLog().find("ERROR: Model"), std::string::npos);
}

TEST(SampleModelsRun, AHeadlessRunReadsGenMrfAndFreesTheTables)
{
    SimRun run = TestRunSim("samplemodels_run", kTestIniDebugOn, {{"ZR4_FRAMES", "5"}, {"ZR4_FRAME_MS", "50"}});
    EXPECT_EQ(run.status, 0);
    for (size_t at = run.log.find("FILE READ ERROR:"); at != std::string::npos; at = run.log.find("FILE READ ERROR:", at + 1)) {
        std::string line = run.log.substr(at, run.log.find('\n', at) - at);
        EXPECT_EQ(line.find("GEN.MRF"), std::string::npos) << line;
    }
    EXPECT_EQ(run.log.find("ERROR: Model"), std::string::npos) << run.log;
    ExpectInOrder(run.log, {"DeAllocReadFiles()\n", "DeAllocObjects()\n", "DeAllocLibTables()\n"});
    auto count = [&](const char *key) {
        size_t at = run.log.find(key);
        return at == std::string::npos ? -1L : std::atol(run.log.c_str() + at + std::strlen(key));
    };
    EXPECT_GT(count("totMemAllocs = "), 0);
    EXPECT_EQ(count("totMemAllocs = "), count("totMemFrees = "));
}
