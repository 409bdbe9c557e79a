/*
 * Gives point objects a per-frame update command bound to Update, which is installed while they
 * are switched on. It also handles moves and zone changes and lets them cross portals found on the
 * portal-carrying corpuses of their zone. SetLocation records a move, and UpdateWhenMoved runs the
 * crossing test only after one, then clears the flag.
 */
#include "hms/HmsPoc.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsPortal.h"
#include "hms/HmsZone.h"

MW_REGISTER_CLASS(CHmsPoc, CHmsZoneElem)

struct CHmsPoc::SMwMembers
{
    static inline CMwMemberInfoAction SwitchOnAction = MwMemberAction(
        Member_SwitchOn, "SwitchOn", MW_ACTION(CHmsPoc, SwitchOn), "Switch On", MwAccess_Write);
    static inline CMwMemberInfoAction SwitchOffAction = MwMemberAction(
        Member_SwitchOff, "SwitchOff", MW_ACTION(CHmsPoc, SwitchOff), "Switch Off", MwAccess_Write);
    static inline CMwMemberInfo* Table[] = {&SwitchOnAction, &SwitchOffAction};
};
MW_REGISTER_MEMBERS(CHmsPoc, CHmsPoc::SMwMembers::Table)

CHmsPoc::CHmsPoc() : m_Command(new CMwCmdFastCall(this, &CHmsPoc::Update)) {}

// The command is uninstalled before it is released so the buffer no longer calls into a destroyed
// object.
CHmsPoc::~CHmsPoc()
{
    if (m_Command->IsInstalled())
        m_Command->Uninstall();
    m_Command.Reset();
}

void CHmsPoc::SetLocation(const GmIso4& location)
{
    SetOwnLocation(location);
    m_Moved = 1;
}

void CHmsPoc::SetZoneAndLocation(CHmsZone* zone, const GmIso4& location)
{
    SetZone(zone);
    SetOwnLocation(location);
    m_LastPortal = nullptr;
}

void CHmsPoc::Update() {}

void CHmsPoc::SwitchOn()
{
    // The point-object scheme is chosen only when no buffer is set yet, so a scheme set earlier is
    // kept.
    if (!m_Command->GetBuffer())
        m_Command->SetScheme(EMwScheme_PointObjects);
    m_Command->Install();
    m_SwitchedOn = 1;
}

void CHmsPoc::SwitchOff()
{
    m_Command->Uninstall();
    m_SwitchedOn = 0;
    m_LastPortal = nullptr;
}

void CHmsPoc::ForEachPortalOf(CHmsZone* zone, const std::function<void(CHmsPortal*)>& visit)
{
    if (!zone)
        return;
    CFastBucketBuffer<CHmsCorpus*>& buckets = zone->GetCorpusBuckets();
    // Portals are read only from items of corpuses in the portal-carrier bucket; a corpus without
    // an item adds none.
    const u32 bucket = EHmsCorpusCategory_PortalCarrier;
    // The visit may move this object, never the zone's corpuses.
    for (u32 i = 0; i < buckets.GetBucketSize(bucket); ++i)
    {
        const CHmsItem* item = buckets.GetElement(bucket, i)->GetItem();
        for (u32 p = 0; item && p < item->GetPortalCount(); ++p)
            visit(item->GetPortal(p));
    }
}

void CHmsPoc::UpdatePortalCrossing()
{
    CHmsZone* zone = GetZone();
    if (!zone)
        return;
    ForEachPortalOf(zone,
                    [&](CHmsPortal* portal)
                    {
                        CHmsZone* far = portal->GetLinkedZone();
                        // Portals that lead nowhere or back into the same zone are skipped, as is
                        // any portal the position has not crossed.
                        if (!far || far == zone || !portal->IsCrossedBy(GetOwnLocation().m_Trans))
                            return;
                        GmIso4 location = GetOwnLocation();
                        portal->TransferLocationInPlace(location);
                        SetZoneAndLocation(far, location);
                        OnPortalCrossed(portal);
                        m_Crossed = 1;
                        // This is set after SetZoneAndLocation because that call clears it.
                        m_LastPortal = portal;
                    });
}

void CHmsPoc::OnPortalCrossed(CHmsPortal*) {}

void CHmsPoc::UpdateWhenMoved()
{
    if (!m_Moved)
        return;
    UpdatePortalCrossing();
    m_Moved = 0;
}
