// COrqInfringement: one obligation of a competitor toward another boat
// under one rule (a keep-clear obligation or a restriction). It is
// refreshed while the rule checks keep finding it; a sweep drops those not
// refreshed since the previous sweep.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"

class COrqCompetitor;

class COrqInfringement : public CMwNod
{
public:
    // StartTime = the rule clock now - elapsed (ms); refreshed and fresh.
    COrqInfringement(u32 rule, COrqCompetitor* other, f32 elapsed);
    ~COrqInfringement() override;

    u32 GetRule() const { return m_Rule; }
    COrqCompetitor* GetOther() const { return m_Other; }
    f32 GetStartTime() const { return m_StartTime; }
    // The rule clock now - StartTime, in ms.
    f32 GetElapsed() const;
    void Refresh() { m_Refreshed = 1; }
    void ClearRefreshed() { m_Refreshed = 0; }
    bool IsStale() const { return m_Refreshed == 0; }
    u32 GetFresh() const { return m_Fresh; }
    void SetFresh(u32 fresh) { m_Fresh = fresh; }

    u32 m_Refreshed = 1;
    u32 m_Rule;
    f32 m_StartTime;
    COrqCompetitor* m_Other; // not counted
    u32 m_Fresh = 1;
};
