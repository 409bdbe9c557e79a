/*
 * An AI helmsman that sails one boat by the race rules. Each frame Update first runs Sense, which
 * copies the competitor's position, heading, speed, wind, best headings per tack, mark side and
 * start aim point into members. UpdatePhase then sets the race phase from the competitor's status.
 * A manoeuvre or course choice ends in RequestTurn, which records a target as a turn angle from
 * the heading at the time of the request. It refuses a turn that would hit a nearer boat. Steer
 * then moves the rudder toward that target every frame. SetBoat must precede SetReferee, which
 * looks up the competitor by the boat.
 */
#include "regatta/OrqControlPlayerIA.h"

#include "game/GameMobil.h"
#include "geometry/GmBox.h"
#include "geometry/GmBoxOriented.h"
#include "plug/tree/PlugTree.h"
#include "regatta/OrqCourseComponent.h"
#include "regatta/OrqRuleClock.h"
#include "regatta/OrqRuleGeometry.h"
#include "scene/SceneMobil.h"
#include "scene/boat/BoatParam.h"

#include <algorithm>
#include <cmath>

MW_REGISTER_CLASS(COrqControlPlayerIA, CGameControlPlayerIA)

using OrqRuleGeometry::AngleBetween;
using OrqRuleGeometry::Distance;
using OrqRuleGeometry::Forward;
using OrqRuleGeometry::NormalizeAngle;
using OrqRuleGeometry::SegmentsIntersect;
using Rules = COrqISAFRuleEngine;

namespace
{
// Helmsmen alive in the process; the newest takes the count as its number.
u32 s_LiveCount = 0;

constexpr f32 Pi = COrqControlPlayerIA::Pi;
constexpr f32 HalfPi = Pi * 0.5f;
// A mark moved by less than this in x and z has not changed.
constexpr f32 MarkMoveEpsilon = 1e-5f;
// Squared length under which PlaneUnitOf gives the vector back as it is rather than divide by a
// length near zero.
constexpr f32 IAUnitEpsilon = 1e-10f;
// Above this rate of turn (rad/s) the boat already turns one way.
constexpr f32 TurningRate = COrqControlPlayerIA::Deg3;
// Above this rate of turn a turn the other way is not reversed.
constexpr f32 StrongTurningRate = 0.1396f;
// Hull lengths and seconds of the course-component look-ahead.
constexpr f32 ComponentLookAhead = 3.0f;
// Seconds to spare and to the start that keep a boat circling.
constexpr f32 PreStartSlack = 3.0f;
constexpr f32 PreStartClock = 5.0f;

f32 Sign(f32 x)
{
    return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
}

// Example: (3, 4) has squared length 25 and becomes (0.6, 0.8); (0, 0) comes back unchanged.
GmVec2 PlaneUnitOf(const GmVec2& v)
{
    const f32 squared = v.GetSquaredLength();
    return squared < IAUnitEpsilon ? v : v * (1.0f / std::sqrt(squared));
}
} // namespace

COrqControlPlayerIA::COrqControlPlayerIA()
{
    m_Number = ++s_LiveCount;
}

COrqControlPlayerIA::~COrqControlPlayerIA()
{
    --s_LiveCount;
}

u32 COrqControlPlayerIA::GetLiveCount()
{
    return s_LiveCount;
}

void COrqControlPlayerIA::Think() {}

// ---- Set-up ----

void COrqControlPlayerIA::SetBoat(CSceneToyBoat* boat)
{
    m_Boat = boat;
}

// The competitor is found from the boat already set, so SetBoat must come first; a null referee
// also clears the competitor and the rules engine.
void COrqControlPlayerIA::SetReferee(COrqReferee* referee)
{
    m_Referee = referee;
    m_Competitor = referee != nullptr ? referee->FindCompetitorByBoat(m_Boat.Get()) : nullptr;
    m_RulesEngine = referee != nullptr ? referee->GetRulesEngine() : nullptr;
}

void COrqControlPlayerIA::SetRegatta(COrqRegatta* regatta)
{
    m_Regatta = regatta;
}

// ---- The frame ----

