// The trick step of the second racing mode: jumps measured and scored,
// crashes and falls put back, wheelies timed, points and gold pans counted
// onto the HUD with their icons, texts and fans, and the floating text of
// the trick messages.
#include "GalevinTestUtil.h"
#include "audio/AudioPort.h"
#include "audio/AudioTestSound.h"
#include "game/GameRecording.h"
#include "game/modes/SceneToyFloatingText.h"
#include "hms/HmsItem.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

namespace
{
constexpr f32 GalevinPi = std::numbers::pi_v<f32>;

// The rotation about the axis (0 x, 1 y, 2 z) by the angle.
GmMat3 GalevinAxisRotation(u32 axis, f32 angle)
{
    const f32 c = std::cos(angle);
    const f32 s = std::sin(angle);
    if (axis == 0)
        return GmMat3{{1.f, 0.f, 0.f, 0.f, c, -s, 0.f, s, c}};
    if (axis == 1)
        return GmMat3{{c, 0.f, s, 0.f, 1.f, 0.f, -s, 0.f, c}};
    return GmMat3{{c, -s, 0.f, s, c, 0.f, 0.f, 0.f, 1.f}};
}

GmMat3 GalevinMul(const GmMat3& a, const GmMat3& b)
{
    GmMat3 out{};
    for (u32 i = 0; i < 3; ++i)
        for (u32 j = 0; j < 3; ++j)
            for (u32 k = 0; k < 3; ++k)
                out.m[3 * i + j] += a.m[3 * i + k] * b.m[3 * k + j];
    return out;
}

// A pilot state as a take-off from the identity leaves it.
CGalevinPilotState GalevinTakenOff()
{
    CGalevinPilotState state;
    state.m_Airborne = 1;
    state.m_ReferenceForward = {0.f, 0.f, 1.f};
    state.m_ReferenceUp = {0.f, 1.f, 0.f};
    state.m_ReferenceSide = {1.f, 0.f, 0.f};
    return state;
}

// The state turned about the axis by steps of 5 degrees up to the angle.
void GalevinTurn(CGalevinPilotState& state, u32 axis, f32 degrees)
{
    const f32 sign = degrees < 0.f ? -1.f : 1.f;
    for (f32 a = 5.f; a <= std::fabs(degrees) + 0.01f; a += 5.f)
    {
        const GmMat3 r = GalevinAxisRotation(axis, sign * a * GalevinPi / 180.f);
        CGalevin::CountRotation(state, r.GetColumn(1), r.GetColumn(2));
    }
}

std::string GalevinTreeText(CSceneMobil* mobil)
{
    CPlugTree* tree = mobil ? mobil->GetTree() : nullptr;
    return tree ? std::to_string(tree->GetChildCount()) : "-";
}
} // namespace

using GalevinTricks = CGalevinFixture;

// (spins, flips, spin quarters, flip direction) -> message kind and points.
TEST_F(GalevinTricks, ScoringTable)
{
    struct SCase
    {
        u32 m_Spins, m_Flips, m_Quarters;
        s32 m_FlipDirection;
        u32 m_Kind, m_Points;
    };
    const SCase cases[] = {
        {1, 0, 1, -1, 9, 10}, {3, 0, 0, -1, 12, 30}, {0, 1, 0, 0, 13, 5},   {0, 1, 0, 1, 15, 5},
        {0, 0, 0, -1, 0, 0},  {0, 0, 3, -1, 0, 0},   {0, 0, 2, -1, 7, 5},   {0, 2, 0, 1, 16, 10},
        {0, 2, 0, 0, 14, 10}, {0, 3, 0, 1, 15, 15},  {0, 1, 1, 1, 17, 10},  {0, 1, 2, 0, 18, 10},
        {1, 0, 0, -1, 8, 5},  {1, 1, 0, 1, 19, 10},  {1, 1, 0, 0, 24, 10},  {1, 1, 1, 1, 20, 15},
        {1, 2, 2, 0, 25, 20}, {2, 0, 0, -1, 10, 10}, {2, 0, 1, -1, 11, 15}, {2, 1, 0, 1, 21, 15},
        {2, 1, 0, 0, 26, 15}, {2, 1, 2, 1, 22, 20},  {2, 1, 1, 0, 27, 20},  {3, 1, 0, 1, 23, 20},
        {3, 1, 3, 0, 28, 20}, {4, 0, 2, -1, 12, 30},
    };
    for (const SCase& c : cases)
    {
        CGalevinPilotState state;
        state.m_Spins = c.m_Spins;
        state.m_Flips = c.m_Flips;
        state.m_SpinQuarters = c.m_Quarters;
        state.m_FlipDirection = c.m_FlipDirection;
        u32 kind = 99;
        EXPECT_EQ(CGalevin::ScoreJump(state, &kind), c.m_Points)
            << c.m_Spins << " " << c.m_Flips << " " << c.m_Quarters << " " << c.m_FlipDirection;
        EXPECT_EQ(kind, c.m_Kind) << c.m_Spins << " " << c.m_Flips << " " << c.m_Quarters << " "
                                  << c.m_FlipDirection;
    }
}

