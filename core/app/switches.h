// Command-line switches: single letters with option characters that override settings.
#pragma once

void ParseSwitch(const char *arg);
