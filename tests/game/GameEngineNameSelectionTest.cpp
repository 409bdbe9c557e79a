// The game engine makes the name selection grid that the control module
// registers, and the application publishes its window to the controls.
#include "GameTestUtil.h"
#include "control/ControlEngine.h"
#include "control/GameNameSelection.h"
#include "game/GameApp.h"
#include "game/GameEngine.h"
#include "system/SystemWindow.h"

using GameEngineNameSelection = CGameTest;

TEST_F(GameEngineNameSelection, MakesTheNameGridByClassId)
{
    CGameEngine engine;
    EXPECT_EQ(engine.Init(), 0u);
    CMwNod* out = nullptr;
    CMwNodRef<CMwNod> nod = engine.CreateNodByClassId(CGameNameSelection::ClassId, &out);
    ASSERT_NE(nod.Get(), nullptr);
    EXPECT_EQ(out, nod.Get());
    EXPECT_EQ(nod->GetClassId(), 0x03048000u);
    EXPECT_TRUE(nod->IsKindOf(CControl::ClassId));
}

TEST_F(GameEngineNameSelection, TheApplicationPublishesItsWindowToTheControls)
{
    CMwNodRef<CSystemWindow> window = new CSystemWindow;
    {
        CMwNodRef<CGameApp> app = new CGameApp;
        app->Init(window.Get(), nullptr);
        EXPECT_EQ(CControlEngine::GetGameWindow(), window.Get());
    }
    EXPECT_EQ(CControlEngine::GetGameWindow(), nullptr);
}
