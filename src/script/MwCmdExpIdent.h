// The shared part of the identifier expressions: the identifier access bound
// at binding, a read that copies the variable's value into the typed value
// and a write-back that copies it out; the variable must be of one of the
// types of TypeMask (bits 1 << type), else nothing moves.
#pragma once

#include "script/BlockVariable.h"
#include "script/MwCmdIdentAccess.h"

class CMwCmdBlock;

template <class TParent, u32 TTypeMask>
class CMwCmdExpIdentOf : public TParent
{
public:
    static constexpr u32 TypeMask = TTypeMask;

    void SetParentBlock(CMwCmdBlock* block) override
    {
        TParent::SetParentBlock(block);
        m_Access.Bind(block);
    }
    void Run() override
    {
        if (CBlockVariable* variable = m_Access.Get(TypeMask))
            variable->GetValue(this->GetValuePtr());
    }
    // Never sets the variable's assigned flag.
    void WriteBack() override
    {
        if (CBlockVariable* variable = m_Access.Get(TypeMask))
            variable->SetValueFrom(this->GetValuePtr());
    }
    u32 IsReadOnly() const override { return 0; }

    CMwCmdIdentAccess m_Access;

protected:
    // The parent's chunk (its body empty when the identifier stores no value,
    // else the parent's own), then the identifier's own chunk: the name.
    u32 ArchiveIdent(CClassicArchive& ar, u32 chunkId, u32 ownChunkId, bool emptyParentChunk)
    {
        if (chunkId == ownChunkId)
        {
            m_Access.Archive(ar);
            return 0;
        }
        if (emptyParentChunk && chunkId == TParent::ClassId)
            return 0;
        return TParent::ArchiveChunk(ar, chunkId);
    }
};
