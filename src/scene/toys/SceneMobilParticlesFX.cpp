/*
 * Runs a particle effect as a scene toy: a pool of particle records, where record i is drawn by
 * sprite i of a sprite visual held in the toy's tree. Init or InitDefault builds the visual and
 * the tree. ResizeParticles then sizes the records and sprites together, frees every record and
 * registers Update as a fast call once. Each frame Update may emit a stand-alone burst: EmitBurst
 * calls EmitOne per particle, which takes a slot through TakeSlot and writes the sprite at once
 * through StepParticle. Update then steps every record, shows the tree only while a particle lives
 * and sets its box from the written positions. A record is free when its end time is 0, and the
 * texture is no field but the first bitmap of the tree's apply shader.
 */
#include "scene/toys/SceneMobilParticlesFX.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/Log.h"
#include "foundation/base/MwRandom.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/param/MwMemberSteps.h"
#include "geometry/GmColor.h"
#include "hms/HmsItem.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapApply.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderEnums.h"
#include "plug/shader/PlugShaderSprite.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualSprite.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

MW_REGISTER_CLASS(CSceneMobilParticlesFX, CSceneToy)

namespace
{
using CParticles = CSceneMobilParticlesFX;
// Plain members are read and written straight into their field.
constexpr u32 ParticlesPlain = MwAccess_Read | MwAccess_Write;
// Computed members add virtual get and set, so reads and writes of them go through VirtualGet and
// VirtualSet.
constexpr u32 ParticlesComputed = ParticlesPlain | MwAccess_VirtualGet | MwAccess_VirtualSet;
// The texture member also routes add and sub, through VirtualAdd and VirtualSub.
constexpr u32 ComputedNod = ParticlesComputed | MwAccess_VirtualAdd | MwAccess_VirtualSub;
// Draws are divided by this, so a draw of 0 maps to the bottom of a jitter range and a draw of
// 32767 to its top.
constexpr f32 ParticlesRandMax = 32767.0f;
// Curve keys closer than this count as equal, so Curve never divides by a near-zero segment
// length.
constexpr f32 CurveEpsilon = 0.00001f;
// Colour of an unused sprite: black with alpha 0, written with size 0 by ClearSprite.
constexpr f32 Cleared[4] = {0.f, 0.f, 0.f, 0.f};

// A real member whose label defaults to its name when none is given.
template <class FieldRef>
constexpr CMwMemberInfo ParticlesReal(u32 id, const char* name, const FieldRef& field,
                                      const char* label = nullptr)
{
    return MwMemberValue(EMwType_Real, id, name, field, label ? label : name, ParticlesPlain);
}
template <class FieldRef>
constexpr CMwMemberInfo Natural(u32 id, const char* name, const FieldRef& field)
{
    return MwMemberValue(EMwType_Natural, id, name, field, name, ParticlesPlain);
}
template <class FieldRef>
constexpr CMwMemberInfoRealRange Unit(u32 id, const char* name, const FieldRef& field,
                                      const char* label = nullptr)
{
    // A real member limited to the range 0 to 1, used for key times, alphas and jitters.
    return MwMemberRealRange(id, name, field, label ? label : name, ParticlesPlain, MwToolFlags_Default, 0.f,
                             1.f);
}
template <class FieldRef>
constexpr CMwMemberInfo Colour(u32 id, const char* name, const FieldRef& field)
{
    return MwMemberValue(EMwType_Color, id, name, field, name, ParticlesPlain);
}

// Each call advances the shared generator, so the order of draws fixes what every particle gets.
f32 ParticlesDraw()
{
    return static_cast<f32>(GetMwRandom().Next());
}

// A uniform draw in [-a, a].
f32 ParticlesJitter(f32 a)
{
    // Example: with a = 2, a draw of 0 gives -2 and a draw of 32767 gives 2.
    return -a + 2.f * a * ParticlesDraw() / ParticlesRandMax;
}

// Truncation toward zero into u32: negative and NaN give 0, past the range
// its largest value.
u32 TruncU32(f32 v)
{
    // Written as a negated test so that NaN, which fails every comparison, also returns 0.
    if (!(v > 0.f))
        return 0;
    // 4294967040 is the largest f32 below 2^32, so anything from it up saturates, and the cast
    // below only ever sees values u32 can hold.
    if (v >= 4294967040.f)
        return 0xFFFFFFFFu;
    return static_cast<u32>(v);
}

f32 Lerp(f32 a, f32 b, f32 s)
{
    // An s of 0 gives a, and an s of 1 gives b.
    return (1.f - s) * a + s * b;
}

// The piecewise-linear curve through four keys at 0, t1, t2 and 1.
f32 Curve(f32 f, f32 t1, f32 t2, f32 k0, f32 k1, f32 k2, f32 k3)
{
    // A first key time of about 0 makes the curve flat at k0 for the whole life.
    if (t1 < CurveEpsilon)
        return k0;
    if (f < t1)
        return Lerp(k0, k1, f / t1);
    // Equal t1 and t2 skip the middle segment, so the curve goes straight from k1 to the last
    // segment.
    if (f < t2 && std::fabs(t2 - t1) > CurveEpsilon)
        return Lerp(k1, k2, (f - t1) / (t2 - t1));
    // With t2 about 1, anything past t2 takes k3 directly and avoids dividing by 1 - t2. Example:
    // t1 = 0.25, t2 = 0.75, f = 0.9 gives (0.9 - 0.75) / 0.25 = 0.6 of the way from k2 to k3.
    if (std::fabs(1.f - t2) > CurveEpsilon)
        return Lerp(k2, k3, (f - t2) / (1.f - t2));
    return k3;
}

// One colour key of a new particle: hue then lightness jittered.
void JitterKey(const SMwColor& colour, f32 alpha, f32 hueJitter, f32 intensJitter, f32 (&out)[4])
{
    // Each key costs two draws, hue first and then the second component, so a particle's four keys
    // take eight draws in all.
    GmVec3 hsl;
    GmColorRgbToHsl(GmVec3{colour.r, colour.g, colour.b}, hsl);
    hsl.x = CSceneMobilParticlesFX::WrapHue(hsl.x + ParticlesJitter(hueJitter));
    // The jittered component is clamped to 0..1, so a jitter of 0.2 on a value of 0.95 can go no
    // higher than 1.
    hsl.y = std::clamp(hsl.y + ParticlesJitter(intensJitter), 0.f, 1.f);
    GmColorRgbAlpha rgb{};
    GmColorHslToRgb(hsl, 0, rgb);
    out[0] = rgb.r;
    out[1] = rgb.g;
    out[2] = rgb.b;
    out[3] = alpha;
}

// Reads the value as a node pointer; null or a node of any other class gives null.
CPlugBitmap* AsBitmap(const void* value)
{
    auto* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    return nod && nod->IsKindOf(CPlugBitmap::ClassId) ? static_cast<CPlugBitmap*>(nod) : nullptr;
}
} // namespace

