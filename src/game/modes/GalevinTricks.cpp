// CGalevin: the trick step (jumps, spins, flips, wheelies), the scoring,
// the counting of points and gold pans and the HUD effects.
#include "game/modes/Galevin.h"

#include "audio/AudioPort.h"
#include "audio/PlugSound.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/GamePlayer.h"
#include "game/GameRecording.h"
#include "game/modes/GalevinControlPlayer.h"
#include "game/modes/SceneToyFloatingText.h"
#include "hms/HmsItem.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFont.h"
#include "scene/Scene2d.h"
#include "scene/SceneToy.h"
#include "scene/toys/SceneToySandYacht.h"

#include <cstdio>
#include <iterator>

namespace
{
// Below this cosine from its reference an axis has turned by a quarter.
constexpr f32 QuarterCosine = 0.1f;
// An up axis below this vertical component, with the mast touched, is a crash.
constexpr f32 MastCrashUp = 0.1f;
// Height added to the yacht's y by RespawnInPlace when it puts the yacht back where it crashed.
constexpr f32 RespawnHeight = 4.f;
// Ground kind of a contact that ends a jump in a respawn.
constexpr u32 GroundRespawn = 15;
// Lifetime of a floating trick message on the HUD.
constexpr u32 HudLifeMs = 3000;
// Lifetime of a fan icon shown on a level-up.
constexpr u32 FanLifeMs = 4000;
// StepPoints and StepGoldPans move a pilot's count by one only when more than this has passed
// since the last move, so 5 pending points need at least five steps at least 101 ms apart.
constexpr u32 CountPeriodMs = 100;
// A pilot at level L needs L * 10 + 20 points to go up: 20 at level 0, 30 at level 1, 40 at level
// 2.
constexpr u32 PointsPerLevelBase = 20;
constexpr u32 PointsPerLevelStep = 10;
// Size passed for both the HUD counts and the floating trick messages.
const GmVec2 HudTextSize{0.3f, 1.f};

// A trick's HUD text, its position on the HUD and the index of the sound it plays through
// GetHudSound.
struct STrickMessage
{
    const char* m_Text;
    f32 m_X;
    f32 m_Y;
    u32 m_Sound;
};

// Kinds 7 to 32, in order.
const STrickMessage s_TrickMessages[] = {
    {"Great!\n  180", 0.3f, -0.2f, CGalevin::HudSound_Yeah},
    {"Hyper!\n  360", 0.3f, -0.2f, CGalevin::HudSound_Yeah},
    {"Woohoo!\n  540", 0.4f, -0.2f, CGalevin::HudSound_Swing},
    {"You Did It!\n   720", 0.5f, -0.2f, CGalevin::HudSound_Swing},
    {"How Did You\n Done That!\n   900", 0.6f, 0.0f, CGalevin::HudSound_Great},
    {"Oh My God!\n  1080", 0.5f, -0.2f, CGalevin::HudSound_Great},
    {"Swing Baby!\n     Flip", 0.5f, -0.2f, CGalevin::HudSound_Swing},
    {"Swing Baby!\nDouble Flip", 0.5f, -0.2f, CGalevin::HudSound_Swing},
    {" Yoohoo!\nBack Flip", 0.5f, -0.2f, CGalevin::HudSound_Swing},
    {"      Yoohoo!\nDouble Back Flip", 0.7f, -0.2f, CGalevin::HudSound_Swing},
    {"Cab Back Flip", 0.3f, -0.3f, CGalevin::HudSound_Yeah},
    {"Cab Flip", 0.3f, -0.2f, CGalevin::HudSound_Yeah},
    {"Rodeo 360", 0.3f, -0.2f, CGalevin::HudSound_Yeah},
    {"Rodeo 540", 0.4f, -0.2f, CGalevin::HudSound_Swing},
    {"Rodeo 720", 0.5f, -0.2f, CGalevin::HudSound_Swing},
    {"Rodeo 900", 0.5f, 0.0f, CGalevin::HudSound_Great},
    {"Rodeo 1080", 0.5f, -0.2f, CGalevin::HudSound_Great},
    {"Free Style 360", 0.7f, -0.2f, CGalevin::HudSound_Yeah},
    {"Free Style 540", 0.7f, -0.2f, CGalevin::HudSound_Swing},
    {"Free Style 720", 0.7f, -0.2f, CGalevin::HudSound_Swing},
    {"Free Style 900", 0.7f, -0.2f, CGalevin::HudSound_Great},
    {"Free Style 1080", 0.7f, -0.2f, CGalevin::HudSound_Great},
    {"Tail Wheeling", 0.6f, -0.2f, CGalevin::HudSound_Yeah},
    {"Nose Wheeling", 0.6f, -0.2f, CGalevin::HudSound_Yeah},
    {"Left Wheeling", 0.6f, -0.2f, CGalevin::HudSound_Swing},
    {"Right Wheeling", 0.6f, -0.2f, CGalevin::HudSound_Swing},
};
// Keeps the table as long as the trick effect range, so that the index kind - Effect_FirstTrick
// used by GetTrickText and ShowEffect stays inside it.
static_assert(std::size(s_TrickMessages) == CGalevin::Effect_LastTrick - CGalevin::Effect_FirstTrick + 1);

// The ground tricks: message, minimum length and the divisor of the points.
struct SWheelieRule
{
    u32 m_Message;
    u32 m_MinimumMs;
    u32 m_MsPerPoint;
};
// Indexed by the wheelie kind that StepWheelie tries from 0 upward. For the first rule, a 1300 ms
// wheelie scores (1300 - 800) / 50 = 10 points and shows message 29.
const SWheelieRule s_WheelieRules[] = {{29, 800, 50}, {30, 400, 50}, {31, 600, 30}, {32, 600, 30}};

// Whether the ground trick of the kind holds with the wheels' contacts.
bool WheelieHolds(u32 kind, bool front, bool left, bool right)
{
    // StepWheelie tests the kinds in index order, so when several hold, the lowest one is taken.
    switch (kind)
    {
    case CGalevinPilotState::Wheelie_Tail:
        return !front && (left || right);
    case CGalevinPilotState::Wheelie_Nose:
        return front && !left && !right;
    case CGalevinPilotState::Wheelie_Left:
        return !right && (front || left);
    case CGalevinPilotState::Wheelie_Right:
        return !left && (front || right);
    default:
        return false;
    }
}

// One quarter of a rotation about an axis: the counters move on, and the
// two reference axes turn by a quarter towards the side the axis went.
void CountQuarter(u32& quarters, u32& turns, s32& direction, u32& changed, bool towardsFirst, GmVec3& first,
                  GmVec3& second)
{
    // quarters cycles 0..3 and a turn counts when it reaches 3. Tracing from 0: the first quarter
    // gives 1, the second 2, the third 3 with turns 1, and the fourth wraps to 0. A rotation of
    // three quarters already counts as one turn.
    if (++quarters == 3)
        ++turns;
    if (quarters == 4)
        quarters = 0;
    // Both references are rebuilt from each other, so the old values are copied first.
    const GmVec3 oldFirst = first;
    const GmVec3 oldSecond = second;
    if (towardsFirst)
    {
        // changed becomes 1 only when a direction other than -1 was set and it differs from the
        // new one; the first quarter of a jump never marks a change.
        if (direction != -1 && direction != 1)
            changed = 1;
        direction = 1;
        // The pair turns by a quarter: the new first is the old second and the new second is the
        // negated old first. The next test of the axis is then made against the turned reference.
        first = oldSecond;
        second = -oldFirst;
        return;
    }
    if (direction != -1 && direction != 0)
        changed = 1;
    direction = 0;
    second = oldFirst;
    first = -oldSecond;
}
} // namespace

