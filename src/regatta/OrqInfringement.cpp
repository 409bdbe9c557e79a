/*
 * Records when an obligation began, backdated by elapsed ms, and reports its age against the rule
 * clock.
 */
#include "regatta/OrqInfringement.h"

#include "regatta/OrqRuleClock.h"

COrqInfringement::COrqInfringement(u32 rule, COrqCompetitor* other, f32 elapsed)
    : m_Rule(rule), m_StartTime(OrqRuleNow() - elapsed), m_Other(other)
{
}

COrqInfringement::~COrqInfringement() = default;

f32 COrqInfringement::GetElapsed() const
{
    return OrqRuleNow() - m_StartTime;
}
