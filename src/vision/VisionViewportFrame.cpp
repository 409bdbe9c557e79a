// CVisionViewport: the renderer-independent parts of a frame: the frame
// begin with its picker reset, the camera begin with its pick ray, and the
// preloading of the frame's zones.
#include "hms/HmsCamera.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsPicker.h"
#include "hms/HmsZone.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "vision/VisionViewport.h"

// The four floats are a 2x2 matrix row by row: m[0], m[1] make x and m[2], m[3] make y.
GmVec2 Mat2MulVec2(const f32* m, const GmVec2& v)
{
    return {m[0] * v.x + m[1] * v.y, m[2] * v.x + m[3] * v.y};
}

bool CVisionViewport::BeginFrame()
{
    BeginFrameResources();
    if (CHmsPicker* picker = GetPicker())
    {
        picker->ResetAnswer();
        m_IsPickInRect = false;
    }
    // This count is the stamp UpdateLensFlares compares against, so it must advance once per
    // frame.
    ++m_FrameCount;
    return CHmsViewport::BeginFrame();
}

void CVisionViewport::BeginCamera(CHmsCamera* camera, SHmsClearRecord& clear)
{
    CHmsViewport::BeginCamera(camera, clear);
    if (camera == nullptr)
        return;
    CHmsPicker* picker = GetPicker();
    const CHmsViewRect* rect = GetTopViewRect();
    if (picker == nullptr || picker->m_IsEnabled == 0 || rect == nullptr)
        return;
    const GmVec2 input = picker->m_InputPosInViewport;
    // The comparisons are strict: an input exactly on the rectangle's edge is outside, and the
    // picker is left unchanged for this camera.
    m_IsPickInRect =
        rect->m_X0 < input.x && input.x < rect->m_X1 && rect->m_Y0 < input.y && input.y < rect->m_Y1;
    if (!m_IsPickInRect)
        return;

    const GmIso3& transform = rect->m_Transform2D;
    // The ray formulas below take p as running from -1 to 1 across the view.
    m_PickPoint = Mat2MulVec2(transform.m_Rot.m, input) + transform.m_Trans;
    const GmVec2 p = m_PickPoint;
    const GmFrustum& frustum = camera->m_Frustum;
    if (frustum.IsOrtho())
    {
        // Orthographic: the ray starts on the box's near face at p scaled by the half sizes and
        // runs straight along +z.
        const GmBox box = frustum.GetBox();
        m_PickRayPos.Set(box.m_Center.x + box.m_HalfSize.x * p.x, box.m_Center.y + box.m_HalfSize.y * p.y,
                         box.m_Center.z - box.m_HalfSize.z);
        m_PickRayDir.Set(0.f, 0.f, 1.f);
    }
    else
    {
        // Perspective: from the eye along the slopes interpolated across the frustum; p.x = -1
        // gives MinSlopeX, 1 gives MaxSlopeX, 0 their mean. The direction is not normalised (its z
        // is 1).
        m_PickRayPos.Set(0.f, 0.f, 0.f);
        m_PickRayDir.Set(
            frustum.m_MinSlopeX + (frustum.m_MaxSlopeX - frustum.m_MinSlopeX) * (p.x + 1.f) / 2.f,
            frustum.m_MinSlopeY + (frustum.m_MaxSlopeY - frustum.m_MinSlopeY) * (p.y + 1.f) / 2.f, 1.f);
    }
    // The ray is stored even before any hit, with no overlay; PickTestTree rewrites these fields
    // with each hit it accepts.
    picker->m_Camera = camera;
    picker->m_Overlay = nullptr;
    picker->m_RayPosInRect = p;
    picker->m_RayPosInCamera = m_PickRayPos;
    picker->m_RayDirInCamera = m_PickRayDir;
}

u32 CVisionViewport::PreloadZones()
{
    // While the device is lost nothing is preloaded and 0 is returned; otherwise 1.
    if (m_DeviceInfo.m_IsDeviceLost)
        return 0;
    for (CHmsZone* zone : m_ZoneVisits)
        PreloadZone(zone);
    return 1;
}

void CVisionViewport::PreloadZone(CHmsZone* zone)
{
    CFastBucketBuffer<CHmsCorpus*>& corpuses = zone->GetCorpusBuckets();
    corpuses.ResetWalk();
    CHmsCorpus* const* corpus = corpuses.GetData();
    for (u32 i = 0; i < corpuses.GetCount(); ++i)
    {
        // A null corpus, item, solid or tree is skipped.
        CHmsItem* item = corpus[i] ? corpus[i]->GetItem() : nullptr;
        CPlugSolid* solid = item ? item->GetSolid() : nullptr;
        if (solid && solid->GetTree())
            PreloadTree(solid->GetTree());
    }
    PreloadCommit();
}

// The base versions do nothing with the trees or the commit.
void CVisionViewport::PreloadTree(CPlugTree* /*tree*/) {}

void CVisionViewport::PreloadCommit() {}
