// ZIP archive reader: members of ZIP files, stored or deflated, read by name through the
// file layer's archive list. Owns the 20 file control blocks.
#pragma once

// Clears the file control blocks; called once by PlStart.
void PlZLibFcbReset(void);