// The 26 messages byte for byte, line breaks and leading blanks included.
TEST_F(GalevinTricks, TrickTexts)
{
    const char* const texts[] = {"Great!\n  180",
                                 "Hyper!\n  360",
                                 "Woohoo!\n  540",
                                 "You Did It!\n   720",
                                 "How Did You\n Done That!\n   900",
                                 "Oh My God!\n  1080",
                                 "Swing Baby!\n     Flip",
                                 "Swing Baby!\nDouble Flip",
                                 " Yoohoo!\nBack Flip",
                                 "      Yoohoo!\nDouble Back Flip",
                                 "Cab Back Flip",
                                 "Cab Flip",
                                 "Rodeo 360",
                                 "Rodeo 540",
                                 "Rodeo 720",
                                 "Rodeo 900",
                                 "Rodeo 1080",
                                 "Free Style 360",
                                 "Free Style 540",
                                 "Free Style 720",
                                 "Free Style 900",
                                 "Free Style 1080",
                                 "Tail Wheeling",
                                 "Nose Wheeling",
                                 "Left Wheeling",
                                 "Right Wheeling"};
    for (u32 i = 0; i < 26; ++i)
    {
        ASSERT_NE(CGalevin::GetTrickText(7 + i), nullptr) << 7 + i;
        EXPECT_EQ(std::string(CGalevin::GetTrickText(7 + i)), texts[i]) << 7 + i;
    }
    EXPECT_EQ(CGalevin::GetTrickText(6), nullptr);
    EXPECT_EQ(CGalevin::GetTrickText(33), nullptr);
}

// Quarters by 84 degrees: a spin counted at its third quarter, the counter
// back to 0 at the fourth and 1 at the fifth; flips the same, the
// direction telling a front flip (0) from a back flip (1).
TEST_F(GalevinTricks, RotationCountsQuarters)
{
    const u32 expectedAt[][2] = {{90, 1}, {180, 2}, {270, 3}, {360, 0}, {450, 1}};
    CGalevinPilotState spin = GalevinTakenOff();
    for (const auto& [degrees, quarters] : expectedAt)
    {
        CGalevinPilotState probe = GalevinTakenOff();
        GalevinTurn(probe, 1, static_cast<f32>(degrees));
        EXPECT_EQ(probe.m_SpinQuarters, quarters) << degrees;
        EXPECT_EQ(probe.m_Spins, degrees >= 270 ? 1u : 0u) << degrees;
        EXPECT_EQ(probe.m_Flips, 0u) << degrees;
        EXPECT_EQ(probe.m_SpinDirectionChanged, 0u);
        spin = probe;
    }
    u32 kind = 0;
    EXPECT_EQ(CGalevin::ScoreJump(spin, &kind), 10u);
    EXPECT_EQ(kind, 9u);
    // The other way round turns the other direction.
    CGalevinPilotState other = GalevinTakenOff();
    GalevinTurn(other, 1, -180.f);
    EXPECT_EQ(other.m_SpinQuarters, 2u);
    EXPECT_NE(other.m_SpinDirection, spin.m_SpinDirection);

    // Nose down is a front flip, nose up a back flip; neither counts a spin.
    CGalevinPilotState front = GalevinTakenOff();
    GalevinTurn(front, 0, 360.f);
    EXPECT_EQ(front.m_Flips, 1u);
    EXPECT_EQ(front.m_FlipQuarters, 0u);
    EXPECT_EQ(front.m_FlipDirection, 0);
    EXPECT_EQ(front.m_Spins + front.m_SpinQuarters, 0u);
    EXPECT_EQ(CGalevin::ScoreJump(front, &kind), 5u);
    EXPECT_EQ(std::string(CGalevin::GetTrickText(kind)), "Swing Baby!\n     Flip");
    CGalevinPilotState back = GalevinTakenOff();
    GalevinTurn(back, 0, -360.f);
    EXPECT_EQ(back.m_Flips, 1u);
    EXPECT_EQ(back.m_FlipDirection, 1);
    EXPECT_EQ(CGalevin::ScoreJump(back, &kind), 5u);
    EXPECT_EQ(std::string(CGalevin::GetTrickText(kind)), " Yoohoo!\nBack Flip");
}

