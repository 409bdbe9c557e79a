// The rules engine's geometric model: hull measures, the boat-pair
// predicates, the manoeuvre detectors and the box tests. Every boat's
// per-frame values (axis, port normal, corners, forward vector, enclosing
// circle) come from its competitor's hull frame, computed once a frame.
#include "foundation/nod/MwNod.h"
#include "geometry/GmBoxOriented.h"
#include "geometry/GmMath.h"
#include "regatta/OrqCourseComponent.h"
#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqRuleGeometry.h"

#include <algorithm>
#include <cmath>

using namespace OrqRuleGeometry;

namespace
{
constexpr f32 SmallSquared = 1e-10f;
// A quarter turn; and 5 degrees a second, the least rate of a turn.
constexpr f32 HalfPi = 0.5f * GmPi;
constexpr f32 TurningRate = GmPi / 36.0f;
// Margin of the enclosing-circle bound, so that it never decides a case
// the exact distance would answer otherwise under rounding.
constexpr f32 BoundSlack = 1e-3f;

// The side edges of a hull swept t seconds ahead: from each stern corner
// now to the same corner of the bow moved along the heading.
struct SSweptEdges
{
    GmVec2 m_PortStart;
    GmVec2 m_PortEnd;
    GmVec2 m_StarboardStart;
    GmVec2 m_StarboardEnd;
};

SSweptEdges SweptEdges(const COrqCompetitor* a, f32 t)
{
    const SOrqHullFrame& f = a->GetHullFrame();
    const GmVec2 step = f.m_Forward * (a->GetSpeed() * t);
    return {f.m_SternPort, f.m_BowPort + step, f.m_SternStarboard, f.m_BowStarboard + step};
}

// The fraction of x along the edge, measured on x (on z when the edge's
// ends share x).
f32 EdgeFraction(const GmVec2& start, const GmVec2& end, const GmVec2& x)
{
    if (end.x != start.x)
        return (x.x - start.x) / (end.x - start.x);
    if (end.y != start.y)
        return (x.y - start.y) / (end.y - start.y);
    return 0.0f;
}

// The x and z ranges of a set of points. Two segments whose points' boxes
// are apart cannot intersect (SegmentsIntersect wants the point within the
// ranges of both), so a box test may answer for a whole set of segments.
struct SPointBox
{
    f32 m_MinX;
    f32 m_MaxX;
    f32 m_MinZ;
    f32 m_MaxZ;

