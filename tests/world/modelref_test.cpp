// Model reference lists: the generic list as built in, the n-th match and the last one found,
// the box model with its STATIC and DYNAMIC lines, shared entries, a static object's load
// through the loader (one post, the pending slot, the model handed out), refused posts,
// hostile list images, the walks, handles, and the editor's model choice.
#include "tests/world/model_fixture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "cockpit/editor.h"
#include "render/modelslot.h"
#include "sim/mobj.h"
#include "world/region.h"
#include "world/worlddata.h"

namespace {

class ModelRefLists : public ModelTest {
protected:
    const char *Tag() const override { return "modelref"; }
};

}  // namespace

TEST_F(ModelRefLists, TheGenericListIsBuiltInAsTabled)
{
    const ModelRefList *g = GenericModelList;
    ASSERT_EQ(g->count, MODEL_GENERIC_ENTRIES);
    EXPECT_EQ(ModelRefListHeader(g), 25);
    struct Row {
        int32_t index;
        uint32_t code, flags, alt;
        const char *file, *name;
    };
    const Row rows[] = {
        {0, 0x1C0001, 1, 0x200, "F14", "F-14"},
        {6, 0x1C0004, 1, 0x203, "F22", "F-22"},
        {22, 0x1A0021, 1, 0x303, "COMANCHE", "RAH-66 COMMANCHE"},
        {23, 0x1A0024, 1, 0x305, "HABALOON", "HOT AIR BALOON"},
        {34, 0x5555, 0, 0x0, "OSAM", "MOBILE SAM LAUNCER"},
        {50, 0x130032, 1, 0x400, "O64", "AIRCRAFT CARRIER"},
        {55, 0x130035, 1, 0x405, "OREPL", "REPLENTISH"},
        {67, 0x5555, 0, 0x0, "na", ""},
        {69, 0x13003F, 1, 0x411, "AMPHI", "AMPHIBIOUS ASAULT"},
        {72, 0x2283EF, 0, 0x0, "BARN1", "BARN 1"},
        {118, 0x240019, 0, 0x0, "WTRTWR1", "WTRTWR 1"},
        {130, 0xA01, 1, 0x0, "\xFF", "DECK PLANE DIRECTOR"},
        {133, 0xA04, 1, 0x0, "\xFF", "DECK CATAPULT CREWMEMBER"},
        {141, 0x603, 1, 0x603, "FAB500", "FAB-500 BOMB"},
    };
    for (const Row &r : rows) {
        const ModelRefEntry *e = ModelRefEntryAt(g, r.index);
        ASSERT_NE(e, nullptr) << r.index;
        EXPECT_EQ(ModelRefCode(e), r.code) << r.index;
        EXPECT_EQ(ModelRefFlags(e), r.flags) << r.index;
        EXPECT_EQ(ModelRefAltCode(e), r.alt) << r.index;
        EXPECT_STREQ(ModelRefFileName(e), r.file) << r.index;
        EXPECT_STREQ(ModelRefDisplayName(e), r.name) << r.index;
    }
    // The entries lie back to back from byte 2 and the end marker follows the last name.
    const ModelRefEntry *e = ModelRefEntryAt(g, 0);
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(e) - g->image, 2);
    int32_t walked = 1;
    for (const ModelRefEntry *n = NextModelRef(g, e); n; n = NextModelRef(g, n)) {
        EXPECT_EQ(reinterpret_cast<const uint8_t *>(n),
                  reinterpret_cast<const uint8_t *>(e) + MODEL_REF_FIXED_BYTES + std::strlen(ModelRefFileName(e)) + 1 +
                      std::strlen(ModelRefDisplayName(e)) + 1);
        e = n;
        walked++;
    }
    EXPECT_EQ(walked, MODEL_GENERIC_ENTRIES);
    const uint8_t *end = reinterpret_cast<const uint8_t *>(ModelRefDisplayName(e)) + std::strlen(ModelRefDisplayName(e)) + 1;
    EXPECT_EQ(ModelRefWord(end), MODEL_REF_END);
    EXPECT_EQ(end + 4 - g->image, g->size);
}

