// Archive layer and simple packs: lookups by name, the 10 member slots, interleaved reads,
// whole loads, folder mounts, malformed packs, and a round trip through the pack writer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/plarchive.h"
#include "platform/plcore.h"
#include "tests/support/pllog.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_pack.h"

namespace {

std::vector<uint8_t> Bytes(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Writes v low byte first at offset at, growing the buffer with zeros when the four bytes would
// not fit. Put32(b, 0, 0x0AAAAAAB) stores AB AA AA 0A. The buffer is never shortened.
void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    if (b.size() < at + 4)
        b.resize(at + 4, 0);
    for (int i = 0; i < 4; i++)
        b[at + i] = (uint8_t)(v >> (8 * i));
}

// A pack image built by hand: entries given as (name bytes, offset, size) over a body.
std::vector<uint8_t> RawPack(uint32_t count, const std::vector<std::string> &names,
                             const std::vector<std::pair<uint32_t, uint32_t>> &spans, size_t total)
{
    // total is just the starting size: entries that lie past it grow the image below. The spans
    // are not checked against it, which lets a test describe a body that is not there.
    std::vector<uint8_t> b(total, 0);
    // The count is written as given and need not equal names.size(), so a header can claim three
    // entries over a table of one.
    Put32(b, 0, count);
    for (size_t i = 0; i < names.size(); i++) {
        // The table starts after a 128-byte header, and an entry takes 24 bytes: 16 of name, 4 of
        // offset, 4 of size. Entry 0 is at 128 and entry 1 at 152.
        size_t at = 128 + 24 * i;
        if (b.size() < at + 24)
            b.resize(at + 24, 0);
        // A shorter name is ended by the zero fill behind it. A name of 16 characters or more
        // fills the whole field and leaves no terminator.
        memcpy(&b[at], names[i].data(), names[i].size() < 16 ? names[i].size() : 16);
        Put32(b, at + 16, spans[i].first);
        Put32(b, at + 20, spans[i].second);
    }
    return b;
}

struct PlArchiveTest : ::testing::Test {
    std::string dir;
    std::string logFile;
    void SetUp() override
    {
        // The directory has to exist before the log is pointed into it, and Log() and WritePack()
        // both depend on these two members.
        dir = TestTempDir("plarc");
        logFile = TestPlLogTo(dir);
    }
    void TearDown() override
    {
        TestPlLogRestore();
    }
    std::string Log() { return TestReadFile(logFile); }
    // EXPECT is used because gtest's ASSERT macros need a function that returns void; a failed
    // write is reported and the path is still returned. Building the string from a range keeps the
    // zero bytes of the image.
    std::string WritePack(const std::string &name, const std::vector<uint8_t> &bytes)
    {
        std::string p = dir + "/" + name;
        EXPECT_TRUE(TestWriteFile(p, std::string(bytes.begin(), bytes.end())));
        return p;
    }
    // The tests lean on this member order and on these sizes: 13 bytes, 23 bytes and 0. ENGINE.WAV
    // is at index 1, and as the last member with any bytes it is the one that suffers when the
    // file is cut short.
    std::string StandardPack()
    {
        std::vector<MkwPackMember> members = {
            {"xgearup.wav", Bytes("GEAR-UP-SOUND")},
            {"ENGINE.WAV", Bytes("engine bytes 0123456789")},
            {"empty.wav", {}},
        };
        EXPECT_EQ(MkwPackWrite(dir, "simdata/simsound.lib", members), 0);
        return dir + "/simdata/simsound.lib";
    }
};

}  // namespace

