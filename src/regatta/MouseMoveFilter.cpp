#include "regatta/MouseMoveFilter.h"

bool CMouseMoveFilter::SetLength(u32 n)
{
    if (n == 0)
        return false;
    m_History.resize(n, 0.0f);
    return true;
}

f32 CMouseMoveFilter::Push(f32 v)
{
    for (std::size_t i = m_History.size() - 1; i > 0; --i)
        m_History[i] = m_History[i - 1];
    m_History[0] = v;
    f32 sum = 0.0f;
    f32 weights = 0.0f;
    f32 weight = 1.0f;
    for (const f32 h : m_History)
    {
        sum += weight * h;
        weights += weight;
        weight *= m_Decay;
    }
    // With a decay of -1 an even history has no weight at all.
    m_Value = weights != 0.0f ? sum / weights : v;
    return m_Value;
}