void COrqControlPlayerIA::Update()
{
    // Without a referee the rudder keeps its last order.
    if (!m_Referee)
        return;
    // When sensing fails, neither the phase nor the rudder changes this frame.
    if (!Sense())
        return;
    UpdatePhase();
    const bool avoiding = AvoidBoats();
    m_Boat->SetSailStateBorder();
    ChooseSails();
    // A course component in the hull's straight path over the look-ahead overrides every other
    // choice. The request is made again each frame from the current heading, so the boat keeps
    // bearing away until the path is clear.
    if (CourseComponentAhead(0.0f, ComponentLookAhead))
    {
        m_Turning = true;
        BearAway(Deg25);
    }
    else
    {
        if (m_Turning)
        {
            // A turn is dropped while avoiding or when the boat has slowed too much; for example,
            // with a target speed of 8, a speed of 1.9 ends it.
            if (avoiding || m_Speed < 0.25f * m_TargetSpeed)
                m_Turning = false;
            else
            {
                FollowWindShift();
                if (IsTurnDone())
                    m_Turning = false;
            }
        }
        // A turn still in progress is not replaced by a new decision.
        if (!m_Turning && !avoiding)
            Decide();
    }
    Steer();
}

bool COrqControlPlayerIA::Sense()
{
    COrqCompetitor* own = m_Competitor.Get();
    COrqRegatta* regatta = m_Regatta.Get();
    if (own == nullptr || !m_Boat || regatta == nullptr)
        return false;
    COrqCourseComponent* mark = own->GetCurrentMark();
    if (mark == nullptr)
        return false;
    // Course component 2 is compared with the mark and the starting line is
    // read below: a shorter course or a line without its ends is not sailed.
    const u32 componentCount = regatta->GetCourseComponentCount();
    GmVec2 left, right;
    if (componentCount < 3 || !GetStartLineEnds(left, right))
        return false;

    // The rule clock is scaled by 0.001. When an earlier frame returned before this point, m_Now
    // was not updated, so m_FrameTime spans every skipped frame.
    const f32 previousNow = m_Now;
    m_Now = OrqRuleNow() * 0.001f;
    m_FrameTime = m_Now - previousNow;

    // The others, nearest first.
    m_Others.Clear();
    const u32 count = m_Referee->GetCompetitorCount();
    for (u32 i = 0; i < count; ++i)
    {
        COrqCompetitor* other = m_Referee->GetCompetitor(i);
        if (other != nullptr && other != own)
            m_Others.Add(other);
    }
    const GmVec2 ownPosition = own->GetPosition();
    // Comparing squared lengths gives the same order as comparing distances, without square roots.
    std::sort(m_Others.GetData(), m_Others.GetData() + m_Others.GetCount(),
              [&ownPosition](const COrqCompetitor* a, const COrqCompetitor* b)
              {
                  return (a->GetPosition() - ownPosition).GetSquaredLength() <
                         (b->GetPosition() - ownPosition).GetSquaredLength();
              });

    m_Position = own->GetPosition();
    m_Heading = NormalizeAngle(own->GetHeading(), true);
    m_Forward = Forward(m_Heading);
    m_Stern = own->GetStern();
    m_Bow = own->GetBow();
    m_HullLength = own->GetHullLength();
    m_Beam = own->GetBeam();
    m_Speed = own->GetSpeed();
    // A stopped boat counts as 0.001 so that the divisions by m_Speed in Steer, IsTurnBlocked and
    // TurnAwayFromBoat stay finite.
    if (m_Speed == 0.0f)
        m_Speed = 0.001f;

    CSceneToyBoat* boat = m_Boat.Get();
    m_TargetSpeed = boat->GetPolarSpeedForEfficiency() * boat->m_fSpeedFactor;

    m_WindStrength = boat->m_fVentIntenseBeforeShadow;
    // The previous value is kept so that FollowWindShift can turn a pending target by the change
    // of wind.
    m_PreviousWindTo = m_WindTo;
    m_WindTo = NormalizeAngle(boat->m_fVentDir - Pi, true);
    m_Downwind = Forward(m_WindTo);
    m_Upwind = -m_Downwind;

    m_PortTack = Rules::IsPortTack(own);

    // Index 0 of each pair is the current tack and index 1 the other. The boat gives angles
    // relative to the wind; adding Pi and m_WindTo turns them into headings.
    const u32 side = m_PortTack ? 1u : 0u;
    const u32 otherSide = m_PortTack ? 0u : 1u;
    m_BestUpwind[0] = NormalizeAngle(boat->GetBestUpwindAngle(m_WindStrength, side) + Pi + m_WindTo, true);
    m_BestUpwind[1] =
        NormalizeAngle(boat->GetBestUpwindAngle(m_WindStrength, otherSide) + Pi + m_WindTo, true);
    m_BestDownwind[0] =
        NormalizeAngle(boat->GetBestDownwindAngle(m_WindStrength, side) + Pi + m_WindTo, true);
    m_BestDownwind[1] =
        NormalizeAngle(boat->GetBestDownwindAngle(m_WindStrength, otherSide) + Pi + m_WindTo, true);

    m_DownwindSailSet =
        boat->m_eVoile == CSceneToyBoat::Sail_Spi || boat->m_eVoile == CSceneToyBoat::Sail_Code0;

    const GmVec2 markPosition = mark->GetPosition2D();
    // A move under the epsilon on both axes is treated as noise. m_MarkChanged is only set here.
    if (std::fabs(markPosition.x - m_MarkPosition.x) >= MarkMoveEpsilon ||
        std::fabs(markPosition.y - m_MarkPosition.y) >= MarkMoveEpsilon)
    {
        m_MarkPosition = markPosition;
        m_MarkChanged = true;
    }

    COrqCourseComponent* component2 = regatta->GetCourseComponent(2);
    // With six components or fewer, the mark-3 position and the flags for marks 2 and 3 keep their
    // earlier values.
    if (componentCount > 6)
    {
        COrqCourseComponent* component3 = regatta->GetCourseComponent(3);
        m_Mark3Position = component3 != nullptr ? component3->GetPosition2D() : GmVec2{0.0f, 0.0f};
        m_AtMark2 = mark == component2;
        m_AtMark3 = mark == component3;
    }

    m_MarkIsLeft = mark->GetSide() == EOrqCourseComponentSide_Left;
    if (const COrqCourseComponent* previous = own->GetPreviousMark())
        m_PreviousMarkPosition = previous->GetPosition2D();

    // The first leg runs from the middle of the start line; for example, ends (0,0) and (100,0)
    // with the mark at (50,500) give a leg of (0,500).
    const GmVec2 leg =
        mark == component2 ? m_MarkPosition - (left + right) * 0.5f : m_MarkPosition - m_PreviousMarkPosition;

    // 0 and 1: the mark still ahead along the leg; 2 and 3: abeam or behind.
    const u32 raw = OrqRuleGeometry::SideCode(m_Position, m_MarkPosition, leg);
    s32 code = static_cast<s32>(raw);
    // A left-side mark swaps codes 2 and 3; a right-side mark swaps 0 and 1. For example, a raw 0
    // becomes 1.
    if (m_MarkIsLeft)
    {
        if (raw == 2)
            code = 3;
        else if (raw == 3)
            code = 2;
    }
    else if (raw <= 1)
        code = 1 - static_cast<s32>(raw);

    // At mark 3 a code of 2 is always recorded as side 3 after side 2. Otherwise
    // m_PreviousMarkSide changes only when the side does, so it holds the side before the latest
    // change.
    if (m_AtMark3 && code == 2)
    {
        m_MarkSide = 3;
        m_PreviousMarkSide = 2;
    }
    else if (code != m_MarkSide)
    {
        m_PreviousMarkSide = m_MarkSide;
        m_MarkSide = code;
    }

    // m_Phase is still last frame's value here, because UpdatePhase runs after Sense. A leg
    // against the wind is upwind until side 3; a leg with the wind is upwind only at side 3.
    if (m_Phase <= Phase_StartRun)
        m_UpwindLeg = true;
    else if (m_Phase == Phase_Legs)
        m_UpwindLeg = leg.Dot(m_Downwind) < 0.0f ? m_MarkSide != 3 : m_MarkSide == 3;
    else
        m_UpwindLeg = false;

    m_HasRoundEndRecall = own->FindIncident(3) != nullptr;
    m_HasRecall = own->FindIncident(2) != nullptr;
    m_HasPenalty = own->FindIncident(0) != nullptr;
    m_HasOtherPenalty = own->FindIncident(1) != nullptr;
    if (!m_HasPenalty && !m_HasOtherPenalty)
        m_PenaltyTurn = false;

    // A forced turn lasts only until the next Sense.
    m_ForcedTurn = false;
    const CBoatParam* param = boat->GetBoatParam();
    // Any boat type other than MonoCoque counts as a multihull; a boat without parameters counts
    // as a monohull.
    m_IsMultihull = param != nullptr && param->m_BoatType != CBoatParam::BoatType_MonoCoque;

    m_AimOnCurrentTack = ComputeStartAimPoint();
    return true;
}

