// ZIP archive reader: archives made by the zip tool and by hand, stored and deflated members,
// the end-record search with comments, the 20 control blocks, and corrupt archives refused
// with their log lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <zlib.h>

#include "platform/plarchive.h"
#include "platform/plcore.h"
#include "platform/plzip.h"
#include "tests/support/pllog.h"
#include "tests/support/test_support.h"

namespace {

// Builds ZIP images byte by byte in memory, writes them to files and reads them back through the
// archive layer. MakeZip records where the headers of its image begin, so a test can overwrite one
// field and check that the archive is refused when mounted, or the member when read, with the
// expected log line. Load turns success and failure alike into a string to compare. The reader's
// control blocks are shared by the process and cleared before each test. The last test reads
// archives made by the zip tool, as a check independent of MakeZip.
struct ZipEntry {
    std::string name;
    std::string data;
    uint16_t method;  // 0 stored, 8 deflated, anything else as given
};

// A ZIP image with the offsets of its parts, so a test can corrupt one field.
struct ZipImage {
    std::vector<uint8_t> bytes;
    std::vector<size_t> local, central;
    size_t ecdr = 0;
    // Writes low byte first, as ZIP does: 0x1234 becomes 34 12. Higher bits are dropped, and the
    // offset must lie inside the image, as nothing checks it.
    void Set16(size_t at, uint32_t v)
    {
        bytes[at] = (uint8_t)v;
        bytes[at + 1] = (uint8_t)(v >> 8);
    }
    void Set32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            bytes[at + i] = (uint8_t)(v >> (8 * i));
    }
};

void Add16(std::vector<uint8_t> &b, uint32_t v)
{
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}
void Add32(std::vector<uint8_t> &b, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b.push_back((uint8_t)(v >> (8 * i)));
}
void AddText(std::vector<uint8_t> &b, const std::string &s) { b.insert(b.end(), s.begin(), s.end()); }

std::string RawDeflate(const std::string &in)
{
    z_stream zs;
    memset(&zs, 0, sizeof zs);
    // Negative window bits make zlib leave out its own header and checksum, since ZIP members hold
    // the bare deflate stream.
    EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound covers the worst case, so the single deflate call below can finish; the spare
    // room is cut off afterwards.
    std::string out(deflateBound(&zs, in.size()), '\0');
    zs.next_in = (Bytef *)in.data();
    zs.avail_in = (uInt)in.size();
    zs.next_out = (Bytef *)out.data();
    zs.avail_out = (uInt)out.size();
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Lays out the members first, each a local header and its data, then the directory with one header
// per member, then the end record and comment. The directory needs the local offsets and packed
// sizes of the first pass, so the order can't be changed.
ZipImage MakeZip(const std::vector<ZipEntry> &entries, const std::string &comment = "")
{
    ZipImage z;
    std::vector<std::string> packed;
    for (const ZipEntry &e : entries) {
        // A method other than 8 goes into the headers as given while the data is stored plain.
        std::string data = e.method == 8 ? RawDeflate(e.data) : e.data;
        packed.push_back(data);
        uint32_t crc = (uint32_t)crc32(0, (const Bytef *)e.data.data(), (uInt)e.data.size());
        z.local.push_back(z.bytes.size());
        Add32(z.bytes, 0x04034b50);
        Add16(z.bytes, 20);
        Add16(z.bytes, 0);
        Add16(z.bytes, e.method);
        Add16(z.bytes, 0);
        Add16(z.bytes, 0);
        Add32(z.bytes, crc);
        Add32(z.bytes, (uint32_t)data.size());
        Add32(z.bytes, (uint32_t)e.data.size());
        Add16(z.bytes, (uint32_t)e.name.size());
        Add16(z.bytes, 4);  // an extra field, so the data offset is not 30 + name
        AddText(z.bytes, e.name);
        Add32(z.bytes, 0xDEADBEEF);
        AddText(z.bytes, data);
    }
    size_t dirStart = z.bytes.size();
    for (size_t i = 0; i < entries.size(); i++) {
        const ZipEntry &e = entries[i];
        uint32_t crc = (uint32_t)crc32(0, (const Bytef *)e.data.data(), (uInt)e.data.size());
        z.central.push_back(z.bytes.size());
        Add32(z.bytes, 0x02014b50);
        Add16(z.bytes, 20);
        Add16(z.bytes, 20);
        Add16(z.bytes, 0);
        Add16(z.bytes, e.method);
        Add16(z.bytes, 0);
        Add16(z.bytes, 0);
        Add32(z.bytes, crc);
        Add32(z.bytes, (uint32_t)packed[i].size());
        Add32(z.bytes, (uint32_t)e.data.size());
        Add16(z.bytes, (uint32_t)e.name.size());
        Add16(z.bytes, 0);
        Add16(z.bytes, 3);  // a member comment
        Add16(z.bytes, 0);
        Add16(z.bytes, 0);
        Add32(z.bytes, 0);
        Add32(z.bytes, (uint32_t)z.local[i]);
        AddText(z.bytes, e.name);
        AddText(z.bytes, "cmt");
    }
    // Must be taken before the end record is appended, or the size would include it. In the end
    // record the entry count sits at +10, this size at +12 and the directory's offset at +16,
    // which the corruption tests use.
    size_t dirSize = z.bytes.size() - dirStart;
    z.ecdr = z.bytes.size();
    Add32(z.bytes, 0x06054b50);
    Add16(z.bytes, 0);
    Add16(z.bytes, 0);
    Add16(z.bytes, (uint32_t)entries.size());
    Add16(z.bytes, (uint32_t)entries.size());
    Add32(z.bytes, (uint32_t)dirSize);
    Add32(z.bytes, (uint32_t)dirStart);
    Add16(z.bytes, (uint32_t)comment.size());
    AddText(z.bytes, comment);
    return z;
}

// Numbers from a linear congruential generator, equal for the same start. Bits 16 to 23 are used
// because the low bits of such a generator repeat quickly.
std::string Pattern(size_t n, uint32_t start)
{
    std::string s(n, '\0');
    uint32_t x = start;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        s[i] = (char)(x >> 16);
    }
    return s;
}

