// The walking character's keyboard control: its record, the six actions on
// their keys, the flags it writes (only into a walking character player),
// its start and stop, and its two-link chase camera.
#include "game/modes/GameCPCharacterInput.h"
#include "CharacterPlayerTestUtil.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "game/modes/GamePlayerCharacter.h"
#include "hms/HmsCamera.h"
#include "input/InputMap.h"
#include "input/InputPortNull.h"
#include "input/NamedEntry.h"
#include "scene/SceneCamera.h"
#include "scene/ScenePocLinkTarget.h"

#include <cstring>

namespace
{
// A port with a mouse-less keyboard of the mode keys, as device 1 (a
// keyboard placed after another device is still found).
class GameCPCharacterInputBinding : public testing::Test
{
protected:
    // The keyboard is device 1 because the constructor adds the mouse-kinded fake first; key
    // lookups below must use this index, not 0.
    static constexpr u32 KeyboardIndex = 1;
    GameCPCharacterInputBinding()
    {
        CMwClassInfo::InitAll();
        // The mouse-kinded device goes in first so the binding has to look past device 0 to find
        // the keyboard; swapping the two AddDevice calls would no longer test that.
        m_Port->AddDevice(new CFakeOtherDevice);
        m_Port->AddDevice(new CFakeModeKeyboard);
    }
    // Derives from the mode keyboard, so it has the same keys and only GetKind tells the two
    // devices apart.
    class CFakeOtherDevice : public CFakeModeKeyboard
    {
    public:
        u32 GetKind() const override { return EInputDeviceKind_Mouse; }
    };
    CMwNodRef<CInputPortNull> m_Port{new CInputPortNull};
};

class GameCPCharacterInputTest : public CCharacterPlayerFixture
{
protected:
    GameCPCharacterInputTest()
    {
        // The player and the control point at each other; the flags test relies on OnInputAction
        // reaching m_Player through the control's game player.
        m_Player->SetControl(m_Control.Get());
        m_Control->SetGamePlayer(m_Player.Get());
    }

    CMwNodRef<CGameCPCharacterInput> m_Control{new CGameCPCharacterInput};
    CMwNodRef<CGamePlayerCharacter> m_Player{new CGamePlayerCharacter};
};
} // namespace

TEST_F(GameCPCharacterInputBinding, SixActionsOnTheirKeysReused)
{
    CMwNodRef<CGameCPCharacterInput> control(new CGameCPCharacterInput);
    // Each listed class id must be among the control's kinds; std::hex prints a failing id in the
    // same form as the literal.
    for (u32 id : {0x03014000u, 0x03013000u, 0x03003000u, 0x03004000u, 0x03001000u, 0x01093000u, 0x01001000u})
        EXPECT_TRUE(control->IsKindOf(id)) << std::hex << id;
    // No action exists before BindInputs runs.
    EXPECT_EQ(control->GetAction(0), nullptr) << "made by the binding";

    struct SKey
    {
        const char* m_Name;
        const char* m_Key;
    };
    const SKey keys[] = {{"EInput_BoolForward", "UP"},      {"EInput_BoolBackward", "DOWN"},
                         {"EInput_BoolLeft", "LEFT"},       {"EInput_BoolRight", "RIGHT"},
                         {"EInput_BoolAttack", "RCONTROL"}, {"EInput_BoolJump", "RSHIFT"}};
    // Binding twice, each time into a fresh map, checks that the second BindInputs still yields
    // exactly six bindings, none doubled, with the same names and ids.
    for (u32 round = 0; round < 2; ++round)
    {
        CInputMap* map = m_Port->AddInputMap(0, "InGame");
        control->BindInputs(m_Port.Get(), 1);
        // The map is closed before its bindings and ranges are read below.
        m_Port->EndInputMap();
        ASSERT_EQ(map->GetBindingCount(), 6u);
        for (u32 code = 0; code < 6; ++code)
        {
            const CNamedEntry* action = control->GetAction(code);
            ASSERT_NE(action, nullptr);
            EXPECT_STREQ(action->m_Name.GetText(), keys[code].m_Name);
            // Every action has kind 0, m_Key2 1 and an id equal to its index, so the id also picks
            // the flag in the player's m_Moves.
            EXPECT_EQ(action->m_Kind, 0u);
            EXPECT_EQ(action->m_Key2, 1u);
            EXPECT_EQ(action->m_Id, code);
            const u32 key = FindKeyboardKeyIndex(*m_Port->GetDevice(KeyboardIndex), keys[code].m_Key);
            ASSERT_LT(key, 144u);
            bool bound = false;
            // Scans all bindings instead of assuming their order, so only the pairing of this
            // action with this key is tested.
            for (u32 b = 0; b < map->GetBindingCount(); ++b)
                bound |= map->GetBinding(b).m_Action == action && map->GetBinding(b).m_Input == key;
            EXPECT_TRUE(bound) << keys[code].m_Key;
        }
        // The keyboard's range covers all six bindings, and the map holds six in total, so none
        // went to device 0.
        EXPECT_EQ(map->GetRange(KeyboardIndex).m_Count, 6u);
    }
    const CInputDevice& keyboard = *m_Port->GetDevice(KeyboardIndex);
    EXPECT_EQ(FindKeyboardKeyIndex(keyboard, "UP"), 127u);
    EXPECT_EQ(FindKeyboardKeyIndex(keyboard, "RSHIFT"), 111u);
    EXPECT_EQ(FindKeyboardKeyIndex(keyboard, "NOSUCHKEY"), CInputPort::NoIndex);
}