void COrqControlPlayerIA::UpdatePhase()
{
    m_PreviousPhase = m_Phase;
    const f32 raceClock = m_Referee->m_RaceClock;
    // Status 1 moves Waiting to PreStart. With a slack of 4 and a race clock of 10 the phase
    // becomes PreStart, and with a slack of -0.5 it becomes StartRun. A slack of 1 keeps the
    // phase. Status 2 always picks one of the two. Statuses 3 to 5 are copied as phase values, and
    // other statuses keep the phase.
    switch (m_Competitor->GetStatus())
    {
    case 0:
        m_Phase = Phase_Waiting;
        break;
    case 1:
    {
        if (!m_PreStartSailDone)
        {
            m_Boat->ChangeSail(true);
            m_PreStartSailDone = true;
        }
        if (m_Phase == Phase_Waiting)
            m_Phase = Phase_PreStart;
        // m_AimPoint was set by ComputeStartAimPoint during this frame's Sense.
        const f32 slack = StartSlack(m_AimPoint);
        if (slack > PreStartSlack && raceClock > PreStartClock)
            m_Phase = Phase_PreStart;
        else if (slack < 0.0f)
            m_Phase = Phase_StartRun;
        break;
    }
    case 2:
    {
        const f32 slack = StartSlack(m_AimPoint);
        m_Phase = slack > PreStartSlack && raceClock > PreStartClock ? Phase_PreStart : Phase_StartRun;
        break;
    }
    case 3:
    case 4:
    case 5:
        m_Phase = m_Competitor->GetStatus();
        break;
    default:
        break;
    }
}

