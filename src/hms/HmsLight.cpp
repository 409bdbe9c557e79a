/*
 * Keeps a light linked into every zone it lights, through one corpus light per zone that carries
 * the light's location as seen from that zone. SetZoneAndLocation drops every link, then links the
 * home zone and, for directional, ball, frustum and spot kinds, each zone directly behind one of
 * its portals. SetLocation and SetLocationInZone shift every corpus light by one common change and
 * set m_Moved, so the next UpdateWhenMoved runs UpdatePortalCrossing. Update rebuilds all links
 * when the zone's structure has changed since the light's last stored tick.
 */
#include "hms/HmsLight.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/param/MwMemberPath.h"
#include "hms/HmsCorpusLight.h"
#include "hms/HmsPortal.h"
#include "hms/HmsZone.h"
#include "light/GxLightBall.h"
#include "plug/image/PlugBitmap.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CHmsLight, CHmsPocEmitter)

namespace
{
// ReadSetByNod adds MwAccess_VirtualSet, so reflected writes to the two reference members go
// through VirtualSet and are stored with MwStoreRef.
constexpr u32 Plain = MwAccess_Read | MwAccess_Write;
constexpr u32 ReadSetByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;

// a * b (b applied first).
GmIso4 Compose(const GmIso4& a, const GmIso4& b)
{
    GmIso4 out;
    out.SetProduct(b, a);
    return out;
}

// Types that reach one portal deep when placed.
bool LinksThroughPortals(u32 type)
{
    return type == GxLight::Kind_Directional || type == GxLight::Kind_Ball ||
           type == GxLight::Kind_Frustrum || type == GxLight::Kind_Spot;
}

// Types that have a radius (ball and its kinds).
bool HasRadius(u32 type)
{
    return type == GxLight::Kind_Ball || type == GxLight::Kind_Frustrum || type == GxLight::Kind_Spot;
}
} // namespace

struct CHmsLight::SMwMembers
{
    using C = CHmsLight;
    static inline CMwMemberInfo UpdateType = MwMemberValue(EMwType_Natural, Member_UpdateType, "UpdateType",
                                                           MW_FIELD(C, m_UpdateType), "Update Type", Plain);
    static inline CMwMemberInfoClass MainGxLight =
        MwMemberClass(Member_MainGxLight, "MainGxLight", MW_FIELD(C, m_GxLight), "GxLight", ReadSetByNod,
                      MwToolFlags_Default, &GxLight::s_MwClassInfo);
    static inline CMwMemberInfoClass ProjectorBitmap =
        MwMemberClass(Member_ProjectorBitmap, "ProjectorBitmap", MW_FIELD(C, m_ProjectorBitmap),
                      "ProjectorBitmap", ReadSetByNod, MwToolFlags_Default, &CPlugBitmap::s_MwClassInfo);
    static inline CMwMemberInfoContainer CorpusLights =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_CorpusLights,
                          "CorpusLights", MW_FIELD(C, m_CorpusLights), "CorpusLight List", MwAccess_Read,
                          MwToolFlags_Default, MwAccess_Read, "CorpusLight", &CHmsCorpusLight::s_MwClassInfo);
    static inline CMwMemberInfo* Table[] = {&UpdateType, &MainGxLight, &ProjectorBitmap, &CorpusLights};
};
MW_REGISTER_MEMBERS(CHmsLight, CHmsLight::SMwMembers::Table)

CHmsLight::CHmsLight() = default;

// Corpus lights leave their zones first; the two counted references are then released through
// MwStoreRef, the same path their setters use.
CHmsLight::~CHmsLight()
{
    RemoveAllCorpusLights();
    MwStoreRef(m_GxLight, nullptr);
    MwStoreRef(m_ProjectorBitmap, nullptr);
}

// Chunk ClassId holds the update type and the description; chunk ClassId + 1 adds the projector
// bitmap, but only for a frustum light with a description. On read, the description is installed
// before GetLightType is asked, so a just-loaded frustum description brings its bitmap along and a
// spot description does not.
u32 CHmsLight::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId && chunkId != ClassId + 1)
        return CHmsPocEmitter::ArchiveChunk(ar, chunkId);
    ar.ArchiveNat32(&m_UpdateType);
    CMwNod* light = m_GxLight;
    CSystemNodArchive::ArchiveNodRefOfClass(ar, light, GxLight::ClassId);
    if (!ar.IsWriting())
        SetGxLight(static_cast<GxLight*>(light));
    if (chunkId == ClassId + 1 && GetLightType() == GxLight::Kind_Frustrum && m_GxLight)
    {
        CMwNod* bitmap = m_ProjectorBitmap;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, bitmap, CPlugBitmap::ClassId);
        if (!ar.IsWriting())
            SetProjectorBitmap(static_cast<CPlugBitmap*>(bitmap));
    }
    return 0;
}

