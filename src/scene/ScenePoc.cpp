/*
 * Wraps one managed point object for the scene layer: the poc holds one reference to it, switches
 * it on and off, and places it through scene sectors. The sector is the owner of the point
 * object's zone. A location call moves the object within its zone when the sector's zone matches,
 * and otherwise moves it into the new zone. A fast-call command installed at construction runs
 * Update each frame. The on-state is written in the class chunk and applied again in OnLoaded.
 * MoveToSector and DetachFromMobils keep the poc in step with the mobils whose links carry it.
 */
#include "scene/ScenePoc.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "geometry/GmMat3.h"
#include "hms/HmsPoc.h"
#include "hms/HmsZone.h"
#include "light/GxLightAccess.h"
#include "scene/Scene.h"
#include "scene/SceneMobil.h"
#include "scene/SceneObjectLink.h"
#include "scene/SceneSector.h"

#include <utility>
#include <vector>

MW_REGISTER_ABSTRACT(CScenePoc, CSceneObject)

struct CScenePoc::SMwMembers
{
    using C = CScenePoc;
    // The point object is exposed read-only. ActiveLink has no field and is answered in
    // VirtualGet.
    static inline CMwMemberInfoClass HmsPoc =
        MwMemberClass(Member_HmsPoc, "HmsPoc", MW_FIELD(C, m_HmsPoc), "HmsPoc", MwAccess_Read,
                      MwToolFlags_Default, &CHmsPoc::s_MwClassInfo);
    static inline CMwMemberInfoClass ActiveLink = MwMemberClass(
        Member_ActiveLink, "ActiveLink", MW_NO_FIELD, "Active Link", MwAccess_Read | MwAccess_VirtualGet,
        MwToolFlags_Default, &CSceneObjectLink::s_MwClassInfo);
    static inline CMwMemberInfoAction SwitchOnAction = MwMemberAction(
        Member_SwitchOn, "SwitchOn", MW_ACTION(CScenePoc, SwitchOn), "Switch On", MwAccess_Write);
    static inline CMwMemberInfoAction SwitchOffAction = MwMemberAction(
        Member_SwitchOff, "SwitchOff", MW_ACTION(CScenePoc, SwitchOff), "Switch Off", MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&HmsPoc, &ActiveLink, &SwitchOnAction, &SwitchOffAction};
};
MW_REGISTER_MEMBERS(CScenePoc, CScenePoc::SMwMembers::Table)

namespace
{
GmIso4 Identity()
{
    GmIso4 location;
    location.SetIdentity();
    return location;
}
} // namespace

namespace
{
// Lets go of the poc's reference to its managed poc: one held by others too
// lives on; one the poc alone held is deleted outright, so that the nodes
// watching it are told it is destroyed.
void DropHmsPoc(CHmsPoc* poc)
{
    // Adopting takes over the poc's reference without adding one, so when others still count the
    // object, leaving scope releases only that reference. At a count of one, the count is zeroed
    // and the object deleted directly.
    CMwNodRef<CHmsPoc> held = CMwNodRef<CHmsPoc>::Adopt(poc);
    if (!held || held->GetRefCount() > 1)
        return;
    CHmsPoc* last = held.Detach();
    last->SetRefCount(0);
    delete last;
}
} // namespace

// Bound to this poc's Update and installed in the scene-objects scheme at once, so it runs even
// before the poc joins a scene.
CScenePoc::CScenePoc() : m_UpdateCmd(new CMwCmdFastCall(this, &CScenePoc::Update))
{
    m_UpdateCmd->SetScheme(EMwScheme_SceneObjects);
    m_UpdateCmd->Install();
}

CScenePoc::~CScenePoc()
{
    // Uninstalled first, so no update runs during teardown. The qualified SwitchOff avoids virtual
    // dispatch in the destructor, and the point object is dropped only after it has been switched
    // off.
    m_UpdateCmd->Uninstall();
    m_UpdateCmd.Reset();
    CScenePoc::SwitchOff();
    DropHmsPoc(std::exchange(m_HmsPoc, nullptr));
}