bool COrqControlPlayerIA::CourseComponentAhead(f32 angle, f32 t) const
{
    // Near the mark on a leg, or at mark 3, no component blocks the way, so the rounding can go
    // on.
    if ((m_Phase == Phase_Legs && IsNearMark(2.0f)) || m_AtMark3)
        return false;
    const COrqRegatta* regatta = m_Regatta.Get();
    const COrqCompetitor* own = m_Competitor.Get();
    if (regatta == nullptr || own == nullptr)
        return false;
    const u32 count = regatta->GetCourseComponentCount();
    for (u32 i = 0; i < count; ++i)
    {
        const COrqCourseComponent* component = regatta->GetCourseComponent(i);
        const CGameMobil* mobil = component != nullptr ? component->GetGameMobil() : nullptr;
        const CSceneMobil* sceneMobil = mobil != nullptr ? mobil->GetMobil() : nullptr;
        const CPlugTree* tree = sceneMobil != nullptr ? sceneMobil->GetTree() : nullptr;
        if (tree == nullptr)
            continue;
        GmBoxOriented box;
        // The tree's box is placed at the mobil's location. An angle of 0 tests the straight swept
        // hull; any other angle tests the hull turned by that angle.
        box.SetFromBox(tree->GetBBox(), mobil->GetLocation());
        const bool hit = angle == 0.0f ? Rules::SweptHullOverlapsBox(own, box, t)
                                       : Rules::TurnedHullOverlapsBox(own, angle, t, box);
        if (hit)
            return true;
    }
    return false;
}

void COrqControlPlayerIA::FollowWindShift()
{
    // A pending target moves with the wind: when the wind turns by 0.05 rad, the target heading
    // turns by the same amount.
    if (m_TurnAngle != 0.0f)
        m_TurnAngle = NormalizeAngle(m_TurnAngle + m_WindTo - m_PreviousWindTo, true);
}

