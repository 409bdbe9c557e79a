/*
 * Keeps one vertex per sprite and adapts the generic 3D visual interface to that layout. The size,
 * angle and width ratio ride in the normal slot, written by MakeSprite and read back by
 * GetSpriteEx. RenderMode and SortBackToFront are exposed through the member table, loaded from
 * two chunk versions and changed through VirtualSet. Transform, RayIntersect and UpdateBBox read
 * the size from m_Normal.x.
 */
#include "plug/visual/PlugVisualSprite.h"

#include "foundation/base/ClassicArchive.h"
#include "plug/shader/PlugReflect.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/visual/PlugVisualMath.h"
#include "plug/visual/PlugVisualUnlit.h"

#include <algorithm>

MW_REGISTER_CLASS(CPlugVisualSprite, CPlugVisual3D)

namespace
{
constexpr const char* s_RenderModeNames[] = {"Quad", "RotatedQuad"};
// Fixed count, independent of the number of sprites.
constexpr u32 SpriteTexCoordEntries = 4;

CPlugVertex MakeSprite(const GmVec3& centre, f32 size, const f32 (&color)[4], f32 angle, f32 widthRatio)
{
    CPlugVertex v;
    v.m_Position = centre;
    // GetSpriteEx reads x, y and z back as size, angle and width ratio, so the two must agree.
    v.m_Normal.Set(size, angle, widthRatio);
    std::copy_n(color, 4, v.m_Color);
    return v;
}
} // namespace

struct CPlugVisualSprite::SMwMembers
{
    // Only RenderMode carries MwAccess_VirtualSet, the one member that VirtualSet handles itself.
    static inline CMwMemberInfoEnum RenderMode = MwMemberEnum(
        Member_RenderMode, "RenderMode", MW_FIELD(CPlugVisualSprite, m_RenderMode), "RenderMode",
        MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet, MwToolFlags_Default, "", s_RenderModeNames);
    static inline CMwMemberInfo SortBackToFront = MwMemberValue(
        EMwType_Bool, Member_SortBackToFront, "SortBackToFront",
        MW_FIELD(CPlugVisualSprite, m_SortBackToFront), "Sort back=>front", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&RenderMode, &SortBackToFront};
};
MW_REGISTER_MEMBERS(CPlugVisualSprite, CPlugVisualSprite::SMwMembers::Table)

CPlugVisualSprite::CPlugVisualSprite()
{
    m_Flags |= Flag_UseColorVertex;
}

CPlugVisualSprite::CPlugVisualSprite(const CPlugVisualSprite& src)
    : CPlugVisual3D(src), m_SortBackToFront(src.m_SortBackToFront), m_RenderMode(src.m_RenderMode)
{
}

u32 CPlugVisualSprite::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ClassId:
        ar.ArchiveNat32(&m_RenderMode);
        break;
    case ClassId + 1:
        ar.ArchiveNat32(&m_RenderMode);
        ar.ArchiveBool(&m_SortBackToFront);
        break;
    default:
        return CPlugVisual3D::ArchiveChunk(ar, chunkId);
    }
    // Either chunk can load a mode such as 5; it is reset to Quad so that later code only sees 0
    // or 1. Base chunks return before this check.
    if (m_RenderMode > ERenderMode_RotatedQuad)
        m_RenderMode = ERenderMode_Quad;
    return 0;
}

u32 CPlugVisualSprite::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_RenderMode)
        return CPlugVisual3D::VirtualSet(path, value);
    u32 mode;
    // A mode of 2 is refused and the current mode is kept.
    if (!MwTakeValue(path, value, mode) || mode > ERenderMode_RotatedQuad)
        return MwParam_NullOrRange;
    SetRenderMode(mode);
    return MwParam_Ok;
}

void CPlugVisualSprite::SetRenderMode(u32 mode)
{
    // Setting the same mode again leaves Flags_Changed alone. There is no range check here;
    // VirtualSet checks first.
    if (mode == m_RenderMode)
        return;
    m_RenderMode = mode;
    m_Flags |= Flags_Changed;
}

u32 CPlugVisualSprite::GetKind() const
{
    return EPlugVisualKind_Sprite;
}

