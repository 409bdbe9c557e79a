// The walking character player: its record and fields, the start on a new
// character and the let-go, the walking step (animations, falls, landings,
// jumps, turns) and the ground test of its contacts.
#include "game/modes/GamePlayerCharacter.h"
#include "CharacterPlayerTestUtil.h"
#include "foundation/cmd/MwCmdBuffer.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "game/GameEngine.h"

#include "../../foundation/MwSchedulerTestUtil.h"

#include <algorithm>
#include <cmath>

namespace
{
class GamePlayerCharacterTest : public CCharacterPlayerFixture
{
protected:
    // A player walking a placed copy of a new character.
    CGamePlayerCharacter* NewWalker(bool advanced = true)
    {
        m_Player = new CGamePlayerCharacter;
        CMwNodRef<CSceneToyCharacter> model = NewWalkingCharacter(advanced);
        m_Player->SetMobil(model.Get());
        m_Sector->AddMobil(Walker(), SceneAt(0.f, 0.f, 0.f));
        return m_Player.Get();
    }
    CSceneToyCharacter* Walker() const { return m_Player->GetCharacter(); }
    void Press(CGamePlayerCharacter::EMove move, bool down) { m_Player->m_Moves[move] = down ? 1 : 0; }
    bool StepInstalled() const
    {
        CMwCmdBuffer* buffer = m_Core->GetSchemeBuffer(EMwScheme_SimulationStep);
        const std::vector<CMwCmd*> cmds = BufferCmds(*buffer);
        return std::find(cmds.begin(), cmds.end(), m_Player->GetStepCommand()) != cmds.end() &&
               !m_Player->GetStepCommand()->IsRemovalPending();
    }
    // Brought onto the ground: 100 ms of contacts after the start's fall.
    void Land() { Walk(Walker(), 100, true); }

    CMwNodRef<CGamePlayerCharacter> m_Player;
};
} // namespace

TEST_F(GamePlayerCharacterTest, RecordFieldsAndFactory)
{
    CMwNodRef<CGamePlayerCharacter> player(new CGamePlayerCharacter);
    for (u32 id : {0x03015000u, 0x03002000u, 0x03008000u, 0x01001000u})
        EXPECT_TRUE(player->IsKindOf(id)) << std::hex << id;
    EXPECT_FALSE(player->IsKindOf(0x03014000u));
    EXPECT_EQ(player->GetMemberCount(), CMwNodRef<CGamePlayer>(new CGamePlayer)->GetMemberCount());
    EXPECT_EQ(player->m_FallDelay, 500u);
    EXPECT_FLOAT_EQ(player->m_JumpImpulse, 800.f);
    EXPECT_EQ(player->m_GroundThreshold, 0.49999994f);
    EXPECT_FLOAT_EQ(player->m_TurnRate, 1.5707964f);
    EXPECT_EQ(player->m_Airborne, 0u);
    EXPECT_EQ(player->GetStepCommand()->GetBuffer(), m_Core->GetSchemeBuffer(133));

    CGameEngine engine;
    CMwNod* made = engine.CreateNodByClassId(0x03015000, nullptr, nullptr);
    CMwNodRef<CMwNod> held(made);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassId(), CGamePlayerCharacter::ClassId);
}