bool COrqControlPlayerIA::IsTurnDone() const
{
    if (m_TurnAngle == 0.0f)
        return true;
    // e is the turn still left. The turn is done once the heading has passed the target by less
    // than a quarter turn, or comes within TurnDoneError of it.
    const f32 e = NormalizeAngle(m_TurnStartHeading + m_TurnAngle - m_Heading, true);
    if (e * Sign(m_TurnAngle) <= 0.0f && std::fabs(e) < HalfPi)
        return true;
    return std::fabs(e) < TurnDoneError;
}

void COrqControlPlayerIA::Steer()
{
    CSceneToyBoat* boat = m_Boat.Get();
    if (boat == nullptr)
        return;
    const f32 e = NormalizeAngle(m_TurnStartHeading + m_TurnAngle - m_Heading, true);
    const f32 minRadius = boat->GetMinTurningRadius();

    // A downwind sail broaches the boat: the rudder leans against it.
    f32 compensation = 0.0f;
    if (m_DownwindSailSet)
    {
        const f32 heel =
            boat->ComputeGite(boat->m_fIncidentWindDir, boat->m_fVentIntense, CSceneToyBoat::Sail_Spi);
        // The compensation rises with |lof| and falls with speed. At a lof of 0 it stays 0.
        const f32 lof = std::fabs(boat->ComputeLofTerm(heel, CSceneToyBoat::Sail_Spi, 0, m_FrameTime));
        // The turning radius for speed / |lof| tends to 0 as the lof does.
        if (lof > 0.0f)
            compensation = 10.0f * minRadius / (m_Speed / lof + 3.07f);
    }

    f32 steer = 0.0f;
    if (e != 0.0f)
    {
        // The order approaches MaxRudder as the error grows. For example, a min radius of 0 and a
        // speed of 5 give a gain of 0.4, and an error of 1 rad gives 0.33 MaxRudder.
        const f32 gain = std::pow(1.2f, minRadius) * (20.0f / m_Speed) * 0.1f;
        steer = Sign(e) * MaxRudder * (1.0f - std::exp(-gain * std::fabs(e)));
    }
    // The compensation acts on opposite sides on the two tacks. The rudder order has the opposite
    // sign while the boat moves forward.
    const f32 g = m_PortTack ? steer + compensation : steer - compensation;
    boat->SetTargetAngleBarre(m_Speed >= 0.0f ? -g : g);
}

// ---- Turn requests ----

bool COrqControlPlayerIA::RequestTurn(f32 angle, f32 t, bool bothWays)
{
    // The target is measured from the heading at the moment of the request. A refused request
    // holds that heading, because the turn angle is 0.
    m_TurnAngle = 0.0f;
    m_TurnStartHeading = m_Heading;
    f32 d = NormalizeAngle(angle, true);
    if (angle == 0.0f)
        return true;
    // A look-ahead of zero accepts the turn without checking for collisions.
    if (t == 0.0f)
    {
        m_TurnAngle = d;
        return true;
    }
    const bool free = !IsTurnBlocked(d, t);
    const bool freeOther = bothWays && !IsTurnBlocked(-d, t);
    if (bothWays)
    {
        const f32 rate = m_Competitor ? Rules::GetRateOfTurn(m_Competitor.Get()) : 0.0f;
        if (free && freeOther)
        {
            // When both ways are clear, the turn is reversed into a turn of Deg175 the other way
            // in two cases. The first is when the boat already turns the other way faster than
            // TurningRate. The second is when the turn is negative on port or positive on
            // starboard and the boat does not already turn that way faster than StrongTurningRate.
            // For example, on port a turn of -2.8 with no turning becomes +Deg175.
            const bool turningOtherWay =
                (rate > TurningRate && d < 0.0f) || (rate < -TurningRate && d > 0.0f);
            const bool reverse = turningOtherWay ||
                                 (m_PortTack && d < 0.0f && !(rate < -StrongTurningRate)) ||
                                 (!m_PortTack && d > 0.0f && !(rate > StrongTurningRate));
            if (reverse)
                d = -Deg175 * Sign(d);
        }
        else if (!free && freeOther)
            d = -Deg175 * Sign(d);
    }
    // A forced turn is accepted even when both ways are blocked.
    if (m_ForcedTurn || free || freeOther)
    {
        m_TurnAngle = d;
        return true;
    }
    m_TurnAngle = 0.0f;
    return false;
}

