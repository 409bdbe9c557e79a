// The second racing mode's driving: the steering curves, the bindings on the
// keyboard and the pads, and the logic step fed by the scripted input source.
#include "../../foundation/LogCapture.h"
#include "GalevinInputTestUtil.h"
#include "InputEngine/Source/InputKeyTable.h"
#include "game/modes/GalevinControlPlayer.h"
#include "game/modes/GalevinSteering.h"
#include "input/InputEngine.h"
#include "input/InputMap.h"
#include "input/InputPort.h"
#include "input/NamedEntry.h"
#include "platform/InputDevicesScripted.h"
#include "scene/SceneCamera.h"
#include "scene/ScenePocLink.h"
#include "scene/toys/SceneToyWindIndicator.h"
#include "system/SystemWindow.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

namespace
{
constexpr f32 GalevinInputPi = std::numbers::pi_v<f32>;

CGalevinSteering GalevinSteeringAt(u32 state, f32 phase)
{
    CGalevinSteering steering;
    steering.m_State = state;
    steering.m_Phase = phase;
    return steering;
}
} // namespace

TEST(GalevinSteering, ValueCurves)
{
    struct SCase
    {
        u32 m_State;
        f32 m_Phase;
        f32 m_Value;
    };
    const SCase cases[] = {
        {0, 0.3f, -1.f}, {1, 0.f, -1.f}, {1, 0.5f, -0.5f}, {1, 1.f, 0.f},    {2, 0.f, -1.f},
        {2, 0.5f, 0.f},  {2, 1.f, 1.f},  {3, 0.f, 0.f},    {3, 0.5f, -0.5f}, {3, 1.f, -1.f},
        {4, 0.7f, 0.f},  {5, 0.f, 0.f},  {5, 0.5f, 0.5f},  {5, 1.f, 1.f},    {6, 0.f, 1.f},
        {6, 1.f, -1.f},  {7, 0.f, 1.f},  {7, 1.f, 0.f},    {8, 0.1f, 1.f},   {9, 0.5f, 0.f},
    };
    for (const SCase& c : cases)
        EXPECT_NEAR(GalevinSteeringAt(c.m_State, c.m_Phase).GetValue(), c.m_Value, 1e-6f)
            << c.m_State << " at " << c.m_Phase;
    // The initial state: centred, held.
    CGalevinSteering fresh;
    EXPECT_EQ(fresh.m_Target, 1u);
    EXPECT_EQ(fresh.m_State, 4u);
    EXPECT_EQ(fresh.m_Phase, 0.f);
}

TEST(GalevinSteering, FindPhaseGivesThePhaseOfTheValue)
{
    // Inside each moving curve's range: FindPhase then GetValue is the value.
    const struct
    {
        u32 m_State;
        f32 m_Values[3];
    } inside[] = {{1, {-0.9f, -0.5f, -0.1f}}, {2, {-0.7f, 0.f, 0.6f}}, {3, {-0.9f, -0.4f, -0.05f}},
                  {5, {0.1f, 0.5f, 0.95f}},   {6, {0.8f, 0.f, -0.6f}}, {7, {0.9f, 0.3f, 0.02f}}};
    for (const auto& c : inside)
        for (f32 v : c.m_Values)
        {
            const f32 t = CGalevinSteering::FindPhase(c.m_State, v);
            EXPECT_GE(t, 0.f);
            EXPECT_LE(t, 1.f);
            EXPECT_NEAR(GalevinSteeringAt(c.m_State, t).GetValue(), v, 1e-5f) << c.m_State << " " << v;
        }
    // The ends and beyond.
    const struct
    {
        u32 m_State;
        f32 m_Value;
        f32 m_Phase;
    } ends[] = {
        {1, -1.f, 0.f}, {1, -3.f, 0.f}, {1, 0.5f, 1.f},  {2, -1.f, 0.f},  {2, -2.f, 0.f},  {2, 1.f, 1.f},
        {3, 0.f, 0.f},  {3, 0.4f, 0.f}, {3, -2.f, 1.f},  {5, 0.f, 0.f},   {5, -0.5f, 0.f}, {5, 1.f, 1.f},
        {5, 2.f, 1.f},  {6, 1.f, 0.f},  {6, -1.f, 1.f},  {6, -4.f, 1.f},  {7, 1.f, 0.f},   {7, -1.f, 1.f},
        {0, 0.3f, 0.f}, {4, 0.3f, 0.f}, {8, -0.3f, 0.f}, {12, 0.5f, 0.f},
    };
    for (const auto& c : ends)
        EXPECT_NEAR(CGalevinSteering::FindPhase(c.m_State, c.m_Value), c.m_Phase, 1e-6f)
            << c.m_State << " " << c.m_Value;
}