    explicit SPointBox(const GmVec2& p) : m_MinX(p.x), m_MaxX(p.x), m_MinZ(p.y), m_MaxZ(p.y) {}
    void Add(const GmVec2& p)
    {
        m_MinX = std::min(m_MinX, p.x);
        m_MaxX = std::max(m_MaxX, p.x);
        m_MinZ = std::min(m_MinZ, p.y);
        m_MaxZ = std::max(m_MaxZ, p.y);
    }
    bool IsApartFrom(const SPointBox& o) const
    {
        return m_MaxX < o.m_MinX || o.m_MaxX < m_MinX || m_MaxZ < o.m_MinZ || o.m_MaxZ < m_MinZ;
    }
};

SPointBox BoxOf(const SSweptEdges& edges)
{
    SPointBox box(edges.m_PortStart);
    box.Add(edges.m_PortEnd);
    box.Add(edges.m_StarboardStart);
    box.Add(edges.m_StarboardEnd);
    return box;
}

bool CrossesEither(const GmVec2& p, const GmVec2& q, const SSweptEdges& edges)
{
    GmVec2 x;
    return SegmentsIntersect(p, q, edges.m_PortStart, edges.m_PortEnd, x) ||
           SegmentsIntersect(p, q, edges.m_StarboardStart, edges.m_StarboardEnd, x);
}

// What a rules pass remembers of one ordered pair of its boats (a, b), each
// value taken when first asked for. The symmetric measures are kept in the
// entry whose a has the lower slot.
struct SPairMeasures
{
    f32 m_LowerBound = 0.0f;
    f32 m_Distance = 0.0f;
    bool m_HasLowerBound = false;
    bool m_HasDistance = false;
    bool m_HasNearestCorners = false;
    f32 m_NearestCorners = 0.0f; // the root of MeasureNearestCorners
    s8 m_ClearAstern = -1;       // IsClearAstern (a, b): -1 not yet asked, else 0 or 1
    s8 m_Overlapped = -1;        // AreOverlapped (a, b), the same way
    bool m_HasRelation = false;
    COrqPairRecord* m_Relation = nullptr; // a's relation record for b
};

// What a rules pass remembers of one boat: -1 not yet asked, else 0 or 1.
struct SBoatMeasures
{
    s8 m_PortTack = -1;
    s8 m_Upwind = -1;
    s8 m_Multihull = -1;
    // The turned bow points asked for (TurnedBowPoint), by angle and time.
    struct STurnedBow
    {
        f32 m_Angle;
        f32 m_Time;
        GmVec2 m_Point;
    };
    u32 m_TurnedCount = 0;
    STurnedBow m_Turned[4];
};

// The rules pass under way: its competitors by slot, their measures, and
// the measures of each ordered pair (count * count entries).
struct SRulesPass
{
    bool m_Open = false;
    CFastBuffer<const COrqCompetitor*> m_Competitors;
    CFastBuffer<SBoatMeasures> m_Boats;
    CFastBuffer<SPairMeasures> m_Pairs;
};
SRulesPass s_Pass;

// a's slot in the open pass, or the pass's count when a is not in it.
u32 PassSlot(const COrqCompetitor* a)
{
    const u32 count = s_Pass.m_Competitors.GetCount();
    const u32 i = a->m_PassSlot;
    return i < count && s_Pass.m_Competitors[i] == a ? i : count;
}

SBoatMeasures* BoatMeasures(const COrqCompetitor* a)
{
    if (!s_Pass.m_Open)
        return nullptr;
    const u32 i = PassSlot(a);
    return i < s_Pass.m_Boats.GetCount() ? &s_Pass.m_Boats[i] : nullptr;
}

// The ordered pair's entry when both boats are in the open pass; null
// otherwise.
SPairMeasures* OrderedMeasures(const COrqCompetitor* a, const COrqCompetitor* b)
{
    if (!s_Pass.m_Open)
        return nullptr;
    const u32 count = s_Pass.m_Competitors.GetCount();
    const u32 i = PassSlot(a);
    const u32 j = PassSlot(b);
    if (i >= count || j >= count || i == j)
        return nullptr;
    return &s_Pass.m_Pairs[i * count + j];
}

// The entry of the symmetric measures, with a and b put in slot order.
SPairMeasures* PassMeasures(const COrqCompetitor*& a, const COrqCompetitor*& b)
{
    if (!s_Pass.m_Open)
        return nullptr;
    if (PassSlot(b) < PassSlot(a))
        std::swap(a, b);
    return OrderedMeasures(a, b);
}

// A boat's flag, measured once in a pass.
template <typename Measure>
bool BoatFlag(const COrqCompetitor* a, s8 SBoatMeasures::*field, Measure measure)
{
    SBoatMeasures* measures = BoatMeasures(a);
    if (measures == nullptr)
        return measure(a);
    if (measures->*field < 0)
        measures->*field = measure(a) ? 1 : 0;
    return measures->*field != 0;
}

// The bits of the pass slots (below 64) of the boats the obligations name.
u64 PassFilterOf(const COrqInfringementList& list)
{
    u64 filter = 0;
    const u32 count = std::min(s_Pass.m_Competitors.GetCount(), 64u);
    for (const CMwNodRef<COrqInfringement>& obligation : list)
    {
        for (u32 j = 0; j < count; ++j)
        {
            if (s_Pass.m_Competitors[j] == obligation->GetOther())
                filter |= u64{1} << j;
        }
    }
    return filter;
}

// A lower bound of HullDistance from the two enclosing circles.
f32 MeasureLowerBound(const COrqCompetitor* a, const COrqCompetitor* b)
{
    const SOrqHullFrame& fa = a->GetHullFrame();
    const SOrqHullFrame& fb = b->GetHullFrame();
    const f32 gap = Distance(fa.m_Centre, fb.m_Centre) - fa.m_Radius - fb.m_Radius;
    return gap - BoundSlack * (1.0f + std::fabs(gap));
}

f32 HullDistanceLowerBound(const COrqCompetitor* a, const COrqCompetitor* b)
{
    SPairMeasures* measures = PassMeasures(a, b);
    if (measures == nullptr)
        return MeasureLowerBound(a, b);
    if (!measures->m_HasLowerBound)
    {
        measures->m_LowerBound = MeasureLowerBound(a, b);
        measures->m_HasLowerBound = true;
    }
    return measures->m_LowerBound;
}

// The smallest squared distance between a corner of a and one of b: one of
// the terms HullDistance takes the least of, so that its root is an upper
// bound of HullDistance.
f32 MeasureNearestCorners(const COrqCompetitor* a, const COrqCompetitor* b)
{
    const SOrqHullFrame& fa = a->GetHullFrame();
    const SOrqHullFrame& fb = b->GetHullFrame();
    const GmVec2 ca[] = {fa.m_SternPort, fa.m_BowPort, fa.m_SternStarboard, fa.m_BowStarboard};
    const GmVec2 cb[] = {fb.m_SternPort, fb.m_BowPort, fb.m_SternStarboard, fb.m_BowStarboard};
    f32 best = (ca[0] - cb[0]).GetSquaredLength();
    for (const GmVec2& p : ca)
    {
        for (const GmVec2& q : cb)
            best = std::min(best, (p - q).GetSquaredLength());
    }
    return best;
}

// The smallest distance between a side edge of a and one of b.
f32 MeasureHullDistance(const COrqCompetitor* a, const COrqCompetitor* b)
{
    const SOrqHullFrame& fa = a->GetHullFrame();
    const SOrqHullFrame& fb = b->GetHullFrame();
    return std::min(
        std::min(SegmentDistance(fa.m_SternPort, fa.m_BowPort, fb.m_SternPort, fb.m_BowPort),
                 SegmentDistance(fa.m_SternPort, fa.m_BowPort, fb.m_SternStarboard, fb.m_BowStarboard)),
        std::min(
            SegmentDistance(fa.m_SternStarboard, fa.m_BowStarboard, fb.m_SternPort, fb.m_BowPort),
            SegmentDistance(fa.m_SternStarboard, fa.m_BowStarboard, fb.m_SternStarboard, fb.m_BowStarboard)));
}

// The box of a hull from its stern to the point ahead, at height 0, turned
// by the heading h: axes (cos h, 0, sin h), (0, 1, 0), (-sin h, 0, cos h).
GmBoxOriented HullBox(const COrqCompetitor* a, const GmVec2& ahead)
{
    const f32 h = a->GetHeading();
    const f32 c = std::cos(h);
    const f32 s = std::sin(h);
    const GmVec2 middle = (a->GetStern() + ahead) * 0.5f;
    GmBoxOriented box;
    box.m_Location.m_Rot.SetColumn(0, {c, 0.0f, s});
    box.m_Location.m_Rot.SetColumn(1, {0.0f, 1.0f, 0.0f});
    box.m_Location.m_Rot.SetColumn(2, {-s, 0.0f, c});
    box.m_Location.m_Trans.Set(middle.x, 0.0f, middle.y);
    box.m_Extents.Set(0.5f * a->GetBeam(), 10.0f, 0.5f * Distance(a->GetStern(), ahead));
    return box;
}
} // namespace