// ---------------------------------------------------------------------------
// The trick step

void CGalevin::StepTricks()
{
    // While StepExitCountdownForTricks answers true, no indicators are updated and no player is
    // stepped.
    if (StepExitCountdownForTricks())
        return;
    // Every control's indicators are updated before any player's tricks are stepped.
    for (u32 i = 0; i < GetPlayerCount(); ++i)
        if (CGalevinControlPlayer* control = GetControl(i))
            control->UpdateIndicators(this);
    for (u32 i = 0; i < GetPlayerCount(); ++i)
        StepTricksPlayer(i);
}

// Each step takes one branch. Airborne: a landing, a crash or counting the rotation. Recovering
// after a respawn: waiting for wheel contact. On the ground: the wheelie check. Ground contact
// lost: a new jump.
void CGalevin::StepTricksPlayer(u32 playerIndex)
{
    CSceneToySandYacht* yacht = GetYacht(playerIndex);
    CGalevinPilotState* state = GetPilotState(playerIndex);
    const GmIso4* location = yacht ? yacht->GetLocation() : nullptr;
    if (!state || !location)
        return;
    // Checked before anything else, so a yacht that fell out of the course is put back at its
    // start without scoring a landing.
    if (m_SeaLevelBase - FallOutDepth > location->m_Trans.y)
    {
        RespawnAtStart(playerIndex);
        return;
    }
    const bool contact = yacht->HasWheelContact();
    // Column 1 of the rotation is the yacht's up axis; its y is how upright the yacht stands.
    const GmVec3 up = location->m_Rot.GetColumn(1);
    if (state->m_Airborne)
    {
        if (contact)
        {
            bool respawnGround = false;
            // The flag is set when any wheel in contact touches a ground whose material has
            // GroundRespawn in its low byte.
            for (u32 w = 0; w < yacht->GetWheelCount(); ++w)
            {
                const CSceneToyVehicle::SWheel& wheel = yacht->GetWheel(w);
                respawnGround =
                    respawnGround || (wheel.m_IsContact && (wheel.m_ContactMaterial & 0xFF) == GroundRespawn);
            }
            // Landing upside down or on the respawn ground puts the yacht back without scoring the
            // jump.
            if (up.y < 0.f || respawnGround)
                RespawnInPlace(playerIndex);
            else
            {
                // LandJump reads the counters that CountRotation built up during the flight; the
                // airborne flag is cleared only after it has scored them.
                LandJump(playerIndex);
                state->m_Airborne = 0;
            }
        }
        else if (yacht->m_IsMastTouched && up.y < MastCrashUp)
            RespawnInPlace(playerIndex);
        else
            CountRotation(*state, up, location->m_Rot.GetColumn(2));
    }
    else if (state->m_Recovering)
    {
        // The first wheel contact after a respawn unlocks air control. No wheelie or jump is
        // checked in that step.
        if (contact)
        {
            yacht->m_IsAirControlLocked = 0;
            state->m_Recovering = 0;
        }
    }
    else if (contact)
        StepWheelie(playerIndex);
    else
        StartJump(playerIndex);
}