TEST(GalevinSteering, MovesTakeTheirTime)
{
    // Centre to a side: 100 ms (ten steps of 10 ms), then the side is held.
    CGalevinSteering steering;
    steering.SetTarget(2);
    EXPECT_EQ(steering.m_State, 5u);
    for (u32 i = 0; i < 9; ++i)
        EXPECT_LT(steering.Step(10.f), 1.f) << i;
    steering.Step(10.f);
    steering.Step(10.f);
    EXPECT_EQ(steering.m_State, 8u);
    EXPECT_EQ(steering.GetValue(), 1.f);
    // Side to side: 125 ms.
    steering.SetTarget(0);
    EXPECT_EQ(steering.m_State, 6u);
    EXPECT_EQ(steering.m_Phase, 0.f);
    for (u32 i = 0; i < 12; ++i)
        steering.Step(10.f);
    EXPECT_EQ(steering.m_State, 6u);
    steering.Step(10.f);
    EXPECT_EQ(steering.m_State, 0u);
    EXPECT_EQ(steering.GetValue(), -1.f);
    // Counts outside 0..2 are clamped.
    steering.SetTarget(-3);
    EXPECT_EQ(steering.m_Target, 0u);
    steering.SetTarget(7);
    EXPECT_EQ(steering.m_Target, 2u);
}

TEST(GalevinSteering, ReversalMidSwingNeverJumps)
{
    // Left to right, a third of the way: back to the left starts the
    // right-to-left curve where its value is the current steering.
    CGalevinSteering steering;
    steering.SetTarget(0);
    for (u32 i = 0; i < 20; ++i)
        steering.Step(10.f);
    steering.SetTarget(2);
    for (u32 i = 0; i < 4; ++i)
        steering.Step(10.f);
    const f32 before = steering.GetValue();
    ASSERT_GT(before, -1.f);
    ASSERT_LT(before, 1.f);
    steering.SetTarget(0);
    EXPECT_EQ(steering.m_State, 6u);
    EXPECT_NEAR(steering.GetValue(), before, 1e-5f);
    // A right value going to the left through the centre: centre to left
    // would jump, so the move swings from the right side instead.
    CGalevinSteering right = GalevinSteeringAt(5, 0.6f);
    right.m_Target = 2;
    const f32 value = right.GetValue();
    right.SetTarget(1);
    right.SetTarget(0);
    EXPECT_EQ(right.m_State, 6u);
    EXPECT_NEAR(right.GetValue(), value, 1e-5f);
    // And a left value going right through the centre.
    CGalevinSteering left = GalevinSteeringAt(3, 0.6f);
    left.m_Target = 0;
    const f32 leftValue = left.GetValue();
    left.SetTarget(1);
    left.SetTarget(2);
    EXPECT_EQ(left.m_State, 2u);
    EXPECT_NEAR(left.GetValue(), leftValue, 1e-5f);
}

using GalevinInput = CGalevinInputFixture;

