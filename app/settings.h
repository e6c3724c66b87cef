// Settings record "ZR4.CFG": loaded whole at start (exactly 1108 bytes or not at all), applied
// to the run-time bytes of the subsystems, collected back from them at a normal quit. The
// simulator never writes the file.
#pragma once

// 0 when the file was loaded; 1 when it was missing or of another size (the joystick
// calibration defaults are set then and the record keeps what it held). No error is raised.
int BinaryConfigLoad(void);
// Record to run-time bytes.
void SimSettingsApply(void);
// Run-time bytes to record.
void SimSettingsCollect(void);
// After a normal quit: collects the settings into the record; no file is written.
void BinaryConfigCapture(void);
