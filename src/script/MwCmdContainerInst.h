// CMwCmdContainerInst: what the container statements (ArrayAdd, ArrayRemove)
// share: the access record naming the container member, the element
// expression, their binding and tree links, and the archive form of both
// chunks (the record, old or current, then the element, required). Not a
// registered class: each statement declares its own id and chunks.
#pragma once

#include "foundation/base/ClassicArchive.h"
#include "foundation/nod/MwNod.h"
#include "script/MwCmdInst.h"
#include "script/MwCmdParamAccess.h"
#include "script/MwScriptArchive.h"

template <class TElement>
class CMwCmdContainerInst : public CMwCmdInst
{
public:
    CMwCmdContainerInst() : m_Access(this) {}

    void SetParentBlock(CMwCmdBlock* block) override
    {
        CMwCmdInst::SetParentBlock(block);
        m_Access.Bind(block);
        if (m_Element)
            m_Element->SetParentBlock(block);
    }
    void SetThisNod(CMwNod* nod) override
    {
        m_Access.SetThisNod(nod);
        if (m_Element)
            m_Element->SetThisNod(nod);
    }
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override
    {
        m_Access.GetScriptChildren(children);
        if (m_Element)
            children.Add(m_Element.Get());
    }
    void DropScriptChildren() override
    {
        m_Access.DropScriptChildren();
        m_Element.Reset();
    }

    CMwCmdParamAccess m_Access;
    CMwNodRef<TElement> m_Element;

protected:
    // Both chunks carry the element with the record.
    const char* GetMissingPart() const override { return m_Access.GetMissingRecord(); }

    // Chunk ownId (read only): the record's old form; ownId + 1: its current
    // form; each followed by the element, of class elementId.
    u32 ArchiveRecordAndElement(CClassicArchive& ar, u32 chunkId, u32 ownId, u32 elementId)
    {
        if (chunkId == ownId)
            m_Access.ArchiveOld(ar, chunkId);
        else if (chunkId == ownId + 1)
            m_Access.Archive(ar, chunkId);
        else
            return CMwNod::ArchiveChunk(ar, chunkId);
        ScriptArchiveChild(ar, m_Element, elementId, true, this, chunkId);
        return 0;
    }

    bool m_Logged = false;
};
