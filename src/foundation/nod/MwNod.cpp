// CMwNod: reference count, dependants, listeners, member dispatch and the
// chunk loop.
#include "foundation/nod/MwNod.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/NumericLocale.h"
#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwParam.h"

#include <cstring>

CMwClassInfo CMwNod::s_MwClassInfo(ClassId, nullptr, "CMwNod", &MwNewNod<CMwNod>);

namespace
{
// IdName: the node's identifier as text, read through CMwNod::VirtualGet.
CMwMemberInfo s_IdNameMember =
    MwMemberValue(EMwType_String, CMwNod::IdNameMemberId, "IdName", SMwFieldRef{-1, nullptr, "m_IdName"},
                  "Id Name", MwAccess_Read | MwAccess_VirtualGet, MwToolFlags_Default);
CMwMemberInfo* const s_MwNodMembers[] = {&s_IdNameMember};

constexpr u32 InitialListCapacity = 4;

void ListAdd(CMwNodList*& list, CMwNod* nod)
{
    if (!list)
    {
        list = new CMwNodList;
        list->Reserve(InitialListCapacity);
    }
    list->Add(nod);
}

// Removes one entry equal to nod by moving the last entry into its place.
// False when the node is not in the list.
bool ListRemove(CMwNodList* list, CMwNod* nod)
{
    if (!list)
        return false;
    const u32 count = list->GetCount();
    for (u32 i = 0; i < count; ++i)
    {
        if ((*list)[i] == nod)
        {
            (*list)[i] = (*list)[count - 1];
            list->RemoveLast();
            return true;
        }
    }
    return false;
}

// A chunk that the reading class chain cannot read: its length is unknown,
// so the rest of the stream cannot be followed. The read fails as a short
// read does.
[[noreturn]] void ThrowUnreadableChunk(u32 chunkId)
{
    CFastString text;
    {
        CNumericLocaleScope locale;
        text.Format("Unreadable chunk %08x", chunkId);
    }
    throw CClassicBufferException(0, text);
}
} // namespace

CMwMemberInfo* const* CMwNod::GetOwnMemberTable()
{
    return s_MwNodMembers;
}

u32 CMwNod::GetOwnMemberCount()
{
    return static_cast<u32>(std::size(s_MwNodMembers));
}

// ---------------------------------------------------------------------------
CMwNod::CMwNod() : m_RefCount(0), m_Fid(nullptr), m_Dependants(nullptr), m_Listeners(nullptr) {}

CMwNod::CMwNod(const CMwNod&) : CMwNod() {}

CMwNod::~CMwNod()
{
    if (m_Dependants)
    {
        const u32 count = m_Dependants->GetCount();
        for (u32 i = 0; i < count && i < m_Dependants->GetCount(); ++i)
            (*m_Dependants)[i]->OnDependencyDestroyed(this);
        delete m_Dependants;
        m_Dependants = nullptr;
    }
    delete m_Listeners;
    m_Listeners = nullptr;
}

CMwClassInfo* CMwNod::GetClassInfo() const
{
    return &s_MwClassInfo;
}

u32 CMwNod::GetClassId() const
{
    return s_MwClassInfo.m_ClassId;
}

bool CMwNod::IsKindOf(u32 classId) const
{
    return s_MwClassInfo.IsKindOf(classId);
}

MwId* CMwNod::GetMwIdPtr()
{
    return nullptr;
}

void CMwNod::SetIdName(const char* text)
{
    MwId* id = GetMwIdPtr();
    if (!id)
        return;
    if (!text || !*text || std::strcmp(text, "Unassigned") == 0)
        *id = MwId();
    else
        *id = MwId::CreateFromName(text);
}

void CMwNod::OnDependencyDestroyed(CMwNod*) {}

void CMwNod::OnDependencyReleased(CMwNod* nod)
{
    nod->DependantRemoveAndCollect(this);
}

