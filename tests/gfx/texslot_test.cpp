// Texture slot tables: ids checked against each library's capacity and slot count, the
// free-slot search, the refresh table and the two format mappings.
#include "gfx/texslot.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A slot array as the world code makes it: count + 1 zeroed records.
struct SlotArrayFixture {
    // Kept so that the destructor can detach the same library's entry.
    int lib;
    std::vector<TexSlot> slots;
    // The extra record makes `count` itself a valid id: a count of 3 gives four records, ids 0 to
    // 3. The registration takes `count`, not the vector's size.
    SlotArrayFixture(int lib_, int count) : lib(lib_), slots((size_t)count + 1, TexSlot{})
    {
        EXPECT_EQ(TexSlotArraySet(lib, slots.data(), count), 0);
    }
    // The destructor body runs before the vector is destroyed, so the table lets go of the records
    // while they still exist. Later checks for a library without an array depend on this.
    ~SlotArrayFixture() { TexSlotArraySet(lib, nullptr, 0); }
};

// An id must pass two limits, the library's fixed capacity and the count registered with its
// array. The loop tries the first alone, the two fixtures below try each limit as the tighter one.
TEST(TexSlotIds, CapacityAndCountBoundEveryLibrary) {
    EXPECT_STREQ(TexLibName(TEXLIB_XTRA), "XTRA");
    EXPECT_STREQ(TexLibName(TEXLIB_GEO5), "GEO5");
    EXPECT_STREQ(TexLibName(10), "?");
    for (int lib = 0; lib < TEX_LIB_COUNT; ++lib) {
        int cap = lib == TEXLIB_XTRA ? 512 : 1500;
        EXPECT_EQ(TexLibCapacity(lib), cap);
        // Without a slot array only the capacity bounds the id.
        EXPECT_TRUE(TexIdValid(lib, cap - 1));
        EXPECT_FALSE(TexIdValid(lib, cap)) << lib;
        EXPECT_FALSE(TexIdValid(lib, -1));
        EXPECT_EQ(TexSlotGet(lib, 0), nullptr);
    }
    EXPECT_FALSE(TexIdValid(-1, 0));
    EXPECT_FALSE(TexIdValid(TEX_LIB_COUNT, 0));
    // The list table is read at index TEX_LIB_COUNT, so it must keep an entry after the last
    // library, with a null surface pointer.
    EXPECT_EQ(pDD7TextureLists[TEX_LIB_COUNT].surfaces, nullptr);

    // An array larger than the capacity still refuses the capacity id; a small one its count + 1.
    SlotArrayFixture xtra(TEXLIB_XTRA, 600);
    // Ids 512 to 600 have records here, but the capacity of 512 makes 511 the last usable id.
    EXPECT_NE(TexSlotGet(TEXLIB_XTRA, 511), nullptr);
    EXPECT_EQ(TexSlotGet(TEXLIB_XTRA, 512), nullptr);
    EXPECT_EQ(TexSurfaceEntry(TEXLIB_XTRA, 512), nullptr);
    SlotArrayFixture small(TEXLIB_EFFECTS, 3);
    EXPECT_NE(TexSlotGet(TEXLIB_EFFECTS, 3), nullptr);
    EXPECT_EQ(TexSlotGet(TEXLIB_EFFECTS, 4), nullptr);
    // Registration answers 1 for a library out of range or a negative count, and 0 when it
    // succeeds.
    EXPECT_EQ(TexSlotArraySet(TEX_LIB_COUNT, nullptr, 0), 1);
    EXPECT_EQ(TexSlotArraySet(0, nullptr, -1), 1);
}

