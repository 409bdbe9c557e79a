/*
 * Holds two counted portal references and two flags saying whether one portal is visible and
 * audible through the other. The portal slots change only through MwStoreRef, whether set by the
 * setters, by reflection in VirtualSet or by reading an archive. Each slot therefore holds a
 * count, which the destructor gives back by setting both to null. Each field is archived in its
 * own chunk.
 */
#include "hms/HmsPortalProperty.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberPath.h"
#include "hms/HmsPortal.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CHmsPortalProperty, CMwNod)

namespace
{
constexpr u32 PortalPropertyPlain = MwAccess_Read | MwAccess_Write;
// Portal1 and Portal2 carry this; VirtualSet below handles their ids.
constexpr u32 ReadSetByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;

// A counted portal slot read through the typed node reference.
void ArchivePortal(CClassicArchive& ar, CHmsPortal*& slot)
{
    // Writing passes the held portal; reading stores the node that was read through MwStoreRef, so
    // the slot keeps a count.
    CMwNod* nod = slot;
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CHmsPortal::ClassId);
    if (!ar.IsWriting())
        MwStoreRef(slot, static_cast<CHmsPortal*>(nod));
}
} // namespace

struct CHmsPortalProperty::SMwMembers
{
    using C = CHmsPortalProperty;
    static inline CMwMemberInfoClass Portal1 =
        MwMemberClass(ClassId, "Portal1", MW_FIELD(C, m_Portal1), "Portal 1", ReadSetByNod,
                      MwToolFlags_Default, &CHmsPortal::s_MwClassInfo);
    static inline CMwMemberInfoClass Portal2 =
        MwMemberClass(ClassId + 1, "Portal2", MW_FIELD(C, m_Portal2), "Portal 2", ReadSetByNod,
                      MwToolFlags_Default, &CHmsPortal::s_MwClassInfo);
    static inline CMwMemberInfo Visibility =
        MwMemberValue(EMwType_Bool, ClassId + 2, "Visibility", MW_FIELD(C, m_Visibility), "Visibility",
                      PortalPropertyPlain);
    static inline CMwMemberInfo Audibility =
        MwMemberValue(EMwType_Bool, ClassId + 3, "Audibility", MW_FIELD(C, m_Audibility), "Audibility",
                      PortalPropertyPlain);
    static inline CMwMemberInfo* Table[] = {&Portal1, &Portal2, &Visibility, &Audibility};
};
MW_REGISTER_MEMBERS(CHmsPortalProperty, CHmsPortalProperty::SMwMembers::Table)

CHmsPortalProperty::CHmsPortalProperty() = default;

CHmsPortalProperty::~CHmsPortalProperty()
{
    // Gives back the counts held on both portals.
    SetPortal1(nullptr);
    SetPortal2(nullptr);
}

void CHmsPortalProperty::SetPortal1(CHmsPortal* portal)
{
    MwStoreRef(m_Portal1, portal);
}

void CHmsPortalProperty::SetPortal2(CHmsPortal* portal)
{
    MwStoreRef(m_Portal2, portal);
}

u32 CHmsPortalProperty::VirtualSet(CMwMemberPath* path, const void* value)
{
    // Only the Portal1 and Portal2 ids are handled here; a missing path or member goes to the
    // base.
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member || (member->m_MemberId != ClassId && member->m_MemberId != ClassId + 1))
        return CMwNod::VirtualSet(path, value);
    CHmsPortal*& slot = member->m_MemberId == ClassId ? m_Portal1 : m_Portal2;
    // After this member is popped, a cursor still at or above zero means the path goes on into the
    // portal, so the set is forwarded to it; an empty slot gives MwParam_NullOrRange.
    path->Pop(nullptr);
    if (path->GetCursor() >= 0)
        return slot ? slot->ParamSet(path, value) : MwParam_NullOrRange;
    // Otherwise value is the node itself: null clears the slot, and a node not of the portal class
    // is refused with MwParam_NotFound, leaving the slot as it was.
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    if (nod && !nod->IsKindOf(CHmsPortal::ClassId))
        return MwParam_NotFound;
    MwStoreRef(slot, static_cast<CHmsPortal*>(nod));
    return MwParam_Ok;
}

u32 CHmsPortalProperty::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ClassId:
        ArchivePortal(ar, m_Portal1);
        return 0;
    case ClassId + 1:
        ArchivePortal(ar, m_Portal2);
        return 0;
    case ClassId + 2:
        ar.ArchiveBool(&m_Visibility);
        return 0;
    case ClassId + 3:
        ar.ArchiveBool(&m_Audibility);
        return 0;
    default:
        return CMwNod::ArchiveChunk(ar, chunkId);
    }
}

void CHmsPortalProperty::CopyFields(const CHmsPortalProperty& other)
{
    // Goes through the setters, so the counts move from the old portals to the new.
    SetPortal1(other.m_Portal1);
    SetPortal2(other.m_Portal2);
    m_Visibility = other.m_Visibility;
    m_Audibility = other.m_Audibility;
}

bool CHmsPortalProperty::HasSameFields(const CHmsPortalProperty& other) const
{
    // Portals compare by pointer, not by their contents.
    return m_Portal1 == other.m_Portal1 && m_Portal2 == other.m_Portal2 &&
           m_Visibility == other.m_Visibility && m_Audibility == other.m_Audibility;
}
