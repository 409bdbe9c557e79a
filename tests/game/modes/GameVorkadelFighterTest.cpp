// The brawler's fighters: the sword cone of Attack, the combo, blows kept
// while busy, turning, falling and landing, the fall into the void, hits
// and deaths, and the respawn of dead enemies.
#include "GameVorkadelTestUtil.h"
#include "hms/HmsContact.h"
#include "hms/HmsItem.h"
#include "scene/SceneLocation.h"

#include <numbers>

namespace
{
// Fixture for the fighter tests, with helpers that fake a ground contact and read which animation
// plays.
class VorkadelFighter : public CVorkadelFixture
{
protected:
    // A contact whose normal points up: the ground.
    void Ground(CGameVorkadelPlayer* player)
    {
        // A normal of (0, 1, 0) is straight up, the plainest ground case; the contact goes
        // straight to the fighter's OnContact, not through its character.
        CHmsContact contact;
        contact.m_Normal = {0.f, 1.f, 0.f};
        contact.m_Accepted = 1;
        player->OnContact(&contact);
    }
    // Returns the name of the lowest animation index that plays, or an empty string when none
    // does, so a failed comparison prints a readable name.
    std::string PlayingName(CGameVorkadelPlayer* player)
    {
        for (u32 i = 0; i < CGameVorkadelPlayer::Anim_Count; ++i)
            if (player->IsPlaying(i))
                return CGameVorkadelPlayer::AnimNames[i];
        return "";
    }
};

TEST_F(VorkadelFighter, AttackHitsEnemiesInTheConeOnly)
{
    // The hero stands at the origin facing +z; the enemies are on side 1, and Grumok shares the
    // hero's side 0.
    CGameVorkadelPlayer* hero = Fighter("Brennix", 0, VorkadelAt(0.f, 0.f, 0.f));
    CGameVorkadelPlayer* ahead = Fighter("Ennemi0", 1, VorkadelAt(0.f, 0.f, 1.f));
    CGameVorkadelPlayer* side = Fighter("Ennemi1", 1, VorkadelAt(1.f, 0.f, 0.f));
    // At (0.3, 0, 1.2) the distance is sqrt(0.09 + 1.44) = 1.237 and the cosine to +z is 1.2/1.237
    // = 0.97, inside both the cone and the range.
    CGameVorkadelPlayer* near = Fighter("Ennemi2", 1, VorkadelAt(0.3f, 0.f, 1.2f));
    CGameVorkadelPlayer* far = Fighter("Ennemi3", 1, VorkadelAt(0.f, 0.f, 1.6f));
    CGameVorkadelPlayer* friendAhead = Fighter("Grumok", 0, VorkadelAt(0.f, 0.f, 0.8f));
    CLogCapture log;
    // A blow of damage 2 takes each enemy it hits from 10 life to 8.
    m_Game->Attack(hero, 2.f);
    EXPECT_FLOAT_EQ(ahead->m_Life, 8.f);
    EXPECT_FLOAT_EQ(near->m_Life, 8.f);  // every enemy in the cone, not only the nearest
    EXPECT_FLOAT_EQ(side->m_Life, 10.f); // cosine 0 is not above 0.5
    EXPECT_FLOAT_EQ(far->m_Life, 10.f);  // beyond the range
    EXPECT_FLOAT_EQ(friendAhead->m_Life, 10.f);
    // The log line gives the damage, then the distance: 1 for the enemy straight ahead, 1.24 for
    // the offset one.
    EXPECT_NE(log.Text().find("Ennemi0 gets hit by Brennix (2, 1).\r\n"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("Ennemi2 gets hit by Brennix (2, 1.24).\r\n"), std::string::npos) << log.Text();
    EXPECT_EQ(ahead->GetPlayingIndex(), ahead->GetAnimIndex(CGameVorkadelPlayer::Anim_Hit));
}

// Attack walks every player of the game: a side 1 fighter with no mobil and a plain CGamePlayer
// must both be passed over, and the bare fighter keeps its 10 life.
TEST_F(VorkadelFighter, AttackSkipsPlayersWithoutMobil)
{
    CGameVorkadelPlayer* hero = Fighter("Brennix", 0, VorkadelAt(0.f, 0.f, 0.f));
    CMwNodRef<CGameVorkadelPlayer> bare(new CGameVorkadelPlayer);
    bare->m_Side = 1;
    m_Game->AddPlayer(bare.Get());
    m_Game->AddPlayer(CMwNodRef<CGamePlayer>(new CGamePlayer).Get());
    m_Game->Attack(hero, 2.f);
    EXPECT_FLOAT_EQ(bare->m_Life, 10.f);
}

TEST_F(VorkadelFighter, ComboGivesSlashUpOnTheThirdBlow)
{
    CGameVorkadelPlayer* hero = Fighter("Brennix", 0, VorkadelAt(0.f, 0.f, 0.f));
    CGameVorkadelPlayer* enemy = Fighter("Ennemi0", 1, VorkadelAt(0.f, 0.f, 1.f));
    // A high life keeps the enemy alive through five blows worth 2+2+8+2+2 = 16.
    enemy->m_Life = 1000.f;
    const char* expected[] = {"SlashRight", "SlashRight", "SlashUp", "SlashRight", "SlashRight"};
    // The third blow of a run does four times the base damage of 2.
    const f32 damages[] = {2.f, 2.f, 8.f, 2.f, 2.f};
    for (u32 blow = 0; blow < 5; ++blow)
    {
        hero->m_Attack = 1;
        // The request arrives while the previous blow is still busy: it is
        // taken as soon as the fighter is free.
        StepFor(hero, 10);
        while (hero->m_Attack)
            StepFor(hero, 10);
        EXPECT_EQ(PlayingName(hero), expected[blow]) << blow;
        EXPECT_FLOAT_EQ(hero->m_BlowDamage, damages[blow]) << blow;
        // The blow lands 200 ms after it starts; m_BlowTime is then cleared, which the loop below
        // waits for.
        EXPECT_EQ(hero->m_BlowTime, GameTime() + 200) << blow;
        const f32 before = enemy->m_Life;
        while (hero->m_BlowTime != 0)
            StepFor(hero, 10);
        EXPECT_FLOAT_EQ(before - enemy->m_Life, damages[blow]) << blow;
        enemy->m_BusyUntil = 0;
    }
    // One free step without a request starts a new run.
    while (GameTime() <= hero->m_BusyUntil)
        StepFor(hero, 10);
    StepFor(hero, 10);
    EXPECT_EQ(hero->m_Combo, 0u);
    hero->m_Attack = 1;
    StepFor(hero, 10);
    EXPECT_EQ(PlayingName(hero), "SlashRight");
    EXPECT_EQ(hero->m_Combo, 1u);
}

TEST_F(VorkadelFighter, AttackRequestWhileBusyIsKept)
{
    CGameVorkadelPlayer* hero = Fighter("Brennix", 0, VorkadelAt(0.f, 0.f, 0.f));
    Frame(10);
    // Busy for 100 ms from now: the request made at once is held in m_Attack, not dropped.
    hero->m_BusyUntil = GameTime() + 100;
    hero->m_Attack = 1;
    StepFor(hero, 50);
    EXPECT_EQ(hero->m_Attack, 1u);
    EXPECT_EQ(hero->m_Combo, 0u);
    // 50 + 60 = 110 ms passes the busy time, so the held request is taken: m_Attack clears and the
    // combo counts 1.
    StepFor(hero, 60);
    EXPECT_EQ(hero->m_Attack, 0u);
    EXPECT_EQ(hero->m_Combo, 1u);
}

// With m_CanAttack at 0 a request schedules no blow and adds nothing to the combo.
TEST_F(VorkadelFighter, AlliesNeverStrike)
{
    CGameVorkadelPlayer* ally = Fighter("Grumok", 0, VorkadelAt(0.f, 0.f, 0.f));
    ally->m_CanAttack = 0;
    ally->m_Attack = 1;
    StepFor(ally, 10);
    EXPECT_EQ(ally->m_BlowTime, 0u);
    EXPECT_EQ(ally->m_Combo, 0u);
}

// Turn 1 for 100 frames of 10 ms is one second, half a circle at pi radians a second, so the
// facing goes from +z to -z.
TEST_F(VorkadelFighter, TurnOneTurnsPiRadiansPerSecond)
{
    CGameVorkadelPlayer* hero = Fighter("Brennix", 0, VorkadelAt(0.f, 0.f, 0.f), true);
    hero->m_Turn = 1.f;
    for (u32 i = 0; i < 100; ++i)
        Frame(10);
    const GmVec3 f = hero->GetMobil()->GetLocation(m_Sector)->m_Rot.GetColumn(2);
    EXPECT_NEAR(f.x, 0.f, 0.05f);
    EXPECT_NEAR(f.z, -1.f, 0.05f);
}

TEST_F(VorkadelFighter, FallsAfterTheDelayAndLandsLater)
{
    CGameVorkadelPlayer* hero = Fighter("Brennix", 0, VorkadelAt(0.f, 0.f, 0.f));
    Ground(hero);
    StepFor(hero, 10); // airborne after Setup: no landing within 50 ms of the last jump (time 0)
    EXPECT_EQ(hero->m_Airborne, 1u);
    Ground(hero);
    // 60 ms after the last jump at time 0 a ground contact lands the fighter, and m_GroundTime
    // records that moment.
    StepFor(hero, 60);
    EXPECT_EQ(hero->m_Airborne, 0u);
    const u32 landed = hero->m_GroundTime;
    // With no new contact the fighter stays grounded as long as each step ends at most 500 ms
    // after landing.
    while (GameTime() + 10 <= landed + 500)
    {
        StepFor(hero, 10);
        EXPECT_EQ(hero->m_Airborne, 0u) << GameTime() - landed;
    }
    // The first step past 500 ms with no ground makes it airborne again, and that fall is recorded
    // as a jump at the current time.
    StepFor(hero, 10);
    EXPECT_EQ(hero->m_Airborne, 1u);
    const u32 fell = hero->m_JumpTime;
    EXPECT_EQ(fell, GameTime());
    // A ground contact within 50 ms does not land it; one after does.
    Ground(hero);
    StepFor(hero, 50);
    EXPECT_EQ(hero->m_Airborne, 1u);
    Ground(hero);
    // 10 ms more makes 60 ms since the fall, so this contact lands it.
    StepFor(hero, 10);
    EXPECT_EQ(hero->m_Airborne, 0u);
    EXPECT_EQ(hero->m_GroundTime, GameTime());
}

// Run wins over Walk: run and walk together give the run speed 3.453, walk alone 1.7, walk back
// -1.5, nothing 0; the velocity is read along z, the facing.
TEST_F(VorkadelFighter, GroundSpeedFollowsTheAnimation)
{
    CGameVorkadelPlayer* hero = Fighter("Brennix", 0, VorkadelAt(0.f, 0.f, 0.f));
    Ground(hero);
    StepFor(hero, 60);
    struct SCase
    {
        u32 run, walk, back;
        f32 speed;
    };
    for (const SCase& c :
         {SCase{1, 1, 0, 3.453f}, SCase{0, 1, 0, 1.7f}, SCase{0, 0, 1, -1.5f}, SCase{0, 0, 0, 0.f}})
    {
        hero->m_Run = c.run;
        hero->m_Walk = c.walk;
        hero->m_WalkBack = c.back;
        StepFor(hero, 10); // chooses the animation
        // A fresh ground contact before the pushing step, so the speed is measured with the
        // fighter on the ground.
        Ground(hero);
        StepFor(hero, 10); // pushes along it
        GmVec3 v;
        hero->GetMobil()->GetItem()->GetLinearVelocity(v);
        EXPECT_NEAR(v.z, c.speed, 1e-4f) << c.run << c.walk << c.back;
    }
}

// A contact whose normal has y of 0.4 does not ground the fighter and stays accepted; a unit
// normal with y of 0.6 grounds it and has m_Accepted cleared.
TEST_F(VorkadelFighter, ContactCountsAsGroundAboveTheLimit)
{
    CGameVorkadelPlayer* hero = Fighter("Brennix", 0, VorkadelAt(0.f, 0.f, 0.f));
    CHmsContact wall;
    wall.m_Normal = {1.f, 0.4f, 0.f};
    wall.m_Accepted = 1;
    hero->OnContact(&wall);
    EXPECT_EQ(hero->m_Grounded, 0u);
    EXPECT_EQ(wall.m_Accepted, 1u);
    CHmsContact ground;
    ground.m_Normal = {0.f, 0.6f, 0.8f};
    ground.m_Accepted = 1;
    static_cast<CSceneToyCharacter*>(hero->GetMobil())->OnContact(&ground); // through the listener
    EXPECT_EQ(hero->m_Grounded, 1u);
    EXPECT_EQ(ground.m_Accepted, 0u);
}

TEST_F(VorkadelFighter, FallingIntoTheVoidKillsOnce)
{
    // Placed at y = -30, far below the stage, it dies on its first step; the second step checks
    // that the death is not repeated.
    CGameVorkadelPlayer* hero = Fighter("Brennix", 0, VorkadelAt(0.f, -30.f, 0.f));
    CLogCapture log;
    StepFor(hero, 10);
    StepFor(hero, 10);
    EXPECT_FLOAT_EQ(hero->m_Life, -1.f);
    const std::string text = log.Text();
    const std::string line = "Brennix dies. (fallen in void)\r\n";
    ASSERT_NE(text.find(line), std::string::npos) << text;
    // A second search from just after the first match finds nothing, so the death line was logged
    // once.
    EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos);
}

TEST_F(VorkadelFighter, TakeHitThenDeath)
{
    CGameVorkadelPlayer* enemy = Fighter("Ennemi0", 1, VorkadelAt(0.f, 0.f, 0.f));
    Frame(10);
    enemy->m_BlowTime = GameTime() + 100;
    CLogCapture log;
    // A hit of 4 takes life from 10 to 6, plays Hit and makes the fighter busy for 750 ms.
    enemy->TakeHit(4.f);
    EXPECT_FLOAT_EQ(enemy->m_Life, 6.f);
    EXPECT_EQ(enemy->m_BlowTime, 0u); // the pending blow is cancelled
    EXPECT_EQ(enemy->m_BusyUntil, GameTime() + 750);
    EXPECT_EQ(PlayingName(enemy), "Hit");
    // A further 6 brings life to 0, which is death: busy for 2500 ms, Death plays and the death
    // line is logged.
    enemy->TakeHit(6.f);
    EXPECT_EQ(enemy->m_BusyUntil, GameTime() + 2500);
    EXPECT_EQ(PlayingName(enemy), "Death");
    EXPECT_NE(log.Text().find("Ennemi0 dies.\r\n"), std::string::npos);
    enemy->TakeHit(6.f); // nothing once dead
    EXPECT_FLOAT_EQ(enemy->m_Life, 0.f);
}

// Animation indices come from the character's animation names; a missing Walk takes Run's index, a
// missing Run takes Walk's, and any other missing kind stays -1.
TEST_F(VorkadelFighter, SetupFindsTheMoveAnimations)
{
    // Walk and Run stand in for each other.
    CMwNodRef<CSceneToyCharacter> runOnly = NewVorkadelCharacter({"Idle", "Run"});
    CGameVorkadelPlayer* a = Place(runOnly.Get(), "Grumok", 0, VorkadelAt(0.f, 0.f, 0.f));
    EXPECT_EQ(a->GetAnimIndex(CGameVorkadelPlayer::Anim_Run), 1);
    EXPECT_EQ(a->GetAnimIndex(CGameVorkadelPlayer::Anim_Walk), 1);
    EXPECT_EQ(a->GetAnimIndex(CGameVorkadelPlayer::Anim_Hit), -1);
    a->TakeHit(1.f); // no Hit animation: nothing plays, nothing breaks
    CMwNodRef<CSceneToyCharacter> walkOnly = NewVorkadelCharacter({"Walk"});
    CGameVorkadelPlayer* b = Place(walkOnly.Get(), "Grumok", 0, VorkadelAt(3.f, 0.f, 0.f));
    EXPECT_EQ(b->GetAnimIndex(CGameVorkadelPlayer::Anim_Run), 0);
    // Without any manager: no group, every index -1.
    CMwNodRef<CSceneToyCharacter> bare(new CSceneToyCharacter);
    CGameVorkadelPlayer* c = Place(bare.Get(), "Ennemi5", 1, VorkadelAt(6.f, 0.f, 0.f));
    EXPECT_EQ(c->GetMoveGroup(), nullptr);
    for (u32 i = 0; i < CGameVorkadelPlayer::Anim_Count; ++i)
        EXPECT_EQ(c->GetAnimIndex(i), -1);
    // With every index at -1, an attack step and a lethal hit run with no animation to play.
    c->m_Attack = 1;
    StepFor(c, 10);
    c->TakeHit(20.f);
    // Setup hands the contacts to the fighter; StopStep takes them back.
    auto* character = static_cast<CSceneToyCharacter*>(a->GetMobil());
    EXPECT_EQ(character->m_ContactListener, a);
    // Setup also puts the character's item in collision group 3.
    EXPECT_EQ(character->GetItem()->GetCollisionGroup(), 3u);
    a->StopStep();
    EXPECT_EQ(character->m_ContactListener, nullptr);
    EXPECT_FALSE(a->GetStepCommand()->IsInstalled());
}

// A fighter set up on a character and then released must clear the character's contact listener,
// so later contacts and frames reach no listener.
TEST_F(VorkadelFighter, ReleasedFighterLeavesTheCharacter)
{
    CMwNodRef<CSceneToyCharacter> character = NewVorkadelCharacter();
    {
        CMwNodRef<CGameVorkadelPlayer> player(new CGameVorkadelPlayer);
        MwStoreRef(player->m_Mobil, static_cast<CSceneMobil*>(character.Get()));
        player->Setup(m_Game.Get());
        EXPECT_EQ(character->m_ContactListener, player.Get());
    }
    EXPECT_EQ(character->m_ContactListener, nullptr);
    CHmsContact contact;
    contact.m_Normal = {0.f, 1.f, 0.f};
    character->OnContact(&contact); // reaches no freed player
    Frame(20);
}

// A dead enemy respawns at the stage's location with the stage's foe life once its death busy time
// of 2500 ms has run out.
TEST_F(VorkadelFighter, DeadEnemyRespawnsAfterItsBusyTime)
{
    CMwNodRef<CGameVorkadelStage> stage(new CGameVorkadelStage);
    stage->SetScene(m_Scene.Get());
    m_Game->SetStage(stage.Get());
    stage->m_FoeLife = 7.f;
    CMwNodRef<CSceneLocation> place(new CSceneLocation);
    m_Sector->AddObject(place.Get(), VorkadelAt(20.f, 0.f, 30.f));
    CGameVorkadelPlayer* enemy = Fighter("Ennemi0", 1, VorkadelAt(0.f, 0.f, 0.f));
    Frame(10);
    enemy->TakeHit(100.f);
    const u32 died = GameTime();
    // Through the whole 2500 ms after death the enemy stays dead on every display step.
    while (GameTime() < died + 2500)
    {
        Frame(10);
        m_Game->DisplayStep();
        ASSERT_LE(enemy->m_Life, 0.f) << GameTime() - died;
    }
    Frame(10);
    // The first display step past that time respawns it with m_FoeLife, 7.
    m_Game->DisplayStep();
    EXPECT_FLOAT_EQ(enemy->m_Life, 7.f);
    // The location index and the spread of the seeded generator.
    CMwRandom expected;
    expected.Seed(1234);
    expected.Next();
    const f32 r1 = static_cast<f32>(expected.Next());
    const f32 r2 = static_cast<f32>(expected.Next());
    const GmVec3 at = enemy->GetMobil()->GetLocation(m_Sector)->m_Trans;
    EXPECT_NEAR(at.x, 20.f + r2 / 32767.f * 4.f - 2.f, 1e-3f);
    EXPECT_NEAR(at.z, 30.f + r1 / 32767.f * 4.f - 2.f, 1e-3f);
    m_Game->SetStage(nullptr);
    m_Sector->RemoveObject(place.Get());
}

// This stage is never handed to the game and has no location to use, so Respawn of a dead enemy
// changes neither its life nor its place; a null player is accepted too.
TEST_F(VorkadelFighter, RespawnWithoutLocationDoesNothing)
{
    CMwNodRef<CGameVorkadelStage> stage(new CGameVorkadelStage);
    stage->SetScene(m_Scene.Get());
    CGameVorkadelPlayer* enemy = Fighter("Ennemi0", 1, VorkadelAt(1.f, 0.f, 2.f));
    enemy->m_Life = 0.f;
    stage->Respawn(enemy);
    stage->Respawn(nullptr);
    EXPECT_FLOAT_EQ(enemy->m_Life, 0.f);
    EXPECT_FLOAT_EQ(enemy->GetMobil()->GetLocation(m_Sector)->m_Trans.z, 2.f);
}
} // namespace
