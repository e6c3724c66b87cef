// Profile-string files (the classic "[section]" / "key=value" text files): reads with a
// default, and writes that keep every other line, comment and order of the file. A write goes
// through a temporary file that is synced and renamed, so the old file survives any failure.
#pragma once
#include "shim/win32/win32_types.h"

// Copies the value of `key` in `section` (or `def` when the file, section or key is missing)
// into `out`, cut to size - 1 characters; returns the characters copied. Section and key
// names compare without regard to ASCII case, blanks around names and values are trimmed,
// the first match wins, lines starting with ';' are comments, "key=" gives "".
DWORD GetPrivateProfileStringA(const char *section, const char *key, const char *def, char *out,
                               DWORD size, const char *fileName);

// The decimal integer (optional sign, leading digits; 0 when there are none) of the key's
// value, or `def` when the key is missing.
UINT GetPrivateProfileIntA(const char *section, const char *key, int def, const char *fileName);

// Sets `key` in `section` to `value`: the file and a missing "[section]" are created, the
// first matching key is replaced in place, a new key goes after the section's last key. The
// key is written exactly as given. Returns TRUE once the new file is on disk.
BOOL WritePrivateProfileStringA(const char *section, const char *key, const char *value,
                                const char *fileName);