// Describes every member for the member system; the order of Table is the order in which members
// are listed.
struct CSceneMobilParticlesFX::SMwMembers
{
    // No field: the count is the size of the record pool, read and resized through VirtualGet and
    // VirtualSet.
    static inline CMwMemberInfo MaxParticleCount =
        MwMemberValue(EMwType_Natural, Member_MaxParticleCount, "MaxParticleCount", MW_NO_FIELD,
                      "MaxParticleCount", ParticlesComputed);
    static inline CMwMemberInfo SplashStrength = ParticlesReal(
        Member_SplashStrength, "SplashStrength", MW_FIELD(CParticles, m_StandAloneSplashStrength));
    static inline CMwMemberInfo BirthPeriod =
        Natural(Member_BirthPeriod, "BirthPeriod", MW_FIELD(CParticles, m_BirthPeriod));
    static inline CMwMemberInfo LifeSpanBase =
        Natural(Member_LifeSpanBase, "LifeSpanBase", MW_FIELD(CParticles, m_LifeSpanBase));
    static inline CMwMemberInfo LifeSpanCoef =
        Natural(Member_LifeSpanCoef, "LifeSpanCoef", MW_FIELD(CParticles, m_LifeSpanCoef));
    static inline CMwMemberInfo Diam0 = ParticlesReal(Member_Diam0, "Diam0", MW_FIELD(CParticles, m_Diam0));
    static inline CMwMemberInfo Diam1 = ParticlesReal(Member_Diam1, "Diam1", MW_FIELD(CParticles, m_Diam1));
    static inline CMwMemberInfoRealRange DiamTime1 =
        Unit(Member_DiamTime1, "DiamTime1", MW_FIELD(CParticles, m_DiamTime1));
    static inline CMwMemberInfo Diam2 = ParticlesReal(Member_Diam2, "Diam2", MW_FIELD(CParticles, m_Diam2));
    static inline CMwMemberInfoRealRange DiamTime2 =
        Unit(Member_DiamTime2, "DiamTime2", MW_FIELD(CParticles, m_DiamTime2));
    static inline CMwMemberInfo Diam3 = ParticlesReal(Member_Diam3, "Diam3", MW_FIELD(CParticles, m_Diam3));
    static inline CMwMemberInfo DiamCoef =
        ParticlesReal(Member_DiamCoef, "DiamCoef", MW_FIELD(CParticles, m_DiamCoef));
    static inline CMwMemberInfo Col0 = Colour(Member_Col0, "Col0", MW_FIELD(CParticles, m_Col0));
    static inline CMwMemberInfoRealRange Col0Alpha =
        Unit(Member_Col0Alpha, "Col0Alpha", MW_FIELD(CParticles, m_Col0Alpha));
    static inline CMwMemberInfo Col1 = Colour(Member_Col1, "Col1", MW_FIELD(CParticles, m_Col1));
    static inline CMwMemberInfoRealRange Col1Alpha =
        Unit(Member_Col1Alpha, "Col1Alpha", MW_FIELD(CParticles, m_Col1Alpha));
    // The label differs from the name here, and for ColTime2 below.
    static inline CMwMemberInfoRealRange ColTime1 =
        Unit(Member_ColTime1, "ColTime1", MW_FIELD(CParticles, m_ColTime1), "Col2Time1");
    static inline CMwMemberInfo Col2 = Colour(Member_Col2, "Col2", MW_FIELD(CParticles, m_Col2));
    static inline CMwMemberInfoRealRange Col2Alpha =
        Unit(Member_Col2Alpha, "Col2Alpha", MW_FIELD(CParticles, m_Col2Alpha));
    static inline CMwMemberInfoRealRange ColTime2 =
        Unit(Member_ColTime2, "ColTime2", MW_FIELD(CParticles, m_ColTime2), "Col2Time2");
    static inline CMwMemberInfo Col3 = Colour(Member_Col3, "Col3", MW_FIELD(CParticles, m_Col3));
    static inline CMwMemberInfoRealRange Col3Alpha =
        Unit(Member_Col3Alpha, "Col3Alpha", MW_FIELD(CParticles, m_Col3Alpha));
    static inline CMwMemberInfoRealRange ColHueJitter =
        Unit(Member_ColHueJitter, "ColHueJitter", MW_FIELD(CParticles, m_ColHueJitter));
    static inline CMwMemberInfoRealRange ColIntensJitter =
        Unit(Member_ColIntensJitter, "ColIntensJitter", MW_FIELD(CParticles, m_ColIntensJitter));
    static inline CMwMemberInfo PosJitter =
        ParticlesReal(Member_PosJitter, "PosJitter", MW_FIELD(CParticles, m_PosJitter));
    static inline CMwMemberInfo SpeedNormBase =
        ParticlesReal(Member_SpeedNormBase, "SpeedNormBase", MW_FIELD(CParticles, m_SpeedNormBase));
    static inline CMwMemberInfo SpeedDirJitter =
        ParticlesReal(Member_SpeedDirJitter, "SpeedDirJitter", MW_FIELD(CParticles, m_SpeedDirJitter));
    static inline CMwMemberInfo SpeedNormJitter =
        ParticlesReal(Member_SpeedNormJitter, "SpeedNormJitter", MW_FIELD(CParticles, m_SpeedNormJitter));
    static inline CMwMemberInfo SpeedNormCoef =
        ParticlesReal(Member_SpeedNormCoef, "SpeedNormCoef", MW_FIELD(CParticles, m_SpeedNormCoef));
    static inline CMwMemberInfo RotBase =
        ParticlesReal(Member_RotBase, "RotBase", MW_FIELD(CParticles, m_RotBase));
    static inline CMwMemberInfo RotJitter =
        ParticlesReal(Member_RotJitter, "RotJitter", MW_FIELD(CParticles, m_RotJitter));
    static inline CMwMemberInfo RotSpeedBase =
        ParticlesReal(Member_RotSpeedBase, "RotSpeedBase", MW_FIELD(CParticles, m_RotSpeedBase));
    static inline CMwMemberInfo RotSpeedJitter =
        ParticlesReal(Member_RotSpeedJitter, "RotSpeedJitter", MW_FIELD(CParticles, m_RotSpeedJitter));
    static inline CMwMemberInfoVec3 Force =
        MwMemberVec3(Member_Force, "Force", MW_FIELD(CParticles, m_Force), "Force", ParticlesPlain);
    static inline CMwMemberInfo FluidFriction =
        ParticlesReal(Member_FluidFriction, "FluidFriction", MW_FIELD(CParticles, m_FluidFriction));
    static inline CMwMemberInfo PartCountBase =
        Natural(Member_PartCountBase, "PartCountBase", MW_FIELD(CParticles, m_PartCountBase));
    static inline CMwMemberInfo PartCountCoef =
        Natural(Member_PartCountCoef, "PartCountCoef", MW_FIELD(CParticles, m_PartCountCoef));
    // No field: the texture lives in the tree's shader, and add and sub are forwarded to the
    // bitmap itself.
    static inline CMwMemberInfoClass Texture =
        MwMemberClass(Member_Texture, "Texture", MW_NO_FIELD, "Texture", ComputedNod, MwToolFlags_Default,
                      &CPlugBitmap::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&MaxParticleCount,
                                                  &SplashStrength,
                                                  &BirthPeriod,
                                                  &LifeSpanBase,
                                                  &LifeSpanCoef,
                                                  &Diam0,
                                                  &Diam1,
                                                  &DiamTime1,
                                                  &Diam2,
                                                  &DiamTime2,
                                                  &Diam3,
                                                  &DiamCoef,
                                                  &Col0,
                                                  &Col0Alpha,
                                                  &Col1,
                                                  &Col1Alpha,
                                                  &ColTime1,
                                                  &Col2,
                                                  &Col2Alpha,
                                                  &ColTime2,
                                                  &Col3,
                                                  &Col3Alpha,
                                                  &ColHueJitter,
                                                  &ColIntensJitter,
                                                  &PosJitter,
                                                  &SpeedNormBase,
                                                  &SpeedDirJitter,
                                                  &SpeedNormJitter,
                                                  &SpeedNormCoef,
                                                  &RotBase,
                                                  &RotJitter,
                                                  &RotSpeedBase,
                                                  &RotSpeedJitter,
                                                  &Force,
                                                  &FluidFriction,
                                                  &PartCountBase,
                                                  &PartCountCoef,
                                                  &Texture};
    // Keeps the table in step with the declared member count; adding a member without a table
    // entry fails to compile.
    static_assert(std::size(Table) == MemberCount);
};
MW_REGISTER_MEMBERS(CSceneMobilParticlesFX, CSceneMobilParticlesFX::SMwMembers::Table)

