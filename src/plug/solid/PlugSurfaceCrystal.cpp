/*
 * Builds and stores the triangle mesh of a crystal collision surface. A mesh arrives in one of
 * three ways: read in the mesh's own archive form (chunk +2), converted from an older list of
 * 72-byte polygon records (chunk +1, through ReadPolygonList and SetFromPolygonRecords), or built
 * from the faces of a crystal modeling mesh by BuildFromMesh. Each builder gives every triangle
 * three vertices of its own, then builds the box tree and copies its root box into the surface box
 * with UpdateBBox. Only BuildFromMesh welds close vertices first.
 */
#include "plug/solid/PlugSurfaceCrystal.h"

#include "modeling/CrystalFace.h"
#include "modeling/CrystalMesh.h"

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
    // An empty tree leaves the previous box unchanged, so a surface without triangles keeps the
    // box it had.
    if (m_Mesh.m_Tree.GetCount() != 0)
        m_BBox = m_Mesh.m_Tree[0].m_Box;
}

void CPlugSurfaceCrystal::Transform(const GmIso4& iso)
{
    m_Mesh.TransformMesh(iso);
    // The surface box is taken again from the tree root so that it follows the moved mesh.
    UpdateBBox();
}

const GmSurf* CPlugSurfaceCrystal::GetGeom() const
{
    return &m_Mesh;
}

void CPlugSurfaceCrystal::SetMaterial(u8 id, u8 flags)
{
    // Flags go in the high byte and id in the low byte, so id 5 with flags 2 gives 2*256+5 = 517.
    // Every triangle gets the same word.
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
    // First pass: each entry names its source record and the corners it uses. A 4-corner record is
    // split into (0,1,2) and (0,2,3), so 10 quads give 20 entries, and records with any other
    // count give none.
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
    // The mesh is freed and sized only after the count is known. With no shared vertices, n
    // triangles need 3n vertices, and corner k of triangle t is vertex 3t+k.
    m_Mesh.FreeMesh();
    m_Mesh.m_Vertices.SetCount(3 * n);
    m_Mesh.m_Triangles.SetCount(n);
    for (u32 t = 0; t < n; ++t)
    {
        const u8* record = records + triangles[t].m_Record * PolygonRecordBytes;
        GmMeshTriangle& tri = m_Mesh.m_Triangles[t];
        for (u32 k = 0; k < 3; ++k)
        {
            // Corner k is read as three floats at byte 4 + 12k of the record, so corner 2 starts
            // at byte 28.
            m_Mesh.m_Vertices[3 * t + k] = GmLoadVec3(record + 4 + 12 * triangles[t].m_Corner[k]);
            tri.m_Indices[k] = 3 * t + k;
        }
        tri.m_Normal = GmLoadVec3(record + 56);
        // D is minus the dot of the record's normal with its first corner, so a point p lies on
        // the plane when normal·p + D = 0.
        tri.m_D = -tri.m_Normal.Dot(GmLoadVec3(record + 4));
        tri.m_Material = GmLoadU16(record);
        tri.m_Padding = 0;
    }
    // The tree must be built before UpdateBBox, because the surface box is copied from the tree's
    // root.
    m_Mesh.BuildMeshTree();
    UpdateBBox();
}

bool CPlugSurfaceCrystal::TakesPart(const CCrystalFace& face)
{
    // The flat group must be -1, the face visible, and bits 8 to 15 of the surface id must not be
    // 3. With surface id 0x0305 the face is left out.
    return face.m_FlatGroup == -1 && face.m_IsVisible != 0 && ((face.m_SurfaceId >> 8) & 0xFF) != 3;
}

u32 CPlugSurfaceCrystal::CountFaceTriangles(const CCrystalFace& face)
{
    switch (face.GetKind())
    {
    case ECrystalFace_Quad:
        return 2;
    case ECrystalFace_QuadPatch:
    {
        const u32 w = face.GetGridSize(0);
        const u32 h = face.GetGridSize(1);
        // A w x h grid has (w-1)(h-1) cells of two triangles each, so a 3 x 4 grid gives 2*2*3 =
        // 12. Fewer than two points in either direction gives none.
        return w < 2 || h < 2 ? 0 : 2 * (w - 1) * (h - 1);
    }
    case ECrystalFace_Triangle:
        return 1;
    case ECrystalFace_TrianglePatch:
    {
        const u32 n = face.GetGridSize(0);
        // A patch of side n gives (n-1)^2 triangles, so n = 3 gives 4.
        return n < 2 ? 0 : (n - 1) * (n - 1);
    }
    default:
        return 0;
    }
}