TEST_F(GalevinInput, BindingsOfASinglePlayer)
{
    CLogCapture log;
    Start(GalevinGame_Single);
    ASSERT_EQ(Port()->GetMapCount(), 1u);
    CInputMap* map = Port()->GetActiveMap();
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->m_Name.GetText(), "InGame");

    // The in-game keys, by their index in the key list.
    const struct
    {
        u32 m_KeyIndex;
        const char* m_Name;
        u32 m_Code;
    } inGame[] = {{35, "Exit", 0},
                  {53, "Reset", 1},
                  {KeyIndex("1"), "Wind1", 2},
                  {KeyIndex("2"), "Wind2", 3},
                  {KeyIndex("3"), "Wind3", 4}};
    EXPECT_EQ(KeyIndex("ESCAPE"), 35u);
    EXPECT_EQ(KeyIndex("GRAVE"), 53u);
    for (const auto& key : inGame)
    {
        CNamedEntry* action = BoundTo(KeyboardDevice, key.m_KeyIndex);
        ASSERT_NE(action, nullptr) << key.m_Name;
        EXPECT_EQ(action, m_Game->GetInGameAction(key.m_Code));
        EXPECT_STREQ(action->m_Name.GetText(), key.m_Name);
        EXPECT_EQ(action->m_Kind, EInputKind_Button);
        EXPECT_EQ(action->m_Key2, 0u);
        EXPECT_EQ(action->m_Id, key.m_Code);
    }

    // The control's eleven entries, named from the first table.
    CGalevinControlPlayer* control = Control(0);
    ASSERT_NE(control, nullptr);
    const struct
    {
        const char* m_Name;
        u32 m_Kind;
    } entries[CGalevinControlPlayer::Control_Count] = {
        {"1P-Accelerate", 0}, {"1P-Brake", 0},   {"1P-Steer left", 0},     {"1P-Steer right", 0},
        {"1P-Steer-Pad", 1},  {"1P-Gas-Pad", 1}, {"1P-Accelerate-Pad", 1}, {"1P-Brake-Pad", 1},
        {"1P-Toggle cam", 0}, {"1P-Action1", 0}, {"1P-Action2", 0},
    };
    for (u32 code = 0; code < CGalevinControlPlayer::Control_Count; ++code)
    {
        const CNamedEntry* action = control->GetAction(code);
        ASSERT_NE(action, nullptr);
        EXPECT_STREQ(action->m_Name.GetText(), entries[code].m_Name);
        EXPECT_EQ(action->m_Kind, entries[code].m_Kind) << code;
        EXPECT_EQ(action->m_Key2, 0u);
        EXPECT_EQ(action->m_Id, code);
    }
    // Table 0's keys.
    const struct
    {
        const char* m_Key;
        u32 m_Code;
    } keys[] = {{"UP", 0},      {"DOWN", 1},   {"LEFT", 2},     {"RIGHT", 3},  {"NEXT", 8},
                {"NUMPAD0", 9}, {"DELETE", 9}, {"NUMPAD1", 10}, {"INSERT", 10}};
    EXPECT_EQ(KeyIndex("UP"), 127u);
    for (const auto& key : keys)
        EXPECT_EQ(BoundTo(KeyboardDevice, KeyIndex(key.m_Key)), control->GetAction(key.m_Code)) << key.m_Key;
    EXPECT_EQ(BoundTo(KeyboardDevice, KeyIndex("W")), nullptr);

    // The first pad is of another make: the default buttons, the Gas-Pad on
    // the Y axis, the Steer-Pad on the X axis, and the log line.
    const u32 defaults[][2] = {{0, 0}, {1, 1}, {2, 8}, {3, 9}, {4, 10}};
    for (const auto& b : defaults)
        EXPECT_EQ(BoundTo(OtherPadDevice, PadButtonInput(OtherPadDevice, b[0])), control->GetAction(b[1]))
            << b[0];
    EXPECT_EQ(BoundTo(OtherPadDevice, PadAxisInput(OtherPadDevice, EInputType_YAxis)), control->GetAction(5));
    EXPECT_EQ(BoundTo(OtherPadDevice, PadAxisInput(OtherPadDevice, EInputType_XAxis)), control->GetAction(4));
    EXPECT_EQ(BoundTo(KnownPadDevice, PadButtonInput(KnownPadDevice, 0)),
              nullptr); // the second pad: no one's
    const std::string line =
        "Unknown Device (Id = 11223344-5566-7788-99aa-bbccddeeff00), using default conf.\r\n";
    const std::string text = log.Text();
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find(line), text.rfind(line));

    // A new binding logs again, and the entries stay those made first.
    const CNamedEntry* accelerate = control->GetAction(0);
    m_Game->BindInputs();
    EXPECT_EQ(Port()->GetMapCount(), 1u);
    EXPECT_EQ(control->GetAction(0), accelerate);
    const std::string again = log.Text();
    EXPECT_NE(again.find(line), again.rfind(line));
}