void CPlugVisualSprite::AdaptShader(CPlugShader* shader)
{
    PlugAdaptShaderUnlit(shader);
}

CPlugVisual* CPlugVisualSprite::CreateCopy() const
{
    return new CPlugVisualSprite(*this);
}

u32 CPlugVisualSprite::GetTexCoordEntryCount() const
{
    return SpriteTexCoordEntries;
}

// Each sprite is a single vertex, so there is no index list.
u32 CPlugVisualSprite::GetIndexCount(u16**)
{
    return 0;
}

void CPlugVisualSprite::CopyIndices(u16*) {}

void CPlugVisualSprite::Inverse() {}

s32 CPlugVisualSprite::AddTexCoords(f32, f32, f32, f32)
{
    return 0;
}

void CPlugVisualSprite::Transform(const GmIso4& m)
{
    // Only the x-axis scale is measured. A uniform scale of 2 doubles every size, while angle and
    // width ratio stay unchanged.
    const f32 scale = PlugRotate(m.m_Rot, GmVec3{1, 0, 0}).GetLength();
    for (CPlugVertex& v : m_Vertices)
    {
        PlugPlacePoint(v.m_Position, m);
        v.m_Normal.x *= scale;
    }
    m_Flags |= Flag_GeometryChanged;
}

bool CPlugVisualSprite::RayIntersect(const GmVec3& origin, const GmVec3& direction, bool, f32& distance,
                                     GmVec3* normal, SPlugRayHit* hit)
{
    for (u32 i = 0; i < m_Vertices.GetCount(); ++i)
    {
        const GmVec3 d = m_Vertices[i].m_Position - origin;
        const f32 h = d.Dot(direction);
        const f32 half = m_Vertices[i].m_Normal.x / 2;
        // Each sprite is tested as a sphere of diameter size. A centre at (0, 0, 5) with size 2
        // and a +z ray from the origin gives h = 5 and a perpendicular distance of 0, so it is a
        // hit at 5. The first sprite in array order that passes is returned.
        if (!(half * half > (d - direction * h).GetSquaredLength()))
            continue;
        distance = h;
        if (hit)
        {
            hit->m_Corner[0] = hit->m_Corner[1] = hit->m_Corner[2] = static_cast<u16>(i);
            hit->m_U = hit->m_V = 0;
        }
        if (normal)
            normal->Set(0, 0, -1);
        return true;
    }
    return false;
}

void CPlugVisualSprite::UpdateBBox()
{
    if (!m_Vertices.GetCount())
        return;
    f32 largest = m_Vertices[0].m_Normal.x;
    for (const CPlugVertex& v : m_Vertices)
        largest = std::max(largest, v.m_Normal.x);
    CPlugVisual3D::UpdateBBox();
    // The box is grown by half the largest sprite on each axis; a largest size of 4 adds 2.
    m_BBox.m_HalfSize += GmVec3{largest / 2, largest / 2, largest / 2};
}

void CPlugVisualSprite::AddSprite(const GmVec3& centre, f32 size, const f32 (&color)[4], f32 angle,
                                  f32 widthRatio)
{
    m_Vertices.Add(MakeSprite(centre, size, color, angle, widthRatio));
}

void CPlugVisualSprite::SetSprite(u32 index, const GmVec3& centre, f32 size, const f32 (&color)[4], f32 angle,
                                  f32 widthRatio)
{
    // The index must name an existing sprite.
    m_Vertices[index] = MakeSprite(centre, size, color, angle, widthRatio);
}

void CPlugVisualSprite::GetSprite(u32 index, GmVec3& centre, f32& size, f32 (&color)[4]) const
{
    f32 angle, ratio;
    GetSpriteEx(index, centre, size, color, angle, ratio);
}

void CPlugVisualSprite::GetSpriteEx(u32 index, GmVec3& centre, f32& size, f32 (&color)[4], f32& angle,
                                    f32& widthRatio) const
{
    const CPlugVertex& v = m_Vertices[index];
    centre = v.m_Position;
    size = v.m_Normal.x;
    angle = v.m_Normal.y;
    widthRatio = v.m_Normal.z;
    std::copy_n(v.m_Color, 4, color);
}