struct PlZipTest : ::testing::Test {
    std::string dir;
    std::string logFile;
    void SetUp() override
    {
        dir = TestTempDir("plzip");
        logFile = TestPlLogTo(dir);
        // Control blocks left open by a test that stopped early would otherwise shift the handle
        // numbers.
        PlZLibFcbReset();
    }
    void TearDown() override
    {
        TestPlLogRestore();
    }
    std::string Log() { return TestReadFile(logFile); }
    bool Logged(const std::string &line) { return Log().find(line) != std::string::npos; }
    std::string Write(const std::string &name, const std::vector<uint8_t> &bytes)
    {
        std::string p = dir + "/" + name;
        EXPECT_TRUE(TestWriteFile(p, std::string(bytes.begin(), bytes.end())));
        return p;
    }
    // Loads a member through the archive layer; "<n>" with the code when it fails.
    std::string Load(PlArchive *arc, const char *name)
    {
        void *p = nullptr;
        // An empty member gives 0 here and so an empty string, which stays distinct from the
        // "<-1>" of a failure.
        int32_t n = PlArcFileLoad(&p, arc, name, 0);
        if (n < 0)
            return "<" + std::to_string(n) + ">";
        std::string s((char *)p, (size_t)n);
        PlFree(p);
        return s;
    }
};

const std::string kText =
    "The quick brown fox jumps over the lazy dog. The quick brown fox jumps over the lazy dog.\n";

}  // namespace

TEST_F(PlZipTest, StoredAndDeflatedReadIdentical)
{
    std::string big = Pattern(100000, 7);  // incompressible: more than one input chunk
    ZipImage z = MakeZip({{"sounds/Stored.txt", kText, 0},
                          {"sounds/Deflated.txt", kText, 8},
                          {"BIG.BIN", big, 8},
                          {"empty", "", 0}});
    PlArchive *arc = PlArchiveMount(Write("a.zip", z.bytes).c_str(), PL_ARC_ZIP);
    ASSERT_NE(arc, nullptr);
    // Lookups ignore case: the table holds names in capitals, and requests in either case must
    // match.
    EXPECT_EQ(Load(arc, "SOUNDS/STORED.TXT"), kText);
    EXPECT_EQ(Load(arc, "sounds/deflated.txt"), kText);
    EXPECT_EQ(Load(arc, "big.bin"), big);
    EXPECT_EQ(Load(arc, "EMPTY"), "");
    EXPECT_EQ(Load(arc, "missing"), "<-1>");
    EXPECT_TRUE(Logged("File not found error in PlZLibOpen()\n"));

    PlFileHandle h = PlArcFileOpen(arc, "BIG.BIN", PL_OPEN_READ);
    ASSERT_GE(h, 0);
    EXPECT_TRUE(h & PL_HANDLE_ZIP);
    EXPECT_EQ(PlArcFileSize(h), 100000);
    EXPECT_EQ(PlArcFileOpen(arc, "BIG.BIN", PL_OPEN_WRITE), -1);  // archives are read-only
    PlArcFileClose(h);
    PlZLibState *st = (PlZLibState *)arc->reader;
    EXPECT_EQ(st->totalEntries, 4);
    EXPECT_STREQ(st->members[0]->name, "SOUNDS/STORED.TXT");
    // Names and comments carry no terminator in the file, so the reader has to add one.
    EXPECT_STREQ(st->members[0]->comment, "cmt");
    EXPECT_EQ(PlArchiveUnmount(arc), 0);
}