CSceneMobilParticlesFX::CSceneMobilParticlesFX() = default;

CSceneMobilParticlesFX::~CSceneMobilParticlesFX()
{
    // Drops every record; the tree and the visual are left to the toy.
    m_Particles.Clear();
}

// ---------------------------------------------------------------- tree, shader, texture

CPlugShader* CSceneMobilParticlesFX::GetShader() const
{
    // Null before Init has set a tree.
    const CPlugTree* tree = GetTree();
    return tree ? tree->GetShader() : nullptr;
}

CPlugVisual* CSceneMobilParticlesFX::GetVisual() const
{
    const CPlugTree* tree = GetTree();
    return tree ? tree->GetVisual() : nullptr;
}

CPlugVisualSprite* CSceneMobilParticlesFX::GetSpriteVisual() const
{
    // Null unless the visual is a sprite visual, so callers that write sprites skip the writes
    // instead of casting wrongly.
    CPlugVisual* visual = GetVisual();
    return visual && visual->IsKindOf(CPlugVisualSprite::ClassId) ? static_cast<CPlugVisualSprite*>(visual)
                                                                  : nullptr;
}

CPlugBitmap* CSceneMobilParticlesFX::GetTexture() const
{
    // Only an apply shader carries bitmaps here; any other shader, or none, means no texture.
    CPlugShader* shader = GetShader();
    if (!shader || !shader->IsKindOf(CPlugShaderApply::ClassId))
        return nullptr;
    const auto* apply = static_cast<CPlugShaderApply*>(shader);
    // Only bitmap apply 0 is looked at.
    return apply->GetBitmapApplyCount() ? apply->GetBitmapApply(0)->GetBitmap() : nullptr;
}

