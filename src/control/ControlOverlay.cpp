/*
 * Shows a 3D scene through a camera of its own, in a screen rectangle around the control. The
 * member table exposes Scene, Camera, Width and Height. Writes go through VirtualSet, which routes
 * the scene through SetScene and clamps sizes with ClampSize. SetScene drops the current camera,
 * and OnAddedToScene makes one for the scene when none exists and switches it on. UpdateCamera
 * recomputes the draw rectangle whenever the location or a size changes, and ArchiveChunk reads
 * two chunk forms, the older one from a rectangle.
 */
#include "control/ControlOverlay.h"

#include "control/ControlEngine.h"
#include "control/ControlMemberWrite.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberSteps.h"
#include "hms/HmsCamera.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "scene/Scene3d.h"
#include "scene/SceneCamera.h"
#include "system/SystemNodArchive.h"

#include <algorithm>

MW_REGISTER_CLASS(CControlOverlay, CControl)

struct CControlOverlay::SMwMembers
{
    using C = CControlOverlay;
    // Readable, and written only through VirtualSet; Camera is read-only.
    static constexpr u32 ReadSet = MwAccess_Read | MwAccess_VirtualSet;
    static inline CMwMemberInfoClass Scene =
        MwMemberClass(MemberScene, "Scene", MW_FIELD(C, m_Scene), "Scene", ReadSet, MwToolFlags_Default,
                      &CScene3d::s_MwClassInfo);
    static inline CMwMemberInfoClass Camera =
        MwMemberClass(MemberCamera, "Camera", MW_FIELD(C, m_Camera), "Camera", MwAccess_Read,
                      MwToolFlags_Default, &CSceneCamera::s_MwClassInfo);
    // The bounds given here are the same ones ClampSize applies.
    static inline CMwMemberInfoRealRange Width =
        MwMemberRealRange(MemberWidth, "Width", MW_FIELD(C, m_Width), "Width", ReadSet, MwToolFlags_Default,
                          CControlOverlay::MinSize, CControlOverlay::MaxSize);
    static inline CMwMemberInfoRealRange Height =
        MwMemberRealRange(MemberHeight, "Height", MW_FIELD(C, m_Height), "Height", ReadSet,
                          MwToolFlags_Default, CControlOverlay::MinSize, CControlOverlay::MaxSize);
    static inline CMwMemberInfo* const Table[] = {&Scene, &Camera, &Width, &Height};
};
MW_REGISTER_MEMBERS(CControlOverlay, CControlOverlay::SMwMembers::Table)

namespace
{
f32 ClampSize(f32 v)
{
    // v == v is false only for NaN, which becomes MaxSize; other values are clamped, e.g. 3 gives
    // 1 and 0.01 gives 0.05.
    return v == v ? std::clamp(v, CControlOverlay::MinSize, CControlOverlay::MaxSize)
                  : CControlOverlay::MaxSize;
}
} // namespace

CControlOverlay::CControlOverlay() = default;

CControlOverlay::~CControlOverlay()
{
    // SetScene with none switches the camera off and lets both the camera and the scene go.
    SetScene(nullptr);
}

// ---------------------------------------------------------------------------
// Scene and camera

void CControlOverlay::SetScene(CScene3d* scene)
{
    // Keeps the new scene counted for the whole swap.
    CMwNodRef<CScene3d> held = scene;
    // The camera was set up for the former scene, so it is switched off and dropped, even when the
    // same scene is set again.
    if (m_Camera)
    {
        m_Camera->SwitchOff();
        m_Camera = nullptr;
    }
    m_Scene = scene;
    // Only an overlay already in a sector gets a camera at once; otherwise OnAddedToScene makes it
    // later.
    if (GetSector() && scene)
        OnAddedToScene();
}

void CControlOverlay::SetSceneAndSize(CScene3d* scene, f32 width, f32 height)
{
    // Sizes are clamped before SetScene, so a camera made there gets its rectangle from the new
    // sizes.
    m_Width = ClampSize(width);
    m_Height = ClampSize(height);
    SetScene(scene);
}

void CControlOverlay::OnAddedToScene()
{
    CControl::OnAddedToScene();
    // The base entry always runs; without a scene there is no camera to make.
    if (!m_Scene)
        return;
    // A camera that survives a leave is reused on re-entry and only switched back on.
    if (!m_Camera)
    {
        CMwNodRef<CSceneCamera> camera = new CSceneCamera;
        camera->Setup(m_Scene.Get(), CControlEngine::GetGameWindow(), CameraFov, true);
        m_Camera = camera;
        // The draw rectangle is set right after creation, before the camera is switched on.
        UpdateCamera();
    }
    m_Camera->SwitchOn();
}

void CControlOverlay::OnRemovedFromScene()
{
    // The camera is kept but switched off, so re-entry only has to switch it on.
    if (m_Camera)
        m_Camera->SwitchOff();
    CControl::OnRemovedFromScene();
}