// A whole jump through the step: take-off words, five quarters of spin in
// the air, landing upright: the message on the HUD and ten points pending.
TEST_F(GalevinTricks, JumpScoredAtLanding)
{
    GiveHudMedia();
    const GmIso4 start = SceneAt(0.f, 2.f, 0.f);
    AddPilot(true, true, &start);
    CSceneToySandYacht* yacht = Yacht(0);
    SetWheels(0, true, true, true);
    m_Game->StepTricksPlayer(0);
    EXPECT_EQ(State(0).m_Airborne, 0u);
    SetWheels(0, false, false, false);
    m_Game->StepTricksPlayer(0);
    ASSERT_EQ(State(0).m_Airborne, 1u);
    EXPECT_EQ(State(0).m_TakeOffForward, (GmVec3{0.f, 0.f, 1.f}));
    EXPECT_EQ(State(0).m_SpinDirection, CGalevinPilotState::NoDirection);
    EXPECT_EQ(State(0).m_WheelieStart, CGalevinPilotState::NoTime);
    for (f32 a = 5.f; a <= 450.f; a += 5.f)
    {
        GmIso4 at = start;
        at.m_Rot = GalevinAxisRotation(1, a * GalevinPi / 180.f);
        yacht->SetLocation(at);
        m_Game->StepTricksPlayer(0);
    }
    EXPECT_EQ(State(0).m_Spins, 1u);
    EXPECT_EQ(State(0).m_SpinQuarters, 1u);
    SetWheels(0, true, true, true);
    m_Game->StepTricksPlayer(0);
    EXPECT_EQ(State(0).m_Airborne, 0u);
    EXPECT_EQ(State(0).m_PendingPoints, 10u);
    CSceneToy* text = m_Game->GetTrickText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetScene(), Hud(0));
    EXPECT_EQ(GalevinTreeText(text), std::to_string(std::string("Woohoo!\n  540").size()));
    EXPECT_EQ(text->GetLocation()->m_Trans, (GmVec3{0.4f, -0.2f, 0.f}));
    EXPECT_EQ(text->GetLifeTime(), 3000u);
    auto* floating = static_cast<CSceneToyFloatingText*>(text);
    ASSERT_NE(floating->GetAnimationCommand(), nullptr);
    EXPECT_TRUE(floating->GetAnimationCommand()->IsInstalled());

    // A jump with no rotation: nothing shown, nothing scored.
    SetWheels(0, false, false, false);
    yacht->SetLocation(start);
    m_Game->StepTricksPlayer(0);
    SetWheels(0, true, false, true);
    m_Game->StepTricksPlayer(0);
    EXPECT_EQ(State(0).m_PendingPoints, 10u);
    EXPECT_EQ(m_Game->GetTrickText(), text);
}