TEST_F(PlZipTest, EndRecordFoundWithAndWithoutComment)
{
    struct Case {
        size_t commentLen;
        bool copied;  // the comment lies inside the window the record was found in
    };
    // The fixed end record is 22 bytes. With 100 bytes of comment it spans 122 and the text is
    // copied; with 107 it spans 129, and the record is still found but the text is not kept.
    const Case cases[] = {{0, false}, {10, true}, {100, true}, {107, false}, {300, false}, {1000, false}};
    for (const Case &c : cases) {
        std::string comment = Pattern(c.commentLen, 3);
        // The cast matters where char is signed: a negative value modulo 26 would land below 'a'.
        for (char &ch : comment)
            ch = (char)('a' + (uint8_t)ch % 26);  // no stray signature inside the comment
        ZipImage z = MakeZip({{"m.txt", kText, 8}}, comment);
        PlArchive *arc = PlArchiveMount(Write("c" + std::to_string(c.commentLen) + ".zip", z.bytes).c_str(), PL_ARC_ZIP);
        ASSERT_NE(arc, nullptr) << c.commentLen;
        PlZLibState *st = (PlZLibState *)arc->reader;
        // The length is kept even where the text is not, so a null comment does not mean there was
        // none.
        EXPECT_EQ(st->commentLen, c.commentLen);
        if (c.copied) {
            ASSERT_NE(st->comment, nullptr) << c.commentLen;
            EXPECT_EQ(std::string(st->comment), comment);  // the last byte is kept
        } else {
            EXPECT_EQ(st->comment, nullptr) << c.commentLen;
        }
        EXPECT_EQ(Load(arc, "M.TXT"), kText) << c.commentLen;
        PlArchiveUnmount(arc);
    }
}

TEST_F(PlZipTest, TwentyControlBlocks)
{
    ZipImage z = MakeZip({{"a", "x", 0}});
    PlArchive *arc = PlArchiveMount(Write("f.zip", z.bytes).c_str(), PL_ARC_ZIP);
    ASSERT_NE(arc, nullptr);
    PlZLibState *st = (PlZLibState *)arc->reader;
    // Blocks are handed out lowest first, so the handles run from 0 to 19.
    for (int i = 0; i < PL_ZIP_FCBS; i++)
        ASSERT_EQ(PlZLibOpen(st, "A"), i);
    EXPECT_EQ(PlZLibOpen(st, "A"), PL_ERR_NOSLOT);
    EXPECT_TRUE(Logged("Lack of available FCB in PlZLibOpen()\n"));
    EXPECT_EQ(PlArcFileOpen(arc, "a", 0), -1);
    EXPECT_EQ(PlZLibClose(7), 0);
    // Block 7 is the only free one, so it must come back, now joined with the archive bit.
    EXPECT_EQ(PlArcFileOpen(arc, "a", 0), PL_HANDLE_ZIP | 7);

    char buf[4];
    for (int bad : {-1, 20, 1000}) {
        EXPECT_EQ(PlZLibClose(bad), PL_ERR_BADHANDLE) << bad;
        EXPECT_EQ(PlZLibSize(bad), PL_ERR_BADHANDLE) << bad;
        EXPECT_EQ(PlZLibReadAll(bad, buf), -1) << bad;
    }
    EXPECT_EQ(PlZLibReadAll(0, nullptr), -1);
    // The bit is right but 25 is no block, so the number is still range-checked when it comes
    // through the archive layer.
    EXPECT_EQ(PlArcFileSize(PL_HANDLE_ZIP | 25), PL_ERR_BADHANDLE);

    // Unmounting frees the blocks still bound to the archive; PlZLibFcbReset clears all.
    EXPECT_EQ(PlArchiveUnmount(arc), 0);
    // Block 0 was still open when the archive went, and must not point at freed state.
    EXPECT_EQ(PlZLibSize(0), PL_ERR_BADHANDLE);
    EXPECT_EQ(PlZLibReadAll(3, buf), -1);

    EXPECT_EQ(PlZLibDestroy(nullptr), -1);
    EXPECT_TRUE(Logged("Invalid archive file (library) referenced in PlZLibDestroy()!\n"));
    EXPECT_EQ(PlZLibOpen(nullptr, "a"), -1);
    EXPECT_TRUE(Logged("Invalid archive file (library) referenced in PlZLibOpen()!\n"));
    arc = PlArchiveMount(Write("g.zip", z.bytes).c_str(), PL_ARC_ZIP);
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(PlZLibOpen((PlZLibState *)arc->reader, ""), -1);
    EXPECT_EQ(PlZLibOpen((PlZLibState *)arc->reader, nullptr), -1);
    EXPECT_TRUE(Logged("Invalid file name referenced in PlZLibOpen()!\n"));
    PlZLibFcbReset();
    PlArchiveUnmount(arc);
}

