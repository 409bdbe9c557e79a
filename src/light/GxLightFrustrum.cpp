/*
 * Registers the frustum light and exposes its volume through computed members. Near, far, vertical
 * field of view and aspect ratio are read from and written into m_Volume on demand, while the
 * attenuation and face booleans map to bits of m_FrustumFlags. The constructor, SetFrustum, the
 * four real setters and every chunk read end in UpdateDerived, so m_DerivedX and m_DerivedY follow
 * the volume. Three chunks store the volume and flags in different forms, and only 0x0400A002 is
 * declared writable.
 */
#include "light/GxLightFrustrum.h"

#include "foundation/base/ClassicArchive.h"
#include "geometry/GmBox.h"
#include "geometry/GmMath.h"
#include "light/GxLightAccess.h"

#include <cmath>
#include <cstring>

MW_REGISTER_CLASS(GxLightFrustrum, GxLightBall)

namespace
{
// These members have no field, so reads and writes go through VirtualGet and VirtualSet.
constexpr u32 FrustrumByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;

// The frustum flag bit of a boolean member; 0 for the others.
u32 FaceOfMember(u32 memberId)
{
    if (memberId == GxLightFrustrum::Member_DoAttenuation)
        return GxLightFrustrum::Face_DoAttenuation;
    // The UseFace ids follow the Face bits' order, so an id n after UseFacePosX maps to bit 1<<n.
    // UseFaceNegY, three after, gives 0x08 = Face_NegY.
    if (memberId >= GxLightFrustrum::Member_UseFacePosX && memberId <= GxLightFrustrum::Member_UseFaceNegZ)
        return 1u << (memberId - GxLightFrustrum::Member_UseFacePosX);
    return 0;
}

constexpr CMwMemberInfo Computed(u32 type, u32 id, const char* name, const char* label)
{
    return MwMemberValue(type, id, name, MW_NO_FIELD, label, FrustrumByNod);
}
} // namespace

struct GxLightFrustrum::SMwMembers
{
    static inline CMwMemberInfo NearZ = Computed(EMwType_Real, Member_NearZ, "NearZ", "NearZ");
    static inline CMwMemberInfo FarZ = Computed(EMwType_Real, Member_FarZ, "FarZ", "FarZ");
    static inline CMwMemberInfo FovY = Computed(EMwType_Real, Member_FovY, "FovY", "FovY");
    static inline CMwMemberInfo RatioXY = Computed(EMwType_Real, Member_RatioXY, "RatioXY", "Width/Height");
    static inline CMwMemberInfo DoAttenuation =
        Computed(EMwType_Bool, Member_DoAttenuation, "DoAttenuation", "Attenuation");
    static inline CMwMemberInfo PosX = Computed(EMwType_Bool, Member_UseFacePosX, "UseFacePosX", "FacePosX");
    static inline CMwMemberInfo NegX = Computed(EMwType_Bool, Member_UseFaceNegX, "UseFaceNegX", "FaceNegX");
    static inline CMwMemberInfo PosY = Computed(EMwType_Bool, Member_UseFacePosY, "UseFacePosY", "FacePosY");
    static inline CMwMemberInfo NegY = Computed(EMwType_Bool, Member_UseFaceNegY, "UseFaceNegY", "FaceNegY");
    static inline CMwMemberInfo PosZ = Computed(EMwType_Bool, Member_UseFacePosZ, "UseFacePosZ", "FacePosZ");
    static inline CMwMemberInfo NegZ = Computed(EMwType_Bool, Member_UseFaceNegZ, "UseFaceNegZ", "FaceNegZ");
    static inline CMwMemberInfo* const Table[] = {&NearZ, &FarZ, &FovY, &RatioXY, &DoAttenuation, &PosX,
                                                  &NegX,  &PosY, &NegY, &PosZ,    &NegZ};
};
MW_REGISTER_MEMBERS(GxLightFrustrum, GxLightFrustrum::SMwMembers::Table)

GxLightFrustrum::GxLightFrustrum() : m_FrustumFlags(Face_PosZ), m_Volume{}, m_DerivedX{}, m_DerivedY{}
{
    m_Volume.SetPerspectiveFov(30.0f, 1.0f, 0.5f, 10.0f);
    // Clears the quadratic falloff that the ball constructor set, so the projector starts without
    // attenuation coefficients.
    m_Attenuation1 = 0.0f;
    m_Attenuation2 = 0.0f;
    UpdateDerived();
}

