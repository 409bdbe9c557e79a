/*
 * Gives the base surface its defaults: surface type 9 (SurfType_Base), no shape record, one mass
 * sample at the origin when it weighs, volume 1, and box, transform and material handlers that do
 * nothing. A crystal pair needs both surfaces to be of the crystal class, and InitPairTables
 * passes table setup to the geometry's collision-table init.
 */
#include "plug/solid/PlugSurface.h"

#include "geometry/GmCollide.h"

MW_REGISTER_ABSTRACT(CPlugSurface, CPlug)

namespace
{
constexpr u32 BaseSurfType = 9;
constexpr u32 CrystalSurfaceClassId = 0x0900D000;
} // namespace

CPlugSurface::CPlugSurface() : m_BBox{{0.f, 0.f, 0.f}, {-1.f, -1.f, -1.f}}, m_IsWeight(1) {}

CPlugSurface::~CPlugSurface() = default;

u32 CPlugSurface::GetSurfType() const
{
    return BaseSurfType;
}

void CPlugSurface::UpdateBBox() {}

u32 CPlugSurface::GetSampleCount() const
{
    return m_IsWeight ? 1u : 0u;
}

void CPlugSurface::GetSample(u32, GmVec3& out) const
{
    out.Set(0.f, 0.f, 0.f);
}

f32 CPlugSurface::GetVolume() const
{
    return 1.f;
}

void CPlugSurface::Transform(const GmIso4&) {}

bool CPlugSurface::IsCrystalPair(const CPlugSurface* other) const
{
    return other && IsKindOf(CrystalSurfaceClassId) && other->IsKindOf(CrystalSurfaceClassId);
}

GmSurf* CPlugSurface::GetGeom()
{
    return nullptr;
}

void CPlugSurface::SetMaterial(u32, u32) {}

void CPlugSurface::InitPairTables()
{
    GmInitCollideTable();
}
