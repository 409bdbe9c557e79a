// COrqControlPlayerIA: the decisions of each phase of the race, the answers
// to a recall or a penalty, the choice of sheets and sail set, and keeping
// clear of the other boats. Every decision ends in a turn order through the
// turn helpers or in a change of the boat's sheets or sails.
#include "regatta/OrqControlPlayerIA.h"

#include "foundation/base/MwRandom.h"
#include "geometry/GmVec3.h"
#include "regatta/OrqCourseComponent.h"

#include <algorithm>
#include <cmath>

using namespace OrqRuleGeometry;

namespace
{
using Engine = COrqISAFRuleEngine;

// A right angle in radians; it turns the boat-to-mark direction to place approach points abeam of
// the mark, and it is the size of the bear-away or luff ordered right at the mark.
constexpr f32 DecideHalfPi = COrqControlPlayerIA::Pi * 0.5f;
// One sixth of a turn, the step of a penalty turn.
constexpr f32 PenaltyTurnStep = 1.047f;
// A wind shadow coefficient below this counts as being blanketed.
constexpr f32 ShadowCoefficient = 0.7f;
// Distance answered when there is nothing to measure from.
constexpr f32 NoDistance = 1000.0f;
// The length of the rays cast toward a line.
constexpr f32 RayLength = 10000.0f;
// The sail set taken down when the boat sails closer than 60 degrees.
constexpr f32 SixtyDegreesFromWind = 2.0944f;

GmVec2 Middle(const GmVec2& a, const GmVec2& b)
{
    return (a + b) * 0.5f;
}

// u normalised; unchanged when it is too short to have a direction.
GmVec2 Normalised(const GmVec2& u)
{
    // Vectors shorter than 1e-5 are returned as they are rather than divided by a near-zero
    // length, so two start-line ends at one spot give a zero direction instead of infinities.
    const f32 l2 = u.GetSquaredLength();
    if (l2 < 1e-10f)
        return u;
    return u * (1.0f / std::sqrt(l2));
}

// A random integer 0..32767 from the engine's generator.
f32 DrawRandom()
{
    // Callers scale this differently: dividing by 32768 keeps a value strictly below 1, while
    // dividing by 32767 can reach exactly 1.
    return static_cast<f32>(GetMwRandom().Next());
}
} // namespace

// ---------------------------------------------------------------------------
// Predicates

bool COrqControlPlayerIA::IsWithinReach(const COrqCompetitor* other, f32 x) const
{
    // Compares hull distance with how far the faster of the two boats sails in x seconds; for
    // example, speeds 3 and 5 with x 1.5 give a reach of 7.5.
    const f32 speed = std::max(m_Speed, other->GetSpeed());
    return Engine::HullDistance(m_Competitor.Get(), other) <= x * speed;
}

bool COrqControlPlayerIA::ConvergesWith(const COrqCompetitor* other, f32 t, u32& who) const
{
    return Engine::WillConverge(m_Competitor.Get(), other, t, who);
}

bool COrqControlPlayerIA::ConvergesWith(const COrqCompetitor* other, f32 t) const
{
    // For callers that only need the yes or no; the engine's answer about which boat is involved
    // is dropped.
    u32 who = 0;
    return ConvergesWith(other, t, who);
}

bool COrqControlPlayerIA::IsInWindShadowOf(const COrqCompetitor* other) const
{
    // Asks the other boat for its wind shadow at our position, with our 2D y mapped onto the 3D z
    // axis; blanketed means the call reports a shadow and the coefficient is under 0.7.
    const CSceneToyBoat* boat = other->GetBoat();
    if (!boat)
        return false;
    f32 offset = 0.0f;
    f32 coefficient = 1.0f;
    const GmVec3 at{m_Position.x, 0.0f, m_Position.y};
    return boat->GetWindShadow(at, offset, coefficient) != 0 && coefficient < ShadowCoefficient;
}

bool COrqControlPlayerIA::IsBlanketing(const COrqCompetitor* other) const
{
    // The mirror of IsInWindShadowOf: our own boat's shadow is sampled at the other boat's
    // position.
    const CSceneToyBoat* boat = m_Boat.Get();
    if (!boat)
        return false;
    f32 offset = 0.0f;
    f32 coefficient = 1.0f;
    const GmVec2& p = other->GetPosition();
    const GmVec3 at{p.x, 0.0f, p.y};
    return boat->GetWindShadow(at, offset, coefficient) != 0 && coefficient < ShadowCoefficient;
}

