// The sample world's models as the game tree holds them, read back through the model library:
// a record for every generic entry, every live entry's model of a size that fits its kind with a
// well-formed header and levels, the deck crew on the pilot's model, "GEN.MRF" and the airfield
// regions' lists with their files, the counters balanced after the release, and a headless run
// that finds "GEN.MRF" and frees the tables.
#include "tests/world/model_fixture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "render/modelformat.h"
#include "render/modelslot.h"
#include "sim/storemodels.h"
#include "tools/mkworld/mkw_models.h"
#include "tools/mkworld/mkw_modelshapes.h"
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
    EXPECT_EQ(ModelBlockCheck(m, size), 0) << name;
    const int64_t lod = word(MODEL_HDR_LOD_A);
    EXPECT_EQ(word(MODEL_HDR_LOD_B), lod) << name;
    int levels = 0;
    std::vector<uint32_t> distances;
    for (int64_t e = lod;; e += MODEL_LOD_BYTES, levels++) {
        const uint32_t distance = word(e + MODEL_LOD_DISTANCE);
        if (distance == 0xFFFFFFFFu || levels > 8) break;
        distances.push_back(distance);
        const int64_t vb = word(e + MODEL_LOD_VERTICES), nl = word(e + MODEL_LOD_NODES);
        const int32_t count = Half(m + vb);
        EXPECT_GT(count, 1) << name;
        EXPECT_LE(vb + 2 + count * MODEL_VERTEX_BYTES, size) << name;
        const int64_t node = word(nl);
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
        }
    }
    // A detailed level, then a simple one at every distance; a small model's one level at every
    // distance.
    EXPECT_TRUE(levels == 1 || levels == 2) << name;
    if (!distances.empty()) {
        EXPECT_EQ(distances.back(), MODEL_LOD_EVERY_DISTANCE) << name << ": the last level at every distance";
    }
    if (distances.size() == 2) {
        EXPECT_LT(distances[0], 0x80000000u) << name << ": a detailed first level";
    }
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
        // A dynamic object's code has 21 bits; a placed record's (the bunker's) is looked up whole.
        const uint32_t code = ModelRefCode(e);
        uint8_t *model = code > 0x1FFFFF ? LookupModelRef(code, gen, nullptr, 0, 0) : FindObjectModel(0x40000000 | code, 0, nullptr);
        ASSERT_NE(model, DefaultBoxModel()) << file;
        CheckModel(model, gen->models[i].size, file.c_str());
    }
    // The mission-placed bunker and SAM launcher: found by their ids (as a record with bit 30 in
    // its id finds them), rounds stop on their faces and enough hits destroy them.
    for (const auto &[code, name] : {std::pair<uint32_t, const char *>{0x220017u, "BUNKER"}, {0x14805Au, "SAM LAUNCHER"}}) {
        int32_t found = -1;
        LookupModelRef(code, gen, nullptr, 0, 0, &found);
        ASSERT_GE(found, 0) << std::hex << code;
        EXPECT_STREQ(ModelRefDisplayName(ModelRefEntryAt(gen, found)), name);
        const uint8_t *m = LookupModelRef(code, gen, nullptr, 0, 0);
        ASSERT_EQ(m, gen->models[found].model.load());
        EXPECT_NE(ModelRefWord(m + MODEL_HDR_SOLID), 0u) << std::hex << code;
        EXPECT_GT((int32_t)ModelRefWord(m + MODEL_HDR_HIT_LIMIT), 0) << std::hex << code;
    }
    WorldDataFiles.genModelList = saved;

    const auto regions = MkwAirfieldRegions();
    EXPECT_GE(regions.size(), 20u) << "the menu's four airfields and the other fields of the area";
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