// Puts the yacht at its start location with its motion reset. It stays in recovery, with air
// control locked, until StepTricksPlayer sees wheel contact.
void CGalevin::RespawnAtStart(u32 playerIndex)
{
    CSceneToySandYacht* yacht = GetYacht(playerIndex);
    CGalevinPilotState* state = GetPilotState(playerIndex);
    if (!yacht || !state)
        return;
    // The motion is reset before the move, so the yacht does not carry the fall's velocity into
    // the start.
    GmIso4 start;
    GetStartLocation(playerIndex, start);
    yacht->GetItem()->ResetDynamics();
    yacht->SetLocation(start);
    state->m_Airborne = 0;
    state->m_Recovering = 1;
    yacht->m_IsAirControlLocked = 1;
    // The chase camera keeps its distance from where it stands: left where
    // the fall left it, it would look back at the yacht from down the course.
    if (CGalevinControlPlayer* control = GetControl(playerIndex))
        control->PlaceCameraBehindYacht();
}

// Keeps the yacht where it is, raised by RespawnHeight. It faces the horizontal part of the
// take-off heading and waits in recovery like RespawnAtStart.
void CGalevin::RespawnInPlace(u32 playerIndex)
{
    CSceneToySandYacht* yacht = GetYacht(playerIndex);
    CGalevinPilotState* state = GetPilotState(playerIndex);
    const GmIso4* location = yacht ? yacht->GetLocation() : nullptr;
    if (!state || !location)
        return;
    GmIso4 place;
    place.SetIdentity();
    place.m_Trans = location->m_Trans;
    // StartJump has already reversed this when the yacht took off upside down, so the yacht comes
    // back facing the way it was travelling.
    GmVec3 heading = state->m_TakeOffForward;
    heading.y = 0.f;
    // A take-off straight up or down leaves no heading: the yacht comes back unturned.
    if (heading.GetSquaredLength() > 1e-10f)
        place.m_Rot.SetFromDir(heading, false);
    place.m_Trans.y += RespawnHeight;
    yacht->GetItem()->ResetDynamics();
    yacht->SetLocation(place);
    state->m_Airborne = 0;
    state->m_Recovering = 1;
    yacht->m_IsAirControlLocked = 1;
}