u32 COrqControlPlayerIA::CountBoatsAhead() const
{
    // Counts only within three hull lengths of the mark or at the third mark; elsewhere the answer
    // is 0, so approach points keep their smallest radius.
    if (!IsNearMark(3.0f) && !m_AtMark3)
        return 0;
    const COrqCompetitor* own = m_Competitor.Get();
    const f32 toMark = Distance(m_MarkPosition, m_Position);
    u32 count = 0;
    for (const COrqCompetitor* o : m_Others)
    {
        // Only boats overlapped with us or within two beams count, and only if they are nearer the
        // mark than we are and also nearer to us than the mark is.
        const bool close = Engine::AreOverlapped(o, own) || Engine::HullDistance(own, o) < 2.0f * m_Beam;
        if (!close)
            continue;
        if (Distance(m_MarkPosition, o->GetPosition()) < toMark &&
            Distance(o->GetPosition(), m_Position) < toMark)
            ++count;
    }
    return count;
}

bool COrqControlPlayerIA::CrossesMarkLine(const GmVec2& p, u32 which) const
{
    // which 1 casts the ray from the bow on the present tack's best heading against a line through
    // p on the other tack's heading; any other value swaps the two headings.
    const f32* best = m_UpwindLeg ? m_BestUpwind : m_BestDownwind;
    const GmVec2 a = Forward(which == 1 ? best[0] : best[1]);
    const GmVec2 b = Forward(which == 1 ? best[1] : best[0]);
    const GmVec2 end = m_Bow + a * RayLength;
    GmVec2 x;
    // The line through p is tested in both directions, each 10000 long, so p is treated as lying
    // in the middle of an unbounded layline.
    return SegmentsIntersect(m_Bow, end, p, p - b * RayLength, x) ||
           SegmentsIntersect(m_Bow, end, p, p + b * RayLength, x);
}

bool COrqControlPlayerIA::IsBetweenLaylines() const
{
    // True only when both tack orders reach the mark's laylines, which is what section 2 and 3 of
    // AvoidWhileRacing need before choosing to tack.
    return CrossesMarkLine(m_MarkPosition, 0) && CrossesMarkLine(m_MarkPosition, 1);
}

bool COrqControlPlayerIA::GetFinishLineEnds(GmVec2& first, GmVec2& second) const
{
    const COrqRegatta* regatta = m_Regatta.Get();
    if (!regatta)
        return false;
    COrqCourseComponent* left = nullptr;
    COrqCourseComponent* right = nullptr;
    regatta->GetFinishLineEnds(left, right);
    if (!left || !right)
        return false;
    first = left->GetPosition2D();
    second = right->GetPosition2D();
    return true;
}

bool COrqControlPlayerIA::FinishLineCrossing(GmVec2& crossing) const
{
    GmVec2 f;
    GmVec2 g;
    if (!GetFinishLineEnds(f, g))
        return false;
    // Margin kept from each end of the line: hull plus beam, plus another beam for a multihull;
    // for example, hull 10 and beam 3 give 13, or 16 for a multihull.
    const f32 m = m_HullLength + m_Beam + (m_IsMultihull ? m_Beam : 0.0f);
    GmVec2 x;
    // The ray follows the best downwind heading of the present tack, not the boat's heading; a
    // crossing within the margin of either end is refused.
    if (!SegmentsIntersect(m_Bow, m_Bow + Forward(m_BestDownwind[0]) * RayLength, f, g, x))
        return false;
    if (Distance(f, x) <= m || Distance(g, x) <= m)
        return false;
    crossing = x;
    return true;
}

// ---------------------------------------------------------------------------
// Decisions by phase

