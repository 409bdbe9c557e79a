// CControlKeys: the navigation word the application owns and publishes to the
// controls. Bits: 0 up, 1 down, 2 left, 3 right, 4 enter. A control acts on an
// event by taking its bit (read and clear), so an event of a frame acts on its
// first taker only. Without a published word nothing is ever taken.
#pragma once

#include "foundation/base/MwTypes.h"

struct CControlKeys
{
    enum : u32
    {
        Up = 0x1,
        Down = 0x2,
        Left = 0x4,
        Right = 0x8,
        Enter = 0x10,
    };

    // Clears the bit in the published word and answers whether it was set.
    static bool Take(u32 bit);
    static bool TakeUp() { return Take(Up); }
    static bool TakeDown() { return Take(Down); }
    static bool TakeLeft() { return Take(Left); }
    static bool TakeRight() { return Take(Right); }
    static bool TakeEnter() { return Take(Enter); }
};
