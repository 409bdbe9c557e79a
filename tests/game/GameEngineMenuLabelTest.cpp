// The game engine's create-by-class-id makes the menu label and the labelled
// menu line, which the control module registers.
#include "GameTestUtil.h"
#include "control/GameMenuLabel.h"
#include "control/GameMenuLabelized.h"
#include "game/GameEngine.h"

using GameEngineMenuLabel = CGameTest;

TEST_F(GameEngineMenuLabel, MakesMenuLabelsByClassId)
{
    CGameEngine engine;
    EXPECT_EQ(engine.Init(), 0u);
    // Each case pairs a raw class id with a base class that the made node must also be a kind of.
    const struct
    {
        u32 m_ClassId;
        u32 m_Base;
    } cases[] = {{0x0300E000, CControlContainer::ClassId}, {0x0300F000, CControlLabel::ClassId}};
    for (const auto& c : cases)
    {
        CMwNod* out = nullptr;
        CMwNodRef<CMwNod> nod = engine.CreateNodByClassId(c.m_ClassId, &out);
        ASSERT_NE(nod.Get(), nullptr) << std::hex << c.m_ClassId;
        EXPECT_EQ(out, nod.Get());
        EXPECT_EQ(nod->GetClassId(), c.m_ClassId);
        EXPECT_TRUE(nod->IsKindOf(c.m_Base)) << std::hex << c.m_ClassId;
    }
    // Ties the raw ids in the cases above to the two menu classes at compile time, so a changed
    // class id fails the build and not only this test.
    static_assert(CGameMenuLabelized::ClassId == 0x0300E000 && CGameMenuLabel::ClassId == 0x0300F000);
}