// Landing upside down: back 4.0 above the landing point, facing the way it
// took off, air control locked, no score; the first touch unlocks it.
TEST_F(GalevinTricks, LandingUpsideDownRespawns)
{
    GiveHudMedia();
    GmIso4 start = SceneAt(10.f, 2.f, -5.f);
    start.m_Rot = GalevinAxisRotation(1, GalevinPi / 2.f); // facing +x
    AddPilot(true, true, &start);
    CSceneToySandYacht* yacht = Yacht(0);
    SetWheels(0, false, false, false);
    m_Game->StepTricksPlayer(0);
    ASSERT_EQ(State(0).m_Airborne, 1u);
    for (f32 a = 5.f; a <= 180.f; a += 5.f)
    {
        GmIso4 at = start;
        at.m_Rot = GalevinMul(GalevinAxisRotation(0, a * GalevinPi / 180.f), start.m_Rot);
        at.m_Trans = {12.f, 1.f, -5.f};
        yacht->SetLocation(at);
        m_Game->StepTricksPlayer(0);
    }
    SetWheels(0, true, false, false);
    m_Game->StepTricksPlayer(0);
    const GmIso4* at = yacht->GetLocation();
    EXPECT_NEAR(at->m_Trans.x, 12.f, 1e-5f);
    EXPECT_NEAR(at->m_Trans.y, 5.f, 1e-5f);
    EXPECT_NEAR(at->m_Trans.z, -5.f, 1e-5f);
    const GmVec3 forward = at->m_Rot.GetColumn(2);
    EXPECT_NEAR(forward.x, 1.f, 1e-5f);
    EXPECT_NEAR(forward.y, 0.f, 1e-5f);
    EXPECT_NEAR(at->m_Rot.GetColumn(1).y, 1.f, 1e-5f);
    EXPECT_EQ(State(0).m_Airborne, 0u);
    EXPECT_EQ(State(0).m_Recovering, 1u);
    EXPECT_EQ(yacht->m_IsAirControlLocked, 1u);
    EXPECT_EQ(State(0).m_PendingPoints, 0u);
    EXPECT_EQ(m_Game->GetTrickText(), nullptr);
    // In the air again while recovering: no take-off; the first touch ends it.
    SetWheels(0, false, false, false);
    m_Game->StepTricksPlayer(0);
    EXPECT_EQ(State(0).m_Airborne, 0u);
    SetWheels(0, false, true, false);
    m_Game->StepTricksPlayer(0);
    EXPECT_EQ(State(0).m_Recovering, 0u);
    EXPECT_EQ(yacht->m_IsAirControlLocked, 0u);
}

// The other crashes and the fall-out: a landing on ground kind 15, the mast
// touching with the yacht on its side, and a yacht below the sea level
// base less 3.0, put back on its start place (here the identity).
TEST_F(GalevinTricks, CrashesAndFallOut)
{
    const GmIso4 start = SceneAt(0.f, 2.f, 0.f);
    AddPilot(true, true, &start);
    CSceneToySandYacht* yacht = Yacht(0);
    SetWheels(0, false, false, false);
    m_Game->StepTricksPlayer(0);
    yacht->GetWheel(1).m_IsContact = 1;
    yacht->GetWheel(1).m_ContactMaterial = 0x030F; // ground kind 15
    m_Game->StepTricksPlayer(0);
    EXPECT_NEAR(yacht->GetLocation()->m_Trans.y, 6.f, 1e-5f);
    EXPECT_EQ(State(0).m_Recovering, 1u);

    State(0).m_Recovering = 0;
    SetWheels(0, false, false, false);
    GmIso4 side = start;
    side.m_Rot = GalevinAxisRotation(2, GalevinPi / 2.f); // on its side
    yacht->SetLocation(start);
    m_Game->StepTricksPlayer(0);
    ASSERT_EQ(State(0).m_Airborne, 1u);
    yacht->SetLocation(side);
    m_Game->StepTricksPlayer(0);
    EXPECT_EQ(State(0).m_Airborne, 1u); // on its side without the mast touching: flying
    yacht->m_IsMastTouched = 1;
    m_Game->StepTricksPlayer(0);
    EXPECT_EQ(State(0).m_Airborne, 0u);
    EXPECT_NEAR(yacht->GetLocation()->m_Trans.y, 6.f, 1e-5f);

    yacht->m_IsMastTouched = 0;
    State(0).m_Airborne = 1;
    yacht->SetLocation(SceneAt(3.f, -3.3f, 4.f)); // below -0.2 - 3.0
    AddPilot(false, true);                        // the whole step passes over a player without a yacht
    m_Game->StepTricks();
    EXPECT_EQ(yacht->GetLocation()->m_Trans, (GmVec3{0.f, 0.f, 0.f}));
    EXPECT_EQ(State(0).m_Airborne, 0u);
    EXPECT_EQ(State(0).m_Recovering, 1u);
    EXPECT_EQ(yacht->m_IsAirControlLocked, 1u);
    yacht->SetLocation(SceneAt(3.f, -3.1f, 4.f)); // above it
    State(0).m_Recovering = 0;
    SetWheels(0, true, true, true);
    m_Game->StepTricksPlayer(0);
    EXPECT_NEAR(yacht->GetLocation()->m_Trans.y, -3.1f, 1e-5f);
}