void CControlOverlay::UpdateCamera()
{
    CHmsCamera* camera = m_Camera ? m_Camera->GetHmsCamera() : nullptr;
    if (!camera)
        return;
    // Falls back to the origin when the control has no location.
    GmVec3 at{0.f, 0.f, 0.f};
    if (const GmIso4* location = GetLocation(nullptr))
        at = location->m_Trans;
    // Each edge is clamped to the screen range: at.x 0.5 with Width 1 gives x from -0.5 to 1, not
    // 1.5.
    const auto edge = [](f32 v) { return std::clamp(v, -1.f, 1.f); };
    camera->SetDrawRect(edge(at.x - m_Width), edge(at.y - m_Height), edge(at.x + m_Width),
                        edge(at.y + m_Height));
}

void CControlOverlay::SetLocation(const GmIso4& location, CSceneSector* sector)
{
    // The base move comes first so that UpdateCamera reads the new location.
    CControl::SetLocation(location, sector);
    UpdateCamera();
}

// ---------------------------------------------------------------------------
// Visual

void CControlOverlay::BuildVisual()
{
    // A black quad of 2 Width by 2 Height. The tree is invisible but pickable, so the area takes
    // picks without drawing over the camera's view.
    CMwNodRef<CPlugVisualQuads2D> quad = new CPlugVisualQuads2D;
    quad->SetQuadCount(1);
    quad->SetUseColorVertex(true);
    const CPlugVisualQuads2D::Color black = {0.f, 0.f, 0.f, 1.f};
    quad->SetQuadCentered(0.f, 0.f, 2.f * m_Width, 2.f * m_Height, black, 0);
    auto* tree = new CPlugTree; // the solid owns it once set
    tree->SetVisual(quad.Get(), nullptr, false);
    tree->SetFlag(CPlugTree::Flag_IsVisible, false);
    tree->SetFlag(CPlugTree::Flag_IsPickable, true);
    SetTree(tree);
}

void CControlOverlay::SetVisible(bool visible)
{
    // Only the root tree's flag changes; without a tree nothing happens.
    if (CPlugTree* tree = GetTree())
        tree->SetFlag(CPlugTree::Flag_IsVisible, visible);
}

// ---------------------------------------------------------------------------
// Members and chunks

u32 CControlOverlay::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    switch (id)
    {
    case MemberScene:
    {
        u32 result = MwParam_Ok;
        // A path that goes on past Scene passes the write to the scene node itself; otherwise the
        // value is taken as the new scene node.
        if (MwForwardPastNod(path, m_Scene.Get(), result, [&](CMwNod& n) { return n.ParamSet(path, value); }))
            return result;
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        // A node of another class is refused, while none is accepted and clears the scene through
        // SetScene.
        if (nod && !nod->IsKindOf(CScene3d::ClassId))
            return MwParam_NullOrRange;
        SetScene(static_cast<CScene3d*>(nod));
        return MwParam_Ok;
    }
    case MemberWidth:
    case MemberHeight:
    {
        f32 v = 0.f;
        // A value that cannot be taken leaves both sizes unchanged.
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        (id == MemberWidth ? m_Width : m_Height) = ClampSize(v);
        // The camera follows the new size at once, but the area quad keeps its size until
        // BuildVisual runs again.
        UpdateCamera();
        return MwParam_Ok;
    }
    default:
        return CControl::VirtualSet(path, value);
    }
}

u32 CControlOverlay::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId && chunkId != ClassId + 1)
        return CControl::ArchiveChunk(ar, chunkId);
    CMwNod* nod = m_Scene.Get();
    // On writing, the current scene is stored; on reading, nod receives the reference read.
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CScene3d::ClassId);
    CMwNodRef<CScene3d> scene = static_cast<CScene3d*>(nod);
    if (chunkId == ClassId)
    {
        // The older form: a rectangle, and the scene stored as it is.
        f32 rect[4] = {0.f, 0.f, 0.f, 0.f};
        for (f32& v : rect)
            ar.ArchiveReal(&v);
        // Example: the rectangle 0, 0, 0.5, 0.4 gives Width 0.5 and Height 0.4; a difference of
        // 0.02 becomes 0.05.
        m_Width = ClampSize(rect[2] - rect[0]);
        m_Height = ClampSize(rect[3] - rect[1]);
        // The older form assigns the scene directly, with no camera handling.
        m_Scene = scene.Get();
        return 0;
    }
    ar.ArchiveReal(&m_Width);
    ar.ArchiveReal(&m_Height);
    // Clamping also runs on writing, which leaves values that are already in range unchanged.
    m_Width = ClampSize(m_Width);
    m_Height = ClampSize(m_Height);
    // Only a read that gives a scene installs it; a read of none keeps the current scene.
    if (!ar.IsWriting() && scene)
        SetScene(scene.Get());
    return 0;
}