TEST_F(PlZipTest, CorruptArchivesAreRefusedAtMount)
{
    const ZipImage good = MakeZip({{"one.txt", kText, 8}, {"two.txt", kText, 0}});
    struct Case {
        const char *what;
        void (*spoil)(ZipImage &);
        const char *line;
        const char *table;  // the file-table line that follows
    };
    // Each directory header is 46 bytes plus a 7-byte name and 3-byte comment, so 56, and two make
    // 112. Reading on to the end of the file adds the 22-byte end record, which gives the 134
    // bytes logged; the size 0xFFFFFFF0 prints as -16. A comment length of 4 at the last header
    // passes the directory's end by a single byte, and a third entry meets the end record's
    // signature instead of a header's.
    const Case cases[] = {
        {"no end record", [](ZipImage &z) { z.Set32(z.ecdr, 0x06054b51); },
         "Couldn't find ECDR anywhere in the file in PlZLibReadECDR()\n", "Problem reading ECDR in PlZLibReadFileTable()!\n"},
        {"end record cut short", [](ZipImage &z) { z.bytes.resize(z.ecdr + 10); },
         "Problem reading data in which to look for the ECDR in PlZLibReadECDR()\n--> bytesRead = 6, dataChunkSize = 18\n",
         "Problem reading ECDR in PlZLibReadFileTable()!\n"},
        {"multi-disk", [](ZipImage &z) { z.Set16(z.ecdr + 4, 1); },
         "We don't support multi-disk archives in PlZLibReadCDR()!\n", "Problem reading CDR in PlZLibReadFileTable()!\n"},
        {"directory offset past the end", [](ZipImage &z) { z.Set32(z.ecdr + 16, 0x7FFFFFF0); },
         "Problem seeking a location to look for the CDR in PlZLibReadCDR()\n", "Problem reading CDR in PlZLibReadFileTable()!\n"},
        {"directory size past the end", [](ZipImage &z) { z.Set32(z.ecdr + 12, 0xFFFFFFF0u); },
         "Problem reading CDR data in PlZLibReadCDR()\n--> bytesRead = 134, dataChunkSize = -16\n", "Problem reading CDR in PlZLibReadFileTable()!\n"},
        {"bad directory signature", [](ZipImage &z) { z.Set32(z.central[1], 0x02014b51); },
         "Couldn't find a CDR file header signature in PlZLibReadCDR() [1]\n", "Problem reading CDR in PlZLibReadFileTable()!\n"},
        {"more entries than the directory holds", [](ZipImage &z) { z.Set16(z.ecdr + 10, 3); },
         "Couldn't find a CDR file header signature in PlZLibReadCDR() [2]\n", "Problem reading CDR in PlZLibReadFileTable()!\n"},
        {"name length past the directory", [](ZipImage &z) { z.Set16(z.central[1] + 28, 0xFFFF); },
         "CDR file header lengths pass the directory's end in PlZLibReadCDR() [1]\n", "Problem reading CDR in PlZLibReadFileTable()!\n"},
        {"extra length past the directory", [](ZipImage &z) { z.Set16(z.central[0] + 30, 200); },
         "CDR file header lengths pass the directory's end in PlZLibReadCDR() [0]\n", "Problem reading CDR in PlZLibReadFileTable()!\n"},
        {"comment length past the directory", [](ZipImage &z) { z.Set16(z.central[1] + 32, 4); },
         "CDR file header lengths pass the directory's end in PlZLibReadCDR() [1]\n", "Problem reading CDR in PlZLibReadFileTable()!\n"},
    };
    int n = 0;
    for (const Case &c : cases) {
        ZipImage z = good;
        c.spoil(z);
        TestWriteFile(logFile, "");
        std::string path = Write("bad" + std::to_string(n++) + ".zip", z.bytes);
        EXPECT_EQ(PlArchiveMount(path.c_str(), PL_ARC_ZIP), nullptr) << c.what;
        // One fault gives three messages, from the innermost function outwards: the detail, the
        // file table, the creation.
        std::string want = std::string(c.line) + c.table + "Problem reading file table in PlZLibCreate()!\n";
        EXPECT_EQ(Log(), want) << c.what;
    }
    TestWriteFile(logFile, "");
    EXPECT_EQ(PlArchiveMount((dir + "/none.zip").c_str(), PL_ARC_ZIP), nullptr);
    EXPECT_EQ(Log(), "Problem finding archive file in PlZLibCreate()!\n");
    TestWriteFile(logFile, "");
    EXPECT_EQ(PlArchiveMount(Write("empty.zip", {}).c_str(), PL_ARC_ZIP), nullptr);
    EXPECT_TRUE(Logged("Couldn't find ECDR anywhere in the file in PlZLibReadECDR()\n"));
}

