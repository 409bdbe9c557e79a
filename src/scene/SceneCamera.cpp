#include "scene/SceneCamera.h"

#include "hms/HmsCamera.h"
#include "scene/SceneMobil.h"
#include "scene/SceneObjectLink.h"
#include "scene/SceneSector.h"

MW_REGISTER_CLASS(CSceneCamera, CScenePoc)

CSceneCamera::CSceneCamera()
{
    SetHmsPoc(new CHmsCamera);
}

CSceneCamera::~CSceneCamera() = default;

void CSceneCamera::Setup(CScene* scene, CSystemWindow* window, f32 fovDegrees, bool withListener)
{
    m_SetupScene = scene;
    m_Window = window;
    m_FovDegrees = fovDegrees;
    m_HasListener = withListener;
}

void CSceneCamera::MoveToLinkedMobil(CSceneSector* sector)
{
    GmIso4 location;
    location.SetIdentity();
    CSceneObject* linked = GetHoldingLinkCount() > 0 ? GetHoldingLink(0)->GetMobil() : nullptr;
    const GmIso4* at =
        linked && linked->IsKindOf(CSceneMobil::ClassId) ? linked->GetLocation(sector) : nullptr;
    if (at)
        location = *at;
    MoveToSector(sector, location);
}
