#include "plug/solid/PlugSurface.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/FastBuffer.h"
#include "geometry/GmCollide.h"
#include "geometry/GmSurf.h"

#include <algorithm>

MW_REGISTER_ABSTRACT(CPlugSurface, CPlug)

struct CPlugSurface::SMwMembers
{
    static inline CMwMemberInfo IsWeight =
        MwMemberValue(EMwType_Bool, Member_IsWeight, "IsWeight", MW_FIELD(CPlugSurface, m_IsWeight),
                      "IsWeight", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&IsWeight};
};
MW_REGISTER_MEMBERS(CPlugSurface, CPlugSurface::SMwMembers::Table)

namespace
{
// The triangle-mesh surface (its class lives with the mesh surfaces).
constexpr u32 SurfaceCrystalClassId = 0x0900D000;

constexpr SPlugSurfaceMaterial DefaultMaterial = {1.0f, 0.5f};

// Indexed [larger type][smaller type]; empty (null) until set up.
PlugSurfacePairFunc s_PairTable[CPlugSurface::SurfTypeCount][CPlugSurface::SurfTypeCount] = {};

CFastBuffer<SPlugSurfaceMaterial>& Materials()
{
    static CFastBuffer<SPlugSurfaceMaterial> s_Materials;
    return s_Materials;
}
} // namespace

CPlugSurface::CPlugSurface() : m_BBox{{0.0f, 0.0f, 0.0f}, {-1.0f, -1.0f, -1.0f}}, m_IsWeight(1) {}

CPlugSurface::~CPlugSurface() = default;

u32 CPlugSurface::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ClassId:
        m_Id.Archive(ar);
        return 0;
    case ClassId + 1:
        ar.ArchiveBool(&m_IsWeight);
        return 0;
    default:
        return CPlug::ArchiveChunk(ar, chunkId);
    }
}

u32 CPlugSurface::GetSurfType() const
{
    return SurfType_Base;
}

void CPlugSurface::UpdateBBox() {}

u32 CPlugSurface::GetSampleCount() const
{
    return m_IsWeight ? 1u : 0u;
}

void CPlugSurface::GetSample(u32 /*index*/, GmVec3& out) const
{
    out.Set(0.0f, 0.0f, 0.0f);
}

f32 CPlugSurface::GetVolume() const
{
    return 1.0f;
}

void CPlugSurface::Transform(const GmIso4& /*iso*/) {}

bool CPlugSurface::IsCrystalPair(const CPlugSurface* other) const
{
    return other && IsKindOf(SurfaceCrystalClassId) && other->IsKindOf(SurfaceCrystalClassId);
}

const GmSurf* CPlugSurface::GetGeom() const
{
    return nullptr;
}

void CPlugSurface::SetMaterial(u8 /*id*/, u8 /*flags*/) {}

// ---------------------------------------------------------------------------
void CPlugSurface::InitPairTables()
{
    GmInitCollideTable();
    for (auto& row : s_PairTable)
        std::fill(std::begin(row), std::end(row), &CollideNone);

    CFastBuffer<SPlugSurfaceMaterial>& materials = Materials();
    if (materials.GetCount() < MaterialCount)
        materials.SetCount(MaterialCount);
    for (u32 i = 0; i < MaterialCount; ++i)
        materials[i] = DefaultMaterial;
    materials[3] = {0.0f, 0.0f};
    materials[9] = {0.0f, 0.0f};
    materials[10] = {0.0f, -0.5f};
    materials[11] = {0.0f, 0.0f};
}

bool CPlugSurface::CollideNone(const SPlugSurfacePair& /*pair*/, GmContactList& /*list*/)
{
    return false;
}

PlugSurfacePairFunc CPlugSurface::GetPairFunc(u32 typeA, u32 typeB)
{
    const u32 larger = std::max(typeA, typeB);
    const u32 smaller = std::min(typeA, typeB);
    if (larger >= SurfTypeCount)
        return &CollideNone;
    PlugSurfacePairFunc func = s_PairTable[larger][smaller];
    return func ? func : &CollideNone;
}

bool CPlugSurface::Collide(const CPlugSurface& a, const GmIso4& locA, const CPlugSurface& b,
                           const GmIso4& locB, GmContactList& list)
{
    const u32 typeA = a.GetSurfType();
    const u32 typeB = b.GetSurfType();
    if (typeA <= SurfType_ShapeLast && typeB <= SurfType_ShapeLast)
    {
        const GmSurf* geomA = a.GetGeom();
        const GmSurf* geomB = b.GetGeom();
        if (!geomA || !geomB)
            return false;
        return GmCollide({geomA, &locA, 1}, {geomB, &locB, 1}, list) != 0;
    }
    const PlugSurfacePairFunc func = GetPairFunc(typeA, typeB);
    if (typeA <= typeB)
        return func({&a, &locA, &b, &locB}, list);
    const u32 first = list.GetCount();
    if (!func({&b, &locB, &a, &locA}, list))
        return false;
    GmFlipContacts(list, first);
    return true;
}

const SPlugSurfaceMaterial& CPlugSurface::GetMaterial(u32 materialWord)
{
    const CFastBuffer<SPlugSurfaceMaterial>& materials = Materials();
    if (materials.GetCount() == 0)
        return DefaultMaterial;
    u32 index = materialWord & 0xFFu;
    if (index >= MaterialCount || index >= materials.GetCount())
        index = 0;
    return materials[index];
}

u32 CPlugSurface::GetMaterialCount()
{
    return Materials().GetCount();
}

f32 CPlugSurface::CombineRestitution(const SPlugSurfaceMaterial& a, const SPlugSurfaceMaterial& b)
{
    const bool aPositive = a.m_Restitution > 0.0f;
    const bool bPositive = b.m_Restitution > 0.0f;
    if (aPositive && bPositive)
        return a.m_Restitution * b.m_Restitution;
    if (aPositive)
        return b.m_Restitution;
    if (bPositive)
        return a.m_Restitution;
    return a.m_Restitution + b.m_Restitution;
}

f32 CPlugSurface::CombineFriction(const SPlugSurfaceMaterial& a, const SPlugSurfaceMaterial& b)
{
    return a.m_Friction * b.m_Friction;
}
