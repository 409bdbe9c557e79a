// The second racing mode's input: the in-game and player entries bound on the
// keyboard and the pads at each race start, and the timed logic step that
// reads the samples and drives each yacht's brake, gas and steering.
#include "game/modes/Galevin.h"

#include "InputEngine/Source/InputDevice.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/nod/MwId.h"
#include "game/GamePlayer.h"
#include "game/GameRecording.h"
#include "game/modes/GalevinControlPlayer.h"
#include "input/InputHistory.h"
#include "input/InputPort.h"
#include "input/NamedEntry.h"
#include "scene/toys/SceneToySandYacht.h"

#include <algorithm>
#include <cstring>
#include <numbers>

namespace
{
// In-game entry names indexed by the in-game action code; GalevinInGameKeys gives each entry its
// keyboard key in the same order, and BindInputs pairs them by that index.
constexpr const char* GalevinInGameNames[CGalevin::Action_Count] = {"Exit", "Reset", "Wind1", "Wind2",
                                                                    "Wind3"};
constexpr const char* GalevinInGameKeys[CGalevin::Action_Count] = {"ESCAPE", "GRAVE", "1", "2", "3"};

// Keys of the players' entries: {code, key of table 0, key of table 1}.
struct SGalevinPlayerKey
{
    // The entry code the key drives; several rows may carry the same code.
    u32 m_Code;
    // Indexed by the table number BindPlayerInputs picks; a null key means that table has no key
    // for the row, and the row is skipped.
    const char* m_Keys[2];
};
// Action1 and Action2 each appear twice, so table 0 binds both to two keys each; table 1's second
// rows are null and bind nothing.
constexpr SGalevinPlayerKey GalevinPlayerKeys[] = {
    {CGalevinControlPlayer::Control_Accelerate, {"UP", "W"}},
    {CGalevinControlPlayer::Control_Brake, {"DOWN", "S"}},
    {CGalevinControlPlayer::Control_SteerLeft, {"LEFT", "A"}},
    {CGalevinControlPlayer::Control_SteerRight, {"RIGHT", "D"}},
    {CGalevinControlPlayer::Control_ToggleCam, {"NEXT", "TAB"}},
    {CGalevinControlPlayer::Control_Action1, {"NUMPAD0", "F"}},
    {CGalevinControlPlayer::Control_Action1, {"DELETE", nullptr}},
    {CGalevinControlPlayer::Control_Action2, {"NUMPAD1", "R"}},
    {CGalevinControlPlayer::Control_Action2, {"INSERT", nullptr}},
};

// Buttons of the known pad and of any other: {code, button}.
struct SGalevinPadButton
{
    u32 m_Code;
    u32 m_Button;
};
// The known pad gives Accelerate three buttons and Brake three, so any of them sets the same
// spring target.
constexpr SGalevinPadButton GalevinKnownPadButtons[] = {
    {CGalevinControlPlayer::Control_Accelerate, 6}, {CGalevinControlPlayer::Control_Accelerate, 7},
    {CGalevinControlPlayer::Control_Accelerate, 0}, {CGalevinControlPlayer::Control_Brake, 2},
    {CGalevinControlPlayer::Control_Brake, 5},      {CGalevinControlPlayer::Control_Brake, 9},
    {CGalevinControlPlayer::Control_ToggleCam, 8},  {CGalevinControlPlayer::Control_Action1, 1},
    {CGalevinControlPlayer::Control_Action2, 3},
};
// Any other pad gets one button per code; BindPadInputs also binds Gas-Pad to the Y axis for these
// pads only.
constexpr SGalevinPadButton GalevinDefaultPadButtons[] = {
    {CGalevinControlPlayer::Control_Accelerate, 0}, {CGalevinControlPlayer::Control_Brake, 1},
    {CGalevinControlPlayer::Control_ToggleCam, 2},  {CGalevinControlPlayer::Control_Action1, 3},
    {CGalevinControlPlayer::Control_Action2, 4},
};

// The keyboard's input index of a key name; NoIndex when it has none.
u32 GalevinKeyIndex(const CInputDevice& keyboard, const char* name)
{
    // A linear scan over every keyboard input, run once for each key bound, comparing names.
    const u32 count = keyboard.GetInputCount();
    for (u32 i = 0; i < count; ++i)
    {
        u32 type = 0, instance = 0, kind = 0;
        CFastString inputName;
        keyboard.GetInputInfo(i, type, instance, kind, inputName);
        // Inputs without a name are skipped; the first exact, case-sensitive match wins.
        if (inputName.GetText() != nullptr && std::strcmp(inputName.GetText(), name) == 0)
            return i;
    }
    // Returned as it stands to BindInput when no input carries the name.
    return CInputPort::NoIndex;
}

// The pad's input of that type and instance; NoIndex when it has none.
u32 GalevinPadInput(const CInputDevice& pad, u32 type, u32 instance)
{
    // A negative result or one past the device's input count both become NoIndex.
    const s32 input = pad.FindInput(type, instance);
    return input >= 0 && static_cast<u32>(input) < pad.GetInputCount() ? static_cast<u32>(input)
                                                                       : CInputPort::NoIndex;
}
} // namespace

