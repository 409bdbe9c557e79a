// The block editor's camera: set up looking at the grid's corner, orbited
// and dollied about the cursor while Shift is held (never below the shown
// level's floor, nor in to the cursor), otherwise re-aimed after each cursor
// move by the camera mode (0 turns to look, 1 follows, 2 glides back to its
// offset only when the cursor leaves the view).
#include "game/modes/GameEditor.h"
#include "game/modes/GameEditorConstants.h"
#include "game/modes/SceneToyBlockCursor.h"
#include "game/modes/SceneToyBlockGrid.h"
#include "geometry/GmBox.h"
#include "geometry/GmFrustum.h"
#include "hms/HmsCamera.h"
#include "plug/tree/PlugTree.h"
#include "scene/Scene3d.h"
#include "scene/SceneCamera.h"
#include "scene/SceneMobil.h"
#include "scene/SceneObjectLink.h"

#include <algorithm>
#include <cmath>

namespace
{
// How far above the shown level's floor the free camera stays at the least:
// under the floor, the floor and the pieces (whose faces look up) vanish.
constexpr f32 CameraFloorClearance = 4.0f;
// How near the free camera's dolly comes to the cursor along its view: the
// cursor's cell in the middle of the picture with its neighbours around it.
constexpr f32 CameraCursorClearance = 2.0f * GameEditor::CellSize;
} // namespace

void CGameEditor::SetupCamera()
{
    m_Camera = new CSceneCamera;
    m_Camera->Setup(m_Scene.Get(), m_Window, 60.0f, true);
    const GmVec3 eye = {-64.0f, 64.0f, -64.0f};
    m_Camera->SetPositionAndTarget(eye, {0.0f, 0.0f, 0.0f});
    m_Camera->SwitchOn();
    GmVec3 anchor = {0.0f, 0.0f, 0.0f};
    if (m_Cursor)
        m_Cursor->GetAnchorPosition(anchor);
    m_CameraOffset = anchor - eye;
}

void CGameEditor::ReleaseCamera()
{
    if (m_Camera)
        m_Camera->SwitchOff();
    m_Camera.Reset();
}

void CGameEditor::GetCameraLocation(GmIso4& out) const
{
    out = GmIso4Identity;
    CSceneCamera* camera = m_Camera.Get();
    if (!camera)
        return;
    // Every camera move goes through the rig, which moves the mobil the
    // camera follows; the managed camera takes that place only at the next
    // frame's link pass. Read between two moves of one step, or before the
    // first frame, its own location is still the old one (the identity
    // right after set-up), so the rig's is the camera's location here.
    CSceneObjectLink* link = camera->GetActiveLink();
    CSceneMobil* mobil = link ? link->GetMobil() : nullptr;
    if (const GmIso4* carried = mobil ? mobil->GetLocation(camera->GetSector()) : nullptr)
    {
        out = *carried;
        out.PostMultiply(link->GetRelativeLocation());
        return;
    }
    camera->GetHmsLocation(out);
}