TEST_F(GalevinInput, SplitScreenBindsTheSecondTableAndTheKnownPad)
{
    CLogCapture log;
    Start(GalevinGame_SplitScreen);
    ASSERT_EQ(m_Game->GetPlayerCount(), 2u);
    CGalevinControlPlayer* second = Control(1);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetAction(0)->m_Name.GetText(), "2P-Accelerate");
    EXPECT_EQ(second->GetAction(0)->m_Key2, 1u);
    const struct
    {
        const char* m_Key;
        u32 m_Code;
    } keys[] = {{"W", 0}, {"S", 1}, {"A", 2}, {"D", 3}, {"TAB", 8}, {"F", 9}, {"R", 10}};
    for (const auto& key : keys)
        EXPECT_EQ(BoundTo(KeyboardDevice, KeyIndex(key.m_Key)), second->GetAction(key.m_Code)) << key.m_Key;
    // The known pad: its own buttons, no Gas-Pad, the Steer-Pad on X.
    const u32 known[][2] = {{6, 0}, {7, 0}, {0, 0}, {2, 1}, {5, 1}, {9, 1}, {8, 8}, {1, 9}, {3, 10}};
    for (const auto& b : known)
        EXPECT_EQ(BoundTo(KnownPadDevice, PadButtonInput(KnownPadDevice, b[0])), second->GetAction(b[1]))
            << b[0];
    EXPECT_EQ(BoundTo(KnownPadDevice, PadButtonInput(KnownPadDevice, 4)), nullptr);
    EXPECT_EQ(BoundTo(KnownPadDevice, PadAxisInput(KnownPadDevice, EInputType_YAxis)), nullptr);
    EXPECT_EQ(BoundTo(KnownPadDevice, PadAxisInput(KnownPadDevice, EInputType_XAxis)), second->GetAction(4));
    // Only the first pad is unknown.
    const std::string text = log.Text();
    EXPECT_EQ(text.find("bbccddeeff01"), std::string::npos);
    EXPECT_NE(text.find("Unknown Device (Id = 11223344-5566-7788-99aa-bbccddeeff00)"), std::string::npos);

    // Each player's keys drive its own yacht.
    Key("W", true);
    Key("LEFT", true);
    Steps();
    EXPECT_EQ(Control(1)->m_GasSpring.m_Target, 1.f);
    EXPECT_EQ(Control(0)->m_GasSpring.m_Target, 0.f);
    EXPECT_EQ(Control(0)->m_Steering.m_Target, 0u);
    EXPECT_EQ(Control(1)->m_Steering.m_Target, 1u);
}

TEST_F(GalevinInput, SteeringKeysCount)
{
    Start(GalevinGame_Single);
    CGalevinControlPlayer* control = Control(0);
    ASSERT_NE(Yacht(0), nullptr);
    // Left, then right while left is held: centre; left released: right.
    Key("LEFT", true);
    Steps();
    EXPECT_EQ(control->m_Steering.m_Target, 0u);
    Key("RIGHT", true);
    Steps();
    EXPECT_EQ(control->m_Steering.m_Target, 1u);
    Key("LEFT", false);
    Steps();
    EXPECT_EQ(control->m_Steering.m_Target, 2u);
    Steps(15);
    EXPECT_EQ(control->m_Steering.m_State, 8u);
    EXPECT_EQ(Yacht(0)->m_InputSteer, 1.f);
    Key("RIGHT", false);
    Steps(15);
    EXPECT_EQ(control->m_Steering.m_State, 4u);
    EXPECT_EQ(Yacht(0)->m_InputSteer, 0.f);

    // A tap within one step: a centre-to-centre move, nothing steers.
    const u32 at = GameTime() + 2;
    KeyAt("LEFT", true, at);
    KeyAt("LEFT", false, at);
    for (u32 i = 0; i < 3; ++i)
    {
        Frame(10);
        EXPECT_EQ(control->m_Steering.m_Target, 1u);
        EXPECT_EQ(control->m_Steering.m_State, 4u);
        EXPECT_EQ(Yacht(0)->m_InputSteer, 0.f);
    }
}

