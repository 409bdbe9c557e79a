// The component expressions of the vector literals (Vec2, Vec3: Num
// components; Iso4: Vec3 components), held counted in the literal's own
// fields: binding, running, text and reading shared by the three classes.
// Each function takes the literal's component fields in order.
#pragma once

#include "foundation/base/FastString.h"
#include "script/MwCmdScript.h"
#include "script/MwScriptArchive.h"

class CClassicArchive;

template <class T, u32 N>
using ScriptComponentRefs = CMwNodRef<T>* const (&)[N];

template <class T, u32 N>
bool ScriptComponentsComplete(ScriptComponentRefs<T, N> exps)
{
    for (CMwNodRef<T>* e : exps)
        if (!*e)
            return false;
    return true;
}

// Passes a binding on to every component present.
template <class T, u32 N>
void ScriptComponentsSetParent(ScriptComponentRefs<T, N> exps, CMwCmdBlock* block)
{
    for (CMwNodRef<T>* e : exps)
        if (*e)
            (*e)->SetParentBlock(block);
}

template <class T, u32 N>
void ScriptComponentsSetThis(ScriptComponentRefs<T, N> exps, CMwNod* nod)
{
    for (CMwNodRef<T>* e : exps)
        if (*e)
            (*e)->SetThisNod(nod);
}

// Runs the components in order; false (nothing run) when one is missing.
template <class T, u32 N>
bool ScriptComponentsRun(ScriptComponentRefs<T, N> exps)
{
    if (!ScriptComponentsComplete(exps))
        return false;
    for (CMwNodRef<T>* e : exps)
        (*e)->Run();
    return true;
}

template <class T, u32 N>
void ScriptComponentsArchive(ScriptComponentRefs<T, N> exps, CClassicArchive& ar, const CMwNod* owner,
                             u32 chunkId)
{
    for (CMwNodRef<T>* e : exps)
        ScriptArchiveChild(ar, *e, T::ClassId, false, owner, chunkId);
}

template <class T, u32 N>
void ScriptComponentsChildren(ScriptComponentRefs<T, N> exps, CFastBuffer<CMwCmdScript*>& children)
{
    for (CMwNodRef<T>* e : exps)
        if (*e)
            children.Add(e->Get());
}

// "[" then the components' own texts separated by "," then "]".
template <class T, u32 N>
void ScriptComponentsToString(ScriptComponentRefs<T, N> exps, CFastString& text)
{
    CFastString part;
    text.Set("[");
    for (u32 i = 0; i < N; ++i)
    {
        if (i)
            text.Append(",");
        if (*exps[i])
        {
            (*exps[i])->ToString(part);
            text.Append(part);
        }
    }
    text.Append("]");
}

// Squared distance of two float vectors computed in double, strictly below
// the threshold (the float square of 1e-5, 9.9999994e-11).
bool ScriptVectorsNear(const f32* a, const f32* b, u32 n, f32 threshold);
