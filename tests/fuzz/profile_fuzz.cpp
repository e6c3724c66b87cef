// Fuzz target of the profile-string files beneath "ZR4.INI": the bytes as a profile file;
// every section and key name it seems to hold is read as text and as a number, then one plain
// key is set in a section the file has and one in a section it does not have, and every value
// is read again. The writer keeps every line it does not own, so a value that changed other
// than the one written is reported as a fault (the target aborts).
// Dictionary: ini.dict
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shim/win32/win32_profile.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct Pair {
    std::string section, key;
};

std::string Stripped(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::string Folded(const std::string &s)
{
    std::string f = Stripped(s);
    for (char &c : f)
        c = (char)tolower((unsigned char)c);
    return f;
}

// Names the program could write: letters, digits, blanks and underscores.
bool Plain(const std::string &s)
{
    if (s.empty())
        return false;
    for (unsigned char c : s)
        if (!isalnum(c) && c != ' ' && c != '_')
            return false;
    return true;
}

// Candidate (section, key) pairs, found loosely: a "[" line names a section, the text before
// the first "=" of another line a key of the section named last.
std::vector<Pair> Candidates(const std::string &text)
{
    std::vector<Pair> pairs;
    std::string section;
    size_t pos = 0;
    while (pos < text.size() && pairs.size() < 48) {
        size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        if (line.find('\0') != std::string::npos)
            continue;
        std::string t = Stripped(line);
        if (!t.empty() && t[0] == '[') {
            section = Stripped(t.substr(1, t.find(']') == std::string::npos ? std::string::npos : t.find(']') - 1));
        } else if (t.find('=') != std::string::npos && !section.empty()) {
            std::string key = Stripped(t.substr(0, t.find('=')));
            if (!key.empty())
                pairs.push_back({section, key});
        }
    }
    return pairs;
}

std::string Value(const std::string &path, const Pair &p)
{
    char out[256];
    DWORD n = GetPrivateProfileStringA(p.section.c_str(), p.key.c_str(), "\x01 missing", out, sizeof out, path.c_str());
    return std::string(out, n);
}

bool Same(const Pair &a, const Pair &b) { return Folded(a.section) == Folded(b.section) && Folded(a.key) == Folded(b.key); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string path = FuzzWriteFile("PROFILE.INI", data, size);
    std::vector<Pair> pairs = Candidates(std::string((const char *)data, size));
    pairs.push_back({"Sim Modes", "simDebugOutput"});
    std::vector<std::string> before;
    for (const Pair &p : pairs) {
        before.push_back(Value(path, p));
        GetPrivateProfileIntA(p.section.c_str(), p.key.c_str(), -7, path.c_str());
    }
    std::vector<Pair> written;
    for (const Pair &p : pairs)
        if (Plain(p.section) && Plain(p.key)) {
            written.push_back(p);
            break;
        }
    written.push_back({"Fuzz Section", "fuzzKey"});
    for (const Pair &w : written)
        WritePrivateProfileStringA(w.section.c_str(), w.key.c_str(), "4711", path.c_str());
    for (size_t i = 0; i < pairs.size(); i++) {
        bool changed = false;
        for (const Pair &w : written)
            changed = changed || Same(pairs[i], w);
        std::string after = Value(path, pairs[i]);
        if (!changed && after != before[i]) {
            fprintf(stderr, "profile write lost [%s] %s: \"%s\" became \"%s\"\n", pairs[i].section.c_str(),
                    pairs[i].key.c_str(), before[i].c_str(), after.c_str());
            abort();
        }
    }
    return 0;
}