u32 CHmsLight::VirtualSet(CMwMemberPath* path, const void* value)
{
    // A null path or a member without info gives id 0, which the base class handles.
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    const u32 id = member ? member->m_MemberId : 0;
    if (id != Member_MainGxLight && id != Member_ProjectorBitmap)
        return CHmsPocEmitter::VirtualSet(path, value);
    CMwNod* held = id == Member_MainGxLight ? static_cast<CMwNod*>(m_GxLight) : m_ProjectorBitmap;
    // After this member is popped, a cursor at or above 0 means the path goes deeper, into the
    // held object, so the set is forwarded there; with nothing held it fails with
    // MwParam_NullOrRange.
    path->Pop(nullptr);
    if (path->GetCursor() >= 0)
        return held ? held->ParamSet(path, value) : MwParam_NullOrRange;
    // Here the value is the new object itself: null clears the slot, and an object of the wrong
    // class gives MwParam_NotFound and leaves the slot unchanged.
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    const u32 expected = id == Member_MainGxLight ? GxLight::ClassId : CPlugBitmap::ClassId;
    if (nod && !nod->IsKindOf(expected))
        return MwParam_NotFound;
    if (id == Member_MainGxLight)
        SetGxLight(static_cast<GxLight*>(nod));
    else
        SetProjectorBitmap(static_cast<CPlugBitmap*>(nod));
    return MwParam_Ok;
}

void CHmsLight::SetGxLight(GxLight* light)
{
    MwStoreRef(m_GxLight, light);
}

void CHmsLight::SetProjectorBitmap(CPlugBitmap* bitmap)
{
    MwStoreRef(m_ProjectorBitmap, bitmap);
}

u32 CHmsLight::GetLightType() const
{
    return m_GxLight ? m_GxLight->GetLightType() : static_cast<u32>(GxLight::Kind_Plain);
}

void CHmsLight::AddCorpusLight(CHmsCorpusLight* corpusLight)
{
    m_CorpusLights.Add(corpusLight);
}

void CHmsLight::RemoveCorpusLightFromList(CHmsCorpusLight* corpusLight)
{
    // Only the first match is removed, and an absent pointer changes nothing. Order is not kept:
    // removing a from [a, b, c] gives [c, b].
    for (u32 i = 0; i < m_CorpusLights.GetCount(); ++i)
    {
        if (m_CorpusLights[i] != corpusLight)
            continue;
        m_CorpusLights[i] = m_CorpusLights[m_CorpusLights.GetCount() - 1];
        m_CorpusLights.RemoveLast();
        return;
    }
}

CHmsCorpusLight* CHmsLight::FindCorpusLight(const CHmsZone* zone) const
{
    for (CHmsCorpusLight* corpusLight : m_CorpusLights)
        if (corpusLight->GetZone() == zone)
            return corpusLight;
    return nullptr;
}

// The zone owns each corpus light, so one with a zone is handed to that zone to remove; one
// without a zone is deleted here.
void CHmsLight::RemoveAllCorpusLights()
{
    // The list is taken first: removal never reaches back into it.
    CFastBuffer<CHmsCorpusLight*> corpusLights = m_CorpusLights;
    m_CorpusLights.Clear();
    for (CHmsCorpusLight* corpusLight : corpusLights)
    {
        if (CHmsZone* zone = corpusLight->GetZone())
            zone->RemoveCorpusLight(corpusLight);
        else
            delete corpusLight;
    }
}

void CHmsLight::SetLocation(const GmIso4& location)
{
    MoveCorpusLights(FindCorpusLight(GetZone()), location);
    SetOwnLocation(location);
    m_Moved = 1;
}

void CHmsLight::SetLocationInZone(const GmIso4& location, CHmsZone* zone)
{
    CHmsCorpusLight* moved = FindCorpusLight(zone);
    if (!moved)
        return;
    MoveCorpusLights(moved, location);
    // The own location is then read back from the corpus light of the light's own zone so the two
    // stay in step; without such a corpus light it stays unchanged.
    SetOwnLocation(GetLocationInZone(GetZone()));
    m_Moved = 1;
}

