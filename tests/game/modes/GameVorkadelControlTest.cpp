// The brawler's controls: the keyboard actions and their effects, the
// camera links and their cycle, the computer's probe line and its seeded
// decisions, and the application's routing of input samples.
#include "GameVorkadelTestUtil.h"
#include "game/modes/GameVorkadelCPIA.h"
#include "game/modes/GameVorkadelCPInput.h"
#include "input/InputHistory.h"
#include "input/NamedEntry.h"
#include "plug/visual/PlugVisualIndexedLines.h"
#include "scene/SceneCamera.h"
#include "scene/ScenePocLinkTarget.h"

namespace
{
// Fixture for the control tests; its helpers drive a keyboard control the way bound input would,
// through OnInputAction.
class VorkadelControl : public CVorkadelFixture
{
protected:
    // Creates a keyboard control, hands it to the player with SetControl, and only then binds its
    // inputs, with a null first argument and index 0, so the action entries exist before any
    // Press.
    CGameVorkadelCPInput* Keyboard(CGameVorkadelPlayer* player)
    {
        CMwNodRef<CGameVorkadelCPInput> control(new CGameVorkadelCPInput);
        player->SetControl(control.Get());
        control->BindInputs(nullptr, 0);
        return control.Get();
    }
    void Press(CGameVorkadelCPInput* control, u32 action, bool on)
    {
        // Sends the action's entry as a bound key would: down is value 1 and 1.0, up is 0 and 0.0.
        control->OnInputAction(control->GetAction(action), on ? 1 : 0, on ? 1.f : 0.f);
    }
};

// Each of the Action_Count entries must exist, carry its own index as m_Id and have the name at
// that index of ActionNames, since Press looks actions up by index.
TEST_F(VorkadelControl, KeyboardActionsSetTheIntentions)
{
    CGameVorkadelPlayer* hero = Fighter("Brennix", 0, VorkadelAt(0.f, 0.f, 0.f));
    CGameVorkadelCPInput* control = Keyboard(hero);
    for (u32 i = 0; i < CGameVorkadelCPInput::Action_Count; ++i)
    {
        ASSERT_NE(control->GetAction(i), nullptr);
        EXPECT_EQ(control->GetAction(i)->m_Id, i);
        EXPECT_STREQ(control->GetAction(i)->m_Name.GetText(), CGameVorkadelCPInput::ActionNames[i]);
    }
    // Left then Right held; releasing Left gives 0: the last change wins.
    Press(control, CGameVorkadelCPInput::Action_Left, true);
    // Left alone gives a turn of +0.9, so left is the positive sense.
    EXPECT_FLOAT_EQ(hero->m_Turn, 0.9f);
    Press(control, CGameVorkadelCPInput::Action_Right, true);
    // Pressing Right overwrites the turn with -0.9 instead of adding it to Left's +0.9.
    EXPECT_FLOAT_EQ(hero->m_Turn, -0.9f);
    Press(control, CGameVorkadelCPInput::Action_Left, false);
    EXPECT_FLOAT_EQ(hero->m_Turn, 0.f);
    // Forward cancels walking, not walking back.
    hero->m_Walk = 1;
    Press(control, CGameVorkadelCPInput::Action_Backward, true);
    Press(control, CGameVorkadelCPInput::Action_Forward, true);
    // Forward sets Run and clears Walk, which was set by hand above; WalkBack, set by Backward,
    // stays 1.
    EXPECT_EQ(hero->m_Run, 1u);
    EXPECT_EQ(hero->m_Walk, 0u);
    EXPECT_EQ(hero->m_WalkBack, 1u);
    Press(control, CGameVorkadelCPInput::Action_Forward, false);
    // Releasing Forward clears Run only.
    EXPECT_EQ(hero->m_Run, 0u);
    Press(control, CGameVorkadelCPInput::Action_Attack, true);
    Press(control, CGameVorkadelCPInput::Action_Jump, true);
    EXPECT_EQ(hero->m_Attack, 1u);
    EXPECT_EQ(hero->m_Jump, 1u);
    control->OnInputAction(nullptr, 1, 1.f); // nothing
}

// Start installs the control's input command and Stop uninstalls it.
TEST_F(VorkadelControl, InputCommandFollowsStartAndStop)
{
    CGameVorkadelPlayer* hero = Fighter("Brennix", 0, VorkadelAt(0.f, 0.f, 0.f));
    CGameVorkadelCPInput* control = Keyboard(hero);
    control->Start();
    EXPECT_TRUE(control->GetInputCommand()->IsInstalled());
    Frame(10);
    control->Stop();
    EXPECT_FALSE(control->GetInputCommand()->IsInstalled());
}

// SetupCamera creates three links: a chase target, a close target and a third link of another
// kind; only the link at m_ActiveLink is on.
TEST_F(VorkadelControl, CameraKeyCyclesTheThreeLinks)
{
    CGameVorkadelPlayer* hero = Fighter("Brennix", 0, VorkadelAt(0.f, 0.f, 0.f));
    CGameVorkadelCPInput* control = Keyboard(hero);
    control->SetupCamera(m_Scene.Get(), nullptr);
    ASSERT_NE(control->GetCamera(), nullptr);
    ASSERT_EQ(control->m_CameraLinks.GetCount(), 3u);
    auto* chase = static_cast<CScenePocLinkTarget*>(control->m_CameraLinks[0]);
    EXPECT_TRUE(chase->IsKindOf(CScenePocLinkTarget::ClassId));
    // The chase link keeps its plane at 2.25 and the camera between 2.5 and 3.5 away, with a 60
    // degree field of view.
    EXPECT_FLOAT_EQ(chase->m_PlaneDist, 2.25f);
    EXPECT_FLOAT_EQ(chase->m_MinDist, 2.5f);
    EXPECT_FLOAT_EQ(chase->m_MaxDist, 3.5f);
    EXPECT_FLOAT_EQ(chase->m_LookAtFactor, 0.8f);
    EXPECT_FLOAT_EQ(chase->GetCameraFov(), 60.f);
    EXPECT_FLOAT_EQ(chase->m_ConeAperture, 0.1f);
    auto* close = static_cast<CScenePocLinkTarget*>(control->m_CameraLinks[1]);
    EXPECT_FLOAT_EQ(close->m_PlaneDist, 0.9f);
    EXPECT_FLOAT_EQ(close->m_MaxDist, 0.4f);
    EXPECT_FALSE(control->m_CameraLinks[2]->IsKindOf(CScenePocLinkTarget::ClassId));
    EXPECT_EQ(control->m_ActiveLink, 0u);
    EXPECT_NE(control->m_CameraLinks[0]->IsOn(), false);
    // Each press moves to the next link modulo three, 0 to 1, 1 to 2, 2 back to 0, and only the
    // new active link is on.
    const u32 expected[] = {1, 2, 0};
    for (u32 press = 0; press < 3; ++press)
    {
        Press(control, CGameVorkadelCPInput::Action_Camera, true);
        Press(control, CGameVorkadelCPInput::Action_Camera, false); // a release changes nothing
        EXPECT_EQ(control->m_ActiveLink, expected[press]) << press;
        for (u32 i = 0; i < 3; ++i)
            EXPECT_EQ(control->m_CameraLinks[i]->IsOn(), i == expected[press]) << press << i;
    }
    control->RemoveCamera();
}

// The global generator and a local copy share seed 99, so the copy replays the seven draws each
// Decide makes, in the order the checks read them: delay, Walk, Run, WalkBack, Turn, Jump, Attack.
TEST_F(VorkadelControl, ComputerDecisionsFollowTheGenerator)
{
    CGameVorkadelPlayer* grumok = Fighter("Grumok", 0, VorkadelAt(0.f, 0.f, 0.f));
    CMwNodRef<CGameVorkadelCPIA> control(new CGameVorkadelCPIA);
    grumok->SetControl(control.Get());
    GetMwRandom().Seed(99);
    CMwRandom copy;
    copy.Seed(99);
    for (u32 round = 0; round < 20; ++round)
    {
        // The time passed is 1000, so the next decision time is 1000 plus the drawn delay.
        control->Decide(1000);
        const f32 r[7] = {static_cast<f32>(copy.Next()), static_cast<f32>(copy.Next()),
                          static_cast<f32>(copy.Next()), static_cast<f32>(copy.Next()),
                          static_cast<f32>(copy.Next()), static_cast<f32>(copy.Next()),
                          static_cast<f32>(copy.Next())};
        // A draw r of 0 to 32767 gives a delay of r/32768*1701+300, truncated: 300 for r = 0 and
        // 2000 for r = 32767 (1700.95 + 300), hence the 1300 to 3000 bounds.
        EXPECT_EQ(control->m_NextDecision, 1000u + static_cast<u32>(r[0] / 32768.f * 1701.f + 300.f));
        EXPECT_GE(control->m_NextDecision, 1300u);
        EXPECT_LE(control->m_NextDecision, 3000u);
        // Each flag scales r to 0..3 with r/32768*4 and keeps the low bit, so it is set in the
        // second and fourth quarters of the range.
        EXPECT_EQ(grumok->m_Walk, static_cast<u32>(r[1] / 32768.f * 4.f) & 1u);
        EXPECT_EQ(grumok->m_Run, static_cast<u32>(r[2] / 32768.f * 4.f) & 1u);
        EXPECT_EQ(grumok->m_WalkBack, static_cast<u32>(r[3] / 32768.f * 4.f) & 1u);
        // The turn spans -1 for r = 0 to +1 for r = 32767.
        EXPECT_FLOAT_EQ(grumok->m_Turn, r[4] / 32767.f * 2.f - 1.f);
        // Jump scales r to 0..4 and keeps bit 4, so it is 4 only in the top fifth of the range and
        // 0 otherwise; the jump flag holds 4, not 1.
        EXPECT_EQ(grumok->m_Jump, static_cast<u32>(r[5] / 32768.f * 5.f) & 4u);
        EXPECT_EQ(grumok->m_Attack, static_cast<u32>(r[6] / 32768.f * 4.f) & 1u);
    }
}

// After one 100 ms frame the game time is far below the decision time of 5000, so Think must not
// decide.
TEST_F(VorkadelControl, ThinkDecidesOnlyWhenDueAndDrawsTheProbe)
{
    CGameVorkadelPlayer* enemy = Fighter("Ennemi0", 1, VorkadelAt(0.f, 0.f, 0.f));
    CMwNodRef<CGameVorkadelCPIA> control(new CGameVorkadelCPIA);
    enemy->SetControl(control.Get());
    control->m_NextDecision = 5000;
    enemy->m_Walk = 1;
    const u32 drawsBefore = GetMwRandom().Next();
    GetMwRandom().Seed(7);
    Frame(100);
    control->Think();
    EXPECT_EQ(control->m_NextDecision, 5000u); // not due: no draw, the intentions stay
    EXPECT_EQ(enemy->m_Walk, 1u);
    CMwRandom copy;
    copy.Seed(7);
    // The next global draw still equals the first draw after seed 7, which shows Think consumed
    // none.
    EXPECT_EQ(GetMwRandom().Next(), copy.Next());
    (void)drawsBefore;
    // The probe line goes into the buffer being filled (green: nothing hit).
    CPlugVisualIndexedLines* lines = m_Game->GetLineBuffer(m_Game->GetLineBufferIndex());
    ASSERT_NE(lines, nullptr);
    // One Think draws one probe segment, two vertices, into the buffer GetLineBufferIndex names.
    EXPECT_EQ(lines->GetVertexCount(), 2u);
}
} // namespace