// Rebuilds the whole binding from nothing: every earlier map is removed first, so calling it again
// at each race start does not stack bindings.
void CGalevin::BindInputs()
{
    CInputPort* port = GetInputPort();
    if (port == nullptr)
        return;
    // 1-3. A new "InGame" map in place of every map.
    port->RemoveAllInputMaps();
    // The in-game entries are made on the first call only and reused after; the action index is
    // their last constructor argument.
    if (m_InGameActions[0] == nullptr)
        for (u32 a = 0; a < Action_Count; ++a)
            m_InGameActions[a] = new CNamedEntry(EInputKind_Button, GalevinInGameNames[a], 0, a);
    // The BindInput calls that follow, up to EndInputMap, fill this map.
    CInputMap* map = port->AddInputMap(0, "InGame");
    // 4. The in-game keys.
    u32 keyboardIndex = 0;
    CInputDevice* keyboard = nullptr;
    // Without a keyboard the in-game keys stay unbound, but the players' pads are still bound
    // below.
    if (port->FindDeviceByKind(EInputDeviceKind_Keyboard, 0, keyboardIndex, keyboard))
        for (u32 a = 0; a < Action_Count; ++a)
            port->BindInput(m_InGameActions[a], keyboardIndex,
                            GalevinKeyIndex(*keyboard, GalevinInGameKeys[a]));
    // 5. Each control's entries.
    for (u32 i = 0; i < GetPlayerCount(); ++i)
        if (GetControl(i) != nullptr)
            BindPlayerInputs(i, GetPlayer(i));
    // 6. The map made current (the history cleared).
    port->EndInputMap();
    // Made current only after EndInputMap has closed it.
    port->SetInputMap(map);
}

void CGalevin::BindPlayerInputs(u32 playerIndex, CGamePlayer* player)
{
    CInputPort* port = GetInputPort();
    CGameControlPlayer* base = player ? player->GetControl() : nullptr;
    // Controls of any other kind are skipped without a message.
    if (port == nullptr || base == nullptr || !base->IsKindOf(CGalevinControlPlayer::ClassId))
        return;
    auto* control = static_cast<CGalevinControlPlayer*>(base);
    // A network race's local player drives with the first table.
    const bool network = m_GameKind == GalevinGame_Host || m_GameKind == GalevinGame_Guest;
    // Network races always use table 0; otherwise player 0 takes table 0 and every later player
    // table 1, so player 3 shares player 1's keys.
    const u32 table = network ? 0 : (playerIndex < 2 ? playerIndex : 1);
    // CreateActions makes the entries only once, so later binds reuse the same entries and the
    // samples that name them.
    control->CreateActions(table);
    u32 keyboardIndex = 0;
    CInputDevice* keyboard = nullptr;
    if (port->FindDeviceByKind(EInputDeviceKind_Keyboard, 0, keyboardIndex, keyboard))
        for (const SGalevinPlayerKey& key : GalevinPlayerKeys)
            if (key.m_Keys[table] != nullptr)
                port->BindInput(control->GetAction(key.m_Code), keyboardIndex,
                                GalevinKeyIndex(*keyboard, key.m_Keys[table]));
    u32 padIndex = 0;
    CInputDevice* pad = nullptr;
    // The table number also picks the pad: table 0 asks for pad 0 and table 1 for pad 1, so with
    // one pad only table 0's player gets it.
    if (port->FindDeviceByKind(EInputDeviceKind_Pad, table, padIndex, pad))
        BindPadInputs(port, control, padIndex, pad);
}

void CGalevin::BindPadInputs(CInputPort* port, CGalevinControlPlayer* control, u32 deviceIndex,
                             CInputDevice* pad)
{
    if (port == nullptr || control == nullptr || pad == nullptr)
        return;
    // Binds the entry of the code to the pad's button of that instance, or to NoIndex when the pad
    // lacks it.
    const auto bindButton = [&](const SGalevinPadButton& button)
    {
        port->BindInput(control->GetAction(button.m_Code), deviceIndex,
                        GalevinPadInput(*pad, EInputType_Button, button.m_Button));
    };
    // The known pad is recognised by its name id against KnownPadId's id tagged with KindName2.
    const MwId known(MwId::FromName(KnownPadId) | MwId::KindName2);
    if (pad->GetName() == known)
    {
        for (const SGalevinPadButton& button : GalevinKnownPadButtons)
            bindButton(button);
    }
    else
    {
        // The unknown pad's name is logged at each bind before the default buttons are used.
        LogLine.Clear();
        LogLine.Append("Unknown Device (Id = ");
        LogLine.Append(pad->GetName().GetName());
        LogLine.Append("), using default conf.");
        LogLine.Append("\r\n");
        LogFlush();
        for (const SGalevinPadButton& button : GalevinDefaultPadButtons)
            bindButton(button);
        port->BindInput(control->GetAction(CGalevinControlPlayer::Control_GasPad), deviceIndex,
                        GalevinPadInput(*pad, EInputType_YAxis, 0));
    }
    // Steering goes on the X axis for any pad, known or not.
    port->BindInput(control->GetAction(CGalevinControlPlayer::Control_SteerPad), deviceIndex,
                    GalevinPadInput(*pad, EInputType_XAxis, 0));
}

