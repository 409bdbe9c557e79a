#include "scene/boat/SceneToySea.h"

#include "scene/boat/SceneToySeaHouleTable.h"

MW_REGISTER_CLASS(CSceneToySea, CSceneToy)

CSceneToySea::CSceneToySea() = default;
CSceneToySea::~CSceneToySea() = default;

u32 CSceneToySea::GetHeight(f32 x, f32 z, f32& height) const
{
    if (!m_HouleTable)
    {
        height = 0.0f;
        return 0;
    }
    return m_HouleTable->GetHeight(x, z, height, m_Clock);
}

void CSceneToySea::InitHouleTable(CSceneToySeaHouleTable* table)
{
    m_HouleTable = table;
}

void CSceneToySea::SetHouleTable(CSceneToySeaHouleTable* table)
{
    if (!table || !m_HouleTable)
        return;
    m_HouleTable = table;
}
