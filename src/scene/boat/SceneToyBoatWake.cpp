// CSceneToyBoat: the wake and the bow splash. The wake is a trail toy
// following the boat: a flat ribbon that starts as a point at the stern, on
// the water, and widens as its rings age (twice the boat's width after
// WakeDuration), its colour added to the water's and fading to nothing; it
// lives while the boat makes way and fades out when the boat stops. The
// splash is a particle effect the boat feeds: drops thrown up and outwards
// at both sides of the bow, more and faster the faster the boat sails,
// falling back under gravity.
#include "scene/boat/SceneToyBoat.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderEnums.h"
#include "plug/shader/PlugShaderSprite.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualSprite.h"
#include "scene/SceneSector.h"
#include "scene/toys/SceneMobilParticlesFX.h"
#include "scene/toys/SceneToyTrail.h"

#include <algorithm>
#include <cmath>

namespace
{
// The wake's update runs after the boats have moved.
constexpr u32 WakeScheme = 30;
constexpr f32 WakeDuration = 6.0f;
constexpr u32 WakeRings = 48;
// Above the waterline, so that the ribbon lies on a calm sea.
constexpr f32 WakeHeight = 0.3f;
// Below this speed (the boat's own unit) the wake fades out and the bow
// throws nothing; at SplashFullSpeed it throws the most.
constexpr f32 WakeMinSpeed = 0.3f;
constexpr f32 SplashFullSpeed = 7.0f;
constexpr u32 SplashParticles = 120;
// Emissions further apart than this start again from now.
constexpr u32 SplashGapMs = 500;

void SetUpSplash(CSceneMobilParticlesFX& fx, CPlugBitmap* texture)
{
    fx.Init(SplashParticles, texture, CPlugVisualSprite::ERenderMode_Quad);
    if (texture && fx.GetTexture() != texture)
        fx.SetTexture(texture);
    if (CPlugTree* tree = fx.GetTree())
    {
        CPlugShader* shader = tree->GetShader();
        // The built-in sprite shader is shared: the splash blends through a copy.
        if (shader && shader->IsKindOf(CPlugShaderSprite::ClassId) && shader->GetRefCount() > 1)
            shader = tree->SetShaderDuplicate(shader);
        if (shader && shader->IsKindOf(CPlugShaderApply::ClassId))
            static_cast<CPlugShaderApply*>(shader)->SetBlend(GxBlend_SrcAlpha, GxBlend_InvSrcAlpha);
    }
    fx.SetStandAlone(false);
    fx.m_BirthPeriod = 40;
    fx.m_LifeSpanBase = 400;
    fx.m_LifeSpanCoef = 700;
    fx.m_Diam0 = 0.3f;
    fx.m_Diam1 = 1.4f;
    fx.m_DiamTime1 = 1.0f;
    fx.m_Col0 = SMwColor{0.95f, 0.97f, 1.0f};
    fx.m_Col0Alpha = 0.75f;
    fx.m_Col1 = SMwColor{0.9f, 0.94f, 1.0f};
    fx.m_Col1Alpha = 0.f;
    fx.m_PosJitter = 0.2f;
    fx.m_SpeedNormBase = 1.0f;
    fx.m_SpeedNormCoef = 4.0f;
    fx.m_SpeedDirJitter = 0.25f;
    fx.m_SpeedNormJitter = 0.3f;
    fx.m_Force = GmVec3{0.f, -9.8f, 0.f};
    fx.m_FluidFriction = 0.02f;
    fx.m_PartCountBase = 1;
    fx.m_PartCountCoef = 0;
}
} // namespace

void CSceneToyBoat::SetWakeBitmaps(CPlugBitmap* wake, CPlugBitmap* splash)
{
    if (wake == m_WakeBitmap.Get() && splash == m_SplashBitmap.Get())
        return;
    m_WakeBitmap = wake;
    m_SplashBitmap = splash;
    RemoveWake();
    if (GetScene())
        MakeWake();
}

