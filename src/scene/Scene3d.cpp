#include "scene/Scene3d.h"

#include "hms/HmsZone.h"
#include "scene/SceneSector.h"

MW_REGISTER_CLASS(CScene3d, CScene)

CScene3d::CScene3d()
{
    m_CameraLocation.SetIdentity();
}

CScene3d::~CScene3d()
{
    // The objects leave their zones while the sectors still hold them.
    DetachAllObjects();
    for (CMwNodRef<CSceneSector>& sector : m_Sectors)
        sector->SetScene(nullptr);
}

CSceneSector* CScene3d::AddNewSector()
{
    CSceneSector* sector = new CSceneSector;
    sector->SetZone(new CHmsZone);
    sector->SetScene(this);
    m_Sectors.Add(CMwNodRef<CSceneSector>(sector));
    return sector;
}

CSceneSector* CScene3d::GetSector(u32 index) const
{
    return index < m_Sectors.GetCount() ? m_Sectors[index].Get() : nullptr;
}
