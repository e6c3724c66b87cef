// mkscreens SOURCE OUTPUT: turns the built-in screen scripts (cockpit/screenscripts.txt) into
// the program's writable script block: 406 little-endian 16-bit offsets, one per screen
// number, each counted from the block's start (0: no script), then the scripts, every line
// ended by CR LF and every script by the byte 0xFF. It also writes where the named value
// fields lie. The source is checked line by line; a fault names the line and fails the build.
//
// Source format (one script per screen number; several numbers may share one):
//   "= N M A-B ..."  starts a script for the listed numbers (1..406, each at most once);
//   then its lines as the engine reads them: box lines ("B" or "W", 23 characters), one
//   header ("rrr cc") and text lines (five code characters, then the text);
//   a text line that ends in "|" keeps its trailing blanks (the "|" is dropped);
//   "@ NAME COL LEN" names LEN characters from column COL of the text line above it (the
//   name is the ScreenFieldId enumerator without its SCREEN_FIELD_ prefix);
//   lines that start with "#" and empty lines are left out.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kScreens = 406;
constexpr int kTableBytes = 2 * kScreens;
constexpr size_t kMaxLineText = 300;
const std::string kStyleLetters = "FDYSNfdysnbx";

struct Field {
    std::string name;
    int offset;
    int length;
    int line;
};

struct Script {
    std::vector<int> numbers;
    std::vector<std::string> lines;  // as written, without CR LF
    std::vector<Field> fields;       // offsets relative to the script's start for now
    int sourceLine;
    bool header = false;
};

std::string g_source;
int g_line;

[[noreturn]] void Fail(const std::string &why)
{
    fprintf(stderr, "%s:%d: %s\n", g_source.c_str(), g_line, why.c_str());
    exit(1);
}

bool Digits(const std::string &s, size_t at, size_t n)
{
    if (at + n > s.size()) return false;
    for (size_t i = at; i < at + n; ++i)
        if (!isdigit((unsigned char)s[i])) return false;
    return true;
}

