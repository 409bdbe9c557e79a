// The component expressions of the vector literals (Vec2, Vec3: Num
// components; Iso4: Vec3 components), held counted in the literal's own
// fields: binding, running, text and reading shared by the three classes.
// Each function takes the literal's component fields in order.
#pragma once

#include "foundation/base/FastString.h"
#include "script/MwCmdScript.h"
#include "script/MwScriptArchive.h"

#include <array>
#include <cstddef>

class CClassicArchive;

template <class T, std::size_t N>
using ScriptComponentRefs = const std::array<CMwNodRef<T>*, N>&;

template <class T, std::size_t N>
bool ScriptComponentsComplete(ScriptComponentRefs<T, N> exps)
{
    for (CMwNodRef<T>* e : exps)
        if (!*e)
            return false;
    return true;
}

// Passes a binding on to every component present.
template <class T, std::size_t N>
void ScriptComponentsSetParent(ScriptComponentRefs<T, N> exps, CMwCmdBlock* block)
{
    for (CMwNodRef<T>* e : exps)
        if (*e)
            (*e)->SetParentBlock(block);
}

template <class T, std::size_t N>
void ScriptComponentsSetThis(ScriptComponentRefs<T, N> exps, CMwNod* nod)
{
    for (CMwNodRef<T>* e : exps)
        if (*e)
            (*e)->SetThisNod(nod);
}

// Runs the components in order; false (nothing run) when one is missing.
template <class T, std::size_t N>
bool ScriptComponentsRun(ScriptComponentRefs<T, N> exps)
{
    if (!ScriptComponentsComplete(exps))
        return false;
    for (CMwNodRef<T>* e : exps)
        (*e)->Run();
    return true;
}

template <class T, std::size_t N>
void ScriptComponentsArchive(ScriptComponentRefs<T, N> exps, CClassicArchive& ar, const CMwNod* owner,
                             u32 chunkId)
{
    for (CMwNodRef<T>* e : exps)
        ScriptArchiveChild(ar, *e, T::ClassId, false, owner, chunkId);
}

template <class T, std::size_t N>
void ScriptComponentsChildren(ScriptComponentRefs<T, N> exps, CFastBuffer<CMwCmdScript*>& children)
{
    for (CMwNodRef<T>* e : exps)
        if (*e)
            children.Add(e->Get());
}

// "[" then the components' own texts separated by "," then "]".
template <class T, std::size_t N>
void ScriptComponentsToString(ScriptComponentRefs<T, N> exps, CFastString& text)
{
    CFastString part;
    text.Set("[");
    for (std::size_t i = 0; i < N; ++i)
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

#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdExp.h"

#include <cstring>

// Squared distance of two float vectors computed in double, strictly below
// the threshold (the float square of 1e-5, 9.9999994e-11).
bool ScriptVectorsNear(const f32* a, const f32* b, u32 n, f32 threshold);

// The shared part of the three vector literals: the value, and the component
// references (the derived class's own fields, listed once in m_Refs), passed
// the binding and the this node, reported to the tree check, read and
// written in order.
template <class TValue, class TComponent, std::size_t N>
class CMwCmdExpComponentsOf : public CMwCmdExp
{
public:
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        if (chunkId != GetClassIdOfValue())
            return CMwNod::ArchiveChunk(ar, chunkId);
        ScriptComponentsArchive(m_Refs, ar, this, chunkId);
        return 0;
    }
    void SetParentBlock(CMwCmdBlock* block) override
    {
        CMwCmdExp::SetParentBlock(block);
        ScriptComponentsSetParent(m_Refs, block);
    }
    void SetThisNod(CMwNod* nod) override { ScriptComponentsSetThis(m_Refs, nod); }
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override
    {
        ScriptComponentsChildren(m_Refs, children);
    }
    void DropScriptChildren() override
    {
        for (CMwNodRef<TComponent>* e : m_Refs)
            e->Reset();
    }
    // Vectors: the squared distance, in double, strictly below the threshold.
    u32 IsEqual(const CMwCmdExp* other) const override
    {
        if (!other || !other->IsKindOf(m_ValueClassId))
            return 0;
        const auto* vector = static_cast<const CMwCmdExpComponentsOf*>(other);
        return ScriptVectorsNear(reinterpret_cast<const f32*>(&m_Value),
                                 reinterpret_cast<const f32*>(&vector->m_Value), sizeof(TValue) / sizeof(f32),
                                 s_Threshold);
    }
    void ToString(CFastString& text) override { ScriptComponentsToString(m_Refs, text); }
    void* GetValuePtr() override { return &m_Value; }
    void* GetValueRef() override { return &m_Value; }
    void SetValue(const void* value) override
    {
        if (value)
            std::memcpy(&m_Value, value, sizeof(m_Value));
    }
    void GetParamValue(CMwValueHolder* holder) override
    {
        *holder->Scratch<TValue>() = m_Value;
        holder->m_Value = holder->Scratch<TValue>();
    }

    TValue m_Value{};

protected:
    CMwCmdExpComponentsOf(s32 kind, u32 classId, const std::array<CMwNodRef<TComponent>*, N>& refs)
        : CMwCmdExp(kind), m_Refs(refs), m_ValueClassId(classId)
    {
    }
    u32 GetClassIdOfValue() const { return m_ValueClassId; }

    const std::array<CMwNodRef<TComponent>*, N> m_Refs;

private:
    // The float square of 1e-5 (9.9999994e-11), one copy per vector class,
    // computed during static initialisation.
    static inline const f32 s_Threshold = 1e-5f * 1e-5f;

    u32 m_ValueClassId; // the literal's chunk id: its typed class's id
};