TEST_F(PlArchiveTest, PackLookupByUpperCaseFileName)
{
    PlArchive *arc = PlArchiveMount(StandardPack().c_str(), PL_ARC_PACK);
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->kind, PL_ARC_PACK);
    // Folder parts and letter case in the request do not matter. The four spellings reduce to the
    // same stored name, so each one has to give the 13-byte member.
    for (const char *n : {"xgearup.wav", "XGEARUP.WAV", "simdata\\sounds\\xgearup.wav", "C:\\x\\XgearUp.Wav"}) {
        PlFileHandle h = PlArcFileOpen(arc, n, PL_OPEN_READ);
        ASSERT_GE(h, 0) << n;
        EXPECT_TRUE(h & PL_HANDLE_PACK);
        EXPECT_EQ(PlArcFileSize(h), 13);
        EXPECT_EQ(PlArcFileClose(h), 0);
    }
    EXPECT_EQ(PlArcFileOpen(arc, "missing.wav", PL_OPEN_READ), -1);
    EXPECT_EQ(PlArcFileOpen(arc, "xgearup.wav", PL_OPEN_WRITE), -1);  // archives are read-only
    EXPECT_EQ(PlArcFileOpen(arc, "xgearup.wav", PL_OPEN_UPDATE), -1);

    // For a PL_ARC_PACK mount the reader is the PlPack itself, which lets the test call the pack
    // layer directly. The pointer is not used after the unmount below.
    PlPack *pack = (PlPack *)arc->reader;
    EXPECT_EQ(PlPackFileOpen(pack, "nothere.wav", 0), PL_ERR_NOTFOUND);
    EXPECT_EQ(PlPackFind(pack, "engine.wav"), 1);
    EXPECT_EQ(PlArchiveUnmount(arc), 0);
    EXPECT_EQ(PlArchiveUnmount(nullptr), -1);

    // A name stored in lower case is never found.
    std::vector<uint8_t> raw = RawPack(1, {"lower.wav"}, {{152, 2}}, 154);
    // The one entry ends at 128 + 24 = 152, where its 2-byte body begins, so the image is well
    // formed and the failed lookups are down to the name alone.
    PlPack *p = PlPackOpen(WritePack("lower.lib", raw).c_str());
    ASSERT_NE(p, nullptr);
    // Even the exact stored spelling fails. The key is upper-cased and then compared with the
    // stored bytes as they are, so a pack writer has to store its names in upper case.
    EXPECT_EQ(PlPackFind(p, "lower.wav"), -1);
    EXPECT_EQ(PlPackFind(p, "LOWER.WAV"), -1);
    EXPECT_EQ(PlPackClose(p), 0);
    EXPECT_EQ(PlPackClose(nullptr), -1);
}

TEST_F(PlArchiveTest, TenSlotsThenNoFreeSlot)
{
    PlArchive *arc = PlArchiveMount(StandardPack().c_str(), PL_ARC_PACK);
    ASSERT_NE(arc, nullptr);
    // The slot calls below take a number and no pack, so the slots are not tied to one mount. A
    // slot left open by an earlier test in the same process would upset the numbering expected
    // here.
    PlPack *pack = (PlPack *)arc->reader;
    std::vector<PlFileHandle> open;
    for (int i = 0; i < 10; i++) {
        PlFileHandle h = PlArcFileOpen(arc, "engine.wav", PL_OPEN_READ);
        ASSERT_EQ(h, PL_HANDLE_PACK | i);  // lowest free slot first
        open.push_back(h);
    }
    // Slots 0 to 9 are taken, so the eleventh open fails: the pack layer answers PL_ERR_NOSLOT and
    // the archive layer -1.
    EXPECT_EQ(PlPackFileOpen(pack, "engine.wav", 0), PL_ERR_NOSLOT);
    EXPECT_EQ(PlArcFileOpen(arc, "engine.wav", PL_OPEN_READ), -1);
    // Freeing a slot in the middle shows that the search starts from the bottom: the next open has
    // to return 4, with 0 to 3 and 5 to 9 still busy.
    EXPECT_EQ(PlArcFileClose(open[4]), 0);
    PlFileHandle again = PlArcFileOpen(arc, "engine.wav", PL_OPEN_READ);
    EXPECT_EQ(again, PL_HANDLE_PACK | 4);
    open[4] = again;
    for (PlFileHandle h : open)
        EXPECT_EQ(PlArcFileClose(h), 0);

    // Bad handles and slots: negative, out of range and free.
    char buf[4];
    // Slot 3 is within range but was closed just above, and 10 is the first number past the end.
    // The calls must refuse both kinds without touching buf.
    for (int slot : {-1, 3, 10, 0xFFFFFF}) {
        EXPECT_EQ(PlPackFileRead(slot, buf, 4), PL_ERR_BADHANDLE) << slot;
        EXPECT_EQ(PlPackFileSize(slot), PL_ERR_BADHANDLE) << slot;
        EXPECT_EQ(PlPackFileReadAll(slot, buf), PL_ERR_BADHANDLE) << slot;
        EXPECT_EQ(PlPackFileClose(slot), PL_ERR_BADHANDLE) << slot;
    }
    EXPECT_EQ(PlArcFileClose(-5), -1);
    EXPECT_EQ(PlArcFileSize(-5), -1);
    EXPECT_EQ(PlArcFileReadAll(-5, buf), -1);
    // The pack flag is set but index 12 lies beyond the ten slots, so this passes the archive
    // layer's check for negative handles and is refused by the pack layer.
    EXPECT_EQ(PlArcFileSize(PL_HANDLE_PACK | 12), PL_ERR_BADHANDLE);

    // Unmounting with a member still open frees its slot rather than leave it dangling.
    PlFileHandle left = PlArcFileOpen(arc, "engine.wav", PL_OPEN_READ);
    ASSERT_GE(left, 0);
    EXPECT_EQ(PlArchiveUnmount(arc), 0);
    EXPECT_EQ(PlArcFileSize(left), PL_ERR_BADHANDLE);
}

