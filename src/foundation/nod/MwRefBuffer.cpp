#include "foundation/nod/MwRefBuffer.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/NumericLocale.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwParam.h"
#include "foundation/param/MwParamContainer.h"

MW_REGISTER_CLASS(CMwRefBuffer, CMwNod)

struct CMwRefBuffer::SMwMembers
{
    // Readable; elements read, set, added and removed; never assigned whole.
    // Adding and removing at the member, and assigning an entry, go to the
    // buffer's own handlers, which count references.
    static inline CMwMemberInfoContainer Nods =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), NodsMemberId, "Nods",
                          MW_FIELD(CMwRefBuffer, m_FastBuffer), "Nods",
                          MwAccess_Read | MwAccess_Add | MwAccess_Sub | MwAccess_VirtualSet |
                              MwAccess_VirtualAdd | MwAccess_VirtualSub,
                          MwToolFlags_Default, MwAccess_Rights, "Nod", &CMwNod::s_MwClassInfo);
    static inline CMwMemberInfo* Table[] = {&Nods};
};
MW_REGISTER_MEMBERS(CMwRefBuffer, CMwRefBuffer::SMwMembers::Table)

CMwRefBuffer::CMwRefBuffer() : m_HoldsRefs(1), m_NodClassId(CMwNod::s_MwClassInfo.m_ClassId) {}

CMwRefBuffer::~CMwRefBuffer()
{
    if (m_HoldsRefs)
    {
        for (CMwNod* nod : m_FastBuffer)
            if (nod)
                nod->Release();
    }
}

// ---------------------------------------------------------------------------
// Lookups

CMwNod* CMwRefBuffer::GetFirst() const
{
    return GetAt(0);
}

CMwNod* CMwRefBuffer::GetLast() const
{
    return m_FastBuffer.GetCount() ? m_FastBuffer[m_FastBuffer.GetCount() - 1] : nullptr;
}

CMwNod* CMwRefBuffer::GetAt(u32 index) const
{
    return index < m_FastBuffer.GetCount() ? m_FastBuffer[index] : nullptr;
}

s32 CMwRefBuffer::IndexOf(const CMwNod* nod) const
{
    for (u32 i = 0; i < m_FastBuffer.GetCount(); ++i)
        if (m_FastBuffer[i] == nod)
            return static_cast<s32>(i);
    return -1;
}

// ---------------------------------------------------------------------------
// Adding

bool CMwRefBuffer::Accepts(const CMwNod* nod) const
{
    return nod && (m_NodClassId == 0 || nod->IsKindOf(m_NodClassId));
}

void CMwRefBuffer::OpenSlot(u32 index)
{
    const u32 count = m_FastBuffer.GetCount();
    m_FastBuffer.SetCount(count + 1);
    for (u32 i = count; i > index; --i)
        m_FastBuffer[i] = m_FastBuffer[i - 1];
}

void CMwRefBuffer::Add(CMwNod* nod)
{
    InsertAt(nod, m_FastBuffer.GetCount());
}

void CMwRefBuffer::AddFirst(CMwNod* nod)
{
    InsertAt(nod, 0);
}

void CMwRefBuffer::InsertAt(CMwNod* nod, u32 index)
{
    if (index > m_FastBuffer.GetCount() || !Accepts(nod))
        return;
    if (m_HoldsRefs)
        nod->AddRef();
    OpenSlot(index);
    m_FastBuffer[index] = nod;
}

void CMwRefBuffer::InsertAfter(CMwNod* nod, u32 index)
{
    const u32 count = m_FastBuffer.GetCount();
    InsertAt(nod, index < count ? index + 1 : count);
}

// ---------------------------------------------------------------------------
// Removing

void CMwRefBuffer::TakeOut(u32 index)
{
    CMwNod* nod = m_FastBuffer[index];
    const u32 count = m_FastBuffer.GetCount();
    for (u32 i = index + 1; i < count; ++i)
        m_FastBuffer[i - 1] = m_FastBuffer[i];
    m_FastBuffer.RemoveLast();
    // Released once the list is consistent again: the release may delete the
    // node, and its destruction may look at this buffer.
    if (m_HoldsRefs && nod)
        nod->Release();
}

void CMwRefBuffer::RemoveFirst()
{
    if (m_FastBuffer.GetCount())
        TakeOut(0);
}

void CMwRefBuffer::RemoveLast()
{
    if (m_FastBuffer.GetCount())
        TakeOut(m_FastBuffer.GetCount() - 1);
}

void CMwRefBuffer::RemoveAt(u32 index)
{
    if (index < m_FastBuffer.GetCount())
        TakeOut(index);
}

void CMwRefBuffer::Remove(CMwNod* nod)
{
    const s32 index = IndexOf(nod);
    if (index >= 0)
        TakeOut(static_cast<u32>(index));
}

void CMwRefBuffer::RemoveAll()
{
    if (m_HoldsRefs)
    {
        for (CMwNod* nod : m_FastBuffer)
            if (nod)
                nod->Release();
    }
    m_FastBuffer.SetCount(0);
}

void CMwRefBuffer::SetAt(CMwNod* nod, u32 index)
{
    if (index >= m_FastBuffer.GetCount() || (nod && !Accepts(nod)))
        return;
    // The new node is add-ref'ed before the old one is released, so storing
    // the entry's own node again never deletes it on the way.
    if (m_HoldsRefs)
        MwStoreRef(m_FastBuffer[index], nod);
    else
        m_FastBuffer[index] = nod;
}