void COrqControlPlayerIA::Decide()
{
    CSceneToyBoat* boat = m_Boat.Get();
    if (!boat)
        return;
    switch (m_Phase)
    {
    case Phase_Waiting:
        // Waiting only eases the sheets; no turn is ordered.
        boat->SetSailStateChoquer();
        break;
    case Phase_PreStart:
    case Phase_StartRun:
        // The start run hardens the sheets and then shares the pre-start chain, whose order is a
        // round-end recall, then a recall, then a penalty; a penalty that CheckPenalty takes over
        // ends the frame.
        if (m_Phase == Phase_StartRun)
            boat->SetSailStateBorder();
        if (m_HasRoundEndRecall)
            RoundEndReturn();
        else if (m_HasRecall)
            RecallReturn();
        else if (CheckPenalty())
            break;
        else if (m_Phase == Phase_PreStart)
            PreStartStep();
        else
            StartRun();
        break;
    case Phase_Legs:
        // In both racing phases a penalty turn in progress takes the place of the leg decision.
        if (!CheckPenalty())
            LegsStep();
        break;
    case Phase_FinalLeg:
        if (!CheckPenalty())
            FinalLegStep();
        break;
    case Phase_Finished:
        boat->SetSailStateChoquer();
        AfterFinishStep();
        break;
    default:
        break;
    }
}

bool COrqControlPlayerIA::CheckPenalty()
{
    // Acts only when a penalty flag is set and the rules engine applies to this competitor; the
    // result is whether SteerPenaltyTurn took the frame.
    if (!m_HasOtherPenalty && !m_HasPenalty)
        return false;
    const COrqISAFRuleEngine* rules = m_RulesEngine.Get();
    if (!rules || !rules->RulesApplyTo(m_Competitor.Get()))
        return false;
    return SteerPenaltyTurn();
}

void COrqControlPlayerIA::RoundEndReturn()
{
    GmVec2 left;
    GmVec2 right;
    if (!GetStartLineEnds(left, right))
        return;
    // The end nearer to the boat, chosen as NearerPoint does (the second on
    // a tie).
    const bool nearLeft = Distance(right, m_Position) > Distance(left, m_Position);
    const GmVec2 n = nearLeft ? left : right;
    const GmVec2 u = Normalised(right - left);
    // The aim lies k = beam plus hull length from the nearer end, for example 3 + 10 = 13 times
    // m_Downwind or the line direction; which of the four offsets is used depends on the side code
    // of the bow against that end and the upwind direction.
    const f32 k = m_Beam + m_HullLength;
    const GmVec2& d = m_Downwind;
    GmVec2 aim;
    switch (SideCode(m_Bow, n, m_Upwind))
    {
    case 0:
        aim = nearLeft ? left + d * k : right - d * k;
        break;
    case 1:
        aim = nearLeft ? left - d * k : right + d * k;
        break;
    case 2:
        aim = nearLeft ? left - u * k : right - d * k;
        break;
    default:
        aim = nearLeft ? left - d * k : right + u * k;
        break;
    }
    // The aim is tried on the present tack first and then on the other tack, both with a 6 s
    // look-ahead.
    if (!SailTo(aim, true, 6.0f))
        SailTo(aim, false, 6.0f);
}

void COrqControlPlayerIA::RecallReturn()
{
    // Two beams downwind of the target, so the boat aims to recross from below.
    const GmVec2 below = m_Downwind * (2.0f * m_Beam);
    GmVec2 x;
    // The finish-line crossing is preferred; without one the boat returns to the middle of the
    // starting line.
    if (FinishLineCrossing(x))
    {
        SailTo(x + below, true, 6.0f);
        return;
    }
    GmVec2 left;
    GmVec2 right;
    if (!GetStartLineEnds(left, right))
        return;
    SailTo(Middle(left, right) + below, true, 6.0f);
}

void COrqControlPlayerIA::DrawPreStartOffset()
{
    // j is a whole number from 0 to 6, so the offset runs from 4 to 13 times beam plus hull length
    // downwind; with beam 3 and hull 10 that is 52 for j 0 and 169 for j 6.
    const s32 j = static_cast<s32>(DrawRandom() / 32768.0f * 7.0f);
    m_PreStartOffset = m_Downwind * ((m_Beam + m_HullLength) * (4.0f + 1.5f * static_cast<f32>(j)));
}