TEST_F(GameCPCharacterInputTest, ActionsWriteTheWalkingPlayersFlags)
{
    // Only m_Id matters here: ids 0 to 5 select the six flags in m_Moves; the names are arbitrary.
    const CNamedEntry actions[] = {{0, "a", 0, 0}, {0, "b", 0, 1}, {0, "c", 0, 2},
                                   {0, "d", 0, 3}, {0, "e", 0, 4}, {0, "f", 0, 5}};
    for (const CNamedEntry& action : actions)
    {
        // A press with value 1 sets the flag and a release with 0 clears it, so each action leaves
        // every flag at 0 before the next.
        m_Control->OnInputAction(&action, 1, 1.f);
        EXPECT_EQ(m_Player->m_Moves[action.m_Id], 1u) << action.m_Id;
        m_Control->OnInputAction(&action, 0, 0.f);
        EXPECT_EQ(m_Player->m_Moves[action.m_Id], 0u) << action.m_Id;
    }
    // An id past the six actions and a null action must both be ignored, which the loop checks by
    // finding every flag still 0.
    const CNamedEntry other(0, "g", 0, 6);
    m_Control->OnInputAction(&other, 1, 1.f);
    m_Control->OnInputAction(nullptr, 1, 1.f);
    for (u32 move : m_Player->m_Moves)
        EXPECT_EQ(move, 0u);

    // Paired with another kind of player by a data file: nothing written.
    CMwNodRef<CGamePlayer> plain(new CGamePlayer);
    // With a plain CGamePlayer the press must leave the walking player's flags alone, and with no
    // player at all it must not fail.
    m_Control->SetGamePlayer(plain.Get());
    m_Control->OnInputAction(&actions[0], 1, 1.f);
    EXPECT_EQ(m_Player->m_Moves[0], 0u);
    m_Control->SetGamePlayer(nullptr);
    m_Control->OnInputAction(&actions[0], 1, 1.f);
}

TEST_F(GameCPCharacterInputTest, StartAndStopTheInputCommand)
{
    CMwCmdFastCall* input = m_Control->GetInputCommand();
    EXPECT_EQ(input->GetBuffer(), m_Core->GetSchemeBuffer(132));
    // Start installs both the input command and the update command.
    m_Control->Start();
    EXPECT_TRUE(input->IsInstalled());
    EXPECT_TRUE(m_Control->GetUpdateCommand()->IsInstalled());
    Frame(20);
    m_Control->Stop();
    // Stop only marks both commands for removal; they leave during later frames, which is why
    // Frame(20) runs before the last check.
    EXPECT_TRUE(input->IsRemovalPending());
    EXPECT_TRUE(m_Control->GetUpdateCommand()->IsRemovalPending());
    Frame(20);
    EXPECT_FALSE(input->IsInstalled());
}

