// Command-line switches: single letters with option characters, applied after the
// configuration file so that a switch overrides the value it shares.
#pragma once

// Upper-cases the first two characters of a copy of the argument ('a'..'z' only) and applies
// the switch; unknown letters, non-letters and empty arguments do nothing.
void ParseSwitch(const char *arg);
// Dispatches on the first character of an argument whose first two are already upper case.
void ParseSwitchLetter(const char *arg);