TEST_F(PlArchiveTest, InterleavedReadsOfOnePack)
{
    PlArchive *arc = PlArchiveMount(StandardPack().c_str(), PL_ARC_PACK);
    ASSERT_NE(arc, nullptr);
    // The mask strips the pack flag and leaves the bare slot number that the PlPackFile calls
    // expect.
    int a = PlArcFileOpen(arc, "xgearup.wav", 0) & PL_HANDLE_INDEX_MASK;
    int b = PlArcFileOpen(arc, "engine.wav", 0) & PL_HANDLE_INDEX_MASK;
    std::string ra, rb;
    char buf[5];
    // Both slots read from one pack, so each has to keep its own position. The 13-byte member
    // comes in as 5, 5, 3 and the 23-byte one as five 4s and a 3. Had they shared a position, the
    // two strings would be mixed up.
    for (;;) {
        int32_t na = PlPackFileRead(a, buf, 5);
        ASSERT_GE(na, 0);
        ra.append(buf, (size_t)na);
        int32_t nb = PlPackFileRead(b, buf, 4);
        ASSERT_GE(nb, 0);
        rb.append(buf, (size_t)nb);
        // The shorter member gives 0 from the fourth round on while the other still has data, so
        // the loop stops when both give 0 in the same round, the seventh.
        if (na == 0 && nb == 0)
            break;
    }
    EXPECT_EQ(ra, "GEAR-UP-SOUND");
    EXPECT_EQ(rb, "engine bytes 0123456789");
    EXPECT_EQ(PlPackFileRead(a, buf, 5), 0);  // stays at the member's end
    PlPackFileClose(a);
    PlPackFileClose(b);
    PlArchiveUnmount(arc);
}

TEST_F(PlArchiveTest, LoadWithAndWithoutTerminator)
{
    PlArchive *arc = PlArchiveMount(StandardPack().c_str(), PL_ARC_PACK);
    ASSERT_NE(arc, nullptr);
    void *p = nullptr;
    // With the last argument 1 the result counts the added zero byte, 13 + 1 = 14, and the block
    // can be used as a C string. The caller releases it with PlFree.
    EXPECT_EQ(PlArcFileLoad(&p, arc, "xgearup.wav", 1), 14);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ((char *)p, "GEAR-UP-SOUND");
    PlFree(p);
    EXPECT_EQ(PlArcFileLoad(&p, arc, "xgearup.wav", 0), 13);
    EXPECT_EQ(memcmp(p, "GEAR-UP-SOUND", 13), 0);
    PlFree(p);
    // An empty member still yields a block when a terminator is asked for: one byte, holding zero.
    EXPECT_EQ(PlArcFileLoad(&p, arc, "empty.wav", 1), 1);
    EXPECT_EQ(((char *)p)[0], 0);
    PlFree(p);
    // p still holds the address freed above, so the null check that follows shows that a failed
    // load clears the caller's pointer.
    EXPECT_EQ(PlArcFileLoad(&p, arc, "none.wav", 1), -1);
    EXPECT_EQ(p, nullptr);
    // The loaders close their handles: all 10 slots are free again.
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(PlArcFileOpen(arc, "engine.wav", 0), PL_HANDLE_PACK | i);
    // The handles were not kept; the expectations above fixed them as the pack flag plus 0 to 9,
    // so they can be rebuilt here.
    for (int i = 0; i < 10; i++)
        PlArcFileClose(PL_HANDLE_PACK | i);
    PlArchiveUnmount(arc);
}