// Returns the tree's apply shader, ready to be changed by this toy, or null when the tree has
// none.
CPlugShaderApply* CSceneMobilParticlesFX::OwnApplyShader()
{
    CPlugTree* tree = GetTree();
    CPlugShader* shader = tree ? tree->GetShader() : nullptr;
    if (!shader || !shader->IsKindOf(CPlugShaderApply::ClassId))
        return nullptr;
    // The built-in sprite shader of Quad sprites is shared by every tree that
    // draws them: the effect writes into a copy of its own.
    if (shader->IsKindOf(CPlugShaderSprite::ClassId) && shader->GetRefCount() > 1)
        shader = tree->SetShaderDuplicate(shader);
    return shader && shader->IsKindOf(CPlugShaderApply::ClassId) ? static_cast<CPlugShaderApply*>(shader)
                                                                 : nullptr;
}

void CSceneMobilParticlesFX::SetTexture(CPlugBitmap* bitmap)
{
    CPlugShaderApply* shader = OwnApplyShader();
    if (!shader)
        return;
    // With no bitmap apply yet, null is a no-op. A first bitmap turns off ambient and diffuse,
    // modulates the sprite colour with the texture and blends by source alpha.
    if (shader->GetBitmapApplyCount() == 0)
    {
        if (!bitmap)
            return;
        shader->SetUseAmbientDiffuse(false, false);
        shader->AddBitmapApply(bitmap, GxTexOp_Modulate, 0);
        shader->SetBlend(GxBlend_SrcAlpha, GxBlend_InvSrcAlpha);
        return;
    }
    // With a bitmap apply present, only its bitmap is swapped; null is passed on as it is.
    shader->GetBitmapApply(0)->SetBitmap(bitmap);
}

// ---------------------------------------------------------------- members

u32 CSceneMobilParticlesFX::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_MaxParticleCount:
        // Reports the current pool size, which is the count last set, capped at MaxParticles.
        return MwAnswerValue<u32>(path, out, m_Particles.GetCount());
    case Member_Texture:
        return MwAnswerNod(path, out, GetTexture());
    default:
        return CSceneToy::VirtualGet(path, out);
    }
}

u32 CSceneMobilParticlesFX::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    // A count above MaxParticles is refused. Any accepted count resizes, which frees every live
    // particle even if the size is unchanged.
    case Member_MaxParticleCount:
    {
        u32 count = 0;
        if (!MwTakeValue(path, value, count) || !SetMaxParticleCount(count))
            return MwParam_NullOrRange;
        return MwParam_Ok;
    }
    case Member_Texture:
    {
        CPlugBitmap* current = GetTexture();
        u32 result = MwParam_Ok;
        // When MwForwardPastNod handles the call, handing it through the lambda to the current
        // texture node, its result is returned; otherwise the texture itself is set below.
        if (MwForwardPastNod(path, current, result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
            return result;
        // A null value passes and empties the texture slot through SetTexture.
        if (value && !AsBitmap(value))
            return MwParam_NullOrRange; // only a bitmap; the texture stays
        SetTexture(AsBitmap(value));
        return MwParam_Ok;
    }
    default:
        return CSceneToy::VirtualSet(path, value);
    }
}

u32 CSceneMobilParticlesFX::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Texture)
        return CSceneToy::VirtualAdd(path, value);
    // Add and sub only mean something on the texture node; if nothing takes the call the answer
    // stays NullOrRange.
    u32 result = MwParam_NullOrRange;
    MwForwardPastNod(path, GetTexture(), result, [&](CMwNod& nod) { return nod.ParamAdd(path, value); });
    return result;
}

