// CVisionViewportDx8: the zone's lights as fixed-function device lights.
// Directional and point lights are numbered first and stay on for the whole
// zone; ball lights follow them, set but off, for the per-object choice of
// the state layer.
#include "foundation/base/Log.h"
#include "light/GxLightBall.h"
#include "vision/Dx8Color.h"
#include "vision/Dx8StateCache.h"
#include "vision/VisionViewportDx8.h"

#include <bit>
#include <cmath>

// The ambient colour saved at the first EnableLights(false), put back by the next
// EnableLights(true).
u32 CVisionViewportDx8::s_AmbientCopy = 0;
// True from a switch-off until the next switch-on. It is static, so it is shared by every
// viewport.
bool CVisionViewportDx8::s_IsAmbientOff = false;
// Lets the warning about an unnormalised direction appear once per run.
bool CVisionViewportDx8::s_DirectionWarned = false;

namespace
{
// Far enough for any scene, and its square still a finite float.
const f32 LightRangeUnlimited = std::bit_cast<f32>(0x5F7FFFFFu);

// The diffuse colour is the premultiplied colour with alpha 1. Range is unlimited and the constant
// attenuation is 1, so intensity does not fall with distance; all other fields stay zero.
SRenderLight MakeLight(u32 type, const GxLight& light)
{
    SRenderLight out{};
    out.m_Type = type;
    const GmVec3& c = light.m_Premultiplied;
    out.m_Diffuse = {c.x, c.y, c.z, 1.0f};
    out.m_Range = LightRangeUnlimited;
    out.m_Attenuation0 = 1.0f;
    return out;
}

// Only a light with a GxLight carrying DoLighting counts. Any other light gets no device index and
// is skipped in every bucket.
bool IsLighting(const CHmsCorpusLight* light)
{
    return light->GetGxLight() != nullptr && light->GetGxLight()->HasFlag(GxLight::Flag_DoLighting);
}
} // namespace

// Device indices go in order: directional, then point, then ball. Example: 2 directional, 1 point
// and 3 ball lights take 0–1, 2 and 3–5, giving an always-on count of 3 and a light count of 6.
void CVisionViewportDx8::SetZoneLights(const SHmsLightBuckets* buckets, bool allowAmbient)
{
    m_FirstBallLight = nullptr;
    m_LightBuckets = buckets;
    CRenderDevice* device = m_Device.Get();

    m_AmbientLight = nullptr;
    // Opaque black, unless ambient is allowed and the first plain light is lighting. Only that
    // first plain light is used.
    u32 ambient = 0xFF000000u;
    if (allowAmbient && buckets && !buckets->m_Buckets[GxLight::Kind_Plain].empty())
    {
        const CHmsCorpusLight* light = buckets->m_Buckets[GxLight::Kind_Plain].front();
        if (IsLighting(light))
        {
            m_AmbientLight = light->GetGxLight();
            const GmVec3& c = m_AmbientLight->m_Premultiplied;
            ambient = Dx8ColorWordOpaque(c.x, c.y, c.z);
        }
    }
    SetRenderStateCached(RenderState_Ambient, ambient);
    // Clears the switch-off state, so the next EnableLights(false) saves this zone's ambient.
    s_IsAmbientOff = false;

    // The previous count is kept so that indices the last zone used beyond the new always-on
    // lights can be switched off.
    const u32 oldCount = m_LightCount;
    u32 index = 0;
    m_DirectionalLights.clear();
    m_BallLights.clear();
    if (buckets)
    {
        for (CHmsCorpusLight* corpus : buckets->m_Buckets[GxLight::Kind_Directional])
        {
            if (!IsLighting(corpus))
                continue;
            // The direction is the third column of the light's rotation.
            GmVec3 dir = corpus->GetLocation().m_Rot.GetColumn(2);
            const f32 lengthSq = dir.GetSquaredLength();
            // When the length differs from 1 by 1e-5 or more, the light's own location is
            // rewritten. Above 1e-5 it becomes a rotation built from the normalised direction with
            // the old translation; otherwise it becomes identity and the direction becomes +Z.
            if (std::fabs(lengthSq - 1.0f) >= 0.00001f)
            {
                const f32 length = std::sqrt(lengthSq);
                GmIso4 repaired = GmIso4Identity;
                if (length > 0.00001f)
                {
                    dir = dir * (1.0f / length);
                    repaired.m_Rot.SetFromDir(dir);
                    repaired.m_Trans = corpus->GetLocation().m_Trans;
                }
                else
                    dir.Set(0.0f, 0.0f, 1.0f);
                corpus->SetOwnLocation(repaired);
                if (!s_DirectionWarned)
                {
                    s_DirectionWarned = true;
                    LogLine.Clear();
                    LogLine << "Warning : Directionnal light vector not normalized, Length = " << length
                            << "\r\n";
                    LogFlush();
                }
            }
            // Directional and ball lights are kept as records with their corpus; point lights are
            // only sent to the device.
            SLightRecord record{corpus, MakeLight(RenderLight_Directional, *corpus->GetGxLight())};
            record.m_Light.m_Direction = {dir.x, dir.y, dir.z};
            m_DirectionalLights.push_back(record);
            if (device)
                device->SetLight(index, record.m_Light);
            ++index;
        }
        for (CHmsCorpusLight* corpus : buckets->m_Buckets[GxLight::Kind_Point])
        {
            if (!IsLighting(corpus))
                continue;
            SRenderLight light = MakeLight(RenderLight_Point, *corpus->GetGxLight());
            const GmVec3& p = corpus->GetLocation().m_Trans;
            light.m_Position = {p.x, p.y, p.z};
            if (device)
                device->SetLight(index, light);
            ++index;
        }
    }
    m_AlwaysOnLightCount = index;
    if (buckets)
    {
        for (CHmsCorpusLight* corpus : buckets->m_Buckets[GxLight::Kind_Ball])
        {
            if (!IsLighting(corpus))
                continue;
            const auto* ball = static_cast<const GxLightBall*>(corpus->GetGxLight());
            // A ball is a point light whose range is its radius, with the ball's linear and
            // quadratic attenuation.
            SLightRecord record{corpus, MakeLight(RenderLight_Point, *ball)};
            const GmVec3& p = corpus->GetLocation().m_Trans;
            record.m_Light.m_Position = {p.x, p.y, p.z};
            record.m_Light.m_Range = ball->m_Radius;
            record.m_Light.m_Attenuation1 = ball->m_Attenuation1;
            record.m_Light.m_Attenuation2 = ball->m_Attenuation2;
            m_BallLights.push_back(record);
            if (!m_FirstBallLight)
                m_FirstBallLight = corpus;
            if (device)
                device->SetLight(index, record.m_Light);
            ++index;
        }
    }
    m_LightCount = index;

    if (device)
    {
        // Only the always-on lights are enabled, and ball lights stay off. Example: old count 6
        // with 2 always-on now switches 2 to 5 off.
        for (u32 i = 0; i < m_AlwaysOnLightCount; ++i)
            device->LightEnable(i, 1);
        for (u32 i = m_AlwaysOnLightCount; i < oldCount; ++i)
            device->LightEnable(i, 0);
    }
    // No ball light is on yet, so both per-object slots are empty.
    m_LightsOnCount = m_AlwaysOnLightCount;
    m_ObjectLightSlots[0] = -1;
    m_ObjectLightSlots[1] = -1;
}