// Slots are free when their state is 0, and the lowest free id is not assumed to exist: -1 means
// none.
TEST(TexSlotFindFree, FirstFreeAmongTheFirst512) {
    EXPECT_EQ(TextureSlotFindFree(TEXLIB_XTRA), -1);  // no array
    EXPECT_EQ(TextureSlotFindFree(-1), -1);
    {
        SlotArrayFixture a(TEXLIB_XTRA, 1000);
        for (int i = 0; i < 512; ++i) a.slots[i].state = 1;
        // Slots 512 to 1000 still have state 0, so -1 here proves that the search stops after id
        // 511.
        EXPECT_EQ(TextureSlotFindFree(TEXLIB_XTRA), -1);
        a.slots[300].state = 0;
        EXPECT_EQ(TextureSlotFindFree(TEXLIB_XTRA), 300);
    }
    // A short array is searched only as far as it reaches.
    SlotArrayFixture b(TEXLIB_OBJECTS, 2);
    for (TexSlot &s : b.slots) s.state = 1;
    EXPECT_EQ(TextureSlotFindFree(TEXLIB_OBJECTS), -1);
    // Id 2 equals the count, so the search has to include the last record.
    b.slots[2].state = 0;
    EXPECT_EQ(TextureSlotFindFree(TEXLIB_OBJECTS), 2);
}

TEST(TexSlotRefresh, TableLookupSetsTheRefreshFields) {
    EXPECT_EQ(TexRefreshLookup(TEXLIB_OBJECTS, 201), 0);  // no array
    SlotArrayFixture a(TEXLIB_OBJECTS, 210);
    SlotArrayFixture t(TEXLIB_TERRAIN, 210);
    struct Case { int lib, tex, found, phase, mask; };
    // Library 1 selects the objects array and 0 the terrain array. Texture 201 appears under both
    // to show that the library is part of the key, and 204 is a gap between listed textures.
    const Case cases[] = {
        {1, 200, 1, 3, 7}, {1, 201, 1, 0, 1}, {1, 202, 1, 1, 3}, {1, 203, 1, 2, 7},
        {1, 205, 1, 0, 0}, {1, 204, 0, 0, 0}, {0, 201, 0, 0, 0},
    };
    for (const Case &c : cases) {
        TexSlot &s = (c.lib == 1 ? a : t).slots[c.tex];
        // Both fields start at values the lookup must change: a miss has to clear the scheduled
        // flag, and a hit has to set the last frame back to 0.
        s.refreshScheduled = 1;
        s.lastRefreshFrame = 77;
        EXPECT_EQ(TexRefreshLookup(c.lib, c.tex), c.found) << c.tex;
        EXPECT_EQ(s.refreshScheduled, c.found) << c.tex;
        if (c.found) {
            EXPECT_EQ(s.refreshPhase, c.phase) << c.tex;
            EXPECT_EQ(s.refreshMask, c.mask) << c.tex;
            EXPECT_EQ(s.lastRefreshFrame, 0);
        }
    }
}

TEST(TexFormats, MappingsBothWaysAndHelpers) {
    struct Case { int32_t img, d3dx; };
    const Case rows[] = {
        {IMG_ALPHA_8, 22}, {IMG_INTENS_8, 11}, {IMG_PAL_4, 6}, {IMG_PAL_8, 7},
        {IMG_RGB_555, 5}, {IMG_RGB_565, 4}, {IMG_ARGB_1555, 8}, {IMG_ARGB_4444, 10},
        {IMG_RGB_888, 1}, {IMG_ARGB_8888, 2},
    };
    int mapped = 0;
    // Counting over a range wider than the table catches an additional mapping that the ten rows
    // below would not notice.
    for (int32_t f = -2; f < 30; ++f) mapped += D3dxFormatOfImg(f) != -1;
    EXPECT_EQ(mapped, 10);
    for (const Case &c : rows) {
        EXPECT_EQ(D3dxFormatOfImg(c.img), c.d3dx);
        EXPECT_EQ(ImgFormatOfD3dx(c.d3dx), c.img);
    }
    for (int32_t d : {-1, 0, 3, 9, 12, 21, 23, 100}) EXPECT_EQ(ImgFormatOfD3dx(d), -1) << d;

    EXPECT_EQ(TexWidthLog2(0), 0);
    EXPECT_EQ(TexWidthLog2(1), 0);
    // The logarithm rounds down, so 255 gives 7 and 256 gives 8. A width of 0 has no logarithm and
    // gives 0.
    EXPECT_EQ(TexWidthLog2(255), 7);
    EXPECT_EQ(TexWidthLog2(256), 8);
    for (int32_t f : {2, 13, 14, 19}) EXPECT_EQ(TexFormatHasAlpha(f), 1);
    for (int32_t f : {3, 5, 6, 11, 12, 18}) EXPECT_EQ(TexFormatHasAlpha(f), 0);
}

}  // namespace