namespace
{
// The computer player is placed first and the hero second, so with the hero bound as index 1, a
// sample naming index 0 points at the computer player.
TEST_F(VorkadelControl, SamplesReachOnlyKeyboardControlsInTheList)
{
    CGameVorkadelPlayer* ai = Fighter("Grumok", 0, VorkadelAt(0.f, 0.f, 0.f));
    CMwNodRef<CGameVorkadelCPIA> computer(new CGameVorkadelCPIA);
    ai->SetControl(computer.Get());
    CGameVorkadelPlayer* hero = Fighter("Brennix", 0, VorkadelAt(2.f, 0.f, 0.f));
    CGameVorkadelCPInput* control = Keyboard(hero);
    control->BindInputs(nullptr, 1); // the hero is player 1 here
    CInputSample sample;
    sample.m_Value = 128;
    // The control's own Attack entry carries the bound index 1, so routing reaches the hero.
    sample.m_Action = const_cast<CNamedEntry*>(control->GetAction(CGameVorkadelCPInput::Action_Attack));
    EXPECT_TRUE(m_Game->RouteSample(sample));
    EXPECT_EQ(hero->m_Attack, 1u);
    // An index past the list, or naming a computer-controlled player, drops it.
    for (u32 index : {7u, 0u})
    {
        // A button entry built by hand with the Jump action id and the given player index.
        CNamedEntry stray(EInputKind_Button, "EInput_BoolJump", index, CGameVorkadelCPInput::Action_Jump);
        sample.m_Action = &stray;
        // RouteSample returns true for these samples as well; that they are dropped shows only in
        // the Jump flags below.
        EXPECT_TRUE(m_Game->RouteSample(sample));
    }
    EXPECT_EQ(hero->m_Jump, 0u);
    EXPECT_EQ(ai->m_Jump, 0u);
}
} // namespace
