// COrqCompetitor: the referee's record of one boat in one race: its race
// status and course progress, a per-frame copy of the boat's geometry, its
// incidents, its obligations toward other boats and the per-pair records
// through which the rules engine remembers what it decided about this boat
// and each other boat.
//
// Every list holds counted references (released on removal and with the
// competitor); removal keeps the order of the others. The boat's values are
// read through a boat source (COrqBoatSource): over the player's boat in a
// race, plain values in tests.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "geometry/GmVec2.h"
#include "regatta/OrqBoatSource.h"
#include "regatta/OrqIncident.h"
#include "regatta/OrqInfringement.h"
#include "regatta/OrqPairRecord.h"
#include "regatta/OrqRuleGeometry.h"

#include <memory>

class COrqCourseComponent;
class COrqPlayer;
class COrqReferee;
class CSceneToyBoat;

using COrqIncidentList = CFastBuffer<CMwNodRef<COrqIncident>>;
using COrqInfringementList = CFastBuffer<CMwNodRef<COrqInfringement>>;
using COrqPairRecordList = CFastBuffer<CMwNodRef<COrqPairRecord>>;

class COrqCompetitor : public CMwNod
{
public:
    // Language slot of the penalty message ("Player %s has a penalty").
    static constexpr u32 SlotPenaltyMessage = 35;
    // Speeds within this of zero are stored as plus or minus this.
    static constexpr f32 SpeedEpsilon = 0.0001f;

    // Takes the player's mobil as its boat (counted) when it is a scene
    // boat, reading it through a boat source; every state field zero.
    COrqCompetitor(COrqPlayer* player, u32 human);
    ~COrqCompetitor() override;

    // ---- Boat and player ----
    CSceneToyBoat* GetBoat() const { return m_Boat.Get(); }
    COrqPlayer* GetPlayer() const { return m_Player; }
    // The referee whose race this competitor sails: the one that registered
    // it; for a record no referee registered, the current referee (the
    // process-wide one; null when there is none).
    COrqReferee* GetReferee() const;
    // Set by the referee that registers the competitor, cleared when it lets
    // the competitor go.
    void SetReferee(COrqReferee* referee) { m_Referee = referee; }
    bool IsHuman() const { return m_Human != 0; }
    // The source the boat's values are read from (none: the values stay 0).
    COrqBoatSource* GetBoatSource() const { return m_BoatSource.get(); }
    void SetBoatSource(std::unique_ptr<COrqBoatSource> source) { m_BoatSource = std::move(source); }
    // The direction the boat's wind comes from and its strength.
    f32 GetWindDirection() const;
    f32 GetWindSpeed() const;

    // ---- Race state ----
    u32 GetStatus() const { return m_Status; }
    void SetStatus(u32 status) { m_Status = status; }
    COrqCourseComponent* GetCurrentMark() const { return m_CurrentMark; }
    COrqCourseComponent* GetPreviousMark() const { return m_PreviousMark; }
    // PreviousMark = CurrentMark, then CurrentMark = mark.
    void SetMark(COrqCourseComponent* mark);
    u32 GetLap() const { return m_LapsCompleted; }
    // The place in the race (RacePosition): 1 + the boats ahead while
    // racing, 0 otherwise.
    u32 GetPlace() const { return m_RacePosition; }
    void SetPlace(u32 place) { m_RacePosition = place; }
    // Whether a penalty turn is under way.
    bool IsTakingPenaltyTurn() const { return m_PenaltyTurn.m_Active != 0; }
    void AddLap() { ++m_LapsCompleted; }