TEST_F(GalevinInput, MidSwingReversalAndTheStick)
{
    Start(GalevinGame_Single);
    CGalevinControlPlayer* control = Control(0);
    CSceneToySandYacht* yacht = Yacht(0);
    ASSERT_NE(yacht, nullptr);
    Key("LEFT", true);
    Steps(15);
    ASSERT_EQ(yacht->m_InputSteer, -1.f);
    // Full left to right, then back left mid-swing: the steering goes on
    // from where it is, never jumping more than a step's worth.
    Key("LEFT", false);
    Key("RIGHT", true);
    Frame(10);
    Frame(10);
    Frame(10);
    f32 last = yacht->m_InputSteer;
    ASSERT_GT(last, -1.f);
    Key("RIGHT", false);
    Key("LEFT", true);
    for (u32 i = 0; i < 20; ++i)
    {
        Frame(10);
        EXPECT_LT(std::fabs(yacht->m_InputSteer - last), 0.15f) << i;
        last = yacht->m_InputSteer;
    }
    EXPECT_EQ(last, -1.f);
    Key("LEFT", false);
    Steps(15);

    // A stick sample takes over until a steering key changes.
    m_Script.Send(m_OtherPad, PadOffsetX, 0x4000);
    Steps();
    EXPECT_EQ(control->m_SteeringSource, CGalevinControlPlayer::SteeringSource_Stick);
    EXPECT_NE(control->m_PadSteeringValue, 0.f);
    EXPECT_EQ(yacht->m_InputSteer, control->m_PadSteeringValue);
    Steps(5);
    EXPECT_EQ(yacht->m_InputSteer, control->m_PadSteeringValue);
    // A stick just off its centre (axis 0.0625) steers just as little: the
    // yacht takes the stick's position as it is, with no dead zone.
    m_Script.Send(m_OtherPad, PadOffsetX, 32767 - 2048);
    Steps();
    EXPECT_NEAR(control->m_PadSteeringValue, -0.0625f, 1e-4f);
    EXPECT_EQ(yacht->m_InputSteer, control->m_PadSteeringValue);
    const f32 stick = yacht->m_InputSteer;
    Key("RIGHT", true);
    Steps();
    EXPECT_EQ(control->m_SteeringSource, CGalevinControlPlayer::SteeringSource_Keys);
    EXPECT_GT(yacht->m_InputSteer, 0.f);
    EXPECT_NE(yacht->m_InputSteer, stick);
}

TEST_F(GalevinInput, GasBrakeSailJumpAndCamera)
{
    Start(GalevinGame_Single);
    CGalevinControlPlayer* control = Control(0);
    CSceneToySandYacht* yacht = Yacht(0);
    ASSERT_NE(yacht, nullptr);
    control->Attach(m_Game.Get());

    // The springs: brake and gas follow their keys, not at once.
    Key("UP", true);
    Steps();
    EXPECT_GT(yacht->m_InputGas, 0.f);
    EXPECT_LT(yacht->m_InputGas, 1.f);
    EXPECT_EQ(yacht->m_InputGas, control->m_GasSpring.m_Value);
    EXPECT_FLOAT_EQ(control->m_GasSpring.m_Stiffness, 40.f);
    EXPECT_FLOAT_EQ(control->m_GasSpring.m_Damping, 12.649111f);
    Steps(100);
    EXPECT_NEAR(yacht->m_InputGas, 1.f, 0.03f);
    Key("UP", false);
    Key("DOWN", true);
    Steps(100);
    EXPECT_NEAR(yacht->m_InputGas, 0.f, 0.03f);
    EXPECT_NEAR(yacht->m_InputBrake, 1.f, 0.03f);
    Key("DOWN", false);

    // Action1: automatic sail off with the choquing angle at pi/2; again: on,
    // the angle left.
    yacht->SetSailAutomatic(true);
    yacht->SetChoquingAngle(0.25f);
    Key("NUMPAD0", true);
    Steps();
    EXPECT_FALSE(yacht->IsSailAutomatic());
    EXPECT_FLOAT_EQ(yacht->GetChoquingAngle(), 1.5707964f);
    Key("NUMPAD0", false);
    yacht->SetChoquingAngle(0.25f);
    Key("DELETE", true);
    Steps();
    EXPECT_TRUE(yacht->IsSailAutomatic());
    EXPECT_FLOAT_EQ(yacht->GetChoquingAngle(), 0.25f);
    Key("DELETE", false);

    // Action2: the jump request.
    yacht->m_IsJumpRequested = 0;
    Key("INSERT", true);
    Steps();
    EXPECT_EQ(yacht->m_IsJumpRequested, 1u);

    // Toggle cam: the next chase camera, after the fifth the first.
    ASSERT_EQ(control->m_CameraLinks.GetCount(), 5u);
    EXPECT_TRUE(control->m_CameraLinks[0]->IsOn());
    for (u32 i = 1; i <= 5; ++i)
    {
        Key("NEXT", true);
        Key("NEXT", false);
        Steps();
        EXPECT_EQ(control->m_ActiveLink, i % 5);
        EXPECT_TRUE(control->m_CameraLinks[i % 5]->IsOn());
        EXPECT_FALSE(control->m_CameraLinks[(i + 4) % 5]->IsOn());
    }
}