TEST_F(PlZipTest, CorruptMembersAreRefusedAtRead)
{
    std::string big = Pattern(5000, 11);
    struct Case {
        const char *what;
        void (*spoil)(ZipImage &);
        const char *line;
    };
    // In a directory header +10 is the method, +20 the packed size, +24 the unpacked size and +42
    // the local header's offset; in a local header +28 is the extra length. The garbage case
    // writes at 30 + 5 + 4, past the fixed header, the name and the extra field, so it hits the
    // first data byte. 0xFF there sets both type bits, a block type deflate doesn't have, hence
    // zlib's -3. A stream cut at 100 bytes runs out of input, its -5.
    const Case cases[] = {
        {"output would pass the stated size", [](ZipImage &z) { z.Set32(z.central[0] + 24, 4000); },
         "Inflated data of M.BIN passes its stated size in PlZLibInflate()\n"},
        {"output short of the stated size", [](ZipImage &z) { z.Set32(z.central[0] + 24, 6000); },
         "Inflated M.BIN to 5000 bytes, not 6000, in PlZLibInflate()\n"},
        {"compressed stream cut", [](ZipImage &z) { z.Set32(z.central[0] + 20, 100); },
         "Problem inflating a compressed block in PlZLibInflate() [-5]\n"},
        {"compressed data garbage", [](ZipImage &z) { z.bytes[z.local[0] + 30 + 5 + 4] = 0xFF; },
         "Problem inflating a compressed block in PlZLibInflate() [-3]\n"},
        {"compressed size past the end", [](ZipImage &z) { z.Set32(z.central[0] + 20, 0x7FFFFFFF); },
         "Member M.BIN lies past the end of archive "},
        {"local header past the end", [](ZipImage &z) { z.Set32(z.central[0] + 42, 0x7FFFFF00); },
         "Problem reading a local file header signature in PlZLibGetDataOffset()\n--> bytesRead = 0\n"},
        {"local lengths past the end", [](ZipImage &z) { z.Set16(z.local[0] + 28, 0xFFFF); },
         "Member M.BIN lies past the end of archive "},
        {"unknown method", [](ZipImage &z) { z.Set16(z.central[0] + 10, 12); },
         "--> Unrecognized compression method encountered in PlZLibReadAll() [12].\n"},
    };
    int n = 0;
    for (const Case &c : cases) {
        ZipImage z = MakeZip({{"m.bin", big, 8}});
        c.spoil(z);
        TestWriteFile(logFile, "");
        PlArchive *arc = PlArchiveMount(Write("m" + std::to_string(n++) + ".zip", z.bytes).c_str(), PL_ARC_ZIP);
        // The directory itself still parses, so the mount succeeds and the damage comes to light
        // at the read.
        ASSERT_NE(arc, nullptr) << c.what;
        // The buffer is exactly the stated size; the sanitizers see any write past it.
        PlFileHandle h = PlArcFileOpen(arc, "M.BIN", 0);
        ASSERT_GE(h, 0) << c.what;
        std::vector<uint8_t> buf((size_t)PlArcFileSize(h));
        EXPECT_LT(PlArcFileReadAll(h, buf.data()), 0) << c.what;
        EXPECT_NE(Log().find(c.line), std::string::npos) << c.what << "\n" << Log();
        PlArcFileClose(h);
        EXPECT_EQ(Load(arc, "M.BIN").substr(0, 1), "<") << c.what;  // the loader refuses it too
        PlArchiveUnmount(arc);
    }

    // A local size that differs from the directory's is noted and the member still reads.
    ZipImage z = MakeZip({{"m.bin", big, 8}});
    // The directory's size is what counts; the local copy at +18 is merely compared.
    z.Set32(z.local[0] + 18, 0);
    TestWriteFile(logFile, "");
    PlArchive *arc = PlArchiveMount(Write("mismatch.zip", z.bytes).c_str(), PL_ARC_ZIP);
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(Load(arc, "m.bin"), big);
    EXPECT_TRUE(Logged("-->DATA mismatch in PlZLibGetDataOffset()\n"));
    PlArchiveUnmount(arc);

    // A stored member whose bytes run past the end.
    z = MakeZip({{"s.bin", big, 0}});
    // The data starts at 39 and the whole file is 5115 bytes, so 9000 bytes from there can't fit.
    z.Set32(z.central[0] + 24, 9000);
    arc = PlArchiveMount(Write("stored.zip", z.bytes).c_str(), PL_ARC_ZIP);
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(Load(arc, "s.bin").substr(0, 1), "<");
    EXPECT_TRUE(Logged("Member S.BIN lies past the end of archive "));
    PlArchiveUnmount(arc);
}