    // ---- Geometry of this frame ----
    const GmVec2& GetPosition() const { return m_Position; }
    const GmVec2& GetPreviousPosition() const { return m_PreviousPosition; }
    // PreviousPosition = Position, then Position = p.
    void SetPosition(const GmVec2& p);
    f32 GetHeading() const { return m_Heading; }
    f32 GetPreviousHeading() const { return m_PreviousHeading; }
    // PreviousHeading = Heading, then Heading = h.
    void SetHeading(f32 h);
    f32 GetSpeed() const { return m_Speed; }
    // Stores v, a v in [0, 0.0001] as 0.0001 and one in [-0.0001, 0) as
    // -0.0001.
    void SetSpeed(f32 v);
    const GmVec2& GetBow() const { return m_Bow; }
    void SetBow(const GmVec2& p) { m_Bow = p; }
    const GmVec2& GetStern() const { return m_Stern; }
    void SetStern(const GmVec2& p) { m_Stern = p; }
    f32 GetBeam() const { return m_Beam; }
    void SetBeam(f32 beam) { m_Beam = beam; }
    f32 GetHullLength() const { return m_HullLength; }
    void SetHullLength(f32 length) { m_HullLength = length; }
    // Axis, port normal, forward vector, corners and enclosing circle of
    // the hull, recomputed only when Bow, Stern, Beam or Heading changed.
    const SOrqHullFrame& GetHullFrame() const
    {
        m_HullFrame.Refresh(m_Bow, m_Stern, m_Beam, m_Heading);
        return m_HullFrame;
    }
    bool IsTacking() const { return m_Tacking; }
    void SetTacking(bool tacking) { m_Tacking = tacking; }
    bool IsGybing() const { return m_Gybing; }
    void SetGybing(bool gybing) { m_Gybing = gybing; }

    // ---- Obligations ----
    // A keep-clear obligation toward other under rule: the one under the
    // same rule is refreshed; one under another rule is replaced by a new
    // one keeping its start time and Fresh value; otherwise a new one
    // starts now. New ones are appended.
    void AddKeepClear(COrqCompetitor* other, u32 rule);
    // The same on the restrictions, except that a replacement starts now
    // with Fresh 1.
    void AddRestriction(COrqCompetitor* other, u32 rule);
    // The keep-clear obligation toward other, or null.
    COrqInfringement* FindPairRecord(const COrqCompetitor* other) const;
    bool HasKeepClear(const COrqCompetitor* other) const { return FindPairRecord(other) != nullptr; }
    COrqInfringement* FindRestriction(const COrqCompetitor* other) const;
    // The limit record with other: the restriction toward it (the list
    // AddRestriction fills), or null.
    COrqInfringement* FindLimitRecord(const COrqCompetitor* other) const { return FindRestriction(other); }
    // The proximity record of other (Neighbours: the boats within two hull
    // lengths), or null.
    COrqPairRecord* FindNearRecord(const COrqCompetitor* other) const
    {
        return FindRecord(other, m_Neighbours);
    }
    // Appends the obligations under rule (any when 0) toward other (any when
    // null); true when the list is not empty afterwards.
    bool CollectKeepClear(CFastBuffer<COrqInfringement*>& list, u32 rule, const COrqCompetitor* other) const;
    bool CollectRestrictions(CFastBuffer<COrqInfringement*>& list, u32 rule,
                             const COrqCompetitor* other) const;
    // Drops the obligations not refreshed since the last sweep and clears
    // the flag of the others, keeping their order.
    void SweepKeepClear();
    void SweepRestrictions();

    // ---- Incidents ----
    // A new incident (the competitor's next id) with the time and the other
    // boat given, appended; the penalty message goes to the other players'
    // displays when this player has one, else to the game's message line.
    COrqIncident* AddPenalty(u32 kind, u32 collision, f32 time, COrqCompetitor* other, u32 rule);
    // Appends an incident made on another machine (its id kept); the
    // penalty message goes to the game's message line when this player has
    // no display.
    void AddIncident(COrqIncident* incident);
    // Drops the first incident with the id; nothing when there is none.
    void RemoveIncident(s32 id);
    COrqIncident* FindIncident(u32 kind) const;
    bool HasIncidents() const { return m_Incidents.GetCount() != 0; }
    void CollectIncidents(CFastBuffer<COrqIncident*>& list, u32 kind) const;
    void CollectIncidentsAgainst(CFastBuffer<COrqIncident*>& list, const COrqCompetitor* other) const;
    void CollectCancelledAgainst(CFastBuffer<COrqIncident*>& list, const COrqCompetitor* other) const;

