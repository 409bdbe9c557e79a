// CMouseMoveFilter: smooths one mouse axis over its last samples. The value
// is the decay-weighted mean of the history, the newest sample weighing 1,
// the one before it d, then d squared, and so on.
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
    // new places with 0. A length of 0 would leave nothing to filter: it is
    // refused (false, history unchanged).
    bool SetLength(u32 n);
    f32 GetHistory(u32 index) const { return index < m_History.size() ? m_History[index] : 0.0f; }

    // The history moves one place (the oldest value drops out), v goes first
    // and the filtered value is recomputed; answers it.
    f32 Push(f32 v);
    f32 GetValue() const { return m_Value; }

    f32 m_Decay = DefaultDecay;
    f32 m_Value = 0.0f;

private:
    std::vector<f32> m_History;
};
