/*
 * Runs a scene camera: a point of contact whose managed camera draws into a window's viewport,
 * optionally with a sound listener that is moved, switched and unlinked along with it. Setup
 * creates the listener and the managed camera, places the camera in the first sector of a 3D scene
 * through a hidden carrier mobil, and registers it with the scene, which then calls
 * ApplySceneSettings. Overlays are 2D scenes the camera depends on without holding; their zones
 * are added to or removed from the viewport as the list changes and as the scenes are destroyed or
 * released. Direct moves all go through the followed mobil's mover in the camera's current sector.
 */
#include "scene/SceneCamera.h"

#include "foundation/param/MwMemberPath.h"
#include "hms/HmsCamera.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsViewport.h"
#include "hms/HmsZoneOverlay.h"
#include "light/GxLightAccess.h"
#include "scene/Scene.h"
#include "scene/Scene2d.h"
#include "scene/Scene3d.h"
#include "scene/SceneFx.h"
#include "scene/SceneListener.h"
#include "scene/SceneMobil.h"
#include "scene/SceneMobilMover.h"
#include "scene/ScenePocLinkTarget.h"
#include "scene/SceneSector.h"

MW_REGISTER_CLASS(CSceneCamera, CScenePoc)

struct CSceneCamera::SMwMembers
{
    using C = CSceneCamera;
    // Reflected as an exact array of CScene2d nodes, with add and sub access alongside the virtual
    // add and sub that VirtualAdd and VirtualSub handle.
    static inline CMwMemberInfoContainer Overlays = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_ExactArray), Member_Overlays, "Overlays",
        MW_FIELD(C, m_SceneOverlays), "Overlays",
        MwAccess_Read | MwAccess_Add | MwAccess_Sub | MwAccess_VirtualAdd | MwAccess_VirtualSub,
        MwToolFlags_Default, MwAccess_Read, "Overlay", &CScene2d::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Overlays};
};
MW_REGISTER_MEMBERS(CSceneCamera, CSceneCamera::SMwMembers::Table)

CSceneCamera::CSceneCamera()
{
    // A camera read from a file or made bare has a managed camera too; Setup
    // and CreateHmsCamera give it a new one.
    SetHmsPoc(new CHmsCamera);
}

CSceneCamera::~CSceneCamera()
{
    // ClearOverlays comes after the listener is let go, so that no listed 2D scene keeps this
    // camera as a dependant once it is destroyed.
    m_Listener.Reset();
    ClearOverlays();
}

CHmsCamera* CSceneCamera::GetHmsCamera() const
{
    CHmsPoc* poc = GetHmsPoc();
    // Null when there is no point object or it is not a managed camera.
    return poc && poc->IsKindOf(CHmsCamera::ClassId) ? static_cast<CHmsCamera*>(poc) : nullptr;
}

// ---------------------------------------------------------------------------
// Set-up and placement

void CSceneCamera::Setup(CScene* scene, CSystemWindow* window, f32 fovY, bool withListener)
{
    // The listener must exist before MoveToLinkedMobil, so that CreateDefaultLink links it to the
    // carrier and MoveToSector moves it too.
    if (withListener)
    {
        m_Listener = new CSceneListener;
        m_Listener->SetAudioPort(window);
    }
    CreateHmsCameraForWindow(window);
    m_FovDegrees = fovY;
    // Cannot be null here, because CreateHmsCameraForWindow has just set a managed camera.
    GetHmsCamera()->SetFovY(fovY);
    CScene3d* scene3d = scene && scene->IsKindOf(CScene3d::ClassId) ? static_cast<CScene3d*>(scene) : nullptr;
    // Only a 3D scene with at least one sector places the camera; in any other scene it stays
    // unplaced but is still added as a camera.
    if (scene3d && scene3d->GetSectorCount() != 0)
        MoveToLinkedMobil(scene3d->GetSector(0));
    if (scene)
        scene->AddCamera(this);
}

void CSceneCamera::CreateHmsCameraForWindow(CSystemWindow* window)
{
    CHmsCamera* camera = new CHmsCamera;
    camera->SetViewportForWindow(window);
    // Replaces whatever point object the camera had, including the one made by the constructor.
    SetHmsPoc(camera);
}

void CSceneCamera::CreateHmsCamera(CSceneSector* sector)
{
    SetHmsPoc(new CHmsCamera);
    if (!sector)
        return;
    // The scene is set before the sector adds the camera, so the camera already belongs to the
    // sector's scene when it enters.
    SetScene(sector->GetScene());
    sector->AddObject(this, GmIso4Identity);
}