// ---- Rules pass ----

void COrqISAFRuleEngine::BeginPass(const CMwNodRef<COrqCompetitor>* competitors, u32 count)
{
    // Pass numbers run from 1 (0 is no pass).
    static u32 s_LastPass = 0;
    s_LastPass = s_LastPass == ~0u ? 1u : s_LastPass + 1;
    COrqCompetitor::s_OpenPass = s_LastPass;
    s_Pass.m_Open = true;
    s_Pass.m_Competitors.SetCount(count);
    for (u32 i = 0; i < count; ++i)
    {
        competitors[i]->m_PassSlot = i;
        competitors[i]->m_PassNumber = s_LastPass;
        s_Pass.m_Competitors[i] = competitors[i].Get();
    }
    // The obligation filters, from the others' addresses alone (an
    // obligation may name a boat that left the race).
    for (u32 i = 0; i < count; ++i)
    {
        COrqCompetitor* a = competitors[i].Get();
        a->m_KeepClearToward = PassFilterOf(a->m_KeepClear);
        a->m_RestrictionToward = PassFilterOf(a->m_Restrictions);
    }
    s_Pass.m_Boats.SetCount(count);
    for (SBoatMeasures& measures : s_Pass.m_Boats)
        measures = SBoatMeasures{};
    s_Pass.m_Pairs.SetCount(count * count);
    for (SPairMeasures& measures : s_Pass.m_Pairs)
        measures = SPairMeasures{};
}

void COrqISAFRuleEngine::EndPass()
{
    s_Pass.m_Open = false;
    s_Pass.m_Competitors.Clear();
    COrqCompetitor::s_OpenPass = 0;
}

namespace
{
// a's relation record for b, b in the open pass: first where a's hint for
// b's slot points (a boat has one relation record per other boat), else
// searched and the hint kept for the next pass.
COrqPairRecord* FindRelationBySlot(const COrqCompetitor* a, const COrqCompetitor* b)
{
    const COrqPairRecordList& relations = a->m_Relations;
    const u32 slot = b->m_PassSlot;
    if (slot < a->m_RelationHints.GetCount())
    {
        const u32 hint = a->m_RelationHints[slot];
        if (hint < relations.GetCount() && relations[hint]->m_Other == b)
            return relations[hint].Get();
    }
    for (u32 i = 0; i < relations.GetCount(); ++i)
    {
        if (relations[i]->m_Other != b)
            continue;
        const u32 had = a->m_RelationHints.GetCount();
        if (slot >= had)
        {
            a->m_RelationHints.SetCount(slot + 1);
            for (u32 k = had; k < slot; ++k)
                a->m_RelationHints[k] = ~0u;
        }
        a->m_RelationHints[slot] = i;
        return relations[i].Get();
    }
    return nullptr;
}
} // namespace