void CGalevin::StepLogic()
{
    // 1. Each control starts the step from its steering target.
    for (u32 i = 0; i < GetPlayerCount(); ++i)
        if (CGalevinControlPlayer* control = GetControl(i))
        {
            // The key count restarts at the current target each step, so key presses and releases
            // in this step move it up or down from there; the two flags record whether keys or the
            // stick steered in this step.
            control->m_SteerCount = static_cast<s32>(control->m_Steering.m_Target);
            control->m_SteerChanged = 0;
            control->m_PadSteeringNow = 0;
        }
    const u32 period = GameSchemePeriodMs(EMwScheme_GameModeStep);
    const u32 now = GameStepTime();
    // 2. The samples of the step, oldest first.
    if (CInputPort* port = GetInputPort())
    {
        // The samples of the last period up to now; before one period has passed the range starts
        // at 0. With a period of 20 and now at 1005 the range is 985 to 1005.
        CInputSampleRange range = port->GetSampleRange(now >= period ? now - period : 0, now);
        // A false result means the mode has gone back to the menu, so the step ends at once: no
        // springs, yacht inputs or gas for it.
        while (const CInputSample* sample = range.Next())
            if (!HandleLogicSample(*sample))
                return;
    }
    // 3. Each control's steering, springs and yacht inputs.
    const f32 dt = static_cast<f32>(period) / 1000.f;
    for (u32 i = 0; i < GetPlayerCount(); ++i)
    {
        CGalevinControlPlayer* control = GetControl(i);
        if (control == nullptr)
            continue;
        // A stick sample in the same step wins over keys, because its check comes after and
        // overwrites the source.
        if (control->m_SteerChanged)
        {
            control->m_Steering.SetTarget(control->m_SteerCount);
            control->m_SteeringSource = CGalevinControlPlayer::SteeringSource_Keys;
        }
        if (control->m_PadSteeringNow)
            control->m_SteeringSource = CGalevinControlPlayer::SteeringSource_Stick;
        // Both springs move by the step's seconds: a period of 20 ms gives 0.02.
        control->m_BrakeSpring.Step(dt);
        control->m_GasSpring.Step(dt);
        // The stick source uses the last pad value as is; the key source steps the steering by the
        // period in milliseconds, not in seconds.
        const f32 steer = control->m_SteeringSource == CGalevinControlPlayer::SteeringSource_Stick
                              ? control->m_PadSteeringValue
                              : control->m_Steering.Step(static_cast<f32>(period));
        if (CSceneToySandYacht* yacht = GetYacht(i))
        {
            yacht->m_InputBrake = control->m_BrakeSpring.m_Value;
            yacht->m_InputGas = control->m_GasSpring.m_Value;
            yacht->m_InputSteer = steer;
        }
    }
    // 4. Boosts that have run their time.
    StepBoostEnd();
    for (u32 i = 0; i < GetPlayerCount(); ++i)
        ApplyGas(i);
}