TEST_F(PlArchiveTest, FolderMountsAndPlainFiles)
{
    std::filesystem::create_directories(dir + "/SimData");
    ASSERT_TRUE(TestWriteFile(dir + "/SimData/Pal.Dat", "palette!"));
    // The folder is SimData on disk but is mounted in lower case with backslashes and a trailing
    // separator, and Pal.Dat is then asked for as PAL.DAT. Both have to resolve on a file system
    // that tells case apart.
    PlArchive *arc = PlArchiveMount((dir + "\\simdata\\").c_str(), PL_ARC_FOLDER);
    ASSERT_NE(arc, nullptr);
    void *p = nullptr;
    EXPECT_EQ(PlArcFileLoad(&p, arc, "PAL.DAT", 0), 8);
    EXPECT_EQ(memcmp(p, "palette!", 8), 0);
    PlFree(p);
    // Kind 0 passes the mode on: a folder member may be written.
    PlFileHandle h = PlArcFileOpen(arc, "new.dat", PL_OPEN_WRITE);
    ASSERT_GE(h, 0);
    EXPECT_EQ(PlArcFileClose(h), 0);
    // The new file has to land in the existing SimData folder, not in a second one spelled as the
    // mount path was.
    EXPECT_TRUE(TestFileExists(dir + "/SimData/new.dat"));
    PlArchiveUnmount(arc);

    // A null archive and a folder mount without a path open the plain file by its name.
    std::string full = dir + "/SimData/Pal.Dat";
    PlArchive *bare = PlArchiveMount(nullptr, PL_ARC_FOLDER);
    ASSERT_NE(bare, nullptr);
    EXPECT_STREQ(bare->name, "");
    // Both forms leave the name alone, so the full path reaches the file directly.
    for (PlArchive *a : {(PlArchive *)nullptr, bare}) {
        h = PlArcFileOpen(a, full.c_str(), PL_OPEN_READ);
        ASSERT_GE(h, 0);
        EXPECT_EQ(PlArcFileSize(h), 8);
        char buf[8];
        EXPECT_EQ(PlArcFileReadAll(h, buf), 8);
        EXPECT_EQ(PlArcFileClose(h), 0);
    }
    PlArchiveUnmount(bare);

    // An unknown kind mounts, but nothing opens from it.
    PlArchive *odd = PlArchiveMount(full.c_str(), 7);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(PlArcFileOpen(odd, full.c_str(), PL_OPEN_READ), -1);
    PlArchiveUnmount(odd);

    // A pack mount needs a file it can open. The null path that a folder mount accepted above is
    // refused here.
    EXPECT_EQ(PlArchiveMount((dir + "/none.lib").c_str(), PL_ARC_PACK), nullptr);
    EXPECT_EQ(PlArchiveMount(nullptr, PL_ARC_PACK), nullptr);
    EXPECT_EQ(PlArchiveMount(std::string(300, 'a').c_str(), PL_ARC_FOLDER), nullptr);
}

TEST_F(PlArchiveTest, MalformedPacksAreRefused)
{
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *line;
    };
    // Sixteen characters fill the name field with no zero left. The span 152 + 1 = 153 fits the
    // file, so the name is the one thing wrong.
    std::vector<uint8_t> noTerm = RawPack(1, {"ABCDEFGHIJKLMNOP"}, {{152, 1}}, 153);
    // The member would end at 152 + 10 = 162 in a file of 160 bytes.
    std::vector<uint8_t> past = RawPack(1, {"A.WAV"}, {{152, 10}}, 160);
    // Offset plus size wraps to 0x10 in 32 bits, which looks well inside the file, so the bounds
    // check must not rely on a 32-bit sum.
    std::vector<uint8_t> pastOffset = RawPack(1, {"A.WAV"}, {{0xFFFFFFF0u, 0x20}}, 160);
    std::vector<uint8_t> wrap = RawPack(0, {}, {}, 128);
    Put32(wrap, 0, 0x0AAAAAABu);  // x 24 wraps to 8 in 32 bits
    // Three entries need 128 + 3 x 24 = 200 bytes, but the file stops at 152, after the first.
    std::vector<uint8_t> tooMany = RawPack(3, {"A.WAV"}, {{152, 0}}, 152);
    const Case cases[] = {
        {"empty file", {}, "shorter than its header"},
        {"short header", std::vector<uint8_t>(100, 0), "shorter than its header"},
        {"count too large", tooMany, "entry table past the end of the file"},
        {"count wraps", wrap, "entry table past the end of the file"},
        {"name without terminator", noTerm, "member name without terminator"},
        {"member past the end", past, "member past the end of the file"},
        {"offset past the end", pastOffset, "member past the end of the file"},
    };
    // A number in the file name makes the path differ per case, so the log line searched for
    // cannot be one left by an earlier case.
    int n = 0;
    for (const Case &c : cases) {
        std::string path = WritePack("bad" + std::to_string(n++) + ".lib", c.bytes);
        EXPECT_EQ(PlArchiveMount(path.c_str(), PL_ARC_PACK), nullptr) << c.what;
        std::string want = "ERROR: bad pack file " + path + " in PlPackOpen(): " + c.line + "\n";
        EXPECT_NE(Log().find(want), std::string::npos) << c.what;
    }
    // A pack of no members is well formed.
    PlArchive *arc = PlArchiveMount(WritePack("none.lib", RawPack(0, {}, {}, 128)).c_str(), PL_ARC_PACK);
    // The 128 bytes are a bare header with count 0, the smallest image that passes the checks
    // above.
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(PlArcFileOpen(arc, "a.wav", 0), -1);
    PlArchiveUnmount(arc);
}