COrqPairRecord* COrqISAFRuleEngine::FindRelation(const COrqCompetitor* a, const COrqCompetitor* b)
{
    SPairMeasures* measures = OrderedMeasures(a, b);
    if (measures == nullptr)
        return COrqCompetitor::FindRecord(b, a->m_Relations);
    if (!measures->m_HasRelation)
    {
        measures->m_Relation = FindRelationBySlot(a, b);
        measures->m_HasRelation = true;
    }
    return measures->m_Relation;
}

COrqPairRecord* COrqISAFRuleEngine::FindOrMakeRelation(COrqCompetitor* a, COrqCompetitor* b)
{
    COrqPairRecord* relation = FindRelation(a, b);
    if (relation != nullptr)
        return relation;
    relation = COrqCompetitor::NewRecord(a->m_Relations);
    relation->m_Other = b;
    if (SPairMeasures* measures = OrderedMeasures(a, b))
        measures->m_Relation = relation;
    return relation;
}

// ---- Measures ----

f32 COrqISAFRuleEngine::HullDistance(const COrqCompetitor* a, const COrqCompetitor* b)
{
    SPairMeasures* measures = PassMeasures(a, b);
    if (measures == nullptr)
        return MeasureHullDistance(a, b);
    if (!measures->m_HasDistance)
    {
        measures->m_Distance = MeasureHullDistance(a, b);
        measures->m_HasDistance = true;
    }
    return measures->m_Distance;
}

bool COrqISAFRuleEngine::IsHullDistanceBelow(const COrqCompetitor* a, const COrqCompetitor* b, f32 limit)
{
    SPairMeasures* measures = PassMeasures(a, b);
    if (measures == nullptr)
    {
        if (MeasureLowerBound(a, b) >= limit)
            return false;
        if (std::sqrt(MeasureNearestCorners(a, b)) < limit)
            return true;
        return MeasureHullDistance(a, b) < limit;
    }
    if (!measures->m_HasLowerBound)
    {
        measures->m_LowerBound = MeasureLowerBound(a, b);
        measures->m_HasLowerBound = true;
    }
    if (measures->m_LowerBound >= limit)
        return false;
    if (measures->m_HasDistance)
        return measures->m_Distance < limit;
    if (!measures->m_HasNearestCorners)
    {
        measures->m_NearestCorners = std::sqrt(MeasureNearestCorners(a, b));
        measures->m_HasNearestCorners = true;
    }
    if (measures->m_NearestCorners < limit)
        return true;
    measures->m_Distance = MeasureHullDistance(a, b);
    measures->m_HasDistance = true;
    return measures->m_Distance < limit;
}

void COrqISAFRuleEngine::ProjectAhead(const COrqCompetitor* a, f32 t, GmVec2& bow, GmVec2& stern)
{
    const GmVec2 step = a->GetHullFrame().m_Forward * (a->GetSpeed() * t);
    bow = a->GetBow() + step;
    stern = a->GetStern() + step;
}

void COrqISAFRuleEngine::Corners(const COrqCompetitor* a, const GmVec2& p, GmVec2& port, GmVec2& starboard)
{
    const SOrqHullFrame& f = a->GetHullFrame();
    const GmVec2 half = f.m_Normal * (0.5f * f.m_Beam);
    port = p + half;
    starboard = p - half;
}

f32 COrqISAFRuleEngine::DistanceSquaredToMark(const COrqCompetitor* a)
{
    const COrqCourseComponent* mark = a->GetCurrentMark();
    if (mark == nullptr)
        return FarDistance;
    const GmVec2 m = mark->GetPosition2D();
    return std::min((a->GetBow() - m).GetSquaredLength(), (a->GetStern() - m).GetSquaredLength());
}

f32 COrqISAFRuleEngine::RelativeWindAngle(const COrqCompetitor* a)
{
    return NormalizeAngle(a->GetHeading() - a->GetWindDirection(), true);
}

u32 COrqISAFRuleEngine::GetBoatType(const COrqCompetitor* a)
{
    const COrqBoatSource* source = a->GetBoatSource();
    return source != nullptr ? source->GetBoatType() : COrqBoatSource::BoatType_MonoCoque;
}