// Given a character the player starts walking it; another mobil, none or
// the player's end let go of it (step out, listener cleared).
TEST_F(GamePlayerCharacterTest, StartsOnItsCharacterAndLetsGo)
{
    NewWalker();
    CMwNodRef<CSceneToyCharacter> first(Walker());
    EXPECT_TRUE(StepInstalled());
    EXPECT_EQ(first->GetActiveManagerIndex(), 0);
    EXPECT_EQ(first->GetItem()->GetCollisionGroup(), 3u);
    EXPECT_EQ(first->GetItem()->GetDynamicType(), 1u);
    EXPECT_EQ(first->m_ContactListener, m_Player.Get());
    EXPECT_NE(first->m_ContactMethod, nullptr);
    EXPECT_EQ(m_Player->m_Airborne, 1u);
    EXPECT_EQ(m_Player->m_StateTime, 0u);
    EXPECT_EQ(m_Player->m_LastGroundTime, 0u);

    // A new character: the old one forgets the player.
    CMwNodRef<CSceneToyCharacter> other = NewWalkingCharacter();
    m_Player->SetMobil(other.Get());
    EXPECT_EQ(first->m_ContactListener, nullptr);
    EXPECT_EQ(first->m_ContactMethod, nullptr);
    EXPECT_EQ(Walker()->m_ContactListener, m_Player.Get());
    EXPECT_TRUE(StepInstalled());

    // A plain mobil: nothing to walk.
    CMwNodRef<CSceneMobil> plain(new CSceneMobil);
    CMwNodRef<CSceneToyCharacter> second(Walker());
    m_Player->SetMobil(plain.Get());
    EXPECT_EQ(second->m_ContactListener, nullptr);
    EXPECT_FALSE(StepInstalled());
    Frame(10);

    // The player gone while it walks: the character's contacts and the timed
    // steps reach nothing of it.
    m_Player->SetMobil(second.Get());
    CMwNodRef<CSceneToyCharacter> third(Walker());
    m_Sector->AddMobil(third.Get(), SceneAt(0.f, 0.f, 0.f));
    EXPECT_TRUE(StepInstalled());
    m_Player = nullptr;
    EXPECT_EQ(third->m_ContactListener, nullptr);
    EXPECT_TRUE(Touch(third.Get(), 0.f, 1.f, 0.f)) << "nobody marks the contact";
    Frame(10);
    Frame(10);
    m_Sector->RemoveMobil(third.Get());
}

TEST_F(GamePlayerCharacterTest, ForwardRunsBackwardWalksBackReleaseIdles)
{
    NewWalker();
    Land();
    EXPECT_EQ(m_Player->m_Airborne, 0u);
    EXPECT_EQ(Playing(Walker()), "Idle");
    Press(CGamePlayerCharacter::Move_Forward, true);
    for (u32 i = 0; i < 5; ++i)
    {
        Walk(Walker(), 10, true);
        EXPECT_EQ(Playing(Walker()), "Run");
    }
    Press(CGamePlayerCharacter::Move_Backward, true);
    Walk(Walker(), 10, true);
    EXPECT_EQ(Playing(Walker()), "Run") << "forward before backward";
    Press(CGamePlayerCharacter::Move_Forward, false);
    Walk(Walker(), 10, true);
    EXPECT_EQ(Playing(Walker()), "WalkBack");
    Press(CGamePlayerCharacter::Move_Backward, false);
    Walk(Walker(), 10, true);
    EXPECT_EQ(Playing(Walker()), "Idle");
    EXPECT_EQ(m_Player->m_LastGroundTime, GameTime());
    EXPECT_EQ(m_Player->m_OnGround, 0u) << "cleared by every step";
}

// An edge: after more than 500 ms without ground the character falls; a
// landing counts only once more than 50 ms have passed since.
TEST_F(GamePlayerCharacterTest, FallsAfterHalfASecondAndLandsAfterFiftyMs)
{
    NewWalker();
    Land();
    const u32 lastGround = m_Player->m_LastGroundTime;
    Walk(Walker(), 500, false);
    EXPECT_EQ(GameTime(), lastGround + 500);
    EXPECT_EQ(m_Player->m_Airborne, 0u) << "500 ms exactly is not yet a fall";
    EXPECT_EQ(Playing(Walker()), "Idle");
    Walk(Walker(), 10, false);
    EXPECT_EQ(m_Player->m_Airborne, 1u);
    EXPECT_EQ(Playing(Walker()), "Falling");
    const u32 fall = m_Player->m_StateTime;
    EXPECT_EQ(fall, GameTime());

    // Ground 50 ms after the fall began: still in the air.
    Walk(Walker(), 40, false);
    Walk(Walker(), 10, true);
    EXPECT_EQ(GameTime(), fall + 50);
    EXPECT_EQ(m_Player->m_Airborne, 1u);
    Press(CGamePlayerCharacter::Move_Forward, true);
    Walk(Walker(), 10, true);
    EXPECT_EQ(m_Player->m_Airborne, 0u);
    EXPECT_EQ(m_Player->m_LastGroundTime, fall + 60);
    EXPECT_EQ(Playing(Walker()), "Run");
}

