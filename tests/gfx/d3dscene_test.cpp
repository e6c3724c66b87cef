// Direct3D scenes, the shared state cache and texture selection: the scene errors and
// counters, the cache skipping repeated settings, the depth table and the bias, the fog colour
// and the texture checks.
#include "tests/gfx/d3d_fixture.h"

#include "gfx/simdrawbytes.h"
#include "gfx/texslot.h"

namespace {

TEST_F(D3dTest, SceneErrorsAreLoggedCountedAndKeepTheDevice)
{
    ASSERT_EQ(Open(1), 0);
    uint32_t errors = DebugInternalErrors();
    EXPECT_EQ(D3dSceneEnd(), 1);  // before any scene: no line, no count
    EXPECT_EQ(Find("SceneEnd()"), std::string::npos);
    EXPECT_EQ(DebugInternalErrors(), errors);
    EXPECT_EQ(D3dSceneBegin(), 0);
    EXPECT_EQ(D3dSceneBegin(), 1);
    EXPECT_NE(Find("ERROR: SceneBegin() called within scene!\n"), std::string::npos);
    EXPECT_EQ(g_d3dScene.totSceneBegins, 1);
    EXPECT_EQ(D3dSceneEnd(), 0);
    EXPECT_EQ(D3dSceneEnd(), 1);
    EXPECT_NE(Find("ERROR: SceneEnd() called outside of scene!\n"), std::string::npos);
    EXPECT_EQ(g_d3dScene.totSceneEnds, 1);
    EXPECT_EQ(DebugInternalErrors(), errors + 2);
    // A refused begin is counted and logged; the state stays, so the next frame begins again.
    D3d7StandInControls ctl = *D3d7StandInGetControls();
    ctl.failBeginScene = true;
    D3d7StandInSetControls(&ctl);
    EXPECT_EQ(D3dSceneBegin(), 1);
    EXPECT_NE(Find("ERROR: SceneBegin() failed!\n"), std::string::npos);
    EXPECT_EQ(g_d3dScene.D3dSceneState, 2);
    EXPECT_EQ(g_d3dScene.totSceneBegins, 2);
    D3d7StandInSetControls(nullptr);
    EXPECT_EQ(D3dSceneBegin(), 0);
    // The projection follows the view window.
    D3DMATRIX m = {};
    g_d3d.D3dDevice->GetTransform(D3DTRANSFORMSTATE_PROJECTION, &m);
    EXPECT_FLOAT_EQ(m.m[2][3], 1.0f);
    EXPECT_FLOAT_EQ(m.m[3][2], -7000000.0f / 6999999.0f);
}

TEST_F(D3dTest, CacheSkipsRepeatedSettings)
{
    ASSERT_EQ(Open(1), 0);
    for (int32_t &c : FrameStatCounters) c = 0;
    g_driverVect.DepthTestOn();
    g_d3d.D3dDevice->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);  // behind the cache's back
    g_driverVect.DepthTestOn();
    EXPECT_EQ(RenderState(D3DRENDERSTATE_ZENABLE), (DWORD)D3DZB_FALSE);  // skipped
    EXPECT_EQ(FrameStatCounters[FSTAT_DEPTH_TEST], 1);
    EXPECT_EQ(FrameStatCounters[FSTAT_DEPTH_WRITES], 1);  // asked for twice, set once
    // DepthWriteOnly then DepthTestOn leaves the compare at always; off then on restores less.
    g_driverVect.DepthWriteOnly();
    g_driverVect.DepthTestOn();
    EXPECT_EQ(RenderState(D3DRENDERSTATE_ZFUNC), (DWORD)D3DCMP_ALWAYS);
    g_driverVect.DepthTestOff();
    g_driverVect.DepthTestOn();
    EXPECT_EQ(RenderState(D3DRENDERSTATE_ZFUNC), (DWORD)D3DCMP_LESS);
    // Both windings record only "on": the second one is skipped.
    g_driverVect.CullPositive();
    g_driverVect.CullNegative();
    EXPECT_EQ(RenderState(D3DRENDERSTATE_CULLMODE), (DWORD)D3DCULL_CW);
    g_driverVect.CullOff();
    EXPECT_EQ(RenderState(D3DRENDERSTATE_CULLMODE), (DWORD)D3DCULL_NONE);
    g_driverVect.TexClamp();
    g_driverVect.TexClamp();
    EXPECT_EQ(FrameStatCounters[FSTAT_CLAMP], 1);
    EXPECT_EQ(StageState(D3DTSS_ADDRESS), (DWORD)D3DTADDRESS_CLAMP);
    g_driverVect.FogOn();
    EXPECT_EQ(RenderState(D3DRENDERSTATE_FOGVERTEXMODE), (DWORD)D3DFOG_LINEAR);
    g_driverVect.DepthFuncInvert();
    EXPECT_EQ(RenderState(D3DRENDERSTATE_ZFUNC), (DWORD)D3DCMP_GREATEREQUAL);
}

