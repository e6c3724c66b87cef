// Plain file layer over the run-time's descriptors, and the path resolver every name of the
// system passes through. No state of its own: safe from the main and the loader thread.
#include "platform/plfile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/plcore.h"

// Gives the rest of the program file access by 32-bit sizes and plain descriptors, with names that
// may use backslashes and the wrong case. PlPathResolve turns such a name into the spelling found
// on disk, and the calls that take a file name go through it before they reach the system. Names
// from outside go through PlPathResolveOutside, which checks them first and then joins them to a
// folder. PlFileLoad chains open, length, read and close into one call. Failures come back as
// negative values, except that PlFileIsReadOnly answers 0.
static bool PlPathExists(const std::string &p)
{
    struct stat st;
    // lstat does not follow a final symbolic link, so a link whose target is gone still counts as
    // present.
    return lstat(p.c_str(), &st) == 0;
}

// Folds ASCII letters alone, whatever the locale; other bytes, such as those of UTF-8 letters,
// must match exactly.
static char PlLower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

static bool PlNameEqualNoCase(const char *a, const char *b)
{
    for (; *a && *b; a++, b++)
        if (PlLower(*a) != PlLower(*b))
            return false;
    // True when both strings ended together; "abc" against "ab" stops at 'c' and 0 and is unequal.
    return *a == *b;
}

// The entry of `folder` that matches `comp` without regard to case; the first in sorted
// (byte) order when several do. Empty when none does or the folder cannot be listed.
static std::string PlPathMatchComponent(const std::string &folder, const std::string &comp)
{
    // An empty folder means the first component of a relative path, looked up in the current
    // folder.
    DIR *d = opendir(folder.empty() ? "." : folder.c_str());
    if (!d)
        return std::string();
    std::string best;
    while (struct dirent *e = readdir(d)) {
        if (!PlNameEqualNoCase(e->d_name, comp.c_str()))
            continue;
        // readdir gives no fixed order, so the smallest name is kept: with "Data" and "DATA" on
        // disk, "data" yields "DATA".
        if (best.empty() || strcmp(e->d_name, best.c_str()) < 0)
            best = e->d_name;
    }
    closedir(d);
    return best;
}

// Tries the whole name as spelled, then matches it component by component. A missing part is no
// error, so names of new files resolve: with DATA/maps on disk, "Data\Maps\new.dat" becomes
// "DATA/maps/new.dat". An empty name gives an empty result and 0, which is why callers test the
// first character.
int PlPathResolve(const char *name, char *out, size_t outSize)
{
    if (!name || !out || outSize == 0)
        return -1;
    std::string p(name);
    for (char &c : p)
        if (c == '\\')
            c = '/';

    std::string res;
    if (p.empty() || PlPathExists(p)) {
        res = p;  // every component matched exactly
    } else {
        const bool absolute = p[0] == '/';
        const bool trailing = p.back() == '/';
        if (absolute)
            res = "/";
        bool missing = false;  // below a component that does not exist nothing can match
        size_t i = 0;
        bool first = true;
        while (i < p.size()) {
            size_t j = p.find('/', i);
            if (j == std::string::npos)
                j = p.size();
            std::string comp = p.substr(i, j - i);
            i = j + 1;
            if (comp.empty())
                continue;  // doubled or leading separator
            // Taken before the separator is added, so it names the folder to list. For an absolute
            // path it starts as "/", and the first component adds no second one.
            std::string folder = res;
            if (!first)
                res += '/';
            first = false;
            if (missing || comp == "." || comp == ".." || PlPathExists(res + comp)) {
                res += comp;
                continue;
            }
            std::string match = PlPathMatchComponent(folder, comp);
            if (match.empty()) {
                missing = true;
                res += comp;
            } else {
                res += match;
            }
        }
        if (trailing && !res.empty() && res.back() != '/')
            res += '/';
    }
    // The extra byte is the terminator. A result that does not fit is refused rather than cut, and
    // out stays untouched.
    if (res.size() + 1 > outSize)
        return -1;
    memcpy(out, res.c_str(), res.size() + 1);
    return 0;
}

