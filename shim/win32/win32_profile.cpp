// Profile-string files: a line-preserving reader and writer of "[section]" / "key=value" text.
// Owns nothing between calls: every call reads the file afresh, so a write by one caller is
// seen by the next read. Writes go to a synced temporary file that is renamed over the old.
#include "shim/win32/win32_profile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Text and line end are kept apart so that the writer can join them again and get every untouched
// line back byte for byte, even in a file with mixed line ends.
struct ProfileLine {
    std::string text;  // without its line end
    std::string eol;   // "\r\n", "\n" or "" for a last line without one
};

// LINE_OTHER covers blank lines and text without '='; lookups pass over them and the writer keeps
// them.
enum LineKind { LINE_OTHER, LINE_COMMENT, LINE_SECTION, LINE_KEY };

struct LineInfo {
    LineKind kind;
    std::string name;   // section or key name, trimmed
    std::string value;  // key value, trimmed
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string &s)
{
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        b++;
    // A '\r' is dropped only at the end: ReadLines removes one just before '\n', but a last line
    // without '\n' can still carry one.
    while (e > b && (IsBlank(s[e - 1]) || s[e - 1] == '\r'))
        e--;
    return s.substr(b, e - b);
}

// Folds A-Z only, whatever the locale; bytes outside ASCII must match exactly.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

bool NamesEqual(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

// The order of the tests decides: ";a=b" is a comment and "[a=b]" a section, because both are
// recognised before '=' is looked for.
LineInfo Classify(const std::string &text)
{
    LineInfo info{LINE_OTHER, {}, {}};
    std::string t = Trim(text);
    if (t.empty())
        return info;
    if (t[0] == ';') {
        info.kind = LINE_COMMENT;
        return info;
    }
    if (t[0] == '[') {
        size_t close = t.find(']');
        info.kind = LINE_SECTION;
        // For "[Video]x", close is 6, so 5 characters from index 1 give "Video" and the rest is
        // ignored. Without a ']' the name runs to the end of the line.
        info.name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return info;
    }
    // The first '=' splits the line, so "path=a=b" has the name "path" and the value "a=b".
    size_t eq = t.find('=');
    if (eq == std::string::npos)
        return info;
    info.kind = LINE_KEY;
    info.name = Trim(t.substr(0, eq));
    info.value = Trim(t.substr(eq + 1));
    return info;
}

// Reads the whole file into lines; false when it cannot be opened or read.
bool ReadLines(const char *fileName, std::vector<ProfileLine> &lines)
{
    lines.clear();
    FILE *f = fopen(fileName, "rb");
    if (!f)
        return false;
    std::string data;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        data.append(buf, n);
    // fread returns 0 both at the end and on an error; the stream must be asked which it was
    // before fclose ends its life.
    bool ok = !ferror(f);
    fclose(f);
    if (!ok)
        return false;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t nl = data.find('\n', pos);
        ProfileLine line;
        if (nl == std::string::npos) {
            line.text = data.substr(pos);
            pos = data.size();
        } else {
            size_t end = nl;
            line.eol = "\n";
            // The end > pos test keeps an empty line from looking at the byte before its own
            // start, which at pos 0 would be outside the data.
            if (end > pos && data[end - 1] == '\r') {
                end--;
                line.eol = "\r\n";
            }
            line.text = data.substr(pos, end - pos);
            pos = nl + 1;
        }
        lines.push_back(std::move(line));
    }
    return true;
}

// Index of the first header line of `section`, or -1.
long FindSection(const std::vector<ProfileLine> &lines, const std::string &section)
{
    for (size_t i = 0; i < lines.size(); i++) {
        LineInfo info = Classify(lines[i].text);
        if (info.kind == LINE_SECTION && NamesEqual(info.name, section))
            return (long)i;
    }
    return -1;
}

bool WriteAllSynced(int fd, const std::string &data)
{
    size_t done = 0;
    while (done < data.size()) {
        // write may take only part of the data, so the loop goes on from the count already done.
        ssize_t w = write(fd, data.data() + done, data.size() - done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += (size_t)w;
    }
    // The data must reach the disk before ReplaceFile renames, or a crash could leave the new name
    // on incomplete contents.
    return fsync(fd) == 0;
}

// A rename changes the folder, so the folder needs its own fsync to make it last. Failure is not
// reported, since the new file is already in place.
void SyncFolderOf(const std::string &fileName)
{
    size_t slash = fileName.rfind('/');
    // "a.ini" gives ".", "/a.ini" gives "/" and "cfg/a.ini" gives "cfg".
    std::string folder = slash == std::string::npos ? "." : fileName.substr(0, slash == 0 ? 1 : slash);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Replaces the file by `data` through a temporary file beside it.
bool ReplaceFile(const char *fileName, const std::string &data)
{
    // Staying in the same folder keeps the rename within one file system, where it can replace the
    // old file in one step.
    std::string tmp = std::string(fileName) + ".tmp" + std::to_string((long)getpid());
    mode_t mode = 0666;
    struct stat st;
    if (stat(fileName, &st) == 0)
        mode = st.st_mode & 07777;
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC, mode);
    if (fd < 0 && errno == EEXIST) {
        unlink(tmp.c_str());  // left over from a process of the same id that died mid-write
        fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC, mode);
    }
    if (fd < 0)
        return false;
    bool ok = WriteAllSynced(fd, data);
    // close can report a late write error; it counts as a failure, so the old file is not
    // replaced.
    if (close(fd) != 0)
        ok = false;
    if (ok && rename(tmp.c_str(), fileName) != 0)
        ok = false;
    if (!ok) {
        unlink(tmp.c_str());
        return false;
    }
    SyncFolderOf(fileName);
    return true;
}

}  // namespace

