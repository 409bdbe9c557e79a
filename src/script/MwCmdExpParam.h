// The shared part of the member reads (CMwCmdExp*Param): the embedded
// member-access record (owned by the expression), binding, the this node, the
// write-back through the record, the counted children, and the evaluation:
// indices run, the chain resolved, the read right and the value fit tested,
// then the final member read into a value holder that the typed class takes
// its value from. A failed evaluation keeps the previous value.
//
// Chunks: the typed parent's chunk with the body the member read writes
// there (ArchiveParentBody), the own chunk (class id, older form of the
// record, read only) and the class id + 1 (current form, read and written);
// the Num read follows both forms with its access kind (ArchiveOwnTail).
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "script/MwCmdParamAccess.h"

class CClassicArchive;
class CMwCmdBlock;

// The holder takes every value a get may place inline (a transform's 12
// floats are the largest).
static_assert(sizeof(CMwValueHolder::m_Scratch) >= 12 * sizeof(f32), "value holder too small for an Iso4");

template <class TParent>
class CMwCmdExpParamOf : public TParent
{
public:
    CMwCmdExpParamOf() = default;

    void SetParentBlock(CMwCmdBlock* block) override
    {
        TParent::SetParentBlock(block);
        m_Access.Bind(block);
    }
    void SetThisNod(CMwNod* nod) override
    {
        TParent::SetThisNod(nod);
        m_Access.SetThisNod(nod);
    }
    void Run() override
    {
        BeforeRun();
        m_Access.RunIndexes();
        if (!m_Access.Resolve())
            return;
        if (!m_Access.TestRights(MwAccess_Read) || !m_Access.TestValueFits(this->GetKind(), GetNumKind()))
            return;
        CMwValueHolder holder;
        m_Access.m_ResolvedNod->ParamGet(m_Access.PrepareLastPath(), &holder);
        TakeValue(holder.m_Value);
    }
    // Sets the member of the most recently resolved node from the value.
    void WriteBack() override { m_Access.WriteBack(); }
    u32 IsReadOnly() const override { return 0; }
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override
    {
        TParent::GetScriptChildren(children);
        m_Access.GetScriptChildren(children);
    }
    void DropScriptChildren() override
    {
        TParent::DropScriptChildren();
        m_Access.DropScriptChildren();
    }

    CMwCmdParamAccess m_Access{this};

protected:
    // Before the chain is resolved (the Class read clears its node).
    virtual void BeforeRun() {}
    // The access kind a Num read tests the value fit with; 0 otherwise.
    virtual u32 GetNumKind() const { return 0; }
    // Takes the value the holder addresses (null when the get placed none).
    virtual void TakeValue(const void* value) = 0;
    // The parent chunk's body as written by the member read: nothing, unless
    // the class says otherwise.
    virtual void ArchiveParentBody(CClassicArchive&) {}
    // After the record in both own chunks: nothing, unless the class says so.
    virtual void ArchiveOwnTail(CClassicArchive&) {}

    const char* GetMissingPart() const override { return m_Access.GetMissingRecord(); }

    // The chunks of a member read whose own chunks are ownClassId (older form)
    // and ownClassId + 1 (current form).
    u32 ArchiveParam(CClassicArchive& ar, u32 chunkId, u32 ownClassId)
    {
        if (chunkId == TParent::ClassId)
        {
            ArchiveParentBody(ar);
            return 0;
        }
        if (chunkId == ownClassId)
        {
            m_Access.ArchiveOld(ar, chunkId);
            ArchiveOwnTail(ar);
            return 0;
        }
        if (chunkId == ownClassId + 1)
        {
            m_Access.Archive(ar, chunkId);
            ArchiveOwnTail(ar);
            return 0;
        }
        return TParent::ArchiveChunk(ar, chunkId);
    }
};