bool COrqISAFRuleEngine::IsMultihull(const COrqCompetitor* a)
{
    return BoatFlag(a, &SBoatMeasures::m_Multihull,
                    [](const COrqCompetitor* boat)
                    {
                        const u32 type = GetBoatType(boat);
                        return type == COrqBoatSource::BoatType_Catamaran ||
                               type == COrqBoatSource::BoatType_Trimaran;
                    });
}

// ---- Boat-pair predicates ----

bool COrqISAFRuleEngine::IsPortTack(const COrqCompetitor* a)
{
    return BoatFlag(a, &SBoatMeasures::m_PortTack,
                    [](const COrqCompetitor* boat) { return RelativeWindAngle(boat) > 0.0f; });
}

bool COrqISAFRuleEngine::IsSailingUpwind(const COrqCompetitor* a)
{
    return BoatFlag(a, &SBoatMeasures::m_Upwind,
                    [](const COrqCompetitor* boat) { return std::fabs(RelativeWindAngle(boat)) < HalfPi; });
}

bool COrqISAFRuleEngine::IsOnPortSideOf(const COrqCompetitor* a, const COrqCompetitor* b)
{
    return Cross(b->GetHullFrame().m_Axis, a->GetPosition() - b->GetStern()) < 0.0f;
}

bool COrqISAFRuleEngine::IsWindwardOf(const COrqCompetitor* a, const COrqCompetitor* b)
{
    return IsOnPortSideOf(a, b) == IsPortTack(b);
}

bool COrqISAFRuleEngine::IsClearAstern(const COrqCompetitor* a, const COrqCompetitor* b)
{
    SPairMeasures* measures = OrderedMeasures(a, b);
    if (measures == nullptr)
        return MeasureClearAstern(a, b);
    if (measures->m_ClearAstern < 0)
        measures->m_ClearAstern = MeasureClearAstern(a, b) ? 1 : 0;
    return measures->m_ClearAstern != 0;
}

bool COrqISAFRuleEngine::MeasureClearAstern(const COrqCompetitor* a, const COrqCompetitor* b)
{
    const SOrqHullFrame& fb = b->GetHullFrame();
    const GmVec2 back = b->GetStern() - b->GetBow();
    if (!IsMultihull(a))
        return back.Dot(b->GetStern() - a->GetBow()) < 0.0f && back.Dot(b->GetStern() - a->GetStern()) < 0.0f;
    const SOrqHullFrame& fa = a->GetHullFrame();
    const GmVec2 corners[] = {fa.m_BowPort, fa.m_BowStarboard, fa.m_SternPort, fa.m_SternStarboard};
    for (const GmVec2& x : corners)
    {
        if (back.Dot(fb.m_SternPort - x) >= 0.0f || back.Dot(fb.m_SternStarboard - x) >= 0.0f)
            return false;
    }
    return true;
}

bool COrqISAFRuleEngine::AreOverlapped(const COrqCompetitor* a, const COrqCompetitor* b)
{
    SPairMeasures* measures = OrderedMeasures(a, b);
    if (measures == nullptr)
        return MeasureOverlapped(a, b);
    if (measures->m_Overlapped < 0)
        measures->m_Overlapped = MeasureOverlapped(a, b) ? 1 : 0;
    return measures->m_Overlapped != 0;
}

bool COrqISAFRuleEngine::MeasureOverlapped(const COrqCompetitor* a, const COrqCompetitor* b)
{
    if (AreOverlappedDirect(a, b))
        return true;
    const COrqReferee* referee = a->GetReferee();
    if (referee == nullptr)
        return false;
    for (u32 i = 0; i < referee->GetCompetitorCount(); ++i)
    {
        const COrqCompetitor* c = referee->GetCompetitor(i);
        if (c == a || c == b)
            continue;
        const GmVec2 p = c->GetPosition();
        if ((p - a->GetPosition()).Dot(p - b->GetPosition()) < 0.0f && AreOverlappedDirect(c, a) &&
            AreOverlappedDirect(c, b))
            return true;
    }
    return false;
}

bool COrqISAFRuleEngine::IsShallowOverlap(const COrqCompetitor* a, const COrqCompetitor* b)
{
    const SOrqHullFrame& fb = b->GetHullFrame();
    const GmVec2 u = fb.m_Axis;
    GmVec2 n{u.y, -u.x};
    if (u.GetSquaredLength() > SmallSquared)
        n = fb.m_Normal;
    const GmVec2 reach = n * (3.0f * GetHullLengthL(a));
    const GmVec2 stern = b->GetStern();
    GmVec2 x;
    if (!SegmentsIntersect(a->GetStern(), a->GetBow(), stern, stern + reach, x) &&
        !SegmentsIntersect(a->GetStern(), a->GetBow(), stern, stern - reach, x))
        return true;
    return (stern - x).GetSquaredLength() >= (a->GetBow() - x).GetSquaredLength();
}

