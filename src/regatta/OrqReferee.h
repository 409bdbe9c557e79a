// COrqReferee: runs the rules of one race. Least form kept until the
// referee's own work completes it: the plain record of what the rules
// kernel reads (hull measure, race clock, race kind, laps, competitors, the
// rules engine and the regatta), filled by its users, and the current
// referee through which the rules reach the competitors.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "regatta/OrqCompetitor.h"

class COrqReferee : public CMwNod
{
public:
    COrqReferee();
    // Stops being the current referee.
    ~COrqReferee() override;

    // The single referee of the race under way; null when none.
    static COrqReferee* GetCurrent();
    static void SetCurrent(COrqReferee* referee);

    u32 GetCompetitorCount() const { return m_Competitors.GetCount(); }
    COrqCompetitor* GetCompetitor(u32 index) const { return m_Competitors[index].Get(); }
    // Appends a competitor (counted).
    void AddCompetitorRecord(COrqCompetitor* competitor)
    {
        m_Competitors.Add(CMwNodRef<COrqCompetitor>(competitor));
    }

    CMwNodRef<CMwNod> m_RulesEngine; // COrqISAFRuleEngine once the engine exists
    CMwNodRef<CMwNod> m_Regatta;     // COrqRegatta
    f32 m_HullLength = 0.0f;         // L, metres: the measure of "hull lengths"
    f32 m_HullBeam = 0.0f;
    u32 m_LapCount = 2;
    f32 m_RaceClock = 600000.0f; // s: positive before the start, negative after
    CFastBuffer<CMwNodRef<COrqCompetitor>> m_Competitors;
    u32 m_MatchRace = 1;
};