void CHmsLight::MoveCorpusLights(CHmsCorpusLight* moved, const GmIso4& location)
{
    if (!moved)
        return;
    // D := D * C_old^-1 * new keeps every other placement relative to C.
    GmIso4 inverse;
    // With translations only, C_old at x = 2, the new location at x = 5 and D at x = 10: the
    // change is a shift of 3, and D moves to x = 13, still 8 beyond C.
    inverse.SetInverse(moved->GetOwnLocation());
    const GmIso4 change = Compose(inverse, location);
    for (CHmsCorpusLight* other : m_CorpusLights)
    {
        if (other == moved)
            continue;
        GmIso4 placed = Compose(other->GetOwnLocation(), change);
        placed.m_Rot.Orthonormalize();
        other->SetOwnLocation(placed);
    }
    moved->SetOwnLocation(location);
}

const GmIso4& CHmsLight::GetLocationInZone(CHmsZone* zone) const
{
    const CHmsCorpusLight* corpusLight = FindCorpusLight(zone);
    return corpusLight ? corpusLight->GetOwnLocation() : GetOwnLocation();
}

void CHmsLight::SetZoneAndLocation(CHmsZone* zone, const GmIso4& location)
{
    const GmIso4 placed = location; // may be a corpus light's, deleted below
    RemoveAllCorpusLights();
    CHmsPoc::SetZoneAndLocation(zone, placed);
    if (!zone)
        return;
    zone->AddLight(this, placed);
    if (LinksThroughPortals(GetLightType()))
        LinkThroughPortals(zone, placed);
}

void CHmsLight::LinkThroughPortals(CHmsZone* zone, const GmIso4& location)
{
    // Only this zone's portals are followed, so the reach is one portal deep; each linked far zone
    // gets the location carried through its portal.
    ForEachPortalOf(zone,
                    [&](CHmsPortal* portal)
                    {
                        CHmsZone* far = portal->GetLinkedZone();
                        if (!far)
                            return;
                        GmIso4 carried = location;
                        portal->TransferLocationInPlace(carried);
                        far->AddLight(this, carried);
                    });
}

void CHmsLight::Update()
{
    CHmsZone* zone = GetZone();
    if (!zone)
        return;
    // The test is made before the new tick is stored. A zone tick of 7 against a stored tick of 7
    // rebuilds every link; a stored tick of 0 makes the first Update always rebuild.
    const bool rebuild = zone->GetStructureTick() >= m_UpdateTick;
    StoreSchedulerTick(&m_UpdateTick);
    if (rebuild)
        SetZoneAndLocation(zone, GetLocationInZone(zone));
    UpdateWhenMoved();
}

void CHmsLight::SwitchOn()
{
    CHmsPocEmitter::SwitchOn();
    // Without a description, only the base switch state changes.
    if (m_GxLight)
        m_GxLight->m_Flags |= GxLight::Flag_DoLighting;
}

void CHmsLight::SwitchOff()
{
    CHmsPocEmitter::SwitchOff();
    if (m_GxLight)
        m_GxLight->m_Flags &= ~static_cast<u32>(GxLight::Flag_DoLighting);
}

void CHmsLight::UpdatePortalCrossing()
{
    const u32 type = GetLightType();
    if (!m_GxLight || type == GxLight::Kind_Plain || type == GxLight::Kind_Directional)
        return;
    // Every corpus light is marked stale first; the pass below unmarks only those of far zones
    // still within reach.
    for (CHmsCorpusLight* corpusLight : m_CorpusLights)
        corpusLight->SetStaleMark(1);
    CHmsZone* zone = GetZone();
    if (!zone)
        return;
    ForEachPortalOf(zone,
                    [&](CHmsPortal* portal)
                    {
                        CHmsZone* far = portal->GetLinkedZone();
                        if (!far)
                            return;
                        GmIso4 carried = GetOwnLocation();
                        portal->TransferLocationInPlace(carried);
                        const GmVec3 position = GetOwnLocation().m_Trans;
                        // On a crossing, the light is relinked into the far zone. m_LastPortal is
                        // set after SetZoneAndLocation because the base version of that call
                        // clears it.
                        if (far != zone && portal->IsCrossedBy(position))
                        {
                            SetZoneAndLocation(far, carried);
                            OnPortalCrossed(portal);
                            m_LastPortal = portal;
                            m_Crossed = 1;
                            return;
                        }
                        // A light that has already crossed a portal, or a kind without a radius,
                        // does not reach behind portals by distance.
                        if (m_Crossed || !HasRadius(type))
                            return;
                        // Radius 5 at (0,0,0) with the opening at (3,4,0) gives distance 5, which
                        // is not more than the radius, so the far zone is lit.
                        const f32 distance = (position - portal->GetOpeningInZone().m_Trans).GetLength();
                        if (static_cast<const GxLightBall*>(m_GxLight)->m_Radius < distance)
                            return;
                        if (CHmsCorpusLight* linked = FindCorpusLight(far))
                            linked->SetStaleMark(0);
                        else
                            far->AddLight(this, carried);
                    });
}