// The n-th match counts type codes and alternate codes alike; past the last match the last one
// found is used.
TEST_F(ModelRefLists, LookupTakesTheNthMatchOrTheLastOneFound)
{
    ModelRefList *l = Attach(MkwModelRefList(0, {{0x100, 0, 0x900, "models\\a.bin", "A"},
                                                 {0x300, 0, 0x301, "models\\x.bin", "X"},
                                                 {0x200, 0, 0x100, "models\\b.bin", "B"},
                                                 {0x100, 0, 0x100, "models\\c.bin", "C"}}));
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->count, 4);
    Put("models/a.bin", MkwModelFile(Marked(0xA1)));
    Put("models/b.bin", MkwModelFile(Marked(0xB2)));
    Put("models/c.bin", MkwModelFile(Marked(0xC3)));
    struct Case {
        uint32_t code;
        int32_t n, index;
        uint8_t marker;
    } cases[] = {{0x100, 0, 0, 0xA1}, {0x100, 1, 2, 0xB2}, {0x100, 2, 3, 0xC3}, {0x100, 5, 3, 0xC3},
                 {0x900, 0, 0, 0xA1}, {0x900, 3, 0, 0xA1}};
    for (const Case &c : cases) {
        int32_t found = -2;
        uint8_t *model = LookupModelRef(c.code, l, nullptr, c.n, 0, &found);
        EXPECT_EQ(found, c.index) << c.code << " " << c.n;
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model[0], c.marker) << c.code << " " << c.n;
    }
    EXPECT_EQ(ModelLibCounters.objectsCached.load() - cached, 3) << "each model read once";
}

TEST_F(ModelRefLists, NoMatchGivesTheBoxModelWithTheStaticOrDynamicLine)
{
    ModelRefList *l = Attach(MkwModelRefList(0, {{0x100, 0, 0x101, "models\\a.bin", "A"}}));
    ModelSlot slot{};
    NewLog();
    EXPECT_EQ(LookupModelRef(0x777, l, &slot, 0, 1), DefaultBoxModel());
    EXPECT_EQ(slot.model, DefaultBoxModel());
    EXPECT_EQ(slot.typeCode, 0x777);
    EXPECT_NE(NewLog().find("Setting default BOX model ptr for STATIC obj at = "), std::string::npos);
    MOBJ object{};
    object.modelEntryHandle = 12345;
    EXPECT_EQ(FindObjectModel(0x1FFFFF, 0, &object), DefaultBoxModel());
    EXPECT_EQ(object.modelEntryHandle, 0u) << "no entry was found";
    EXPECT_NE(NewLog().find("Setting default BOX model for DYNAMIC obj, ptr = "), std::string::npos);
    EXPECT_EQ(ModelRefFlags(ModelRefEntryAt(l, 0)), 0u) << "nothing was requested";
}