TEST_F(GameCPCharacterInputTest, ChaseCameraWithTwoLinks)
{
    CMwNodRef<CSceneToyCharacter> model = NewWalkingCharacter();
    // The mobil is placed in the sector before SetupCamera, since each link's target is checked to
    // be that mobil.
    m_Player->SetMobil(model.Get());
    m_Sector->AddMobil(m_Player->GetMobil(), SceneAt(0.f, 0.f, 0.f));
    m_Control->SetupCamera(m_Scene.Get(), nullptr);
    CSceneCamera* camera = m_Control->GetCamera();
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(camera->GetHmsCamera(), nullptr);
    EXPECT_FLOAT_EQ(camera->GetHmsCamera()->GetFrustum().m_Far, 22000.f);
    ASSERT_EQ(m_Control->m_CameraLinks.GetCount(), 2u);
    EXPECT_EQ(m_Control->m_ActiveLink, 0u);
    struct SLink
    {
        f32 m_Plane, m_Min, m_Max, m_LookAt, m_Cone;
        GmVec3 m_Offset;
    };
    const f32 defaultCone = CScenePocLinkTarget().m_ConeAperture;
    // Link 0 keeps 2.5 to 3.5 away with no target offset; link 1 keeps 0.3 to 0.4 away with its
    // target raised 1 on y.
    const SLink rows[] = {{2.25f, 2.5f, 3.5f, 0.8f, 0.25f, {0.f, 0.f, 0.f}},
                          {0.9f, 0.3f, 0.4f, 1.0f, defaultCone, {0.f, 1.f, 0.f}}};
    for (u32 i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(m_Control->m_CameraLinks[i]->IsKindOf(CScenePocLinkTarget::ClassId));
        auto* link = static_cast<CScenePocLinkTarget*>(m_Control->m_CameraLinks[i]);
        EXPECT_FLOAT_EQ(link->m_PlaneDist, rows[i].m_Plane) << i;
        EXPECT_FLOAT_EQ(link->m_MinDist, rows[i].m_Min) << i;
        EXPECT_FLOAT_EQ(link->m_MaxDist, rows[i].m_Max) << i;
        EXPECT_FLOAT_EQ(link->m_LookAtFactor, rows[i].m_LookAt) << i;
        EXPECT_FLOAT_EQ(link->m_ConeAperture, rows[i].m_Cone) << i;
        EXPECT_FLOAT_EQ(link->GetCameraFov(), 60.f);
        EXPECT_EQ(link->m_UseChaseMode, 1u);
        EXPECT_EQ(link->GetTarget(), m_Player->GetMobil());
        EXPECT_FLOAT_EQ(link->m_RelativeTargetPos.y, rows[i].m_Offset.y) << i;
        // After set-up only the active link, link 0, is on.
        EXPECT_EQ(link->IsOn(), i == 0) << i;
    }
    // Selecting link 1 switches link 0 off and link 1 on.
    m_Control->SelectCameraLink(1);
    EXPECT_EQ(m_Control->m_ActiveLink, 1u);
    EXPECT_FALSE(m_Control->m_CameraLinks[0]->IsOn());
    EXPECT_TRUE(m_Control->m_CameraLinks[1]->IsOn());
    // An index past the two links is ignored: link 1 stays active.
    m_Control->SelectCameraLink(5);
    EXPECT_EQ(m_Control->m_ActiveLink, 1u);
    // Teardown runs in the reverse order of set-up: the camera first, then the mobil leaves the
    // sector.
    m_Control->RemoveCamera();
    m_Sector->RemoveMobil(m_Player->GetMobil());
}