// Wheelies: which wheels, how long, the message and the points; a second
// wheelie starts only after the first ended.
TEST_F(GalevinTricks, WheelieTable)
{
    GiveHudMedia();
    struct SCase
    {
        bool m_Front, m_Left, m_Right;
        u32 m_Ms;
        u32 m_Kind;
        u32 m_Points;
        const char* m_Message;
    };
    const SCase cases[] = {
        {false, true, true, 1800, 0, 20, "Tail Wheeling"}, {false, true, false, 700, 0, 0, nullptr},
        {true, false, false, 900, 1, 10, "Nose Wheeling"}, {true, true, false, 900, 2, 10, "Left Wheeling"},
        {true, false, true, 660, 3, 2, "Right Wheeling"},  {true, false, true, 620, 3, 0, "Right Wheeling"},
    };
    AddPilot(true, true);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Ms);
        State(0).m_PendingPoints = 0;
        SetWheels(0, c.m_Front, c.m_Left, c.m_Right);
        m_Game->StepWheelie(0);
        const u32 started = State(0).m_WheelieStart;
        ASSERT_EQ(started, GameTime());
        EXPECT_EQ(State(0).m_WheelieKind, c.m_Kind);
        CSceneToy* before = m_Game->GetTrickText();
        while (GameTime() < started + c.m_Ms)
        {
            Frame(20);
            m_Game->StepWheelie(0);
            ASSERT_EQ(State(0).m_WheelieStart, started);
        }
        ASSERT_EQ(GameTime(), started + c.m_Ms);
        SetWheels(0, true, true, true);
        m_Game->StepWheelie(0);
        EXPECT_EQ(State(0).m_WheelieStart, CGalevinPilotState::NoTime);
        EXPECT_EQ(State(0).m_PendingPoints, c.m_Points);
        if (c.m_Message)
        {
            ASSERT_NE(m_Game->GetTrickText(), before);
            EXPECT_EQ(GalevinTreeText(m_Game->GetTrickText()), std::to_string(std::strlen(c.m_Message)));
        }
        else
            EXPECT_EQ(m_Game->GetTrickText(), before);
        m_Game->StepWheelie(0); // all wheels down: none starts
        EXPECT_EQ(State(0).m_WheelieStart, CGalevinPilotState::NoTime);
    }
}

