#include "plug/solid/PlugSurfaceCrystal.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/FastString.h"
#include "geometry/GmRecordBytes.h"

#include <vector>

MW_REGISTER_CLASS(CPlugSurfaceCrystal, CPlugSurface)

struct CPlugSurfaceCrystal::SMwMembers
{
    static inline CMwMemberInfoAction Debug =
        MwMemberAction(Member_Debug, "Debug", MW_ACTION(CPlugSurfaceCrystal, Debug), "Debug", MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&Debug};
};
MW_REGISTER_MEMBERS(CPlugSurfaceCrystal, CPlugSurfaceCrystal::SMwMembers::Table)

CPlugSurfaceCrystal::CPlugSurfaceCrystal()
{
    m_Mesh.InitMesh();
}

CPlugSurfaceCrystal::~CPlugSurfaceCrystal() = default;

void CPlugSurfaceCrystal::Debug() {}

u32 CPlugSurfaceCrystal::GetSurfType() const
{
    return GmSurfType_Mesh;
}

void CPlugSurfaceCrystal::UpdateBBox()
{
    if (m_Mesh.m_Tree.GetCount() != 0)
        m_BBox = m_Mesh.m_Tree[0].m_Box;
}

void CPlugSurfaceCrystal::Transform(const GmIso4& iso)
{
    m_Mesh.TransformMesh(iso);
    UpdateBBox();
}

const GmSurf* CPlugSurfaceCrystal::GetGeom() const
{
    return &m_Mesh;
}

void CPlugSurfaceCrystal::SetMaterial(u8 id, u8 flags)
{
    const u16 word = static_cast<u16>(flags * 256u + id);
    for (GmMeshTriangle& tri : m_Mesh.m_Triangles)
        tri.m_Material = word;
}

void CPlugSurfaceCrystal::SetFromPolygonRecords(const u8* records, u32 count)
{
    struct SCorners
    {
        u32 m_Record;
        u32 m_Corner[3];
    };
    std::vector<SCorners> triangles;
    for (u32 i = 0; i < count; ++i)
    {
        const u32 corners = records[i * PolygonRecordBytes + 52];
        if (corners == 3 || corners == 4)
            triangles.push_back({i, {0, 1, 2}});
        if (corners == 4)
            triangles.push_back({i, {0, 2, 3}});
    }
    const u32 n = static_cast<u32>(triangles.size());
    m_Mesh.FreeMesh();
    m_Mesh.m_Vertices.SetCount(3 * n);
    m_Mesh.m_Triangles.SetCount(n);
    for (u32 t = 0; t < n; ++t)
    {
        const u8* record = records + triangles[t].m_Record * PolygonRecordBytes;
        GmMeshTriangle& tri = m_Mesh.m_Triangles[t];
        for (u32 k = 0; k < 3; ++k)
        {
            m_Mesh.m_Vertices[3 * t + k] = GmLoadVec3(record + 4 + 12 * triangles[t].m_Corner[k]);
            tri.m_Indices[k] = 3 * t + k;
        }
        tri.m_Normal = GmLoadVec3(record + 56);
        tri.m_D = -tri.m_Normal.Dot(GmLoadVec3(record + 4));
        tri.m_Material = GmLoadU16(record);
        tri.m_Padding = 0;
    }
    m_Mesh.BuildMeshTree();
    UpdateBBox();
}

void CPlugSurfaceCrystal::ReadPolygonList(CClassicArchive& ar)
{
    u32 count = 0;
    ar.ReadNat32(&count);
    if (static_cast<u64>(count) * PolygonRecordBytes > ar.GetBuffer()->GetRemaining())
    {
        CFastString text;
        text.Format("SurfaceCrystal: %u polygons", count);
        throw CClassicBufferException(0, text);
    }
    std::vector<u8> records(static_cast<size_t>(count) * PolygonRecordBytes);
    if (count != 0)
        ar.ReadData(records.data(), static_cast<u32>(records.size()));
    u32 flag = 0;
    u32 word = 0;
    f32 real = 0.0f;
    ar.ArchiveBool(&flag);
    ar.ArchiveNat32(&word);
    ar.ArchiveReal(&real);
    ar.ArchiveBool(&flag);
    SetFromPolygonRecords(records.data(), count);
}

u32 CPlugSurfaceCrystal::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ClassId:
        return 0;
    case ClassId + 1:
        ReadPolygonList(ar);
        return 0;
    case ClassId + 2:
        m_Mesh.ArchiveMesh(ar);
        if (!ar.IsWriting())
            UpdateBBox();
        return 0;
    default:
        return CPlugSurface::ArchiveChunk(ar, chunkId);
    }
}