u32 CSceneMobilParticlesFX::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Texture)
        return CSceneToy::VirtualSub(path, value);
    u32 result = MwParam_NullOrRange;
    MwForwardPastNod(path, GetTexture(), result, [&](CMwNod& nod) { return nod.ParamSub(path, value); });
    return result;
}

// ---------------------------------------------------------------- chunks

void CSceneMobilParticlesFX::ArchiveFields(CClassicArchive& ar, u32 version)
{
    // Slots for values that are read and dropped; on write they write 0.
    u32 uSkip = 0;
    f32 rSkip = 0.f;
    const auto u = [&](u32& v) { ar.ArchiveNat32(&v); };
    const auto r = [&](f32& v) { ar.ArchiveReal(&v); };
    const auto key = [&](SMwColor& colour, f32& alpha)
    {
        r(colour.r);
        r(colour.g);
        r(colour.b);
        r(alpha);
    };
    r(m_Diam0);
    r(m_Diam1);
    // Versions 0 to 3 hold two diameters, an unused natural and two colour keys. From version 4
    // there are key times and Diam2, and version 5 adds Diam3 and the last two keys. Example:
    // version 4 reads Diam0, Diam1, DiamTime1, Diam2, DiamTime2, then the Col0 and Col1 keys.
    if (version <= 3)
    {
        u(uSkip);
        key(m_Col0, m_Col0Alpha);
        key(m_Col1, m_Col1Alpha);
    }
    else
    {
        r(m_DiamTime1);
        r(m_Diam2);
        r(m_DiamTime2);
        if (version >= 5)
            r(m_Diam3);
        // DiamCoef exists only from version 6; older data leaves the current value alone.
        if (version >= 6)
            r(m_DiamCoef);
        key(m_Col0, m_Col0Alpha);
        key(m_Col1, m_Col1Alpha);
        if (version >= 5)
        {
            r(m_ColTime1);
            key(m_Col2, m_Col2Alpha);
            r(m_ColTime2);
            key(m_Col3, m_Col3Alpha);
        }
    }
    u(m_LifeSpanBase);
    u(m_LifeSpanCoef);
    // An unused real exists in versions 1 to 5 only.
    if (version != 0 && version != 6)
        r(rSkip);
    u(m_BirthPeriod);
    r(m_PosJitter);
    r(m_SpeedNormBase);
    r(m_SpeedNormCoef);
    r(m_SpeedDirJitter);
    r(m_SpeedNormJitter);
    u(m_PartCountBase);
    u(m_PartCountCoef);
    r(m_Force.x);
    r(m_Force.y);
    r(m_Force.z);
    r(m_FluidFriction);
    // The colour jitters exist from version 2; version 0 and 1 data keeps the current values.
    if (version >= 2)
    {
        r(m_ColHueJitter);
        r(m_ColIntensJitter);
    }
    ar.ArchiveBool(&m_StandAlone);
    // Any nonzero read value becomes 1, so the stand-alone flag only ever holds 0 or 1.
    if (!ar.IsWriting())
        m_StandAlone = m_StandAlone != 0 ? 1 : 0;
    // Rotation settings are stored only in version 3; every other version keeps the values the
    // object already had.
    if (version == 3)
    {
        r(m_RotBase);
        r(m_RotJitter);
        r(m_RotSpeedBase);
        r(m_RotSpeedJitter);
    }
}

u32 CSceneMobilParticlesFX::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Chunk ids Chunk_V0 to Chunk_V6 are versions 0 to 6, the version being chunkId - Chunk_V0.
    if (chunkId < Chunk_V0 || chunkId > Chunk_V6)
        return CSceneToy::ArchiveChunk(ar, chunkId);
    u32 count = m_Particles.GetCount();
    ar.ArchiveNat32(&count);
    // The count is checked before any field is read, so an oversized count throws and nothing
    // after it is taken in.
    if (!ar.IsWriting() && count > MaxParticles)
    {
        CFastString text;
        text.Format("ParticlesFX: %u particles refused (at most %u)", count, MaxParticles);
        throw CClassicBufferException(0, text);
    }
    ArchiveFields(ar, chunkId - Chunk_V0);
    // The pool is resized after the fields are read, which frees all particles and blanks the
    // sprites.
    if (!ar.IsWriting())
        ResizeParticles(count);
    return 0;
}

// ---------------------------------------------------------------- set-up