bool COrqControlPlayerIA::IsTurnBlocked(f32 angle, f32 t) const
{
    const COrqCompetitor* own = m_Competitor.Get();
    if (own == nullptr)
        return false;
    f32 c = NormalizeAngle(angle, true);
    const u32 count = m_Others.GetCount();
    for (u32 i = 0; i < count; ++i)
        if (Rules::WouldCollideTurning(own, m_Others[i], c, t))
            return true;
    // A turn beyond a quarter is also checked over its first quarter, with a short look-ahead. For
    // example, a min radius of 10, a beam of 3 and a speed of 4 give 2 s.
    if (std::fabs(c) <= HalfPi)
        return false;
    // A turn beyond a quarter: its first quarter, a short look ahead.
    c = Sign(c) * HalfPi;
    const f32 minRadius = m_Boat ? m_Boat->GetMinTurningRadius() : 0.0f;
    const f32 shortT = (0.5f * minRadius + m_Beam) / m_Speed;
    for (u32 i = 0; i < count; ++i)
        if (Rules::WouldCollideTurning(own, m_Others[i], c, shortT))
            return true;
    return false;
}

bool COrqControlPlayerIA::ForceTurn(f32 angle)
{
    m_ForcedTurn = true;
    return RequestTurn(angle, 0.0f, false);
}

bool COrqControlPlayerIA::HoldCourse()
{
    // Clears any turn, so Steer holds the current heading.
    RequestTurn(0.0f, 3.0f, false);
    return true;
}

bool COrqControlPlayerIA::Tack()
{
    if (!m_ForcedTurn && m_Speed < 0.6f * m_TargetSpeed)
        return false;
    // The target is the other tack's best heading. The collision look-ahead is 6 s on port and 13
    // s on starboard.
    const bool accepted = RequestTurn(m_BestUpwind[1] - m_Heading, m_PortTack ? 6.0f : 13.0f, false);
    if (accepted)
    {
        m_ManoeuvreRequested = false;
        m_Turning = true;
    }
    return accepted;
}

bool COrqControlPlayerIA::Gybe()
{
    // Returns true even when the turn is refused; only an accepted gybe clears
    // m_ManoeuvreRequested.
    if (RequestTurn(m_BestDownwind[1] - m_Heading, 9.0f, false))
        m_ManoeuvreRequested = false;
    return true;
}

bool COrqControlPlayerIA::LuffBy(f32 x)
{
    // On port a luff is a negative turn. Unlike Luff, this luff has no limit.
    const f32 target = NormalizeAngle(m_Heading, true) + (m_PortTack ? -x : x);
    return RequestTurn(target - m_Heading, 6.0f, false);
}

bool COrqControlPlayerIA::BearAway(f32 x)
{
    const f32 target = NormalizeAngle(m_Heading, true) + (m_PortTack ? x : -x);
    return RequestTurn(target - m_Heading, 6.0f, false);
}

bool COrqControlPlayerIA::Luff(f32 x)
{
    const f32 target = NormalizeAngle(m_Heading, true) + (m_PortTack ? -x : x);
    // Refused upwind when the target goes more than Deg15 past the current tack's best heading. On
    // other legs it is refused when the heading is already within HalfPi - Deg10 of the wind's
    // opposite.
    if (m_UpwindLeg)
    {
        // Beyond the best upwind heading (measured across the +-pi seam).
        const f32 past = NormalizeAngle(target - m_BestUpwind[0], true);
        if (m_PortTack ? past < -Deg15 : past > Deg15)
            return false;
    }
    else if (std::fabs(NormalizeAngle(m_WindTo - m_Heading, true)) > HalfPi - Deg10)
        return false;
    return RequestTurn(target - m_Heading, 6.0f, false);
}

bool COrqControlPlayerIA::BearAwayFromBest(f32 x)
{
    const f32 best = m_UpwindLeg ? m_BestUpwind[0] : m_BestDownwind[0];
    const f32 target = m_PortTack ? best + x : best - x;
    return RequestTurn(target - m_Heading, 6.0f, false);
}

bool COrqControlPlayerIA::SteerLikeOther(const COrqCompetitor* other)
{
    return RequestTurn(other->GetHeading() - m_Heading, 3.0f, false);
}