TEST_F(GalevinInput, InGameKeys)
{
    Start(GalevinGame_Single);
    Key("2", true);
    Steps();
    EXPECT_EQ(m_Game->GetWindSpeed(), 100.f);
    Key("3", true);
    Steps();
    EXPECT_EQ(m_Game->GetWindSpeed(), 150.f);
    Key("1", true);
    Steps();
    EXPECT_EQ(m_Game->GetWindSpeed(), 50.f);
    EXPECT_EQ(Yacht(0)->m_GlobalWindSpeed, 50.f);

    // Exit of a single player: the race is left at once (its players go).
    ASSERT_TRUE(m_Game->IsInRace());
    CMwNodRef<CGalevinControlPlayer> before(Control(0));
    Key("ESCAPE", true);
    Steps();
    EXPECT_NE(Control(0), before.Get());
}

TEST_F(GalevinInput, HostExitCountsDownAndGuestSamplesNeedTheirPlayer)
{
    m_Game->m_LocalPlayerIndex = 0;
    Start(GalevinGame_Host);
    ASSERT_NE(Control(0), nullptr);
    EXPECT_STREQ(Control(0)->GetAction(0)->m_Name.GetText(), "1P-Accelerate");
    // Exit of a host: the countdown of two steps (the trick step counts it
    // down each frame).
    Key("ESCAPE", true);
    u32 countdown = 0;
    for (u32 i = 0; i < 3 && countdown == 0; ++i)
    {
        Frame(10);
        countdown = m_Game->m_ExitCountdown;
    }
    EXPECT_GE(countdown, 1u);
    EXPECT_LE(countdown, 2u);
    EXPECT_TRUE(m_Game->IsInRace());
}

TEST_F(GalevinInput, GuestSampleOfAPlayerOutsideTheListIsSkipped)
{
    m_Game->m_LocalPlayerIndex = 0;
    Start(GalevinGame_Guest);
    ASSERT_NE(Control(0), nullptr);
    Key("UP", true);
    Steps();
    EXPECT_EQ(Control(0)->m_GasSpring.m_Target, 1.f);
    Key("UP", false);
    m_Game->m_LocalPlayerIndex = 7;
    Key("DOWN", true);
    Steps();
    EXPECT_EQ(Control(0)->m_BrakeSpring.m_Target, 0.f);
    // A guest's Exit and Reset go to the host: the race goes on here.
    Key("ESCAPE", true);
    Key("GRAVE", true);
    Steps();
    EXPECT_TRUE(m_Game->IsInRace());
    EXPECT_EQ(m_Game->m_ExitCountdown, 0u);
}