DWORD GetPrivateProfileStringA(const char *section, const char *key, const char *def, char *out,
                               DWORD size, const char *fileName)
{
    if (!out || size == 0)
        return 0;
    // Starting from the default lets every kind of miss fall through to the same copy at the end.
    std::string value = def ? def : "";
    std::vector<ProfileLine> lines;
    if (section && key && fileName && ReadLines(fileName, lines)) {
        long start = FindSection(lines, Trim(section));
        std::string want = Trim(key);
        // A missing section starts the index at lines.size(), so the loop does not run.
        for (size_t i = start < 0 ? lines.size() : (size_t)start + 1; i < lines.size(); i++) {
            LineInfo info = Classify(lines[i].text);
            // Any header ends the search, even one that repeats the same section name.
            if (info.kind == LINE_SECTION)
                break;
            if (info.kind == LINE_KEY && NamesEqual(info.name, want)) {
                value = info.value;
                break;
            }
        }
    }
    // size is at least 1 here, so size - 1 cannot wrap. With size 4, "hello" is stored as "hel"
    // and 3 is returned.
    size_t n = value.size() < (size_t)size - 1 ? value.size() : (size_t)size - 1;
    memcpy(out, value.data(), n);
    out[n] = 0;
    return (DWORD)n;
}

UINT GetPrivateProfileIntA(const char *section, const char *key, int def, const char *fileName)
{
    // A sentinel that no value line can produce tells a missing key from an empty value.
    static const char kMissing[] = "\n";
    char text[256];
    GetPrivateProfileStringA(section, key, kMissing, text, sizeof text, fileName);
    if (strcmp(text, kMissing) == 0)
        return (UINT)def;
    const char *p = text;
    bool neg = false;
    if (*p == '-' || *p == '+')
        neg = *p++ == '-';
    // Unsigned arithmetic wraps modulo 2^32 instead of overflowing: "4294967297" gives 1, and "-5"
    // gives 4294967291, the bits of -5.
    uint32_t v = 0;
    while (*p >= '0' && *p <= '9')
        v = v * 10u + (uint32_t)(*p++ - '0');
    return neg ? (UINT)(0u - v) : (UINT)v;
}

BOOL WritePrivateProfileStringA(const char *section, const char *key, const char *value,
                                const char *fileName)
{
    // A null key or value is refused, so this call does not delete keys or sections.
    if (!section || !key || !value || !fileName)
        return FALSE;
    std::vector<ProfileLine> lines;
    bool existed = ReadLines(fileName, lines);
    if (!existed && access(fileName, F_OK) == 0)
        return FALSE;  // there but unreadable: never replace what we could not read
    // New lines take the first line end found in the file; "\r\n" serves a new file or one without
    // any line end.
    std::string eol = "\r\n";
    for (const ProfileLine &l : lines)
        if (!l.eol.empty()) {
            eol = l.eol;
            break;
        }
    std::string keyLine = std::string(key) + "=" + value;
    // Trimmed names are used for matching only; the header and key line are written from the
    // arguments as given.
    std::string sec = Trim(section);
    std::string want = Trim(key);

    long start = FindSection(lines, sec);
    if (start < 0) {
        // Without this a last line "a=1" would run into the new header as "a=1[name]".
        if (!lines.empty() && lines.back().eol.empty())
            lines.back().eol = eol;
        lines.push_back({"[" + std::string(section) + "]", eol});
        lines.push_back({keyLine, eol});
    } else {
        // Moves past each key but not past blanks or comments. With the header at 0, a key at 1, a
        // blank at 2 and the next header at 3, the new key goes in at 2, before the blank.
        size_t insertAt = (size_t)start + 1;
        bool replaced = false;
        for (size_t i = (size_t)start + 1; i < lines.size(); i++) {
            LineInfo info = Classify(lines[i].text);
            if (info.kind == LINE_SECTION)
                break;
            if (info.kind == LINE_KEY) {
                if (NamesEqual(info.name, want)) {
                    // Only the text changes; the line keeps its own end, or its lack of one.
                    lines[i].text = keyLine;
                    replaced = true;
                    break;
                }
                insertAt = i + 1;
            }
        }
        if (!replaced) {
            if (insertAt > 0 && lines[insertAt - 1].eol.empty())
                lines[insertAt - 1].eol = eol;
            lines.insert(lines.begin() + (long)insertAt, ProfileLine{keyLine, eol});
        }
    }
    std::string data;
    for (const ProfileLine &l : lines) {
        data += l.text;
        data += l.eol;
    }
    return ReplaceFile(fileName, data) ? TRUE : FALSE;
}
