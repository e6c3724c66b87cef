// Test hooks of the front-end stand-in, for tests that link it in-process (the shared library
// exports none of them).
#pragma once

// The folder whose "ZR4.INI" and "simdata/ZR4.RES" the front end uses; null goes back to the
// program's folder.
void MenudeckFolderSet(const char *folder);
// Reads ZR4_MD_CHOICES again and starts its list from the first entry.
void MenudeckChoicesReload(void);