TEST_F(PlZipTest, ArchivesOfTheZipTool)
{
    std::filesystem::create_directories(dir + "/src/Sounds");
    // Noise, a long run and text in one member give the tool data that packs badly, very well and
    // normally.
    std::string big = Pattern(70000, 5) + std::string(50000, 'z') + kText;
    ASSERT_TRUE(TestWriteFile(dir + "/src/readme.txt", kText + kText + kText));
    ASSERT_TRUE(TestWriteFile(dir + "/src/Sounds/ENGINE.WAV", big));
    ASSERT_TRUE(TestWriteFile(dir + "/src/tiny", "t"));
    // -0 stores, -9 packs hardest, and without either the tool uses its default, so both methods
    // are read.
    for (const char *opts : {"-q -X -r", "-q -X -r -0", "-q -X -r -9"}) {
        std::string zip = dir + "/tool.zip";
        // The tool adds to an archive that already exists, so members of the previous round would
        // remain.
        std::filesystem::remove(zip);
        // Run from inside the folder so the member names are relative; the quotes keep a path with
        // spaces in one piece.
        std::string cmd = "cd '" + dir + "/src' && zip " + opts + " '" + zip + "' readme.txt Sounds tiny";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << "the zip tool is needed: " << cmd;
        PlArchive *arc = PlArchiveMount(zip.c_str(), PL_ARC_ZIP);
        ASSERT_NE(arc, nullptr) << opts;
        EXPECT_EQ(Load(arc, "README.TXT"), kText + kText + kText) << opts;
        EXPECT_EQ(Load(arc, "sounds/engine.wav"), big) << opts;
        EXPECT_EQ(Load(arc, "Tiny"), "t") << opts;
        EXPECT_EQ(Load(arc, "SOUNDS/"), "") << opts;  // the folder entry
        PlArchiveUnmount(arc);
    }
    // An archive comment added by the tool.
    std::string zip = dir + "/tool.zip";
    // zip -z reads the comment from its input. It works on the archive left by the last round, and
    // the text must come back without echo's line end.
    std::string cmd = "cd '" + dir + "/src' && echo 'a comment of the archive' | zip -q -z '" + zip + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    PlArchive *arc = PlArchiveMount(zip.c_str(), PL_ARC_ZIP);
    ASSERT_NE(arc, nullptr);
    ASSERT_NE(((PlZLibState *)arc->reader)->comment, nullptr);
    EXPECT_EQ(std::string(((PlZLibState *)arc->reader)->comment), "a comment of the archive");
    // The comment moves the end record away from the end of the file, and members must still be
    // found.
    EXPECT_EQ(Load(arc, "sounds/engine.wav"), big);
    PlArchiveUnmount(arc);
}
