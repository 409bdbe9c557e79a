/*
 * Returns the key cursor of a state slot, making a zeroed record when the slot holds none or a
 * record of another kind; without a slot it returns one shared cursor.
 */
#include "anim/FuncKeysCursor.h"

FuncKeysCursor& FuncKeysCursorOf(FuncApplyState* slot)
{
    if (!slot)
    {
        static FuncKeysCursor s_Shared;
        s_Shared.m_Lower = 0;
        s_Shared.m_Upper = 0;
        return s_Shared;
    }
    CFuncKeysCursorRecord* record = dynamic_cast<CFuncKeysCursorRecord*>(slot->get());
    if (!record)
    {
        auto made = std::make_unique<CFuncKeysCursorRecord>();
        record = made.get();
        *slot = std::move(made);
    }
    return record->m_Cursor;
}
