// CMouseMoveFilter: smooths one mouse axis over its last samples. A least
// form holding the history, its length and the decay; the input actions
// complete it with the filter step.
#pragma once

#include "foundation/base/MwTypes.h"

#include <vector>

class CMouseMoveFilter
{
public:
    static constexpr u32 DefaultLength = 4;
    static constexpr f32 DefaultDecay = 0.5f;

    CMouseMoveFilter() : m_History(DefaultLength, 0.0f) {}

    u32 GetLength() const { return static_cast<u32>(m_History.size()); }
    // Resizes the history to n values, keeping its first values and filling
    // new places with 0.
    void SetLength(u32 n) { m_History.resize(n, 0.0f); }
    f32 GetHistory(u32 index) const { return index < m_History.size() ? m_History[index] : 0.0f; }

    f32 m_Decay = DefaultDecay;
    f32 m_Value = 0.0f;

private:
    std::vector<f32> m_History;
};
