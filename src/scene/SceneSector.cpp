#include "scene/SceneSector.h"

#include "hms/HmsZone.h"
#include "scene/Scene.h"
#include "scene/SceneMobil.h"

MW_REGISTER_CLASS(CSceneSector, CMwNod)

CSceneSector::CSceneSector() = default;

CSceneSector::~CSceneSector()
{
    if (m_Zone)
        m_Zone->SetOwner(nullptr);
}

void CSceneSector::SetZone(CHmsZone* zone)
{
    if (m_Zone)
        m_Zone->SetOwner(nullptr);
    m_Zone = zone;
    if (zone)
        zone->SetOwner(this);
}

void CSceneSector::AddObject(CSceneObject* object, const GmIso4& location)
{
    if (!object)
        return;
    CMwNodRef<CSceneObject> keep(object);
    if (object->GetScene() && object->GetScene() != m_Scene)
        object->Detach();
    if (m_Scene)
        m_Scene->AddObject(object);
    object->PlaceInSector(this, location);
}

void CSceneSector::AddMobil(CSceneMobil* mobil, const GmIso4& location)
{
    AddObject(mobil, location);
}

void CSceneSector::RemoveObject(CSceneObject* object)
{
    if (object && object->GetSector() == this)
        object->Detach();
}

void CSceneSector::RemoveMobil(CSceneMobil* mobil)
{
    RemoveObject(mobil);
}
