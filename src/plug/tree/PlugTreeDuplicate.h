// A private copy of a node held by a tree (saved to memory and read back).
#pragma once

#include "foundation/nod/MwNod.h"
#include "system/SystemNodArchive.h"

// The copy, or null when copying fails or gives a node of another class.
template <class T>
CMwNodRef<T> DuplicateTreeResource(T* nod)
{
    CMwNod* copy = nod;
    if (!nod || !DuplicateNod(copy, false) || !copy || copy == nod)
        return CMwNodRef<T>();
    if (!copy->IsKindOf(T::ClassId))
    {
        delete copy;
        return CMwNodRef<T>();
    }
    return CMwNodRef<T>(static_cast<T*>(copy));
}