void CVisionViewportDx8::EnableLights(bool on)
{
    // A second switch-off keeps the colour of the first, so that switching
    // on again never restores the black of the unlit pass.
    if (on && s_IsAmbientOff)
        SetRenderStateCached(RenderState_Ambient, s_AmbientCopy);
    else if (!on && !s_IsAmbientOff)
    {
        s_AmbientCopy = Dx8StateCache::GetRenderState(RenderState_Ambient);
        SetRenderStateCached(RenderState_Ambient, 0);
    }
    s_IsAmbientOff = !on;
    // Returns when the on count already matches, for example a second switch-on. Switching off
    // also disables any ball lights held in the two object slots and empties them.
    if (on ? m_LightsOnCount == m_AlwaysOnLightCount : m_LightsOnCount == 0)
        return;
    CRenderDevice* device = m_Device.Get();
    if (device)
        for (u32 i = 0; i < m_AlwaysOnLightCount; ++i)
            device->LightEnable(i, on ? 1 : 0);
    if (on)
    {
        m_LightsOnCount = m_AlwaysOnLightCount;
        return;
    }
    for (s32& slot : m_ObjectLightSlots)
    {
        if (slot >= 0 && device)
            device->LightEnable(u32(slot), 0);
        slot = -1;
    }
    m_LightsOnCount = 0;
}

void CVisionViewportDx8::ResetLights()
{
    // Lights are switched off before the records are dropped, so no device light stays on for a
    // zone that is gone.
    EnableLights(false);
    m_LightBuckets = nullptr;
    m_AmbientLight = nullptr;
    m_DirectionalLights.clear();
    m_BallLights.clear();
    m_FirstBallLight = nullptr;
    m_LightCount = 0;
}

void CVisionViewportDx8::SetLighting(u32 lighting)
{
    // The same value does nothing. A change marks every shader changed.
    if (lighting == m_Lighting)
        return;
    m_Lighting = lighting;
    MarkAllShadersChanged();
}
