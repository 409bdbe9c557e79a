// The write of a reflected member that holds a counted node: at the end of
// the path the node goes through the owner's setter (which counts it); a
// longer path sets a member of the node held, an error when none is held.
#pragma once

#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberPath.h"

// The path's current member is the node member; it is popped here.
template <class T, class Setter>
u32 GameSetNodMember(CMwMemberPath* path, const void* value, T* current, Setter setter)
{
    path->Pop(nullptr);
    if (path->GetCursor() >= 0)
        return current ? current->ParamSet(path, value) : MwParam_NullOrRange;
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    if (nod && !nod->IsKindOf(T::ClassId))
        return MwParam_NotFound;
    setter(static_cast<T*>(nod));
    return MwParam_Ok;
}