void CSceneMobilParticlesFX::Init(u32 count, CPlugBitmap* texture, u32 renderMode)
{
    // Counts above MaxParticles are cut down here instead of being refused.
    count = std::min(count, MaxParticles);
    const CMwNodRef<CPlugVisualSprite> visual(new CPlugVisualSprite);
    // The visual is made dynamic, because its sprites are rewritten every frame.
    if (visual->HasFlag(CPlugVisual::Flag_IsGeometryStatic))
    {
        visual->SetIsGeometryStatic(false);
        visual->AddFlags(CPlugVisual::Flag_GeometryChanged);
    }
    visual->SetRenderMode(renderMode);
    // Empty box until Update sets one from the live particles.
    visual->SetBBox(GmBox{{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}});
    auto* tree = new CPlugTree; // owned by the solid once set
    tree->SetVisual(visual.Get(), nullptr, true);
    SetTree(tree);
    // The texture is set only when the tree already has an apply shader with no bitmap; otherwise
    // the argument is ignored.
    if (texture && texture->IsKindOf(CPlugBitmap::ClassId))
    {
        CPlugShader* shader = tree->GetShader();
        if (shader && shader->IsKindOf(CPlugShaderApply::ClassId) &&
            static_cast<CPlugShaderApply*>(shader)->GetBitmapApplyCount() == 0)
            SetTexture(texture);
    }
    const GmVec3 origin{0.f, 0.f, 0.f};
    // One blank sprite per record; ResizeParticles below sets the vertex count again and clears
    // them.
    for (u32 i = 0; i < count; ++i)
        visual->AddSprite(origin, 0.f, Cleared, 0.f, 1.0f);
    // Box-based visibility relies on the box that Update writes each frame.
    tree->SetFlag(CPlugTree::Flag_TestBBoxVisibility, true);
    ResizeParticles(count);
}

void CSceneMobilParticlesFX::InitDefault()
{
    // 64 particles, no texture, quad sprites.
    Init(64, nullptr, CPlugVisualSprite::ERenderMode_Quad);
}

bool CSceneMobilParticlesFX::SetMaxParticleCount(u32 count)
{
    // A refused count is logged and nothing changes; the caller gets false.
    if (count > MaxParticles)
    {
        LogLine.Clear();
        LogLine.AppendFormat("ParticlesFX: MaxParticleCount %u refused (at most %u)\r\n", count,
                             MaxParticles);
        LogFlush();
        return false;
    }
    ResizeParticles(count);
    return true;
}

void CSceneMobilParticlesFX::ResizeParticles(u32 count)
{
    // Records and sprites are kept the same size. Every record is freed and the slot search
    // restarts at 0.
    count = std::min(count, MaxParticles);
    m_Particles.SetCount(count);
    for (SParticle& particle : m_Particles)
        particle.m_EndTime = 0;
    m_NextSlot = 0;
    if (CPlugVisualSprite* visual = GetSpriteVisual())
    {
        visual->SetVertexCount(count);
        for (u32 i = 0; i < count; ++i)
            ClearSprite(visual, i);
    }
    GetItem()->SetCollisionGroup(EHmsCollisionGroup_None);
    // Update is registered once only; a later resize finds m_UpdateCmd set and adds nothing.
    if (!m_UpdateCmd)
        m_UpdateCmd = m_Mechs.AddFastCall(this, &CSceneMobilParticlesFX::Update, UpdateScheme);
}

void CSceneMobilParticlesFX::ClearSprite(CPlugVisualSprite* visual, u32 i)
{
    // Indices past the visual's sprites are ignored.
    if (visual && i < visual->GetVertexCount())
        visual->SetSprite(i, GmVec3{0.f, 0.f, 0.f}, 0.f, Cleared, 0.f, 1.0f);
}

// Frees every record and blanks every sprite, keeping the pool and sprite counts.
void CSceneMobilParticlesFX::Clear()
{
    CPlugVisualSprite* visual = GetSpriteVisual();
    const u32 sprites = visual ? visual->GetVertexCount() : 0;
    for (u32 i = 0; i < sprites; ++i)
        ClearSprite(visual, i);
    for (SParticle& particle : m_Particles)
    {
        particle.m_EndTime = 0;
        particle.m_BirthTime = 0;
    }
}

void CSceneMobilParticlesFX::OnAddedToScene()
{
    // The emitter position is remembered here, so the first stand-alone burst spreads from this
    // place.
    if (const GmIso4* location = GetLocation(nullptr))
        m_EmitterLocation = *location;
    Clear();
    CSceneToy::OnAddedToScene();
}

// ---------------------------------------------------------------- emission

u32 CSceneMobilParticlesFX::TakeSlot()
{
    // Searches round-robin from m_NextSlot for a free record. If none is free, m_NextSlot itself
    // is reused and its particle overwritten. Example: n = 4, next 3, records 3 and 0 live, 1
    // free: record 1 is taken and next becomes 2.
    const u32 n = m_Particles.GetCount();
    if (m_NextSlot >= n)
        m_NextSlot = 0;
    u32 taken = m_NextSlot;
    for (u32 k = 0; k < n; ++k)
    {
        const u32 i = (m_NextSlot + k) % n;
        if (m_Particles[i].m_EndTime == 0)
        {
            taken = i;
            break;
        }
    }
    m_NextSlot = taken + 1 < n ? taken + 1 : 0;
    return taken;
}