void CPlugSurfaceCrystal::BuildFromMesh(CCrystalMesh& mesh)
{
    struct SCorners
    {
        u32 m_A, m_B, m_C;
    };
    // The first pass counts triangles so the arrays are sized once. The second pass must skip
    // exactly the same faces, or t would not line up with total.
    u32 total = 0;
    for (CCrystalFace* face : mesh.m_Faces)
        if (face && TakesPart(*face))
            total += CountFaceTriangles(*face);
    m_Mesh.FreeMesh();
    m_Mesh.m_Vertices.SetCount(3 * total);
    m_Mesh.m_Triangles.SetCount(total);
    u32 t = 0;
    std::vector<SCorners> corners;
    for (CCrystalFace* face : mesh.m_Faces)
    {
        if (!face || !TakesPart(*face))
            continue;
        const u32 expected = CountFaceTriangles(*face);
        const SCrystalBuiltVertex* v = face->GetBuiltVertices();
        const u32 available = face->GetBuiltVertexCount();
        corners.clear();
        switch (face->GetKind())
        {
        case ECrystalFace_Quad:
            corners.push_back({0, 1, 2});
            // The quad is split along the diagonal between built vertices 1 and 2.
            corners.push_back({1, 3, 2});
            break;
        case ECrystalFace_QuadPatch:
        {
            const u32 w = face->GetGridSize(0);
            const u32 h = face->GetGridSize(1);
            for (u32 i = 0; i + 1 < w; ++i)
                for (u32 j = 0; j + 1 < h; ++j)
                {
                    // Grid point (i, j) is at index i + j*w, and each cell gives (p00,p10,p11) and
                    // (p00,p11,p01). With w = 3, cell (0,0) gives {0,1,4} and {0,4,3}.
                    corners.push_back({i + j * w, i + 1 + j * w, i + 1 + (j + 1) * w});
                    corners.push_back({i + j * w, i + 1 + (j + 1) * w, i + (j + 1) * w});
                }
            break;
        }
        case ECrystalFace_Triangle:
            corners.push_back({0, 1, 2});
            break;
        case ECrystalFace_TrianglePatch:
        {
            const u32 n = face->GetGridSize(0);
            u32 m = 0;
            for (u32 l = 0; l + 1 < n; ++l)
            {
                // Row l has w = n - l points starting at index m. It gives one edge triangle plus
                // two for each inner point. For n = 3, row 0 gives 3 and row 1 gives 1, which
                // makes 4 = (n-1)^2.
                const u32 w = n - l;
                corners.push_back({m, m + 1, m + w});
                for (u32 i = 1; i + 1 < w; ++i)
                {
                    corners.push_back({m + i, m + w + i, m + w + i - 1});
                    corners.push_back({m + i, m + i + 1, m + w + i});
                }
                m += w;
            }
            break;
        }
        default:
            break;
        }
        // A face whose built vertices do not cover its grid gives degenerate
        // triangles at the origin rather than reading past its array.
        for (u32 k = 0; k < expected && t < total; ++k, ++t)
        {
            // When the corner list is shorter than the expected count, the remaining triangles
            // take corners 0,0,0. The bound t < total keeps every write inside the sized arrays.
            const SCorners c = k < corners.size() ? corners[k] : SCorners{0, 0, 0};
            const u32 idx[3] = {c.m_A, c.m_B, c.m_C};
            GmMeshTriangle& tri = m_Mesh.m_Triangles[t];
            for (u32 q = 0; q < 3; ++q)
            {
                m_Mesh.m_Vertices[3 * t + q] =
                    v && idx[q] < available ? v[idx[q]].m_Position : GmVec3{0, 0, 0};
                tri.m_Indices[q] = 3 * t + q;
            }
            // The low 16 bits of the surface id become the material, so its high byte holds the
            // flags that TakesPart checks.
            tri.m_Material = static_cast<u16>(face->m_SurfaceId & 0xFFFF);
            tri.m_Padding = 0;
            // A plain triangle uses the face's own normal, with D taken through its third vertex.
            // Every other kind gets its plane computed from the three vertices.
            if (face->GetKind() == ECrystalFace_Triangle)
            {
                tri.m_Normal = face->m_Normal;
                tri.m_D = -tri.m_Normal.Dot(m_Mesh.m_Vertices[3 * t + 2]);
            }
            else
                m_Mesh.ComputeTrianglePlane(t);
        }
    }
    // Welding joins the per-triangle vertex copies at shared corners, and it runs before the tree
    // is built over the mesh.
    m_Mesh.WeldVertices(0.00001f);
    m_Mesh.BuildMeshTree();
    UpdateBBox();
}

void CPlugSurfaceCrystal::ReadPolygonList(CClassicArchive& ar)
{
    u32 count = 0;
    ar.ReadNat32(&count);
    // The count is checked against the bytes left before allocating. The product is taken in 64
    // bits so count*72 cannot wrap, and an impossible count throws.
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
    // The base chunk carries no data for this class.
    case ClassId:
        return 0;
    case ClassId + 1:
        ReadPolygonList(ar);
        return 0;
    case ClassId + 2:
        m_Mesh.ArchiveMesh(ar);
        // The box is refreshed from the mesh's tree only after reading.
        if (!ar.IsWriting())
            UpdateBBox();
        return 0;
    default:
        return CPlugSurface::ArchiveChunk(ar, chunkId);
    }
}