// Five pending points are shown one per 100 ms; the heart icon and the
// points text are made once and refreshed, at their places, and stay.
TEST_F(GalevinTricks, FivePointsOverHalfASecond)
{
    GiveHudMedia();
    AddPilot(false, true);
    Frame(200);
    m_Game->AddPoints(5, 0);
    const u32 start = GameTime();
    u32 shown = 0;
    while (State(0).m_PendingPoints != 0)
    {
        Frame(10);
        ASSERT_LE(State(0).m_LevelPoints, (GameTime() - start) / 100 + 1);
        shown = State(0).m_LevelPoints;
        ASSERT_LT(GameTime(), start + 700);
    }
    EXPECT_EQ(shown, 5u);
    EXPECT_GE(GameTime(), start + 400);
    ASSERT_NE(State(0).m_HeartIcon, nullptr);
    ASSERT_NE(State(0).m_PointsText, nullptr);
    EXPECT_EQ(Hud(0)->GetMobilCount(), 2u);
    EXPECT_EQ(State(0).m_HeartIcon->GetLocation()->m_Trans, (GmVec3{-0.75f, 0.8f, 0.f}));
    EXPECT_EQ(State(0).m_PointsText->GetLocation()->m_Trans, (GmVec3{-0.4f, 0.71f, 0.f}));
    EXPECT_EQ(State(0).m_HeartIcon->GetItem()->GetSolid()->GetModel(),
              m_Game->GetHudSolid(CGalevin::HudSolid_Heart));
    // The counts stay on the HUD for the whole race.
    EXPECT_EQ(State(0).m_HeartIcon->GetLifeTime(), 0u);
    EXPECT_EQ(State(0).m_PointsText->GetLifeTime(), 0u);
    Frame(10);
    EXPECT_FALSE(m_Game->GetPointsCommand()->IsInstalled());

    m_Game->AddGoldPans(3, 0);
    for (u32 i = 0; i < 40 && State(0).m_PendingGoldPans != 0; ++i)
        Frame(50);
    EXPECT_EQ(State(0).m_GoldPans, 3u);
    ASSERT_NE(State(0).m_GoldPanIcon, nullptr);
    ASSERT_NE(State(0).m_GoldPansText, nullptr);
    EXPECT_EQ(State(0).m_GoldPanIcon->GetLocation()->m_Trans, (GmVec3{-0.75f, 0.4f, 0.f}));
    EXPECT_EQ(State(0).m_GoldPansText->GetLocation()->m_Trans, (GmVec3{-0.4f, 0.31f, 0.f}));
    EXPECT_EQ(Hud(0)->GetMobilCount(), 4u);
}

// 25 pending points reach level 1 at the 20th (a fan shown), the next level
// needs 30 more; the fans by level parity and pilot.
TEST_F(GalevinTricks, LevelsAndFans)
{
    GiveHudMedia();
    AddPilot(false, true);
    AddPilot(false, true);
    State(1).m_Pilot = 3;
    const auto countTo = [this](u32 levelPoints, u32 level)
    {
        for (u32 i = 0; i < 100 && !(State(0).m_LevelPoints == levelPoints && State(0).m_Level == level); ++i)
            Frame(101);
    };
    const auto fanOf = [this](u32 player) -> CSceneMobil*
    {
        CScene2d* hud = Hud(player);
        for (u32 i = 0; i < hud->GetMobilCount(); ++i)
        {
            CSceneMobil* mobil = hud->GetMobil(i);
            if (mobil != State(player).m_HeartIcon && mobil != State(player).m_PointsText)
                return mobil;
        }
        return nullptr;
    };
    Frame(200);
    m_Game->AddPoints(25, 0);
    m_Game->AddPoints(25, 1);
    countTo(19, 0);
    EXPECT_EQ(fanOf(0), nullptr);
    Frame(101);
    EXPECT_EQ(State(0).m_Level, 1u);
    EXPECT_EQ(State(0).m_LevelPoints, 0u);
    EXPECT_EQ(State(0).m_PendingPoints, 5u);
    CSceneMobil* fan = fanOf(0);
    ASSERT_NE(fan, nullptr);
    EXPECT_EQ(fan->GetItem()->GetSolid()->GetModel(), m_Game->GetHudSolid(CGalevin::HudSolid_FanMale1));
    EXPECT_EQ(fan->GetLocation()->m_Trans, (GmVec3{-0.7f, -0.45f, 0.f}));
    EXPECT_EQ(static_cast<CSceneToy*>(fan)->GetLifeTime(), 4000u);
    ASSERT_NE(fanOf(1), nullptr);
    EXPECT_EQ(fanOf(1)->GetItem()->GetSolid()->GetModel(),
              m_Game->GetHudSolid(CGalevin::HudSolid_FanFemale1));
    fan->Detach();
    fanOf(1)->Detach();

    countTo(5, 1);
    m_Game->AddPoints(25, 0);
    m_Game->AddPoints(25, 1);
    countTo(29, 1);
    EXPECT_EQ(fanOf(0), nullptr);
    Frame(101);
    EXPECT_EQ(State(0).m_Level, 2u);
    EXPECT_EQ(State(0).m_LevelPoints, 0u);
    ASSERT_NE(fanOf(0), nullptr);
    EXPECT_EQ(fanOf(0)->GetItem()->GetSolid()->GetModel(), m_Game->GetHudSolid(CGalevin::HudSolid_FanMale2));
    EXPECT_EQ(fanOf(0)->GetLocation()->m_Trans, (GmVec3{0.65f, -0.5f, 0.f}));
    ASSERT_NE(fanOf(1), nullptr);
    EXPECT_EQ(fanOf(1)->GetItem()->GetSolid()->GetModel(),
              m_Game->GetHudSolid(CGalevin::HudSolid_FanFemale2));
    EXPECT_EQ(fanOf(1)->GetLocation()->m_Trans, (GmVec3{0.7f, -0.45f, 0.f}));
}

