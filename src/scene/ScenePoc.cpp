#include "scene/ScenePoc.h"

#include "scene/SceneSector.h"

MW_REGISTER_ABSTRACT(CScenePoc, CSceneObject)

CScenePoc::CScenePoc()
{
    m_Location.SetIdentity();
}

CScenePoc::~CScenePoc() = default;

void CScenePoc::PlaceInSector(CSceneSector* sector, const GmIso4& location)
{
    CSceneObject::PlaceInSector(sector, location);
    m_Location = location;
}

void CScenePoc::MoveToSector(CSceneSector* sector, const GmIso4& location)
{
    if (sector)
        sector->AddObject(this, location);
}