bool COrqISAFRuleEngine::WillConverge(const COrqCompetitor* a, const COrqCompetitor* b, f32 t, u32& who)
{
    who = 0;
    // 1. The swept side edges.
    const SSweptEdges ea = SweptEdges(a, t);
    const SSweptEdges eb = SweptEdges(b, t);
    // 2. Edges crossing where both hulls are at the same time (none when
    // the swept edges' boxes are apart).
    const bool sweptApart = BoxOf(ea).IsApartFrom(BoxOf(eb));
    const GmVec2* const aEdges[2][2] = {{&ea.m_PortStart, &ea.m_PortEnd},
                                        {&ea.m_StarboardStart, &ea.m_StarboardEnd}};
    const GmVec2* const bEdges[2][2] = {{&eb.m_PortStart, &eb.m_PortEnd},
                                        {&eb.m_StarboardStart, &eb.m_StarboardEnd}};
    for (u32 i = 0; !sweptApart && i < 2; ++i)
    {
        for (u32 j = 0; j < 2; ++j)
        {
            const GmVec2& a0 = *aEdges[i][0];
            const GmVec2& a1 = *aEdges[i][1];
            const GmVec2& b0 = *bEdges[j][0];
            const GmVec2& b1 = *bEdges[j][1];
            GmVec2 x;
            if (!SegmentsIntersect(a0, a1, b0, b1, x))
                continue;
            const f32 m = EdgeFraction(a0, a1, x);
            const f32 o = EdgeFraction(b0, b1, x);
            const f32 la = a->GetHullLength() / Distance(a0, a1);
            const f32 lb = b->GetHullLength() / Distance(b0, b1);
            if (o <= m + lb && m <= o + la)
            {
                who = m < o ? 1u : 0u;
                return true;
            }
        }
    }
    // 3. The time the closing speed along the axes needs to close the gap.
    const SOrqHullFrame& fa = a->GetHullFrame();
    const SOrqHullFrame& fb = b->GetHullFrame();
    const f32 la2 = fa.m_Axis.GetSquaredLength();
    const f32 lb2 = fb.m_Axis.GetSquaredLength();
    const GmVec2 va = la2 > 0.0f ? fa.m_Axis * (a->GetSpeed() / std::sqrt(la2)) : GmVec2{0.0f, 0.0f};
    const GmVec2 vb = lb2 > 0.0f ? fb.m_Axis * (b->GetSpeed() / std::sqrt(lb2)) : GmVec2{0.0f, 0.0f};
    const f32 closing = std::sqrt((vb - va).GetSquaredLength());
    if (closing == 0.0f)
        return false;
    if (HullDistanceLowerBound(a, b) / closing > t)
        return false;
    const f32 p = HullDistance(a, b) / closing;
    if (p > t)
        return false;
    // 4. The transverse segments through the moved bows (both boats slower
    // than the closing speed) or the moved sterns.
    GmVec2 aBow, aStern, bBow, bStern;
    ProjectAhead(a, p, aBow, aStern);
    ProjectAhead(b, p, bBow, bStern);
    const bool bows = a->GetSpeed() < closing && b->GetSpeed() < closing;
    GmVec2 aPort, aStarboard, bPort, bStarboard;
    Corners(a, bows ? aBow : aStern, aPort, aStarboard);
    Corners(b, bows ? bBow : bStern, bPort, bStarboard);
    // 5. The faster boat's sweep across the slower boat's transverse line.
    GmVec2 x;
    if (b->GetSpeed() < a->GetSpeed())
    {
        if (SegmentsIntersect(ea.m_PortStart, ea.m_PortEnd, bPort, bStarboard, x) ||
            SegmentsIntersect(ea.m_StarboardStart, ea.m_StarboardEnd, bPort, bStarboard, x))
        {
            who = 0;
            return true;
        }
        return false;
    }
    if (SegmentsIntersect(eb.m_PortStart, eb.m_PortEnd, aPort, aStarboard, x) ||
        SegmentsIntersect(eb.m_StarboardStart, eb.m_StarboardEnd, aPort, aStarboard, x))
    {
        who = 1;
        return true;
    }
    return false;
}

