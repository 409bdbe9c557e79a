// Lists of counted nodes that reflection reads as plain node pointers: each
// entry holds one reference of its own (taken with CMwNodRef::Detach, given
// back with CMwNodRef::Adopt).
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwNod.h"

template <class T>
s32 SceneListIndexOf(const CFastBuffer<T*>& list, const CMwNod* nod)
{
    for (u32 i = 0; i < list.GetCount(); ++i)
        if (list[i] == nod)
            return static_cast<s32>(i);
    return -1;
}

// Appends the node with a reference of its own.
template <class T>
void SceneListAdd(CFastBuffer<T*>& list, T* nod)
{
    list.Add(CMwNodRef<T>(nod).Detach());
}

// Takes entry index out (the others keep their order) and answers its
// reference, which the caller lets go when it is done with the node.
template <class T>
CMwNodRef<T> SceneListTake(CFastBuffer<T*>& list, u32 index)
{
    CMwNodRef<T> held = CMwNodRef<T>::Adopt(list[index]);
    for (u32 i = index + 1; i < list.GetCount(); ++i)
        list[i - 1] = list[i];
    list.RemoveLast();
    return held;
}

// Empties the list, last entry first, letting each call act on its node
// before the node's reference goes.
template <class T, class Action>
void SceneListReleaseAll(CFastBuffer<T*>& list, Action action)
{
    while (list.GetCount() > 0)
    {
        CMwNodRef<T> held = SceneListTake(list, list.GetCount() - 1);
        action(held.Get());
    }
}

// Hands over uncounted the node a handle held while it was read, as a node
// just made is handed over (its taker counts it, or collects it when it lets
// it go); the handle is empty. A read that fails before lets the handle
// release the node instead.
template <class T>
T* SceneHandOver(CMwNodRef<T>& held)
{
    T* nod = held.Detach();
    if (nod)
        nod->SetRefCount(nod->GetRefCount() - 1);
    return nod;
}