// Returns false only when a local race has just gone back to the menu; true keeps reading samples.
bool CGalevin::HandleLogicSample(const CInputSample& sample)
{
    const CNamedEntry* action = sample.m_Action;
    if (action == nullptr)
        return true;
    // Any nonzero value counts as pressed, so an axis sample off centre is pressed and one at zero
    // is a release.
    const bool pressed = sample.m_Value != 0;
    if (action == m_InGameActions[Action_Exit])
    {
        if (!pressed)
            return true;
        // A guest asks the host; a host tells its guests and sets the countdown StepMenu acts on;
        // a local race leaves now.
        if (m_GameKind == GalevinGame_Guest)
            SendAdminToHost(AdminExit);
        else if (m_GameKind == GalevinGame_Host)
        {
            SendAdminToGuests(AdminExit);
            m_ExitCountdown = 2;
        }
        else
        {
            ExitToMenu();
            return false;
        }
        return true;
    }
    if (action == m_InGameActions[Action_Reset])
    {
        if (!pressed)
            return true;
        // On press a host restarts the network race, a local race resets, and a guest ignores it.
        if (m_GameKind == GalevinGame_Host)
            ResetNetworkRace();
        else if (m_GameKind != GalevinGame_Guest)
            Reset();
        return true;
    }
    bool wind = false;
    // Wind keys 1 to 3 take WindSpeeds[0] to [2] and keep the current direction; their releases
    // are consumed without effect.
    for (u32 w = 0; w < 3; ++w)
        if (action == m_InGameActions[Action_Wind1 + w])
        {
            wind = true;
            if (pressed)
                SetWind(m_WindDirection, WindSpeeds[w]);
        }
    if (wind || action->m_Kind == EInputKind_Internal)
        return true;
    // A player entry: the player it names must be one of the list.
    const u32 playerIndex = m_GameKind == GalevinGame_Guest ? m_LocalPlayerIndex : action->m_Key2;
    if (playerIndex >= GetPlayerCount())
        return true;
    CGalevinControlPlayer* control = GetControl(playerIndex);
    CSceneToySandYacht* yacht = GetYacht(playerIndex);
    // The entry must be this control's own entry for its code, so an entry of another player with
    // the same code cannot drive this one.
    if (control == nullptr || yacht == nullptr || control->GetAction(action->m_Id) != action)
        return true;
    const f32 axis = sample.GetReal();
    switch (action->m_Id)
    {
    case CGalevinControlPlayer::Control_Accelerate:
        control->m_GasSpring.m_Target = pressed ? 1.f : 0.f;
        break;
    case CGalevinControlPlayer::Control_Brake:
        control->m_BrakeSpring.m_Target = pressed ? 1.f : 0.f;
        break;
    case CGalevinControlPlayer::Control_SteerLeft:
        // Press and release move the count in opposite ways: from a count c, pressing left gives
        // c-1, pressing right too gives c, releasing left gives c+1.
        control->m_SteerCount += pressed ? -1 : 1;
        control->m_SteerChanged = 1;
        break;
    case CGalevinControlPlayer::Control_SteerRight:
        control->m_SteerCount += pressed ? 1 : -1;
        control->m_SteerChanged = 1;
        break;
    case CGalevinControlPlayer::Control_SteerPad:
        control->m_PadSteeringNow = 1;
        // The stick's value is negated before it becomes the steering.
        control->m_PadSteeringValue = -axis;
        break;
    case CGalevinControlPlayer::Control_GasPad:
        // Value and target both take the axis, so the spring does not smooth pad gas; ApplyGas
        // clamps it to 0..1.
        control->m_GasSpring.m_Value = axis;
        control->m_GasSpring.m_Target = axis;
        break;
    case CGalevinControlPlayer::Control_BrakePad:
        control->m_BrakeSpring.m_Value = axis;
        control->m_BrakeSpring.m_Target = axis;
        break;
    case CGalevinControlPlayer::Control_ToggleCam:
        if (pressed)
            control->NextCameraLink();
        break;
    case CGalevinControlPlayer::Control_Action1:
        if (pressed)
        {
            // Toggles the automatic sail; switching it off also sets the choquing angle to a
            // quarter turn.
            const bool automatic = !yacht->IsSailAutomatic();
            yacht->SetSailAutomatic(automatic);
            if (!automatic)
                yacht->SetChoquingAngle(std::numbers::pi_v<f32> / 2.f);
        }
        break;
    case CGalevinControlPlayer::Control_Action2:
        if (pressed)
            yacht->m_IsJumpRequested = 1;
        break;
    default: // Accelerate-Pad does nothing
        break;
    }
    return true;
}

// The one place that makes a yacht's top speed (SetMaxSpeed): at the end of
// every logic step, from the reference speed (twice the wind speed, given
// by SetWind and Reset), times the boost factor while a "Special" bonus's
// boost runs (StartBoost to StepBoostEnd), times the gas spring's value. The
// wind, the boost's start and its end only change those factors; the yacht
// takes them at the end of the same step.
void CGalevin::ApplyGas(u32 playerIndex)
{
    CSceneToySandYacht* yacht = GetYacht(playerIndex);
    CGalevinControlPlayer* control = GetControl(playerIndex);
    const CGalevinPilotState* state = GetPilotState(playerIndex);
    if (yacht == nullptr || control == nullptr)
        return;
    // Boosted while the pilot state's boost start holds a time rather than NoTime.
    const bool boosted = state != nullptr && state->m_BoostStart != CGalevinPilotState::NoTime;
    const f32 gas = std::clamp(control->m_GasSpring.m_Value, 0.f, 1.f);
    // With a reference speed of 20, no boost and a gas value of 0.5, the top speed is 10; with no
    // gas it is 0.
    yacht->SetMaxSpeed((boosted ? BoostSpeedFactor : 1.f) * yacht->m_ReferenceSpeed * gas);
}
