// View modes: the cockpit and outside view toggle with its history, the remembered view of the
// player's aircraft, and the return of the view when a viewed object is lost.
#include <gtest/gtest.h>

#include "cockpit/viewcmds.h"
#include "cockpit/views.h"
#include "core/viewcore.h"
#include "render/worldrender.h"
#include "sim/simloop.h"
#include "tests/support/objtable_fixture.h"

namespace {

class ViewsTest : public ObjectTableFixture {
protected:
    MOBJ *player = nullptr;
    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        player = Aircraft(0, 0x0203);
        g_viewCore.viewedObject = player;
        CameraSelectors.outsideView = 0;
        ViewModesReset();
        ViewOutsideTogglePending = 0;
    }
    void TearDown() override
    {
        g_viewCore.viewedObject = nullptr;
        CameraSelectors.outsideView = 0;
        ViewModesReset();
        ObjectTableFixture::TearDown();
    }
    static void Toggle(int observer = 0)
    {
        ViewModes.observerRequest = observer != 0;
        ViewModes.observerPosition = (uint8_t)observer;
        ViewOutsideTogglePending = 1;
        ViewOutsideToggle();
    }
};

TEST_F(ViewsTest, TheToggleGoesOutsideToTheChaseViewAndBack)
{
    ViewOutsideToggle();  // nothing pending: nothing changes
    EXPECT_EQ(CameraSelectors.outsideView, 0);
    Toggle();
    EXPECT_EQ(CameraSelectors.outsideView, -1);
    EXPECT_EQ(ViewModes.remembered[0], -1);
    EXPECT_EQ(ViewOutsideTogglePending, 0);
    Toggle();
    EXPECT_EQ(CameraSelectors.outsideView, 0);
    EXPECT_EQ(ViewModes.remembered[0], 0);
    // A held object keeps its remembered view.
    player->Flags5 |= FLAGS5_HELD;
    Toggle();
    EXPECT_EQ(CameraSelectors.outsideView, -1);
    EXPECT_EQ(ViewModes.remembered[0], 0);
}

TEST_F(ViewsTest, AnObserverPositionReturnsToTheViewItWasEnteredFrom)
{
    // Entered from the cockpit: back to the cockpit.
    Toggle(3);
    EXPECT_EQ(CameraSelectors.outsideView, 3);
    EXPECT_EQ(ViewModes.remembered[0], 3);
    Toggle();
    EXPECT_EQ(CameraSelectors.outsideView, 0);

    // Entered from the chase view (the observer key moves the selector there): back to the
    // chase view, or to a newly requested observer position.
    Toggle();
    ASSERT_EQ(CameraSelectors.outsideView, -1);
    for (int requested : {0, 5}) {
        ViewModes.historyEarlier = -1;
        ViewModes.historyLatest = 3;
        CameraSelectors.outsideView = 3;
        Toggle(requested);
        EXPECT_EQ(CameraSelectors.outsideView, requested ? requested : -1) << requested;
        EXPECT_EQ(ViewModes.historyEarlier, 3);
        EXPECT_EQ(ViewModes.observerRequest, 0);
    }
}

TEST_F(ViewsTest, ALostViewedMissileSendsTheViewBackToThePlayer)
{
    Toggle();  // chase view, remembered for the player
    Toggle();  // and the cockpit again
    MOBJ *missile = Aircraft(6, 0x0001);
    g_viewCore.viewedObject = missile;
    CameraSelectors.outsideView = -1;
    ViewLostObjectCheck();
    EXPECT_EQ(g_viewCore.viewedObject, missile);
    missile->Flags0 = 0;  // destroyed and removed
    ViewLostObjectCheck();
    EXPECT_EQ(g_viewCore.viewedObject, player);
    // The player's aircraft was last seen from the cockpit: the next frame's toggle goes there.
    EXPECT_EQ(ViewOutsideTogglePending, 1);
    ViewOutsideToggle();
    EXPECT_EQ(CameraSelectors.outsideView, 0);
    // Viewing the player's own aircraft nothing happens.
    ViewLostObjectCheck();
    EXPECT_EQ(ViewOutsideTogglePending, 0);
}

}  // namespace
