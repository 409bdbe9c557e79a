// The game engine's table makes the three control effects of the game
// framework through their class records, as menu files name them.
#include "GameTestUtil.h"
#include "control/GameButtonEffect.h"
#include "control/GameButtonStretch.h"
#include "control/GameShaderEffect.h"
#include "game/GameEngine.h"

using GameEngineEffectRows = CGameTest;

TEST_F(GameEngineEffectRows, EngineMakesTheControlEffects)
{
    CGameEngine engine;
    for (u32 id : {CGameButtonEffect::ClassId, CGameButtonStretch::ClassId, CGameShaderEffect::ClassId})
    {
        CMwNod* out = nullptr;
        CMwNodRef<CMwNod> nod = engine.CreateNodByClassId(id, &out);
        ASSERT_NE(nod.Get(), nullptr) << std::hex << id;
        EXPECT_EQ(out, nod.Get());
        EXPECT_EQ(nod->GetClassId(), id);
        EXPECT_TRUE(nod->IsKindOf(CControlEffect::ClassId));
    }
}
