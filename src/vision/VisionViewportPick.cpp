// CVisionViewport: the pick tests of the trees drawn under the pick ray.
#include "geometry/GmRect.h"
#include "hms/HmsPicker.h"
#include "plug/shader/PlugShader.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisual.h"
#include "vision/VisionViewport.h"

namespace
{
// The largest depth bias a shader can ask for: its hits lie on the near plane.
constexpr u32 MaxDepthBias = 31;
// A ray whose direction in visual space is shorter than this is not tested.
constexpr f32 MinRayLength = 0.00001f;
} // namespace

// Returns 1 when the pick point falls strictly inside the screen rectangle of the visual's box
// placed in camera space; 0 when it does not or when picking is off, the pick lies outside the
// rect, or no model or frustum is on top.
u32 CVisionViewport::PickTestBox(CPlugVisual* visual)
{
    const GmBox& current = visual->GetBBox();
    // A box with a negative half size is recomputed before it is read.
    if (current.m_HalfSize.x < 0.f || current.m_HalfSize.y < 0.f || current.m_HalfSize.z < 0.f)
        visual->UpdateBBox();
    const CHmsPicker* picker = GetPicker();
    const CHmsModelState* model = GetTopModel();
    const GmFrustum* frustum = GetTopFrustum();
    if (picker == nullptr || picker->m_IsEnabled == 0 || !m_IsPickInRect || model == nullptr ||
        frustum == nullptr)
        return 0;
    GmBox box = visual->GetBBox();
    box.Transform(model->m_CameraLocation);
    GmRect rect{};
    GmBox::GetProjectedRect(box, *frustum, rect);
    const GmVec2 p = m_PickPoint;
    return rect.m_X0 < p.x && p.x < rect.m_X1 && rect.m_Y0 < p.y && p.y < rect.m_Y1 ? 1 : 0;
}

// Each accepted hit must be nearer than the picker's current one, so successive calls leave the
// nearest hit in the picker.
void CVisionViewport::PickTestTree(CMwNod* tree, CPlugVisual* visual, CPlugShader* shader,
                                   bool useViewInverse)
{
    if (PickTestBox(visual) == 0)
        return;
    CHmsPicker* picker = GetPicker();
    const CHmsModelState* model = GetTopModel();
    const CHmsView* view = GetTopView();
    const GmFrustum* frustum = GetTopFrustum();
    if (view == nullptr)
        return;

    // Camera space to visual space.
    GmIso4 toVisual;
    if (useViewInverse)
        toVisual = view->m_Location;
    else
        toVisual.SetInverseScaled(model->m_CameraLocation);
    GmVec3 origin;
    origin.SetTransformed(m_PickRayPos, toVisual);
    GmVec3 direction;
    direction.SetInverseRotated(m_PickRayDir, toVisual);
    const f32 length = direction.GetLength();
    // The length is kept to turn the hit distance back into steps of the camera-space ray.
    if (length < MinRayLength)
        return;
    direction *= 1.f / length;

    const bool doubleSided = shader != nullptr && shader->HasFlag(CPlugShader::Flag_IsDoubleSided);
    f32 distance = 0.f;
    GmVec3 normal{0.f, 0.f, 0.f};
    if (!visual->RayIntersect(origin, direction, !doubleSided, distance, &normal, nullptr))
        return;
    const GmVec3 hitVisual = origin + direction * distance;
    // The distance is along the normalised visual-space ray; dividing by its length gives the step
    // along m_PickRayDir, e.g. length 2, distance 4 → 2 × m_PickRayDir.
    GmVec3 hit = m_PickRayPos + m_PickRayDir * (distance / length);

    f32 nearDepth = 0.f;
    f32 farDepth = 0.f;
    frustum->GetDepths(nearDepth, farDepth);
    // A shader with the largest bias has its hit pinned to the near plane, so it beats any deeper
    // hit.
    if (shader != nullptr && shader->GetBiasZ() == MaxDepthBias)
        hit.z = nearDepth;
    // Hits before the near plane are rejected, and so are hits not strictly nearer than the
    // current pick: at equal depth the earlier hit stays.
    if (hit.z < nearDepth || !(hit.z < picker->m_PickZInCamera))
        return;

    picker->m_Camera = GetCurrentCamera();
    picker->m_Overlay = m_CurrentOverlay;
    picker->m_RayPosInRect = m_PickPoint;
    picker->m_RayPosInCamera = m_PickRayPos;
    picker->m_RayDirInCamera = m_PickRayDir;
    picker->m_PickZInCamera = hit.z;
    // From 0 at the near plane to 1 at the far plane, e.g. near 1, far 101, z 51 → 0.5; 0 when the
    // range is empty.
    picker->m_Depth = farDepth > nearDepth ? (hit.z - nearDepth) / (farDepth - nearDepth) : 0.f;
    picker->m_CorpusPicked = m_CurrentCorpus;
    // Only a CPlugTree is stored; any other nod leaves the field null.
    picker->m_TreePicked =
        tree && tree->IsKindOf(CPlugTree::ClassId) ? static_cast<CPlugTree*>(tree) : nullptr;
    // The tree's location in the zone: its model-view carried by the camera's location.
    if (model != nullptr)
        picker->m_PickedLocation.SetProduct(model->m_CameraLocation, view->m_Location);
    picker->m_PickPosInCameraZone.SetTransformed(hit, view->m_Location);
    picker->m_PickPosInVisual = hitVisual;
    picker->m_PickNormalInVisual = normal;
    picker->m_PickNormalInZone.SetInverseRotated(normal, picker->m_PickedLocation);
}
