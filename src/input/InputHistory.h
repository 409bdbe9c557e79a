// The input history: a ring of time-stamped samples, newest first, and the
// ranges that window queries return.
//
// The valid samples sit at newest, newest + 1, ... (modulo the capacity), count
// of them, from the newest to the oldest; their stamps never increase along
// that order. New samples go to newest - 1, so the ring grows towards lower
// indices.
#pragma once

#include "foundation/base/MwTypes.h"

#include <bit>

struct CNamedEntry;

struct CInputSample
{
    u32 m_Stamp = 0;                 // game ms or a frame count, by the port's mode
    CNamedEntry* m_Action = nullptr; // not owned
    u32 m_Value = 0;                 // button: an integer (128 / 0); axis and POV: a float's bits

    f32 GetReal() const { return std::bit_cast<f32>(m_Value); }
    void SetReal(f32 value) { m_Value = std::bit_cast<u32>(value); }
};

class CInputHistory;

// The result of a window query, read from its oldest sample to its newest.
struct CInputSampleRange
{
    u32 m_Cursor = 0;
    u32 m_Done = 1;
    u32 m_Oldest = 0;
    u32 m_Newest = 0;
    const CInputHistory* m_History = nullptr;
    u32 m_From = 1;
    u32 m_To = 0;

    bool IsDone() const { return m_Done != 0; }
    // The sample at the cursor, moving on; null when the range is read.
    const CInputSample* Next();
};

class CInputHistory
{
public:
    static constexpr u32 Capacity = 128;

    CInputHistory() { Clear(); }

    // Newest = capacity - 1 holding the sentinel {0, none, 0}; count 1.
    void Clear();
    // Time-ordered insertion: a sample older than every stored one, or one
    // that finds the ring full of newer samples, is dropped. Among equal stamps
    // the later insertion counts as newer.
    void Insert(const CInputSample& sample);
    // The samples with from < stamp <= to.
    CInputSampleRange Select(u32 from, u32 to) const;

    u32 GetCount() const { return m_Count; }
    u32 GetNewestIndex() const { return m_Newest; }
    const CInputSample& GetSample(u32 index) const { return m_Samples[index % Capacity]; }
    CInputSample* GetNewest() { return m_Count ? &m_Samples[m_Newest] : nullptr; }

private:
    static u32 Older(u32 index) { return (index + 1) % Capacity; }
    static u32 Newer(u32 index) { return (index + Capacity - 1) % Capacity; }

    CInputSample m_Samples[Capacity];
    u32 m_Count = 0;
    u32 m_Newest = Capacity - 1;
};
