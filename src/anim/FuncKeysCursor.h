// The key cursor that keyed lookups keep between calls, and the caller-owned
// state slot that holds it.
//
// A motion track owns one FuncApplyState (the record slot of the plug
// functions, anim/FuncPlug.h) per function it drives and hands it unchanged
// to every lookup; a lookup that keeps a record there makes it on
// first use, and the slot frees it with the track. A caller that passes no
// slot gets one shared cursor, reset to 0 at every call.
#pragma once

#include "anim/FuncPlug.h"
#include "foundation/base/MwTypes.h"

// {first word of the owner, lower key index, upper key index}. Key functions
// neither read nor write the first word.
struct FuncKeysCursor
{
    u32 m_Owner = 0;
    u32 m_Lower = 0;
    u32 m_Upper = 0;
};
static_assert(sizeof(FuncKeysCursor) == 12, "FuncKeysCursor is three words");

// The record of the key lookups.
struct CFuncKeysCursorRecord : CFuncApplyRecord
{
    FuncKeysCursor m_Cursor;
};

// The cursor of a slot: made (indices 0) when the slot holds none; the shared
// cursor, reset to 0, when there is no slot.
FuncKeysCursor& FuncKeysCursorOf(FuncApplyState* slot);
