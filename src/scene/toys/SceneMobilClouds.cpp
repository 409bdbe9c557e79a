/*
 * Drives the cloud generators in this mobil's tree from two installed commands: a shading pass on
 * the Update scheme and a lighting pass on the SlowLogic scheme. Both walk the visible tree,
 * building each node's world placement and its placement relative to the last camera that rendered
 * the mobil. Each node with a CPlugTreeGenClouds generator then gets either the scene colours
 * (BuildSprites) or the light position in its own frame (UpdateLighting). The camera is learnt in
 * OnCameraRender and held as a dependency, and a camera change makes the next lighting pass use
 * the RelightAll budget.
 */
#include "scene/toys/SceneMobilClouds.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "hms/HmsCamera.h"
#include "light/GxLight.h"
#include "plug/solid/PlugTreeGenClouds.h"
#include "plug/tree/PlugTree.h"
#include "scene/Scene3d.h"
#include "scene/SceneLight.h"
#include "scene/SceneSector.h"

MW_REGISTER_CLASS(CSceneMobilClouds, CSceneMobil)

namespace
{
// R^T v.
GmVec3 TransposedTimes(const GmMat3& r, const GmVec3& v)
{
    // Each component is one column of r dotted with v. For a rotation the transpose is the
    // inverse, so this takes a world-space offset into the rotation's local frame.
    return {r.GetColumn(0).Dot(v), r.GetColumn(1).Dot(v), r.GetColumn(2).Dot(v)};
}

// Answers null when the index is past the light list, the slot is empty or the node is no
// CSceneLight, so callers can probe indices 0 and 1 without further checks.
const CSceneLight* LightAt(const CScene3d& scene, u32 index)
{
    const auto& lights = scene.GetLights();
    if (index >= lights.GetCount() || !lights[index] || !lights[index]->IsKindOf(CSceneLight::ClassId))
        return nullptr;
    return static_cast<const CSceneLight*>(lights[index]);
}
} // namespace

CSceneMobilClouds::CSceneMobilClouds()
{
    // Both commands call back into this mobil, which is why the destructor uninstalls them before
    // dropping them.
    m_ShadingCommand = new CMwCmdFastCall(this, &CSceneMobilClouds::UpdateShading);
    m_ShadingCommand->SetScheme(EMwScheme_Update);
    m_ShadingCommand->Install();
    m_LightingCommand = new CMwCmdFastCall(this, &CSceneMobilClouds::UpdateLighting);
    m_LightingCommand->SetScheme(EMwScheme_SlowLogic);
    m_LightingCommand->Install();
    // Asks for OnCameraRender, the only place m_Camera is set. Until a camera renders the mobil,
    // both passes return early.
    EnableCameraCallback();
}

CSceneMobilClouds::~CSceneMobilClouds()
{
    // Each command is uninstalled first so it cannot run again on a mobil being destroyed, and
    // only then is its reference dropped.
    for (CMwNodRef<CMwCmdFastCall>* command : {&m_ShadingCommand, &m_LightingCommand})
    {
        if (*command)
            (*command)->Uninstall();
        command->Reset();
    }
    // Takes this mobil off the current camera's dependants, so the camera stops notifying it.
    ForgetCamera();
}

void CSceneMobilClouds::ForgetCamera()
{
    if (m_Camera)
        m_Camera->DependantRemoveIfPresent(this);
    m_Camera = nullptr;
}

void CSceneMobilClouds::OnDependencyDestroyed(CMwNod* nod)
{
    // The camera is being destroyed, so only the pointer is cleared and no removal call is made on
    // it.
    if (nod && nod == m_Camera)
    {
        m_Camera = nullptr; // its dependants' list is going with it
        return;
    }
    CSceneMobil::OnDependencyDestroyed(nod);
}

void CSceneMobilClouds::OnDependencyReleased(CMwNod* nod)
{
    if (nod && nod == m_Camera)
    {
        // Cleared before the call below, which may delete the camera, so m_Camera never points at
        // a deleted camera.
        m_Camera = nullptr;
        nod->DependantRemoveAndCollect(this); // deletes the camera when nothing else holds it
        return;
    }
    CSceneMobil::OnDependencyReleased(nod);
}

void CSceneMobilClouds::OnCameraRender(CHmsCamera* camera, bool* visible)
{
    if (!camera)
        return;
    // On a new camera the old one is let go, the new one holds this mobil as a dependant, and
    // m_CameraChanged asks the next lighting pass for a full relight.
    if (camera != m_Camera)
    {
        m_CameraChanged = true;
        ForgetCamera();
        m_Camera = camera;
        camera->DependantAdd(this);
    }
    // Always reports visible, so this callback never culls the clouds.
    if (visible)
        *visible = true;
}