TEST_F(PlArchiveTest, ShortReadIsReported)
{
    std::string path = StandardPack();
    PlArchive *arc = PlArchiveMount(path.c_str(), PL_ARC_PACK);
    ASSERT_NE(arc, nullptr);
    PlFileHandle h = PlArcFileOpen(arc, "engine.wav", 0);
    ASSERT_GE(h, 0);
    // The file shrinks under the open pack: the member's bytes are no longer all there.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 5);
    char buf[32];
    // The read asks for the full 23 bytes of the member while the last 5 are gone from the file.
    // That is an error, not a short count like the one given at a member's normal end.
    EXPECT_EQ(PlPackFileRead(h & PL_HANDLE_INDEX_MASK, buf, 23), PL_ERR_SHORTREAD);
    // A non-null start value, so that the null seen afterwards must have been written by the
    // failed load.
    void *p = (void *)1;
    EXPECT_EQ(PlArcFileLoadHandle(h, &p, 0), PL_ERR_SHORTREAD);
    EXPECT_EQ(p, nullptr);
    // Opens take the lowest free slot, so getting the same handle back proves that the slot was
    // released. From here on h stands for this new open.
    EXPECT_EQ(PlArcFileOpen(arc, "engine.wav", 0), h);  // the loader closed it
    PlArcFileClose(h);
    PlArchiveUnmount(arc);
}

TEST_F(PlArchiveTest, WrittenPackReadsBackMemberByMember)
{
    std::vector<MkwPackMember> members;
    for (int i = 0; i < 12; i++) {
        MkwPackMember m;
        m.name = "snd" + std::to_string(i) + ".wav";
        // Sizes run from 7 bytes for snd0 to 11007 for snd11, and the pattern starts at i, so
        // bytes taken from a neighbour's offset would not compare equal.
        for (int k = 0; k < 1000 * i + 7; k++)
            m.bytes.push_back((uint8_t)(k * 31 + i));
        members.push_back(m);
    }
    ASSERT_EQ(MkwPackWrite(dir, "simdata/simsound.lib", members), 0);
    std::vector<uint8_t> again;
    // Building the same members again must give the bytes found on disk, so the output depends on
    // the member list alone.
    ASSERT_TRUE(MkwPackBuild(members, again));
    EXPECT_EQ(TestReadFile(dir + "/simdata/simsound.lib"), std::string(again.begin(), again.end()));

    // Written in lower case and mounted in upper case: the path of the pack itself is also found
    // without regard to case.
    PlArchive *arc = PlArchiveMount((dir + "/SIMDATA/SIMSOUND.LIB").c_str(), PL_ARC_PACK);
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(((PlPack *)arc->reader)->count, 12u);
    for (const MkwPackMember &m : members) {
        void *p = nullptr;
        // Twelve loads go through ten slots, so this also fails if a load keeps its slot.
        ASSERT_EQ(PlArcFileLoad(&p, arc, m.name.c_str(), 0), (int32_t)m.bytes.size()) << m.name;
        EXPECT_EQ(memcmp(p, m.bytes.data(), m.bytes.size()), 0) << m.name;
        PlFree(p);
    }
    PlArchiveUnmount(arc);

    // The second name has exactly 16 characters and would leave no room for the terminator; the
    // last two carry path characters. The builder refuses them rather than write a pack whose
    // members could not be found.
    std::vector<uint8_t> out;
    for (const char *bad : {"", "sixteen-chars.wa", "dir/a.wav", "c:a.wav"})
        EXPECT_FALSE(MkwPackBuild({{bad, {1}}}, out)) << bad;
    // Names are stored in upper case, so these two would become the same entry.
    EXPECT_FALSE(MkwPackBuild({{"a.wav", {1}}, {"A.WAV", {2}}}, out));
}
