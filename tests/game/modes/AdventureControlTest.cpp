// The adventure mode's controls: the keyboard control's nine keys and the
// intentions they write, its three camera links with the eye view hiding
// the character; the computer control's random choices.
#include "CharacterPlayerTestUtil.h"
#include "foundation/base/MwRandom.h"
#include "game/GameApp.h"
#include "game/GameEngine.h"
#include "game/modes/GameAdventureControlPlayer.h"
#include "game/modes/GameAdventureControlPlayerVorkadel.h"
#include "game/modes/GameCPCharacterInput.h"
#include "game/modes/GamePlayerCharacter.h"
#include "game/modes/GameStory.h"
#include "game/modes/OldGamePlayerAdventure.h"
#include "input/InputMap.h"
#include "input/InputPortNull.h"
#include "scene/SceneCamera.h"
#include "scene/ScenePocLinkPath.h"
#include "scene/ScenePocLinkTargetSmooth.h"

namespace
{
// An application whose current stage is the story given.
class CAdventureControlTestGame : public CGameApp
{
public:
    // Returns m_Story as the current stage, so the controls see the fixture's story without a full
    // adventure game.
    CGameStage* GetCurrentStage() override { return m_Story; }
    CGameStage* m_Story = nullptr;
};

class AdventureControlTest : public CCharacterPlayerFixture
{
protected:
    // Wires control and player both ways, gives the story the fixture's scene and makes the story
    // the game's stage. Every test relies on this before any key or camera call.
    AdventureControlTest()
    {
        m_Player->SetControl(m_Control.Get());
        m_Control->SetGamePlayer(m_Player.Get());
        m_Story->SetScene(m_Scene.Get());
        m_Game->m_Story = m_Story.Get();
    }
    ~AdventureControlTest() override
    {
        m_Control->RemoveCamera();
        // Only some tests call PlaceCharacter, so the character may be missing or not yet in a
        // sector.
        if (m_Player->GetMobil() && m_Player->GetMobil()->GetSector())
            m_Sector->RemoveMobil(m_Player->GetMobil());
        m_Story->SetScene(nullptr);
    }
    // Gives the player a new walking character and adds it to the fixture's sector at the origin.
    // SetupCameraForGame needs this, because the chase link targets that character.
    void PlaceCharacter()
    {
        CMwNodRef<CSceneToyCharacter> model = NewWalkingCharacter();
        m_Player->SetMobil(model.Get());
        m_Sector->AddMobil(m_Player->GetMobil(), SceneAt(0.f, 0.f, 0.f));
    }
    // Sends a press as value 1 and a release as value 0 for the entry at the given index.
    void Key(u32 entry, bool down)
    {
        m_Control->OnInputAction(m_Control->GetEntry(entry), down ? 1 : 0, 0.f);
    }

    CMwNodRef<CGameAdventureControlPlayer> m_Control{new CGameAdventureControlPlayer};
    CMwNodRef<COldGamePlayerAdventure> m_Player{new COldGamePlayerAdventure};
    CMwNodRef<CGameStory> m_Story{new CGameStory};
    CMwNodRef<CAdventureControlTestGame> m_Game{new CAdventureControlTestGame};
};
} // namespace