void CGameEditor::CameraStep()
{
    if (!m_CameraFlags || !m_Camera || !m_Cursor)
        return;
    GmVec3 anchor;
    m_Cursor->GetAnchorPosition(anchor);
    const f32 dt = static_cast<f32>(m_StepTime);
    if (m_CameraFlags & Camera_Free)
    {
        const f32 turn = dt * m_TurnRate;
        const f32 zero = 0.0f;
        const f32 plus = turn;
        const f32 minus = -turn;
        // Each move that would take the camera lower while it is below the
        // lowest it may go is taken back.
        const f32 lowest = GetShownFloorHeight() + CameraFloorClearance;
        const auto keepAbove = [&](auto move)
        {
            GmIso4 before;
            GetCameraLocation(before);
            move();
            GmIso4 after;
            GetCameraLocation(after);
            if (after.m_Trans.y < lowest && after.m_Trans.y < before.m_Trans.y)
                m_Camera->SetLocationThroughLink(before);
        };
        if (m_MoveFlags & Move_Up)
            keepAbove([&] { m_Camera->Orbit(anchor, &plus, &zero); });
        if (m_MoveFlags & Move_Down)
            keepAbove([&] { m_Camera->Orbit(anchor, &minus, &zero); });
        if (m_MoveFlags & Move_Right)
            keepAbove([&] { m_Camera->Orbit(anchor, &zero, &minus); });
        if (m_MoveFlags & Move_Left)
            keepAbove([&] { m_Camera->Orbit(anchor, &zero, &plus); });
        const f32 move = dt * m_MoveRate;
        if (m_MoveFlags & Move_Next)
            keepAbove([&] { m_Camera->MoveLocal(-move, 0.0f, 0.0f); });
        if (m_MoveFlags & Move_Prior)
        {
            // The dolly in stops two cells short of the cursor: past it the
            // camera would look away from the floor and the pieces.
            GmIso4 location;
            GetCameraLocation(location);
            const f32 ahead = (anchor - location.m_Trans).Dot(location.m_Rot.GetColumn(2));
            const f32 in = std::min(move, ahead - CameraCursorClearance);
            if (in > 0.0f)
                keepAbove([&] { m_Camera->MoveLocal(in, 0.0f, 0.0f); });
        }
        GmIso4 location;
        GetCameraLocation(location);
        m_CameraOffset = anchor - location.m_Trans;
    }
    else if (m_CameraFlags & Camera_ReAim)
    {
        GmIso4 location;
        GetCameraLocation(location);
        if (m_CameraMode == 0)
        {
            GmIso4 look = location;
            look.SetLookAt(location.m_Trans, anchor, {0.0f, 1.0f, 0.0f});
            m_Camera->SetLocationThroughLink(look);
        }
        else if (m_CameraMode == 1)
        {
            location.m_Trans = anchor - m_CameraOffset;
            m_Camera->SetLocationThroughLink(location);
        }
        else if (const CHmsCamera* hms = m_Camera->GetHmsCamera())
        {
            const CPlugTree* tree = m_Cursor->GetTree();
            const f32 r = tree ? tree->GetBBox().m_HalfSize.GetLength() : 0.0f;
            const GmFrustum& frustum = hms->GetFrustum();
            f32 hx = 0.0f;
            f32 hy = 0.0f;
            if (frustum.IsOrtho())
            {
                const GmBox box = frustum.GetBox();
                hx = box.m_HalfSize.x - r;
                hy = box.m_HalfSize.y - r;
            }
            else
            {
                const f32 d = m_CameraOffset.GetLength();
                hx = d * (frustum.m_MaxSlopeX - frustum.m_MinSlopeX) * 0.5f - r;
                hy = d * (frustum.m_MaxSlopeY - frustum.m_MinSlopeY) * 0.5f - r;
            }
            GmIso4 view;
            view.SetInverse(location);
            GmVec3 local;
            local.SetTransformed(anchor, view);
            if (std::fabs(local.x) > hx || std::fabs(local.y) > hy)
            {
                m_CameraFlags |= Camera_Glide;
                m_GlideRemaining = anchor - m_CameraOffset - location.m_Trans;
                m_GlidePerMs = m_GlideRemaining * (1.0f / static_cast<f32>(m_GlideTime));
            }
        }
        m_CameraFlags &= ~Camera_ReAim;
    }
    if (m_CameraFlags & Camera_Glide)
        GlideStep();
}

f32 CGameEditor::GetShownFloorHeight() const
{
    if (!m_GridDisplay)
        return 0.0f;
    const GmIso4* at = m_GridDisplay->GetLocation();
    return m_GridDisplay->GetFloorHeight() + (at ? at->m_Trans.y : 0.0f);
}

void CGameEditor::GlideStep()
{
    GmVec3 step = m_GlidePerMs * static_cast<f32>(m_StepTime);
    if (std::fabs(m_GlideRemaining.x) < std::fabs(step.x) ||
        std::fabs(m_GlideRemaining.y) < std::fabs(step.y) ||
        std::fabs(m_GlideRemaining.z) < std::fabs(step.z))
    {
        step = m_GlideRemaining;
        m_CameraFlags &= ~Camera_Glide;
    }
    m_Camera->Translate(step);
    m_GlideRemaining -= step;
}