// A jump asked in the air waits for the landing; on the ground it pushes
// the character up and forward and falls.
TEST_F(GamePlayerCharacterTest, JumpWaitsForTheGround)
{
    NewWalker();
    Walk(Walker(), 30, false);
    Press(CGamePlayerCharacter::Move_Jump, true);
    Walk(Walker(), 30, false);
    EXPECT_EQ(m_Player->m_Airborne, 1u);
    EXPECT_EQ(m_Player->m_Moves[CGamePlayerCharacter::Move_Jump], 1u) << "held";

    Touch(Walker(), 0.f, 1.f, 0.f);
    Frame(10); // the landing
    EXPECT_EQ(m_Player->m_Airborne, 0u);
    Touch(Walker(), 0.f, 1.f, 0.f);
    Frame(10); // the jump
    EXPECT_EQ(m_Player->m_Airborne, 1u);
    EXPECT_EQ(m_Player->m_Moves[CGamePlayerCharacter::Move_Jump], 0u);
    EXPECT_EQ(m_Player->m_StateTime, GameTime());
    EXPECT_EQ(Playing(Walker()), "Falling");
    GmVec3 v{0.f, 0.f, 0.f};
    Walker()->GetItem()->GetLinearVelocity(v);
    EXPECT_GT(v.y, 0.f);
    EXPECT_GT(v.z, 0.f);
    EXPECT_NEAR(v.y, v.z, 1e-3f * std::fabs(v.z)) << "up and forward alike";
}

// Only a normal pointing up by more than the limit is ground; it is then not
// resolved. The limit itself is not ground.
TEST_F(GamePlayerCharacterTest, GroundTestOnTheNormal)
{
    NewWalker();
    const f32 limit = m_Player->m_GroundThreshold;
    struct SCase
    {
        GmVec3 m_Normal;
        bool m_Ground;
    };
    const SCase cases[] = {
        {{0.f, 1.f, 0.f}, true},           {{0.f, 0.5f, 0.8660254f}, true},
        {{0.f, limit, 0.8660254f}, false}, {{0.99f, 0.1f, 0.f}, false}, // a wall
        {{0.f, -1.f, 0.f}, false},                                      // a ceiling
    };
    for (const SCase& c : cases)
    {
        m_Player->m_OnGround = 0;
        const bool resolved = Touch(Walker(), c.m_Normal.x, c.m_Normal.y, c.m_Normal.z);
        EXPECT_EQ(m_Player->m_OnGround, c.m_Ground ? 1u : 0u) << c.m_Normal.y;
        EXPECT_EQ(resolved, !c.m_Ground) << c.m_Normal.y;
    }

    // Against a wall alone the character never lands.
    m_Player->m_OnGround = 0;
    for (u32 i = 0; i < 20; ++i)
    {
        Touch(Walker(), 1.f, 0.f, 0.f);
        Frame(10);
    }
    EXPECT_EQ(m_Player->m_Airborne, 1u);
}

// Both keys turn left; one second of turning is a quarter turn. Without an
// advanced manager the step turns and goes no further.
TEST_F(GamePlayerCharacterTest, TurnsLeftFirstAQuarterTurnPerSecond)
{
    for (bool advanced : {true, false})
    {
        NewWalker(advanced);
        Frame(10); // the steps due at the start caught up
        const GmIso4 start = *Walker()->GetLocation();
        Press(CGamePlayerCharacter::Move_TurnLeft, true);
        Press(CGamePlayerCharacter::Move_TurnRight, true);
        Walk(Walker(), 1000, true);
        const GmIso4 end = *Walker()->GetLocation();
        GmMat3 expected = start.m_Rot;
        expected.RotateY(1.5707964f);
        for (u32 i = 0; i < 9; ++i)
            EXPECT_NEAR(end.m_Rot.m[i], expected.m[i], 2e-4f) << i << " advanced " << advanced;
        // The turned character's forward axis: a quarter from the start's.
        const GmVec3 z{end.m_Rot.m[2], end.m_Rot.m[5], end.m_Rot.m[8]};
        EXPECT_NEAR(std::fabs(z.x), 1.f, 2e-4f);
        if (!advanced)
        {
            EXPECT_EQ(m_Player->m_Airborne, 1u) << "no landing without an advanced manager";
            EXPECT_EQ(Playing(Walker()), "");
        }
        else
            EXPECT_EQ(m_Player->m_Airborne, 0u);
        m_Sector->RemoveMobil(Walker());
        m_Player = nullptr;
    }
}