TEST_F(AdventureControlTest, RecordsMembersAndFactory)
{
    CGameEngine engine;
    // Each case holds a class id, its expected direct parent and its expected member ids in order.
    struct SCase
    {
        u32 m_Id;
        u32 m_Parent;
        std::vector<u32> m_Members;
    };
    // Listed: CMwNod's IdName, CGameControlPlayer's three, then their own
    // (the keyboard control's Keyboard is not in the keyboard control's list).
    const SCase cases[] = {
        {0x0304B000, 0x03013000, {0x01001000, 0x03003000, 0x03003001, 0x03003002, 0x0304B000, 0x0304B001}},
        {0x0304C000,
         0x03011000,
         {0x01001000, 0x03003000, 0x03003001, 0x03003002, 0x0304C000, 0x0304C001, 0x0304C002}}};
    for (const SCase& c : cases)
    {
        // Each class is built through the engine's factory from its id alone.
        CMwNodRef<CMwNod> made(engine.CreateNodByClassId(c.m_Id, nullptr, nullptr));
        ASSERT_TRUE(made) << std::hex << c.m_Id;
        EXPECT_EQ(made->GetClassId(), c.m_Id);
        // Each made node must be a kind of its own parent and of each id in the shared chain.
        for (u32 kind : {c.m_Parent, 0x03003000u, 0x03001000u, 0x03004000u, 0x01093000u, 0x01001000u})
            EXPECT_TRUE(made->IsKindOf(kind)) << std::hex << kind;
        ASSERT_EQ(made->GetMemberCount(), c.m_Members.size());
        for (u32 i = 0; i < c.m_Members.size(); ++i)
            EXPECT_EQ(made->GetMemberId(i), c.m_Members[i]) << i;
        // Asking for the id one past the end returns 0.
        EXPECT_EQ(made->GetMemberId(static_cast<u32>(c.m_Members.size())), 0u);
    }
    // The initial camera link differs between the two controls: 2 for the keyboard one and 1 for
    // the computer one.
    EXPECT_EQ(m_Control->m_InitialCameraLink, 2u);
    EXPECT_EQ(CGameAdventureControlPlayerVorkadel().m_InitialCameraLink, 1u);
}

// Nine entries on their keys; a second binding reuses them in the newest
// map. "NUMPAD0", "INSERT" and "DELETE" all jump; "NUMPAD1" does nothing.
TEST_F(AdventureControlTest, NineKeysAndTheirIntentions)
{
    CMwNodRef<CInputPortNull> port(new CInputPortNull);
    port->AddDevice(new CFakeModeKeyboard);
    // keys[i] is the input bound to entry i and codes[i] is that entry's id. Entries 5, 7 and 8
    // all carry id 5, the three jump entries.
    const u32 keys[] = {127, 31, 65, 109, 78, 82, 83, 57, 29};
    const u32 codes[] = {0, 1, 2, 3, 4, 5, 6, 5, 5};
    const CNamedEntry* first = nullptr;
    // Bound twice. The second round fills a new map with nine bindings but must return the same
    // entry objects as the first.
    for (u32 round = 0; round < 2; ++round)
    {
        CInputMap* map = port->AddInputMap(0, "InGame");
        m_Control->BindInputs(port.Get(), 7);
        port->EndInputMap();
        if (round == 0)
            first = m_Control->GetEntry(0);
        EXPECT_EQ(m_Control->GetEntry(0), first) << "reused";
        ASSERT_EQ(map->GetBindingCount(), 9u);
        for (u32 i = 0; i < 9; ++i)
        {
            const CNamedEntry* entry = m_Control->GetEntry(i);
            EXPECT_EQ(entry->m_Id, codes[i]);
            EXPECT_EQ(entry->m_Key2, 0u) << "player index 0";
            EXPECT_STREQ(entry->m_Name.GetText() ? entry->m_Name.GetText() : "", "");
            bool bound = false;
            // Searches every binding in the map for one that pairs this entry with its key.
            for (u32 b = 0; b < map->GetBindingCount(); ++b)
                bound |= map->GetBinding(b).m_Action == entry && map->GetBinding(b).m_Input == keys[i];
            EXPECT_TRUE(bound) << i;
        }
    }

    // A member pointer for each entry that writes a player field. Pressing the entry must set the
    // field to 1 and releasing it must set it back to 0.
    const struct
    {
        u32 m_Entry;
        u32 COldGamePlayerAdventure::*m_Field;
    } writes[] = {{0, &COldGamePlayerAdventure::m_Run},      {1, &COldGamePlayerAdventure::m_WalkBack},
                  {2, &COldGamePlayerAdventure::m_TurnLeft}, {3, &COldGamePlayerAdventure::m_TurnRight},
                  {5, &COldGamePlayerAdventure::m_Jump},     {7, &COldGamePlayerAdventure::m_Jump},
                  {8, &COldGamePlayerAdventure::m_Jump}};
    for (const auto& w : writes)
    {
        Key(w.m_Entry, true);
        EXPECT_EQ(m_Player.Get()->*w.m_Field, 1u) << w.m_Entry;
        Key(w.m_Entry, false);
        EXPECT_EQ(m_Player.Get()->*w.m_Field, 0u) << w.m_Entry;
    }
    // Entry 6 writes nothing. The releases above left all six intentions at 0, so their sum stays
    // 0.
    Key(6, true);
    EXPECT_EQ(m_Player->m_Run + m_Player->m_WalkBack + m_Player->m_TurnLeft + m_Player->m_TurnRight +
                  m_Player->m_Jump + m_Player->m_Attack,
              0u);

    // Another kind of player: nothing written.
    CMwNodRef<CGamePlayer> plain(new CGamePlayer);
    // With a plain CGamePlayer attached, the key presses must not reach m_Player, whose m_Run is
    // still 0 once it is attached again.
    m_Control->SetGamePlayer(plain.Get());
    Key(0, true);
    Key(4, true);
    m_Control->SetGamePlayer(m_Player.Get());
    EXPECT_EQ(m_Player->m_Run, 0u);
}