// An entry whose name starts with 0xFF takes the model of the nearest earlier entry with a name
// of its own and never frees it; before that one is loaded it reads the file by that name.
TEST_F(ModelRefLists, SharedEntriesUseTheNearestEarlierModel)
{
    ModelRefList *l = Attach(MkwModelRefList(0, {{0xA00, 1, 0, "models\\pilot.bin", "PILOT"},
                                                 {0xA01, 1, 0, "\xFF", "DIRECTOR"},
                                                 {0xA02, 1, 0, "\xFF", "SHOOTER"}}));
    Put("models/pilot.bin", MkwModelFile(Marked(0x9C)));
    uint8_t *pilot = LookupModelRef(0xA00, l, nullptr, 0, 0);
    ASSERT_NE(pilot, nullptr);
    int32_t loadedBefore = ModelLibCounters.objectsCached.load();
    int32_t allocsBefore = MemAllocCount.load();
    NewLog();
    EXPECT_EQ(LookupModelRef(0xA02, l, nullptr, 0, 0), pilot);
    std::string log = NewLog();
    EXPECT_NE(log.find("Loading lib obj index, object type: 2 a02\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Using previous object\n"), std::string::npos);
    EXPECT_EQ(log.find("Opening Model File"), std::string::npos) << "nothing is read";
    EXPECT_EQ(MemAllocCount.load(), allocsBefore);
    EXPECT_EQ(l->models[2].size, 0);
    FreeModelRefModel(l, 2);
    EXPECT_EQ(ModelLibCounters.objectsCached.load(), loadedBefore) << "a shared model is never freed";
    EXPECT_EQ(l->models[2].model.load(), pilot);
    EXPECT_EQ(NewLog().find("Model size ="), std::string::npos);

    // Released, the list holds no model; the director asked first reads the pilot's file itself.
    DeAllocObjects(l);
    EXPECT_NE(NewLog().find("0 Model size = 96, ptr = 0x"), std::string::npos);
    for (int32_t i = 0; i < 3; i++) EXPECT_EQ(l->models[i].model.load(), nullptr) << i;
    uint8_t *own = LookupModelRef(0xA01, l, nullptr, 0, 0);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own[0], 0x9C);
    EXPECT_EQ(l->models[1].size, 96);
    EXPECT_NE(NewLog().find("models\\pilot.bin"), std::string::npos);
}

// A static object's first lookup posts one command and marks its slot pending; a second one
// before the load has run posts nothing; after it the model is handed out and its expiry reset.
TEST_F(ModelRefLists, AStaticLoadIsPostedOnceAndHandedOutWhenItHasArrived)
{
    ModelRefList *l = Attach(MkwModelRefList(0, {{0x208001, 0, 0, "models\\b1.bin", "BUILDING 1"},
                                                 {0x138FA1, 0, 0, "models\\b2.bin", "NEVER POSTED"}}));
    Put("models/b1.bin", MkwModelFile(Marked(0x11)));
    Put("models/b2.bin", MkwModelFile(Marked(0x22)));
    TcpControl *t = TcpCreate(8);
    ASSERT_NE(t, nullptr);
    SimTcpControl = t;
    SceneryStreamingOn[1] = 1;
    SimClock.elapsedMs = 4000;
    uint8_t item[128] = {};
    auto setItem = [&](uint32_t code, uint8_t variant) {
        for (int i = 0; i < 4; i++) item[SCENERY_ITEM_CODE_AT + i] = (uint8_t)(code >> (8 * i));
        item[SCENERY_ITEM_VARIANT_AT] = variant;
        uint32_t h = ModelRefListHandle(l);
        for (int i = 0; i < 4; i++) item[SCENERY_ITEM_LIST_AT + i] = (uint8_t)(h >> (8 * i));
    };
    setItem(0x208001, 0);
    int32_t needed = ModelLibCounters.modelsNeeded.load();
    ModelSlot slot{};
    EXPECT_EQ(FindStaticObjectModel(item, &slot), nullptr);
    EXPECT_EQ(slot.typeCode, -1);
    EXPECT_EQ(slot.model, nullptr);
    EXPECT_EQ(TcpPendingCount(t), 1);
    EXPECT_EQ(ModelLibCounters.modelsNeeded.load() - needed, 1);
    EXPECT_EQ(ModelRefFlags(ModelRefEntryAt(l, 0)) & MODEL_REF_LOAD_REQUESTED, (uint32_t)MODEL_REF_LOAD_REQUESTED);
    EXPECT_EQ(FindStaticObjectModel(item, &slot), nullptr);
    EXPECT_EQ(TcpPendingCount(t), 1) << "no second command";
    EXPECT_EQ(ModelLibCounters.modelsNeeded.load() - needed, 1);

    TcpDrain(t);
    EXPECT_EQ(TcpPendingCount(t), 0);
    ASSERT_NE(l->models[0].model.load(), nullptr);
    EXPECT_EQ(l->models[0].expiry, 4000 + 10000);
    uint8_t *model = FindStaticObjectModel(item, &slot);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model[0], 0x11);
    EXPECT_EQ(slot.model, model);
    EXPECT_EQ(slot.typeCode, 0x208001);
    EXPECT_EQ(l->models[0].expiry, 0);

    // 0x138FA1 loads at once; so does everything while loading is not asynchronous.
    setItem(0x138FA1, 0);
    ModelSlot other{};
    model = FindStaticObjectModel(item, &other);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model[0], 0x22);
    EXPECT_EQ(TcpPendingCount(t), 0);
    SimTcpControl = nullptr;
    TcpDestroy(t);
}