void COrqControlPlayerIA::PreStartStep()
{
    GmVec2 left;
    GmVec2 right;
    if (!GetStartLineEnds(left, right))
        return;
    // A zero offset means none has been drawn yet, so one is drawn even without a change of tack.
    const bool noOffset = std::fabs(m_PreStartOffset.x) < 1e-5f && std::fabs(m_PreStartOffset.y) < 1e-5f;
    GmVec2 aim;
    // Port and starboard alternate between the two ends, and a new random offset is drawn each
    // time the tack flips m_PreStartLeft.
    if (m_PortTack)
    {
        // Port tack: toward a point below the Right end.
        if (m_PreStartLeft || noOffset)
            DrawPreStartOffset();
        aim = right + m_PreStartOffset;
        m_PreStartLeft = false;
    }
    else
    {
        if (!m_PreStartLeft || noOffset)
            DrawPreStartOffset();
        aim = left + m_PreStartOffset;
        m_PreStartLeft = true;
    }
    if (!SailTo(aim, true, 9.0f))
        HoldCourse();
}

void COrqControlPlayerIA::StartRun()
{
    // While the aim point cannot be fetched on the present tack, a tack is requested, and
    // m_Turning is set only if it is accepted.
    if (!m_AimOnCurrentTack && Tack())
        m_Turning = true;
    const f32 slack = StartSlack(m_AimPoint);
    CSceneToyBoat* boat = m_Boat.Get();
    // A negative slack means the course to the aim does not cross the line, so the sheets go in
    // and the boat sails on.
    if (slack < 0.0f)
    {
        boat->SetSailStateBorder();
    }
    else if (BowDistanceToStartLine() < 2.0f * m_HullLength)
    {
        // Early at the line: ease the sheets and bear away to lose time.
        boat->SetSailStateChoquer();
        m_ForcedTurn = true;
        BearAway(Deg5);
        return;
    }
    if (!SailTo(m_AimPoint, true, 3.0f))
        HoldCourse();
}

// The manoeuvre request is kept across frames until Tack or Gybe accepts it, so a blocked tack is
// retried on each later frame.
void COrqControlPlayerIA::LegsStep()
{
    // 1. A new mark: maybe tack or gybe on the way to it.
    if (m_MarkChanged && !m_AtMark3)
    {
        m_MarkChanged = false;
        // Phases up to the start run count as before racing, so this branch runs on the first mark
        // change after the start.
        if (m_PreviousPhase <= Phase_StartRun)
        {
            // The first frame of racing: head away from the nearer end.
            GmVec2 left;
            GmVec2 right;
            if (GetStartLineEnds(left, right))
            {
                const bool nearLeft = Distance(right, m_Position) > Distance(left, m_Position);
                // A tack is asked for when the boat, seen from the nearer end, is on the tack that
                // keeps it sailing along that end.
                if (nearLeft ? !m_PortTack : m_PortTack)
                    m_ManoeuvreRequested = true;
            }
        }
        else if (DrawRandom() / 32767.0f > 0.5f && !(m_UpwindLeg && m_IsMultihull))
        {
            m_ManoeuvreRequested = true;
        }
    }

    // 2. The wanted tack or gybe.
    if (m_ManoeuvreRequested)
    {
        const bool accepted = m_UpwindLeg ? Tack() : Gybe();
        if (accepted)
        {
            m_ManoeuvreRequested = false;
            m_Turning = true;
            return;
        }
    }

    // 3. The approach point abeam of the mark, further out per boat ahead.
    const u32 ahead = CountBoatsAhead();
    const f32 side = m_MarkIsLeft ? 1.0f : -1.0f;
    // The approach radius grows by two hull lengths for each boat counted ahead; for example, one
    // boat, hull 10 and beam 3 give (2 + 0.5) * 10 + 3 = 28.
    f32 r = (2.0f * static_cast<f32>(ahead) + 0.5f) * m_HullLength + m_Beam;
    GmVec2 approach =
        m_MarkPosition + Forward(VectorAngle(m_MarkPosition - m_Position) + side * DecideHalfPi) * r;

    // 4. Whether the first leg toward it is on the present tack.
    const bool firstLeg = m_PortTack == m_MarkIsLeft ? m_UpwindLeg : !m_UpwindLeg;

    // 5. By the side of the mark.
    if (m_MarkSide != 2 && m_MarkSide != 3)
    {
        if (!IsNearMark(15.0f) && !m_AtMark3)
        {
            // Far from the mark: stay on the side of the rhumb line that
            // the present tack sails toward.
            const GmVec2 l = m_MarkPosition - m_PreviousMarkPosition;
            const GmVec2 m = m_MarkPosition - m_Position;
            bool x = l.x * m.y - l.y * m.x >= 0.0f;
            if (!m_UpwindLeg)
                x = !x;
            if (PointLineDistance(m_Position, m_MarkPosition, m_PreviousMarkPosition) > 300.0f &&
                x != m_PortTack)
                m_ManoeuvreRequested = true;
            if (!SailTo(approach, true, 9.0f))
                HoldCourse();
            return;
        }
        bool accepted = false;
        // Within two hull lengths with mark side 0, the boat turns a right angle toward the
        // rounding when its tack calls for it, and otherwise steers for the approach point.
        if (m_MarkSide == 0 && IsNearMark(2.0f))
        {
            if (m_UpwindLeg && m_PortTack != m_MarkIsLeft)
                accepted = BearAway(DecideHalfPi);
            else if (!m_UpwindLeg && m_PortTack == m_MarkIsLeft)
                accepted = LuffBy(DecideHalfPi);
            else
                accepted = SailTo(approach, firstLeg, 3.0f);
        }
        else
        {
            accepted = SailTo(approach, firstLeg, 6.0f);
        }
        if (!accepted)
            HoldCourse();
        return;
    }

    // With side 2 now or on the previous frame and at the second mark, the boat aims past the next
    // component instead, widening the radius by 1.5 hull lengths for each boat ahead.
    if ((m_MarkSide == 2 || m_PreviousMarkSide == 2) && m_AtMark2)
    {
        // Round the next component as well.
        r = (1.5f * static_cast<f32>(ahead) + 0.5f) * m_HullLength + m_Beam;
        approach =
            m_Mark3Position + Forward(VectorAngle(m_Mark3Position - m_Position) + side * DecideHalfPi) * r;
    }
    if (SailTo(approach, firstLeg, 3.0f))
        return;
    // If the turn at 3 s is refused, the same turn is forced with no look-ahead, and the boat
    // holds course only if that also fails.
    m_ForcedTurn = true;
    if (!SailTo(approach, firstLeg, 0.0f))
        HoldCourse();
}