GmVec2 COrqISAFRuleEngine::TurnedBowPoint(const COrqCompetitor* a, f32 angle, f32 t)
{
    f32 centre = 0.0f;
    f32 half = 0.5f * a->GetHullLength();
    if (COrqBoatSource* source = a->GetBoatSource())
    {
        const COrqBoatSource::SHullBox box = source->GetHullBox();
        centre = box.m_CentreZ;
        half = box.m_HalfLength;
    }
    return a->GetPosition() + Forward(a->GetHeading() + angle) * (centre + half + a->GetSpeed() * t);
}

namespace
{
// TurnedBowPoint, remembered in a pass for the few angles and times the
// rules ask about.
GmVec2 RememberedTurnedBowPoint(const COrqCompetitor* a, f32 angle, f32 t)
{
    SBoatMeasures* measures = BoatMeasures(a);
    if (measures == nullptr)
        return COrqISAFRuleEngine::TurnedBowPoint(a, angle, t);
    for (u32 i = 0; i < measures->m_TurnedCount; ++i)
    {
        const SBoatMeasures::STurnedBow& turned = measures->m_Turned[i];
        if (turned.m_Angle == angle && turned.m_Time == t)
            return turned.m_Point;
    }
    const GmVec2 point = COrqISAFRuleEngine::TurnedBowPoint(a, angle, t);
    if (measures->m_TurnedCount < std::size(measures->m_Turned))
        measures->m_Turned[measures->m_TurnedCount++] = {angle, t, point};
    return point;
}
} // namespace

bool COrqISAFRuleEngine::WouldCollideTurning(const COrqCompetitor* a, const COrqCompetitor* b, f32 angle,
                                             f32 t)
{
    const SOrqHullFrame& fa = a->GetHullFrame();
    GmVec2 turnedPort, turnedStarboard;
    Corners(a, RememberedTurnedBowPoint(a, angle, t), turnedPort, turnedStarboard);
    const SSweptEdges eb = SweptEdges(b, t);
    SPointBox box(fa.m_BowPort);
    box.Add(fa.m_BowStarboard);
    box.Add(fa.m_SternPort);
    box.Add(fa.m_SternStarboard);
    box.Add(turnedPort);
    box.Add(turnedStarboard);
    if (box.IsApartFrom(BoxOf(eb)))
        return false;
    return CrossesEither(fa.m_BowPort, turnedPort, eb) ||
           CrossesEither(fa.m_BowStarboard, turnedStarboard, eb) ||
           CrossesEither(fa.m_SternStarboard, fa.m_BowStarboard, eb) ||
           CrossesEither(fa.m_SternPort, fa.m_BowPort, eb) ||
           CrossesEither(fa.m_SternPort, fa.m_SternStarboard, eb);
}

bool COrqISAFRuleEngine::CanKeepClear(const COrqCompetitor* a, const COrqCompetitor* b, f32 t, f32 angle)
{
    if (AreOnOppositeTacks(a, b) || !AreOverlapped(a, b))
        return !WillConverge(a, b, t);
    return !WouldCollideTurning(b, a, angle, t) && !WouldCollideTurning(b, a, -angle, t);
}

bool COrqISAFRuleEngine::IsTurningTowards(const COrqCompetitor* a, const COrqCompetitor* b, f32 rate)
{
    const f32 v = a->GetSpeed();
    const GmVec2 p1 = a->GetBow() + Forward(a->GetHeading() + rate) * v;
    const GmVec2 p0 = a->GetBow() + a->GetHullFrame().m_Forward * v;
    return PointSegmentDistance(p0, b->GetStern(), b->GetBow()) >
           PointSegmentDistance(p1, b->GetStern(), b->GetBow());
}

bool COrqISAFRuleEngine::IsClosingFast(const COrqCompetitor* a, const COrqCompetitor* b)
{
    // The speed test first: it is cheap, and WillConverge changes nothing.
    if (!(a->GetSpeed() > 1.5f * b->GetSpeed()))
        return false;
    u32 who = 0;
    return WillConverge(a, b, 4.0f, who) && who == 0;
}

// ---- Manoeuvre state ----

