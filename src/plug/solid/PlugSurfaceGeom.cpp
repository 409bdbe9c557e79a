/*
 * Wraps one analytic shape record (sphere, ellipsoid, polygon or box) as a collision surface. It
 * exposes the shape's type, radius, radii and material word as computed reflected members.
 * Reflection reads and writes go through VirtualGet and VirtualSet to typed accessors, which act
 * only when the current shape has the matching type and refresh the surface box after a change.
 * Without a shape the surface answers the base type and volume 0. Files store the type and its
 * size fields, and the newer chunk adds the material word.
 */
#include "plug/solid/PlugSurfaceGeom.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwParamStruct.h"
#include "light/GxLightAccess.h"

MW_REGISTER_CLASS(CPlugSurfaceGeom, CPlugSurface)

namespace
{
// None of these members has a field; each is answered by VirtualGet and VirtualSet.
constexpr u32 Computed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
constexpr f32 Pi = 3.1415927f;
constexpr f32 FourThirds = 1.3333334f;

// These are the names the GmSurfType enum member shows for shape types 0 to 8, in type order.
const char* const s_SurfTypeNames[] = {"Sphere",  "Ellipsoid", "Plane", "QuadHeight", "TriangleHeight",
                                       "Polygon", "Box",       "Mesh",  "Cylinder"};
} // namespace

struct CPlugSurfaceGeom::SMwMembers
{
    static inline CMwMemberInfoEnum GmSurfType =
        MwMemberEnum(Member_GmSurfType, "GmSurfType", MW_NO_FIELD, "GmSurfType", Computed,
                     MwToolFlags_Default, "GmSurfType", s_SurfTypeNames);
    static inline CMwMemberInfo Radius =
        MwMemberValue(EMwType_Real, Member_Radius, "Radius", MW_NO_FIELD, "Radius", Computed);
    static inline CMwMemberInfoVec3 Radii =
        MwMemberVec3(Member_Radii, "Radii", MW_NO_FIELD, "Radii", Computed);
    static inline CMwMemberInfo Material =
        MwMemberValue(EMwType_Natural, Member_Material, "Material", MW_NO_FIELD, "Material", Computed);
    static inline CMwMemberInfo* const Table[] = {&GmSurfType, &Radius, &Radii, &Material};
};
MW_REGISTER_MEMBERS(CPlugSurfaceGeom, CPlugSurfaceGeom::SMwMembers::Table)

CPlugSurfaceGeom::CPlugSurfaceGeom() : m_RadiiRead{1.0f, 1.0f, 1.0f} {}

CPlugSurfaceGeom::~CPlugSurfaceGeom() = default;

// ---------------------------------------------------------------------------
// Shape and members

void CPlugSurfaceGeom::SetSurfType(u32 type)
{
    // Setting the current type again keeps the shape and its sizes. Any other type drops the shape
    // first.
    if (m_Surf && m_Surf->m_Type == type)
        return;
    m_Surf.reset();
    switch (type)
    {
    case GmSurfType_Sphere:
        m_Surf = std::make_unique<GmSurf>();
        m_Surf->InitSphere();
        break;
    case GmSurfType_Ellipsoid:
        m_Surf = std::make_unique<GmSurf>();
        m_Surf->InitEllipsoid();
        break;
    case GmSurfType_Polygon:
        m_Surf = std::make_unique<GmSurf>();
        m_Surf->InitPolygon(3);
        break;
    case GmSurfType_Box:
        m_Surf = std::make_unique<GmSurf>();
        m_Surf->InitBox();
        break;
    // For any type not listed here, the surface is left without a shape, because the old one was
    // already reset.
    default:
        return;
    }
    // The new shape takes its default sizes, and then the box follows them.
    m_Surf->SetDefault();
    UpdateBBox();
}

s32 CPlugSurfaceGeom::GetSurfTypeMember() const
{
    // The GmSurfType member reads -1 when there is no shape.
    return m_Surf ? static_cast<s32>(m_Surf->m_Type) : -1;
}

f32 CPlugSurfaceGeom::GetRadius() const
{
    // Any shape other than a sphere reads as radius 1, and SetRadius ignores it.
    return m_Surf && m_Surf->m_Type == GmSurfType_Sphere ? m_Surf->m_Radius : 1.0f;
}