// Takes a snapshot of the yacht's axes as the references for counting flips and spins, and clears
// the counters of the previous jump.
void CGalevin::StartJump(u32 playerIndex)
{
    CSceneToySandYacht* yacht = GetYacht(playerIndex);
    CGalevinPilotState* state = GetPilotState(playerIndex);
    const GmIso4* location = yacht ? yacht->GetLocation() : nullptr;
    if (!state || !location)
        return;
    state->m_Airborne = 1;
    state->m_TakeOffForward = location->m_Rot.GetColumn(2);
    state->m_ReferenceForward = location->m_Rot.GetColumn(2);
    state->m_ReferenceUp = location->m_Rot.GetColumn(1);
    state->m_ReferenceSide = location->m_Rot.GetColumn(0);
    // Upside down at take-off, the forward axis points backward along the travel, so the stored
    // heading is reversed.
    if (location->m_Rot.GetColumn(1).y < 0.f)
        state->m_TakeOffForward = -state->m_TakeOffForward;
    state->m_SpinQuarters = 0;
    state->m_FlipQuarters = 0;
    state->m_Spins = 0;
    state->m_SpinDirectionChanged = 0;
    state->m_Flips = 0;
    state->m_FlipDirectionChanged = 0;
    state->m_Recovering = 0;
    state->m_SpinDirection = CGalevinPilotState::NoDirection;
    state->m_FlipDirection = CGalevinPilotState::NoDirection;
    // A wheelie still in progress at take-off is dropped without scoring.
    state->m_WheelieStart = CGalevinPilotState::NoTime;
}

// The flip first (up against the reference up; the references turn in the
// plane of forward and up), then the spin against the reference forward as
// the flip left it (turning in the plane of side and forward).
void CGalevin::CountRotation(CGalevinPilotState& state, const GmVec3& up, const GmVec3& forward)
{
    // A flip goes towards the first reference (direction 1) when up has tilted against the
    // reference forward.
    if (up.Dot(state.m_ReferenceUp) < QuarterCosine)
        CountQuarter(state.m_FlipQuarters, state.m_Flips, state.m_FlipDirection, state.m_FlipDirectionChanged,
                     up.Dot(state.m_ReferenceForward) < 0.f, state.m_ReferenceForward, state.m_ReferenceUp);
    // The spin is tested against m_ReferenceForward after any flip quarter above has turned it.
    if (forward.Dot(state.m_ReferenceForward) < QuarterCosine)
        CountQuarter(state.m_SpinQuarters, state.m_Spins, state.m_SpinDirection, state.m_SpinDirectionChanged,
                     forward.Dot(state.m_ReferenceSide) < 0.f, state.m_ReferenceSide,
                     state.m_ReferenceForward);
}

