/*
 * Rebuilds the rotation from the placement's forward column and world +Y after the base link
 * places it; chase-mode placements are left as the base gave them.
 */
#include "scene/ScenePocLinkWatcher.h"

#include "geometry/GmMat3.h"
#include "scene/SceneObject.h"

MW_REGISTER_CLASS(CScenePocLinkWatcher, CScenePocLink)

void CScenePocLinkWatcher::PlaceFromMobil(GmIso4& location)
{
    CScenePocLink::PlaceFromMobil(location);
    if (m_UseChaseMode)
        return;
    const GmVec3 forward = location.m_Rot.GetColumn(2);
    location.m_Rot.SetFromDirUp(forward, GmVec3{0.f, 1.f, 0.f});
}
