/*
 * Wraps one CHmsLight, created in the constructor, and reaches the light's description, a GxLight,
 * through it. The typed setters change the description only when IsKindOf matches their kind. The
 * Create calls install a new description and then apply those setters in order. The Light member
 * forwards member paths past the description, and the archive chunk is whatever the light's own
 * Archive writes or reads.
 */
#include "scene/SceneLight.h"

#include "foundation/base/ClassicArchive.h"
#include "hms/HmsLight.h"
#include "hms/HmsZone.h"
#include "light/GxLightAccess.h"
#include "light/GxLightAmbient.h"
#include "light/GxLightDirectional.h"
#include "light/GxLightFrustrum.h"
#include "light/GxLightPoint.h"
#include "light/GxLightSpot.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"

MW_REGISTER_CLASS(CSceneLight, CScenePocEmitter)

struct CSceneLight::SMwMembers
{
    // The member has no field: every access goes through the Virtual overrides below, which act on
    // the light's current description.
    static inline CMwMemberInfoClass Light =
        MwMemberClass(Member_Light, "Light", MW_NO_FIELD, "Light",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet |
                          MwAccess_VirtualAdd | MwAccess_VirtualSub,
                      MwToolFlags_Default, &GxLight::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Light};
};
MW_REGISTER_MEMBERS(CSceneLight, CSceneLight::SMwMembers::Table)

namespace
{
// Used by CreateBall and CreateSpot through SetBallRange.
constexpr f32 DefaultRange = 5.0f;
constexpr f32 DefaultLevel = 0.33f;

template <class T>
T* DescriptionOf(const CSceneLight& light)
{
    // With no description, or one of another kind, the result is null, so the typed setters do
    // nothing.
    GxLight* description = light.GetGxLight();
    return description && description->IsKindOf(T::ClassId) ? static_cast<T*>(description) : nullptr;
}
} // namespace

CSceneLight::CSceneLight()
{
    // The scene object names itself as the light's owner. The light given to SetHmsPoc is what
    // GetLight later casts back, so GetLight and GetGxLight rely on this step.
    CHmsLight* light = new CHmsLight;
    light->SetOwner(this);
    SetHmsPoc(light);
    CScenePoc::SwitchOn();
    SetStoredOnState(true);
}

CSceneLight::~CSceneLight() = default;

CHmsLight* CSceneLight::GetLight() const
{
    return static_cast<CHmsLight*>(GetHmsPoc());
}

GxLight* CSceneLight::GetGxLight() const
{
    return GetLight()->GetGxLight();
}

u32 CSceneLight::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CScenePocEmitter::ArchiveChunk(ar, chunkId);
    return GetLight()->Archive(ar);
}

u32 CSceneLight::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    if (MwCurrentMemberId(path) != Member_Light)
        return CScenePocEmitter::VirtualGet(path, out);
    return MwAnswerNod(path, out, GetGxLight());
}

u32 CSceneLight::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Light)
        return CScenePocEmitter::VirtualSet(path, value);
    u32 result = MwParam_Ok;
    // The result stays MwParam_Ok unless forwarding to the description sets it.
    MwForwardPastNod(path, GetGxLight(), result, [&](CMwNod& nod) { return nod.ParamSet(path, value); });
    return result;
}

u32 CSceneLight::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Light)
        return CScenePocEmitter::VirtualAdd(path, value);
    u32 result = MwParam_Ok;
    MwForwardPastNod(path, GetGxLight(), result, [&](CMwNod& nod) { return nod.ParamAdd(path, value); });
    return result;
}

u32 CSceneLight::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Light)
        return CScenePocEmitter::VirtualSub(path, value);
    u32 result = MwParam_Ok;
    MwForwardPastNod(path, GetGxLight(), result, [&](CMwNod& nod) { return nod.ParamSub(path, value); });
    return result;
}

const GmIso4* CSceneLight::GetLocation(CSceneSector* sector)
{
    // Kind_Plain also stands for no description at all, so a light without one has no location
    // either.
    if (GetLightKind() == GxLight::Kind_Plain)
        return nullptr;
    // A null sector asks for the location in no zone.
    return &GetLight()->GetLocationInZone(sector ? sector->GetZone() : nullptr);
}