// Scores 5 points for each spin and each flip, plus 5 for half a spin. For example 1 spin, 1 flip
// and 2 spare quarters give 15. Three or more spins with no flip is a fixed 30. Kind 0 means no
// message.
u32 CGalevin::ScoreJump(const CGalevinPilotState& state, u32* messageKind)
{
    const u32 s = state.m_Spins;
    const u32 f = state.m_Flips;
    // One or two spare quarters count as a half spin. A 180 with no flips is kind 7 for 5 points;
    // at three quarters the turn counts instead and the half is gone.
    const bool half = state.m_SpinQuarters == 1 || state.m_SpinQuarters == 2;
    // A back flip is one whose last flip direction was 1, towards the reference forward.
    const bool back = state.m_FlipDirection == 1;
    u32 points = 5 * (s + f) + (half ? 5 : 0);
    u32 kind = 0;
    if (s == 0)
    {
        // With no spin, a half spin decides first; otherwise the flip count picks the message, and
        // 3 or more flips share the single-flip kinds.
        if (half)
            kind = f > 0 ? (back ? 17 : 18) : 7;
        else if (f == 0)
            kind = 0;
        else if (f == 2)
            kind = back ? 16 : 14;
        else
            kind = back ? 15 : 13;
    }
    else if (s == 1)
    {
        // One spin with flips is a back kind or a forward kind by the flip direction; without
        // flips it is a plain spin kind.
        if (half)
            kind = f > 0 ? (back ? 20 : 25) : 9;
        else
            kind = f > 0 ? (back ? 19 : 24) : 8;
    }
    else if (s == 2)
    {
        // Two spins follow the same pattern as one spin, with their own kinds.
        if (half)
            kind = f > 0 ? (back ? 22 : 27) : 11;
        else
            kind = f > 0 ? (back ? 21 : 26) : 10;
    }
    else if (f > 0)
        kind = back ? 23 : 28;
    else
    {
        // The fixed points replace the sum here. Four spins would otherwise already give 20.
        kind = 12;
        points = 30;
    }
    // The message kind is optional for the caller.
    if (messageKind)
        *messageKind = kind;
    return points;
}

// Shows the jump's message and adds its points, skipping either one when it is zero.
void CGalevin::LandJump(u32 playerIndex)
{
    const CGalevinPilotState* state = GetPilotState(playerIndex);
    if (!state)
        return;
    u32 kind = 0;
    const u32 points = ScoreJump(*state, &kind);
    if (kind != 0)
        ShowEffect(kind, playerIndex);
    if (points != 0)
        AddPoints(points, playerIndex);
}

// Wheels 0 (front), 1 (left) and 2 (right); a yacht with fewer has no
// ground tricks.
void CGalevin::StepWheelie(u32 playerIndex)
{
    // A wheelie starts when the first kind that holds is seen. Nothing happens while it keeps
    // holding. When it breaks, it is scored if it lasted long enough.
    CSceneToySandYacht* yacht = GetYacht(playerIndex);
    CGalevinPilotState* state = GetPilotState(playerIndex);
    if (!yacht || !state || yacht->GetWheelCount() < 3)
        return;
    const bool front = yacht->GetWheel(0).m_IsContact != 0;
    const bool left = yacht->GetWheel(1).m_IsContact != 0;
    const bool right = yacht->GetWheel(2).m_IsContact != 0;
    const u32 now = GameFrameTime();
    if (state->m_WheelieStart == CGalevinPilotState::NoTime)
    {
        for (u32 kind = 0; kind < std::size(s_WheelieRules); ++kind)
            if (WheelieHolds(kind, front, left, right))
            {
                state->m_WheelieStart = now;
                state->m_WheelieKind = kind;
                return;
            }
        return;
    }
    if (WheelieHolds(state->m_WheelieKind, front, left, right))
        return;
    // Measured in frame time with unsigned arithmetic, so the difference stays right across a wrap
    // of the clock.
    const u32 length = now - state->m_WheelieStart;
    state->m_WheelieStart = CGalevinPilotState::NoTime;
    // A kind outside the rules table is cleared without scoring.
    if (state->m_WheelieKind >= std::size(s_WheelieRules))
        return;
    const SWheelieRule& rule = s_WheelieRules[state->m_WheelieKind];
    // The length must exceed the minimum: a nose wheelie of exactly 400 ms scores nothing.
    if (length <= rule.m_MinimumMs)
        return;
    ShowEffect(rule.m_Message, playerIndex);
    // The points are truncated: a 1000 ms right wheelie gives (1000 - 600) / 30 = 13.
    AddPoints((length - rule.m_MinimumMs) / rule.m_MsPerPoint, playerIndex);
}

