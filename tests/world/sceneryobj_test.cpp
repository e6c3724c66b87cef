// Scenery objects: a .SUP file with records of two regions, loaded by each and saved again
// with the editor's objects; full zone offsets in stored coordinates; the states at a region
// load by simOriginalScnStates; what the release writes (.OVR and .SUP, the 999 cap, the size,
// the switches); a dropped region's edits; the shut-down save with an empty buffer; hostile
// .SUP, .ORF and .OVR images; and the sample world's .ORF files read back through a region
// load, every object with its model and on level ground.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cockpit/editor.h"
#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_airfields.h"
#include "tools/mkworld/mkw_models.h"
#include "tools/mkworld/mkw_runways.h"
#include "tools/mkworld/mkw_scenery.h"
#include "tools/mkworld/mkw_terrain.h"
#include "world/loader.h"
#include "world/modelref.h"
#include "world/region.h"
#include "world/sceneryobj.h"
#include "world/world.h"
#include "world/worlddata.h"

namespace {

// Two regions side by side at San Francisco.
constexpr int32_t kAX = 475, kBX = 476, kZ = 255;

uint32_t U32(const std::string &b, size_t at)
{
    // The step through uint8_t matters where char is signed: a byte of 0xFF would otherwise widen
    // to 0xFFFFFFFF and swamp the OR. The lowest byte comes first, so 16 00 22 00 reads as
    // 0x220016.
    return (uint32_t)(uint8_t)b[at] | (uint32_t)(uint8_t)b[at + 1] << 8 | (uint32_t)(uint8_t)b[at + 2] << 16 |
           (uint32_t)(uint8_t)b[at + 3] << 24;
}
std::string Str(const std::vector<uint8_t> &b) { return std::string(b.begin(), b.end()); }

// Column and row are world cell numbers, region * 8 + 0..7, so kAX * 8 + 1 is the second column of
// region kAX. Heading and height get non-zero values so that a field lost on the way to a file and
// back shows up.
SceneryObject Object(int32_t column, int32_t row, uint32_t type, int32_t x = 100, int32_t z = 200)
{
    SceneryObject o;
    // Clears padding as well as fields, because the tests copy whole objects byte for byte into
    // buffers with memcpy.
    std::memset(static_cast<void *>(&o), 0, sizeof o);
    o.size = SCENERY_OBJECT_BYTES;
    o.typeCode = type;
    o.cellColumn = (int16_t)column;
    o.cellRow = (int16_t)row;
    o.x = x;
    o.z = z;
    o.heading = 7200;
    o.heightAboveGround = 55;
    return o;
}

// Every object of a list buffer, in cell order.
std::vector<SceneryObject *> Objects(uint8_t *buffer, int32_t size)
{
    // The pointers lead into the caller's buffer and dangle once the region that owns it is
    // released. Order is by cell index, row * 8 + column, and within a cell by place in its list.
    std::vector<SceneryObject *> v;
    for (int32_t cell = 0; cell < REGION_CELLS; cell++)
        for (SceneryObject *o = SceneryFirstObject(buffer, size, cell); o; o = SceneryNextObject(buffer, size, o))
            v.push_back(o);
    return v;
}

// Gives each test an empty world in a temporary folder. The loader, the saves and the editor
// buffer all work through globals, so SetUp keeps the earlier values and TearDown puts them back;
// the allocation counters are compared in between.
class SceneryObjects : public ::testing::Test {
protected:
    std::string dir;
    SimConfig configBefore;
    SwitchFlags switchesBefore;
    SuppObjectBufferRec suppBefore;
    TcpControl *loaderBefore = nullptr;
    int32_t allocs = 0, frees = 0;
    // Length of the log text that NewLog has handed out so far.
    size_t logMark = 0;

