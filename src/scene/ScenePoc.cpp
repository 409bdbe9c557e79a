#include "scene/ScenePoc.h"

#include "scene/SceneSector.h"

MW_REGISTER_ABSTRACT(CScenePoc, CSceneObject)

CScenePoc::CScenePoc()
{
    m_Location.SetIdentity();
}

CScenePoc::~CScenePoc() = default;

void CScenePoc::SetLocation(const GmIso4& location, CSceneSector* sector)
{
    if (!sector || sector == m_Sector)
        m_Location = location;
}

void CScenePoc::MoveToSector(CSceneSector* sector, const GmIso4& location)
{
    if (sector)
        sector->AddObject(this, location);
}

void CScenePoc::ClearSector(CSceneSector* sector)
{
    if (sector == m_Sector)
        m_Sector = nullptr;
}

const GmIso4* CScenePoc::GetLocation(CSceneSector* sector)
{
    return !sector || sector == m_Sector ? &m_Location : nullptr;
}