namespace {

// The node of opcode `op` in a level's node list, or -1.
int64_t NodeOf(const uint8_t *m, const uint8_t *entry, uint32_t op)
{
    for (int64_t at = ModelRefWord(entry + MODEL_LOD_NODES);; at += 4) {
        const uint32_t node = ModelRefWord(m + at);
        if (node == MODEL_NODE_END) return -1;
        if (ModelRefWord(m + node) == op) return node;
    }
}

int Faces(const uint8_t *m, const uint8_t *entry)
{
    int n = 0;
    for (int64_t at = NodeOf(m, entry, MODEL_OP_POLYGON_LIST) + 4; ModelRefWord(m + at) < 0x80000000u; at += 4) n++;
    return n;
}
// The faces of a level the face drawer leaves out when the model is seen from inside.
int FacesHiddenInside(const uint8_t *m, const uint8_t *entry)
{
    int n = 0;
    for (int64_t at = NodeOf(m, entry, MODEL_OP_POLYGON_LIST) + 4; ModelRefWord(m + at) < 0x80000000u; at += 4)
        if (Half(m + ModelRefWord(m + at) + MODEL_FACE_DETAIL) & MODEL_DETAIL_INSIDE_HIDDEN) n++;
    return n;
}

// The display textures (ids 200 to 205) the faces of a level drawn from inside show, one bit
// each, and whether a face shows one twice.
uint32_t DisplaysShownInside(const uint8_t *m, const uint8_t *entry, bool *twice)
{
    uint32_t shown = 0;
    *twice = false;
    for (int64_t at = NodeOf(m, entry, MODEL_OP_POLYGON_LIST) + 4; ModelRefWord(m + at) < 0x80000000u; at += 4) {
        const uint8_t *face = m + ModelRefWord(m + at);
        const int texture = Half(face + MODEL_FACE_TEXTURE) - 1;
        if ((Half(face + MODEL_FACE_DETAIL) & MODEL_DETAIL_INSIDE_HIDDEN) || texture < 200 || texture > 205) continue;
        *twice = *twice || (shown & (1u << (texture - 200)));
        shown |= 1u << (texture - 200);
    }
    return shown;
}

}  // namespace