void CSceneCamera::CreateDefaultLink()
{
    if (GetActiveLink())
        return;
    // Held by nothing until the camera moves into a sector, whose scene then
    // holds it.
    CSceneMobil* carrier = new CSceneMobil;
    carrier->CreateSolid();
    carrier->SetTreeVisible(false);
    // Hidden and outside every collision group, so the carrier is not drawn and does not collide
    // with anything.
    carrier->GetItem()->SetCollisionGroup(EHmsCollisionGroup_None);

    auto* target = new CScenePocLinkTarget;
    // The camera keeps the field of view it was set up with.
    target->SetCameraFov(m_FovDegrees);
    CSceneObjectLink* link = target;
    // A non-null link is used as given. At 305, a null one lets AttachObject supply a link and
    // hand it back, which is checked because it may stay null.
    carrier->AttachObject(this, link);
    link->SwitchOn();

    if (m_Listener)
    {
        CSceneObjectLink* listenerLink = nullptr;
        carrier->AttachObject(m_Listener.Get(), listenerLink);
        if (listenerLink)
            listenerLink->SwitchOn();
    }
}

void CSceneCamera::MoveToLinkedMobil(CSceneSector* sector)
{
    if (!sector)
        return;
    CreateDefaultLink();
    // Identity when there is no mobil or its item has no first corpus.
    GmIso4 location = GmIso4Identity;
    CSceneMobil* mobil = GetActiveLinkMobil();
    if (CHmsCorpus* corpus = mobil ? mobil->GetItem()->GetCorpus(0) : nullptr)
        location = corpus->GetLocation();
    MoveToSector(sector, location);
}

void CSceneCamera::MoveToSector(CSceneSector* sector, const GmIso4& location)
{
    if (!sector)
        return;
    if (!GetActiveLink())
        CreateDefaultLink();
    // The listener is moved before the camera, so both end up in the same sector at the same
    // location.
    if (m_Listener)
        m_Listener->MoveToSector(sector, location);
    CScenePoc::MoveToSector(sector, location);
}

void CSceneCamera::ApplySceneSettings()
{
    CScene* scene = GetScene();
    CHmsCamera* camera = GetHmsCamera();
    if (!camera || !scene || !scene->IsKindOf(CScene3d::ClassId))
        return;
    const CScene3d& settings = *static_cast<CScene3d*>(scene);
    const f32 farZ = settings.m_CameraFarZ;
    GmFrustum& frustum = camera->m_Frustum;
    // Perspective: only the far plane changes. Box example: centre 0 and half-size 10 give a
    // lowest z of -10; with farZ 1500 the new centre is 745 and half-size 755, so the box spans
    // -10 to 1500.
    if (!frustum.IsOrtho())
    {
        frustum.m_Far = farZ;
    }
    else
    {
        // The box's six floats: centre x, y, z, then half-size x, y, z.
        const f32 nearZ = frustum.m_Near - frustum.m_Far;
        frustum.m_Near = (nearZ + farZ) * 0.5f;
        frustum.m_Far = (farZ - nearZ) * 0.5f;
    }
    if (CHmsViewport* viewport = camera->GetViewport())
    {
        // Only red, green and blue are set; any other component of the clear colour is left as it
        // was.
        viewport->m_Clear.m_Red = settings.m_CameraClearColor.x;
        viewport->m_Clear.m_Green = settings.m_CameraClearColor.y;
        viewport->m_Clear.m_Blue = settings.m_CameraClearColor.z;
    }
    if (CSceneFx* fx = settings.GetSceneFx())
        fx->AddCamera(this);
}

// ---------------------------------------------------------------------------
// Overlays

void CSceneCamera::ShowOverlayZone(CScene2d* scene, bool show) const
{
    CHmsCamera* camera = GetHmsCamera();
    CHmsViewport* viewport = camera ? camera->GetViewport() : nullptr;
    // The scene must not be null. The list never holds null, because AddOverlay and VirtualAdd
    // reject it.
    CHmsZoneOverlay* zone = scene->GetOverlayZone();
    if (!viewport || !zone)
        return;
    if (show)
        viewport->OverlayAdd(zone);
    else
        viewport->OverlayRemove(zone);
}

