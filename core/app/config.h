// Configuration file "ZR4.INI": every key read with its default and logged at start, derived
// values set, the file written back at the end.
#pragma once

void ConfigRead(void);
void ConfigWrite(void);
