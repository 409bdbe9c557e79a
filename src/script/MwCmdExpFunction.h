// The shared part of the six call expressions of script functions (Bool,
// Class, Iso4, String, Vec2, Vec3): the embedded CMwCmdUserCall, the binding
// and this node passed to it, the tree operations, the dependency link to
// the function, and a Run that copies the function's result into the typed
// value (a result of another kind, or none, leaves the value as it was).
//
// Chunks: the typed base's chunk, then the own chunk holding the call
// record. Only the Bool call keeps its base's body (the Bool value); the
// others write and read their base's chunk empty.
#pragma once

#include "script/MwCmdUserCall.h"

class CClassicArchive;
class CMwCmdBlock;

template <class TBase>
class CMwCmdExpFunctionOf : public TBase
{
public:
    ~CMwCmdExpFunctionOf() override { m_Call.Unlink(this); }

    void Run() override
    {
        if (const void* value = m_Call.Evaluate(this->GetKind()))
            this->SetValue(value);
    }
    void SetParentBlock(CMwCmdBlock* block) override
    {
        TBase::SetParentBlock(block);
        m_Call.SetParentBlock(block);
    }
    void SetThisNod(CMwNod* nod) override
    {
        TBase::SetThisNod(nod);
        m_Call.SetThisNod(nod);
    }
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override
    {
        TBase::GetScriptChildren(children);
        m_Call.GetScriptChildren(children);
    }
    void DropScriptChildren() override
    {
        TBase::DropScriptChildren();
        m_Call.DropScriptChildren();
    }
    void OnDependencyDestroyed(CMwNod* nod) override
    {
        if (!m_Call.OnDependencyGone(nod))
            TBase::OnDependencyDestroyed(nod);
    }
    void OnDependencyReleased(CMwNod* nod) override
    {
        if (m_Call.OnDependencyGone(nod))
            nod->DependantRemoveAndCollect(this);
        else
            TBase::OnDependencyReleased(nod);
    }

    CMwCmdUserCall m_Call;

protected:
    u32 ArchiveCall(CClassicArchive& ar, u32 chunkId, u32 ownChunkId, bool emptyBaseChunk)
    {
        if (chunkId == ownChunkId)
        {
            m_Call.Archive(ar, this, chunkId);
            return 0;
        }
        if (emptyBaseChunk && chunkId == TBase::ClassId)
            return 0;
        return TBase::ArchiveChunk(ar, chunkId);
    }
};