bool COrqControlPlayerIA::LuffToMatch(const COrqCompetitor* other)
{
    // Both angles are measured from m_WindTo. The luff happens only when the other boat sails
    // higher by at most 60 degrees; for example, own 1.2 and theirs 1.4.
    const f32 own = std::fabs(NormalizeAngle(m_WindTo - m_Heading, true));
    const f32 theirs = std::fabs(NormalizeAngle(m_WindTo - other->GetHeading(), true));
    if (!(std::fabs(NormalizeAngle(theirs - own, true)) <= Pi / 3.0f && theirs > own))
        return false;
    if (m_UpwindLeg || own <= HalfPi - Deg10)
        return Luff(std::fabs(NormalizeAngle(other->GetHeading() - m_Heading, true)));
    return false;
}

bool COrqControlPlayerIA::TurnAwayFromBoat(const COrqCompetitor* other, f32 x)
{
    // Each turned bow is projected one second ahead. For example, at speed 5 with 4 and 2 m to the
    // other hull, the difference of 2 is above 1.5, so the turn is +x toward the larger gap.
    const GmVec2 plus = m_Bow + Forward(m_Heading + x) * m_Speed;
    const GmVec2 minus = m_Bow + Forward(m_Heading - x) * m_Speed;
    const f32 ePlus = OrqRuleGeometry::PointSegmentDistance(plus, other->GetStern(), other->GetBow());
    const f32 eMinus = OrqRuleGeometry::PointSegmentDistance(minus, other->GetStern(), other->GetBow());
    const f32 diff = std::fabs(ePlus - eMinus);
    if (diff > 0.3f * m_Speed)
        return ForceTurn(ePlus >= eMinus ? x : -x);
    // With nearly equal gaps the turn is cleared, and a difference in between follows the present
    // rate of turn.
    if (diff < 0.1f * m_Speed)
        return ForceTurn(0.0f);
    const f32 rate = m_Competitor ? Rules::GetRateOfTurn(m_Competitor.Get()) : 0.0f;
    return ForceTurn(rate > 0.0f ? std::fabs(x) : -std::fabs(x));
}

// ---- Navigation ----

bool COrqControlPlayerIA::LaylineCrossing(const GmVec2& p, bool firstLegPort, GmVec2& crossing) const
{
    const f32* pair = m_UpwindLeg ? m_BestUpwind : m_BestDownwind;
    const bool firstIsCurrent = firstLegPort == m_PortTack;
    const GmVec2 first = Forward(firstIsCurrent ? pair[0] : pair[1]);
    const GmVec2 second = Forward(firstIsCurrent ? pair[1] : pair[0]);
    // The squared distance serves as the length of both segments. The crossing is where the boat
    // would change tacks to reach p.
    const f32 s = (p - m_Bow).GetSquaredLength();
    return SegmentsIntersect(m_Bow, m_Bow + first * s, p, p - second * s, crossing);
}

bool COrqControlPlayerIA::SailTo(const GmVec2& p, bool sameTack, f32 t)
{
    const bool firstLegPort = sameTack ? m_PortTack : !m_PortTack;
    GmVec2 aim = p;
    bool near = false;
    GmVec2 corner;
    if (LaylineCrossing(p, firstLegPort, corner))
    {
        const f32 minRadius = m_Boat ? m_Boat->GetMinTurningRadius() : 0.0f;
        // Close to the corner at speed, the boat aims at p itself, and upwind it is then marked as
        // turning unless the mark side is 3.
        if (m_Speed > 0.5f * m_TargetSpeed && Distance(m_Position, corner) < minRadius)
            near = true;
        else
            aim = corner;
    }
    const f32 angle = AngleBetween(m_Forward, aim - m_Position);
    // A turn of more than 0.8 Pi may also be made the other way round.
    const bool bothWays = std::fabs(angle) > 0.8f * Pi;
    const bool accepted = RequestTurn(angle, t, bothWays);
    if (m_UpwindLeg)
    {
        if (accepted && near && m_MarkSide != 3)
            m_Turning = true;
        return accepted;
    }
    if (accepted)
        return true;
    // Off the upwind leg a refused route through the corner is tried again straight at p.
    return RequestTurn(AngleBetween(m_Forward, p - m_Position), t, bothWays);
}

