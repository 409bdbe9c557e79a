// The operands of the operator, cast and string expressions: counted
// references in the node's own fields, required and of their class when read
// (ScriptArchiveChild), passed the binding and the this node after the base
// class had them, and reported to the main block's tree check.
//
// CMwCmdExpUnaryOf<TBase, T>: one operand, m_Operand.
// CMwCmdExpBinaryOf<TBase, T1, T2>: two operands, m_Value1 then m_Value2.
#pragma once

#include "script/MwCmdScript.h"
#include "script/MwScriptArchive.h"

class CMwCmdBlock;

template <class TBase, class T>
class CMwCmdExpUnaryOf : public TBase
{
public:
    void SetParentBlock(CMwCmdBlock* block) override
    {
        TBase::SetParentBlock(block);
        if (m_Operand)
            m_Operand->SetParentBlock(block);
    }
    void SetThisNod(CMwNod* nod) override
    {
        TBase::SetThisNod(nod);
        if (m_Operand)
            m_Operand->SetThisNod(nod);
    }
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override
    {
        TBase::GetScriptChildren(children);
        if (m_Operand)
            children.Add(m_Operand.Get());
    }
    void DropScriptChildren() override
    {
        TBase::DropScriptChildren();
        m_Operand.Reset();
    }

    CMwNodRef<T> m_Operand;

    // The operand chunk carries the operand.
    const char* GetMissingPart() const override { return m_Operand ? nullptr : ScriptChildLeftOut; }

protected:
    // The operand's reference (required, of class T).
    void ArchiveOperand(CClassicArchive& ar, u32 chunkId)
    {
        ScriptArchiveChild(ar, m_Operand, T::ClassId, true, this, chunkId);
    }
    // The base's typed chunk with no body, then the operand chunk; other
    // chunks go to the base.
    u32 ArchiveOperatorChunks(CClassicArchive& ar, u32 chunkId, u32 emptyChunkId, u32 operandChunkId)
    {
        if (chunkId == emptyChunkId)
            return 0;
        if (chunkId != operandChunkId)
            return TBase::ArchiveChunk(ar, chunkId);
        ArchiveOperand(ar, chunkId);
        return 0;
    }
};

template <class TBase, class T1, class T2>
class CMwCmdExpBinaryOf : public TBase
{
public:
    void SetParentBlock(CMwCmdBlock* block) override
    {
        TBase::SetParentBlock(block);
        if (m_Value1)
            m_Value1->SetParentBlock(block);
        if (m_Value2)
            m_Value2->SetParentBlock(block);
    }
    void SetThisNod(CMwNod* nod) override
    {
        TBase::SetThisNod(nod);
        if (m_Value1)
            m_Value1->SetThisNod(nod);
        if (m_Value2)
            m_Value2->SetThisNod(nod);
    }
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override
    {
        TBase::GetScriptChildren(children);
        if (m_Value1)
            children.Add(m_Value1.Get());
        if (m_Value2)
            children.Add(m_Value2.Get());
    }
    void DropScriptChildren() override
    {
        TBase::DropScriptChildren();
        m_Value1.Reset();
        m_Value2.Reset();
    }

    CMwNodRef<T1> m_Value1;
    CMwNodRef<T2> m_Value2;

    // The operand chunk carries both operands.
    const char* GetMissingPart() const override { return HasOperands() ? nullptr : ScriptChildLeftOut; }

protected:
    // Both references in order (required, of classes T1 and T2).
    void ArchiveOperands(CClassicArchive& ar, u32 chunkId)
    {
        ScriptArchiveChild(ar, m_Value1, T1::ClassId, true, this, chunkId);
        ScriptArchiveChild(ar, m_Value2, T2::ClassId, true, this, chunkId);
    }
    bool HasOperands() const { return m_Value1 && m_Value2; }
    // The base's typed chunk with no body, then the operand chunk; other
    // chunks go to the base.
    u32 ArchiveOperatorChunks(CClassicArchive& ar, u32 chunkId, u32 emptyChunkId, u32 operandChunkId)
    {
        if (chunkId == emptyChunkId)
            return 0;
        if (chunkId != operandChunkId)
            return TBase::ArchiveChunk(ar, chunkId);
        ArchiveOperands(ar, chunkId);
        return 0;
    }
};
