#include "scene/Scene2d.h"

#include "hms/HmsZoneOverlay.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"

MW_REGISTER_CLASS(CScene2d, CScene)

CScene2d::CScene2d() = default;

CScene2d::~CScene2d()
{
    // The sector, let go after this, no longer tells the scene; the scene's
    // own part then lets the mobils go.
    if (m_Sector)
        m_Sector->SetScene(nullptr);
}

CSceneSector* CScene2d::CreateSector(f32 x0, f32 y0, f32 x1, f32 y1)
{
    if (m_Sector)
        return m_Sector.Get();
    CHmsZoneOverlay* zone = new CHmsZoneOverlay;
    zone->SetRect(x0, y0, x1, y1);
    m_Sector = new CSceneSector;
    m_Sector->SetZone(zone);
    m_Sector->SetScene(this);
    return m_Sector.Get();
}

CHmsZoneOverlay* CScene2d::GetOverlayZone() const
{
    return m_Sector ? static_cast<CHmsZoneOverlay*>(m_Sector->GetZone()) : nullptr;
}

void CScene2d::AddMobil(CSceneMobil* mobil, const GmIso4& location)
{
    if (m_Sector)
        m_Sector->AddMobil(mobil, location);
}

void CScene2d::DetachMobil(CSceneMobil* mobil)
{
    if (!mobil)
        return;
    CMwNodRef<CSceneMobil> held(mobil); // the scene may hold the last reference
    if (CHmsZoneOverlay* zone = GetOverlayZone())
        zone->RemoveItem(mobil->GetItem());
    RemoveMobil(mobil);
}