bool COrqControlPlayerIA::IsNearMark(f32 x) const
{
    return Distance(m_MarkPosition, m_Bow) < x * m_HullLength;
}

bool COrqControlPlayerIA::GetStartLineEnds(GmVec2& left, GmVec2& right) const
{
    if (!m_Regatta)
        return false;
    COrqCourseComponent* leftEnd = nullptr;
    COrqCourseComponent* rightEnd = nullptr;
    m_Regatta->GetStartLineEnds(leftEnd, rightEnd);
    if (leftEnd == nullptr || rightEnd == nullptr)
        return false;
    left = leftEnd->GetPosition2D();
    right = rightEnd->GetPosition2D();
    return true;
}

GmVec2 COrqControlPlayerIA::GetWindwardBowCorner() const
{
    if (!m_Competitor)
        return m_Bow;
    GmVec2 port, starboard;
    Rules::Corners(m_Competitor.Get(), m_Bow, port, starboard);
    // On port the port corner is used, and on starboard the starboard one.
    return m_PortTack ? port : starboard;
}

f32 COrqControlPlayerIA::BowDistanceToStartLine() const
{
    return PointToStartLineDistance(GetWindwardBowCorner());
}

f32 COrqControlPlayerIA::PointToStartLineDistance(const GmVec2& p) const
{
    GmVec2 left, right;
    if (!GetStartLineEnds(left, right))
        return OrqRuleGeometry::FarDistance;
    return OrqRuleGeometry::PointLineDistance(p, left, right);
}

f32 COrqControlPlayerIA::StartSlack(const GmVec2& p) const
{
    GmVec2 left, right;
    if (!GetStartLineEnds(left, right))
        return -1.0f;
    const GmVec2 corner = GetWindwardBowCorner();
    // -1 means no line, or a ray from the corner toward p that misses the line.
    const GmVec2 far = corner + (p - m_Bow) * 100.0f;
    GmVec2 onLine;
    if (!SegmentsIntersect(corner, far, left, right, onLine))
        return -1.0f;
    f32 route = 0.0f;
    f32 allowance = 0.0f;
    GmVec2 tackPoint;
    // A route through a tack point more than a hull length from the line adds 2 s, or 4 s for a
    // multihull.
    if (LaylineCrossing(p, m_PortTack, tackPoint) && PointToStartLineDistance(tackPoint) > m_HullLength)
    {
        route = Distance(corner, tackPoint) + Distance(tackPoint, onLine);
        allowance = m_IsMultihull ? 4.0f : 2.0f;
    }
    else
        route = Distance(corner, onLine);
    const f32 v = std::max(m_Speed, 0.5f * m_TargetSpeed);
    const f32 raceClock = m_Referee ? m_Referee->m_RaceClock : 0.0f;
    // For example, a race clock of 20, a route of 60 and a speed of 4 give 20 + 1 - 15 = 6.
    return raceClock + 1.0f - (route / v + allowance);
}

bool COrqControlPlayerIA::ComputeStartAimPoint()
{
    GmVec2 left, right;
    if (!GetStartLineEnds(left, right))
        return false;
    const f32 margin = m_HullLength + m_Beam + (m_IsMultihull ? m_Beam : 0.0f);
    // Returns true when the current tack's best heading crosses the line clear of both ends. With
    // a hull of 10 and a beam of 3 on a monohull, the margin is 13.
    for (u32 tack = 0; tack < 2; ++tack)
    {
        GmVec2 crossing;
        if (SegmentsIntersect(m_Bow, m_Bow + Forward(m_BestUpwind[tack]) * 10000.0f, left, right, crossing) &&
            Distance(left, crossing) > margin && Distance(right, crossing) > margin)
        {
            m_AimPoint = crossing;
            return tack == 0;
        }
    }
    // When neither tack reaches the line clear of the ends, the aim is the margin inside the
    // nearer end. For example, the left end (0,0) with the right end at (100,0) gives (13,0).
    const GmVec2 along = PlaneUnitOf(right - left);
    const GmVec2 nearer = OrqRuleGeometry::NearerPoint(m_Position, left, right);
    m_AimPoint = nearer == left ? left + along * margin : right - along * margin;
    return true;
}