u32 CSceneCamera::AddOverlay(CScene2d* scene)
{
    // A scene that is already listed returns its existing index and is not registered a second
    // time.
    for (u32 i = 0; i < m_SceneOverlays.GetCount(); ++i)
        if (m_SceneOverlays[i] == scene)
            return i;
    const u32 index = m_SceneOverlays.GetCount();
    // For null, the index one past the end is returned and nothing is added: with two overlays,
    // AddOverlay(nullptr) returns 2 and the count stays 2.
    if (!scene)
        return index;
    m_SceneOverlays.AddCount(1);
    m_SceneOverlays[index] = scene;
    // As a dependant, the camera gets OnDependencyDestroyed and OnDependencyReleased calls for the
    // scene.
    scene->DependantAdd(this);
    ShowOverlayZone(scene, true);
    return index;
}

bool CSceneCamera::ForgetOverlay(const CMwNod* nod)
{
    for (u32 i = 0; i < m_SceneOverlays.GetCount(); ++i)
        if (m_SceneOverlays[i] == nod)
        {
            // Only the first match is removed; duplicates cannot occur through AddOverlay.
            m_SceneOverlays.RemoveRange(i, 1);
            return true;
        }
    return false;
}

void CSceneCamera::RemoveOverlay(CScene2d* scene)
{
    // An unlisted scene is left alone: no dependant removal and no change to the viewport.
    if (!scene || !ForgetOverlay(scene))
        return;
    scene->DependantRemove(this);
    ShowOverlayZone(scene, false);
}

void CSceneCamera::ClearOverlays()
{
    for (CScene2d* scene : m_SceneOverlays)
    {
        // The zone leaves the viewport before the dependency is dropped. The list is emptied only
        // after the loop so that iteration stays valid.
        ShowOverlayZone(scene, false);
        scene->DependantRemove(this);
    }
    m_SceneOverlays.Clear();
}

void CSceneCamera::OnDependencyDestroyed(CMwNod* nod)
{
    // Unlike the released case, there is no dependant removal and no change to the zone here.
    if (!ForgetOverlay(nod))
        CScenePoc::OnDependencyDestroyed(nod);
}

void CSceneCamera::OnDependencyReleased(CMwNod* nod)
{
    if (!ForgetOverlay(nod))
    {
        CScenePoc::OnDependencyReleased(nod);
        return;
    }
    // The zone is removed first because DependantRemoveAndCollect may delete the scene, after
    // which it could not be used.
    ShowOverlayZone(static_cast<CScene2d*>(nod), false);
    nod->DependantRemoveAndCollect(this);
}

u32 CSceneCamera::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Overlays)
        return CScenePoc::VirtualAdd(path, value);
    path->Pop(nullptr);
    u32 index = 0;
    // With an index and nothing after it, the index only has to be in range; the value is then
    // appended or found by AddOverlay rather than inserted at that index.
    if (path->HasCurrent())
    {
        if (path->PopIndex(&index) != MwParam_Ok || index >= m_SceneOverlays.GetCount())
            return MwParam_NullOrRange;
        if (path->HasCurrent())
            return m_SceneOverlays[index]->ParamAdd(path, value);
    }
    // The value is taken to be a node, and only a 2D scene is accepted.
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    if (!nod || !nod->IsKindOf(CScene2d::ClassId))
        return MwParam_NullOrRange;
    AddOverlay(static_cast<CScene2d*>(nod));
    return MwParam_Ok;
}

u32 CSceneCamera::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Overlays)
        return CScenePoc::VirtualSub(path, value);
    path->Pop(nullptr);
    u32 index = 0;
    // A failure to get an index, or an index out of range, answers NullOrRange.
    if (!MwPopElementIndex(path, value, index) || index >= m_SceneOverlays.GetCount())
        return MwParam_NullOrRange;
    if (path->HasCurrent())
        return m_SceneOverlays[index]->ParamSub(path, value);
    RemoveOverlay(m_SceneOverlays[index]);
    return MwParam_Ok;
}

// ---------------------------------------------------------------------------
// Switching and the listener

void CSceneCamera::SwitchOn()
{
    // The poc is switched first, then the camera's own flag, then the listener.
    CScenePoc::SwitchOn();
    m_IsCameraOn = 1;
    if (m_Listener)
        m_Listener->SwitchOn();
}

void CSceneCamera::SwitchOff()
{
    CScenePoc::SwitchOff();
    m_IsCameraOn = 0;
    if (m_Listener)
        m_Listener->SwitchOff();
}

void CSceneCamera::ClearActiveLink()
{
    // The listener's link is cleared before the camera's own.
    if (m_Listener)
        m_Listener->ClearActiveLink();
    CScenePoc::ClearActiveLink();
}