u32 CMwNod::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (path)
        path->Pop(nullptr);
    if (!member || member->m_MemberId != IdNameMemberId)
        return MwParam_NotFound;
    // The text stays valid until the next such read.
    static CFastString s_IdText;
    static const CFastString s_Empty;
    if (MwId* id = GetMwIdPtr())
    {
        id->GetNameInto(s_IdText);
        if (out)
            out->m_Value = &s_IdText;
    }
    else if (out)
    {
        out->m_Value = &s_Empty;
    }
    return MwParam_Ok;
}

u32 CMwNod::VirtualSet(CMwMemberPath*, const void*)
{
    return 0;
}

u32 CMwNod::VirtualAdd(CMwMemberPath*, const void*)
{
    return 0;
}

u32 CMwNod::VirtualSub(CMwMemberPath*, const void*)
{
    return 0;
}

void CMwNod::ReservedHook(void*, void*) {}

// Members over the class chain: the root class's members first.
u32 CMwNod::GetMemberId(u32 index) const
{
    const CMwClassInfo* chain[64];
    u32 depth = 0;
    for (const CMwClassInfo* r = GetClassInfo(); r && depth < std::size(chain); r = r->m_Parent)
        chain[depth++] = r;
    while (depth-- > 0)
    {
        const CMwClassInfo* r = chain[depth];
        if (index < r->m_MemberCount)
            return r->m_ClassId + index;
        index -= r->m_MemberCount;
    }
    return 0;
}

u32 CMwNod::GetMemberCount() const
{
    u32 count = 0;
    for (const CMwClassInfo* r = GetClassInfo(); r; r = r->m_Parent)
        count += r->m_MemberCount;
    return count;
}

// The chunk loop.
// Writing: every chunk of the chain whose flags have bit 1, as its id (u32,
// hexadecimal in text) followed by its data; then the end mark 0xFACADE01.
// Reading: chunk ids until the end mark, each chunk read by ArchiveChunk;
// then OnLoaded, once. Chunks carry no length, so a chunk that the chain
// cannot read (unknown id, or flags without bit 0) fails the whole read with
// CClassicBufferException, as a short read does.
u32 CMwNod::Archive(CClassicArchive& ar)
{
    if (ar.IsWriting())
    {
        const u32 count = GetChunkCount();
        for (u32 i = 0; i < count; ++i)
        {
            u32 chunkId = GetChunkId(i);
            if (GetChunkFlags(chunkId) & MwChunk_Write)
            {
                ar.ArchiveNat32(&chunkId, 1, true);
                ArchiveChunk(ar, chunkId);
            }
        }
        u32 end = MwChunk_End;
        ar.ArchiveNat32(&end, 1, true);
        return 0;
    }

    u32 chunkId = 0;
    ar.ArchiveNat32(&chunkId, 1, true);
    while (chunkId != MwChunk_End)
    {
        const u32 flags = GetChunkFlags(chunkId);
        if (flags == MwChunk_End || !(flags & MwChunk_Read))
            ThrowUnreadableChunk(chunkId);
        ArchiveChunk(ar, chunkId);
        ar.ArchiveNat32(&chunkId, 1, true);
    }
    OnLoaded();
    return 0;
}

// CMwNod's own chunk ChunkDevName (its class id) holds a developer name: read and dropped,
// never written by the loop ("No DevName" when written directly). A chunk id
// that reaches here while reading is one no class of the chain reads.
u32 CMwNod::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId == ChunkDevName)
    {
        CFastString devName("No DevName");
        ar.ArchiveString(&devName);
        return 0;
    }
    if (!ar.IsWriting())
        ThrowUnreadableChunk(chunkId);
    return chunkId;
}

u32 CMwNod::GetChunkFlags(u32 chunkId) const
{
    return chunkId == ChunkDevName ? MwChunk_Read : MwChunk_End;
}

u32 CMwNod::GetChunkId(u32 index) const
{
    return index == 0 ? ChunkDevName : MwChunk_End;
}