void COrqControlPlayerIA::FinalLegStep()
{
    if (m_ManoeuvreRequested)
    {
        // Unlike LegsStep, the request is cleared and m_Turning is set whether or not Gybe
        // accepted.
        Gybe();
        m_Turning = true;
        m_ManoeuvreRequested = false;
        return;
    }
    // Setting the leg to upwind here also makes ChooseSails take the spinnaker down and makes
    // CrossesMarkLine use the upwind headings.
    if (m_MarkSide >= 2)
        m_UpwindLeg = true;
    GmVec2 x;
    if (FinishLineCrossing(x))
    {
        SailTo(x, true, 9.0f);
        return;
    }
    GmVec2 left;
    GmVec2 right;
    if (GetStartLineEnds(left, right))
        SailTo(Middle(left, right), true, 9.0f);
}

void COrqControlPlayerIA::AfterFinishStep()
{
    GmVec2 left;
    GmVec2 right;
    if (!GetStartLineEnds(left, right))
        return;
    // Wait below the line, alternately at either end, further out by number.
    const f32 d = 2.0f * static_cast<f32>(m_Number + 1) * m_HullLength;
    const GmVec2 aim = (m_Number % 2 == 0 ? right : left) + m_Downwind * d;
    if (!SailTo(aim, true, 6.0f))
        HoldCourse();
}

