// The front-end stand-in's entry point: the menu window when there is a display, nothing when
// there is none, or the scripted choices of ZR4_MD_CHOICES for tests; and the "Sim Net" keys of
// "ZR4.INI" that carry the choice to the simulator. Owns the choice list and its position,
// which run on across the calls of one launcher run.
#include "shim/menudeck/menudeck.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shim/menudeck/menudeck_internal.h"
#include "shim/menudeck/menudeck_testctl.h"
#include "shim/win32/win32_module.h"
#include "shim/win32/win32_profile.h"
#include "shim/win32/win32_testctl.h"

static const char kSection[] = "Sim Net";
// The simulator's own defaults for the two keys the menu shows.
static const char kDefaultName[] = "Host";
static const char kDefaultAddress[] = "127.0.0.1";

struct MdChoiceList {
    bool loaded;
    bool active;  // ZR4_MD_CHOICES is set
    std::vector<std::string> entries;
    size_t next;
};
static MdChoiceList s_choices;
static std::string s_folderOverride;

void MenudeckFolderSet(const char *folder) { s_folderOverride = folder ? folder : ""; }

void MenudeckChoicesReload(void)
{
    s_choices = MdChoiceList{};
    s_choices.loaded = true;
    const char *list = getenv("ZR4_MD_CHOICES");
    if (!list)
        return;
    s_choices.active = true;
    std::string text = list, entry;
    if (text.empty())
        return;
    for (size_t i = 0; i <= text.size(); i++) {
        if (i == text.size() || text[i] == ',') {
            s_choices.entries.push_back(entry);
            entry.clear();
        } else {
            entry += text[i];
        }
    }
}

std::string MdFolder(void)
{
    if (!s_folderOverride.empty())
        return s_folderOverride;
    char path[4096];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string self(path, n);
    size_t slash = self.rfind('/');
    return slash == std::string::npos ? std::string(".") : self.substr(0, slash);
}

static std::string IniPath(void) { return MdFolder() + "/ZR4.INI"; }

std::string MdCleanText(const std::string &text, size_t max)
{
    std::string out;
    for (char c : text) {
        unsigned char u = (unsigned char)c;
        if (u < 0x20 || u == 0x7F)
            continue;
        if (out.size() == max)
            break;
        out += c;
    }
    return out;
}

void MdSettingsRead(MdSettings *settings)
{
    char buf[256];
    std::string ini = IniPath();
    GetPrivateProfileStringA(kSection, "playerName", kDefaultName, buf, sizeof buf, ini.c_str());
    settings->playerName = MdCleanText(buf, MD_NAME_MAX);
    GetPrivateProfileStringA(kSection, "serverAdrStr", kDefaultAddress, buf, sizeof buf, ini.c_str());
    settings->serverAddress = MdCleanText(buf, MD_ADDRESS_MAX);
}

bool MdKeyWrite(const char *key, const std::string &value)
{
    std::string ini = IniPath();
    if (WritePrivateProfileStringA(kSection, key, value.c_str(), ini.c_str()))
        return true;
    fprintf(stderr, "menudeck: %s not written to %s\n", key, ini.c_str());
    return false;
}

bool MdChoiceWrite(MdChoice choice, const MdSettings &settings)
{
    switch (choice) {
    case MD_CHOICE_FLY: return MdKeyWrite("netGame", "0");
    case MD_CHOICE_HOST: return MdKeyWrite("netGame", "1") && MdKeyWrite("netNodeType", "1");
    case MD_CHOICE_JOIN:
        return MdKeyWrite("netGame", "1") && MdKeyWrite("netNodeType", "0") &&
               MdKeyWrite("serverAdrStr", settings.serverAddress);
    default: return true;
    }
}

static bool StartsWith(const std::string &s, const char *prefix, std::string *rest)
{
    std::string p = prefix;
    if (s.compare(0, p.size(), p) != 0)
        return false;
    *rest = s.substr(p.size());
    return true;
}

// The next entries of the list up to one that ends this call.
static int ChoicesStep(void)
{
    while (s_choices.next < s_choices.entries.size()) {
        const std::string entry = s_choices.entries[s_choices.next++];
        std::string rest;
        MdSettings settings;
        if (StartsWith(entry, "name:", &rest)) {
            MdKeyWrite("playerName", MdCleanText(rest, MD_NAME_MAX));
            continue;
        }
        if (entry == "quit")
            return 1;
        if (entry == "fly" || entry == "host") {
            MdChoiceWrite(entry == "fly" ? MD_CHOICE_FLY : MD_CHOICE_HOST, settings);
            return 0;
        }
        if (StartsWith(entry, "join:", &rest) && !MdCleanText(rest, MD_ADDRESS_MAX).empty()) {
            settings.serverAddress = MdCleanText(rest, MD_ADDRESS_MAX);
            MdChoiceWrite(MD_CHOICE_JOIN, settings);
            return 0;
        }
        fprintf(stderr, "menudeck: ZR4_MD_CHOICES entry \"%s\" is not a choice; skipped\n", entry.c_str());
    }
    return 1;
}

extern "C" int MdMain(HINSTANCE, HINSTANCE, char *, int)
{
    if (!s_choices.loaded)
        MenudeckChoicesReload();
    if (s_choices.active)
        return ChoicesStep();
    // No display: nobody could choose, so the launcher is told to end rather than loop.
    if (Win32GetTestControls()->headless)
        return 1;

    MdSettings settings;
    MdSettingsRead(&settings);
    const std::string nameBefore = settings.playerName;
    MdLastResult result = MdResultRead(MdFolder() + "/simdata/ZR4.RES");
    MdChoice choice = MD_CHOICE_QUIT;
    if (!MdWindowRun(&settings, MdResultText(result), &choice))
        return 1;
    if (settings.playerName != nameBefore)
        MdKeyWrite("playerName", settings.playerName);
    if (choice == MD_CHOICE_QUIT)
        return 1;
    MdChoiceWrite(choice, settings);
    return 0;
}