void CPlugSurfaceGeom::SetRadius(f32 radius)
{
    if (!m_Surf || m_Surf->m_Type != GmSurfType_Sphere)
        return;
    m_Surf->m_Radius = radius;
    UpdateBBox();
}

GmVec3 CPlugSurfaceGeom::GetRadii() const
{
    if (m_Surf && m_Surf->m_Type == GmSurfType_Ellipsoid)
        return m_Surf->m_Radii;
    return {1.0f, 1.0f, 1.0f};
}

void CPlugSurfaceGeom::SetRadii(const GmVec3& radii)
{
    if (!m_Surf || m_Surf->m_Type != GmSurfType_Ellipsoid)
        return;
    m_Surf->m_Radii = radii;
    UpdateBBox();
}

u32 CPlugSurfaceGeom::GetMaterialWord() const
{
    return m_Surf ? m_Surf->m_Material : 0u;
}

void CPlugSurfaceGeom::SetMaterialWord(u32 word)
{
    if (m_Surf)
        m_Surf->m_Material = static_cast<u16>(word);
}

u32 CPlugSurfaceGeom::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_GmSurfType:
        return MwAnswerValue<s32>(path, out, GetSurfTypeMember());
    case Member_Radius:
        return MwAnswerValue<f32>(path, out, GetRadius());
    case Member_Radii:
        // The current radii are copied into m_RadiiRead, and the Radii step is popped from the
        // path. StructGet then answers the whole vector or the component the path names next.
        m_RadiiRead = GetRadii();
        path->Pop(nullptr);
        return CMwParamStruct::StructGet(&m_RadiiRead.x, 3, true, path, out);
    case Member_Material:
        return MwAnswerValue<u32>(path, out, GetMaterialWord());
    default:
        return CPlugSurface::VirtualGet(path, out);
    }
}

u32 CPlugSurfaceGeom::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_GmSurfType:
    {
        u32 type = 0;
        // A value that cannot be taken is ignored, and the set still answers Ok.
        if (MwTakeValue(path, value, type))
            SetSurfType(type);
        return MwParam_Ok;
    }
    case Member_Radius:
    {
        f32 radius = 0.0f;
        if (MwTakeValue(path, value, radius))
            SetRadius(radius);
        return MwParam_Ok;
    }
    case Member_Radii:
    {
        path->Pop(nullptr);
        if (!value)
            return MwParam_Ok;
        // The set starts from the current radii, so a path naming one component changes only that
        // one. A null value, or a shape that is not an ellipsoid, changes nothing.
        GmVec3 radii = GetRadii();
        const u32 result = CMwParamStruct::StructSet(&radii.x, 3, path, value);
        if (result != MwParam_Ok)
            return result;
        SetRadii(radii);
        return MwParam_Ok;
    }
    case Member_Material:
    {
        u32 word = 0;
        if (MwTakeValue(path, value, word))
            SetMaterialWord(word);
        return MwParam_Ok;
    }
    default:
        return CPlugSurface::VirtualSet(path, value);
    }
}

// ---------------------------------------------------------------------------
// Surface operations

u32 CPlugSurfaceGeom::GetSurfType() const
{
    // Without a shape the surface answers SurfType_Base (9). Collision then sends it to the
    // surface-pair table rather than to shape-pair collision.
    return m_Surf ? static_cast<u32>(m_Surf->m_Type) : static_cast<u32>(SurfType_Base);
}

void CPlugSurfaceGeom::UpdateBBox()
{
    if (m_Surf)
        m_Surf->GetLocalBox(m_BBox);
}

f32 CPlugSurfaceGeom::GetVolume() const
{
    if (!m_Surf)
        return 0.0f;
    switch (m_Surf->m_Type)
    {
    case GmSurfType_Sphere:
    {
        const f32 r = m_Surf->m_Radius;
        // Volume is 4/3·π·r³, so r = 2 gives about 33.51.
        return r * r * r * Pi * FourThirds;
    }
    case GmSurfType_Ellipsoid:
    {
        const GmVec3& r = m_Surf->m_Radii;
        // Volume is 4/3·π·abc, so radii 1, 2, 3 give about 25.13.
        return r.x * (r.z * r.y) * Pi * FourThirds;
    }
    case GmSurfType_Box:
    {
        const GmBox& box = m_Surf->m_Box;
        const GmVec3 lo = box.m_Center - box.m_HalfSize;
        const GmVec3 hi = box.m_Center + box.m_HalfSize;
        // Each extent is twice the half size, so half sizes 1, 2, 3 give 2*4*6 = 48.
        return (hi.x - lo.x) * (hi.y - lo.y) * (hi.z - lo.z);
    }
    default:
        return 0.0f;
    }
}