void CScenePoc::SetHmsPoc(CHmsPoc* poc)
{
    // Setting the same pointer again does nothing, so the current object is not dropped.
    if (poc == m_HmsPoc)
        return;
    // Counted: whoever made or read it may hold it too.
    CHmsPoc* old = std::exchange(m_HmsPoc, CMwNodRef<CHmsPoc>(poc).Detach());
    // The new object's reference is taken before the old one is dropped.
    DropHmsPoc(old);
}

u32 CScenePoc::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CSceneObject::ArchiveChunk(ar, chunkId);
    // On write the stored state is refreshed from the live state. On read it is only stored, and
    // OnLoaded applies it.
    if (ar.IsWriting())
        m_StoredOnState = IsOn() ? 1u : 0u;
    ar.ArchiveBool(&m_StoredOnState);
    return 0;
}

u32 CScenePoc::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    if (MwCurrentMemberId(path) == Member_ActiveLink)
        return MwAnswerNod(path, out, GetActiveLink());
    return CSceneObject::VirtualGet(path, out);
}

void CScenePoc::OnLoaded()
{
    CSceneObject::OnLoaded();
    // The base's load step runs first, then the archived state switches the point object on or
    // off.
    if (m_StoredOnState)
        SwitchOn();
    else
        SwitchOff();
}

CSceneSector* CScenePoc::GetSector() const
{
    // A missing point object, a missing zone, or a zone owner of another class each give no
    // sector.
    CHmsZone* zone = m_HmsPoc ? m_HmsPoc->GetZone() : nullptr;
    CMwNod* owner = zone ? zone->GetOwner() : nullptr;
    return owner && owner->IsKindOf(CSceneSector::ClassId) ? static_cast<CSceneSector*>(owner) : nullptr;
}

const GmIso4* CScenePoc::GetLocation(CSceneSector* sector)
{
    // With no sector given, any zone is accepted.
    if (!m_HmsPoc || (sector && sector->GetZone() != m_HmsPoc->GetZone()))
        return nullptr;
    return &m_HmsPoc->GetLocation();
}

void CScenePoc::SetLocation(const GmIso4& location, CSceneSector* sector)
{
    if (!m_HmsPoc)
        return;
    // Example: with no sector and the poc in sector A's zone, it moves within A. With sector B of
    // another zone, it is moved into B's zone at the location. With no sector and no current
    // sector, it is put into no zone.
    if (!sector)
        sector = GetSector();
    if (sector && sector->GetZone() == m_HmsPoc->GetZone())
        m_HmsPoc->SetLocation(location);
    else
        m_HmsPoc->SetZoneAndLocation(sector ? sector->GetZone() : nullptr, location);
}

void CScenePoc::SetVelocity(const GmVec3& velocity)
{
    if (m_HmsPoc)
        m_HmsPoc->SetVelocity(velocity);
}

void CScenePoc::SetSector(CSceneSector* sector)
{
    // The location is reset to the identity in the new zone.
    if (m_HmsPoc)
        m_HmsPoc->SetZoneAndLocation(sector ? sector->GetZone() : nullptr, Identity());
}

void CScenePoc::OnRemovedFromScene()
{
    // Unlike Detach, this leaves the switched-on state untouched.
    if (m_HmsPoc)
        m_HmsPoc->SetZoneAndLocation(nullptr, Identity());
    SetScene(nullptr);
}

void CScenePoc::Detach()
{
    if (m_HmsPoc)
        m_HmsPoc->SetZoneAndLocation(nullptr, Identity());
    SwitchOff();
    if (CScene* scene = GetScene())
    {
        // The scene may hold the last reference: the poc goes, if it must,
        // only once it is out.
        CMwNodRef<CScenePoc> keep(GetRefCount() ? this : nullptr);
        // Unless the poc's count is zero, the keep reference lives until this block ends, so
        // DetachObject and SetScene cannot delete the poc part way.
        scene->DetachObject(this);
        SetScene(nullptr);
    }
}