bool COrqISAFRuleEngine::DetectTack(COrqCompetitor* a)
{
    if (a->m_TackChecked)
        return a->m_Tacking;
    a->m_TackChecked = true;
    const f32 wind = NormalizeAngle(a->GetWindDirection(), true);
    if (!a->m_Tacking && a->m_ManoeuvreStateReady)
    {
        const f32 c = NormalizeAngle(a->GetHeading() - wind, true);
        if (std::fabs(c) < HalfPi && NormalizeAngle(a->GetPreviousHeading() - wind, true) * c < 0.0f)
        {
            a->m_Tacking = true;
            a->m_TackStartWindAngle = c;
            CountManoeuvre(a, ManoeuvreTack);
        }
        return a->m_Tacking;
    }
    f32 best = 0.0f;
    const bool port = IsPortTack(a);
    if (COrqBoatSource* source = a->GetBoatSource())
        best = std::fabs(source->GetBestUpwindAngle(a->GetWindSpeed(), port ? 1u : 0u));
    const f32 e = NormalizeAngle(port ? best : -best, true);
    const f32 g = NormalizeAngle(a->GetHeading() - wind - e, true);
    const f32 h = NormalizeAngle(a->GetHeading() - wind, true);
    if (std::fabs(0.1f * e) > std::fabs(g) || std::fabs(e) < std::fabs(h))
    {
        a->m_Tacking = false;
        const bool complete = e * a->m_TackStartWindAngle > 0.0f;
        if (complete)
            a->m_PenaltyTurn.m_Done = 1;
        for (CMwNodRef<COrqPairRecord>& record : a->m_MarkRoom)
            record->m_TackedInZone = complete ? 1u : 0u;
        a->m_ManoeuvreStateReady = true;
    }
    return a->m_Tacking;
}

bool COrqISAFRuleEngine::DetectGybe(COrqCompetitor* a)
{
    if (a->m_GybeChecked)
        return a->m_Gybing;
    a->m_GybeChecked = true;
    if (a->m_Gybing || !a->m_ManoeuvreStateReady)
    {
        a->m_Gybing = false;
        a->m_ManoeuvreStateReady = true;
        a->m_PenaltyTurn.m_Done = 1;
        return a->m_Gybing;
    }
    const f32 wind = a->GetWindDirection();
    const f32 c = NormalizeAngle(a->GetHeading() - GmPi - wind, true);
    if (std::fabs(c) < HalfPi && NormalizeAngle(a->GetPreviousHeading() - GmPi - wind, true) * c < 0.0f)
    {
        a->m_Gybing = true;
        CountManoeuvre(a, ManoeuvreGybe);
        for (CMwNodRef<COrqPairRecord>& record : a->m_WindAngles)
            record->m_GybeTime = m_Now;
    }
    return a->m_Gybing;
}

f32 COrqISAFRuleEngine::GetRateOfTurn(const COrqCompetitor* a)
{
    const COrqBoatSource* source = a->GetBoatSource();
    return source != nullptr ? source->GetRateOfTurn() : 0.0f;
}

bool COrqISAFRuleEngine::IsTurning(const COrqCompetitor* a)
{
    return std::fabs(GetRateOfTurn(a)) > TurningRate;
}

bool COrqISAFRuleEngine::UpdateCourseChange(COrqCompetitor* a)
{
    COrqPairRecord& change = a->m_CourseChange;
    if (IsTurning(a))
    {
        if (change.m_Active == 0)
        {
            change.m_Time = m_Now;
            change.m_SecondTime = 0.0f;
            change.m_Active = 1;
        }
        change.m_TurnRate = GetRateOfTurn(a);
        return true;
    }
    if (change.m_Active == 0)
        return false;
    if (change.m_SecondTime == 0.0f)
    {
        change.m_SecondTime = m_Now;
        return true;
    }
    if (m_Now - 2000.0f > change.m_SecondTime)
        change.m_Active = 0;
    return false;
}

// ---- Box tests ----

bool COrqISAFRuleEngine::SweptHullOverlapsBox(const COrqCompetitor* a, const GmBoxOriented& box, f32 t)
{
    GmVec2 bow, stern;
    ProjectAhead(a, t, bow, stern);
    return HullBox(a, bow).Intersects(box);
}

bool COrqISAFRuleEngine::TurnedHullOverlapsBox(const COrqCompetitor* a, f32 angle, f32 t,
                                               const GmBoxOriented& box)
{
    return HullBox(a, TurnedBowPoint(a, angle, t)).Intersects(box);
}

// ---- Penalty credit ----

void COrqISAFRuleEngine::CountManoeuvre(COrqCompetitor* a, u32 kind)
{
    if (!a->HasIncidents() || !RulesApplyTo(a))
        return;
    if (IsMatch())
    {
        // In a match race a tack counts only on leg 3 and a gybe only on
        // legs 2 and 4, never in the mark zone.
        const u32 leg = GetLegCode(a);
        const bool onItsLeg = kind == ManoeuvreTack ? leg == 3 : (leg == 2 || leg == 4);
        if (!onItsLeg || a->m_MarkZone.m_Active != 0)
            return;
    }
    CreditPenaltyManoeuvre(a, kind == ManoeuvreTack ? CreditTack : CreditGybe);
}