// Light 0 gives the ambient colour. Light 1 gives the light position and diffuse colour, but only
// when it is a point or ball light with a location in this sector. Any missing piece leaves the
// remaining fields at SLightSetup's defaults.
CSceneMobilClouds::SLightSetup CSceneMobilClouds::GetLightSetup() const
{
    SLightSetup setup;
    CSceneSector* sector = GetSector();
    CScene* scene = sector ? sector->GetScene() : nullptr;
    if (!scene || !scene->IsKindOf(CScene3d::ClassId))
        return setup;
    const CScene3d& scene3d = *static_cast<const CScene3d*>(scene);
    if (scene3d.GetLights().GetCount() == 0)
        return setup;
    if (const CSceneLight* first = LightAt(scene3d, 0))
        if (const GxLight* description = first->GetGxLight())
            setup.m_Ambient = description->m_Color;
    const CSceneLight* second = LightAt(scene3d, 1);
    const GxLight* description = second ? second->GetGxLight() : nullptr;
    if (!description)
        return setup;
    const u32 kind = description->GetLightType();
    if (kind != GxLight::Kind_Point && kind != GxLight::Kind_Ball)
        return setup;
    // GetLocation is not const: the light is only read.
    const GmIso4* location = const_cast<CSceneLight*>(second)->GetLocation(sector);
    if (!location)
        return setup;
    setup.m_LightPosition = location->m_Trans;
    setup.m_Diffuse = description->m_Color;
    return setup;
}

void CSceneMobilClouds::UpdateShading()
{
    Walk(false);
}

void CSceneMobilClouds::UpdateLighting()
{
    // Only this pass clears m_CameraChanged, and only after its walk has used it to pick
    // RelightAll.
    if (!m_Camera || !GetSector())
        return;
    Walk(true);
    m_CameraChanged = false;
}

void CSceneMobilClouds::Walk(bool relight)
{
    // Outside any sector there is no scene to light from, nor a place.
    CSceneSector* sector = GetSector();
    if (!m_Camera || !sector)
        return;
    CPlugTree* root = GetTree();
    const GmIso4* location = GetLocation(sector);
    if (!root || !location)
        return;
    const SLightSetup lights = GetLightSetup();
    // Only the relight branch reads the budget: RelightAll after a camera change, RelightSome
    // otherwise.
    WalkNode(root, *location, lights, relight, m_CameraChanged ? RelightAll : RelightSome);
}

void CSceneMobilClouds::WalkNode(CPlugTree* node, const GmIso4& parent, const SLightSetup& lights,
                                 bool relight, u32 budget)
{
    // w is the node's world placement: its own location applied to the parent's when it uses one,
    // else the parent's unchanged.
    GmIso4 w = parent;
    if (node->UsesLocation())
        w.SetProduct(node->GetLocation(), parent);
    GmIso4 c;
    // c places the node relative to the camera, built from the world placement and the camera's
    // inverse location.
    c.SetProduct(w, m_Camera->GetInverseLocation());
    if (relight)
        RelightNode(node, c, TransposedTimes(w.m_Rot, lights.m_LightPosition - w.m_Trans), budget);
    else
        ShadeNode(node, c, lights.m_Diffuse, lights.m_Ambient);
    // A hidden or null child is skipped together with its whole subtree.
    for (u32 i = 0; i < node->GetChildCount(); ++i)
    {
        CPlugTree* child = node->GetChild(i);
        if (child && child->IsVisible())
            WalkNode(child, w, lights, relight, budget);
    }
}

void CSceneMobilClouds::ShadeNode(CPlugTree* node, const GmIso4& c, const GmVec3& diffuse,
                                  const GmVec3& ambient)
{
    // A node without a cloud generator is passed over, but its children are still walked.
    CPlugTreeGenerator* generator = node->GetGenerator();
    if (generator && generator->IsKindOf(CPlugTreeGenClouds::ClassId))
        static_cast<CPlugTreeGenClouds*>(generator)->BuildSprites(node, c, diffuse, ambient);
}

void CSceneMobilClouds::RelightNode(CPlugTree* node, const GmIso4& c, const GmVec3& light, u32 budget)
{
    CPlugTreeGenerator* generator = node->GetGenerator();
    if (generator && generator->IsKindOf(CPlugTreeGenClouds::ClassId))
        static_cast<CPlugTreeGenClouds*>(generator)->UpdateLighting(node, c, light, budget);
}