int PlPathCheckOutside(const char *name)
{
    if (!name) {
        PlDebugPrintf(0x20, "ERROR: null file name refused\n");
        return -1;
    }
    // Setting bit 0x20 folds upper case to lower, so "C:" and "c:" are both caught. name[1] is
    // read just when name[0] is a letter, so an empty name is not read past its end.
    bool bad = name[0] == '/' || name[0] == '\\' ||
               (((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') && name[1] == ':');
    // Any ".." component, between separators of either kind.
    for (const char *s = name; !bad && *s;) {
        const char *e = s;
        while (*e && *e != '/' && *e != '\\')
            e++;
        // The length test limits this to exactly two dots; "..." and "a..b" pass.
        if (e - s == 2 && s[0] == '.' && s[1] == '.')
            bad = true;
        s = *e ? e + 1 : e;
    }
    if (bad) {
        PlDebugPrintf(0x20, "ERROR: file name outside the application folder refused: %s\n", name);
        return -1;
    }
    return 0;
}

// The check covers name alone; folder is taken as the caller gives it.
int PlPathResolveOutside(const char *folder, const char *name, char *out, size_t outSize)
{
    if (PlPathCheckOutside(name) != 0)
        return -1;
    std::string p = folder ? folder : "";
    // An empty folder gets no separator, since "/" in front would make the relative name absolute.
    if (!p.empty() && p.back() != '/' && p.back() != '\\')
        p += '/';
    p += name;
    return PlPathResolve(p.c_str(), out, outSize);
}

void PlPathFileName(char *out, size_t outSize, const char *path)
{
    if (!out || outSize == 0)
        return;
    const char *base = path ? path : "";
    // The colon counts as a separator for drive prefixes, so "C:a.wav" gives "a.wav". A path
    // ending in a separator gives an empty name, and a long name is cut to fit.
    for (const char *s = base; *s; s++)
        if (*s == '/' || *s == '\\' || *s == ':')
            base = s + 1;
    snprintf(out, outSize, "%s", base);
}

int PlFileOpen(const char *name, int mode)
{
    int flags;
    switch (mode) {
    case PL_OPEN_READ: flags = O_RDONLY; break;
    case PL_OPEN_WRITE: flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    // Unlike PL_OPEN_WRITE this keeps the existing contents; both create a missing file.
    case PL_OPEN_UPDATE: flags = O_WRONLY | O_CREAT; break;
    default: return -1;
    }
    char path[PL_PATH_MAX];
    if (PlPathResolve(name, path, sizeof path) != 0 || !path[0])
        return -1;
    int fd;
    do
        fd = open(path, flags | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st;
    // Opening a folder read-only succeeds on Linux, so it has to be caught here.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {  // a folder is not a file
        close(fd);
        return -1;
    }
    return fd;
}

int PlFileClose(int fd)
{
    if (fd < 0)
        return -1;
    // Not retried on EINTR: Linux has already released the descriptor, and a second close could
    // hit one just opened by another thread.
    return close(fd) == 0 ? 0 : -1;
}

static int32_t PlFileSeekWhence(int fd, int32_t offset, int whence)
{
    if (fd < 0)
        return -1;
    off_t pos = lseek(fd, (off_t)offset, whence);
    // A position above 2147483647 does not fit the result and gives -1, although the descriptor
    // has already moved.
    if (pos < 0 || pos > INT32_MAX)
        return -1;
    return (int32_t)pos;
}

int32_t PlFileSeek(int fd, int32_t offset) { return PlFileSeekWhence(fd, offset, SEEK_SET); }
int32_t PlFileSeekCur(int fd, int32_t offset) { return PlFileSeekWhence(fd, offset, SEEK_CUR); }
int32_t PlFileSeekEnd(int fd, int32_t offset) { return PlFileSeekWhence(fd, offset, SEEK_END); }

// Loops because one read may deliver less than asked: for 100 bytes, 60 and then 40. A result
// below count therefore means the end of the file, and an error gives -1 even after some bytes
// arrived.
int32_t PlFileRead(int fd, void *buffer, int32_t count)
{
    if (fd < 0 || count < 0 || (count > 0 && !buffer))
        return -1;
    int32_t done = 0;
    while (done < count) {
        ssize_t n = read(fd, (char *)buffer + done, (size_t)(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;  // end of the file
        done += (int32_t)n;
    }
    return done;
}

int32_t PlFileWrite(int fd, const void *buffer, int32_t count)
{
    if (fd < 0 || count < 0 || (count > 0 && !buffer))
        return -1;
    int32_t done = 0;
    while (done < count) {
        ssize_t n = write(fd, (const char *)buffer + done, (size_t)(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        // Counted as a failure, since going on without progress could loop forever. A result that
        // is not negative thus equals count.
        if (n == 0)
            return -1;
        done += (int32_t)n;
    }
    return done;
}

int32_t PlFileLength(int fd)
{
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size > INT32_MAX)
        return -1;
    return (int32_t)st.st_size;
}

int PlFileDelete(const char *name)
{
    char path[PL_PATH_MAX];
    if (PlPathResolve(name, path, sizeof path) != 0 || !path[0])
        return -1;
    return unlink(path) == 0 ? 0 : -1;
}

int PlFileRename(const char *oldName, const char *newName)
{
    char from[PL_PATH_MAX], to[PL_PATH_MAX];
    // newName is matched without regard to case too, so an existing file of another spelling
    // blocks the move, and a rename that changes case alone is refused.
    if (PlPathResolve(oldName, from, sizeof from) != 0 || PlPathResolve(newName, to, sizeof to) != 0 ||
        !from[0] || !to[0])
        return -1;
    // The move never replaces a file: refused atomically where the file system can.
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    // These two errors mean that the file system or the kernel lacks RENAME_NOREPLACE; others,
    // such as an existing target, are final.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    if (PlPathExists(to))
        return -1;
    return rename(from, to) == 0 ? 0 : -1;
}

int PlFileReplace(const char *tempName, const char *name)
{
    char from[PL_PATH_MAX], to[PL_PATH_MAX];
    if (PlPathResolve(tempName, from, sizeof from) != 0 || PlPathResolve(name, to, sizeof to) != 0 ||
        !from[0] || !to[0])
        return -1;
    // rename swaps the target in one step, so a reader finds the old or the new file. Both names
    // must be on the same file system.
    return rename(from, to) == 0 ? 0 : -1;
}

int PlFileIsReadOnly(const char *name)
{
    char path[PL_PATH_MAX];
    struct stat st;
    if (PlPathResolve(name, path, sizeof path) != 0 || !path[0] || stat(path, &st) != 0)
        return 0;
    // Looks at the owner's write bit alone. A missing file also answers 0.
    return (st.st_mode & S_IWUSR) ? 0 : 1;
}

// On success the caller owns the block, which comes from PlMalloc; on failure *buffer is null.
int32_t PlFileLoad(void **buffer, const char *name, int terminate)
{
    if (!buffer)
        return -1;
    *buffer = nullptr;
    int fd = PlFileOpen(name, PL_OPEN_READ);
    if (fd < 0)
        return PL_ERR_NOTFOUND;
    int32_t len = PlFileLength(fd);
    const int32_t extra = terminate ? 1 : 0;
    // Leaves room for the terminator, so len + extra cannot overflow the 32-bit result.
    if (len < 0 || len > INT32_MAX - extra) {
        PlFileClose(fd);
        return -1;
    }
    char *block = (char *)PlMalloc((size_t)len + (size_t)extra);
    if (!block) {
        PlFileClose(fd);
        return PL_ERR_NOMEM;
    }
    int32_t got = PlFileRead(fd, block, len);
    PlFileClose(fd);
    if (got != len) {
        PlFree(block);
        return PL_ERR_SHORTREAD;
    }
    if (terminate)
        block[len] = 0;
    *buffer = block;
    // The terminator is counted: a 10-byte file gives 11 with terminate set and 10 without.
    return len + extra;
}
