// COrqISAFRuleEngine: course progress. On which side of the starting or
// finishing line a hull lies, when a boat has rounded its current mark or an
// end of the starting line, which mark comes next and how many laps are
// sailed, the kind of leg, the two-length zone of a mark and the boats that
// queue there, and each boat's place in the race.
//
// The course is the regatta of the boat's referee; every component the rules
// read carries a game mobil. Without a referee, a regatta or the components
// an operation needs, the operation answers its neutral value (no rounding,
// no crossing, wholly on the pre-start or approach side).
#include "regatta/OrqISAFRuleEngine.h"

#include "regatta/OrqCourseComponent.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqRegatta.h"
#include "regatta/OrqRuleGeometry.h"

#include "geometry/GmMath.h"

#include <cmath>

using OrqRuleGeometry::Cross;
using OrqRuleGeometry::Forward;
using OrqRuleGeometry::SegmentsIntersect;

namespace
{
// Rounding histories keep their last three codes.
constexpr u32 HistoryLength = 3;
// Courses with this many components or more are rounded through gates.
constexpr u32 GateCourseComponents = 7;
// Length factors of the long segments of the path and leg-extension tests.
constexpr f32 PathExtensionLengths = 50.0f;
constexpr f32 LegExtensionLength = 5000.0f;

COrqRegatta* RegattaOf(const COrqReferee* referee)
{
    return referee ? static_cast<COrqRegatta*>(referee->m_Regatta.Get()) : nullptr;
}

COrqRegatta* RegattaOf(const COrqCompetitor* a)
{
    return RegattaOf(a->GetReferee());
}

// The four hull corners of a: port bow, starboard bow, port stern,
// starboard stern.
void HullCorners(const COrqCompetitor* a, GmVec2 (&corners)[4])
{
    const SOrqHullFrame& frame = a->GetHullFrame();
    corners[0] = frame.m_BowPort;
    corners[1] = frame.m_BowStarboard;
    corners[2] = frame.m_SternPort;
    corners[3] = frame.m_SternStarboard;
}

// The side of the line from right to left on which the hull of a lies: 1
// wholly on the side where the line's value is not positive, 0 wholly on the
// other side, 2 straddling the line between its ends, 0 straddling its
// extension.
u32 LineSide(const COrqCompetitor* a, const COrqCourseComponent* left, const COrqCourseComponent* right)
{
    if (!left || !right)
        return 1;
    const GmVec2 l = left->GetPosition2D();
    const GmVec2 r = right->GetPosition2D();
    const GmVec2 d = l - r;
    GmVec2 corners[4];
    HullCorners(a, corners);
    bool allNonPositive = true;
    bool allNonNegative = true;
    for (const GmVec2& c : corners)
    {
        const f32 sigma = Cross(d, c - r);
        allNonPositive = allNonPositive && sigma <= 0.0f;
        allNonNegative = allNonNegative && sigma >= 0.0f;
    }
    if (allNonPositive)
        return 1;
    if (allNonNegative)
        return 0;
    const f32 lineLength = std::sqrt(d.GetSquaredLength());
    const GmVec2& p = a->GetPosition();
    const bool between = std::sqrt((l - p).GetSquaredLength()) < lineLength &&
                         std::sqrt((r - p).GetSquaredLength()) < lineLength;
    return between ? 2u : 0u;
}

// The side code of the bow b for the mark m on the leg from q: before the
// abeam line through m, 1 when the bow is on the side where the cross
// product is negative and 0 otherwise; past it, 3 and 2.
s32 MarkSideCode(const GmVec2& m, const GmVec2& q, const GmVec2& b)
{
    const GmVec2 leg = m - q;
    const GmVec2 toMark = m - b;
    const f32 c = Cross(leg, toMark);
    if (toMark.Dot(leg) > 0.0f)
        return c < 0.0f ? 1 : 0;
    return c < 0.0f ? 3 : 2;
}

s32 LastOf(const CFastBuffer<s32>& history)
{
    return history[history.GetCount() - 1];
}

// Appends the code, dropping the oldest beyond three.
void PushCode(CFastBuffer<s32>& history, s32 code)
{
    if (history.GetCount() >= HistoryLength)
        history.RemoveAt(0);
    history.Add(code);
}

// Whether the history ends with first then second (a history of two or
// three entries).
bool EndsWith(const CFastBuffer<s32>& history, s32 first, s32 second)
{
    const u32 n = history.GetCount();
    return (n == 2 || n == 3) && history[n - 2] == first && history[n - 1] == second;
}

bool HistoryIs(const CFastBuffer<s32>& history, s32 first, s32 second, s32 third)
{
    return history.GetCount() == 3 && history[0] == first && history[1] == second && history[2] == third;
}

// The ends of the start or finish line of a's regatta; false without a
// regatta (the ends may still be missing).
bool LineEnds(const COrqCompetitor* a, u32 type, COrqCourseComponent*& left, COrqCourseComponent*& right)
{
    left = nullptr;
    right = nullptr;
    const COrqRegatta* regatta = RegattaOf(a);
    if (!regatta)
        return false;
    if (type == EOrqCourseComponentType_Start)
        regatta->GetStartLineEnds(left, right);
    else
        regatta->GetFinishLineEnds(left, right);
    return true;
}

// The midpoint of the line of the given component type.
GmVec2 LineMidpoint(const COrqRegatta& regatta, u32 type)
{
    COrqCourseComponent* left = nullptr;
    COrqCourseComponent* right = nullptr;
    if (type == EOrqCourseComponentType_Start)
        regatta.GetStartLineEnds(left, right);
    else
        regatta.GetFinishLineEnds(left, right);
    if (!left || !right)
        return left ? left->GetPosition2D() : right ? right->GetPosition2D() : GmVec2{0.0f, 0.0f};
    const GmVec2 l = left->GetPosition2D();
    const GmVec2 r = right->GetPosition2D();
    return GmVec2{0.5f * (l.x + r.x), 0.5f * (l.y + r.y)};
}

// The gate code of the bow b at the mark m: 0 before the abeam line of the
// incoming leg on the side the mark is passed, 1 between the two abeam
// lines, 2 past both or on the wrong side.
s32 GateCode(const COrqRegatta& regatta, const COrqCourseComponent& mark, const COrqCourseComponent& previous,
             const GmVec2& b)
{
    const GmVec2 m = mark.GetPosition2D();
    const GmVec2 p = previous.GetType() == EOrqCourseComponentType_Start
                         ? LineMidpoint(regatta, EOrqCourseComponentType_Start)
                         : previous.GetPosition2D();
    const COrqCourseComponent* next = regatta.GetNextMark(&mark);
    if (!next)
        next = regatta.GetFirstMark();
    GmVec2 n = m;
    if (next)
        n = next->GetType() == EOrqCourseComponentType_End
                ? LineMidpoint(regatta, EOrqCourseComponentType_End)
                : next->GetPosition2D();
    const GmVec2 incoming = m - p;
    const GmVec2 outgoing = n - m;
    const GmVec2 toMark = m - b;
    if (toMark.Dot(incoming) > 0.0f)
    {
        const bool negative = Cross(incoming, toMark) < 0.0f;
        if (mark.GetSide() == EOrqCourseComponentSide_Right)
            return negative ? 2 : 0;
        return negative ? 0 : 2;
    }
    return toMark.Dot(outgoing) > 0.0f ? 1 : 2;
}

// Whether a boat s is ahead of q in the race (distances along q's wind).
// The values that depend on q alone are taken once, when first needed.
class CAheadOf
{
public:
    CAheadOf(const COrqRegatta* regatta, const COrqCompetitor* q)
        : m_Regatta(regatta), m_Q(q), m_Mark(q->GetCurrentMark())
    {
    }