// ---------------------------------------------------------------------------
// Points and gold pans

void CGalevin::AddPoints(u32 count, u32 playerIndex)
{
    // Points are not added at once. They are queued and counted off one at a time by StepPoints,
    // which uninstalls its command when all pilots are idle, so the command is reinstalled on
    // later calls.
    CGalevinPilotState* state = GetPilotState(playerIndex);
    if (!state)
        return;
    // Pending points from several bonuses or tricks add up and are counted off together.
    state->m_PendingPoints += count;
    if (!m_PointsCommand)
        GameStartCommand(m_PointsCommand, this, &CGalevin::StepPoints, EMwScheme_Update);
    else
        m_PointsCommand->Install();
}

void CGalevin::AddGoldPans(u32 count, u32 playerIndex)
{
    // Works like AddPoints, with StepGoldPans counting off the queue.
    CGalevinPilotState* state = GetPilotState(playerIndex);
    if (!state)
        return;
    state->m_PendingGoldPans += count;
    if (!m_GoldPansCommand)
        GameStartCommand(m_GoldPansCommand, this, &CGalevin::StepGoldPans, EMwScheme_Update);
    else
        m_GoldPansCommand->Install();
}

// Counts one point per pilot per period, shows a heart for it and handles level-ups. Only the
// first m_PlayerCount states are stepped, and never more than exist.
void CGalevin::StepPoints()
{
    const u32 now = GameFrameTime();
    bool allIdle = true;
    const u32 count = m_PlayerCount < m_PilotStates.GetCount() ? m_PlayerCount : m_PilotStates.GetCount();
    for (u32 i = 0; i < count; ++i)
    {
        CGalevinPilotState& state = m_PilotStates[i];
        if (state.m_PendingPoints == 0)
            continue;
        // Unsigned difference, so the check also holds after the frame clock wraps.
        if (now - state.m_LastPointTime > CountPeriodMs)
        {
            state.m_LastPointTime = now;
            --state.m_PendingPoints;
            ++state.m_LevelPoints;
            ShowEffect(Effect_Heart, i);
            // Example: at level 0 the 20th point brings level 1 and resets the level points; the
            // odd level shows the first fan of the pilot's kind.
            if (state.m_LevelPoints == state.m_Level * PointsPerLevelStep + PointsPerLevelBase)
            {
                state.m_LevelPoints = 0;
                ++state.m_Level;
                // Pilot 0 gets the male fans; any other pilot gets the female fans.
                const bool firstPilot = state.m_Pilot == 0;
                if (state.m_Level % 2 == 0)
                    ShowEffect(firstPilot ? Effect_FanMale2 : Effect_FanFemale2, i);
                else
                    ShowEffect(firstPilot ? Effect_FanMale1 : Effect_FanFemale1, i);
            }
        }
        // A pilot that still has points queued keeps the command installed.
        if (state.m_PendingPoints != 0)
            allIdle = false;
    }
    if (allIdle && m_PointsCommand)
        m_PointsCommand->Uninstall();
}