void GxLightFrustrum::SetFrustum(const GmFrustum& frustum)
{
    m_Volume.Copy(frustum);
    UpdateDerived();
}

void GxLightFrustrum::UpdateDerived()
{
    // Both derived frustums are rebuilt from the current volume; code that writes m_Volume
    // directly needs this call too.
    m_DerivedX.SetReciprocalX(m_Volume);
    m_DerivedY.SetReciprocalY(m_Volume);
}

// An orthographic volume holds a box (centre, half-size) in the six floats.
f32 GxLightFrustrum::GetNear() const
{
    // In an orthographic volume m_Near holds the box centre's z and m_Far its half depth, so
    // centre 5 and half depth 3 give near 2 and far 8.
    return m_Volume.IsOrtho() ? m_Volume.m_Near - m_Volume.m_Far : m_Volume.m_Near;
}

f32 GxLightFrustrum::GetFar() const
{
    return m_Volume.IsOrtho() ? m_Volume.m_Near + m_Volume.m_Far : m_Volume.m_Far;
}

f32 GxLightFrustrum::GetFovY() const
{
    const f32 halfHeight = (m_Volume.m_MaxSlopeY - m_Volume.m_MinSlopeY) * 0.5f;
    // Half the slope spread is the tangent of the half angle, and atan2 of it times 360/π gives
    // the full angle in degrees. Slopes ±0.268 give a 15° half angle and a 30° full angle.
    return std::atan2(halfHeight, 1.0f) * (2.0f / GmPi) * 180.0f;
}

// ---------------------------------------------------------------------------
u32 GxLightFrustrum::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const u32 id = MwCurrentMemberId(path);
    switch (id)
    {
    case Member_NearZ:
        return MwAnswerValue<f32>(path, out, GetNear());
    case Member_FarZ:
        return MwAnswerValue<f32>(path, out, GetFar());
    case Member_FovY:
        return MwAnswerValue<f32>(path, out, GetFovY());
    case Member_RatioXY:
        return MwAnswerValue<f32>(path, out, GetRatioXY());
    default:
        // Flag members report 1 or 0 as a u32.
        if (const u32 face = FaceOfMember(id))
            return MwAnswerValue<u32>(path, out, (m_FrustumFlags & face) ? 1u : 0u);
        return GxLightBall::VirtualGet(path, out);
    }
}

u32 GxLightFrustrum::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    // Flag members are handled first: any nonzero value sets the bit and zero clears it.
    if (const u32 face = FaceOfMember(id))
    {
        u32 on;
        if (!MwTakeValue(path, value, on))
            return MwParam_NullOrRange;
        m_FrustumFlags = on ? (m_FrustumFlags | face) : (m_FrustumFlags & ~face);
        return MwParam_Ok;
    }
    // Radius and the ball's other members go to GxLightBall.
    if (id != Member_NearZ && id != Member_FarZ && id != Member_FovY && id != Member_RatioXY)
        return GxLightBall::VirtualSet(path, value);
    f32 v;
    if (!MwTakeValue(path, value, v))
        return MwParam_NullOrRange;
    const GmFrustum& f = m_Volume;
    switch (id)
    {
    case Member_NearZ:
    {
        const f32 far = GetFar();
        // Near is capped 0.01 below the current far, so with far 10, asking for 12 stores 9.99.
        // Far is clamped the same way above near.
        const f32 near = v > far - 0.01f ? far - 0.01f : v;
        m_Volume.SetPerspective(f.m_MinSlopeX, f.m_MinSlopeY, f.m_MaxSlopeX, f.m_MaxSlopeY, near, far);
        break;
    }
    case Member_FarZ:
    {
        const f32 near = GetNear();
        const f32 far = v < near + 0.01f ? near + 0.01f : v;
        m_Volume.SetPerspective(f.m_MinSlopeX, f.m_MinSlopeY, f.m_MaxSlopeX, f.m_MaxSlopeY, near, far);
        break;
    }
    case Member_FovY:
    {
        f32 fov = v;
        // The test is written negated so that NaN also becomes 180.
        if (!(fov <= 180.0f))
            fov = 180.0f;
        else if (fov <= 0.01f)
            fov = 0.01f;
        f32 near = 0.0f, far = 0.0f;
        m_Volume.GetDepths(near, far);
        // The current ratio and depths are kept; only the angle changes.
        m_Volume.SetPerspectiveFov(fov, GetRatioXY(), near, far);
        break;
    }
    default:
        m_Volume.SetRatio(v);
        break;
    }
    UpdateDerived();
    return MwParam_Ok;
}