void CPlugSurfaceGeom::Transform(const GmIso4& iso)
{
    // Only a sphere changes: its radius is scaled by the length of the rotation's first column.
    // Translation does not affect the shape.
    if (m_Surf && m_Surf->m_Type == GmSurfType_Sphere)
        m_Surf->m_Radius *= iso.m_Rot.GetColumn(0).GetLength();
}

const GmSurf* CPlugSurfaceGeom::GetGeom() const
{
    return m_Surf.get();
}

void CPlugSurfaceGeom::SetMaterial(u8 id, u8 flags)
{
    // The layout matches the crystal surface: flags in the high byte, id in the low byte. Without
    // a shape nothing is stored.
    if (m_Surf)
        m_Surf->m_Material = static_cast<u16>(flags * 256u + id);
}

GmSurf* CPlugSurfaceGeom::GetSurf()
{
    return m_Surf.get();
}

void CPlugSurfaceGeom::SetDefaultShape()
{
    // Any current shape is replaced by a sphere of radius 1.
    m_Surf = std::make_unique<GmSurf>();
    m_Surf->InitSphere();
    m_Surf->m_Radius = 1.0f;
}

// ---------------------------------------------------------------------------
// Archive

void CPlugSurfaceGeom::ArchiveShape(CClassicArchive& ar, bool withMaterial)
{
    // When writing, a missing shape is stored as NoShapeType. When reading, the type that was read
    // decides the shape.
    u32 type = m_Surf ? m_Surf->m_Type : NoShapeType;
    ar.ArchiveNat32(&type);
    std::unique_ptr<GmSurf> read;
    GmSurf* surf = m_Surf.get();
    // Reading builds a sphere, ellipsoid or box in a fresh record and swaps it in only after its
    // sizes are read. Any other type leaves the current shape in place and reads no sizes.
    if (!ar.IsWriting() &&
        (type == GmSurfType_Sphere || type == GmSurfType_Ellipsoid || type == GmSurfType_Box))
    {
        read = std::make_unique<GmSurf>();
        surf = read.get();
        if (type == GmSurfType_Sphere)
            surf->InitSphere();
        else if (type == GmSurfType_Ellipsoid)
            surf->InitEllipsoid();
        else
            surf->InitBox();
    }
    switch (type)
    {
    case GmSurfType_Sphere:
        ar.ArchiveReal(&surf->m_Radius);
        break;
    case GmSurfType_Ellipsoid:
        ar.ArchiveReal(&surf->m_Radii.x, 3);
        break;
    case GmSurfType_Box:
        surf->m_Box.Archive(ar);
        break;
    default:
        break;
    }
    if (read)
        m_Surf = std::move(read);
    if (!ar.IsWriting())
        UpdateBBox();
    if (!withMaterial)
        return;
    // The material word is archived only by the newer chunk. On reading it is kept only when a
    // shape exists; otherwise it is read and dropped.
    u16 material = m_Surf ? m_Surf->m_Material : 0;
    ar.ArchiveNat16(&material);
    if (!ar.IsWriting() && m_Surf)
        m_Surf->m_Material = material;
}

u32 CPlugSurfaceGeom::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ClassId:
        return 0;
    // The older chunk stores the shape alone, and the newer one adds the material word.
    case ClassId + 1:
        ArchiveShape(ar, false);
        return 0;
    case ClassId + 2:
        ArchiveShape(ar, true);
        return 0;
    default:
        return CPlugSurface::ArchiveChunk(ar, chunkId);
    }
}

void CPlugSurfaceGeom::OnLoaded()
{
    CPlugSurface::OnLoaded();
    // The box is refreshed once loading ends, after the base class has run its own OnLoaded.
    UpdateBBox();
}