// A refused post leaves nothing behind that would keep the model away: the next lookup posts
// again.
TEST_F(ModelRefLists, ARefusedPostIsTakenBack)
{
    ModelRefList *l = Attach(MkwModelRefList(0, {{0x208001, 0, 0, "models\\b1.bin", "BUILDING 1"}}));
    Put("models/b1.bin", MkwModelFile(Marked(0x11)));
    TcpControl *t = TcpCreate(8);
    ASSERT_NE(t, nullptr);
    SimTcpControl = t;
    SceneryStreamingOn[1] = 1;
    while (TcpLoadRegionAsync(t, 0, 0, 0, 0) == 0) {
    }
    int32_t full = TcpPendingCount(t);
    ModelSlot slot{};
    int32_t needed = ModelLibCounters.modelsNeeded.load();
    EXPECT_EQ(LookupModelRef(0x208001, l, &slot, 0, 1), nullptr);
    EXPECT_EQ(TcpPendingCount(t), full);
    EXPECT_EQ(ModelRefFlags(ModelRefEntryAt(l, 0)) & MODEL_REF_LOAD_REQUESTED, 0u);
    EXPECT_EQ(ModelLibCounters.modelsNeeded.load(), needed);
    TcpFlush(t);
    EXPECT_EQ(LookupModelRef(0x208001, l, &slot, 0, 1), nullptr);
    EXPECT_EQ(TcpPendingCount(t), 1);
    TcpFlush(t);
    SimTcpControl = nullptr;
    TcpDestroy(t);
}