u32 CMwNod::GetChunkCount() const
{
    return 1;
}

void CMwNod::OnLoaded() {}

u32 CMwNod::ImportFromFile(const CFastString&)
{
    return 0;
}

u32 CMwNod::ExportToFile(const CFastString&)
{
    return 1;
}

void CMwNod::CopyFrom(const CMwNod*) {}

u32 CMwNod::GetSecondaryMemberId(u32 index) const
{
    return GetClassId() | index;
}

u32 CMwNod::GetSecondaryMemberCount() const
{
    return 0;
}

void CMwNod::OnNodChanged(const u32*, CMwNod*, const void*) {}

// ---------------------------------------------------------------------------
u32 CMwNod::Release()
{
    const u32 count = --m_RefCount;
    if (count != 0)
        return count;
    if (!m_Dependants || m_Dependants->GetCount() == 0)
    {
        delete this;
        return 0;
    }
    // Tell the dependants in list order. A dependant that removes itself moves
    // the last entry into its place, so the same position is looked at again.
    // The dependant whose removal empties the list deletes this node.
    u32 i = 0;
    while (i < m_Dependants->GetCount())
    {
        const u32 before = m_Dependants->GetCount();
        (*m_Dependants)[i]->OnDependencyReleased(this);
        if (before == 1)
            return 0; // this node may be gone
        if (m_Dependants->GetCount() >= before)
            ++i;
    }
    return 0;
}

u32 CMwNod::SetRefCount(u32 count)
{
    const u32 old = m_RefCount;
    m_RefCount = count;
    return old;
}

void CMwNod::DependantAdd(CMwNod* nod)
{
    ListAdd(m_Dependants, nod);
}

void CMwNod::DependantRemove(CMwNod* nod)
{
    ListRemove(m_Dependants, nod);
}

void CMwNod::DependantRemoveIfPresent(CMwNod* nod)
{
    if (m_Dependants)
        ListRemove(m_Dependants, nod);
}

void CMwNod::DependantRemoveAndCollect(CMwNod* nod)
{
    ListRemove(m_Dependants, nod);
    if (m_RefCount == 0 && GetDependantCount() == 0)
        delete this;
}

void CMwNod::ListenerAdd(CMwNod* nod)
{
    ListAdd(m_Listeners, nod);
}

void CMwNod::ListenerRemove(CMwNod* nod)
{
    if (ListRemove(m_Listeners, nod) && m_Listeners->GetCount() == 0)
    {
        delete m_Listeners;
        m_Listeners = nullptr;
    }
}

void CMwNod::NotifyListeners(u32 memberId, const void* value)
{
    if (!m_Listeners)
        return;
    const u32 count = m_Listeners->GetCount();
    for (u32 i = 0; i < count && m_Listeners && i < m_Listeners->GetCount(); ++i)
        (*m_Listeners)[i]->OnNodChanged(&memberId, this, value);
}

