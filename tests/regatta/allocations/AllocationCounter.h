// Counts the allocations this thread makes through the global operator new
// while a counter lives (the program regatta_allocation_tests replaces the
// global operator new and delete with a counting pair over malloc and free).
#pragma once

#include "foundation/base/MwTypes.h"

class CAllocationCounter
{
public:
    // Counting starts; a counter made while another lives on the thread
    // takes over until it goes.
    CAllocationCounter();
    ~CAllocationCounter();
    CAllocationCounter(const CAllocationCounter&) = delete;
    CAllocationCounter& operator=(const CAllocationCounter&) = delete;

    // The allocations counted since the counter was made.
    u64 GetCount() const { return m_Count; }

private:
    u64 m_Count = 0;
    u64* m_Outer = nullptr;
};