// Hostile list images, each built here: none is read past its end, and a code the list cannot
// hold gets the box model with the DYNAMIC line; a name that leaves the folder is refused.
TEST_F(ModelRefLists, HostileListsEndWhereTheirBytesEnd)
{
    const std::vector<uint8_t> good = MkwModelRefList(0, {{0x100, 0, 0, "models\\a.bin", "A"},
                                                          {0x200, 0, 0, "models\\b.bin", "B"}});
    Put("models/a.bin", MkwModelFile(Marked(0xA1)));
    Put("models/b.bin", MkwModelFile(Marked(0xB2)));
    std::vector<uint8_t> noEnd(good.begin(), good.end() - 4);
    std::vector<uint8_t> cutName(good.begin(), good.end() - 4 - 3);  // "B" and its NUL, and the NUL of "b.bin"
    std::vector<uint8_t> cutWords(good.begin(), good.begin() + 2 + 28 + 13 + 2 + 20);
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        int32_t entries;
        const char *line;
    } cases[] = {
        {"without its end marker", noEnd, 2, "ERROR: Model list test.MRF ends after 2 entries without its end marker"},
        {"a name without its NUL", cutName, 1, "ERROR: Model list test.MRF ends after 1 entries without its end marker"},
        {"an entry cut in its words", cutWords, 1, "ERROR: Model list test.MRF ends after 1 entries"},
        {"only a header", {0, 0}, 0, "ERROR: Model list test.MRF ends after 0 entries"},
    };
    for (const Case &c : cases) {
        NewLog();
        ModelRefList *l = Attach(c.bytes);
        ASSERT_NE(l, nullptr) << c.name;
        EXPECT_EQ(l->count, c.entries) << c.name;
        std::string log = NewLog();
        EXPECT_NE(log.find(c.line), std::string::npos) << c.name << "\n" << log;
        EXPECT_EQ(LookupModelRef(0x200, l, nullptr, 0, 0) != DefaultBoxModel(), c.entries == 2) << c.name;
        if (c.entries < 2) {
            EXPECT_NE(NewLog().find("Setting default BOX model for DYNAMIC obj"), std::string::npos) << c.name;
        }
        if (c.entries > 0) {
            uint8_t *a = LookupModelRef(0x100, l, nullptr, 0, 0);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a[0], 0xA1) << c.name;
        }
        // The walks stay inside.
        const ModelRefEntry *last = ModelRefEntryAt(l, l->count - 1);
        EXPECT_EQ(NextModelRef(l, last), nullptr);
        EXPECT_EQ(ModelRefEntryAt(l, l->count), nullptr);
        DeAllocObjects(l);
    }
    // No header at all: no list.
    NewLog();
    EXPECT_EQ(Attach({0x00}), nullptr);
    EXPECT_NE(NewLog().find("ERROR: Model list test.MRF has no header"), std::string::npos);

    // Names that climb out of the folder or are absolute are never opened.
    for (const char *name : {"..\\..\\x", "models\\..\\..\\x.bin", "\\etc\\passwd", "/etc/passwd", "C:\\x.bin"}) {
        ModelRefList *l = Attach(MkwModelRefList(0, {{0x300, 0, 0, name, "OUT"}}));
        NewLog();
        EXPECT_EQ(LookupModelRef(0x300, l, nullptr, 0, 0), DefaultBoxModel()) << name;
        std::string log = NewLog();
        EXPECT_NE(log.find(std::string("ERROR: Model file name refused: ") + name), std::string::npos) << log;
        EXPECT_EQ(log.find("Opening Model File"), std::string::npos) << name;
    }
}

TEST_F(ModelRefLists, WalksAndHandles)
{
    ModelRefList *l = Attach(MkwModelRefList(7, {{1, 0, 0, "a", "A"}, {2, 0, 0, "b", "B"}, {3, 0, 0, "c", "C"}}));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(ModelRefListHeader(l), 7);
    ModelRefEntry *a = ModelRefEntryAt(l, 0), *b = ModelRefEntryAt(l, 1), *c = ModelRefEntryAt(l, 2);
    EXPECT_EQ(NextModelRef(l, a), b);
    EXPECT_EQ(NextModelRef(l, c), nullptr);
    EXPECT_EQ(FindPrevModelRef(l, c), b);
    EXPECT_EQ(FindPrevModelRef(l, a), nullptr);
    EXPECT_EQ(FindPrevModelRef(l, ModelRefEntryAt(GenericModelList, 3)), c) << "not in the list: the last walked";
    EXPECT_EQ(ModelRefIndexOf(l, reinterpret_cast<ModelRefEntry *>(l->image + 3)), -1) << "inside an entry";

    // A list's handle names it until it is closed; the record's next list gets another one.
    uint32_t h = ModelRefListHandle(l);
    EXPECT_NE(h, 0u);
    EXPECT_EQ(ModelRefListFromHandle(h), l);
    EXPECT_EQ(ModelRefListFromHandle(ModelRefListHandle(GenericModelList)), GenericModelList);
    ModelRefList *closed = l;
    ModelRefListClose(&lists.back());
    EXPECT_EQ(ModelRefListFromHandle(h), nullptr);
    ModelRefList *again = Attach(MkwModelRefList(0, {{1, 0, 0, "a", "A"}}));
    EXPECT_EQ(again, closed) << "the freed record is taken again";
    EXPECT_NE(ModelRefListHandle(again), h);
    EXPECT_EQ(ModelRefListFromHandle(h), nullptr);
    EXPECT_EQ(ModelRefListFromHandle(0), nullptr);
    EXPECT_EQ(ModelRefListFromHandle(0xFFFF0FFF), nullptr);

    // An entry handle in an object's word names its entry.
    uint32_t eh = ModelRefEntryHandle(GenericModelList, 129);
    ModelRefList *owner = nullptr;
    int32_t index = -1;
    EXPECT_EQ(ModelRefEntryFromHandle(eh, &owner, &index), ModelRefEntryAt(GenericModelList, 129));
    EXPECT_EQ(owner, GenericModelList);
    EXPECT_EQ(index, 129);
    EXPECT_EQ(ModelRefEntryFromHandle(ModelRefEntryHandle(GenericModelList, 129) + (200u << 9), &owner, &index), nullptr);
    EXPECT_EQ(owner, nullptr);
}

