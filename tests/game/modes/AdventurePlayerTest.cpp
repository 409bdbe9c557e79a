// The adventure mode's player: its record, Setup and the let-go of its
// character, and its walking step (intentions, falls, landings, jumps,
// turns, the ground limit).
#include "CharacterPlayerTestUtil.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "game/modes/OldGamePlayerAdventure.h"

#include <cmath>

namespace
{
class AdventurePlayerTest : public CCharacterPlayerFixture
{
protected:
    // A player set up on a placed copy of a new character.
    COldGamePlayerAdventure* SetUpWalker(bool advanced = true)
    {
        m_Player = new COldGamePlayerAdventure;
        CMwNodRef<CSceneToyCharacter> model = NewWalkingCharacter(advanced);
        m_Player->SetMobil(model.Get());
        m_Sector->AddMobil(Walker(), SceneAt(0.f, 0.f, 0.f));
        m_Player->Setup();
        return m_Player.Get();
    }
    CSceneToyCharacter* Walker() const { return m_Player->GetCharacter(); }

    CMwNodRef<COldGamePlayerAdventure> m_Player;
};
} // namespace

TEST_F(AdventurePlayerTest, RecordSetupAndLetGo)
{
    const CMwClassInfo* info = CMwClassRegistry::Global().Find(0x0304D000);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->GetName(), "COldGamePlayerAdventure");
    EXPECT_EQ(info->GetParent()->GetClassId(), 0x03002000u);
    CMwNodRef<COldGamePlayerAdventure> bare(new COldGamePlayerAdventure);
    for (u32 id : {0x0304D000u, 0x03002000u, 0x03008000u, 0x01001000u})
        EXPECT_TRUE(bare->IsKindOf(id)) << std::hex << id;
    EXPECT_EQ(bare->m_Airborne, 0u);
    EXPECT_EQ(bare->m_FallDelay, 500u);
    EXPECT_FLOAT_EQ(bare->m_JumpImpulse, 800.f);
    EXPECT_EQ(bare->m_GroundLimit, 0.49999994f);
    EXPECT_FLOAT_EQ(bare->m_TurnSpeed, 1.5707964f);
    bare->Setup(); // no character: nothing
    EXPECT_FALSE(bare->GetStepCommand()->IsInstalled());

    SetUpWalker();
    m_Player->m_Run = m_Player->m_Jump = m_Player->m_Attack = 1;
    m_Player->Setup();
    EXPECT_TRUE(m_Player->GetStepCommand()->IsInstalled());
    EXPECT_EQ(m_Player->GetStepCommand()->GetBuffer(), m_Core->GetSchemeBuffer(133));
    EXPECT_EQ(Walker()->GetActiveManagerIndex(), 0);
    EXPECT_EQ(Walker()->GetItem()->GetCollisionGroup(), 3u);
    EXPECT_EQ(Walker()->GetItem()->GetDynamicType(), 1u);
    EXPECT_EQ(Walker()->m_ContactListener, m_Player.Get());
    EXPECT_EQ(m_Player->m_Airborne, 1u);
    EXPECT_EQ(m_Player->m_Run + m_Player->m_Jump + m_Player->m_Attack, 0u);

    m_Player->StopStep();
    EXPECT_TRUE(m_Player->GetStepCommand()->IsRemovalPending());
    EXPECT_EQ(Walker()->m_ContactListener, nullptr);

    // Deleted while its step runs, its character staying in the scene: no
    // later step or contact reaches it.
    m_Player->Setup();
    CMwNodRef<CSceneToyCharacter> kept(Walker());
    m_Player = nullptr;
    EXPECT_EQ(kept->m_ContactListener, nullptr);
    EXPECT_TRUE(Touch(kept.Get(), 0.f, 1.f, 0.f));
    Frame(10);
    Frame(10);
    m_Sector->RemoveMobil(kept.Get());
}

TEST_F(AdventurePlayerTest, WalkingStep)
{
    SetUpWalker();
    // Airborne after Setup until a ground contact more than 50 ms later.
    Walk(Walker(), 30, false);
    m_Player->m_Run = m_Player->m_WalkBack = 1;
    Walk(Walker(), 30, true);
    EXPECT_EQ(m_Player->m_Airborne, 0u);
    EXPECT_EQ(Playing(Walker()), "Run") << "run before walk back";
    m_Player->m_Run = 0;
    Walk(Walker(), 10, true);
    EXPECT_EQ(Playing(Walker()), "WalkBack");
    m_Player->m_WalkBack = 0;
    Walk(Walker(), 10, true);
    EXPECT_EQ(Playing(Walker()), "Idle");

    // The limit itself is not ground: off the ground the last animation
    // plays on for 500 ms, then "Falling".
    const u32 lastGround = m_Player->m_GroundTime;
    for (u32 t = 0; t < 510; t += 10)
    {
        EXPECT_TRUE(Touch(Walker(), 0.f, m_Player->m_GroundLimit, 0.8660254f));
        Frame(10);
        if (GameTime() <= lastGround + 500)
        {
            EXPECT_EQ(Playing(Walker()), "Idle") << GameTime();
        }
    }
    EXPECT_EQ(m_Player->m_Airborne, 1u);
    EXPECT_EQ(Playing(Walker()), "Falling");
    EXPECT_EQ(m_Player->m_JumpTime, lastGround + 510);

    // A jump asked in the air waits for the landing, then goes.
    m_Player->m_Jump = 1;
    Walk(Walker(), 60, true); // lands on the step 60 ms after the fall
    EXPECT_EQ(m_Player->m_Airborne, 0u);
    EXPECT_EQ(m_Player->m_Jump, 1u);
    Walk(Walker(), 10, true);
    EXPECT_EQ(m_Player->m_Airborne, 1u);
    EXPECT_EQ(m_Player->m_Jump, 0u);
    EXPECT_EQ(Playing(Walker()), "Falling");
    GmVec3 v{0.f, 0.f, 0.f};
    Walker()->GetItem()->GetLinearVelocity(v);
    EXPECT_GT(v.y, 0.f);
    EXPECT_NEAR(v.y, v.z, 1e-3f * std::fabs(v.y));
}

TEST_F(AdventurePlayerTest, QuarterTurnInOneSecondLeftFirst)
{
    SetUpWalker();
    Frame(10);
    const GmIso4 start = *Walker()->GetLocation();
    m_Player->m_TurnLeft = m_Player->m_TurnRight = 1;
    Walk(Walker(), 1000, true);
    GmMat3 expected = start.m_Rot;
    expected.RotateY(1.5707964f);
    const GmIso4 end = *Walker()->GetLocation();
    for (u32 i = 0; i < 9; ++i)
        EXPECT_NEAR(end.m_Rot.m[i], expected.m[i], 2e-4f) << i;
    m_Sector->RemoveMobil(Walker());
}