// ---------------------------------------------------------------------------
// Member Nods through paths

namespace
{
// True when the element at the cursor is the member Nods (and takes it).
bool TakeNodsMember(CMwMemberPath* path)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member || member->m_MemberId != CMwRefBuffer::NodsMemberId)
        return false;
    path->Pop(nullptr);
    return true;
}

CMwParam* NodsParam()
{
    return MwParamFromTypeCode(MwContainerCode(EMwType_Class, EMwForm_FastBuffer));
}
} // namespace

u32 CMwRefBuffer::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (!TakeNodsMember(path))
        return CMwNod::VirtualAdd(path, value);
    if (path->GetCursor() < 0)
    {
        Add(static_cast<CMwNod*>(const_cast<void*>(value)));
        return MwParam_Ok;
    }
    // Into an entry: the container type picks it and goes on into its node.
    return NodsParam()->Add(&m_FastBuffer, path, value);
}

u32 CMwRefBuffer::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (!TakeNodsMember(path))
        return CMwNod::VirtualSub(path, value);
    if (path->GetCursor() < 0)
    {
        const u32 index = value ? *static_cast<const u32*>(value) : m_FastBuffer.GetCount();
        if (index >= m_FastBuffer.GetCount())
            return MwParam_NullOrRange;
        TakeOut(index);
        return MwParam_Ok;
    }
    return NodsParam()->Sub(&m_FastBuffer, path, value);
}

u32 CMwRefBuffer::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (!TakeNodsMember(path))
        return CMwNod::VirtualSet(path, value);
    if (path->GetCursor() < 0)
        return MwParam_Ok; // the list is never assigned whole
    const s32 entryCursor = path->GetCursor();
    u32 index = 0;
    const u32 result =
        MwSelectContainerElement(path, m_FastBuffer.GetData(), m_FastBuffer.GetCount(), &index);
    if (result != MwParam_Ok)
        return result;
    if (path->GetCursor() < 0)
    {
        SetAt(static_cast<CMwNod*>(const_cast<void*>(value)), index);
        return MwParam_Ok;
    }
    // Into the entry's node: the container type goes on from the entry.
    path->SetCursor(entryCursor);
    return NodsParam()->Set(&m_FastBuffer, path, value);
}

// ---------------------------------------------------------------------------
// Chunk ChunkId (the class id): accepted class id (decimal in text), holds references,
// version (10), count, then one node reference per entry.

u32 CMwRefBuffer::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    if (ar.IsWriting())
        WriteListChunk(ar);
    else
        ReadListChunk(ar);
    return 0;
}

void CMwRefBuffer::WriteListChunk(CClassicArchive& ar)
{
    u32 version = ChunkVersion;
    u32 count = m_FastBuffer.GetCount();
    ar.ArchiveNat32(&m_NodClassId);
    ar.ArchiveBool(&m_HoldsRefs);
    ar.ArchiveNat32(&version);
    ar.ArchiveNat32(&count);
    for (u32 i = 0; i < count; ++i)
        ar.ArchiveNodRef(m_FastBuffer[i]);
}

void CMwRefBuffer::ReadListChunk(CClassicArchive& ar)
{
    u32 classId = 0;
    u32 holdsRefs = 0;
    u32 version = 0;
    u32 count = 0;
    ar.ArchiveNat32(&classId);
    ar.ArchiveBool(&holdsRefs);
    ar.ArchiveNat32(&version);
    ar.ArchiveNat32(&count);

    // Each reference takes at least a u32 in binary and one character in
    // text: a count the rest of the stream cannot hold fails the read as a
    // short read does, before anything is allocated.
    const CClassicBuffer* stream = ar.GetBuffer();
    const u64 remaining = stream ? stream->GetRemaining() : 0;
    const u64 leastBytes = static_cast<u64>(count) * (ar.IsText() ? 1u : 4u);
    if (leastBytes > remaining)
    {
        CFastString text;
        {
            CNumericLocaleScope locale;
            text.Format("Reference buffer of %u entries exceeds the stream", count);
        }
        throw CClassicBufferException(0, text);
    }

    // The references are read aside, so that a short read leaves the buffer
    // as it was (no entry that it would release without having counted it).
    CFastBuffer<CMwNod*> entries;
    entries.SetCount(count);
    for (u32 i = 0; i < count; ++i)
        entries[i] = nullptr;
    // A buffer that holds references counts its entries, so none may name the
    // buffer itself or a node that contains it; a buffer that does not may.
    for (u32 i = 0; i < count; ++i)
    {
        if (holdsRefs)
            ar.ArchiveNodRef(entries[i]);
        else
            ar.ArchiveUncountedNodRef(entries[i]);
    }

    // The entries held before leave the buffer: those it counted are released
    // once the new ones are counted (a node in both stays alive throughout).
    CFastBuffer<CMwNod*> previous;
    if (m_HoldsRefs)
        previous = m_FastBuffer;
    m_NodClassId = classId;
    m_HoldsRefs = holdsRefs ? 1u : 0u;
    if (count != 0)
        m_FastBuffer = entries; // a block of exactly count entries
    else
        m_FastBuffer.SetCount(0);
    if (m_HoldsRefs)
    {
        for (CMwNod* nod : m_FastBuffer)
            if (nod)
                nod->AddRef();
    }
    for (CMwNod* nod : previous)
        if (nod)
            nod->Release();
}