// Effects only for a pilot with a control and a pilot state; without the
// HUD resources the effect is absent.
TEST_F(GalevinTricks, EffectsNeedAControl)
{
    AddPilot(false, false);
    AddPilot(false, true);
    m_Game->ShowEffect(7, 1); // no font: no message
    EXPECT_EQ(m_Game->GetTrickText(), nullptr);
    m_Game->ShowEffect(CGalevin::Effect_Heart, 1); // no solid, no font
    EXPECT_EQ(State(1).m_HeartIcon, nullptr);
    EXPECT_EQ(Hud(1)->GetMobilCount(), 0u);
    GiveHudMedia();
    m_Game->ShowEffect(7, 0);
    m_Game->ShowEffect(CGalevin::Effect_FanMale1, 0);
    m_Game->ShowEffect(7, 5);
    m_Game->ShowEffect(33, 1);
    EXPECT_EQ(m_Game->GetTrickText(), nullptr);
    EXPECT_EQ(Hud(1)->GetMobilCount(), 0u);
    EXPECT_EQ(m_Game->SpawnHudIcon(m_Game->GetHudSolid(0), 0, 100, 0.f, 0.f), nullptr);
    EXPECT_EQ(m_Game->SpawnHudIcon(nullptr, 1, 100, 0.f, 0.f), nullptr);
    CSceneToy* icon = m_Game->SpawnHudIcon(m_Game->GetHudSolid(2), 1, 1234, 0.25f, -0.5f);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetScene(), Hud(1));
    EXPECT_EQ(icon->GetLifeTime(), 1234u);
    EXPECT_EQ(icon->GetLocation()->m_Trans, (GmVec3{0.25f, -0.5f, 0.f}));
    m_Game->ShowEffect(8, 1);
    CSceneToy* first = m_Game->GetTrickText();
    ASSERT_NE(first, nullptr);
    m_Game->ShowEffect(11, 1);
    ASSERT_NE(m_Game->GetTrickText(), first);
    EXPECT_EQ(m_Game->GetTrickText()->GetLocation()->m_Trans, (GmVec3{0.6f, 0.f, 0.f}));
}

