// The fixture of the captured-frame tests of the text screens and overlays: the texture-font
// sheets in the Direct3D stand-in (TfdSheetsTest) and the first font loaded as the engine's.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cockpit/screens.h"
#include "core/framestate.h"
#include "core/simconfig.h"
#include "gfx/drvsoft.h"
#include "gfx/palentry.h"
#include "gfx/texslot.h"
#include "gfx/tfdfont.h"
#include "tests/gfx/tfd_sheets_fixture.h"
#include "tools/mkworld/mkw_tfdfont.h"

class TfdCaptureTest : public TfdSheetsTest {
protected:
    TfdFont *font = nullptr;
    void SetUp() override
    {
        TfdSheetsTest::SetUp();
        if (HasFatalFailure())
            return;
        const MkwTfdFontData &first = MkwTfdFonts()[0];
        std::string path = dir + first.name;
        ASSERT_TRUE(TestWriteFile(path, std::string(first.tfd.begin(), first.tfd.end())));
        int32_t sum = 0;
        font = FontLoadTfd(path.c_str(), 13, &sum);
        ASSERT_NE(font, nullptr);
        FontStateReset();
        FontScalesUpdate();
        FontFirst = font;
        NamedColorsInit();
        g_menuTransform = {40, 48, 0, 0};
        SimConfig &c = g_simConfig;  // the see-through panel colour's defaults
        c.menu1Red = 0.3f, c.menu1Grn = 0.5f, c.menu1Blu = 0.7f, c.menu1Alp = 0.9f;
        g_displayMode.currentCode = SCREEN_KIND_OTHER;
    }
    void TearDown() override
    {
        ScreenStateReset();
        SimPaused = 0;
        FontFirst = nullptr;
        FontState.font = nullptr;
        FontFree(font);
        TfdSheetsTest::TearDown();
    }
};