// The jet and the carrier written by the builder and read back through the library: levels and
// their distances, face counts, extents, the moving parts, lights, the contact list and the
// other header tables.
TEST_F(SampleModels, TheJetsAndTheCarrierReadBack)
{
    ASSERT_EQ(LoadLibTables(), 0);
    for (int32_t index : {0, 6}) {
        SCOPED_TRACE(index);
        ModelRefEntry *e = ModelRefEntryAt(GenericModelList, index);
        ASSERT_EQ(LoadLibModel(nullptr, e, GenericModelList, index, ModelRefCode(e)), 0);
        const uint8_t *m = GenericModelList->models[index].model.load();
        const int32_t size = GenericModelList->models[index].size;
        ASSERT_EQ(ModelBlockCheck(m, size), 0);
        EXPECT_EQ(m[MODEL_HDR_SCALE], 8);
        const uint8_t *near = m + ModelRefWord(m + MODEL_HDR_LOD_A), *far = near + MODEL_LOD_BYTES;
        EXPECT_EQ(ModelRefWord(near + MODEL_LOD_DISTANCE), 0x800u);
        EXPECT_EQ(ModelRefWord(far + MODEL_LOD_DISTANCE), MODEL_LOD_EVERY_DISTANCE);
        EXPECT_EQ(ModelRefWord(far + MODEL_LOD_BYTES), 0xFFFFFFFFu);
        EXPECT_GE(Faces(m, near), 300);
        EXPECT_LE(Faces(m, near), 600);
        EXPECT_GE(Faces(m, far), 30);
        EXPECT_LE(Faces(m, far), 60);
        // From its own cockpit the jet's skin is left out, or it would fill the view; what is
        // left are the screens of its cockpit kind's displays (kind 3 for the F-14: 200, 201,
        // 202 and 205; kind 2 for the F-22: all six), one face each.
        bool twice = false;
        const uint32_t displays = DisplaysShownInside(m, near, &twice);
        EXPECT_EQ(displays, index == 0 ? 0x27u : 0x3Fu);
        EXPECT_FALSE(twice);
        EXPECT_EQ(FacesHiddenInside(m, near), Faces(m, near) - std::popcount(displays));
        EXPECT_EQ(FacesHiddenInside(m, far), Faces(m, far));
        // About 62 ft long: half of it in model units (one world unit each) >> 8, plus 64.
        EXPECT_NEAR((double)ModelRefWord(m + MODEL_HDR_ALONG), 31 * MKW_WORLD_UNITS_PER_FT / 256 + 64, 2);
        EXPECT_EQ(ModelRefWord(m + MODEL_HDR_RADIUS),
                  std::max({ModelRefWord(m + MODEL_HDR_ACROSS), ModelRefWord(m + MODEL_HDR_HEIGHT), ModelRefWord(m + MODEL_HDR_ALONG)}));
        // The moving parts of the detailed level, each with vertices to move.
        std::vector<int> kinds;
        const uint32_t parts = ModelRefWord(near + MODEL_LOD_PARTS), partsEnd = ModelRefWord(near + MODEL_LOD_PARTS_END);
        ASSERT_NE(parts, 0u);
        EXPECT_NE(ModelRefWord(near + MODEL_LOD_REST_POSE), 0u);
        for (uint32_t p = parts; p < partsEnd; p += MODEL_PART_BYTES) {
            kinds.push_back(Half(m + p + MODEL_PART_KIND));
            EXPECT_NE(Half(m + parts + ModelRefWord(m + p + MODEL_PART_REFS)), -1) << "part kind " << kinds.back();
        }
        for (int k : {0, 2, 4, 6, 20, 28, 29, 10, 11, 14, 40, 23, 24, 30, 31})
            EXPECT_NE(std::find(kinds.begin(), kinds.end(), k), kinds.end()) << "part kind " << k;
        EXPECT_EQ(std::find(kinds.begin(), kinds.end(), 18) != kinds.end(), index == 6) << "the bay doors";
        EXPECT_EQ(ModelRefWord(far + MODEL_LOD_PARTS), 0u);
        // Navigation lights and the anti-collision string.
        const int64_t lights = NodeOf(m, near, MODEL_OP_LIGHTS), strings = NodeOf(m, near, MODEL_OP_LIGHT_STRINGS);
        ASSERT_GE(lights, 0);
        ASSERT_GE(strings, 0);
        EXPECT_EQ((int32_t)ModelRefWord(m + lights + 4 + 3 * MODEL_LIGHT_RECORD_BYTES), -1) << "three lights";
        EXPECT_EQ(ModelRefWord(m + strings + 4 + MODEL_STRING_KIND), (uint32_t)MODEL_STRING_KIND_LIGHTS);
        EXPECT_NE(ModelRefWord(m + strings + 4 + MODEL_STRING_DARK_MS), 0u) << "it blinks";
        // The header tables: control data, the contact list, no faces for collisions, a hit limit.
        EXPECT_NE(ModelRefWord(m + MODEL_HDR_CONTROL), 0u);
        EXPECT_EQ(ModelRefWord(m + MODEL_HDR_COLLISION), 0u);
        EXPECT_EQ(ModelRefWord(m + MODEL_HDR_SOLID), 0u);
        EXPECT_GT((int32_t)ModelRefWord(m + MODEL_HDR_HIT_LIMIT), 0);
        const uint32_t contacts = ModelRefWord(m + MODEL_HDR_CONTACTS);
        ASSERT_NE(contacts, 0u);
        const int64_t vb = ModelRefWord(near + MODEL_LOD_VERTICES);
        int wheels = 0, hooks = 0, body = 0, n = 0;
        int32_t wheelY = 0;
        for (uint32_t c = contacts; (int32_t)ModelRefWord(m + c) >= 0; c += MODEL_CONTACT_BYTES, n++) {
            const uint32_t flags = ModelRefWord(m + c + MODEL_CONTACT_FLAGS);
            const int32_t y = Half(m + vb + 2 + ModelRefWord(m + c) + 4);
            if (flags & MODEL_CONTACT_WHEEL) wheels++, wheelY = y;
            if (flags & MODEL_CONTACT_HOOK) hooks++;
            if (flags & MODEL_CONTACT_BODY) {
                body++;
                EXPECT_GT(y, wheelY) << "the body stands above the wheels";
            }
        }
        EXPECT_EQ(wheels, 3);
        EXPECT_EQ(hooks, 1);
        EXPECT_EQ(body, 4);
        EXPECT_LE(n, MODEL_CONTACTS_MAX);
    }

    // The carrier: its deck faces for the deck contact, up at the deck's height; indestructible.
    ModelRefEntry *e = ModelRefEntryAt(GenericModelList, 50);
    ASSERT_EQ(LoadLibModel(nullptr, e, GenericModelList, 50, ModelRefCode(e)), 0);
    const uint8_t *m = GenericModelList->models[50].model.load();
    ASSERT_EQ(ModelBlockCheck(m, GenericModelList->models[50].size), 0);
    EXPECT_EQ(m[MODEL_HDR_SCALE], 6);
    // About 1,050 ft long: half of it in model units (four world units each) >> 6, plus 64.
    EXPECT_NEAR((double)ModelRefWord(m + MODEL_HDR_ALONG) - 64, 525 * MKW_WORLD_UNITS_PER_FT / 4 / 64, 15);
    EXPECT_EQ((int32_t)ModelRefWord(m + MODEL_HDR_HIT_LIMIT), MODEL_HIT_LIMIT_NONE);
    // A mission creates it as a dynamic object: its control data, of the ship kind.
    ASSERT_NE(ModelRefWord(m + MODEL_HDR_CONTROL), 0u);
    EXPECT_EQ(m[ModelRefWord(m + MODEL_HDR_CONTROL)], MKW_CONTROL_SHIP);
    EXPECT_EQ(ModelRefWord(m + MODEL_HDR_CONTACTS), 0u);
    const uint8_t *near = m + ModelRefWord(m + MODEL_HDR_LOD_A);
    EXPECT_EQ(FacesHiddenInside(m, near), 0) << "only aircraft hide their skin";
    const int64_t vb = ModelRefWord(near + MODEL_LOD_VERTICES);
    int deckFaces = 0, contactFaces = 0;
    uint32_t wires = 0;
    for (uint32_t c = ModelRefWord(m + MODEL_HDR_COLLISION); ModelRefWord(m + c) != 0xFFFFFFFFu; c += MODEL_COLLISION_BYTES) {
        const uint8_t *face = m + ModelRefWord(m + c);
        const uint32_t flags = ModelRefWord(m + c + 4);
        EXPECT_GT(Half(face + MODEL_FACE_NORMAL + 2), MODEL_NORMAL_ONE * 9 / 10);
        const int32_t y = Half(m + vb + 2 + ModelRefWord(face + MODEL_FACE_VERTICES) + 4) * 4;
        if (flags & (MODEL_COLLISION_WIRE_1 * 0xF)) {
            // A wire lies just above the deck, one face for each of wires 1 to 4.
            EXPECT_GT(y, 13312);
            EXPECT_LT(y, 13312 + 200);
            wires |= flags & (MODEL_COLLISION_WIRE_1 * 0xF);
            continue;
        }
        EXPECT_TRUE(flags & MODEL_COLLISION_DECK);
        EXPECT_EQ(y, 13312);
        deckFaces++;
        if (flags & MODEL_COLLISION_CONTACT) contactFaces++;
    }
    EXPECT_GE(deckFaces, 1);
    EXPECT_GE(contactFaces, 1);
    EXPECT_EQ(wires, MODEL_COLLISION_WIRE_1 * 0xFu) << "wires 1 to 4";
    // The hull's sides are solid.
    int solid = 0;
    for (uint32_t c = ModelRefWord(m + MODEL_HDR_SOLID); c && ModelRefWord(m + c) != 0xFFFFFFFFu; c += MODEL_COLLISION_BYTES) {
        EXPECT_LT(std::abs(Half(m + ModelRefWord(m + c) + MODEL_FACE_NORMAL + 2)), MODEL_NORMAL_ONE / 2);
        solid++;
    }
    EXPECT_GE(solid, 4);
    // Nothing under the flight deck faces up: a surface hidden there shows through the deck in
    // the cockpit view from it, where the depth across the deck's large faces is coarse.
    for (int64_t at = NodeOf(m, near, MODEL_OP_POLYGON_LIST) + 4; ModelRefWord(m + at) < 0x80000000u; at += 4) {
        const uint8_t *face = m + ModelRefWord(m + at);
        if (Half(face + MODEL_FACE_NORMAL + 2) < MODEL_NORMAL_ONE / 2) continue;
        const int count = Half(face + MODEL_FACE_COUNT);
        int32_t top = INT32_MIN;
        for (int i = 0; i < count; i++)
            top = std::max<int32_t>(top, Half(m + vb + 2 + ModelRefWord(face + MODEL_FACE_VERTICES + 4 * i) + 4) * 4);
        EXPECT_GE(top, 13312) << "an up-facing face under the flight deck, at offset " << ModelRefWord(m + at);
    }
}

