#include "hms/HmsCorpus.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/param/MwMemberPath.h"
#include "geometry/GmMat3.h"
#include "hms/HmsItem.h"
#include "light/GxLightAccess.h"

#include <algorithm>

MW_REGISTER_CLASS(CHmsCorpus, CHmsZoneElem)

struct CHmsCorpus::SMwMembers
{
    using C = CHmsCorpus;
    static inline CMwMemberInfoClass Item =
        MwMemberClass(Member_Item, "Item", MW_FIELD(C, m_Item), "Item", MwAccess_Read, MwToolFlags_Default,
                      &CHmsItem::s_MwClassInfo);
    static inline CMwMemberInfo Location =
        MwMemberValue(EMwType_Iso4, Member_Location, "Location", MW_FIELD(C, m_Location), "Location",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet);
    static inline CMwMemberInfo* const Table[] = {&Item, &Location};
};
MW_REGISTER_MEMBERS(CHmsCorpus, CHmsCorpus::SMwMembers::Table)

CHmsCorpus::CHmsCorpus() = default;

CHmsCorpus::~CHmsCorpus()
{
    DeleteBody();
}

u32 CHmsCorpus::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (GxCurrentMemberId(path) != Member_Location)
        return CHmsZoneElem::VirtualSet(path, value);
    GmIso4 location;
    if (!GxTakeValue(path, value, location))
        return MwParam_NullOrRange;
    SetLocation(location, 0);
    return MwParam_Ok;
}

const GmIso4& CHmsCorpus::GetLocation() const
{
    return m_Location;
}

void CHmsCorpus::WriteDynaState(CClassicBuffer&, bool) {}

bool CHmsCorpus::ReadDynaState(CClassicBuffer&, u32)
{
    return false;
}

void CHmsCorpus::OnDynaStateDone(CClassicBuffer&, u32) {}

void CHmsCorpus::DeleteBody()
{
    m_Body = nullptr;
}

void CHmsCorpus::SetItem(CHmsItem* item)
{
    m_Item = item;
    DeleteBody();
}

void CHmsCorpus::SetLocation(const GmIso4& location, u32 level)
{
    m_Location = location;
    OnLocationChanged(level);
}

void CHmsCorpus::SetPosition(const GmVec3& position, u32 level)
{
    m_Location.m_Trans = position;
    OnLocationChanged(level);
}

void CHmsCorpus::Rotate(const GmMat3& rotation)
{
    GmIso4 location = m_Location;
    location.m_Rot.PreMultiply(rotation);
    location.m_Rot.Orthonormalize();
    SetLocation(location, 0);
}

void CHmsCorpus::SetFromBodyBlend(f32) {}

void CHmsCorpus::OnLocationChanged(u32 level)
{
    m_ChangeLevel = std::max(m_ChangeLevel, level);
    if (!m_Item)
        return;
    m_Item->SetCrossed(false);
    u32 tick = 0;
    StoreSchedulerTick(&tick);
    m_Item->SetChangeTick(tick);
}

void CHmsCorpus::ResetDynamics()
{
    ClearContacts();
}