    bool operator()(const COrqCompetitor* s)
    {
        if (s->GetStatus() == 5)
            return true;
        if (s->GetLap() != m_Q->GetLap())
            return s->GetLap() > m_Q->GetLap();
        if (s->GetCurrentMark() == m_Mark)
        {
            if (!m_Mark)
                return false;
            if (!m_HasAlongWind)
            {
                m_MarkPosition = m_Mark->GetPosition2D();
                m_Wind = Forward(m_Q->GetWindDirection() + GmPi);
                m_QAlongWind = std::fabs((m_MarkPosition - m_Q->GetBow()).Dot(m_Wind));
                m_HasAlongWind = true;
            }
            return m_QAlongWind > std::fabs((m_MarkPosition - s->GetBow()).Dot(m_Wind));
        }
        if (s->GetStatus() == 4)
            return true;
        if (!m_Regatta)
            return false;
        return m_Regatta->GetComponentIndex(s->GetCurrentMark()) > m_Regatta->GetComponentIndex(m_Mark);
    }

private:
    const COrqRegatta* m_Regatta;
    const COrqCompetitor* m_Q;
    COrqCourseComponent* m_Mark;
    bool m_HasAlongWind = false;
    GmVec2 m_MarkPosition{0.0f, 0.0f};
    GmVec2 m_Wind{0.0f, 0.0f};
    f32 m_QAlongWind = 0.0f;
};
} // namespace

