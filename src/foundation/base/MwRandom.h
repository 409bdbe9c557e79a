// The engine's random generator: the classic linear congruence whose values
// run from 0 to 32767, so that every build and platform draws the same
// sequence from the same seed. The C library's rand is never used.
//
//     state = state * 214013 + 2531011   (32-bit, wrapping)
//     value = (state >> 16) & 0x7FFF
//
// A generator starts as if seeded with 1. The process-wide one
// (GetMwRandom()) serves the game; a test or a subsystem that needs a
// sequence of its own makes its own instance. A generator is not shared
// between threads.
#pragma once

#include "foundation/base/MwTypes.h"

class CMwRandom
{
public:
    // The largest value Next returns.
    static constexpr u32 Max = 0x7FFF;

    CMwRandom() = default;
    explicit CMwRandom(u32 seed) : m_State(seed) {}

    // Restarts the sequence from seed.
    void Seed(u32 seed) { m_State = seed; }

    // The next value, 0..Max.
    u32 Next()
    {
        m_State = m_State * 214013u + 2531011u;
        return (m_State >> 16) & Max;
    }

private:
    u32 m_State = 1;
};

// The process-wide generator.
CMwRandom& GetMwRandom();
