// The brawler played from the keyboard: a fight started with the input port
// over the scripted keyboard, keys pressed and released through the script,
// and what the hero and an enemy do then (turning, running, a sword blow,
// the reset key).
#include "GameVorkadelTestUtil.h"
#include "InputEngine/Source/InputKeyTable.h"
#include "InputEngine/Source/InputPortDx8.h"
#include "foundation/engine/MwEngineTable.h"
#include "game/modes/GameVorkadelCPInput.h"
#include "hms/HmsContact.h"
#include "hms/HmsItem.h"
#include "input/InputEngine.h"
#include "input/InputKeyNames.h"
#include "platform/InputDevicesScripted.h"
#include "scene/SceneLocation.h"
#include "system/SystemWindow.h"

#include <cmath>
#include <numbers>

namespace
{
CInputPort* MakeVorkadelInputTestPort(CSystemWindow* window)
{
    CInputPortDx8* port = new CInputPortDx8;
    port->Init(window);
    return port;
}

// A fight of the keyboard hero "Brennix" (player 0) and one enemy, in an
// application whose input port reads the scripted keyboard.
class VorkadelInput : public CVorkadelFixture
{
protected:
    VorkadelInput() : m_InstallScope(m_Script), m_Stage(new CGameVorkadelStage)
    {
        CInputEngine::SetPortMaker(&MakeVorkadelInputTestPort);
        m_Engines = new CMwEngineTable;
        m_Engines->AddEngine(CInputEngine::EngineId, new CInputEngine);
        m_Window = new CSystemWindow;
        m_Game->Init(m_Window.Get(), nullptr);
        m_Hero = NewVorkadelCharacter();
        *m_Hero->GetMwIdPtr() = MwId::CreateFromName("Brennix");
        m_Sector->AddMobil(m_Hero.Get(), VorkadelAt(0.f, 0.f, 0.f));
        m_Place = new CSceneLocation;
        m_Sector->AddObject(m_Place.Get(), VorkadelAt(20.f, 0.f, 20.f));
        m_Stage->SetScene(m_Scene.Get());
        m_Stage->SetEnnemi(NewVorkadelCharacter().Get());
        m_Stage->m_MaxEnnemis = 1;
        m_Game->SetStage(m_Stage.Get());
        m_Game->Start();
    }
    ~VorkadelInput() override
    {
        // The application goes before the window and the script its port
        // reads; the base fixture's own ending gets a bare one.
        m_Game->Exit();
        m_Game = new CGameVorkadel;
        m_Sector->RemoveObject(m_Place.Get());
        m_Engines->ShutdownAll();
        m_Engines = nullptr;
    }

    static u32 VorkadelKeyCode(const char* name)
    {
        const u32 code = InputKeyCodeOf(name);
        if (code == 0)
            ADD_FAILURE() << name;
        return code;
    }
    void Key(const char* name, bool down) { m_Script.Key(VorkadelKeyCode(name), down); }
    // Frames of 10 ms; with ground under the hero when asked (a contact
    // handed to it before each of its steps).
    void Run(u32 ms, bool grounded = false)
    {
        for (u32 t = 0; t < ms; t += 10)
        {
            if (grounded)
            {
                CHmsContact ground;
                ground.m_Normal = {0.f, 1.f, 0.f};
                ground.m_Accepted = 1;
                Hero()->OnContact(&ground);
            }
            Frame(10);
        }
    }
    CGameVorkadelPlayer* Player(u32 index) const
    {
        return static_cast<CGameVorkadelPlayer*>(m_Game->GetPlayer(index));
    }
    CGameVorkadelPlayer* Hero() const { return Player(0); }
    CGameVorkadelPlayer* Enemy() const
    {
        for (u32 i = 0; i < m_Game->GetPlayerCount(); ++i)
            if (Player(i)->m_Side == 1)
                return Player(i);
        return nullptr;
    }
    const GmIso4& At(CGameVorkadelPlayer* player) const { return *player->GetMobil()->GetLocation(m_Sector); }
    // The hero's heading: the angle of its facing from +z towards +x.
    f32 Heading() const
    {
        const GmVec3 f = At(Hero()).m_Rot.GetColumn(2);
        return std::atan2(f.x, f.z);
    }