void CSceneCamera::SetLocation(const GmIso4& location, CSceneSector* sector)
{
    // The listener gets the same location and sector as the camera.
    CScenePoc::SetLocation(location, sector);
    if (m_Listener)
        m_Listener->SetLocation(location, sector);
}

// ---------------------------------------------------------------------------
// Direct moves

void CSceneCamera::SetLocationThroughLink(const GmIso4& location)
{
    // With a mover, the followed mobil is moved and the camera follows it; without one, the camera
    // is placed directly.
    if (CSceneMobilMover* mover = GetMobilMover())
        mover->SetLocation(location, GetSector());
    else
        SetLocation(location, GetSector());
}

const GmIso4* CSceneCamera::SetPositionAndTarget(const GmVec3& position, const GmVec3& target)
{
    if (CSceneMobilMover* mover = GetMobilMover())
        mover->SetPositionAndTarget(position, target, GetSector());
    // The location is answered even when there is no mover and nothing moved.
    return GetLocation(nullptr);
}

void CSceneCamera::MoveAndLookAt(const GmVec3& delta, const GmVec3& target)
{
    // Like the other direct moves below, this does nothing without a mover and acts in the
    // camera's current sector.
    if (CSceneMobilMover* mover = GetMobilMover())
        mover->MoveAndLookAt(delta, target, GetSector());
}

void CSceneCamera::Translate(const GmVec3& delta)
{
    if (CSceneMobilMover* mover = GetMobilMover())
        mover->Translate(delta, GetSector());
}

void CSceneCamera::Turn(const f32* pitchDelta, const f32* headingDelta)
{
    if (CSceneMobilMover* mover = GetMobilMover())
        mover->Turn(pitchDelta, headingDelta, GetSector());
}

void CSceneCamera::TranslateAndTurn(const GmVec3& delta, const f32* pitchDelta, const f32* headingDelta)
{
    if (CSceneMobilMover* mover = GetMobilMover())
        mover->TranslateAndTurn(delta, pitchDelta, headingDelta, GetSector());
}

void CSceneCamera::MoveLocal(f32 forward, f32 side, f32 up)
{
    if (CSceneMobilMover* mover = GetMobilMover())
        mover->MoveLocal(forward, side, up, GetSector());
}

void CSceneCamera::Orbit(const GmVec3& centre, const f32* angle1, const f32* angle2)
{
    if (CSceneMobilMover* mover = GetMobilMover())
        mover->Orbit(centre, angle1, angle2, GetSector());
}

// ---------------------------------------------------------------------------
// Queries and the followed mobil

void CSceneCamera::GetHmsLocation(GmIso4& out) const
{
    // Without a point object, out is left unchanged.
    if (CHmsPoc* poc = GetHmsPoc())
        out = poc->GetLocation();
}

void CSceneCamera::GetHmsPosition(GmVec3& out) const
{
    // Only the translation part of the point object's location.
    if (CHmsPoc* poc = GetHmsPoc())
        out = poc->GetLocation().m_Trans;
}

void CSceneCamera::AttachToLinkedMobil(CSceneObject* object)
{
    CSceneMobil* mobil = GetActiveLinkMobil();
    if (!mobil || !object)
        return;
    CSceneObjectLink* link = nullptr;
    // A null link lets AttachObject supply one, which is switched on only if it came back.
    mobil->AttachObject(object, link);
    if (link)
        link->SwitchOn();
}

void CSceneCamera::DetachFromLinkedMobil(CSceneObject* object)
{
    if (CSceneMobil* mobil = GetActiveLinkMobil())
        mobil->RemoveObjectLink(object);
}

void CSceneCamera::SetLinkedMobilVisible(bool visible)
{
    if (CSceneMobil* mobil = GetActiveLinkMobil())
        mobil->SetTreeVisible(visible);
}

void CSceneCamera::RetargetTargetLinks(CSceneMobil* target)
{
    const GmVec3 noOffset{0.f, 0.f, 0.f};
    for (u32 i = 0; i < GetHoldingLinkCount(); ++i)
    {
        CSceneObjectLink* link = GetHoldingLink(i);
        // Only target links whose object is this camera are changed; every other link this camera
        // holds is left as it was.
        if (link->GetObject() == this && link->IsKindOf(CScenePocLinkTarget::ClassId))
            static_cast<CScenePocLinkTarget*>(link)->SetTarget(target, noOffset);
    }
}