// ---------------------------------------------------------------------------
// Member dispatch on the member element at the cursor:
//  - a node that is not of the member's class answers 1, whatever the
//    operation, and nothing is touched (paths come from files and peers: a
//    member of another class must never reach this node's fields or handlers);
//  - with the routing bit of the operation (0x10 get, 0x20 set, 0x40 add,
//    0x80 sub) the node's Virtual* handler answers, the cursor left on the
//    member element;
//  - assigning an action runs its handler (result 0), a procedure its handler
//    with the path (result 0);
//  - otherwise the member's element is taken and its parameter type works on
//    the field. A member without a field (or without a handler) and without
//    the routing bit is refused with 1.
u32 CMwNod::ParamDispatch(EParamOp op, CMwMemberPath* path, CMwValueHolder* out, const void* value)
{
    if (!path)
        return MwParam_PathEmpty;
    const CMwMemberInfo* member = path->GetCurrentMember();
    if (!member)
        return path->HasCurrent() ? MwParam_NotFound : MwParam_PathEmpty;
    if (!IsKindOf(MwClassIdOf(member->m_MemberId)))
        return MwParam_NotFound;

    static constexpr u32 RoutingBits[] = {MwAccess_VirtualGet, MwAccess_VirtualSet, MwAccess_VirtualAdd,
                                          MwAccess_VirtualSub};
    if (member->m_Flags & RoutingBits[static_cast<int>(op)])
    {
        switch (op)
        {
        case EParamOp::Get:
            return VirtualGet(path, out);
        case EParamOp::Set:
            return VirtualSet(path, value);
        case EParamOp::Add:
            return VirtualAdd(path, value);
        case EParamOp::Sub:
            return VirtualSub(path, value);
        }
    }

    if (op == EParamOp::Set && member->m_TypeCode == EMwType_Action)
    {
        const MwActionHandler handler = member->AsAction()->m_Handler;
        if (!handler)
            return MwParam_NotFound;
        path->Pop(nullptr);
        handler(this);
        return MwParam_Ok;
    }
    if (op == EParamOp::Set && member->m_TypeCode == EMwType_Proc)
    {
        const MwProcHandler handler = member->AsProc()->m_Handler;
        if (!handler)
            return MwParam_NotFound;
        path->Pop(nullptr);
        handler(this, path);
        return MwParam_Ok;
    }

    void* field = member->GetField(this);
    CMwParam* param = member->m_Param;
    // A procedure has no field: its parameter type answers for its arguments
    // (their defaults) without one. Any other member needs its field.
    const bool needsField = member->m_TypeCode != EMwType_Proc;
    if (!param || (!field && needsField))
        return MwParam_NotFound;
    path->Pop(nullptr);
    switch (op)
    {
    case EParamOp::Get:
        return param->Get(field, path, out);
    case EParamOp::Set:
        return param->Set(field, path, value);
    case EParamOp::Add:
        return param->Add(field, path, value);
    case EParamOp::Sub:
        return param->Sub(field, path, value);
    }
    return MwParam_NotFound;
}

u32 CMwNod::ParamGet(CMwMemberPath* path, CMwValueHolder* out)
{
    return ParamDispatch(EParamOp::Get, path, out, nullptr);
}

u32 CMwNod::ParamSet(CMwMemberPath* path, const void* value)
{
    return ParamDispatch(EParamOp::Set, path, nullptr, value);
}

u32 CMwNod::ParamAdd(CMwMemberPath* path, const void* value)
{
    return ParamDispatch(EParamOp::Add, path, nullptr, value);
}

u32 CMwNod::ParamSub(CMwMemberPath* path, const void* value)
{
    return ParamDispatch(EParamOp::Sub, path, nullptr, value);
}

// Walks the node references of the path: at each node the member at the
// cursor must be of the node's class (2 when not); its parameter type's
// GetSubNod takes the step and gives the node it refers to (a non-zero result
// is returned as it is); the walk goes on from that node, and ends with 0 when
// there is none or the path is used up.
u32 CMwNod::ParamCheckPath(CMwMemberPath* path)
{
    CMwNod* nod = this;
    while (path && path->GetCursor() >= 0)
    {
        const CMwMemberInfo* member = path->GetCurrentMember();
        if (!member || !member->m_Param || !nod->IsKindOf(MwClassIdOf(member->m_MemberId)))
            return MwParam_NullOrRange;
        const s32 cursor = path->GetCursor();
        CMwNod* sub = nullptr;
        const u32 result = member->m_Param->GetSubNod(nod, path, &sub);
        if (result != MwParam_Ok)
            return result;
        if (!sub || path->GetCursor() >= cursor)
            return MwParam_Ok;
        nod = sub;
    }
    return MwParam_Ok;
}

s32 CMwNod::FindKindIndex(u32 count, const u32* classIds) const
{
    return CMwClassInfo::FindKindIndex(GetClassInfo(), count, classIds);
}
