// COrqISAFRuleEngine: applies the racing rules to the boats of one race.
// A registered class with a handful of tunable parameters (members and one
// chunk); the rule work is done by plain operations the referee calls every
// frame, on the competitors' per-frame geometry.
//
// Geometry is horizontal: a point is the (x, z) of a world position, held in
// a GmVec2 (x, y). A hull is its centre-line segment from Stern to Bow with
// a beam. Angles are radians; times are engine-clock milliseconds unless a
// parameter says seconds.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmVec2.h"
#include "regatta/OrqCompetitor.h"
#include "regatta/OrqPairRecord.h"

struct GmBoxOriented;
class COrqReferee;

class COrqISAFRuleEngine : public CMwNod
{
    MW_DECLARE_CLASS(COrqISAFRuleEngine, 0x21023000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_ReadWrite})

public:
    static constexpr u32 ChunkParameters = ClassId;

    static constexpr u32 MemberTimeMAEPenalite = ClassId;
    static constexpr u32 MemberTimeMAEAlerte = ClassId + 1;
    static constexpr u32 MemberAnglePourTestCollisionMAE = ClassId + 2;
    static constexpr u32 MemberAnglePourTestCollisionMAER11 = ClassId + 3;
    static constexpr u32 MemberTimePourMAERegle16 = ClassId + 4;
    static constexpr u32 MemberTimePourDebutEmpannage = ClassId + 5;
    static constexpr u32 MemberTimePourFinEmpannage = ClassId + 6;
    static constexpr u32 MemberDiffSpeedDegat = ClassId + 7;
    static constexpr u32 MemberDist184Penalite = ClassId + 8;
    static constexpr u32 MemberDist184Alerte = ClassId + 9;
    static constexpr u32 MemberPavillonI = ClassId + 10;

    // Kinds of manoeuvre a penalty turn counts: a tack (1) or a gybe (0).
    static constexpr u32 ManoeuvreTack = 1;
    static constexpr u32 ManoeuvreGybe = 0;

    // The factory's engine, for archives and scripts: every field 0.
    COrqISAFRuleEngine();
    // The referee's engine: the default parameters, PavillonI = not the
    // referee's match-race flag; the referee becomes the current referee.
    explicit COrqISAFRuleEngine(COrqReferee* referee);
    ~COrqISAFRuleEngine() override;

    // PavillonI is stored through here.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // Chunk ChunkParameters: seven reals then the bool PavillonI.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    COrqReferee* GetReferee() const { return m_Referee; }
    // The referee's hull length L (0 without a current referee).
    static f32 GetHullLengthL();

    // ---- Measures ----
    // The smallest segment distance between a side edge of a and one of b.
    static f32 HullDistance(const COrqCompetitor* a, const COrqCompetitor* b);
    // HullDistance (a, b) < limit, skipping the exact distance when the
    // boats' enclosing circles already decide it.
    static bool IsHullDistanceBelow(const COrqCompetitor* a, const COrqCompetitor* b, f32 limit);
    // a's Bow and Stern each moved by speed * t (seconds) along its heading.
    static void ProjectAhead(const COrqCompetitor* a, f32 t, GmVec2& bow, GmVec2& stern);
    // The two points p +- (Beam / 2) * n across a's axis: port first.
    static void Corners(const COrqCompetitor* a, const GmVec2& p, GmVec2& port, GmVec2& starboard);
    // The smaller squared distance from a's Bow or Stern to its current
    // mark's position; 3.4028235e38 without a mark.
    static f32 DistanceSquaredToMark(const COrqCompetitor* a);
    // The heading relative to the boat's wind, signed.
    static f32 RelativeWindAngle(const COrqCompetitor* a);
    // The boat type of a's boat (a monohull without a boat source).
    static u32 GetBoatType(const COrqCompetitor* a);
    static bool IsMultihull(const COrqCompetitor* a);

    // ---- Boat-pair predicates (a the boat asked about, b the other) ----
    static bool IsPortTack(const COrqCompetitor* a);
    static bool IsStarboardTack(const COrqCompetitor* a) { return !IsPortTack(a); }
    static bool IsSailingUpwind(const COrqCompetitor* a);
    static bool IsSailingDownwind(const COrqCompetitor* a) { return !IsSailingUpwind(a); }
    static bool AreOnOppositeTacks(const COrqCompetitor* a, const COrqCompetitor* b)
    {
        return IsPortTack(a) != IsPortTack(b);
    }
    static bool AreOnSameTack(const COrqCompetitor* a, const COrqCompetitor* b)
    {
        return !AreOnOppositeTacks(a, b);
    }
    static bool SailSameWay(const COrqCompetitor* a, const COrqCompetitor* b)
    {
        return IsSailingUpwind(a) == IsSailingUpwind(b);
    }
    // a's Position is on b's port side.
    static bool IsOnPortSideOf(const COrqCompetitor* a, const COrqCompetitor* b);
    static bool IsWindwardOf(const COrqCompetitor* a, const COrqCompetitor* b);
    static bool IsLeewardOf(const COrqCompetitor* a, const COrqCompetitor* b) { return !IsWindwardOf(a, b); }
    // a is behind b's abeam line through b's stern: Bow and Stern for a
    // monohull, the four corners for a catamaran or trimaran.
    static bool IsClearAstern(const COrqCompetitor* a, const COrqCompetitor* b);
    static bool IsClearAhead(const COrqCompetitor* a, const COrqCompetitor* b) { return IsClearAstern(b, a); }
    static bool AreOverlappedDirect(const COrqCompetitor* a, const COrqCompetitor* b)
    {
        return !IsClearAstern(a, b) && !IsClearAstern(b, a);
    }
    // Directly, or through a third competitor of the current referee lying
    // between them and overlapped with both.
    static bool AreOverlapped(const COrqCompetitor* a, const COrqCompetitor* b);
    static bool IsShallowOverlap(const COrqCompetitor* a, const COrqCompetitor* b);
    // Whether the hulls meet within t seconds on their present courses;
    // who = 1 when b would run into a, 0 the reverse.
    static bool WillConverge(const COrqCompetitor* a, const COrqCompetitor* b, f32 t, u32& who);
    static bool WillConverge(const COrqCompetitor* a, const COrqCompetitor* b, f32 t)
    {
        u32 who = 0;
        return WillConverge(a, b, t, who);
    }
    // Whether a's bow swung by angle would touch b's hull swept over t s.
    static bool WouldCollideTurning(const COrqCompetitor* a, const COrqCompetitor* b, f32 angle, f32 t);
    static bool CanKeepClear(const COrqCompetitor* a, const COrqCompetitor* b, f32 t, f32 angle);
    static bool IsTurningTowards(const COrqCompetitor* a, const COrqCompetitor* b, f32 rate);
    static bool IsClosingFast(const COrqCompetitor* a, const COrqCompetitor* b);

    // ---- Manoeuvre state (each updates the boat, answers its flag) ----
    bool DetectTack(COrqCompetitor* a);
    bool DetectGybe(COrqCompetitor* a);
    bool UpdateCourseChange(COrqCompetitor* a);
    // |rate of turn| > 5 degrees per second.
    static bool IsTurning(const COrqCompetitor* a);
    static f32 GetRateOfTurn(const COrqCompetitor* a);

    // ---- Box tests ----
    static bool SweptHullOverlapsBox(const COrqCompetitor* a, const GmBoxOriented& box, f32 t);
    static bool TurnedHullOverlapsBox(const COrqCompetitor* a, f32 angle, f32 t, const GmBoxOriented& box);
    // a's bow swung to heading + angle and carried t s ahead (the point
    // WouldCollideTurning and TurnedHullOverlapsBox use).
    static GmVec2 TurnedBowPoint(const COrqCompetitor* a, f32 angle, f32 t);

    // Course progress (OrqISAFRuleEngineCourse.cpp)

    // Rule checks (OrqISAFRuleEngineRules.cpp)

    // Penalties, finishing and results (OrqISAFRuleEnginePenalties.cpp)

    // ---- Fields ----
    COrqReferee* m_Referee = nullptr; // not counted
    CFastBuffer<CMwNodRef<COrqPairRecord>> m_Results;
    CFastBuffer<COrqCompetitor*> m_MarkQueue;
    CFastBuffer<f32> m_MarkQueueDistances;
    u32 m_PavillonI = 0;
    f32 m_PreStartPeriod = 0.0f;   // s
    f32 m_PenaltyTimeLimit = 0.0f; // s
    f32 m_FarLengths = 0.0f;
    f32 m_Now = 0.0f;                          // ms
    f32 m_TimeCollisionMAEPenalite = 0.0f;     // s
    f32 m_TimeCollisionMAEAlerte = 0.0f;       // s
    f32 m_AnglePourTestCollisionMAE = 0.0f;    // rad
    f32 m_AnglePourTestCollisionMAER11 = 0.0f; // rad
    f32 m_TimePourMAERegle16 = 0.0f;           // s
    f32 m_TimePourDebutEmpannage = 0.0f;       // ms
    f32 m_TimePourFinEmpannage = 0.0f;         // ms
    f32 m_DiffSpeedDegat = 0.0f;
    f32 m_Dist184Penalite = 0.0f; // m
    f32 m_Dist184Alerte = 0.0f;   // m

    // Course progress (OrqISAFRuleEngineCourse.cpp)

    // Rule checks (OrqISAFRuleEngineRules.cpp)

    // Penalties, finishing and results (OrqISAFRuleEnginePenalties.cpp)

private:
    // A tack or gybe just started counts toward a's pending penalty turn
    // when the rules apply to a (in a match race only on the legs that
    // manoeuvre belongs to, outside the mark zone).
    void CountManoeuvre(COrqCompetitor* a, u32 kind);
};