u32 COrqISAFRuleEngine::GetStartLineSide(const COrqCompetitor* a)
{
    COrqCourseComponent* left;
    COrqCourseComponent* right;
    if (!LineEnds(a, EOrqCourseComponentType_Start, left, right))
        return 1;
    return LineSide(a, left, right);
}

u32 COrqISAFRuleEngine::GetFinishLineSide(const COrqCompetitor* a)
{
    COrqCourseComponent* left;
    COrqCourseComponent* right;
    if (!LineEnds(a, EOrqCourseComponentType_End, left, right))
        return 1;
    return LineSide(a, left, right);
}

bool COrqISAFRuleEngine::HasClearedStartLine(COrqCompetitor* a)
{
    COrqCourseComponent* left;
    COrqCourseComponent* right;
    if (!LineEnds(a, EOrqCourseComponentType_Start, left, right) || !left || !right)
        return false;
    const GmVec2 r = right->GetPosition2D();
    const GmVec2 d = left->GetPosition2D() - r;
    const auto behind = [&](const GmVec2& x) { return Cross(d, x - r) < 0.0f; };
    bool cleared;
    if (IsMultihull(a))
    {
        GmVec2 corners[4];
        HullCorners(a, corners);
        cleared = behind(corners[0]) && behind(corners[1]) && behind(corners[2]) && behind(corners[3]);
    }
    else
    {
        cleared = behind(a->GetBow()) && behind(a->GetStern());
    }
    if (cleared)
        a->m_RecallCleared = true;
    return cleared;
}

bool COrqISAFRuleEngine::HasRoundedLineEnd(COrqCompetitor* a)
{
    COrqCourseComponent* left;
    COrqCourseComponent* right;
    if (!LineEnds(a, EOrqCourseComponentType_Start, left, right) || !left || !right)
        return false;
    // The marks end as previous Right, current Left.
    a->SetMark(left);
    a->SetMark(right);
    a->SetMark(left);

    const GmVec2 l = left->GetPosition2D();
    const GmVec2 r = right->GetPosition2D();
    const auto merged = [](s32 code) { return code == 3 ? 2 : code; };
    const s32 codeA = merged(MarkSideCode(r, l, a->GetBow())); // the Right end, leg from Left
    const s32 codeB = merged(MarkSideCode(l, r, a->GetBow())); // the Left end, leg from Right

    if (a->m_RoundingHistory.GetCount() == 0 || codeB != a->m_LastRoundingCode)
    {
        PushCode(a->m_RoundingHistory, codeB);
        a->m_LastRoundingCode = codeB;
    }
    if (a->m_RoundingHistory2.GetCount() == 0 || codeA != a->m_LastRoundingCode2)
    {
        PushCode(a->m_RoundingHistory2, codeA);
        a->m_LastRoundingCode2 = codeA;
    }
    return EndsWith(a->m_RoundingHistory, 2, 0) || EndsWith(a->m_RoundingHistory2, 2, 1);
}

s32 COrqISAFRuleEngine::GetMarkSideCode(const COrqCompetitor* a)
{
    const COrqCourseComponent* mark = a->GetCurrentMark();
    const COrqCourseComponent* previous = a->GetPreviousMark();
    if (!mark || !previous)
        return 0;
    return MarkSideCode(mark->GetPosition2D(), previous->GetPosition2D(), a->GetBow());
}

