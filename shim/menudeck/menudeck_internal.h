// What the front-end stand-in's modules share: the settings it shows and writes, the last
// run's result, the window that lets the player choose.
#pragma once
#include <cstdint>
#include <string>

enum MdChoice : int { MD_CHOICE_FLY, MD_CHOICE_HOST, MD_CHOICE_JOIN, MD_CHOICE_QUIT };

// Longest player name and server address the front end writes.
enum : size_t { MD_NAME_MAX = 31, MD_ADDRESS_MAX = 63 };

struct MdSettings {
    std::string playerName;     // "Sim Net" playerName
    std::string serverAddress;  // "Sim Net" serverAdrStr
};

// The folder of "ZR4.INI" (the program's folder unless a test set another).
std::string MdFolder(void);
// Reads the two keys (the simulator's defaults when missing).
void MdSettingsRead(MdSettings *settings);
// Writes one "Sim Net" key; false (and a line on standard error) when the file was not written.
bool MdKeyWrite(const char *key, const std::string &value);
// Writes the keys of a choice: Fly netGame 0; Host netGame 1 and netNodeType 1; Join
// netGame 1, netNodeType 0 and serverAdrStr.
bool MdChoiceWrite(MdChoice choice, const MdSettings &settings);
// The text with every control character taken out, cut to `max` characters, so a value can
// never break the line structure of the INI file.
std::string MdCleanText(const std::string &text, size_t max);

// The run result "simdata/ZR4.RES": none yet, read (its exit mode), or not a result file.
enum MdResultState : int { MD_RESULT_NONE, MD_RESULT_READ, MD_RESULT_BAD };
struct MdLastResult {
    MdResultState state;
    int32_t exitMode;
};
enum : size_t { MD_RESULT_BYTES = 648 };
// Reads the 648-byte block; anything of another size is MD_RESULT_BAD.
MdLastResult MdResultRead(const std::string &path);
// What the menu says about it ("Last flight: ...").
std::string MdResultText(const MdLastResult &result);

// The menu in its own 800 x 600 window until the player chooses; the name and address fields
// edit `settings`. False when no window could be opened.
bool MdWindowRun(MdSettings *settings, const std::string &resultText, MdChoice *choice);
