#include "scene/SceneMobil.h"

#include "foundation/base/ClassicArchive.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsZone.h"
#include "plug/visual/PlugVisual.h"
#include "scene/SceneSector.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CSceneMobil, CSceneObject)

CSceneMobil::CSceneMobil() : m_Item(new CHmsItem)
{
    m_Item->SetOwner(this);
}

CSceneMobil::~CSceneMobil()
{
    m_Item->SetOwner(nullptr);
}

void CSceneMobil::PlaceInSector(CSceneSector* sector, const GmIso4& location)
{
    m_Item->DetachFromZones();
    if (CHmsZone* zone = sector ? sector->GetZone() : nullptr)
        zone->AddItem(m_Item.Get(), location);
    m_Sector = sector;
}

void CSceneMobil::LeaveSector()
{
    m_Item->DetachFromZones();
    m_Sector = nullptr;
}

CSceneSector* CSceneMobil::GetSector() const
{
    CHmsZone* zone = m_Item->GetCorpusZone(0);
    CMwNod* owner = zone ? zone->GetOwner() : nullptr;
    return owner && owner->IsKindOf(CSceneSector::ClassId) ? static_cast<CSceneSector*>(owner) : nullptr;
}

GmIso4 CSceneMobil::GetLocation(CSceneSector* sector) const
{
    const CHmsCorpus* corpus = sector ? m_Item->FindCorpus(sector->GetZone()) : m_Item->GetCorpus(0);
    if (corpus)
        return corpus->GetLocation();
    GmIso4 identity;
    identity.SetIdentity();
    return identity;
}

void CSceneMobil::SetLocation(const GmIso4& location, CSceneSector* sector)
{
    // The other corpuses keep their placement relative to this one.
    const CHmsZone* zone = sector ? sector->GetZone() : m_Item->GetCorpusZone(0);
    m_Item->SetLocationInZone(location, zone);
}

CMwNod* CSceneMobil::AddVisual(CPlugVisual* visual)
{
    if (visual)
        m_Visuals.Add(CMwNodRef<CPlugVisual>(visual));
    return nullptr;
}

void CSceneMobil::ArchiveInstance(CSceneMobil*& mobil, CClassicArchive& ar)
{
    CMwNod* nod = mobil;
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, ClassId);
    mobil = static_cast<CSceneMobil*>(nod);
}

void CSceneMobil::WriteState(CClassicBuffer& stream, bool)
{
    m_Item->WriteDynaState(stream, false);
}

void CSceneMobil::ReadState(CClassicBuffer& stream, u32 slot, u32 time)
{
    m_Item->ReadDynaState(stream, slot, time);
}

void CSceneMobil::ReadStateNow(CClassicBuffer&) {}

void CSceneMobil::OnZombieChanged() {}

void CSceneMobil::SetZombie(bool zombie)
{
    m_Item->SetIsZombie(zombie);
    OnZombieChanged();
}

bool CSceneMobil::IsZombie() const
{
    return m_Item->GetIsZombie();
}

void CSceneMobil::OnMouseEnter(CScenePickEvent*) {}
void CSceneMobil::OnMouseOver(CScenePickEvent*, CScenePickEvent*) {}
void CSceneMobil::OnMouseLeave(CScenePickEvent*) {}
void CSceneMobil::OnSelect(CScenePickEvent*) {}
void CSceneMobil::OnUnselect(CScenePickEvent*) {}
void CSceneMobil::OnPress(CScenePickEvent*) {}
void CSceneMobil::OnDrag(CScenePickEvent*) {}
void CSceneMobil::OnRelease(CScenePickEvent*) {}
void CSceneMobil::OnRightDown() {}
void CSceneMobil::OnMiddleDown() {}