bool COrqControlPlayerIA::SteerPenaltyTurn()
{
    const COrqCompetitor* own = m_Competitor.Get();
    // m_Others is nearest first, so its first entry is the boat to measure against; missing
    // distances read as 1000.
    const COrqCompetitor* nearest = m_Others.GetCount() != 0 ? m_Others[0] : nullptr;
    const f32 dN = nearest ? Engine::HullDistance(own, nearest) : NoDistance;
    const f32 dL = BowDistanceToStartLine();
    f32 dM = NoDistance;
    if (const COrqRegatta* regatta = m_Regatta.Get())
        for (u32 i = 0; i < regatta->GetCourseComponentCount(); ++i)
            dM = std::min(dM, Distance(m_Bow, regatta->GetCourseComponent(i)->GetPosition2D()));

    // Once begun, each frame asks for one more step of 1.047 rad in the same direction, with a 3 s
    // look-ahead when the marks and the line are more than a hull length away and 6 s otherwise;
    // the answer is whether the step was accepted.
    if (m_PenaltyTurn)
    {
        // Another sixth of a turn from the present heading each update.
        const f32 t = dM > m_HullLength && dL > m_HullLength ? 3.0f : 6.0f;
        return RequestTurn(m_PenaltyTurnNegative ? -PenaltyTurnStep : PenaltyTurnStep, t, false);
    }
    // A turn is not started within four hull lengths of any course component or of the starting
    // line.
    if (dM <= 4.0f * m_HullLength || dL <= 4.0f * m_HullLength)
    {
        m_PenaltyTurn = false;
        return false;
    }
    // A turn starts only with the nearest boat more than two hull lengths away; a rate of turn
    // beyond 3 degrees either way keeps that direction, and otherwise starboard tack turns
    // negatively and port tack positively.
    if (dN > 2.0f * m_HullLength)
    {
        m_PenaltyTurn = true;
        const f32 rate = Engine::GetRateOfTurn(own);
        if (rate > Deg3)
            m_PenaltyTurnNegative = false;
        else if (rate < -Deg3)
            m_PenaltyTurnNegative = true;
        else
            m_PenaltyTurnNegative = !m_PortTack;
        return true;
    }
    const COrqRegatta* regatta = m_Regatta.Get();
    // With a boat too close, the frame is spent turning 10 degrees away from it, except in a match
    // race, where the decision goes back to the normal phase step.
    if (!nearest || (regatta && regatta->IsMatchRace()))
        return false;
    TurnAwayFromBoat(nearest, Deg10);
    return true;
}

// ---------------------------------------------------------------------------
// Sails

bool COrqControlPlayerIA::ChooseSails()
{
    CSceneToyBoat* boat = m_Boat.Get();
    if (!boat)
        return false;
    // Marks within 11 seconds of the present speed count as near; for example, speed 4 gives 44.
    const f32 reach = 11.0f * m_Speed;
    const f32 toMark = Distance(m_MarkPosition, m_Position);
    // 0 when running dead downwind and pi when heading straight into the wind.
    const f32 fromDownwind = std::fabs(NormalizeAngle(m_WindTo - m_Heading, true));

    if (m_DownwindSailSet)
    {
        // The spinnaker comes down for an upwind leg, a penalty turn, side 2 outside the final
        // leg, a near mark downwind outside the final leg, side 2 or beyond on the final leg, or
        // after the finish.
        const bool takeDown = (m_MarkSide == 2 && m_Phase != Phase_FinalLeg) ||
                              (!m_UpwindLeg && toMark < reach && m_Phase != Phase_FinalLeg) ||
                              m_Phase == Phase_Finished || (m_Phase == Phase_FinalLeg && m_MarkSide >= 2) ||
                              m_UpwindLeg || m_PenaltyTurn;
        if (takeDown)
        {
            boat->SetSailStateBorder();
            boat->ChangeSail(true);
        }
        else if (fromDownwind > SixtyDegreesFromWind)
        {
            boat->SetSailStateChoquer();
            if (m_Speed < 0.2f * m_TargetSpeed)
                boat->ChangeSail(true);
        }
        else if (boat->m_eVoile == CSceneToyBoat::Sail_Spi)
        {
            // Ease the sheets while the spinnaker pulls the bow round.
            const f32 heel =
                boat->ComputeGite(boat->m_fIncidentWindDir, boat->m_fVentIntense, CSceneToyBoat::Sail_Spi);
            const f32 lof = std::fabs(boat->ComputeLofTerm(heel, CSceneToyBoat::Sail_Spi, 0, m_FrameTime));
            // The spinnaker's heel is fed into ComputeLofTerm for this frame's time, and a term
            // above 0.2 eases the sheets.
            if (lof > 0.2f)
                boat->SetSailStateChoquer();
            else
                boat->SetSailStateBorder();
        }
        return false;
    }

    // It goes up only downwind, within 80 degrees of dead downwind, outside side 2, with no
    // penalty pending or in progress, after the finish never, and at side 3 only if side 2 came
    // just before it.
    const bool hoist = !m_UpwindLeg && (toMark > reach || m_MarkSide != 3) &&
                       fromDownwind < DecideHalfPi - Deg10 && m_Phase != Phase_Finished && m_MarkSide != 2 &&
                       !(m_MarkSide == 3 && m_PreviousMarkSide != 2) && !m_PenaltyTurn && !m_HasPenalty &&
                       !m_HasOtherPenalty;
    if (hoist)
        boat->ChangeSail(false);
    return false;
}