bool COrqISAFRuleEngine::DetectMarkRounding(COrqCompetitor* a)
{
    const COrqRegatta* regatta = RegattaOf(a);
    const COrqCourseComponent* mark = a->GetCurrentMark();
    const COrqCourseComponent* previous = a->GetPreviousMark();
    if (!regatta || !mark || !previous)
        return false;
    CFastBuffer<s32>& history = a->m_RoundingHistory;
    bool rounded;
    if (regatta->GetCourseComponentCount() < GateCourseComponents)
    {
        s32 k = GetMarkSideCode(a);
        if (history.GetCount() != 0 && k == a->m_LastRoundingCode)
            return false;
        a->m_LastRoundingCode = k;
        if (k == 2 || k == 3)
        {
            // Moving between the two codes past the abeam line is no change.
            if (history.GetCount() != 0 && LastOf(history) == 2)
                return false;
            k = 2;
        }
        PushCode(history, k);
        if (history.GetCount() != HistoryLength)
            return false;
        const s32 s = mark->GetSide() == EOrqCourseComponentSide_Left ? 1 : 0;
        if (HistoryIs(history, 1 - s, 2, s))
        {
            --a->m_RoundingBalance;
            return false;
        }
        rounded = HistoryIs(history, s, 2, 1 - s);
    }
    else
    {
        const s32 g = GateCode(*regatta, *mark, *previous, a->GetBow());
        if (history.GetCount() != 0 && g == a->m_LastRoundingCode)
            return false;
        a->m_LastRoundingCode = g;
        PushCode(history, g);
        if (history.GetCount() != HistoryLength)
            return false;
        if (HistoryIs(history, 2, 1, 0))
        {
            --a->m_RoundingBalance;
            return false;
        }
        rounded = HistoryIs(history, 0, 1, 2);
    }
    if (!rounded)
        return false;
    // A rounding first pays back the un-roundings before it.
    if (a->m_RoundingBalance == 0)
        return true;
    ++a->m_RoundingBalance;
    return false;
}

void COrqISAFRuleEngine::AdvanceMark(COrqCompetitor* a)
{
    const COrqRegatta* regatta = RegattaOf(a);
    const COrqReferee* referee = a->GetReferee();
    a->m_RoundingHistory.SetCount(0);
    a->m_RoundingHistory2.SetCount(0);
    if (!regatta || !referee)
        return;
    COrqCourseComponent* next = regatta->GetNextMark(a->GetCurrentMark());
    if (next)
    {
        a->SetMark(next);
    }
    else
    {
        SetFirstMark(a);
        a->AddLap();
    }
    if (referee->m_LapCount == a->GetLap() + 1 && !regatta->GetNextMark(a->GetCurrentMark()))
        SetFinalLeg(a);
}

void COrqISAFRuleEngine::SetFirstMark(COrqCompetitor* a)
{
    a->m_RoundingHistory.SetCount(0);
    a->m_RoundingHistory2.SetCount(0);
    const COrqRegatta* regatta = RegattaOf(a);
    if (!regatta)
        return;
    if (!a->GetCurrentMark())
    {
        COrqCourseComponent* left = nullptr;
        COrqCourseComponent* right = nullptr;
        regatta->GetStartLineEnds(left, right);
        a->SetMark(right);
    }
    a->SetMark(regatta->GetFirstMark());
}

void COrqISAFRuleEngine::SetFinalLeg(COrqCompetitor* a)
{
    a->SetStatus(4);
}

u32 COrqISAFRuleEngine::GetLegCode(const COrqCompetitor* a)
{
    const u32 status = a->GetStatus();
    if (status < 2 || status > 4)
        return 0;
    const COrqRegatta* regatta = RegattaOf(a);
    const COrqReferee* referee = a->GetReferee();
    const s32 index = regatta ? regatta->GetComponentIndex(a->GetCurrentMark()) : -1;
    if (index == 2)
        return 2;
    if (index == 3 && referee && referee->m_MatchRace == 0)
        return 4;
    return 3;
}

bool COrqISAFRuleEngine::IsInMarkZone(const COrqCompetitor* a)
{
    const f32 zone = 2.0f * GetHullLengthL(a);
    return DistanceSquaredToMark(a) < zone * zone;
}

bool COrqISAFRuleEngine::IsMarkZoneActive(const COrqCompetitor* a)
{
    return a->m_MarkZone.m_Active != 0;
}

