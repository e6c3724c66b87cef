// Screen library writer: the preview pages and the sample missions' briefings as screen
// scripts, and their layout into "simdata\MT0.EXE". A page of the preview lists ten mission
// numbers, a sample mission with its kind and place, the others as not available; a briefing
// has one screen per page (the orders, then the objective) in the words of the mission's text
// file. Every entry ends with 0xFF and a 0 byte rather than 0xFF CR LF, so that paging past a
// briefing's last screen finds no further screen and stays on the last one instead of showing
// the next entry's first. A later sample adds its preview line and briefing by one row of
// kSampleMissions.
#include "tools/mkworld/mkw_screenlib.h"

#include <cstdio>

#include "tools/mkworld/mkw_mission.h"
#include "tools/mkworld/mkworld.h"

namespace {

struct SampleMission {
    int number;
    MkwMission (*make)(void);
};
const SampleMission kSampleMissions[] = {
    {1, MkwFreeFlightMission},
    {3, MkwTrainingMission},
    {4, MkwAirToAirMission},
    {5, MkwAirToGroundMission},
    {6, MkwCarrierStartMission},
};

enum : int {
    ENTRY_BYTES = 2092,     // the reader's screen buffer
    HEAD_BYTES = 512,
    LAST_START = 0xFFFF,    // 512 + the 16-bit offset, never wrapped
    PREVIEW_PAGES = 13,     // "T00" .. "T12"
    MISSIONS_PER_PAGE = 10,
    LAST_MISSION = 125,     // the preview's number field takes 1 .. 125
    BRIEF_CHARS = 96,       // characters of a briefing line (the screen font is proportional)
};

// The end of an entry: its last screen's 0xFF, then a 0 byte where a separator has CR LF.
const std::string kEntryEnd("\xFF\0", 2);

// The lines of one screen: box lines, the header, then text lines of a five-character code.
// A spaced screen has an empty line between its lines: the briefing is drawn with the flow's
// line height of 7 pixels, less than the screen font's glyphs are tall.
struct ScreenBuilder {
    std::string s;
    bool spaced = false;
    bool lineDone = false;
    void Box(char kind, int x1, int x2, int y1, int y2, const char *colours)
    {
        char line[32];
        std::snprintf(line, sizeof line, "%c %03d %03d %03d %03d %.5s\r\n", kind, x1, x2, y1, y2, colours);
        s += line;
    }
    void Header(int row, int column)
    {
        char line[16];
        std::snprintf(line, sizeof line, "%03d %02d\r\n", row, column);
        s += line;
    }
    void Line(const char *code, const std::string &text)
    {
        if (spaced && lineDone) s += "FW110\r\n";
        s += std::string(code, 5) + text + "\r\n";
        lineDone = true;
    }
    // A wider gap between two parts of a screen.
    void Gap() { s += "FW110\r\n"; }
    // Words filled into lines of at most `width` characters.
    void Wrapped(const char *code, const std::string &text, size_t width)
    {
        std::string line, word;
        auto flush = [&] {
            if (!line.empty()) Line(code, line);
            line.clear();
        };
        for (size_t i = 0; i <= text.size(); i++) {
            char c = i < text.size() ? text[i] : ' ';
            if (c != ' ') {
                word += c;
                continue;
            }
            if (word.empty()) continue;
            if (!line.empty() && line.size() + 1 + word.size() > width) flush();
            line += (line.empty() ? "" : " ") + word;
            word.clear();
        }
        flush();
    }
};

std::string Section(const MkwMission &m, size_t i) { return i < m.text.size() ? m.text[i] : std::string(); }

// "FREE FLIGHT - San Francisco Bay": the mission's kind and its map.
std::string MissionTitle(const MkwMission &m) { return Section(m, 1) + " - " + Section(m, 0); }

// The number right-aligned in three digits' width: a blank is half a digit wide in the screen
// font, so two blanks stand for each missing digit.
std::string Number(int n)
{
    std::string pad(n < 10 ? 4 : n < 100 ? 2 : 0, ' ');
    return pad + std::to_string(n) + "   ";
}

// Preview page p: missions 10p + 1 to 10p + 10, framed where the flow frames the page.
std::string PreviewPage(int page)
{
    ScreenBuilder b;
    b.spaced = true;
    b.Box('W', 76, 300, 70, 175, "0WWWW");
    b.Header(72, 24);
    int first = page * MISSIONS_PER_PAGE + 1;
    int last = first + MISSIONS_PER_PAGE - 1 < LAST_MISSION ? first + MISSIONS_PER_PAGE - 1 : LAST_MISSION;
    char head[48];
    std::snprintf(head, sizeof head, "MISSIONS %d TO %d", first, last);
    b.Line("FY110", head);
    b.Gap();
    for (int n = first; n <= last; n++) {
        const SampleMission *sample = nullptr;
        for (const SampleMission &s : kSampleMissions)
            if (s.number == n) sample = &s;
        if (sample) b.Line("FG110", Number(n) + MissionTitle(sample->make()));
        else b.Line("F1110", Number(n) + "not available");
    }
    b.s += kEntryEnd;
    return b.s;
}

// One briefing page: the mission's name, then a heading and its text.
void BriefingPage(ScreenBuilder &b, const MkwMission &m, int page, int pages, const char *heading,
                  const std::string &text)
{
    b.Box('B', 25, 295, 20, 122, "0WWWW");
    b.Header(26, 8);
    b.Line("FY110", Section(m, 2) + ": " + MissionTitle(m));
    b.Line("FW110", Section(m, 3));
    b.Gap();
    b.Line("FY110", heading);
    b.Wrapped("FW110", text, BRIEF_CHARS);
    b.Gap();
    char foot[48];
    std::snprintf(foot, sizeof foot, "PAGE %d OF %d    PgUp, PgDn", page + 1, pages);
    b.Line("F1110", foot);
}

std::string Briefing(const MkwMission &m)
{
    ScreenBuilder first, second;
    first.spaced = second.spaced = true;
    BriefingPage(first, m, 0, 2, "ORDERS:", Section(m, 4));
    BriefingPage(second, m, 1, 2, "OBJECTIVE:", Section(m, 5));
    return first.s + "\xFF\r\n" + second.s + kEntryEnd;
}

bool NameOk(const std::string &name)
{
    if (name.empty() || name.size() > 4) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

}  // namespace

uint8_t MkwScreenScramble(uint8_t plain) { return (uint8_t)(((plain << 3) | (plain >> 5)) ^ 0xA7); }

std::vector<MkwScreenEntry> MkwScreenLibraryEntries(void)
{
    std::vector<MkwScreenEntry> entries;
    for (int p = 0; p < PREVIEW_PAGES; p++) {
        char name[8];
        std::snprintf(name, sizeof name, "T%02d", p);
        entries.push_back({name, PreviewPage(p)});
    }
    for (const SampleMission &s : kSampleMissions) {
        char name[8];
        std::snprintf(name, sizeof name, "M%03d", s.number);
        entries.push_back({name, Briefing(s.make())});
    }
    return entries;
}

bool MkwScreenLibrary(const std::vector<MkwScreenEntry> &entries, bool scrambled, std::vector<uint8_t> *out,
                      std::string *error)
{
    std::vector<uint8_t> b;
    const std::string head = std::string(1, scrambled ? 'S' : 'P') +
                             " ZR4 screen library: mission preview pages T00-T12 and briefings Mnnn\r\n";
    MkwPutBytes(b, head.data(), head.size());
    b.resize(HEAD_BYTES, 0);
    // The directory, then the entries behind it.
    size_t directory = 0;
    for (const MkwScreenEntry &e : entries) directory += e.name.size() + 3;
    size_t at = HEAD_BYTES + directory + 1;
    if (at > (size_t)ENTRY_BYTES) {
        *error = "the directory does not fit the first 2,092 bytes";
        return false;
    }
    for (const MkwScreenEntry &e : entries) {
        if (!NameOk(e.name)) {
            *error = "entry name \"" + e.name + "\" is not one to four letters and digits";
            return false;
        }
        if (e.script.size() > (size_t)ENTRY_BYTES) {
            *error = "entry " + e.name + " has more than 2,092 bytes";
            return false;
        }
        if (at > (size_t)LAST_START) {
            *error = "entry " + e.name + " starts past 64 KB";
            return false;
        }
        MkwPutBytes(b, e.name.data(), e.name.size());
        MkwPut8(b, 0);
        MkwPut16(b, (uint32_t)(at - HEAD_BYTES));
        at += e.script.size();
    }
    MkwPut8(b, 0xFF);
    for (const MkwScreenEntry &e : entries) MkwPutBytes(b, e.script.data(), e.script.size());
    if (scrambled)
        for (uint8_t &c : b) c = MkwScreenScramble(c);
    *out = std::move(b);
    return true;
}

static int MkwWriteScreenLibrary(const std::string &root)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!MkwScreenLibrary(MkwScreenLibraryEntries(), false, &bytes, &error)) {
        std::fprintf(stderr, "mkworld: MT0.EXE: %s\n", error.c_str());
        return -1;
    }
    return MkwWriteFile(root, "simdata/MT0.EXE", bytes);
}

MKW_WRITER("screenlib", MkwWriteScreenLibrary);