// ---------------------------------------------------------------------------
// Avoidance

bool COrqControlPlayerIA::AvoidBoats()
{
    const COrqCompetitor* own = m_Competitor.Get();
    if (!own)
        return false;
    // Boats are checked nearest first, and the first one that leads to an order ends the search,
    // so farther boats are looked at only when nearer ones need nothing.
    for (const COrqCompetitor* o : m_Others)
    {
        const bool keepClear = own->HasKeepClear(o);
        bool acted = false;
        switch (m_Phase)
        {
        case Phase_Waiting:
        case Phase_PreStart:
            acted = AvoidBeforeStart(o, keepClear);
            break;
        case Phase_StartRun:
            acted = AvoidAtStart(o, keepClear);
            break;
        case Phase_Legs:
        case Phase_FinalLeg:
            // Inside the mark zone, at side 2 or 3, or at the third mark, the shorter mark-zone
            // horizons are used.
            if (!Engine::IsInMarkZone(own) && m_MarkSide != 2 && m_MarkSide != 3 && !m_AtMark3)
                acted = AvoidWhileRacing(o, keepClear);
            else
                acted = AvoidNearMark(o, keepClear);
            break;
        default:
            acted = AvoidAfterFinish(o, keepClear);
            break;
        }
        if (acted)
            return true;
    }
    return false;
}

bool COrqControlPlayerIA::AvoidBeforeStart(const COrqCompetitor* other, bool keepClear)
{
    // A boat that must keep clear reacts 9 s ahead with a 25 degree turn; a right-of-way boat
    // reacts at 3 s with 10 degrees, or with 2 degrees once the other boat is within 1.5 s of
    // reach.
    if (keepClear)
    {
        if (!ConvergesWith(other, 9.0f))
            return false;
        TurnAwayFromBoat(other, Deg25);
        return true;
    }
    if (ConvergesWith(other, 3.0f))
    {
        TurnAwayFromBoat(other, Deg10);
        return true;
    }
    if (IsWithinReach(other, 1.5f))
    {
        TurnAwayFromBoat(other, 0.0349f);
        return true;
    }
    return false;
}

bool COrqControlPlayerIA::AvoidAtStart(const COrqCompetitor* other, bool keepClear)
{
    // With right of way, the boat acts only 1.5 s before convergence.
    if (!keepClear)
    {
        if (!ConvergesWith(other, 1.5f))
            return false;
        TurnAwayFromBoat(other, Deg25);
        return true;
    }
    u32 who = 0;
    if (!ConvergesWith(other, 6.0f, who))
        return false;
    // The engine's who result picks the answer: 0 forces a 15 degree bear-away, and other values
    // try a tack.
    if (who == 0)
    {
        m_ForcedTurn = true;
        BearAway(Deg15);
        return true;
    }
    // Tack away when the turning circle fits before the line. The boat's
    // radius is signed by the rudder; its size is what counts.
    const CSceneToyBoat* boat = m_Boat.Get();
    // True is returned even when Tack is refused, so the boat still counts as having acted this
    // frame.
    if (boat && std::fabs(boat->m_fRayonGiration) < BowDistanceToStartLine())
    {
        m_ForcedTurn = true;
        Tack();
    }
    else
    {
        TurnAwayFromBoat(other, Deg25);
    }
    return true;
}

bool COrqControlPlayerIA::AvoidNearMark(const COrqCompetitor* other, bool keepClear)
{
    if (keepClear)
    {
        if (!ConvergesWith(other, 3.0f))
            return false;
        TurnAwayFromBoat(other, Deg15);
        return true;
    }
    if (!ConvergesWith(other, 1.5f))
        return false;
    TurnAwayFromBoat(other, Deg10);
    return true;
}

bool COrqControlPlayerIA::AvoidAfterFinish(const COrqCompetitor* other, bool)
{
    if (!ConvergesWith(other, 9.0f))
        return false;
    TurnAwayFromBoat(other, Deg25);
    return true;
}