// Dynamic objects use the generic list, or "GEN.MRF" for codes with bit 0x40000000, with the
// code cut to 21 bits; the object keeps the entry found.
TEST_F(ModelRefLists, DynamicObjectsFindTheirEntryInTheirList)
{
    ModelRefList *gen = Attach(MkwModelRefList(0, {{0x148077, 1, 0x905, "models\\sedan.bin", "SEDAN"}}), "GEN.MRF");
    Put("models/sedan.bin", MkwModelFile(Marked(0x5E)));
    ModelRefList *saved = WorldDataFiles.genModelList;
    WorldDataFiles.genModelList = gen;
    MOBJ object{};
    uint8_t *model = FindObjectModel(0x40000000 | 0x00148077 | 0x80000000, 0, &object);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model[0], 0x5E);
    ModelRefList *owner = nullptr;
    int32_t index = -1;
    EXPECT_EQ(ModelRefEntryFromHandle(object.modelEntryHandle, &owner, &index), ModelRefEntryAt(gen, 0));
    EXPECT_EQ(owner, gen);
    // Without the bit the generic list answers: the F-22's entry, without a library its box.
    NewLog();
    EXPECT_EQ(FindObjectModel(0x1C0004, 0, &object), DefaultBoxModel());
    EXPECT_NE(NewLog().find("ERROR: No generic object library"), std::string::npos);
    EXPECT_EQ(ModelRefEntryFromHandle(object.modelEntryHandle, &owner, &index), ModelRefEntryAt(GenericModelList, 6));
    WorldDataFiles.genModelList = saved;
}

