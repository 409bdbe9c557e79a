// The steps of the motions' computed member access: the member at a path's
// cursor, taking an assigned value and answering a computed one.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"

// Id of the member at the path's cursor; 0 when there is none.
inline u32 MotionCurrentMemberId(CMwMemberPath* path)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    return member ? member->m_MemberId : 0;
}

// Takes the member element and reads the assigned value; false (nothing
// taken) when there is no value.
template <class T>
bool MotionTakeValue(CMwMemberPath* path, const void* value, T& out)
{
    if (!value)
        return false;
    path->Pop(nullptr);
    out = *static_cast<const T*>(value);
    return true;
}

// Takes the member element and answers a computed value from the holder's
// scratch room.
template <class T>
u32 MotionAnswerValue(CMwMemberPath* path, CMwValueHolder* out, T value)
{
    path->Pop(nullptr);
    if (out)
    {
        *out->Scratch<T>() = value;
        out->m_Value = out->Scratch<T>();
    }
    return MwParam_Ok;
}