// The flight start's binding of the store model table over the sample world's library: every
// row finds a model of its own (none falls back to the box), "GEN.MRF" serving the codes with
// bit 0x40000000.
TEST_F(SampleModels, EveryStoreModelRowBindsASampleModel)
{
    ASSERT_EQ(LoadLibTables(), 0);
    ModelRefList *gen = Attach(Read("simdata/GEN.MRF"), "GEN.MRF");
    ASSERT_NE(gen, nullptr);
    ModelRefList *saved = WorldDataFiles.genModelList;
    WorldDataFiles.genModelList = gen;
    StoreModelRow savedRows[STORE_MODEL_ROWS];
    std::copy(std::begin(StoreModelTable), std::end(StoreModelTable), savedRows);
    StoreModelsBind();
    for (const StoreModelRow &row : StoreModelTable) {
        EXPECT_NE(row.model, nullptr) << std::hex << row.code;
        EXPECT_NE(row.model, DefaultBoxModel()) << std::hex << row.code;
    }
    // The two families share their models.
    EXPECT_EQ(StoreModelTable[11].model, StoreModelTable[16].model);
    // What the stores draw around the cockpit eye (canopies, crew positions, the seat and the
    // pilot) is hidden from there, or it fills the cockpit view; the parachute and the weapons
    // are seen from outside only.
    for (const StoreModelRow &row : StoreModelTable) {
        const bool weapon = (row.code & 0x401E8000u) == 0x401E0000u;
        if (!row.model || row.code == 0x50A || weapon) continue;
        const uint8_t *near = row.model + ModelRefWord(row.model + MODEL_HDR_LOD_A);
        EXPECT_EQ(FacesHiddenInside(row.model, near), Faces(row.model, near)) << std::hex << row.code;
    }
    std::copy(std::begin(savedRows), std::end(savedRows), StoreModelTable);
    WorldDataFiles.genModelList = saved;
}
