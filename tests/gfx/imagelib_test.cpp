// Image libraries: the list line rules (texture ids equal line numbers), the minimum count,
// names that leave the folder, and the sample world's lists read back identical.
#include "gfx/imagelib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/debuglog.h"
#include "core/memory.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_image.h"

namespace {

// Builds image libraries from list text and checks which entry each line fills. A test writes
// small PCX files into a temporary folder, hands a list and that folder to ImageLibBuild, then
// inspects the shared lib. The conversion buffers from ImageBuffersAlloc must exist before a
// build, or nothing loads. A test that builds again over loaded images calls FreeImageLib first
// and then resets the library, since the reset alone would drop the pixel pointers.
class ImageLibs : public ::testing::Test {
protected:
    std::string dir;
    std::unique_ptr<ImageLib> lib = std::make_unique<ImageLib>();
    void SetUp() override {
        dir = TestTempDir("imagelib") + "/";
        DebugLogStart(dir.c_str());
        ImageBuffersAlloc();
        *lib = ImageLib{};
    }
    void TearDown() override {
        FreeImageLib(lib.get());
        ImageBuffersFree();
        SimLogSetOutputs(0);
    }
    // A w x w PCX whose pixels all hold value v.
    void PutPcx(const std::string &name, int w, uint8_t v) {
        std::vector<uint8_t> px((size_t)w * w, v);
        std::vector<uint8_t> f = MkwPcxImage(w, w, px.data(), nullptr);
        ASSERT_TRUE(TestWriteFile(dir + name, std::string(f.begin(), f.end())));
    }
    // One pixel is enough to identify an image because PutPcx fills the whole picture with one
    // value. The -1 for an entry without pixels cannot clash with a byte value.
    int Value(int entry) { return lib->entries[entry].pixels ? lib->entries[entry].pixels[0] : -1; }
};

TEST_F(ImageLibs, EntryIFromLineIAndCommentsTakeTheNextImage) {
    PutPcx("a.pcx", 8, 1);
    PutPcx("b.pcx", 8, 2);
    PutPcx("c_.pcx", 16, 3);
    const char *list =
        "; terrain textures\r\n"  // line 0: the image of line 1
        "1 a.pcx\r\n"
        "2   b.pcx M C\r\n"
        "3 ; no name\r\n"          // an entry line without a name: empty
        "\r\n"                     // blank: the image of line 5
        "5 c_.pcx\r\n"
        "6 missing.pcx\r\n"        // a failed load leaves the entry empty
        "7 a.pcx\r\n"
        "end\r\n"
        "8 b.pcx\r\n";
    ASSERT_EQ(ImageLibBuild(list, dir.c_str(), lib.get(), 0, 1), 0);
    EXPECT_EQ(lib->ready, 1);
    EXPECT_EQ(lib->count, 8);
    const int expect[8] = {1, 1, 2, -1, 3, 3, -1, 1};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Value(i), expect[i]) << i;
    EXPECT_EQ(lib->entries[4].format, IMG_ALPHA_8);
    EXPECT_EQ(lib->entries[4].width, 16);
    EXPECT_EQ(lib->entries[1].format, IMG_PAL_8);
    // The repeated image is loaded separately for each entry, so two entries do not share one
    // pixel block.
    EXPECT_NE(lib->entries[0].pixels, lib->entries[1].pixels);
    EXPECT_EQ(lib->entries[3].width, 0);
}

TEST_F(ImageLibs, EmptyAndUnbuildableListsGiveTheMinimumCount) {
    ASSERT_EQ(ImageLibBuild("", dir.c_str(), lib.get(), 0, 1), 0);
    EXPECT_EQ(lib->count, 1);
    EXPECT_EQ(lib->ready, 1);
    EXPECT_EQ(lib->entries[0].pixels, nullptr);
    // Without the conversion buffers nothing loads.
    PutPcx("a.pcx", 8, 1);
    ImageBuffersFree();
    *lib = ImageLib{};
    // Both lines name an existing file, yet the count falls back to the minimum of 1 because the
    // buffers are gone.
    ASSERT_EQ(ImageLibBuild("0 a.pcx\r\n1 a.pcx\r\n", dir.c_str(), lib.get(), 0, 1), 0);
    EXPECT_EQ(lib->count, 1);
    EXPECT_EQ(lib->entries[0].pixels, nullptr);
}