TEST_F(GalevinInput, AttachMakesTheChaseCamerasAndTheWindIndicator)
{
    Start(GalevinGame_Single);
    CGalevinControlPlayer* control = Control(0);
    CSceneToySandYacht* yacht = Yacht(0);
    const u32 linksBefore = yacht->GetObjectLinkCount();
    control->Attach(m_Game.Get());
    ASSERT_NE(control->GetCamera(), nullptr);
    ASSERT_EQ(control->m_CameraLinks.GetCount(), 5u);
    const f32 expected[4][4] = {
        {15.f, 15.f, 50.f, 0.6f}, {12.f, 15.f, 17.f, 0.74f}, {1.5f, 5.f, 6.f, 0.8f}, {0.9f, 0.5f, 0.8f, 1.f}};
    for (u32 i = 0; i < 5; ++i)
    {
        ASSERT_TRUE(control->m_CameraLinks[i]->IsKindOf(CScenePocLink::ClassId));
        auto* link = static_cast<CScenePocLink*>(control->m_CameraLinks[i]);
        EXPECT_EQ(link->GetObject(), control->GetCamera());
        EXPECT_EQ(link->GetMobil(), yacht);
        EXPECT_EQ(link->IsOn(), i == 0) << i;
        if (i < 4)
        {
            EXPECT_EQ(link->m_PlaneDist, expected[i][0]);
            EXPECT_EQ(link->m_MinDist, expected[i][1]);
            EXPECT_EQ(link->m_MaxDist, expected[i][2]);
            EXPECT_EQ(link->m_LookAtFactor, expected[i][3]);
            EXPECT_EQ(link->m_UseChaseMode, 1u);
        }
    }
    // The fifth: turned a quarter about Y, 10 to the side.
    const GmIso4& fifth = control->m_CameraLinks[4]->GetRelativeLocation();
    EXPECT_FLOAT_EQ(fifth.m_Trans.x, 10.f);
    EXPECT_FLOAT_EQ(fifth.m_Trans.y, 1.f);
    EXPECT_FLOAT_EQ(fifth.m_Trans.z, 1.f);
    const GmVec3 turned = fifth.m_Rot.GetColumn(2);
    EXPECT_NEAR(std::fabs(turned.x), 1.f, 1e-5f);
    EXPECT_NEAR(turned.z, 0.f, 1e-5f);

    // The wind indicator on a position-only link; no flare without its file.
    ASSERT_NE(control->GetWindIndicator(), nullptr);
    EXPECT_EQ(yacht->GetObjectLinkCount(), linksBefore + 6);
    CSceneObjectLink* indicatorLink = yacht->GetObjectLink(yacht->GetObjectLinkCount() - 1);
    EXPECT_EQ(indicatorLink->GetObject(), static_cast<CSceneObject*>(control->GetWindIndicator()));
    EXPECT_EQ(indicatorLink->m_UseOnlyMobilPosition, 1u);
    EXPECT_TRUE(indicatorLink->IsOn());
    EXPECT_EQ(control->GetSunFlare(), nullptr);
    control->UpdateIndicators(m_Game.Get());
    EXPECT_EQ(control->GetFlareIntensity(), 0.f);

    // A second attach starts again from five links on a new camera.
    control->Attach(m_Game.Get());
    EXPECT_EQ(control->m_CameraLinks.GetCount(), 5u);
    EXPECT_EQ(control->m_ActiveLink, 0u);
}

TEST(GalevinControlPlayerClass, KindTest)
{
    CMwNodRef<CGalevinControlPlayer> control(new CGalevinControlPlayer);
    for (u32 id : {0x03061000u, 0x03013000u, 0x03003000u, 0x03004000u, 0x03001000u, 0x01093000u, 0x01001000u})
        EXPECT_TRUE(control->IsKindOf(id)) << std::hex << id;
    EXPECT_FALSE(control->IsKindOf(0x03060000u));
    EXPECT_EQ(control->GetClassId(), 0x03061000u);
    // No entries before the first binding; the springs of the table.
    EXPECT_EQ(control->GetAction(0), nullptr);
    EXPECT_EQ(control->GetAction(CGalevinControlPlayer::Control_Count), nullptr);
    EXPECT_EQ(control->m_BrakeSpring.m_Stiffness, 40.f);
    EXPECT_EQ(control->m_BrakeSpring.m_Value, 0.f);
}
