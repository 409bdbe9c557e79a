#include "scene/ScenePocLinkWatcher.h"

#include "geometry/GmMat3.h"
#include "scene/SceneObject.h"

MW_REGISTER_CLASS(CScenePocLinkWatcher, CScenePocLink)

void CScenePocLinkWatcher::Update()
{
    if (m_UseChaseMode)
    {
        CScenePocLink::Update();
        return;
    }
    if (!BeginUpdate())
        return;
    GmIso4 location;
    GmVec3 velocity;
    ComputeMobilLocation(location, velocity);
    if (!m_Object)
        return;
    location.PostMultiply(m_RelativeLocation);
    const GmVec3 forward = location.m_Rot.GetColumn(2);
    location.m_Rot.SetFromDirUp(forward, GmVec3{0.f, 1.f, 0.f});
    ApplyLocation(location);
    m_Object->SetVelocity(velocity);
    m_Dirty = 0;
}
