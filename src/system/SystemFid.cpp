/*
 * Implements the file-id base: its reflected Nod, Text and Compressed members, its two-way link
 * with a loaded node, and its placement into a folder tree. BindNod sets the node's fid and the
 * fid's node and registers the fid as a dependant of the node, so the dependency callbacks clear
 * m_Nod when the node is destroyed or released. The destructor and UnbindNod undo that link. Text
 * and Compressed have no field: VirtualGet and VirtualSet map them onto flag bits and answer
 * through SystemAnswerComputed, which other file-id classes also use.
 */
#include "system/SystemFid.h"

#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwParam.h"
#include "system/SystemFids.h"

MW_REGISTER_CLASS(CSystemFid, CMwNod)

namespace
{
// These members have no storage of their own, so reads and writes are routed to VirtualGet and
// VirtualSet.
constexpr u32 ReadWriteByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
} // namespace

struct CSystemFid::SMwMembers
{
    using C = CSystemFid;
    static inline CMwMemberInfoClass Nod =
        MwMemberClass(0x0B008000, "Nod", MW_FIELD(C, m_Nod), "Nod", MwAccess_Read, MwToolFlags_Default,
                      &CMwNod::s_MwClassInfo);
    static inline CMwMemberInfo Text =
        MwMemberValue(EMwType_Bool, 0x0B008001, "Text", MW_NO_FIELD, "Is text", ReadWriteByNod);
    static inline CMwMemberInfo Compressed =
        MwMemberValue(EMwType_Bool, 0x0B008002, "Compressed", MW_NO_FIELD, "Is compressed", ReadWriteByNod);
    static inline CMwMemberInfo* const Table[] = {&Nod, &Text, &Compressed};
};
MW_REGISTER_MEMBERS(CSystemFid, CSystemFid::SMwMembers::Table)

u32 g_SystemSizeUnit = 1;

// Divides by 1024 once per unit step. For example, unit 2 and 5242880 bytes gives 5. A unit above
// 4 leaves the size in bytes. The result is then cut to 32 bits.
u32 SystemSizeInUnit(u64 size)
{
    if (g_SystemSizeUnit <= 4)
        for (u32 i = 0; i < g_SystemSizeUnit; ++i)
            size /= 1024;
    return static_cast<u32>(size);
}

CSystemFid::CSystemFid()
    : m_Mark(0), m_Flags(Flag_Text), m_Folder(nullptr), m_Kind(0), m_MainClassId(0xFFFFFFFFu), m_Nod(nullptr)
{
}

CSystemFid::~CSystemFid()
{
    // Leaves the node's dependant list first; otherwise the node would later call back into a
    // destroyed file id.
    if (m_Nod)
        m_Nod->DependantRemoveIfPresent(this);
    m_Nod = nullptr;
    if (m_Folder)
        m_Folder->RemoveLeaf(this);
}

bool CSystemFid::IsSameFile(const CSystemFid* other) const
{
    // The base check compares folders only; subclasses add the name or stream test.
    return other && other->m_Folder == m_Folder;
}

void CSystemFid::CopyFidFrom(const CSystemFid* other)
{
    m_Nod = other->m_Nod;
    m_Folder = other->m_Folder;
}

void CSystemFid::ArchiveName(CClassicArchive&) {}

u32 CSystemFid::CanWrite()
{
    return 0;
}

void CSystemFid::OnAttached()
{
    if (m_Folder)
        m_Folder->OnChanged();
}

void CSystemFid::UpdateInfo(const char*) {}

void CSystemFid::OnDependencyDestroyed(CMwNod* nod)
{
    // Only the node this file id points at is handled here; every other dependency goes to the
    // base.
    if (nod == m_Nod)
        m_Nod = nullptr;
    else
        CMwNod::OnDependencyDestroyed(nod);
}

void CSystemFid::OnDependencyReleased(CMwNod* nod)
{
    if (nod == m_Nod)
    {
        // A released node is dropped and this file id removes itself from that node's dependants.
        m_Nod = nullptr;
        nod->DependantRemoveAndCollect(this);
    }
    else
    {
        CMwNod::OnDependencyReleased(nod);
    }
}

u32 CSystemFid::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    // Only the Text and Compressed member ids are answered here; anything else, or a path with no
    // current member, goes to the base.
    if (!member || (member->m_MemberId != 0x0B008001 && member->m_MemberId != 0x0B008002))
        return CMwNod::VirtualGet(path, out);
    const u32 bit = member->m_MemberId == 0x0B008001 ? Flag_Text : Flag_Compressed;
    // Answers 1 or 0 depending on the matching flag bit.
    return SystemAnswerComputed(path, out, nullptr, (m_Flags & bit) ? 1 : 0);
}

u32 SystemAnswerComputed(CMwMemberPath* path, CMwValueHolder* out, const CFastString* text, u32 number)
{
    // The member is taken off the path before answering. With text, the holder points at the
    // caller's string, so that string must outlive the read.
    path->Pop(nullptr);
    if (out)
    {
        if (text)
        {
            out->m_Value = text;
        }
        else
        {
            *out->Scratch<u32>() = number;
            out->m_Value = out->Scratch<u32>();
        }
    }
    return MwParam_Ok;
}

u32 CSystemFid::VirtualSet(CMwMemberPath* path, const void* value)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member || (member->m_MemberId != 0x0B008001 && member->m_MemberId != 0x0B008002))
        return CMwNod::VirtualSet(path, value);
    // A null value is refused before the path is popped, so the path is left as it was.
    if (!value)
        return MwParam_NullOrRange;
    path->Pop(nullptr);
    const u32 bit = member->m_MemberId == 0x0B008001 ? Flag_Text : Flag_Compressed;
    // Any nonzero word sets the bit; zero clears it.
    if (*static_cast<const u32*>(value))
        m_Flags |= bit;
    else
        m_Flags &= ~bit;
    return MwParam_Ok;
}

void CSystemFid::AttachToFolder(bool add)
{
    // The folder's TryInsertFid decides where the file id lands. OnAttached runs only when some
    // folder accepts it.
    if (m_Folder && m_Folder->TryInsertFid(this, add))
        OnAttached();
}

void CSystemFid::InsertIntoTree(bool add)
{
    CSystemFids* folder = m_Folder;
    if (!folder)
        return;
    // Each sub-folder is offered the file id first; the first to accept ends the call without
    // OnAttached. When none accepts, the folder itself takes it.
    for (u32 i = 0; i < folder->GetTreeCount(); ++i)
        if (folder->GetTree(i)->TryInsertFid(this, add))
            return;
    folder->InsertFid(this, add);
    OnAttached();
}

void CSystemFid::RemoveFromFolder()
{
    if (m_Folder)
        m_Folder->RemoveLeaf(this);
}

void CSystemFid::BindNod(CMwNod* nod, CSystemFid* fid)
{
    if (!nod || !fid)
        return;
    // A previous file id of the node is unbound first, which clears that file id's m_Nod and stops
    // it being a dependant.
    if (CSystemFid* old = nod->GetFid())
        UnbindNod(nod, old);
    nod->SetFid(fid);
    fid->m_Nod = nod;
    nod->DependantAdd(fid);
}

void CSystemFid::UnbindNod(CMwNod* nod, CSystemFid* fid)
{
    // Either argument may be null; each side is cleared independently.
    if (nod && fid)
        nod->DependantRemoveIfPresent(fid);
    if (nod)
        nod->SetFid(nullptr);
    if (fid)
        fid->m_Nod = nullptr;
}
