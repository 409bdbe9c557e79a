// Reflection writes shared by the controls' own VirtualSet handlers.
#pragma once

#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberPath.h"
#include "light/GxLightAccess.h"

// A write of a node-reference member. When the path goes on past the member
// the write is passed to the referenced node and the reference is kept;
// otherwise a node of the class (or none) replaces the reference, and
// replaced tells so. A node of another class is refused.
template <class T>
u32 ControlSetNodMember(CMwMemberPath* path, const void* value, CMwNodRef<T>& slot, u32 classId,
                        bool& replaced)
{
    replaced = false;
    u32 result = MwParam_Ok;
    if (MwForwardPastNod(path, slot.Get(), result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
        return result;
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    if (nod && !nod->IsKindOf(classId))
        return MwParam_NullOrRange;
    slot = static_cast<T*>(nod);
    replaced = true;
    return MwParam_Ok;
}