// ---------------------------------------------------------------------------
void GxLightFrustrum::ReadCornerVolume(CClassicArchive& ar)
{
    ar.ArchiveBool(&m_Volume.m_IsOrtho);
    GmBox box{};
    box.Archive(ar);
    // An orthographic box keeps its centre and half-size in the six floats, the layout that
    // GetNear and GetFar decode. A perspective volume keeps the box's min and max corners.
    if (m_Volume.IsOrtho())
    {
        m_Volume.m_MinSlopeX = box.m_Center.x;
        m_Volume.m_MinSlopeY = box.m_Center.y;
        m_Volume.m_Near = box.m_Center.z;
        m_Volume.m_MaxSlopeX = box.m_HalfSize.x;
        m_Volume.m_MaxSlopeY = box.m_HalfSize.y;
        m_Volume.m_Far = box.m_HalfSize.z;
        return;
    }
    const GmVec3 min = box.GetMin();
    const GmVec3 max = box.GetMax();
    m_Volume.m_MinSlopeX = min.x;
    m_Volume.m_MinSlopeY = min.y;
    m_Volume.m_Near = min.z;
    m_Volume.m_MaxSlopeX = max.x;
    m_Volume.m_MaxSlopeY = max.y;
    m_Volume.m_Far = max.z;
}

u32 GxLightFrustrum::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case 0x0400A000:
    {
        // In the oldest form, two booleans after the volume give only the attenuation and NegZ
        // bits; the other flag bits keep their current values.
        ReadCornerVolume(ar);
        u32 c[2] = {};
        ar.ArchiveBool(c, 2);
        m_FrustumFlags =
            c[0] ? (m_FrustumFlags | Face_DoAttenuation) : (m_FrustumFlags & ~Face_DoAttenuation);
        m_FrustumFlags = c[1] ? (m_FrustumFlags | Face_NegZ) : (m_FrustumFlags & ~Face_NegZ);
        break;
    }
    case 0x0400A001:
        ReadCornerVolume(ar);
        // The whole flag word follows the volume.
        GxArchiveRawWord(ar, m_FrustumFlags);
        break;
    case 0x0400A002:
    {
        ar.ArchiveBool(&m_Volume.m_IsOrtho);
        f32* six[6] = {&m_Volume.m_MinSlopeX, &m_Volume.m_MinSlopeY, &m_Volume.m_Near,
                       &m_Volume.m_MaxSlopeX, &m_Volume.m_MaxSlopeY, &m_Volume.m_Far};
        // Orthographic volumes pass through a box: on reading the six floats come from the box
        // read, on writing from GetBox.
        if (m_Volume.IsOrtho())
        {
            GmBox box = m_Volume.GetBox();
            box.ArchiveRaw(ar);
            const f32 floats[6] = {box.m_Center.x,   box.m_Center.y,   box.m_Center.z,
                                   box.m_HalfSize.x, box.m_HalfSize.y, box.m_HalfSize.z};
            for (u32 i = 0; i < 6; ++i)
                *six[i] = floats[i];
        }
        else
        {
            // The six floats as 24 raw little-endian bytes.
            for (f32* value : six)
            {
                u32 word = 0;
                // memcpy moves the float's bit pattern into a word and back, so the value passes
                // unchanged through the byte-order conversion.
                std::memcpy(&word, value, 4);
                GxArchiveRawWord(ar, word);
                std::memcpy(value, &word, 4);
            }
        }
        GxArchiveRawWord(ar, m_FrustumFlags);
        break;
    }
    default:
        return GxLightBall::ArchiveChunk(ar, chunkId);
    }
    // Only after a read are the derived frustums rebuilt.
    if (!ar.IsWriting())
        UpdateDerived();
    return 0;
}