// The first camera starts on the eye view with the character hidden; "NEXT"
// goes to the chase view (shown), the path view, and back to the eye view.
TEST_F(AdventureControlTest, EyeViewHidesTheCharacterNextCycles)
{
    PlaceCharacter();
    CSceneMobil* mobil = m_Player->GetMobil();
    // Builds the camera and its three links, in this order: chase on the character, path, then eye
    // view.
    m_Control->SetupCameraForGame(m_Game.Get());
    CSceneCamera* camera = m_Control->GetCamera();
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(m_Control->m_CameraLinks.GetCount(), 3u);
    ASSERT_TRUE(m_Control->m_CameraLinks[0]->IsKindOf(CScenePocLinkTargetSmooth::ClassId));
    auto* chase = static_cast<CScenePocLinkTargetSmooth*>(m_Control->m_CameraLinks[0]);
    EXPECT_EQ(chase->m_UseUpVector, 1u);
    EXPECT_EQ(chase->m_UseMobilRotation, 0u);
    EXPECT_EQ(chase->m_NeedCollisionDetection, 1u);
    EXPECT_EQ(chase->GetTarget(), mobil);
    EXPECT_FLOAT_EQ(chase->m_RelativeTargetPos.z, 10.f);
    ASSERT_TRUE(m_Control->m_CameraLinks[1]->IsKindOf(CScenePocLinkPath::ClassId));
    EXPECT_FLOAT_EQ(static_cast<CScenePocLinkPath*>(m_Control->m_CameraLinks[1])->m_RelativeTargetPos.y,
                    0.5f);
    EXPECT_EQ(m_Control->m_CameraLinks[2]->GetClassId(), CScenePocLink::ClassId);

    // The eye link, index 2, is active first because of m_InitialCameraLink, and it hides the
    // character.
    EXPECT_EQ(m_Control->m_ActiveLink, 2u);
    EXPECT_FALSE(mobil->IsVisible());
    const bool on[3][3] = {{true, false, false}, {false, true, false}, {false, false, true}};
    const u32 order[] = {0, 1, 2};
    for (u32 step : order)
    {
        // An action with a null entry changes nothing.
        m_Control->OnInputAction(nullptr, 1, 0.f);
        // An entry with id 4, the same id the binding gave entry 4. Each press moves the active
        // link on by one and wraps around: 2 to 0, 0 to 1, 1 to 2.
        const CNamedEntry next(0, "", 0, 4);
        m_Control->OnInputAction(&next, 1, 1.f);
        m_Control->OnInputAction(&next, 0, 0.f); // the release does nothing
        EXPECT_EQ(m_Control->m_ActiveLink, step);
        // The character is shown on every link except the eye view.
        EXPECT_EQ(mobil->IsVisible(), step != 2) << step;
        for (u32 l = 0; l < 3; ++l)
            EXPECT_EQ(m_Control->m_CameraLinks[l]->IsOn(), on[step][l]) << step << " " << l;
    }

    // A second call keeps the camera.
    m_Control->SetupCameraForGame(m_Game.Get());
    EXPECT_EQ(m_Control->GetCamera(), camera);
    EXPECT_EQ(m_Control->m_CameraLinks.GetCount(), 3u);
}

