// COrqReferee: runs the rules of one race. The game object creates it when
// a race is set up, binds it to the regatta (SetRace), registers one
// competitor per player's boat and calls Update once per frame: the race
// clock, every boat's geometry copied into its competitor, each boat moved
// through its race status, then the rule checks, penalties and race
// positions of its rules engine, and finally what each human player's view
// shows (the boats it must keep clear of, the line or mark it sails for).
//
// There is one referee at a time, the current referee. The rules engine
// reaches the competitors through its own referee, and a measure given a
// competitor through the referee that registered it (COrqCompetitor::
// GetReferee), so that a second referee (in tests) never crosses the first.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "regatta/OrqCompetitor.h"
#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqPenaltySink.h"
#include "regatta/OrqRegatta.h"

class CHmsCamera;
class COrqPlayer;
class CSalvorin;
class CSceneToyBoat;

class COrqReferee : public CMwNod
{
public:
    // The race clock from SetRace until the first update, s.
    static constexpr f32 RaceClockBeforeUpdate = 600000.0f;
    // Race statuses of a competitor.
    enum ERaceStatus : u32
    {
        Status_Registered = 0,
        Status_BeforeStart = 1,
        Status_SignalGiven = 2,
        Status_Racing = 3,
        Status_FinalLeg = 4,
        Status_Finished = 5,
    };
    // "Near": hulls closer than this many hull lengths.
    static constexpr f32 NearLengths = 5.0f;
    // Flag I applies during the last minute before the signal, s.
    static constexpr f32 FlagIPeriod = 60.0f;

    COrqReferee();
    // Releases the rules engine, the regatta and every competitor, and
    // stops being the current referee.
    ~COrqReferee() override;

    // The single referee of the race under way; null when none.
    static COrqReferee* GetCurrent();
    static void SetCurrent(COrqReferee* referee);

    // Binds the race: the regatta (counted), the game (which becomes the
    // penalty sink), a fresh rules engine (which makes this the current
    // referee), both text tables rebuilt and no competitor.
    void SetRace(COrqRegatta* regatta, CSalvorin* game);
    // Where the rules engine's penalty news goes (not owned; null: nowhere).
    void SetPenaltySink(IOrqPenaltySink* sink) { m_PenaltySink = sink; }
    IOrqPenaltySink* GetPenaltySink() const { return m_PenaltySink; }
    // A new competitor for the player, appended; its Human flag is set when
    // the player's control is the human control.
    COrqCompetitor* AddCompetitor(COrqPlayer* player, u32 human);
    // The player's competitor leaves (the others keep their order).
    void RemoveCompetitor(COrqPlayer* player);
    void RemoveAllCompetitors();
    COrqCompetitor* FindCompetitorByBoat(const CSceneToyBoat* boat) const;
    COrqCompetitor* FindCompetitor(const COrqPlayer* player) const;
    void SetLapCount(u32 n) { m_LapCount = n; }

    // One frame of the race.
    void Update();
    // One frame of a recording of the race being watched: the race clock
    // (seconds before the start) is the recorded one, the competitors'
    // geometry follows their boats; no status, rule or message.
    void UpdateRecorded(f32 raceClock);
    // Every competitor's geometry from its boat.
    void UpdateBoatStates();
    // Every competitor through its race status.
    void UpdateStatuses();
    // Stale obligations of every competitor dropped.
    void SweepObligations();
    // What each human player's view shows of the other boats and the course.
    void UpdateDisplays();

    u32 GetCompetitorCount() const { return m_Competitors.GetCount(); }
    COrqCompetitor* GetCompetitor(u32 index) const { return m_Competitors[index].Get(); }
    // Appends a competitor (counted), registered with this referee.
    void AddCompetitorRecord(COrqCompetitor* competitor)
    {
        competitor->SetReferee(this);
        m_Competitors.Add(CMwNodRef<COrqCompetitor>(competitor));
    }
    COrqISAFRuleEngine* GetRulesEngine() const { return m_RulesEngine.Get(); }
    COrqRegatta* GetRegatta() const { return m_Regatta.Get(); }
    CSalvorin* GetGame() const { return m_Game; }
    // The race's level: the game's, 0 without a game.
    u32 GetLevel() const;

    CMwNodRef<COrqISAFRuleEngine> m_RulesEngine;
    CMwNodRef<COrqRegatta> m_Regatta;
    CSalvorin* m_Game = nullptr;              // not counted
    IOrqPenaltySink* m_PenaltySink = nullptr; // not owned
    f32 m_HullLength = 0.0f;                  // L, metres: the measure of "hull lengths"
    f32 m_HullBeam = 0.0f;
    u32 m_LapCount = 2;
    f32 m_RaceClock = RaceClockBeforeUpdate; // s: positive before the start, negative after
    CFastBuffer<CMwNodRef<COrqCompetitor>> m_Competitors;
    u32 m_MatchRace = 1;

private:
    // Per ordered pair (row a, column b) of this update: near or not.
    CFastBuffer<u8> m_NearPairs;

    // HullDistance below NearLengths * L and neither boat finished.
    bool IsNear(const COrqCompetitor* a, const COrqCompetitor* b) const;
    void UpdateStatus(COrqCompetitor* a);
    // Before the start: flag I recalls and the signal.
    void UpdateBeforeStart(COrqCompetitor* a);
    // The recall of a boat over the line at or after the signal.
    void RecallOverLine(COrqCompetitor* a);
    void UpdateFinalLeg(COrqCompetitor* a);
    void UpdateOwnDisplay(const COrqCompetitor* viewer, CHmsCamera* camera);
    // The rendering camera of a player's view, or null.
    static CHmsCamera* ViewCamera(const COrqCompetitor* a);
};
