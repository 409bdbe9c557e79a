// COrqISAFRuleEngine: applies the racing rules to the boats of one race.
// A registered class with a handful of tunable parameters (members and one
// chunk); the rule work is done by plain operations the referee calls every
// frame, on the competitors' per-frame geometry.
//
// Geometry is horizontal: a point is the (x, z) of a world position, held in
// a GmVec2 (x, y). A hull is its centre-line segment from Stern to Bow with
// a beam. Angles are radians; times are engine-clock milliseconds unless a
// parameter says seconds.
//
// The engine reaches the race through its own referee; a static measure
// given a competitor reaches it through the referee that registered the
// competitor (COrqCompetitor::GetReferee). Penalty news goes to the
// referee's penalty sink (the game object, which sends it to the other
// machines).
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
class IOrqPenaltySink;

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
    // The referee's penalty sink; null without a referee or a sink.
    IOrqPenaltySink* GetPenaltySink() const;
    // The hull length L of this engine's referee (0 without one).
    f32 GetHullLengthL() const;
    // The hull length L of a's referee (0 without one).
    static f32 GetHullLengthL(const COrqCompetitor* a);

    // ---- Rules pass ----
    // Between BeginPass and EndPass the given competitors' boats do not
    // move and their winds do not change, so the measures that depend on
    // nothing else are taken once and remembered: each pair's hull distance
    // and its lower bound (symmetric in the boats: one measure serves both
    // orders), IsClearAstern of each ordered pair, and each boat's tack,
    // point of sailing and hull type. Outside a pass, and for boats not in
    // it, every measure is taken afresh.
    static void BeginPass(const CMwNodRef<COrqCompetitor>* competitors, u32 count);
    static void EndPass();
    // a's relation record for b (Relations), or null; remembered in a pass.
    static COrqPairRecord* FindRelation(const COrqCompetitor* a, const COrqCompetitor* b);
    // The same, made (its other boat set) when there is none.
    static COrqPairRecord* FindOrMakeRelation(COrqCompetitor* a, COrqCompetitor* b);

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
    // IsClearAstern measured afresh (IsClearAstern remembers it in a pass).
    static bool MeasureClearAstern(const COrqCompetitor* a, const COrqCompetitor* b);
    static bool IsClearAhead(const COrqCompetitor* a, const COrqCompetitor* b) { return IsClearAstern(b, a); }
    static bool AreOverlappedDirect(const COrqCompetitor* a, const COrqCompetitor* b)
    {
        return !IsClearAstern(a, b) && !IsClearAstern(b, a);
    }
    // Directly, or through a third competitor of the current referee lying
    // between them and overlapped with both.
    static bool AreOverlapped(const COrqCompetitor* a, const COrqCompetitor* b);
    // AreOverlapped measured afresh (AreOverlapped remembers it in a pass).
    static bool MeasureOverlapped(const COrqCompetitor* a, const COrqCompetitor* b);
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
    // Which side of the starting line a's hull lies on: 1 wholly on the
    // pre-start side (a corner on the line counts), 0 wholly on the course
    // side or straddling an extension of the line, 2 straddling the line
    // between its ends.
    static u32 GetStartLineSide(const COrqCompetitor* a);
    // The same for the finishing line, 1 being the approach side.
    static u32 GetFinishLineSide(const COrqCompetitor* a);
    // Whether a is strictly on the pre-start side (bow and stern, or the
    // four corners of a catamaran or trimaran); sets RecallCleared when so.
    static bool HasClearedStartLine(COrqCompetitor* a);
    // Whether a has sailed round an end of the starting line back to the
    // pre-start side. Leaves a's marks at previous Right, current Left.
    static bool HasRoundedLineEnd(COrqCompetitor* a);
    // 0 to 3: where a's bow is about its current mark on the leg from the
    // previous one (1 and 0 before the mark's abeam line, 3 and 2 past it).
    static s32 GetMarkSideCode(const COrqCompetitor* a);
    // True on the frame a completes a rounding of its current mark (once
    // the un-roundings before it are paid back).
    static bool DetectMarkRounding(COrqCompetitor* a);
    // Moves a on to its next mark, or to the first mark and a new lap; on
    // the last lap, heading for the lap's last mark is the final leg.
    static void AdvanceMark(COrqCompetitor* a);
    // Makes the first mark current (after the start).
    static void SetFirstMark(COrqCompetitor* a);
    static void SetFinalLeg(COrqCompetitor* a);
    // 0 unless a is started; then 2 on the beat to the first mark, 4 on the
    // next leg of a fleet race, 3 otherwise.
    static u32 GetLegCode(const COrqCompetitor* a);
    // The kind of leg a sails, as the HUD reads it: the leg code.
    static u32 GetLegKind(const COrqCompetitor* a) { return GetLegCode(a); }
    // Within two hull lengths of a's current mark.
    static bool IsInMarkZone(const COrqCompetitor* a);
    static bool IsMarkZoneActive(const COrqCompetitor* a);
    // Fills MarkQueue and MarkQueueDistances for the mark: the first boat
    // heading for it, then the boats in its zone by distance (ties keep the
    // referee's order).
    void BuildMarkQueue(const COrqCourseComponent* mark);
    // a's index in MarkQueue, or -1.
    s32 GetMarkQueueIndex(const COrqCompetitor* a) const;
    // Whether a's extended centre line crosses b's path to its mark.
    static bool CrossesPathToMark(const COrqCompetitor* a, const COrqCompetitor* b);
    // Whether a's course line misses the extension of its leg beyond its
    // mark (false on a leg the wrong way for the test).
    static bool MissesLegExtensionUpwind(const COrqCompetitor* a);
    static bool MissesLegExtensionDownwind(const COrqCompetitor* a);
    // Every competitor's RacePosition: racing boats get 1 + the number of
    // boats ahead, the others 0.
    static void UpdatePositions(const COrqReferee* referee);
    // The same for the current referee.
    static void UpdatePositions();

    // Rule checks (OrqISAFRuleEngineRules.cpp)
    // Relation codes of a boat toward another (a Relations record's Code).
    static constexpr u32 Relation_ClearAstern = 1;
    static constexpr u32 Relation_ClearAhead = 2;
    static constexpr u32 Relation_Overlapped = 3;
    static constexpr u32 Relation_OverlappedThrough = 4;
    // Situation codes (a situation record's Code; its Rule the obligation's).
    static constexpr u32 Situation_KeepClearAlert = 1;
    static constexpr u32 Situation_KeepClearPenalty = 2;
    static constexpr u32 Situation_Rule14 = 3;
    static constexpr u32 Situation_Rule15 = 4;
    static constexpr u32 Situation_Rule161 = 5;
    static constexpr u32 Situation_Rule162 = 6;
    static constexpr u32 Situation_Rule17Alert = 7;
    static constexpr u32 Situation_Rule17Penalty = 8;
    static constexpr u32 Situation_LittleRoom = 9;
    static constexpr u32 Situation_NoRoom = 10;
    static constexpr u32 Situation_Rule184Alert = 11;
    static constexpr u32 Situation_Rule184Penalty = 12;

    // Each on an ordered pair (a, b); the referee gives the order and which
    // pairs each runs on. The relation step: Now, a's course change, a's
    // relation to b, mark room, neighbours and fast approaches; the tack and
    // gybe detectors of both boats may run again afterwards.
    void UpdateRelations(COrqCompetitor* a, COrqCompetitor* b);
    // The relation step without its first two items (Now and a's course
    // change), for a caller that did them already this pass: the course
    // change depends on a and Now alone, so a second call in the same pass
    // changes nothing.
    void UpdatePairRelations(COrqCompetitor* a, COrqCompetitor* b);
    void UpdateRelation(COrqCompetitor* a, COrqCompetitor* b);
    void UpdateMarkRoom(COrqCompetitor* a, COrqCompetitor* b);
    // A Neighbours record for b while the hulls are nearer than lengths * L.
    void UpdateProximity(COrqCompetitor* a, COrqCompetitor* b, f32 lengths);
    void UpdateFastApproach(COrqCompetitor* a, COrqCompetitor* b);
    // Rules 13, 10, 11 and 12, the first that applies.
    void CheckRightOfWay(COrqCompetitor* a, COrqCompetitor* b);
    // A tacking b releases a and b from 10, 11 and 12 toward each other.
    void ApplyTackingExoneration(COrqCompetitor* a, COrqCompetitor* b);
    // Rules 16.2, 16.1, 17.1, 17.2 on a right-of-way boat a.
    void CheckCourseRules(COrqCompetitor* a, COrqCompetitor* b);
    void UpdateWindAngleRecord(COrqCompetitor* a, COrqCompetitor* b);
    // Rule 19 is not refereed.
    void CheckRule19(COrqCompetitor* a, COrqCompetitor* b);
    // Rule 18 in the mark zone.
    void CheckMarkRules(COrqCompetitor* a, COrqCompetitor* b);
    void ApplyMarkExoneration(COrqCompetitor* a, COrqCompetitor* b);
    // Rule 20: a taking a penalty turn or recalled keeps clear.
    void CheckRule20(COrqCompetitor* a, COrqCompetitor* b);
    void ApplyRule20Exoneration(COrqCompetitor* a, COrqCompetitor* b);
    // Rule 15: a right of way b did not give itself, for 5 s.
    void CheckRule15(COrqCompetitor* a, COrqCompetitor* b);
    // Turns a's obligations toward b into situations (nothing while they
    // are in contact).
    void AssessSituations(COrqCompetitor* a, COrqCompetitor* b);
    void AssessKeepClear(COrqCompetitor* a, COrqCompetitor* b, u32 rule);
    void AssessRule16(COrqCompetitor* a, COrqCompetitor* b, u32 rule);
    // Ages a's rule-16 grace toward b; dropped once run out.
    void AgeCourseChangeGrace(COrqCompetitor* a, COrqCompetitor* b);
    void AssessRule171(COrqCompetitor* a, COrqCompetitor* b);
    void AssessRule172(COrqCompetitor* a, COrqCompetitor* b);
    void AssessRoom(COrqCompetitor* a, COrqCompetitor* b, u32 rule);
    void AssessRule184(COrqCompetitor* a, COrqCompetitor* b);
    // Removes the obligations of one group between a and b, both ways:
    // 1 keep-clear 10 to 13; 2 restrictions 14 to 17.2; 3 the rule-18 ones;
    // 4 keep-clear 20.
    static void Exonerate(u32 group, COrqCompetitor* a, COrqCompetitor* b);

    // Penalties, finishing and results (OrqISAFRuleEnginePenalties.cpp)

    // Language slots of the referee's messages.
    static constexpr u32 SlotTakePenaltyTurn = 26;
    static constexpr u32 SlotOneMinuteLeft = 27;
    static constexpr u32 SlotSecondsLeft = 28;
    static constexpr u32 SlotArrived = 29;
    static constexpr u32 SlotRecall = 30;
    static constexpr u32 SlotRecallRoundEnd = 31;
    static constexpr u32 SlotMatchPenaltiesRemoved = 32;
    static constexpr u32 SlotQuit = 66;
    // Contacts and penalties given within these times (ms) are one.
    static constexpr f32 PairPenaltyWindow = 15000.0f;
    static constexpr f32 SelfPenaltyWindow = 30000.0f;
    // Manoeuvres credited toward a penalty turn.
    static constexpr u32 CreditGybe = 0;
    static constexpr u32 CreditTack = 1;

    // The race's level (penalties are given only above 0).
    u32 GetLevel() const;
    // Match race flag of the referee (1 without a referee).
    bool IsMatch() const;
    // The referee's race clock, s (positive before the start).
    f32 GetRaceClock() const;
    // Whether a's boat is sailed on another machine (its control is a
    // network control): such a boat gets its penalties, turns and finish
    // from that machine.
    static bool IsSailedElsewhere(const COrqCompetitor* a);
    // Status 2, 3 or 4, or 1 while the race clock is below PreStartPeriod.
    bool IsRacing(const COrqCompetitor* a) const;
    // Status 2, 3 or 4.
    static bool HasStarted(const COrqCompetitor* a);
    // Whether a may take a penalty turn now: never inside the mark zone;
    // from the start signal on; before it only in a fleet race within
    // PreStartPeriod of the start.
    bool RulesApplyTo(const COrqCompetitor* a) const;
    // a's boat touched the object this frame: another boat (both keep a
    // contact record for the pass) or a course mark.
    void OnContact(COrqCompetitor* a, CMwNod* object);
    void OnMarkContact(COrqCompetitor* a, CMwNod* object);
    // The penalty decision of the pair from the contacts and situations.
    void DecidePenalty(COrqCompetitor* a, COrqCompetitor* b);
    // GivePenalty unless a recent incident of the pair (or of a itself under
    // the same rule) covers it, or a 31.1 penalty during a penalty turn.
    void TryGivePenalty(COrqCompetitor* a, u32 kind, u32 collision, COrqCompetitor* b, u32 rule);
    // Adds the incident and sends it; nothing for a boat sailed elsewhere.
    void GivePenalty(COrqCompetitor* a, u32 kind, u32 collision, f32 time, COrqCompetitor* b, u32 rule);
    // Recall clearing, penalty turns and the fleet time limit of one boat.
    void UpdatePenalties(COrqCompetitor* a);
    // Counts a tack (CreditTack) or gybe (CreditGybe) toward a's penalty
    // turn while a penalty and no recall is pending.
    void CreditPenaltyManoeuvre(COrqCompetitor* a, u32 tack);
    static void ResetPenaltyTurn(COrqCompetitor* a);
    // A tack and a gybe turning one way; turning the other way starts again.
    bool IsFleetPenaltyTurnDone(COrqCompetitor* a);
    // A gybe then a luff to close-hauled, or a tack then bearing away.
    bool IsMatchPenaltyTurnDone(COrqCompetitor* a);
    // Rule C7.2.e: while both match racers have a penalty, one of each is
    // cancelled.
    void CancelMatchRacePenalties();
    // The match-race cancellation, then every contact record released.
    void EndRulePass();
    // a finishes with the race clock time: status 5 and a result in order.
    void FinishBoat(COrqCompetitor* a, f32 time);
    // a's player left the race: the line to the others and, when a had not
    // finished, a's entry among the retired.
    void OnCompetitorRemoved(COrqCompetitor* a);
    // The text on the race display of a's player, when it has one (colour
    // 0 normal, 1 red).
    static void ShowMessage(const COrqCompetitor* a, const char* text, u32 colour);
    // The text on every other competitor's display.
    void ShowMessageToOthers(const COrqCompetitor* a, const char* text);

    // The finishing results, in finishing order.
    const CFastBuffer<CMwNodRef<COrqPairRecord>>& GetResults() const { return m_Results; }
    // The boats that left the race before they finished, in the order they
    // left: their name and flag (no time, no participant record: the
    // record may serve another player once its own left).
    const CFastBuffer<CMwNodRef<COrqPairRecord>>& GetRetired() const { return m_Retired; }

    // ---- Fields ----
    COrqReferee* m_Referee = nullptr; // not counted
    CFastBuffer<CMwNodRef<COrqPairRecord>> m_Results;
    CFastBuffer<CMwNodRef<COrqPairRecord>> m_Retired;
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
    // Penalties of boats sailed elsewhere already paired by the match-race
    // cancellation, kept until their removal arrives.
    CFastBuffer<CMwNodRef<COrqIncident>> m_PairedPenalties;

private:
    // A tack or gybe just started counts toward a's pending penalty turn
    // when the rules apply to a (in a match race only on the legs that
    // manoeuvre belongs to, outside the mark zone).
    void CountManoeuvre(COrqCompetitor* a, u32 kind);
};