void COrqISAFRuleEngine::BuildMarkQueue(const COrqCourseComponent* mark)
{
    m_MarkQueue.SetCount(0);
    m_MarkQueueDistances.SetCount(0);
    const COrqReferee* referee = m_Referee;
    if (!referee || referee->GetCompetitorCount() < 2)
        return;
    for (u32 i = 0; i < referee->GetCompetitorCount(); ++i)
    {
        COrqCompetitor* c = referee->GetCompetitor(i);
        if (c->GetCurrentMark() != mark)
            continue;
        const f32 distance = DistanceSquaredToMark(c);
        if (m_MarkQueue.GetCount() == 0)
        {
            // The first boat for the mark queues whether in the zone or not.
            m_MarkQueue.Add(c);
            m_MarkQueueDistances.Add(distance);
            continue;
        }
        if (!IsMarkZoneActive(c))
            continue;
        u32 at = 0;
        while (at < m_MarkQueue.GetCount() && !(m_MarkQueueDistances[at] > distance))
            ++at;
        m_MarkQueue.Add(c);
        m_MarkQueueDistances.Add(distance);
        for (u32 j = m_MarkQueue.GetCount() - 1; j > at; --j)
        {
            m_MarkQueue[j] = m_MarkQueue[j - 1];
            m_MarkQueueDistances[j] = m_MarkQueueDistances[j - 1];
        }
        m_MarkQueue[at] = c;
        m_MarkQueueDistances[at] = distance;
    }
}

s32 COrqISAFRuleEngine::GetMarkQueueIndex(const COrqCompetitor* a) const
{
    for (u32 i = 0; i < m_MarkQueue.GetCount(); ++i)
        if (m_MarkQueue[i] == a)
            return static_cast<s32>(i);
    return -1;
}

bool COrqISAFRuleEngine::CrossesPathToMark(const COrqCompetitor* a, const COrqCompetitor* b)
{
    const COrqCourseComponent* mark = b->GetCurrentMark();
    if (!mark)
        return false;
    const GmVec2 from = b->GetPosition();
    const GmVec2 to = mark->GetPosition2D();
    const GmVec2& s = a->GetStern();
    const GmVec2& bow = a->GetBow();
    const f32 reach = PathExtensionLengths * GetHullLengthL(a);
    GmVec2 x;
    return SegmentsIntersect(from, to, s, bow + (s - bow) * reach, x) ||
           SegmentsIntersect(from, to, bow, s + (bow - s) * reach, x);
}

namespace
{
// Whether the leg extension beyond a's mark misses a's course line, for
// legs that go against (upwind) or with (downwind) the wind w.
bool MissesLegExtension(const COrqCompetitor* a, bool downwind)
{
    const COrqCourseComponent* mark = a->GetCurrentMark();
    const COrqCourseComponent* previous = a->GetPreviousMark();
    if (!mark || !previous)
        return false;
    const GmVec2 m = mark->GetPosition2D();
    const GmVec2 leg = m - previous->GetPosition2D();
    const GmVec2 w = Forward(a->GetWindDirection() - GmPi);
    const f32 along = w.Dot(leg);
    if (downwind ? along < 0.0f : along > 0.0f)
        return false;
    const f32 length = std::sqrt(leg.GetSquaredLength());
    const GmVec2 e = length > 0.0f ? leg * (1.0f / length) : GmVec2{0.0f, 0.0f};
    const GmVec2& p = a->GetPosition();
    GmVec2 x;
    return !SegmentsIntersect(m, m + e * LegExtensionLength, p,
                              p + Forward(a->GetHeading()) * LegExtensionLength, x);
}
} // namespace

bool COrqISAFRuleEngine::MissesLegExtensionUpwind(const COrqCompetitor* a)
{
    return MissesLegExtension(a, false);
}

bool COrqISAFRuleEngine::MissesLegExtensionDownwind(const COrqCompetitor* a)
{
    return MissesLegExtension(a, true);
}

void COrqISAFRuleEngine::UpdatePositions()
{
    UpdatePositions(COrqReferee::GetCurrent());
}

void COrqISAFRuleEngine::UpdatePositions(const COrqReferee* referee)
{
    if (!referee)
        return;
    const COrqRegatta* regatta = RegattaOf(referee);
    const u32 count = referee->GetCompetitorCount();
    for (u32 i = 0; i < count; ++i)
    {
        COrqCompetitor* q = referee->GetCompetitor(i);
        if (q->GetStatus() != 3 && q->GetStatus() != 4)
        {
            q->m_RacePosition = 0;
            continue;
        }
        u32 place = 1;
        CAheadOf isAheadOfQ(regatta, q);
        for (u32 j = 0; j < count; ++j)
            if (j != i && isAheadOfQ(referee->GetCompetitor(j)))
                ++place;
        q->m_RacePosition = place;
    }
}