bool COrqControlPlayerIA::AvoidWhileRacing(const COrqCompetitor* other, bool keepClear)
{
    const COrqCompetitor* own = m_Competitor.Get();
    // Multihulls look 13 s ahead instead of 9.
    const f32 horizon = m_IsMultihull ? 13.0f : 9.0f;
    const bool sameTack = Engine::AreOnSameTack(own, other);

    // 1. Keeping clear of a boat on a collision course.
    u32 who = 0;
    if (keepClear && ConvergesWith(other, horizon, who))
    {
        if (m_UpwindLeg)
        {
            // Port tack meeting starboard upwind: the engine's who value 1 forces a tack, and any
            // other value forces a 15 degree bear-away.
            if (Engine::IsPortTack(own) && Engine::IsStarboardTack(other))
            {
                m_ForcedTurn = true;
                if (who == 1)
                    Tack();
                else
                    BearAway(Deg15);
                return true;
            }
            // Same tack and clear behind or ahead: a free luff to the other boat's heading is
            // tried first, then a forced copy of its steering.
            if (sameTack && !Engine::AreOverlapped(own, other))
            {
                m_ForcedTurn = false;
                if (LuffToMatch(other))
                    return true;
                m_ForcedTurn = true;
                SteerLikeOther(other);
                return true;
            }
            if (sameTack)
            {
                m_ForcedTurn = false;
                if (Luff(Deg5))
                    return true;
                if (m_IsMultihull)
                {
                    m_ForcedTurn = true;
                    LuffToMatch(other);
                    return true;
                }
                if (LuffToMatch(other))
                    return true;
                m_ForcedTurn = true;
                Tack();
                return true;
            }
        }
        else
        {
            // Downwind, a boat going upwind or on the other tack forces a gybe; on the same tack a
            // free luff comes before a forced gybe, and an overlap forces a luff to match.
            if (Engine::IsSailingUpwind(other) || !sameTack)
            {
                m_ForcedTurn = true;
                Gybe();
                return true;
            }
            if (!Engine::AreOverlapped(own, other))
            {
                m_ForcedTurn = false;
                if (Luff(Deg5))
                    return true;
                m_ForcedTurn = true;
                Gybe();
                return true;
            }
            m_ForcedTurn = true;
            LuffToMatch(other);
            return true;
        }
    }

    // 2. Out of the other boat's wind shadow.
    if (sameTack && IsInWindShadowOf(other))
    {
        if (m_UpwindLeg)
        {
            // Upwind, tacking out of the shadow needs a monohull more than five hull lengths from
            // the mark and between the laylines; otherwise the boat bears away 25 degrees from its
            // best heading.
            if (!IsNearMark(5.0f) && !m_IsMultihull && IsBetweenLaylines())
            {
                m_ForcedTurn = false;
                if (Tack())
                    return true;
            }
            m_ForcedTurn = false;
            if (BearAwayFromBest(Deg25))
                return true;
        }
        else if (keepClear)
        {
            // Downwind, a boat that must keep clear gybes free once more than four hull lengths
            // from the mark, and reports acting even if the gybe is refused.
            if (!IsNearMark(4.0f))
            {
                m_ForcedTurn = false;
                Gybe();
                return true;
            }
        }
        else if (!IsNearMark(2.0f))
        {
            m_ForcedTurn = false;
            if (Luff(Deg5))
                return true;
        }
    }

    // 3. Match race: keep the other boat in our wind shadow.
    const COrqRegatta* regatta = m_Regatta.Get();
    // In a match race the boat tries to keep its shadow on the other: same tack and same way, it
    // copies the other's steering; otherwise it tacks upwind between the laylines as a monohull,
    // or gybes downwind.
    if (regatta && regatta->IsMatchRace() && IsBlanketing(other) && !IsNearMark(4.0f))
    {
        m_ForcedTurn = false;
        if (sameTack && Engine::SailSameWay(own, other) && SteerLikeOther(other))
            return true;
        if (m_UpwindLeg)
        {
            if (!m_IsMultihull && IsBetweenLaylines())
            {
                m_ForcedTurn = false;
                if (Tack())
                    return true;
            }
        }
        else
        {
            m_ForcedTurn = false;
            Gybe();
            return true;
        }
    }

    // 4. Last-moment avoidance.
    if (ConvergesWith(other, 1.5f) || (keepClear && Engine::HullDistance(own, other) < 0.25f * m_HullLength))
    {
        // The final safety net: convergence within 1.5 s, or a keep-clear boat within a quarter of
        // a hull length, gives a 15 degree turn away.
        TurnAwayFromBoat(other, Deg15);
        return true;
    }
    return false;
}