void CSceneMobilParticlesFX::EmitOne(const GmVec3& position, const GmVec3& direction, f32 strength, u32 birth,
                                     u32 now)
{
    CPlugVisualSprite* visual = GetSpriteVisual();
    if (m_Particles.GetCount() == 0 || !visual)
        return;
    // 1. Life and speed.
    const u32 life = TruncU32(static_cast<f32>(m_LifeSpanCoef) * strength + static_cast<f32>(m_LifeSpanBase));
    const f32 speed = strength * m_SpeedNormCoef + m_SpeedNormBase;
    // 2. Birth position: z, y, x.
    GmVec3 p;
    // Every particle costs 17 draws in this order: 3 for position, 3 for direction, 1 for speed, 2
    // for rotation and 8 for colour keys.
    p.z = position.z + ParticlesJitter(m_PosJitter);
    p.y = position.y + ParticlesJitter(m_PosJitter);
    p.x = position.x + ParticlesJitter(m_PosJitter);
    // 3. Direction: z, y, x, then normalised.
    GmVec3 d;
    d.z = direction.z + ParticlesJitter(m_SpeedDirJitter);
    d.y = direction.y + ParticlesJitter(m_SpeedDirJitter);
    d.x = direction.x + ParticlesJitter(m_SpeedDirJitter);
    d.Normalize();
    // 4. Velocity with the relative speed jitter.
    const GmVec3 velocity =
        d *
        (speed * (1.f - m_SpeedNormJitter + 2.f * m_SpeedNormJitter * ParticlesDraw() / ParticlesRandMax));
    // 5. Rotation.
    const f32 angle = m_RotBase + ParticlesJitter(m_RotJitter);
    const f32 rotSpeed = m_RotSpeedBase + ParticlesJitter(m_RotSpeedJitter);
    // 6. The four colour keys.
    SParticle fresh;
    JitterKey(m_Col0, m_Col0Alpha, m_ColHueJitter, m_ColIntensJitter, fresh.m_Colors[0]);
    JitterKey(m_Col1, m_Col1Alpha, m_ColHueJitter, m_ColIntensJitter, fresh.m_Colors[1]);
    JitterKey(m_Col2, m_Col2Alpha, m_ColHueJitter, m_ColIntensJitter, fresh.m_Colors[2]);
    JitterKey(m_Col3, m_Col3Alpha, m_ColHueJitter, m_ColIntensJitter, fresh.m_Colors[3]);
    // 7. Into a record, shown at once.
    fresh.m_EndTime = birth + life;
    fresh.m_BirthTime = birth;
    fresh.m_Velocity = velocity;
    fresh.m_Position = p;
    fresh.m_Angle = angle;
    fresh.m_RotSpeed = rotSpeed;
    // Strength also scales the particle's size curve in StepParticle.
    fresh.m_SizeFactor = strength;
    const u32 i = TakeSlot();
    m_Particles[i] = fresh;
    // Stepping with dt 0 writes the sprite at once; a particle whose end is not after now is freed
    // here instead.
    StepParticle(i, now, 0.f, nullptr, visual, nullptr);
}

void CSceneMobilParticlesFX::EmitAlongSegment(u32& nextTime, u32 now, const GmVec3& posA, const GmVec3& posB,
                                              const GmVec3& dirA, const GmVec3& dirB, f32 strengthA,
                                              f32 strengthB)
{
    // nextTime is the emission cursor: births run from it toward now, and it is left at the first
    // birth not yet due.
    const u32 t0 = nextTime;
    if (t0 == now)
        return;
    // A BirthPeriod of 0 is taken as 1, so the loop always advances; u64 keeps t from wrapping
    // past the u32 range.
    const u64 period = std::max(m_BirthPeriod, 1u);
    const f32 span = static_cast<f32>(now - t0);
    u64 t = t0;
    for (; t < now; t += period)
    {
        // g is the fraction of the way from t0 to now. Example: t0 = 1000, now = 1100, period 40
        // gives births at 1000, 1040 and 1080 with g = 0, 0.4 and 0.8, and nextTime becomes 1120.
        const f32 g = static_cast<f32>(static_cast<u32>(t) - t0) / span;
        EmitOne(posA * (1.f - g) + posB * g, dirA * (1.f - g) + dirB * g,
                (1.f - g) * strengthA + g * strengthB, static_cast<u32>(t), now);
    }
    nextTime = t > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(t);
}

void CSceneMobilParticlesFX::EmitBurst(const GmVec3& position, const GmVec3& previous,
                                       const GmVec3& direction, f32 strength, u32 step, u32 firstTime)
{
    const u32 now = GameTimeNow();
    GmVec3 group = position;
    GmVec3 move{0.f, 0.f, 0.f};
    u64 t = now;
    // A step of 0 emits one group at position and time now. Otherwise groups start at previous at
    // firstTime, or at now when firstTime is 0, and move toward position.
    if (step != 0)
    {
        group = previous;
        if (firstTime != now)
        {
            const u32 span = firstTime < now ? now - firstTime : firstTime - now;
            // Example: previous x 0, position x 10, firstTime 1000, now 1100, step 25 gives a move
            // of 2.5 per group. Groups then fall at 1000, 1025, 1050 and 1075 with x at 0, 2.5, 5
            // and 7.5.
            move = (position - previous) * (static_cast<f32>(step) / static_cast<f32>(span));
        }
        t = firstTime != 0 ? firstTime : now;
    }
    // Particles per group: coef times strength plus base, capped at MaxParticles.
    const u32 n =
        std::min(TruncU32(static_cast<f32>(m_PartCountCoef) * strength + static_cast<f32>(m_PartCountBase)),
                 MaxParticles);
    for (;;)
    {
        // At least one group is always emitted, even when t is already at or past now.
        for (u32 k = 0; k < n; ++k)
            EmitOne(group, direction, strength, static_cast<u32>(t), now);
        t += step;
        if (t >= now)
            break;
        group += move;
    }
}

// ---------------------------------------------------------------- per frame