// Same counting as StepPoints for gold pans, with no levels. m_GoldPans only grows here.
void CGalevin::StepGoldPans()
{
    const u32 now = GameFrameTime();
    bool allIdle = true;
    const u32 count = m_PlayerCount < m_PilotStates.GetCount() ? m_PlayerCount : m_PilotStates.GetCount();
    for (u32 i = 0; i < count; ++i)
    {
        CGalevinPilotState& state = m_PilotStates[i];
        if (state.m_PendingGoldPans == 0)
            continue;
        if (now - state.m_LastGoldPanTime > CountPeriodMs)
        {
            state.m_LastGoldPanTime = now;
            --state.m_PendingGoldPans;
            ++state.m_GoldPans;
            ShowEffect(Effect_GoldPan, i);
        }
        if (state.m_PendingGoldPans != 0)
            allIdle = false;
    }
    if (allIdle && m_GoldPansCommand)
        m_GoldPansCommand->Uninstall();
}

// ---------------------------------------------------------------------------
// HUD effects

const char* CGalevin::GetTrickText(u32 kind)
{
    // Answers null for any kind outside the trick range.
    if (kind < Effect_FirstTrick || kind > Effect_LastTrick)
        return nullptr;
    return s_TrickMessages[kind - Effect_FirstTrick].m_Text;
}

// Plays a fresh instance of the sound. It does nothing when the port or the sound is missing or no
// instance can be acquired.
void CGalevin::PlayHudSound(CPlugSound* sound)
{
    CAudioPort* port = GetAudioPort();
    if (!port || !sound)
        return;
    CPlugSound* instance = nullptr;
    if (!port->AcquireSoundInstance(sound, instance) || !instance)
        return;
    port->PlaySound(instance, nullptr);
}

// Places a new copy of the solid on the pilot's HUD at (x, y) with the given lifetime. It answers
// null when there is no solid or no HUD scene.
CSceneToy* CGalevin::SpawnHudIcon(CPlugSolid* solid, u32 playerIndex, u32 lifeMs, f32 x, f32 y)
{
    CScene2d* hud = GetHudScene(playerIndex);
    if (!solid || !hud)
        return nullptr;
    const CMwNodRef<CSceneToy> toy(new CSceneToy);
    toy->SetLifeTime(lifeMs);
    // Each icon gets its own instance of the solid, so several icons from one solid do not share
    // it.
    const CMwNodRef<CPlugSolid> instance(solid->Instantiate());
    toy->SetSolid(instance.Get());
    GmIso4 at = GmIso4Identity;
    at.SetTranslation(x, y, 0.f);
    hud->AddMobil(toy.Get(), at); // the scene holds it
    return toy.Get();
}

// The icon and the number of a pilot's count stay on the HUD for the whole
// race, so that the pilot sees the points and gold pans at any time, not
// only while they are counted; each is made once and kept (watched).
void CGalevin::ShowHudCount(bool heart, u32 playerIndex)
{
    CGalevinPilotState* state = GetPilotState(playerIndex);
    CScene2d* hud = GetHudScene(playerIndex);
    if (!state || !hud)
        return;
    // References into the pilot's state, so the assignments below store the new toys in it.
    CSceneToy*& icon = heart ? state->m_HeartIcon : state->m_GoldPanIcon;
    CSceneToy*& text = heart ? state->m_PointsText : state->m_GoldPansText;
    if (!icon && (icon = SpawnHudIcon(GetHudSolid(heart ? HudSolid_Heart : HudSolid_GoldPan), playerIndex, 0,
                                      -0.75f, heart ? 0.8f : 0.4f)) != nullptr)
        icon->DependantAdd(this);
    char number[16];
    // The heart count shows the points within the current level, which StepPoints resets at a
    // level-up; the gold pan count is the total.
    std::snprintf(number, sizeof(number), "%u", heart ? state->m_LevelPoints : state->m_GoldPans);
    // An existing number is changed in place; a new one is made only while a font is set.
    if (text)
        text->ChangeText(number, HudTextSize);
    else if (m_Font)
    {
        const CMwNodRef<CSceneToy> toy(new CSceneToy);
        toy->SetText(m_Font.Get(), HudTextSize, number);
        GmIso4 at = GmIso4Identity;
        at.SetTranslation(-0.4f, heart ? 0.71f : 0.31f, 0.f);
        hud->AddMobil(toy.Get(), at);
        text = toy.Get();
        text->DependantAdd(this);
    }
}