    void SetUp() override
    {
        dir = TestTempDir("sceneryobj") + "/";
        DebugLogStart(dir.c_str());
        AppPathSet(dir.c_str());
        configBefore = g_simConfig;
        switchesBefore = g_switchFlags;
        suppBefore = SuppObjects;
        SuppObjects = SuppObjectBufferRec{};
        loaderBefore = SimTcpControl;
        SimTcpControl = nullptr;
        // Must come before the tables are reset: overwriting a record first would lose its
        // pointers and leak the memory.
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        for (RegionRecord &r : retiredRegionTable) r = RegionRecord{};
        // Put and the saves write into these folders. It does no harm if both regions share one,
        // since create_directories accepts a folder that exists.
        for (int32_t x : {kAX, kBX})
            std::filesystem::create_directories(std::filesystem::path(dir + MkwElpName(x, kZ)).parent_path());
        // Taken after the release above, so memory left by an earlier test does not count against
        // this one.
        allocs = MemAllocCount.load();
        frees = MemFreeCount.load();
    }
    void TearDown() override
    {
        // Runs before the counters are compared, and while the test's settings and path still
        // hold, because releasing an edited region can write files.
        FreeRegionMemory();
        EXPECT_EQ(MemAllocCount.load() - allocs, MemFreeCount.load() - frees) << "allocations balance";
        g_simConfig = configBefore;
        g_switchFlags = switchesBefore;
        // Tests point this record at a local vector that ends with the test body, so the earlier
        // contents go back here.
        SuppObjects = suppBefore;
        SimTcpControl = loaderBefore;
        EditObjectsAdded = 0;
        AppPathSet("");
        SimLogSetOutputs(0);
    }
    std::string FileOf(int32_t x, const char *extension)
    {
        // Swaps the three letters at the end of the terrain file's name for another extension,
        // which is therefore passed without its dot. The region's files thus share one folder and
        // base name.
        std::string name = MkwElpName(x, kZ);
        return dir + name.substr(0, name.size() - 3) + extension;
    }
    void Put(int32_t x, const char *extension, const std::string &bytes)
    {
        // A failed ASSERT leaves just this helper; the calling test goes on.
        ASSERT_TRUE(TestWriteFile(FileOf(x, extension), bytes));
    }
    std::string NewLog()
    {
        std::string log = TestReadFile(dir + "debug.txt");
        // Returns the text added since the last call, so calling it also uses up that text and
        // later counts start fresh. The min keeps substr from throwing if the file is shorter than
        // the mark.
        std::string fresh = log.substr(std::min(logMark, log.size()));
        logMark = log.size();
        return fresh;
    }
    // Loads the region's .SUP into the record as a region load does.
    int32_t LoadSup(RegionRecord &r, int32_t x)
    {
        r.regionX = (int16_t)x, r.regionZ = kZ;
        // Stays null when the loader refuses the file, which leaves the record with a null pointer
        // and size 0.
        void *lists = nullptr;
        std::string path = FileOf(x, "SUP");
        r.supplementalObjectsSize = LoadSceneryObjectFile(path.c_str(), &lists, 0, 0, x, kZ);
        r.supplementalObjects = static_cast<uint8_t *>(lists);
        return r.supplementalObjectsSize;
    }
    // A record of region x with these .ORF lists.
    void GiveObjects(RegionRecord &r, int32_t x, const std::vector<MkwSceneryItem> &items)
    {
        std::vector<uint8_t> image = MkwObjectListImage(x, kZ, items);
        r.regionX = (int16_t)x, r.regionZ = kZ;
        // The block comes from MemAlloc because the record owns it and FreeRegion releases it; the
        // vector's own storage could not be handed over, and the counters would not balance.
        r.objects = static_cast<uint8_t *>(MemAlloc(image.size()));
        std::memcpy(r.objects, image.data(), image.size());
        r.objectsSize = (int32_t)image.size();
    }
    // Fills the .SUP side of a record and leaves its .ORF lists alone, so a test can give both to
    // one region without any file on disk.
    void GiveSupplemental(RegionRecord &r, int32_t x, const std::vector<MkwSceneryItem> &items)
    {
        std::vector<uint8_t> image = MkwObjectListImage(x, kZ, items);
        r.regionX = (int16_t)x, r.regionZ = kZ;
        r.supplementalObjects = static_cast<uint8_t *>(MemAlloc(image.size()));
        std::memcpy(r.supplementalObjects, image.data(), image.size());
        r.supplementalObjectsSize = (int32_t)image.size();
    }
};

size_t Count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    // Moves on by one character after a match, so overlapping matches count too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// Listed in the order the save logs them, which ExpectInOrder relies on. The texts stop before the
// number, so they match whatever the value is.
const char *const kStatLines[5] = {
    "NUMBER OF OBJECTS ADDED this session = ", "NUMBER OF OBJECTS DELETED this session = ",
    "NUMBER OF NEEDED MODELS this session = ", "NUMBER OF CACHED OBJECTS this session = ",
    "HIGHEST NEW INDEX this session = ",
};

TEST_F(SceneryObjects, ASupOfTwoRegionsLoadsEachOnesOwnAndKeepsAllWhenSavedAgain)
{
    // These two land in cells 2 * 8 + 1 = 17 and 7 * 8 + 7 = 63 of the region; x = 16383 is the
    // largest offset inside a cell.
    SceneryObject a1 = Object(kAX * 8 + 1, kZ * 8 + 2, 0x220016), a2 = Object(kAX * 8 + 7, kZ * 8 + 7, 2, 16383, 0);
    a2.transform[0] = 300, a2.transform[1] = 400, a2.transform[2] = 200, a2.heading = 0;
    SceneryObject b1 = Object(kBX * 8, kZ * 8, 0x21001D, 5, 6);
    // 0x8 has to survive the load, while SCENERY_NEVER_STORED has to be gone afterwards.
    b1.state[0] = 3, b1.objectWord = -2, b1.flags = 0x8 | SCENERY_NEVER_STORED;
    // The other region's record sits between the two of kAX, so a load has to step over it and
    // carry on rather than stop there.
    const std::string file = Str(MkwSceneryObjectFile(SUP_FILE_VERSION, {a1, b1, a2}));
    Put(kAX, "SUP", file);
    Put(kBX, "SUP", file);

    RegionRecord &ra = regionTable[0], &rb = regionTable[1];
    ASSERT_GT(LoadSup(ra, kAX), 0);
    ASSERT_GT(LoadSup(rb, kBX), 0);
    // These pointers are good until FreeRegionMemory below releases both lists.
    std::vector<SceneryObject *> inA = Objects(ra.supplementalObjects, ra.supplementalObjectsSize);
    std::vector<SceneryObject *> inB = Objects(rb.supplementalObjects, rb.supplementalObjectsSize);
    ASSERT_EQ(inA.size(), 2u);
    ASSERT_EQ(inB.size(), 1u);
    EXPECT_EQ(SceneryFirstObject(ra.supplementalObjects, ra.supplementalObjectsSize, 2 * 8 + 1), inA[0]);
    EXPECT_EQ(SceneryFirstObject(ra.supplementalObjects, ra.supplementalObjectsSize, 63), inA[1]);
    EXPECT_EQ(inA[0]->typeCode, 0x220016u);
    EXPECT_EQ(inA[0]->x, 100);
    EXPECT_EQ(inA[0]->z, 200);
    EXPECT_EQ(inA[0]->heading, 7200);
    EXPECT_EQ(inA[0]->heightAboveGround, 55);
    EXPECT_EQ(inA[0]->flags, (uint32_t)SCENERY_FROM_SUP);
    EXPECT_EQ(inA[0]->size, SCENERY_OBJECT_BYTES);
    EXPECT_EQ(inA[1]->x, 16383);
    // A box building gets its footprint from the editor's reset: heading north, half extents.
    EXPECT_EQ(inA[1]->footprint[0], 200);
    // Half of 400 and half of 200 from a2's transform; heading 0 leaves the two sides unturned.
    EXPECT_EQ(inA[1]->footprint[2], 100);
    EXPECT_EQ(inA[1]->directionZ, 16384);
    EXPECT_EQ(inB[0]->state[0], 3);
    EXPECT_EQ(inB[0]->objectWord, -2);
    EXPECT_EQ(inB[0]->flags, 0x8u | SCENERY_FROM_SUP) << "only the stored properties are taken";
    // Also moves the log mark, so the counts after the save see the save's lines alone.
    EXPECT_EQ(NewLog().find("ERROR"), std::string::npos);

    // The editor added one object in each region: full zone offsets as its buffer keeps them.
    std::vector<uint8_t> buffer(SUPP_OBJECT_BYTES, 0);
    // The place inside the cell is bits 8 to 21 of such an offset. For x, 0x00C12300 >> 8 is
    // 0xC123, and the low 14 bits of that are 0x0123; z gives 0x3456 in the same way.
    SceneryObject addA = Object(kAX * 8 + 3, kZ * 8 + 4, 0x248028, 0x00C12300, 0x01345600);
    SceneryObject addB = Object(kBX * 8 + 5, kZ * 8 + 1, 0x208003, 0x01567800, 0x00789A00);
    addB.flags = SCENERY_MET | SCENERY_TAKEN;  // run-time marks a save clears first
    // This object, kept out by its flag, and the next, with type code 0, must both be passed over.
    // They stand between the two real ones, so the save also has to go on after a skipped object.
    SceneryObject skipped = Object(kAX * 8, kZ * 8, 0x208001);
    skipped.flags = SCENERY_NOT_SAVED;
    SceneryObject removed = Object(kAX * 8, kZ * 8, 0);
    std::memcpy(&buffer[0], &addA, 128);
    std::memcpy(&buffer[128], &skipped, 128);
    std::memcpy(&buffer[256], &removed, 128);
    std::memcpy(&buffer[384], &addB, 128);
    // The end mark, a size word of 0xFFFF, right behind the fourth object at 4 * 128 = 512.
    buffer[512] = buffer[513] = 0xFF;
    // Pointer, capacity, and bytes in use; the last is also the offset of the end mark.
    SuppObjects = {buffer.data(), (int32_t)buffer.size(), 512};
    EditObjectsAdded = 2;
    FreeRegionMemory();  // nothing edited: the files stay as they were
    EXPECT_EQ(TestReadFile(FileOf(kAX, "SUP")), file);
    EXPECT_EQ(SaveSceneryObjects(), 0);

    for (int32_t x : {kAX, kBX}) {
        std::string saved = TestReadFile(FileOf(x, "SUP"));
        // The header of 8 bytes, three old records, one new one and the end record: 8 + 5 * 104 =
        // 528.
        ASSERT_EQ(saved.size(), 8u + 5 * 104) << x;
        EXPECT_EQ(U32(saved, 0), (uint32_t)SUP_FILE_VERSION);
        // The count in the header leaves out the end record.
        EXPECT_EQ(U32(saved, 4), 4u);
        EXPECT_EQ(saved.substr(8, 3 * 104), file.substr(8, 3 * 104)) << "the old records as they were";
        // The new record decodes to the object's place inside its cell.
        SceneryObject back;
        std::memset(static_cast<void *>(&back), 0, sizeof back);
        DecodeSceneryObject(reinterpret_cast<const uint8_t *>(saved.data()) + 8 + 3 * 104, &back);
        const SceneryObject &added = x == kAX ? addA : addB;
        EXPECT_EQ(back.typeCode, added.typeCode);
        // Holds for addA as 0x0123: the full zone offset has been brought down to a place within
        // the cell.
        EXPECT_EQ(back.x, (added.x >> 8) & 0x3FFF);
        EXPECT_EQ(back.z, (added.z >> 8) & 0x3FFF);
        EXPECT_EQ(back.cellColumn, added.cellColumn);
        EXPECT_EQ(saved.substr(8 + 4 * 104), std::string(104, '\0')) << "the end record";
    }
    std::string log = NewLog();
    for (const char *line : kStatLines) EXPECT_EQ(Count(log, line), 1u) << line << log;
    // The double space is right: the text ends in one space, and the number is printed with one
    // before and one after it.
    EXPECT_NE(log.find("NUMBER OF OBJECTS ADDED this session =  2 \n"), std::string::npos) << log;
}

TEST_F(SceneryObjects, StoredCoordinatesOf16384OrMoreAreFullZoneOffsets)
{
    // The wanted values are what decoding gives. If both coordinates are in 0..16383 they come
    // back unchanged; otherwise both are taken as full offsets, shifted down by 8 and masked to 14
    // bits. So {16384, 5} gives 16384 >> 8 = 64 and 5 >> 8 = 0, and -256 gives -1 & 0x3FFF =
    // 0x3FFF.
    struct Case {
        int32_t x, z, wantX, wantZ;
    } cases[] = {
        {0, 0, 0, 0},
        {16383, 100, 16383, 100},
        {0x01234567, 0x00ABCDEF, (0x01234567 >> 8) & 0x3FFF, (0x00ABCDEF >> 8) & 0x3FFF},
        {16384, 5, 64, 0},  // one word at 16384 makes both full offsets
        {7, 0x7FFFFFFF, 0, 0x3FFF},
        {-256, 3, 0x3FFF, 0},
    };
    for (const Case &c : cases) {
        SceneryObject o = Object(3, 4, 9, c.x, c.z), back;
        uint8_t stored[SCENERY_STORED_BYTES];
        EncodeSceneryObject(&o, stored);
        // Encoding stores the coordinate whole, merely XORed with the mask; the reduction to a
        // cell offset happens in DecodeSceneryObject.
        EXPECT_EQ((int32_t)U32(std::string((char *)stored, sizeof stored), STORED_X_AT), c.x ^ (int32_t)SCENERY_COORD_MASK);
        std::memset(static_cast<void *>(&back), 0, sizeof back);
        DecodeSceneryObject(stored, &back);
        EXPECT_EQ(back.x, c.wantX) << c.x << ", " << c.z;
        EXPECT_EQ(back.z, c.wantZ) << c.x << ", " << c.z;
    }
}

TEST_F(SceneryObjects, StatesAtARegionLoadFollowOriginalScnStates)
{
    // Both stand in one cell, so their order in the file is their order in the list and v[0] below
    // is the damaged one.
    SceneryObject damaged = Object(kAX * 8 + 2, kZ * 8, 0x220016), whole = Object(kAX * 8 + 2, kZ * 8, 0x21001D);
    damaged.state[0] = 4, damaged.state[1] = 1;
    // LoadRegion reads the terrain along with the objects, so the region gets an .ELP of its own.
    Put(kAX, "ELP", Str(MkwElpFile(kAX, kZ)));
    Put(kAX, "SUP", Str(MkwSceneryObjectFile(SUP_FILE_VERSION, {damaged, whole})));
    struct Case {
        // Mode 0 keeps the stored states. Mode 1 clears them for this run without marking
        // anything. Mode 2 clears them and marks both object and region, so a release would write
        // the cleared states to the file.
        int32_t mode;
        uint8_t state0;
        bool changed, regionMarked;
    } cases[] = {{0, 4, false, false}, {1, 0, false, false}, {2, 0, true, true}};
    for (const Case &c : cases) {
        g_simConfig.simOriginalScnStates = c.mode;
        // Set again in each round, because the release at the end of the round before empties the
        // record.
        regionTable[0].regionX = kAX, regionTable[0].regionZ = kZ;
        ASSERT_EQ(LoadRegion(0, 0, 1), 0);
        RegionRecord &r = regionTable[0];
        std::vector<SceneryObject *> v = Objects(r.supplementalObjects, r.supplementalObjectsSize);
        ASSERT_EQ(v.size(), 2u);
        EXPECT_EQ(v[0]->state[0], c.state0) << c.mode;
        EXPECT_EQ(v[0]->state[1], c.mode ? 0 : 1) << c.mode;
        EXPECT_EQ((v[0]->flags & SCENERY_STATE_CHANGED) != 0, c.changed) << c.mode;
        EXPECT_EQ((r.stateFlags.load() & REGION_SUPPLEMENTAL_EDITED) != 0, c.regionMarked) << c.mode;
        // The marks for the two lists are separate: a change to a .SUP object must not cause an
        // .OVR to be written.
        EXPECT_EQ(r.stateFlags.load() & REGION_OBJECTS_EDITED, 0u);
        // In mode 2 the region counts as edited, and without this the release would rewrite the
        // .SUP.
        g_simConfig.simFreezeScenery = 1;  // the release writes nothing back here
        FreeRegion(&r);
        g_simConfig.simFreezeScenery = 0;
    }
}

TEST_F(SceneryObjects, ReleaseWritesTheChangedObjectsAndTheAddedOnes)
{
    RegionRecord &r = regionTable[0];
    // Same type and cell, but just one is damaged. The undamaged one carries no change flag and
    // must stay out of the .OVR.
    SceneryObject plain = Object(kAX * 8, kZ * 8, 0x220016, 1, 1), damaged = Object(kAX * 8, kZ * 8, 0x220016, 2, 2);
    SceneryObject moved = Object(kAX * 8 + 1, kZ * 8 + 1, 0x21001D, 3, 3);
    damaged.state[1] = 2;
    moved.flags = SCENERY_STATE_CHANGED | SCENERY_MET;
    // The middle record takes 208 bytes instead of 128, so the walk reaches the third only if it
    // steps by each record's own size.
    GiveObjects(r, kAX, {{plain, 128}, {damaged, 208}, {moved, 128}});
    SceneryObject added = Object(kAX * 8 + 4, kZ * 8 + 4, 0x248028), gone = Object(kAX * 8 + 4, kZ * 8 + 4, 0);
    added.flags = SCENERY_FROM_SUP | SCENERY_TAKEN | 0x8;
    GiveSupplemental(r, kAX, {{added, 128}, {gone, 128}});
    // Each list has its own edited mark, and both are set so that this one release writes both
    // files.
    r.stateFlags = REGION_LOADED | REGION_OBJECTS_EDITED | REGION_SUPPLEMENTAL_EDITED;
    FreeRegion(&r);

    std::string ovr = TestReadFile(FileOf(kAX, "OVR")), sup = TestReadFile(FileOf(kAX, "SUP"));
    // Damage alone puts an object in the file, and so does the change flag alone: two records and
    // the end record, 8 + 3 * 104 = 320 bytes.
    ASSERT_EQ(ovr.size(), 8u + (2 + 1) * 104);
    EXPECT_EQ(U32(ovr, 0), (uint32_t)OVR_FILE_VERSION);
    EXPECT_EQ(U32(ovr, 4), 2u);
    // The damaged object was never met, so its key is still the zero that Object gave it.
    EXPECT_EQ(U32(ovr, 8 + STORED_KEY_X_AT), 0u);
    // A stored state takes four bytes, so + 4 is state[1].
    EXPECT_EQ(U32(ovr, 8 + STORED_STATE_AT + 4), 2u) << "the damaged one first, in list order";
    EXPECT_EQ(U32(ovr, 8 + 104 + STORED_TYPE_AT), 0x21001Du);
    ASSERT_EQ(sup.size(), 8u + (1 + 1) * 104) << "an object of type code 0 is not written";
    EXPECT_EQ(U32(sup, 0), (uint32_t)SUP_FILE_VERSION);
    EXPECT_EQ(U32(sup, 8 + STORED_TYPE_AT), 0x248028u);
    EXPECT_EQ(U32(sup, 8 + STORED_FLAGS_AT), 0x8u) << "run-time flags cleared before the save";
    // The release leaves the record empty, which is why the loop below can fill the same one
    // again.
    EXPECT_EQ(r.objects, nullptr);
    EXPECT_EQ(r.stateFlags.load(), 0u);

    // The switch SS and simFreezeScenery each keep the files as they are.
    for (int which = 0; which < 2; which++) {
        GiveObjects(r, kAX, {{moved, 128}});
        // Two added objects this time, against one in the file. If a switch failed to hold the
        // save back, the .SUP would grow from 216 to 320 bytes and the comparison would catch it.
        GiveSupplemental(r, kAX, {{added, 128}, {added, 128}});
        r.stateFlags = REGION_LOADED | REGION_OBJECTS_EDITED | REGION_SUPPLEMENTAL_EDITED;
        if (which)
            g_simConfig.simFreezeScenery = 1;
        else
            g_switchFlags.sceneryNoSave = 1;
        FreeRegion(&r);
        // Both are put back before the next round, so each is tested alone.
        g_switchFlags.sceneryNoSave = 0;
        g_simConfig.simFreezeScenery = 0;
        EXPECT_EQ(TestReadFile(FileOf(kAX, "OVR")), ovr) << which;
        EXPECT_EQ(TestReadFile(FileOf(kAX, "SUP")), sup) << which;
    }
}

TEST_F(SceneryObjects, AThousandObjectsWrite999WithTheWarning)
{
    RegionRecord &r = regionTable[0];
    std::vector<MkwSceneryItem> items;
    // Spreads the objects over all 64 cells, with i as x to keep them distinct. The last, i = 999,
    // goes to column 7 and row 124 % 8 = 4.
    for (int i = 0; i < 1000; i++) items.push_back({Object(kAX * 8 + i % 8, kZ * 8 + i / 8 % 8, 0x220016, i, 0), 128});
    GiveSupplemental(r, kAX, items);
    r.stateFlags = REGION_LOADED | REGION_SUPPLEMENTAL_EDITED;
    FreeRegion(&r);
    std::string sup = TestReadFile(FileOf(kAX, "SUP"));
    // 999 records and the end record make 1000 * 104 bytes.
    EXPECT_EQ(sup.size(), 8u + 1000 * 104);
    EXPECT_EQ(U32(sup, 4), 999u);
    // NewLog moves past this warning, so the same count further down sees the one from the
    // shut-down save.
    EXPECT_EQ(Count(NewLog(), "WARNING: HIT MAX # OUTPUT SUPP OBJECTS\n"), 1u);

    // The shut-down save appends nothing to a file that holds 999 already.
    std::vector<uint8_t> buffer(SUPP_OBJECT_BYTES, 0);
    SceneryObject added = Object(kAX * 8 + 2, kZ * 8 + 2, 0x21001D);
    std::memcpy(&buffer[0], &added, 128);
    buffer[128] = buffer[129] = 0xFF;
    SuppObjects = {buffer.data(), (int32_t)buffer.size(), 128};
    SaveSceneryObjects();
    // The file comes back byte for byte: the new object is left out and no older one gives way to
    // it.
    EXPECT_EQ(TestReadFile(FileOf(kAX, "SUP")), sup);
    EXPECT_EQ(Count(NewLog(), "WARNING: HIT MAX # OUTPUT SUPP OBJECTS\n"), 1u);
}

TEST_F(SceneryObjects, AnObjectNotMetThisRunKeepsItsOverrideRecord)
{
    // Two objects of the .ORF, both edited in an earlier run; only one was met in this one.
    SceneryObject met = Object(kAX * 8, kZ * 8, 0x220016, 10, 10), unmet = Object(kAX * 8, kZ * 8, 0x220016, 20, 20);
    SceneryObject oldMet = met, oldUnmet = unmet;
    // The key is the place the object has in the .ORF, and the record's other fields are its
    // edited values. The second record thus says that the object at x = 20 now stands at x = 30
    // with state 7.
    oldMet.keyX = oldMet.keyZ = 10, oldMet.keyHeight = 55, oldMet.state[0] = 1;
    oldUnmet.keyX = oldUnmet.keyZ = 20, oldUnmet.keyHeight = 55, oldUnmet.state[0] = 7, oldUnmet.x = 30;
    const std::string old = Str(MkwSceneryObjectFile(OVR_FILE_VERSION, {oldMet, oldUnmet}));
    RegionRecord &r = regionTable[0];
    GiveObjects(r, kAX, {{met, 128}, {unmet, 128}});
    // Owned by the record like the other lists, so it too has to come from MemAlloc.
    r.overrideObjects = static_cast<uint8_t *>(MemAlloc(old.size()));
    std::memcpy(r.overrideObjects, old.data(), old.size());
    r.overrideObjectsSize = (int32_t)old.size();
    // The renderer meets the first: its key is its place now, and its record applies.
    SceneryObject *first = SceneryFirstObject(r.objects, r.objectsSize, 0);
    // The key is taken before the record is applied, because the record replaces the object's
    // values and the original place would be lost.
    first->keyX = first->x, first->keyZ = first->z, first->keyHeight = first->heightAboveGround;
    first->flags |= SCENERY_MET;
    ASSERT_EQ(RestoreSceneryObjectPos(r.overrideObjects, r.overrideObjectsSize, first), 1);
    EXPECT_EQ(first->state[0], 1);
    // The object now has no damage and no change flag, so nothing is left to write for it,
    // although the old file held a record.
    first->state[0] = 0;  // then repaired in the editor
    r.stateFlags = REGION_LOADED | REGION_OBJECTS_EDITED;
    FreeRegion(&r);
    std::string ovr = TestReadFile(FileOf(kAX, "OVR"));
    ASSERT_EQ(U32(ovr, 4), 1u);
    // The survivor is the old second record, copied byte for byte. The list's own copy of that
    // object still has x = 20 and state 0, so writing from the list would have lost the earlier
    // edit.
    EXPECT_EQ(ovr.substr(8, 104), old.substr(8 + 104, 104));
}

TEST_F(SceneryObjects, ADroppedRegionLosesItsEditsAKeptOneWritesThem)
{
    SceneryObject moved = Object(kAX * 8, kZ * 8, 0x220016);
    moved.flags = SCENERY_STATE_CHANGED | SCENERY_MET;
    GiveObjects(regionTable[0], kAX, {{moved, 128}});
    regionTable[0].stateFlags = REGION_LOADED | REGION_OBJECTS_EDITED;
    // Turns the same object into one of the other region, so the two records differ in nothing
    // else that matters here.
    moved.cellColumn = kBX * 8;
    RegionRecord dropped;
    GiveObjects(dropped, kBX, {{moved, 128}});
    dropped.stateFlags = REGION_LOADED | REGION_OBJECTS_EDITED;
    // Marks the record as dropped before it is copied, so the copy in the retired table carries
    // the mark.
    MarkRegionForFree(&dropped);
    // The table's copy now owns the list. The local record still holds the same pointer and must
    // not be released as well.
    retiredRegionTable[4] = dropped;
    FreeRegionMemory();
    EXPECT_TRUE(TestFileExists(FileOf(kAX, "OVR")));
    EXPECT_FALSE(TestFileExists(FileOf(kBX, "OVR")));
    EXPECT_EQ(retiredRegionTable[4].objects, nullptr) << "released all the same";
}

TEST_F(SceneryObjects, AnEmptyBufferWritesNothingButTheFiveLines)
{
    std::vector<uint8_t> buffer(SUPP_OBJECT_BYTES, 0);
    // An end mark in first place: the buffer exists but holds no object.
    buffer[0] = buffer[1] = 0xFF;
    SuppObjects = {buffer.data(), (int32_t)buffer.size(), 0};
    // Taken after the vector is set up, so the comparison covers the save alone.
    int32_t before = MemAllocCount.load();
    EXPECT_EQ(SaveSceneryObjects(), 0);
    EXPECT_EQ(MemAllocCount.load(), before) << "no output buffer";
    std::string log = NewLog();
    ExpectInOrder(log, {kStatLines[0], kStatLines[1], kStatLines[2], kStatLines[3], kStatLines[4]});
    for (const auto &entry : std::filesystem::recursive_directory_iterator(dir))
        EXPECT_NE(entry.path().extension(), ".SUP") << entry.path();
    // In tool mode the save does not run.
    ToolMode = 1;
    SaveSceneryObjects();
    // TearDown does not restore ToolMode, so leaving it set would reach the tests that follow.
    ToolMode = 0;
    EXPECT_EQ(NewLog().find("NUMBER OF"), std::string::npos);
}

TEST_F(SceneryObjects, HostileSupFilesAreBoundedByTheFile)
{
    const SceneryObject o = Object(kAX * 8 + 1, kZ * 8 + 1, 0x220016);
    // 8 + 3 * 104 = 320 bytes, counting the end record.
    std::string two = Str(MkwSceneryObjectFile(SUP_FILE_VERSION, {o, o}));
    struct Case {
        const char *what;
        // Written over the header's count. Sizing by it would be ruinous in the first case:
        // 0x7FFFFFFF objects of 128 bytes come to about 256 GiB.
        uint32_t count;
        // A cut of 154 removes the end record and 50 bytes of the second: 320 - 154 = 166 = 8 +
        // 104 + 54, so one whole record is left.
        size_t cut;  // bytes taken off the end
        size_t objects;
    } cases[] = {
        {"a count of 0x7FFFFFFF", 0x7FFFFFFF, 0, 2},
        {"a file shorter than its count", 5, 0, 2},
        {"a file cut inside its second record", 2, 104 + 50, 1},
    };
    for (const Case &c : cases) {
        std::string file = two.substr(0, two.size() - c.cut);
        // The count is the second word of the header, lowest byte first.
        for (int i = 0; i < 4; i++) file[4 + i] = (char)(c.count >> (8 * i));
        Put(kAX, "SUP", file);
        RegionRecord &r = regionTable[0];
        ASSERT_GT(LoadSup(r, kAX), 0) << c.what;
        // Sized by the records the file holds (its end record included), not by its count.
        EXPECT_LE(r.supplementalObjectsSize, 256 + 4 * 128 + 256) << c.what;
        EXPECT_EQ(Objects(r.supplementalObjects, r.supplementalObjectsSize).size(), c.objects) << c.what;
        EXPECT_NE(NewLog().find("ERROR: Scenery object file count"), std::string::npos) << c.what;
        // Gives the lists back before the next case loads into the same slot, which would
        // otherwise overwrite the pointer.
        FreeRegion(&r);
    }
    // Another version, or no header: no lists.
    for (const std::string &file : {std::string("\x11\x22\x33\x44") + two.substr(4), two.substr(0, 7)}) {
        // The first image has a foreign version word; the second is 7 bytes long, one short of the
        // header.
        Put(kAX, "SUP", file);
        EXPECT_EQ(LoadSup(regionTable[0], kAX), 0);
        EXPECT_EQ(regionTable[0].supplementalObjects, nullptr);
    }
    std::string log = NewLog();
    EXPECT_NE(log.find("WARNING: Incompatible version: " + FileOf(kAX, "SUP")), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR: Scenery object file is shorter than its header"), std::string::npos) << log;
}

TEST_F(SceneryObjects, HostileOrfListsAreEmptiedWithALine)
{
    const SceneryObject o = Object(kAX * 8, kZ * 8, 0x220016);
    // Cell 0 holds both objects, at 256 and 384, behind the table of 64 offsets of four bytes
    // each.
    const std::vector<uint8_t> good = MkwObjectListImage(kAX, kZ, {{o, 128}, {o, 128}});
    auto put32 = [](std::vector<uint8_t> &b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
    };
    const uint32_t list0 = 256;  // cell 0's list: two records, its end mark at 512
    struct Case {
        const char *what;
        // A plain function pointer works because the lambdas capture nothing: list0 is a const
        // integer with a constant value and may be used without a capture.
        void (*spoil)(std::vector<uint8_t> &);
        // How many lists the check should refuse. Setting byte 3 turns offset 256 into 0x7F000100.
        // The size word 0xFFF0 makes a record of 65520 bytes. Offset 0x80 = 128 lies inside the
        // 256-byte table.
        int32_t emptied;
    } cases[] = {
        {"an offset past the end", [](std::vector<uint8_t> &b) { b[3] = 0x7F; }, 1},
        {"a size word of 0", [](std::vector<uint8_t> &b) { b[list0 + 128] = b[list0 + 129] = 0; }, 1},
        // Cut at cell 0's end mark: the other lists lie past the end too.
        {"a list without its end mark", [](std::vector<uint8_t> &b) { b.resize(list0 + 256); }, REGION_CELLS},
        {"a record past the end", [](std::vector<uint8_t> &b) { b[list0 + 128] = 0xF0, b[list0 + 129] = 0xFF; }, 1},
        {"a record over the offset table", [](std::vector<uint8_t> &b) { b[0] = 0x80, b[1] = 0; }, 1},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes = good;
        c.spoil(bytes);
        int32_t size = (int32_t)bytes.size();
        uint8_t *image = static_cast<uint8_t *>(MemAlloc(bytes.size()));
        std::memcpy(image, bytes.data(), bytes.size());
        // Takes the addresses of pointer and size, since it may drop the image altogether, as the
        // last case of this test shows.
        EXPECT_EQ(CheckSceneryObjectLists(&image, &size, "X.ORF"), c.emptied) << c.what;
        EXPECT_NE(NewLog().find("ERROR: Scenery object list is bad and was emptied: X.ORF, cell 0\n"),
                  std::string::npos)
            << c.what;
        EXPECT_EQ(SceneryFirstObject(image, size, 0), nullptr) << c.what;
        // Every walk ends.
        EXPECT_EQ(Objects(image, size).size(), 0u) << c.what;
        // The image belongs to the test and not to a region, so no release would reach it.
        MemFreeAndNull(&image);
    }
    // A list that another shares records with is refused; its end mark may be shared.
    std::vector<uint8_t> shared = good;
    // Cell 5 now begins at cell 0's second record, so the two lists overlap and the later one is
    // refused. Cell 6 points at the end mark at 512, which makes it an ordinary empty list.
    put32(shared, 4 * 5, list0 + 128);
    put32(shared, 4 * 6, 512);
    int32_t size = (int32_t)shared.size();
    uint8_t *image = static_cast<uint8_t *>(MemAlloc(shared.size()));
    std::memcpy(image, shared.data(), shared.size());
    EXPECT_EQ(CheckSceneryObjectLists(&image, &size, "Y.ORF"), 1);
    // Cell 0 keeps both its objects; the overlap costs the other list alone.
    EXPECT_EQ(Objects(image, size).size(), 2u);
    EXPECT_NE(NewLog().find("Y.ORF, cell 5\n"), std::string::npos);
    MemFreeAndNull(&image);
    // An image too short for its table is dropped.
    image = static_cast<uint8_t *>(MemAlloc(100));
    // Less than the 256 bytes of the offset table, so no cell's list can be found and all 64 count
    // as emptied. The check releases the image itself, and TearDown's balance confirms it.
    size = 100;
    EXPECT_EQ(CheckSceneryObjectLists(&image, &size, "Z.ORF"), REGION_CELLS);
    EXPECT_EQ(image, nullptr);
}

TEST_F(SceneryObjects, AnOverrideWalkStopsAtTheImagesEnd)
{
    // The probe is one unit off in x, 41 against the key's 40, so the first walk finds no match
    // and has to end at the last byte of the image.
    SceneryObject o = Object(1, 1, 0x220016, 40, 50), probe = Object(1, 1, 0x220016, 41, 50);
    o.keyX = 40, o.keyZ = 50, o.keyHeight = 55;
    std::string file = Str(MkwSceneryObjectFile(OVR_FILE_VERSION, {o}));
    file.resize(8 + 104);  // no end record
    std::vector<uint8_t> image(file.begin(), file.end());
    EXPECT_EQ(RestoreSceneryObjectPos(image.data(), (int32_t)image.size(), &probe), 0);
    // The record is matched by its key against the object's present place, so this makes the two
    // agree.
    probe.x = 40;
    EXPECT_EQ(RestoreSceneryObjectPos(image.data(), (int32_t)image.size() - 1, &probe), 0) << "a record cut short";
    EXPECT_EQ(RestoreSceneryObjectPos(image.data(), (int32_t)image.size(), &probe), 1);
    EXPECT_EQ(RestoreSceneryObjectPos(nullptr, 0, &probe), 0);
}

// ---- The sample world ---------------------------------------------------------------------------
class SampleScenery : public ::testing::Test {
protected:
    std::string logDir;
    TcpControl *loaderBefore = nullptr;
    void SetUp() override
    {
        logDir = TestTempDir("samplescenery") + "/";
        DebugLogStart(logDir.c_str());
        // Points the loader at the built world instead of a temporary folder; the log still goes
        // to a folder of its own.
        AppPathSet(ZR4_GAME_DIR "/");
        loaderBefore = SimTcpControl;
        SimTcpControl = nullptr;
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
    }
    void TearDown() override
    {
        FreeRegionMemory();
        SimTcpControl = loaderBefore;
        AppPathSet("");
        SimLogSetOutputs(0);
    }
};

TEST_F(SampleScenery, EveryAirfieldRegionsObjectsReadBackWithTheirModelsOnLevelGround)
{
    for (const auto &[x, z] : MkwAirfieldRegions()) {
        // Slot 0 serves for all regions in turn. The release at the end of the loop has to come
        // before this reset, or the pointers would be lost.
        regionTable[0] = RegionRecord{};
        regionTable[0].regionX = (int16_t)x, regionTable[0].regionZ = (int16_t)z;
        ASSERT_EQ(LoadRegion(0, 0, 1), 0);
        RegionRecord &r = regionTable[0];
        ASSERT_NE(r.objects, nullptr) << x << ", " << z;
        ASSERT_NE(r.modelList, nullptr);
        std::vector<SceneryObject *> objects = Objects(r.objects, r.objectsSize);
        // The scenery generator's own list is the measure, so an object lost or doubled between
        // writing and loading shows.
        EXPECT_EQ(objects.size(), MkwRegionSceneryItems(x, z).size());
        int hangars = 0, towers = 0, terminals = 0, tanks = 0, boxes = 0;
        bool menuField = false;
        // A region is half a degree wide, so its number is the floor of (longitude + 360) * 2, or
        // (latitude + 90) * 2. A midpoint at -122.37, 37.62 gives 475.26 and 255.24, region 475,
        // 255.
        for (const MkwAirfield &a : MkwAirfields)
            menuField |= (int32_t)std::floor(((a.end1.lon + a.end2.lon) / 2 + 360.0) * 2) == x &&
                         (int32_t)std::floor(((a.end1.lat + a.end2.lat) / 2 + 90.0) * 2) == z;
        // The elevation of the field an object stands beside: the nearest one.
        auto fieldFtAt = [](const SceneryObject *o) {
            // Sixteen cells to a degree and 16384 units to a cell. Column 3800 with x = 0 is 3800
            // / 16 - 360 = -122.5.
            const double lat = (o->cellRow + o->z / 16384.0) / 16.0 - 90.0, lon = (o->cellColumn + o->x / 16384.0) / 16.0 - 360.0;
            double best = 1e9, ft = 0;
            for (const MkwField &f : MkwFields()) {
                // Clamping gives the nearest point of the field's box, so the distance is 0 for an
                // object inside it. It is measured in plain degrees.
                const double d = std::hypot(std::clamp(lat, f.lat0, f.lat1) - lat, std::clamp(lon, f.lon0, f.lon1) - lon);
                if (d < best) best = d, ft = f.elevationFt;
            }
            return (float)ft;
        };
        for (SceneryObject *o : objects) {
            EXPECT_EQ(o->heightAboveGround, 0);
            EXPECT_EQ(o->state[0] | o->state[1], 0);
            EXPECT_TRUE(o->x >= 0 && o->x < 16384 && o->z >= 0 && o->z < 16384);
            EXPECT_EQ(o->cellColumn / 8, x);
            EXPECT_EQ(o->cellRow / 8, z);
            // From world cell numbers to the index 0..63 within the region, as the mesh is stored.
            const int32_t cellIndex = (o->cellRow % 8) * 8 + o->cellColumn % 8;
            TerrainCell *cell = RegionMeshCell(r.terrainMesh, cellIndex);
            // Takes coordinates at 256 times the object's scale, 0 to 0x3FFFFF across a cell, and
            // divides by the elevation factor to get feet.
            auto groundFt = [&](int32_t cx, int32_t cz) {
                return (float)GetCellGroundHeight(cell, cx, cz) / TerrainElevScale.factor;
            };
            const float centre = groundFt(o->x << 8, o->z << 8);
            // Picks the south-west post of the quad the object stands in. A quad is 1024 units
            // wide, so x = 5000 gives (5000 << 8) >> 18 = 4, and the index stays within 0..15.
            EXPECT_EQ(cell->posts[((o->z << 8) >> 18) * 17 + ((o->x << 8) >> 18)].texType, (uint32_t)MKW_TEX_LAND);
            if (o->typeCode == SCENERY_BOX_TYPE) {
                boxes++;
                EXPECT_EQ(o->flags, (uint32_t)SCENERY_TYPED) << "drawn with the built-in box model";
                EXPECT_EQ(o->size, SCENERY_BOX_OBJECT_BYTES);
                EXPECT_GT(o->transform[0], 0);
                // The corners stand on the ground the centre stands on.
                const int16_t *f = o->footprint;
                // Two corners are stored; the other two are their mirror images through the
                // centre.
                const int32_t corners[4][2] = {{f[0], f[2]}, {f[1], f[3]}, {-f[0], -f[2]}, {-f[1], -f[3]}};
                for (const auto &c : corners) {
                    // A footprint unit is a sixteenth of an object unit, hence times 16 where the
                    // object's own place is shifted by 8.
                    int32_t cx = (o->x << 8) + c[0] * 16, cz = (o->z << 8) + c[1] * 16;
                    if (cx < 0 || cx > 0x3FFFFF || cz < 0 || cz > 0x3FFFFF) continue;  // in the next cell
                    EXPECT_NEAR(groundFt(cx, cz), centre, 3.0f) << x << ", " << z;
                }
                // Boxes need no entry in the region's model list and may stand away from the
                // field's elevation, so the checks below do not apply to them.
                continue;
            }
            // A model of the region's list, standing on the flat field.
            bool listed = false;
            // The walk ends at the null that ModelRefEntryAt returns behind the last entry.
            for (int32_t i = 0; ModelRefEntry *e = ModelRefEntryAt(r.modelList, i); i++)
                listed |= ModelRefCode(e) == o->typeCode;
            EXPECT_TRUE(listed) << std::hex << o->typeCode;
            EXPECT_NEAR(centre, fieldFtAt(o), 2.0f) << x << ", " << z << " " << std::hex << o->typeCode;
            hangars += o->typeCode == 0x220016, towers += o->typeCode == 0x21001D;
            terminals += o->typeCode == 0x208003, tanks += o->typeCode == 0x248028;
        }
        if (menuField) {
            // A menu airfield's buildings and its town, and other fields' hangars beside.
            EXPECT_GE(hangars, 4);
            EXPECT_EQ(towers, 1);
            EXPECT_EQ(terminals, 1);
            EXPECT_EQ(tanks, 3);
            EXPECT_GE(boxes, 10) << x << ", " << z;
        } else {
            // Fields outside the menu have hangars and nothing else, so one stray building of
            // another kind fails the sum.
            EXPECT_GE(hangars, 3) << x << ", " << z;
            EXPECT_EQ(towers + terminals + tanks + boxes, 0);
        }
        FreeRegion(&r);
    }
    // Read once after all the regions, so an error line from any of the loads fails the test.
    std::string log = TestReadFile(logDir + "debug.txt");
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

TEST(SampleSceneryRun, AHeadlessRunLogsTheStatisticsAndWritesNoObjectFile)
{
    // Runs the whole simulator for a few frames, so the statistics come from its real shut-down
    // and not from a direct call to the save.
    SimRun run = TestRunSim("samplescenery_run", kTestIniDebugOn, {{"ZR4_FRAMES", "5"}, {"ZR4_FRAME_MS", "50"}});
    EXPECT_EQ(run.status, 0);
    ExpectInOrder(run.log, {kStatLines[0], kStatLines[1], kStatLines[2], kStatLines[3], kStatLines[4]});
    // Nothing was edited in the run, so the whole folder is searched for object files that a
    // release or the shut-down save should not have made.
    for (const auto &entry : std::filesystem::recursive_directory_iterator(run.dir)) {
        std::string ext = entry.path().extension().string();
        EXPECT_TRUE(ext != ".SUP" && ext != ".OVR") << entry.path();
    }
}

}  // namespace