void CSceneLight::GetBBox(GmBox& out)
{
    if (CSceneMobil* mobil = GetActiveLinkMobil())
    {
        mobil->GetBBox(out);
        return;
    }
    // With no active link, the box is centred at the origin with half size 1.
    out.m_Center = {0.f, 0.f, 0.f};
    out.m_HalfSize = {1.f, 1.f, 1.f};
}

void CSceneLight::ClearSector(CSceneSector* sector)
{
    if (sector && sector->GetZone())
        sector->GetZone()->RemoveLight(GetLight());
}

u32 CSceneLight::GetLightKind() const
{
    const GxLight* description = GetGxLight();
    return description ? description->GetLightType() : GxLight::Kind_Plain;
}

u32 CSceneLight::GetUpdateType() const
{
    return GetLight()->GetUpdateType();
}

void CSceneLight::SetUpdateType(u32 value)
{
    GetLight()->SetUpdateType(value);
}

void CSceneLight::SetPosition(const GmVec3& position)
{
    GmIso4 location;
    location.SetIdentity();
    location.m_Trans = position;
    SetLocation(location, nullptr);
}

void CSceneLight::SetGxLight(GxLight* light)
{
    GetLight()->SetGxLight(light);
}

void CSceneLight::SetColor(const GmVec3& colour)
{
    if (GxLight* description = GetGxLight())
        description->SetColor(colour, 1.0f);
}

void CSceneLight::SetBallRange(f32 radius, f32 level)
{
    // Takes effect only when the description IsKindOf GxLightBall; CreateSpot's call relies on
    // that holding for a spot description.
    if (GxLightBall* ball = DescriptionOf<GxLightBall>(*this))
        ball->SetQuadraticAttenuation(radius, level);
}

void CSceneLight::SetSpotCone(f32 inner, f32 outer, f32 falloff)
{
    if (GxLightSpot* spot = DescriptionOf<GxLightSpot>(*this))
        spot->SetAngles(inner, outer, falloff);
}

void CSceneLight::SetProjector(const GmFrustum& frustum, CPlugBitmap* bitmap)
{
    if (GxLightFrustrum* projector = DescriptionOf<GxLightFrustrum>(*this))
        projector->SetFrustum(frustum);
    // The bitmap is set on the light whatever the description's kind; only the frustum needs a
    // projector description.
    GetLight()->SetProjectorBitmap(bitmap);
}

void CSceneLight::CreateAmbient(const GmVec3& colour)
{
    // The temporary reference holds the new description through SetGxLight and lets go at the end
    // of the statement. SetGxLight must come first because the setters after it act on the current
    // description.
    SetGxLight(CMwNodRef<GxLight>(new GxLightAmbient).Get());
    SetColor(colour);
}

void CSceneLight::CreatePoint(const GmVec3& colour)
{
    SetGxLight(CMwNodRef<GxLight>(new GxLightPoint).Get());
    SetColor(colour);
}

void CSceneLight::CreateBall(const GmVec3& colour)
{
    SetGxLight(CMwNodRef<GxLight>(new GxLightBall).Get());
    SetColor(colour);
    SetBallRange(DefaultRange, DefaultLevel);
}

void CSceneLight::CreateDirectional(const GmVec3& colour)
{
    SetGxLight(CMwNodRef<GxLight>(new GxLightDirectional).Get());
    SetColor(colour);
}

void CSceneLight::CreateFrustum(const GmFrustum& frustum, CPlugBitmap* bitmap)
{
    SetGxLight(CMwNodRef<GxLight>(new GxLightFrustrum).Get());
    SetProjector(frustum, bitmap);
}

void CSceneLight::CreateSpot()
{
    SetGxLight(CMwNodRef<GxLight>(new GxLightSpot).Get());
    SetBallRange(DefaultRange, DefaultLevel);
    // No colour is set for a spot.
    SetSpotCone(20.0f, 30.0f, 1.0f);
}