    // ---- Pair records ----
    static COrqPairRecord* FindRecord(const COrqCompetitor* other, const COrqPairRecordList& list);
    // A new record with its initial values, appended to the list.
    static COrqPairRecord* NewRecord(COrqPairRecordList& list);

    // Whether the player has a race display (a message line).
    bool HasDisplay() const;

    // ---- Fields ----
    u32 m_Status = 0;
    CMwNodRef<CSceneToyBoat> m_Boat;
    COrqPlayer* m_Player;             // not counted
    COrqReferee* m_Referee = nullptr; // not counted: the referee that registered it
    u32 m_Human;
    COrqCourseComponent* m_CurrentMark = nullptr;  // not counted
    COrqCourseComponent* m_PreviousMark = nullptr; // not counted
    s32 m_RoundingBalance = 0;
    GmVec2 m_Position{0.0f, 0.0f};
    GmVec2 m_PreviousPosition{0.0f, 0.0f};
    f32 m_Heading = 0.0f;
    f32 m_PreviousHeading = 0.0f;
    GmVec2 m_Bow{0.0f, 0.0f};
    GmVec2 m_Stern{0.0f, 0.0f};
    f32 m_Beam = 0.0f;
    f32 m_HullLength = 0.0f;
    f32 m_Speed = 0.0f;
    bool m_Tacking = false;
    bool m_Gybing = false;
    s32 m_LastRoundingCode = 0;
    s32 m_LastRoundingCode2 = 0;
    CFastBuffer<s32> m_RoundingHistory;
    CFastBuffer<s32> m_RoundingHistory2;
    u32 m_LapsCompleted = 0;
    u32 m_NextIncidentId = 0;
    bool m_RecallCleared = false;
    u32 m_RacePosition = 0;
    bool m_TackChecked = false;
    bool m_GybeChecked = false;
    f32 m_TackStartWindAngle = 0.0f;
    COrqIncidentList m_Incidents;
    COrqIncidentList m_CancelledIncidents;
    COrqInfringementList m_KeepClear;
    COrqInfringementList m_Restrictions;
    bool m_ManoeuvreStateReady = false;
    COrqPairRecordList m_Contacts;
    COrqPairRecord m_CourseChange;
    COrqPairRecordList m_Relations;
    COrqPairRecordList m_WindAngles;
    COrqPairRecordList m_FastApproaches;
    COrqPairRecordList m_Neighbours;
    COrqPairRecord m_MarkZone;
    COrqPairRecordList m_MarkRoom;
    COrqPairRecordList m_KeepClearSituations;
    COrqPairRecordList m_RestrictionSituations;
    COrqPairRecordList m_CourseChangeGrace;
    COrqPairRecord m_PenaltyTurn;
    COrqPairRecord m_FinishState;

private:
    void ShowPenaltyMessage(bool toOthers) const;
    std::unique_ptr<COrqBoatSource> m_BoatSource;
    mutable SOrqHullFrame m_HullFrame;

public:
    // The competitor's place in the rules pass under way (the rules engine
    // checks it against the pass's own list before trusting it).
    u32 m_PassSlot = 0;
    // Where in Relations the record for the competitor of each pass slot
    // was last found: a hint, checked against the record before use.
    mutable CFastBuffer<u32> m_RelationHints;
    // The rules pass this competitor's slot belongs to (0 none), and the
    // pass under way (0 none).
    u32 m_PassNumber = 0;
    static u32 s_OpenPass;
    // Obligation filters of the pass under way: a bit for each pass slot
    // (below 64) of a boat this one may hold an obligation toward. Filled
    // by the rules engine when the pass opens and set by every obligation
    // added during it, never cleared during it: a clear bit means there is
    // none.
    u64 m_KeepClearToward = 0;
    u64 m_RestrictionToward = 0;
    // Whether the filter answers that there is no obligation toward other.
    bool HasNoneToward(u64 filter, const COrqCompetitor* other) const;
};
