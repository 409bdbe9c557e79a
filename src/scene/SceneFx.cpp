/*
 * Keeps a list of scene cameras that the effect depends on without holding references, plus the
 * viewport taken from the most recently added camera's managed camera. AddCamera and CopyFrom fill
 * the list and register the effect as a dependant of each camera. HookCameras installs or removes
 * a static thunk that forwards each camera's custom draw to the virtual Render. ClearCameras, the
 * two dependency callbacks and the destructor undo both the hooks and the dependencies. The
 * StartStop action toggles the derived class's running state, but only while IsBound holds.
 */
#include "scene/SceneFx.h"

#include "foundation/param/MwMemberSteps.h"
#include "hms/HmsCamera.h"
#include "scene/SceneCamera.h"

MW_REGISTER_ABSTRACT(CSceneFx, CMwNod)

struct CSceneFx::SMwMembers
{
    static inline CMwMemberInfoAction StartStop =
        MwMemberAction(Member_StartStop, "StartStop", MW_VIRTUAL_HANDLER_ACTION, "Start/Stop",
                       MwAccess_Write | MwAccess_VirtualSet);
    static inline CMwMemberInfo* Table[] = {&StartStop};
};
MW_REGISTER_MEMBERS(CSceneFx, CSceneFx::SMwMembers::Table)

CSceneFx::CSceneFx() = default;

CSceneFx::~CSceneFx()
{
    // The call is qualified so that this class's version runs; by this point the derived part is
    // already gone.
    CSceneFx::ClearCameras();
    m_Cameras.Clear();
}

bool CSceneFx::IsBound() const
{
    return m_Viewport != nullptr;
}

// Bridges the camera's plain function callback to the virtual Render; effect is the target pointer
// given in HookCameras.
void CSceneFx::DrawThunk(void* effect, CHmsCameraDrawer* drawer)
{
    static_cast<CSceneFx*>(effect)->Render(drawer);
}

s32 CSceneFx::IndexOfCamera(const CMwNod* nod) const
{
    // Linear search by pointer identity; -1 means the node is not listed.
    for (u32 i = 0; i < m_Cameras.GetCount(); ++i)
        if (m_Cameras[i] == nod)
            return static_cast<s32>(i);
    return -1;
}

void CSceneFx::RemoveCameraAt(u32 index)
{
    // Swap-remove, so order is not kept. Both callers pass an index found by IndexOfCamera, so the
    // list has at least one entry and last does not wrap.
    const u32 last = m_Cameras.GetCount() - 1;
    m_Cameras[index] = m_Cameras[last];
    m_Cameras.SetCount(last);
}

void CSceneFx::AddCamera(CSceneCamera* camera)
{
    if (!camera)
        return;
    // A camera with no managed camera leaves the viewport unchanged but is still listed.
    if (CHmsCamera* hms = camera->GetHmsCamera())
        m_Viewport = hms->GetViewport();
    // Duplicates are refused so that the dependency is registered only once per camera.
    if (IndexOfCamera(camera) >= 0)
        return;
    m_Cameras.Add(camera);
    camera->DependantAdd(this);
}

void CSceneFx::CopyFrom(const CMwNod* nod)
{
    // Self-copies and non-effects are rejected before ClearCameras, so a refused copy keeps the
    // current cameras.
    if (!nod || nod == this || !nod->IsKindOf(ClassId))
        return;
    const auto* other = static_cast<const CSceneFx*>(nod);
    // The old cameras are unhooked and released before the new list is built.
    ClearCameras();
    m_Viewport = other->m_Viewport;
    // The other list already holds each camera once, so no duplicate check is made; none of the
    // copied cameras is hooked here.
    for (CSceneCamera* camera : other->m_Cameras)
    {
        m_Cameras.Add(camera);
        camera->DependantAdd(this);
    }
}

void CSceneFx::HookCameras(bool on)
{
    for (CSceneCamera* camera : m_Cameras)
    {
        CHmsCamera* hms = camera->GetHmsCamera();
        if (!hms)
            continue;
        if (on)
        {
            // Both the callback and its target must be empty before this effect takes over.
            if (!hms->GetCustomDraw() && !hms->GetCustomDrawTarget())
                hms->SetCustomDraw(&DrawThunk, this);
        }
        else if (hms->GetCustomDraw() == &DrawThunk && hms->GetCustomDrawTarget() == this)
        {
            // Reached only when both the function and the target are this effect's, so another
            // effect also drawing through DrawThunk keeps its hook.
            hms->SetCustomDraw(nullptr, nullptr);
        }
    }
}

void CSceneFx::ClearCameras()
{
    // Unhooking comes first, while the list still names the cameras to unhook.
    HookCameras(false);
    for (CSceneCamera* camera : m_Cameras)
        camera->DependantRemove(this);
    // Only the count is reset; the destructor's Clear frees the buffer.
    m_Cameras.SetCount(0);
}

void CSceneFx::OnDependencyDestroyed(CMwNod* nod)
{
    // A destroyed camera is only taken off the list; its callback is not touched.
    const s32 index = IndexOfCamera(nod);
    if (index >= 0)
        RemoveCameraAt(static_cast<u32>(index));
    CMwNod::OnDependencyDestroyed(nod);
}

void CSceneFx::OnDependencyReleased(CMwNod* nod)
{
    // The kind check comes before the search, and any node that is not a listed camera goes to the
    // base handler.
    const s32 index = nod && nod->IsKindOf(CSceneCamera::ClassId) ? IndexOfCamera(nod) : -1;
    if (index < 0)
    {
        CMwNod::OnDependencyReleased(nod);
        return;
    }
    auto* camera = static_cast<CSceneCamera*>(nod);
    RemoveCameraAt(static_cast<u32>(index));
    if (CHmsCamera* hms = camera->GetHmsCamera())
        if (hms->GetCustomDraw() == &DrawThunk && hms->GetCustomDrawTarget() == this)
            hms->SetCustomDraw(nullptr, nullptr);
    // Done last: after this call the camera may no longer exist, so nothing touches it afterwards.
    camera->DependantRemoveAndCollect(this);
}

u32 CSceneFx::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_StartStop)
        return CMwNod::VirtualSet(path, value);
    // The member is consumed from the path whether or not the toggle happens, and the action
    // always reports success.
    path->Pop(nullptr);
    if (IsBound())
        SetRunning(!IsRunning());
    return MwParam_Ok;
}