// Dispatches by kind. Heart and gold pan update the HUD count. The fan kinds spawn a timed icon.
// Groovy only plays a sound. Every other kind is a trick message. Nothing is shown for a pilot
// without a control or for a kind at or beyond Effect_Count.
void CGalevin::ShowEffect(u32 kind, u32 playerIndex)
{
    CGalevinPilotState* state = GetPilotState(playerIndex);
    if (!state || !GetControl(playerIndex) || kind >= Effect_Count)
        return;
    CScene2d* hud = GetHudScene(playerIndex);
    if (kind == Effect_Heart || kind == Effect_GoldPan)
    {
        const bool heart = kind == Effect_Heart;
        ShowHudCount(heart, playerIndex);
        PlayHudSound(GetHudSound(heart ? HudSound_Heart : HudSound_GoldPan));
        return;
    }
    // Relies on the four fan kinds being consecutive from Effect_FanFemale1 up to Effect_FanMale2,
    // with heart and gold pan handled above.
    if (kind <= Effect_FanMale2)
    {
        static constexpr f32 FanPlaces[4][2] = {
            {-0.7f, -0.45f}, {0.7f, -0.45f}, {-0.7f, -0.45f}, {0.65f, -0.5f}};
        // The same offset from Effect_FanFemale1 picks the place and the HUD solid.
        const f32* at = FanPlaces[kind - Effect_FanFemale1];
        SpawnHudIcon(GetHudSolid(HudSolid_FanFemale1 + (kind - Effect_FanFemale1)), playerIndex, FanLifeMs,
                     at[0], at[1]);
        PlayHudSound(GetHudSound(HudSound_Kiss));
        return;
    }
    if (kind == Effect_Groovy)
    {
        PlayHudSound(GetHudSound(HudSound_Groovy));
        return;
    }
    // Kinds left here are read as tricks, indexed from Effect_FirstTrick.
    const STrickMessage& message = s_TrickMessages[kind - Effect_FirstTrick];
    if (hud && m_Font)
    {
        const CMwNodRef<CSceneToyFloatingText> toy(new CSceneToyFloatingText);
        toy->SetFontAndText(m_Font.Get(), HudTextSize.x, HudTextSize.y, message.m_Text);
        toy->SetLifeTime(HudLifeMs);
        GmIso4 at = GmIso4Identity;
        at.SetTranslation(message.m_X, message.m_Y, 0.f);
        hud->AddMobil(toy.Get(), at);
        // Only the newest trick text is kept in m_TrickText; the one before it is handed to
        // DropWatchedToy first.
        DropWatchedToy(m_TrickText);
        m_TrickText = toy.Get();
        m_TrickText->DependantAdd(this);
        toy->StartAnimation();
    }
    // The trick's sound plays even when there is no HUD scene or font to show its text.
    PlayHudSound(GetHudSound(message.m_Sound));
}

void CGalevin::SetFont(CPlugFont* font)
{
    m_Font = font;
}

void CGalevin::SetHudSolid(u32 index, CPlugSolid* solid)
{
    // Indexes out of range are ignored.
    if (index < HudSolid_Count)
        m_HudSolids[index] = solid;
}

void CGalevin::SetHudSound(u32 index, CPlugSound* sound)
{
    // Indexes out of range are ignored.
    if (index < HudSound_Count)
        m_HudSounds[index] = sound;
}

CGalevinPilotState& CGalevin::AddPilotState()
{
    // Appends a default state and returns the new last element of the array.
    m_PilotStates.Add(CGalevinPilotState{});
    return m_PilotStates[m_PilotStates.GetCount() - 1];
}