void CScenePoc::ClearActiveLink()
{
    SetActiveLink(nullptr);
}

void CScenePoc::SwitchOn()
{
    if (m_HmsPoc)
        m_HmsPoc->SwitchOn();
    // Marking the link dirty makes its next update place the object even if the mobil has not
    // moved.
    if (CSceneObjectLink* link = GetActiveLink())
        link->SetDirty();
}

void CScenePoc::SwitchOff()
{
    if (m_HmsPoc)
        m_HmsPoc->SwitchOff();
}

void CScenePoc::Update() {}

bool CScenePoc::IsOn() const
{
    // False when there is no point object.
    return m_HmsPoc && m_HmsPoc->IsSwitchedOn();
}

void CScenePoc::MoveToSector(CSceneSector* sector, const GmIso4& location)
{
    // A null sector leaves everything as it is.
    if (!sector)
        return;
    CSceneObjectLink* link = GetActiveLink();
    if (CSceneMobil* mobil = link ? link->GetMobil() : nullptr)
    {
        // Held so that detaching the mobil from its old scene cannot delete it before AddMobil.
        CMwNodRef<CSceneMobil> held(mobil);
        // The mobil is moved only when it is in another scene or another sector. An existing
        // placement is left as it is.
        if (mobil->GetScene() != sector->GetScene() || mobil->GetSector() != sector)
        {
            if (mobil->GetScene())
                mobil->Detach();
            sector->AddMobil(mobil, location);
        }
    }
    if (sector->GetScene() != GetScene())
    {
        CMwNodRef<CScenePoc> held(this);
        // Detach switches the poc off, so the earlier state is restored once it is in the new
        // scene. The link read before detaching is then set again.
        const bool wasOn = IsOn();
        Detach();
        sector->AddObject(this, Identity());
        if (wasOn)
            SwitchOn();
        SetActiveLink(link);
    }
    // Placed at the identity in the sector's zone. The link's Update then sets the real location
    // from the mobil.
    if (m_HmsPoc)
        m_HmsPoc->SetZoneAndLocation(sector->GetZone(), Identity());
    if (link)
        link->Update();
}

CSceneMobil* CScenePoc::GetActiveLinkMobil()
{
    CSceneObjectLink* link = GetActiveLink();
    return link ? link->GetMobil() : nullptr;
}

CSceneMobilMover* CScenePoc::GetMobilMover()
{
    CSceneMobil* mobil = GetActiveLinkMobil();
    return mobil ? mobil->GetMover() : nullptr;
}

void CScenePoc::DetachFromMobils(bool alsoDetachMobils)
{
    CMwNodRef<CScenePoc> keep(this); // dropping the last link may collect the poc
    std::vector<CMwNodRef<CSceneMobil>> mobils;
    // Distinct mobils are gathered, each one held, before any link is removed. Links without a
    // mobil are skipped. Example: links to mobils A, B, A give A, then B.
    for (u32 i = 0; i < GetHoldingLinkCount(); ++i)
    {
        CSceneMobil* mobil = GetHoldingLink(i)->GetMobil();
        bool known = !mobil;
        for (const CMwNodRef<CSceneMobil>& seen : mobils)
            known = known || seen.Get() == mobil;
        if (!known)
            mobils.emplace_back(mobil);
    }
    for (const CMwNodRef<CSceneMobil>& mobil : mobils)
    {
        mobil->RemoveObjectLink(this);
        if (alsoDetachMobils)
            mobil->Detach();
    }
    // Leaves the scene only if it is in one.
    if (GetScene())
        Detach();
}

void CScenePoc::SetLocationLookingAt(const GmVec3& position, const GmVec3& target, CSceneSector* sector)
{
    GmVec3 dir = target - position;
    // A near-zero direction, with the target on the position, is passed to SetFromDir
    // unnormalized.
    if (dir.GetSquaredLength() > 1e-10f)
        dir.Normalize();
    GmIso4 location;
    location.SetIdentity();
    location.m_Rot.SetFromDir(dir, false);
    location.m_Trans = position;
    SetLocation(location, sector);
}
