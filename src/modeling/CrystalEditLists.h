// The element lists the editing operations take, read once into a vector of
// their own: the operations may fill the list they were given, and each
// element counts once however often it is listed.
#pragma once

#include "foundation/base/FastBuffer.h"

#include <unordered_set>
#include <vector>

// The list's elements, null ones and repeats left out, in list order.
template <class T>
std::vector<T*> CrystalUniqueElements(const CFastBuffer<T*>& list)
{
    std::vector<T*> out;
    out.reserve(list.GetCount());
    std::unordered_set<const T*> seen;
    seen.reserve(list.GetCount());
    for (T* element : list)
        if (element && seen.insert(element).second)
            out.push_back(element);
    return out;
}

// Empties the output list (when there is one) and makes room for n.
template <class T>
void CrystalResetOutput(CFastBuffer<T*>* out, u32 n)
{
    if (!out)
        return;
    out->SetCount(0);
    out->Reserve(n);
}

template <class T>
void CrystalAddOutput(CFastBuffer<T*>* out, T* element)
{
    if (out)
        out->Add(element);
}
