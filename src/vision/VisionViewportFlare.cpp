// CVisionViewport: the lens flares of the current zone's ball lights.
#include "hms/HmsZone.h"
#include "light/GxLightPoint.h"
#include "vision/Dx8Color.h"
#include "vision/VisionViewport.h"

#include <algorithm>

namespace
{
// The collision group that hides lens flares.
constexpr u32 FlareOcclusionGroup = 4;
// A flare fades fully in or out in a third of a second.
constexpr f32 FlareFadeRate = 3.f;

// Orders a flare against a light by pointer, the same order the sort below uses, so lower_bound
// can search the list.
bool ByLight(const SVisionLensFlare& flare, const GxLightPoint* light)
{
    return flare.m_Light < light;
}
} // namespace

// Each ball light's flare fades toward its full intensity while visible and toward zero otherwise;
// any flare not touched this frame is dropped at the end.
void CVisionViewport::UpdateLensFlares(std::vector<SVisionLensFlare>& flares)
{
    // Sorting by light pointer lets lower_bound below both find a light's flare and insert a new
    // one in order.
    std::sort(flares.begin(), flares.end(),
              [](const SVisionLensFlare& a, const SVisionLensFlare& b) { return a.m_Light < b.m_Light; });
    const CHmsZone* zone = m_CurrentZone;
    const CHmsView* view = GetTopView();
    const GmFrustum* frustum = GetTopFrustum();
    const CHmsProjectionMatrix* projection = GetTopProjection();
    if (zone != nullptr && view != nullptr && frustum != nullptr && projection != nullptr)
    {
        const GmVec3 eye = view->m_Location.m_Trans;
        for (const CHmsZone::SLight& ball : zone->m_BallLights)
        {
            const GxLightPoint* light = ball.m_Light;
            if (light == nullptr)
                continue;
            const GmVec3 position = ball.m_Location.m_Trans;
            GmVec3 inCamera;
            inCamera.SetTransformed(position, view->m_InverseLocation);
            // A flare shows only when its light has one, the light's camera-space point lies in
            // the frustum, and the segment from the eye to the light hits nothing of the occlusion
            // group.
            const bool visible = light->m_HasLensFlare != 0 &&
                                 frustum->ContainsPoint(inCamera.x, inCamera.y, inCamera.z) &&
                                 !zone->CastSegment(FlareOcclusionGroup, eye, position - eye);

            // For example, a light of flare intensity 1 in a 1/60 s frame moves by 1 × 1/60 × 3 =
            // 0.05.
            const f32 step = light->m_FlareIntensity * m_FrameSeconds * FlareFadeRate;
            auto at = std::lower_bound(flares.begin(), flares.end(), light, ByLight);
            const bool found = at != flares.end() && at->m_Light == light;
            const f32 before = found ? at->m_Intensity : 0.f;
            f32 intensity = 0.f;
            if (!visible)
            {
                // A hidden flare that would reach zero keeps its old stamp, so the erase at the
                // end removes it.
                if (before - step <= 0.f)
                    continue;
                intensity = before - step;
            }
            else
                intensity = std::min(light->m_FlareIntensity, before + step);
            // Reached for a visible light whose flare intensity is zero: no entry is made for it.
            if (intensity == 0.f)
                continue;
            if (!found)
            {
                at = flares.insert(at, SVisionLensFlare{});
                at->m_Light = light;
            }
            SVisionLensFlare& flare = *at;
            flare.m_Intensity = intensity;
            flare.m_FrameStamp = m_FrameCount;
            const GmMat4& m = projection->m_Matrix;
            // Only rows 0, 1 and 3 of the projection are needed: x and y divided by w give the
            // screen position.
            const f32 x = m.m[0] * inCamera.x + m.m[1] * inCamera.y + m.m[2] * inCamera.z + m.m[3];
            const f32 y = m.m[4] * inCamera.x + m.m[5] * inCamera.y + m.m[6] * inCamera.z + m.m[7];
            const f32 w = m.m[12] * inCamera.x + m.m[13] * inCamera.y + m.m[14] * inCamera.z + m.m[15];
            const f32 r = light->m_FlareRadius;
            // The radius is added before dividing by w, so the quad shrinks with distance just as
            // the point's offset from the centre does.
            flare.m_X0 = (x - r) / w;
            flare.m_Y0 = (y - r) / w;
            flare.m_X1 = (x + r) / w;
            flare.m_Y1 = (y + r) / w;
            const GmVec3& colour = light->m_Premultiplied;
            flare.m_Color =
                Dx8ColorWordOpaque(intensity * colour.x, intensity * colour.y, intensity * colour.z);
        }
    }
    // Removes flares of lights no longer in the zone as well as the faded ones.
    std::erase_if(flares,
                  [this](const SVisionLensFlare& flare) { return flare.m_FrameStamp != m_FrameCount; });
}