// The floating text: one letter tree per character, the letters' own
// placements by the formula while the animation runs, none once stopped.
TEST_F(GalevinTricks, FloatingTextAnimatesItsLetters)
{
    CMwNodRef<CSceneToyFloatingText> text(new CSceneToyFloatingText);
    EXPECT_FALSE(text->IsKindOf(0x03060000u));
    EXPECT_EQ(text->GetClassId(), CSceneToy::ClassId);
    text->SetFontAndText(m_Font.Get(), 0.3f, 1.f, "Cab Flip");
    ASSERT_NE(text->GetTree(), nullptr);
    ASSERT_EQ(text->GetTree()->GetChildCount(), 8u);
    EXPECT_EQ(text->GetSize().x, 0.3f);
    m_Sector->AddMobil(text.Get(), GmIso4Identity);
    text->StartAnimation();
    text->StartAnimation(); // made once
    ASSERT_NE(text->GetAnimationCommand(), nullptr);
    EXPECT_TRUE(text->GetAnimationCommand()->IsInstalled());
    Frame(250);
    const f32 t = static_cast<f32>(m_Core->GetTimer().GetElapsedTime()) * 0.001f;
    const f32 d = 2.f * GalevinPi / 8.f;
    for (u32 i = 0; i < 8; ++i)
    {
        CPlugTree* letter = text->GetTree()->GetChild(i);
        ASSERT_TRUE(letter->UsesLocation()) << i;
        const GmIso4& at = letter->GetLocation();
        EXPECT_NEAR(at.m_Rot.m[0], 0.92f + 0.08f * std::sin(i * d + 1.3f * GalevinPi * t), 1e-5f) << i;
        EXPECT_NEAR(at.m_Rot.m[4], at.m_Rot.m[0], 1e-6f);
        EXPECT_NEAR(at.m_Rot.m[1], 0.f, 1e-6f);
        EXPECT_NEAR(at.m_Trans.x, 0.005f * std::sin(2.f * i * d + 2.f * GalevinPi * t), 1e-5f) << i;
        EXPECT_NEAR(at.m_Trans.y, 0.03f * std::sin(i * d + t), 1e-5f) << i;
        EXPECT_EQ(at.m_Trans.z, 0.f);
    }
    const GmIso4 zero = CSceneToyFloatingText::LetterLocation(0, 4, 0.f);
    EXPECT_NEAR(zero.m_Rot.m[8], 0.92f, 1e-6f);
    EXPECT_EQ(zero.m_Trans, (GmVec3{0.f, 0.f, 0.f}));
    text->StopAnimation();
    EXPECT_FALSE(text->GetAnimationCommand()->IsInstalled());
    for (u32 i = 0; i < 8; ++i)
        EXPECT_FALSE(text->GetTree()->GetChild(i)->UsesLocation()) << i;
    text->Detach();
    CMwNodRef<CSceneToyFloatingText> fontless(new CSceneToyFloatingText);
    fontless->SetFontAndText(nullptr, 0.3f, 1.f, "x");
    EXPECT_EQ(fontless->GetTree(), nullptr);
    fontless->StopAnimation(); // never started: nothing
}

// Each effect plays its sound, a free instance of it without a zone,
// through the application's audio port.
TEST_F(GalevinTricks, EffectsPlayTheirSounds)
{
    {
        CSceneAudioPort port(false);
        m_Game->Init(nullptr, nullptr);
        ASSERT_EQ(m_Game->GetAudioPort(), port.Get());
        GiveHudMedia();
        AddPilot(false, true);
        std::vector<CMwNodRef<CPlugSound>> sounds;
        for (u32 i = 0; i < CGalevin::HudSound_Count; ++i)
        {
            sounds.push_back(AudioTestSound("galevin_hud_" + std::to_string(i) + ".wav"));
            m_Game->SetHudSound(i, sounds.back().Get());
        }
        const std::pair<u32, u32> cases[] = {
            {CGalevin::Effect_Heart, CGalevin::HudSound_Heart},
            {CGalevin::Effect_GoldPan, CGalevin::HudSound_GoldPan},
            {CGalevin::Effect_FanFemale1, CGalevin::HudSound_Kiss},
            {CGalevin::Effect_FanMale2, CGalevin::HudSound_Kiss},
            {CGalevin::Effect_Groovy, CGalevin::HudSound_Groovy},
            {7, CGalevin::HudSound_Yeah},
            {9, CGalevin::HudSound_Swing},
            {11, CGalevin::HudSound_Great},
            {17, CGalevin::HudSound_Yeah},
            {29, CGalevin::HudSound_Yeah},
            {32, CGalevin::HudSound_Swing},
        };
        for (const auto& [kind, soundIndex] : cases)
        {
            SCOPED_TRACE(kind);
            std::vector<u32> before;
            for (const auto& sound : sounds)
                before.push_back(sound->GetInstanceCount());
            m_Game->ShowEffect(kind, 0);
            for (u32 i = 0; i < sounds.size(); ++i)
                EXPECT_EQ(sounds[i]->GetInstanceCount(), before[i] + (i == soundIndex ? 1u : 0u)) << i;
            CPlugSound* instance =
                sounds[soundIndex]->GetInstance(sounds[soundIndex]->GetInstanceCount() - 1);
            EXPECT_TRUE(port->IsSoundPlaying(instance));
        }
        for (const auto& sound : sounds)
            port->StopSoundAndInstances(sound.Get());
        ReleaseGame(); // before the port goes
    }
}