TEST_F(ImageLibs, LoneCrEndsTheListAndNamesMayNotLeaveTheFolder) {
    PutPcx("a.pcx", 8, 4);
    // The error counter runs on across builds, so the test compares it with its value beforehand.
    uint32_t before = DebugInternalErrors();
    ASSERT_EQ(ImageLibBuild("0 a.pcx\r1 a.pcx\r\n", dir.c_str(), lib.get(), 0, 1), 0);
    EXPECT_EQ(lib->count, 1);
    EXPECT_EQ(Value(0), 4);
    EXPECT_EQ(DebugInternalErrors(), before + 1);
    FreeImageLib(lib.get());
    *lib = ImageLib{};
    // A refused name empties its own entry but still uses up its number, so a.pcx stays at id 2.
    ASSERT_EQ(ImageLibBuild("0 ../a.pcx\r\n1 /etc/passwd.pcx\r\n2 a.pcx\r\n", dir.c_str(), lib.get(), 0, 1), 0);
    EXPECT_EQ(lib->count, 3);
    EXPECT_EQ(Value(0), -1);
    EXPECT_EQ(Value(1), -1);
    EXPECT_EQ(Value(2), 4);
    // The list's last line may end without CR LF.
    FreeImageLib(lib.get());
    *lib = ImageLib{};
    ASSERT_EQ(ImageLibBuild("0 a.pcx", dir.c_str(), lib.get(), 0, 1), 0);
    EXPECT_EQ(Value(0), 4);
}

TEST_F(ImageLibs, AListLongerThanTheCapacityStopsAtIt) {
    std::string list;
    // Lines with a number and no name give empty entries that still count, so the library fills
    // without any image files.
    for (int i = 0; i < IMAGE_LIB_CAPACITY + 20; ++i) list += std::to_string(i) + "\r\n";
    ASSERT_EQ(ImageLibBuild(list.c_str(), dir.c_str(), lib.get(), 0, 1), 0);
    EXPECT_EQ(lib->count, IMAGE_LIB_CAPACITY);
    TexRefSet(lib.get(), 512);
    EXPECT_EQ(lib->count, 512);
    EXPECT_EQ(lib->ready, 1);
}

TEST_F(ImageLibs, SampleWorldListsReadBackIdentical) {
    ASSERT_EQ(MkwWriteImages(dir), 0);
    for (const char *name : {"TXTTER.INI", "TXTOBJ.INI", "TXTEFF.INI"}) {
        const std::vector<MkwImageFile> &files = MkwImageList(name);
        ASSERT_FALSE(files.empty()) << name;
        std::string text = TestReadFile(dir + "simdata/textures/" + name);
        // The folder handed to the loader ends in backslashes although the test reads the list
        // with forward slashes, so the build has to resolve both kinds in one path.
        std::string folder = dir + "simdata\\textures\\";
        FreeImageLib(lib.get());
        *lib = ImageLib{};
        ASSERT_EQ(ImageLibBuild(text.c_str(), folder.c_str(), lib.get(), 0, 1), 0);
        // The counts must match before the loop, which uses the index of the expected file as the
        // entry number.
        ASSERT_EQ(lib->count, (int32_t)files.size()) << name;
        for (size_t i = 0; i < files.size(); ++i) {
            const G2dBitmap &b = lib->entries[i];
            const MkwImageFile &f = files[i];
            if (f.name.empty()) {  // a line without an image: its entry stays empty
                EXPECT_EQ(b.pixels, nullptr) << name << " " << i;
                continue;
            }
            ASSERT_NE(b.pixels, nullptr) << f.name;
            EXPECT_EQ(b.format, f.format) << f.name;
            EXPECT_EQ(b.width, f.side) << f.name;
            EXPECT_EQ(b.hasAlpha, f.hasAlpha) << f.name;
            // Equal sizes are asserted first so that the memcmp below cannot read past the entry's
            // pixels.
            ASSERT_EQ((size_t)b.pitch * b.height, f.pixels.size()) << f.name;
            EXPECT_EQ(std::memcmp(b.pixels, f.pixels.data(), f.pixels.size()), 0) << f.name;
        }
    }
    // The objects library ends in the six display textures, 128 x 128 in RGB 565, at ids 200
    // to 205 after the empty lines.
    FreeImageLib(lib.get());
    *lib = ImageLib{};
    const std::string objects = TestReadFile(dir + "simdata/textures/TXTOBJ.INI");
    ASSERT_EQ(ImageLibBuild(objects.c_str(), (dir + "simdata\\textures\\").c_str(), lib.get(), 0, 1), 0);
    // Ids 0 to 205 make 206 entries; 199 is the last one before the display textures.
    ASSERT_EQ(lib->count, 206);
    EXPECT_EQ(lib->entries[199].pixels, nullptr);
    for (int id = 200; id <= 205; ++id) {
        const G2dBitmap &b = lib->entries[id];
        ASSERT_NE(b.pixels, nullptr) << id;
        EXPECT_EQ(b.format, IMG_RGB_565) << id;
        EXPECT_EQ(b.width, 128) << id;
        EXPECT_EQ(b.height, 128) << id;
    }
}

}  // namespace