bool Printable(const std::string &s)
{
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

void ParseNumbers(const std::string &rest, Script &s, std::set<int> &taken)
{
    std::istringstream in(rest);
    std::string tok;
    while (in >> tok) {
        size_t dash = tok.find('-');
        int a = 0, b = 0;
        char *end = nullptr;
        a = (int)strtol(tok.c_str(), &end, 10);
        if (dash == std::string::npos) {
            if (*end) Fail("bad screen number \"" + tok + "\"");
            b = a;
        } else {
            b = (int)strtol(tok.c_str() + dash + 1, &end, 10);
            if (*end || dash == 0) Fail("bad screen number range \"" + tok + "\"");
        }
        if (a < 1 || b > kScreens || a > b) Fail("screen numbers must lie in 1.." + std::to_string(kScreens));
        for (int n = a; n <= b; ++n) {
            if (!taken.insert(n).second) Fail("screen " + std::to_string(n) + " has a script already");
            s.numbers.push_back(n);
        }
    }
    if (s.numbers.empty()) Fail("a script needs at least one screen number");
}

void AddLine(Script &s, std::string line)
{
    // Trailing blanks are written with a "|" behind them, so that no editor loses them.
    if (!line.empty() && line.back() == ' ') Fail("a line that ends in blanks ends with \"|\"");
    if (!line.empty() && line.back() == '|') line.pop_back();
    if (!Printable(line)) Fail("only printable characters may stand in a script");
    char c = line.empty() ? 0 : line[0];
    if ((c == 'B' || c == 'W') && !s.header) {
        if (line.size() != 23) Fail("a box line has exactly 23 characters");
        for (int i = 0; i < 4; ++i)
            if (line[1 + 4 * i] != ' ' || !Digits(line, 2 + 4 * i, 3)) Fail("a box line holds four three-digit numbers");
        if (line[17] != ' ') Fail("a blank comes before the box's colour letters");
    } else if (isdigit((unsigned char)c) && !s.header) {
        if (line.size() != 6 || !Digits(line, 0, 3) || line[3] != ' ' || !Digits(line, 4, 2))
            Fail("the header line is \"rrr cc\"");
        s.header = true;
    } else {
        if (!s.header) Fail("a text line before the header");
        if (line.size() < 5) Fail("a text line starts with its five code characters");
        if (kStyleLetters.find(line[0]) == std::string::npos) Fail(std::string("unknown style letter ") + line[0]);
        if (line.size() - 5 > kMaxLineText) Fail("a text line holds at most 300 characters");
    }
    s.lines.push_back(line);
}

void AddField(Script &s, const std::string &rest)
{
    std::istringstream in(rest);
    std::string name;
    int col = -1, len = -1;
    if (!(in >> name >> col >> len)) Fail("a field is \"@ NAME COL LEN\"");
    if (s.lines.empty() || !s.header || s.lines.back().size() < 5 || isdigit((unsigned char)s.lines.back()[0]))
        Fail("a field names part of the text line above it");
    const std::string &line = s.lines.back();
    if (col < 0 || len < 1 || (size_t)(5 + col + len) > line.size()) Fail("the field " + name + " does not lie in its line");
    int before = 0;
    for (size_t i = 0; i + 1 < s.lines.size(); ++i) before += (int)s.lines[i].size() + 2;
    s.fields.push_back({name, before + 5 + col, len, g_line});
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: mkscreens SOURCE OUTPUT\n");
        return 2;
    }
    g_source = argv[1];
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        fprintf(stderr, "mkscreens: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<Script> scripts;
    std::set<int> taken;
    std::string line;
    g_line = 0;
    while (std::getline(in, line)) {
        ++g_line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '=') {
            if (!scripts.empty() && !scripts.back().header) Fail("the script before this one has no header");
            scripts.push_back(Script{});
            scripts.back().sourceLine = g_line;
            ParseNumbers(line.substr(1), scripts.back(), taken);
            continue;
        }
        if (scripts.empty()) Fail("a script line before the first \"=\" line");
        if (line[0] == '@') AddField(scripts.back(), line.substr(1));
        else AddLine(scripts.back(), line);
    }
    if (!scripts.empty() && !scripts.back().header) Fail("the last script has no header");

    std::vector<uint8_t> block(kTableBytes, 0);
    std::vector<Field> fields;
    std::set<std::string> names;
    for (const Script &s : scripts) {
        size_t start = block.size();
        for (const std::string &l : s.lines) {
            block.insert(block.end(), l.begin(), l.end());
            block.push_back('\r');
            block.push_back('\n');
        }
        block.push_back(0xFF);
        for (int n : s.numbers) {
            block[2 * (n - 1)] = (uint8_t)(start & 0xFF);
            block[2 * (n - 1) + 1] = (uint8_t)(start >> 8);
        }
        for (Field f : s.fields) {
            g_line = f.line;
            if (!names.insert(f.name).second) Fail("the field " + f.name + " is named twice");
            f.offset += (int)start;
            fields.push_back(f);
        }
    }
    if (block.size() > 0xFFFF) {
        g_line = 0;
        Fail("the scripts do not fit the 16-bit offsets");
    }

    std::ostringstream out;
    out << "// Generated by tools/mkscreens from cockpit/screenscripts.txt: the built-in screen\n"
           "// scripts behind their offset table, and where the named value fields lie.\n"
           "#include \"cockpit/screentable.h\"\n\n"
        << "uint8_t ScreenBuiltinBlock[" << block.size() << "] = {\n";
    for (size_t i = 0; i < block.size(); ++i) {
        char hex[8];
        snprintf(hex, sizeof hex, "0x%02x,", block[i]);
        out << (i % 16 == 0 ? "    " : " ") << hex << (i % 16 == 15 || i + 1 == block.size() ? "\n" : "");
    }
    out << "};\nconst int32_t ScreenBuiltinBlockBytes = " << block.size() << ";\n\n"
        << "ScreenFieldRec ScreenFieldLocate(ScreenFieldId id)\n{\n    switch (id) {\n";
    for (const Field &f : fields)
        out << "    case SCREEN_FIELD_" << f.name << ": return {" << f.offset << ", " << f.length << "};\n";
    out << "    case SCREEN_FIELD_COUNT: break;\n    }\n    return {-1, 0};\n}\n";

    std::ifstream old(argv[2], std::ios::binary);
    std::stringstream was;
    was << old.rdbuf();
    if (old && was.str() == out.str()) return 0;
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out.str();
    return file ? 0 : 1;
}