// The editor's previous, same and next model of a class, from the region's list.
TEST_F(ModelRefLists, PickModelRefEntryStepsThroughTheKeptEntries)
{
    ModelRefList *l = Attach(MkwModelRefList(0, {{0x208001, 0, 0, "b1", "B1"},
                                                 {0x208001, 0, 0, "b1x", "B1 AGAIN"},
                                                 {0x5555, 0, 0, "gone", "DELETED"},
                                                 {0x208002, 0, 0, "b2", "B2"},
                                                 {0x210000, 0, 0, "t1", "T1"},
                                                 {0x208003, 0, 0, "b3", "B3"}}));
    RegionRecord region;
    region.modelList = l;
    ModelRefEntry *fallback = ModelRefEntryAt(GenericModelList, 0);
    EditFallbackModelEntry = fallback;
    const uint32_t cls = 0x208000;
    struct Case {
        uint32_t code, cls, flags;
        int32_t step;
        uint8_t all;
        const char *expected;  // display name; null for the fallback entry
        int result;
    } cases[] = {
        {0x208002, cls, 0, -1, 0, "B1", 0},
        {0x208002, cls, 0, 0, 0, "B2", 0},
        {0x208002, cls, 0, 1, 0, "B3", 0},
        {0x208002, cls, 0, 1, 1, "T1", 0},
        {0x208002, 0, 0, 1, 0, "T1", 0},
        {0x208003, cls, 0, 1, 0, "B1", 1},
        {0x208003, cls, 0x80, 1, 0, "B1", 0},
        {0x208001, cls, 0, -1, 0, "B3", 0},
        {0x999999, cls, 0, 1, 0, nullptr, 1},
        {0x999999, cls, 0x80, 1, 0, "B1", 0},
        {0x999999, 0x400000, 0x80, 0, 0, "B1", 1},
    };
    for (const Case &c : cases) {
        EditPickAllClasses = c.all;
        ModelRefEntry *out = nullptr;
        EXPECT_EQ(PickModelRefEntry(&region, 0, c.code, c.cls, c.flags, c.step, &out), c.result)
            << std::hex << c.code << " " << c.step << " " << c.flags;
        if (c.expected) {
            ASSERT_NE(out, nullptr);
            EXPECT_STREQ(ModelRefDisplayName(out), c.expected) << std::hex << c.code << " " << c.step;
        } else {
            EXPECT_EQ(out, fallback);
        }
    }
    EditPickAllClasses = 0;
    // Mode bit 0x2: the generic list; bit 0x8: "GEN.MRF" while it is loaded.
    ModelRefEntry *out = nullptr;
    EXPECT_EQ(PickModelRefEntry(&region, 2, 0x1C0004, 0x1C0000, 0, 0, &out), 0);
    EXPECT_EQ(out, ModelRefEntryAt(GenericModelList, 6));
    EXPECT_EQ(PickModelRefEntry(&region, 2, 0x1C0004, 0x1C0000, 0, 1, &out), 0);
    EXPECT_STREQ(ModelRefDisplayName(out), "MiG-25") << "the deleted F-111 and MIRAGE 2000 are skipped";
    ModelRefList *gen = Attach(MkwModelRefList(0, {{0x148077, 1, 0x905, "s", "SEDAN"}}), "GEN.MRF");
    ModelRefList *saved = WorldDataFiles.genModelList;
    WorldDataFiles.genModelList = gen;
    EXPECT_EQ(PickModelRefEntry(&region, 8, 0x148077, 0, 0, 0, &out), 0);
    EXPECT_EQ(out, ModelRefEntryAt(gen, 0));
    WorldDataFiles.genModelList = saved;
    EXPECT_EQ(PickModelRefEntry(&region, 8, 0x208002, cls, 0, 0, &out), 0) << "no GEN.MRF: the region's list";
    EXPECT_STREQ(ModelRefDisplayName(out), "B2");
    EditFallbackModelEntry = nullptr;
}

namespace {

// The editor's class table: row 0 is class 0 (every class), then every other class of the
// built-in generic list once, in the order the list first shows it, each with a name; a class
// in no row answers row 0.
TEST(ModelClassTable, HoldsTheClassesOfTheGenericListInTheirOrder)
{
    std::vector<uint32_t> seen;
    for (int32_t i = 0; i < GenericModelList->count; i++) {
        const uint32_t code = ModelRefCode(ModelRefEntryAt(GenericModelList, i));
        if (code == MODEL_REF_DELETED) continue;
        const uint32_t cls = code & MODEL_REF_CLASS_MASK;
        if (cls && std::find(seen.begin(), seen.end(), cls) == seen.end()) seen.push_back(cls);
        const int32_t row = ModelClassRowOf(code);
        EXPECT_EQ(ModelClassTable[row].cls, cls) << std::hex << code;
    }
    ASSERT_EQ(seen.size() + 1, (size_t)MODEL_CLASS_ROWS);
    EXPECT_EQ(ModelClassTable[0].cls, 0u);
    for (int32_t i = 0; i < MODEL_CLASS_ROWS; i++) {
        if (i > 0) {
            EXPECT_EQ(ModelClassTable[i].cls, seen[(size_t)i - 1]) << i;
        }
        EXPECT_TRUE(ModelClassTable[i].name && ModelClassTable[i].name[0]) << i;
    }
    EXPECT_EQ(ModelClassRowOf(0x3FE001), 0);
    EXPECT_EQ(ModelClassRowOf(0x1C0004), 1);
}

}  // namespace