// Each choice past the decision time flips one intention: the draws of a
// seeded generator give the choices and the next decision times.
TEST_F(AdventureControlTest, ComputerPlayerFlipsOneIntentionPerChoice)
{
    CMwNodRef<CGameAdventureControlPlayerVorkadel> bot(new CGameAdventureControlPlayerVorkadel);
    CMwNodRef<COldGamePlayerAdventure> player(new COldGamePlayerAdventure);
    bot->SetGamePlayer(player.Get());
    // The global generator and a local copy share a seed, so the test can predict the two draws
    // each decision uses: r1 for the delay and r2 for the choice.
    GetMwRandom().Seed(1234);
    CMwRandom expected(1234);
    u32 toggles[7] = {};
    u32 now = 1000;
    for (u32 choice = 0; choice < 40; ++choice)
    {
        // When the step time equals m_NextDecision, Think makes no choice. Only a later time
        // triggers one.
        m_Core->GetClock().SetStepTime(bot->m_NextDecision); // not past it: nothing
        bot->Think();
        now = bot->m_NextDecision + 1;
        m_Core->GetClock().SetStepTime(now);
        const u32 r1 = expected.Next();
        const u32 r2 = expected.Next();
        // For draws in 0..32767, k falls in 0..6. For example, r2 = 16384 gives 3.5, which
        // truncates to 3, the turn-right toggle.
        const u32 k = static_cast<u32>(static_cast<f32>(r2) / 32768.f * 7.f);
        bot->Think();
        EXPECT_EQ(bot->m_NextDecision,
                  now + static_cast<u32>(static_cast<f32>(r1) / 32768.f * 1701.f + 300.f));
        EXPECT_GE(bot->m_NextDecision, now + 300);
        EXPECT_LE(bot->m_NextDecision, now + 2000);
        toggles[k] ^= 1;
        for (u32 i = 0; i < 7; ++i)
            EXPECT_EQ(bot->m_Toggles[i], toggles[i]) << choice << " " << i;
        // Toggles 0, 1, 2, 3 and 5 are copied into the player's fields. Toggles 4 and 6 have no
        // field here.
        EXPECT_EQ(player->m_Run, toggles[0]);
        EXPECT_EQ(player->m_WalkBack, toggles[1]);
        EXPECT_EQ(player->m_TurnLeft, toggles[2]);
        EXPECT_EQ(player->m_TurnRight, toggles[3]);
        EXPECT_EQ(player->m_Jump, toggles[5]);
    }
    // Without camera links its choice 4 and "ToggleCameraLink" change nothing.
    bot->NextCameraLink();
    // With no links, NextCameraLink leaves the link list empty.
    EXPECT_EQ(bot->m_CameraLinks.GetCount(), 0u);

    // Paired with another kind of player: the toggles flip, nothing is written.
    CMwNodRef<CGamePlayerCharacter> other(new CGamePlayerCharacter);
    // With a CGamePlayerCharacter attached, the decision still flips a toggle, but every entry in
    // m_Moves stays 0.
    bot->SetGamePlayer(other.Get());
    m_Core->GetClock().SetStepTime(bot->m_NextDecision + 1);
    bot->Think();
    for (u32 move : other->m_Moves)
        EXPECT_EQ(move, 0u);
}