bool CSceneMobilParticlesFX::StepParticle(u32 i, u32 now, f32 dt, const GmIso4* frame,
                                          CPlugVisualSprite* visual, GmVec3* out)
{
    // Returns true only for a live particle, whose sprite was written and whose written position
    // went to out.
    SParticle& p = m_Particles[i];
    // 1. Free, or a life of zero: left alone.
    if (p.m_EndTime == 0 || p.m_EndTime == p.m_BirthTime)
        return false;
    // 2. Ended (or not born yet): freed.
    if (now >= p.m_EndTime || now < p.m_BirthTime)
    {
        p.m_EndTime = 0;
        p.m_BirthTime = 0;
        ClearSprite(visual, i);
        return false;
    }
    // 3. Moved, then friction, then the force.
    p.m_Position += p.m_Velocity * dt;
    p.m_Velocity -= p.m_Velocity * m_FluidFriction;
    p.m_Velocity += m_Force * dt;
    p.m_Angle += dt * p.m_RotSpeed;
    // 4. to 6. Age, size and colour.
    const f32 f = static_cast<f32>(now - p.m_BirthTime) / static_cast<f32>(p.m_EndTime - p.m_BirthTime);
    const f32 size =
        Curve(f, m_DiamTime1, m_DiamTime2, m_Diam0, m_Diam1, m_Diam2, m_Diam3) * m_DiamCoef * p.m_SizeFactor;
    f32 colour[4];
    for (u32 c = 0; c < 4; ++c)
        colour[c] = Curve(f, m_ColTime1, m_ColTime2, p.m_Colors[0][c], p.m_Colors[1][c], p.m_Colors[2][c],
                          p.m_Colors[3][c]);
    // 7. Written position.
    GmVec3 written = p.m_Position;
    if (frame)
        written.SetRotated(p.m_Position - frame->m_Trans, *frame);
    // 8. The sprite.
    if (visual && i < visual->GetVertexCount())
        visual->SetSprite(i, written, size, colour, p.m_Angle, 1.0f);
    if (out)
        *out = written;
    return true;
}

void CSceneMobilParticlesFX::Update()
{
    // Without a command buffer there is no clock, so nothing moves.
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    if (!core)
        return;
    // 1. and 2. The times of the frame.
    const u32 now = *core->GetClock().GetTime();
    const u32 prev = core->GetClock().GetFrameStartTime();
    // If the clock went back, the last emission time is pulled down to now, so the birth-period
    // test below still works.
    if (m_LastEmissionTime > now)
        m_LastEmissionTime = now;
    // 3. Stand-alone emission.
    const GmIso4* location = m_StandAlone ? GetLocation(nullptr) : nullptr;
    // A burst happens only once more than BirthPeriod ms have passed since the last one; u64 keeps
    // the sum from wrapping.
    if (location && static_cast<u64>(m_LastEmissionTime) + m_BirthPeriod < now)
    {
        const GmIso4 here = *location;
        // The burst spreads from the previous emitter place to the current one and goes along
        // column 1 of the emitter's rotation.
        EmitBurst(here.m_Trans, m_EmitterLocation.m_Trans, here.m_Rot.GetColumn(1),
                  m_StandAloneSplashStrength, m_BirthPeriod, m_LastEmissionTime);
        m_LastEmissionTime = now;
        m_EmitterLocation = here;
    }
    // 4. The frame's duration.
    if (now == prev)
        return;
    // The signed difference turns milliseconds into seconds; a clock going back gives a negative
    // dt.
    const f32 dt = static_cast<f32>(static_cast<s32>(now - prev)) * 0.001f;
    // 5. Every record stepped.
    CPlugVisualSprite* visual = GetSpriteVisual();
    const GmIso4* frame = m_StandAlone ? GetLocation(nullptr) : nullptr;
    // In stand-alone mode the frame is copied once and every particle is written relative to it.
    const GmIso4 frameCopy = frame ? *frame : GmIso4Identity;
    GmVec3 lo{FLT_MAX, FLT_MAX, FLT_MAX};
    GmVec3 hi{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    bool lived = false;
    const u32 n = m_Particles.GetCount();
    for (u32 i = 0; i < n; ++i)
    {
        GmVec3 written;
        if (!StepParticle(i, now, dt, frame ? &frameCopy : nullptr, visual, &written))
            continue;
        lived = true;
        // The box takes in only particles that are alive after this step.
        lo.Set(std::min(lo.x, written.x), std::min(lo.y, written.y), std::min(lo.z, written.z));
        hi.Set(std::max(hi.x, written.x), std::max(hi.y, written.y), std::max(hi.z, written.z));
    }
    if (visual)
        visual->AddFlags(CPlugVisual::Flag_DynamicVerticesChanged);
    // 6. Visibility and box.
    if (CPlugTree* tree = GetTree())
    {
        // Example: lo (-1, 0, 0) and hi (3, 2, 0) give centre (1, 1, 0) and half-sizes (2, 1, 0).
        tree->SetFlag(CPlugTree::Flag_IsVisible, lived);
        // Halves first: with no live particle the box is centre 0, half-sizes
        // -FLT_MAX (finite).
        tree->SetBBox(GmBox{lo * 0.5f + hi * 0.5f, hi * 0.5f - lo * 0.5f});
    }
}