void CSceneToyBoat::MakeWake()
{
    RemoveWake();
    CSceneSector* sector = GetSector();
    if (!sector)
        return;
    const f32 length = m_RealBoatLength > 0.f ? m_RealBoatLength : 10.f;
    const f32 width = m_RealBoatWidth > 0.f ? m_RealBoatWidth : 3.f;
    const CMwNodRef<CSceneToyTrail> wake(m_WakeBitmap ? new CSceneToyTrail : nullptr);
    // Cross-sections across the boat (the side axis up x forward), centred
    // on the stern at the water, in the boat's own axes.
    if (wake && wake->Init(WakeScheme, this, nullptr, GmVec3{0.f, WakeHeight, -0.5f * length},
                           GmVec3{0.f, 1.f, 0.f}, GmVec3{0.f, 0.f, 1.f}, GmVec2{width, 0.f}, WakeDuration,
                           WakeRings, 1, 1.f, m_WakeBitmap.Get(), true))
    {
        wake->SetTrailColor(0.8f, 0.85f, 0.85f, 1.f);
        wake->SetFadeColor(0.f, 0.f, 0.f, 0.f);
        if (CPlugShaderApply* shader = wake->GetTrailShader())
            shader->SetIsDoubleSided(true);
        sector->AddMobil(wake.Get(), GmIso4Identity);
        wake->SetLocation(GmIso4Identity);
        m_Wake = wake;
    }
    if (m_SplashBitmap)
    {
        const CMwNodRef<CSceneMobilParticlesFX> splash(new CSceneMobilParticlesFX);
        SetUpSplash(*splash, m_SplashBitmap.Get());
        sector->AddMobil(splash.Get(), GmIso4Identity);
        splash->Clear();
        m_Splash = splash;
        m_SplashNext[0] = m_SplashNext[1] = 0;
    }
    UpdateWake();
}

void CSceneToyBoat::RemoveWake()
{
    if (m_Wake)
    {
        const CMwNodRef<CSceneToyTrail> wake(m_Wake);
        m_Wake = nullptr;
        wake->SetActive(false);
        if (wake->GetScene())
            wake->Detach();
    }
    if (m_Splash)
    {
        const CMwNodRef<CSceneMobilParticlesFX> splash(m_Splash);
        m_Splash = nullptr;
        if (splash->GetScene())
            splash->Detach();
    }
}

void CSceneToyBoat::UpdateWake()
{
    const f32 speed = std::fabs(m_fSpeed);
    if (CSceneToyTrail* wake = m_Wake.Get())
    {
        const bool moving = speed > WakeMinSpeed;
        if (moving != wake->IsActive())
            wake->SetActive(moving);
    }
    CSceneMobilParticlesFX* splash = m_Splash.Get();
    const GmIso4* location = GetLocation(nullptr);
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    if (!splash || !location || !core)
        return;
    const u32 now = *core->GetClock().GetTime();
    const f32 strength = std::clamp((speed - WakeMinSpeed) / (SplashFullSpeed - WakeMinSpeed), 0.f, 1.f);
    const f32 length = m_RealBoatLength > 0.f ? m_RealBoatLength : 10.f;
    const f32 width = m_RealBoatWidth > 0.f ? m_RealBoatWidth : 3.f;
    const GmVec3 side = location->m_Rot.GetColumn(0);
    const GmVec3 up = location->m_Rot.GetColumn(1);
    const GmVec3 ahead = location->m_Rot.GetColumn(2);
    for (u32 s = 0; s < 2; ++s)
    {
        const f32 out = s == 0 ? -1.f : 1.f;
        GmVec3 at = location->m_Trans + side * (out * 0.08f * width) + ahead * (0.46f * length) + up * 0.2f;
        GmVec3 direction = up * 0.75f + side * (out * 0.55f) + ahead * 0.35f;
        direction.Normalize();
        u32& next = m_SplashNext[s];
        if (strength <= 0.f || next == 0 || now - next > SplashGapMs)
            next = now; // nothing owed from a stop or a gap
        else
            splash->EmitAlongSegment(next, now, m_SplashFrom[s], at, direction, direction, strength,
                                     strength);
        m_SplashFrom[s] = at;
    }
}