    CPlatformInputScript m_Script;
    CPlatformInputScript::CInstallScope m_InstallScope;
    CMwNodRef<CMwEngineTable> m_Engines;
    CMwNodRef<CSystemWindow> m_Window;
    CMwNodRef<CGameVorkadelStage> m_Stage;
    CMwNodRef<CSceneToyCharacter> m_Hero;
    CMwNodRef<CSceneLocation> m_Place;
};

TEST_F(VorkadelInput, ArrowKeysTurnAndRunTheHero)
{
    ASSERT_EQ(m_Game->GetPlayerCount(), 2u);
    ASSERT_STREQ(Hero()->GetName().GetText(), "Brennix");
    ASSERT_TRUE(Hero()->GetControl()->IsKindOf(CGameVorkadelCPInput::ClassId));
    Run(100, true); // landed, standing
    EXPECT_EQ(Hero()->m_Airborne, 0u);

    // Up held: the hero runs along its facing, and stops when it is let go.
    const GmVec3 start = At(Hero()).m_Trans;
    Key("UP", true);
    Run(100, true);
    EXPECT_EQ(Hero()->m_Run, 1u);
    EXPECT_TRUE(Hero()->IsPlaying(CGameVorkadelPlayer::Anim_Run));
    GmVec3 v;
    Hero()->GetMobil()->GetItem()->GetLinearVelocity(v);
    EXPECT_NEAR(v.z, 3.453f, 0.01f); // the running speed (less the last step's damping)
    // At most 100 ms of running, less the step that chose the animation.
    const GmVec3 moved = At(Hero()).m_Trans - start;
    EXPECT_GT(moved.z, 0.2f);
    EXPECT_LE(moved.z, 0.3453f + 1e-3f);
    EXPECT_NEAR(moved.x, 0.f, 1e-4f);
    Key("UP", false);
    Run(50, true);
    EXPECT_EQ(Hero()->m_Run, 0u);
    Hero()->GetMobil()->GetItem()->GetLinearVelocity(v);
    EXPECT_NEAR(v.z, 0.f, 1e-4f);
    const f32 stopped = At(Hero()).m_Trans.z;
    Run(100, true);
    EXPECT_NEAR(At(Hero()).m_Trans.z, stopped, 1e-3f);

    // Left held half a second: 0.9 x pi radians a second to the left (+x
    // from +z); released, the heading stays.
    const f32 before = Heading();
    Key("LEFT", true);
    Run(500, true);
    Key("LEFT", false);
    Run(30, true);
    EXPECT_FLOAT_EQ(Hero()->m_Turn, 0.f);
    const f32 turned = Heading() - before;
    EXPECT_NEAR(turned, 0.9f * std::numbers::pi_v<f32> * 0.5f, 0.05f);
    Run(200, true);
    EXPECT_NEAR(Heading() - before, turned, 1e-4f);
    // Right turns back the other way.
    Key("RIGHT", true);
    Run(500, true);
    Key("RIGHT", false);
    Run(30, true);
    EXPECT_NEAR(Heading() - before, 0.f, 0.05f);
}

TEST_F(VorkadelInput, AttackKeyHitsTheEnemyAheadAndResetKeyRestarts)
{
    CGameVorkadelPlayer* enemy = Enemy();
    ASSERT_NE(enemy, nullptr);
    // The enemy 1.0 in front of the hero, facing away (its own blows miss).
    const GmIso4 hero = At(Hero());
    GmIso4 ahead = hero;
    ahead.m_Trans = hero.m_Trans + hero.m_Rot.GetColumn(2);
    enemy->GetMobil()->SetLocation(ahead, m_Sector);
    const f32 life = enemy->m_Life;
    ASSERT_GT(life, Hero()->m_Damage);
    CLogCapture log;
    Run(100, true);
    Key("NUMPAD0", true);
    Run(10, true);
    Key("NUMPAD0", false);
    Run(300, true);
    EXPECT_FLOAT_EQ(enemy->m_Life, life - Hero()->m_Damage);
    EXPECT_NE(log.Text().find("Ennemi0 gets hit by Brennix ("), std::string::npos) << log.Text();
    EXPECT_EQ(Hero()->m_Combo, 1u);

    // The reset key brings a fresh enemy with full life.
    Key("GRAVE", true);
    Run(20);
    Key("GRAVE", false);
    Run(20);
    ASSERT_EQ(m_Game->GetPlayerCount(), 2u);
    ASSERT_NE(Enemy(), nullptr);
    EXPECT_FLOAT_EQ(Enemy()->m_Life, m_Stage->m_FoeLife);
    EXPECT_STREQ(Hero()->GetName().GetText(), "Brennix");
}
} // namespace
