// CScene3d: a 3D scene. Least form, kept until the scenes' own work completes
// it in place: its sectors (counted; the first is the one the game uses),
// each made over a new zone, and the location its cameras start at.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "geometry/GmIso4.h"
#include "scene/Scene.h"

class CScene3d : public CScene
{
    MW_DECLARE_CLASS(CScene3d, 0x0A003000)
public:
    CScene3d();
    ~CScene3d() override;

    // A new sector over a new zone, added to the scene.
    CSceneSector* AddNewSector();
    u32 GetSectorCount() const { return m_Sectors.GetCount(); }
    CSceneSector* GetSector(u32 index) const;

    GmIso4 m_CameraLocation; // identity at construction

private:
    CFastBuffer<CMwNodRef<CSceneSector>> m_Sectors;
};