TEST_F(D3dTest, DepthTableAndBias)
{
    g_d3dScene.D3dDepthRangeInv = 1.0f / (7000000.0f - 1.0f);
    struct Case {
        float depth;
        int bias;
        float z;
    } cases[] = {
        {0.00001f, 0, 0.0f},
        {0.0f, 0, 0.0f},
        {-5.0f, 0, 0.0f},
        {490000000.0f * 1.0f, 0, 1.0f},
        {490000000.0f * 4.0f, 0, 0.99f},
        {490000000.0f * 4.0f, -65536, 0.99f},
        {1000.0f, 0, (10000.0f - 1.0f) / 6999999.0f},
        {1000.0f, 65536, 0.2f * (10000.0f - 1.0f) / 6999999.0f},
        {1000.0f, 100000, 0.2f * (10000.0f - 1.0f) / 6999999.0f},
        // A negative bias scales the far depths beyond the device range: kept at 1.0.
        {490000000.0f, -65536, 1.0f},
    };
    for (const Case &c : cases) {
        DepthBias_D3D(c.bias);
        EXPECT_NEAR(D3dDepthZ(c.depth), c.z, 1e-6f) << c.depth << " bias " << c.bias;
    }
    DepthBias_D3D(100000);
    EXPECT_EQ(g_d3dScene.currentDepthBias, 65536);
    EXPECT_FLOAT_EQ(g_d3dScene.D3dDepthScale, 0.2f);
    DepthBias_D3D(0);
    EXPECT_FLOAT_EQ(g_d3dScene.D3dDepthScale, 1.0f);
}

TEST_F(D3dTest, FogColourFromFloatsAndThePodView)
{
    ASSERT_EQ(Open(1), 0);
    const float rgb[3] = {1.0f, 0.5f, 0.25f};
    g_driverVect.FogColorSetRgb(rgb);
    EXPECT_EQ(RenderState(D3DRENDERSTATE_FOGCOLOR), 0xFF8040u);
    TargetPodMode = 1;
    g_driverVect.FogColorSetRgb(rgb);
    EXPECT_EQ(RenderState(D3DRENDERSTATE_FOGCOLOR), 0x8000u);
    TargetPodMode = 0;
    D3d7StandInControls ctl = *D3d7StandInGetControls();
    ctl.failFogColour = true;
    D3d7StandInSetControls(&ctl);
    g_driverVect.FogColorSet(0x123456);  // refused: the box, and the call returns
    EXPECT_EQ(RenderState(D3DRENDERSTATE_FOGCOLOR), 0x8000u);
}

TEST_F(D3dTest, TextureSelectionChecksTheLibraryCapacity)
{
    ASSERT_EQ(Open(1), 0);
    uint32_t errors = DebugInternalErrors();
    EXPECT_EQ(SetTexture(-1, 0), 0);
    EXPECT_EQ(SetTexture(3, 512), 0);  // the extra library holds 512
    EXPECT_EQ(SetTexture(10, 0), 0);
    EXPECT_EQ(DebugInternalErrors(), errors + 3);
    EXPECT_NE(Find("ERROR: SetTexture()  libId= 3, texId = 512\n"), std::string::npos);
    EXPECT_EQ(g_d3dScene.currentLib, -1);
    // A texture without a surface selects none and is still recorded.
    EXPECT_EQ(SetTexture(3, 511), 0);
    EXPECT_EQ(g_d3dScene.currentLib, 3);
    EXPECT_EQ(g_d3dScene.currentTex, 511);
    IDirectDrawSurface7 *t = reinterpret_cast<IDirectDrawSurface7 *>(1);
    g_d3d.D3dDevice->GetTexture(0, &t);
    EXPECT_EQ(t, nullptr);
}

}  // namespace
