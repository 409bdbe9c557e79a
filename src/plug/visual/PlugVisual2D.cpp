/*
 * Keeps the vertices of a flat visual, each a position, a corner direction and a colour, in
 * m_Vertices2D and serves them to the renderer as one 2D block and no 3D block. The same array is
 * archived, converted to 3D vertices at z = 0, ray-tested through the visual's indices, boxed and
 * moved by 2D isometries. SetVertexCount resizes the base's bookkeeping before the array.
 * AppendVertex and SetVertexArray change only the array. Every ray test shares one static index
 * scratch buffer.
 */
#include "plug/visual/PlugVisual2D.h"

#include "foundation/base/ClassicArchive.h"
#include "geometry/GmIntersect.h"
#include "plug/shader/PlugReflect.h"
#include "plug/shader/PlugShaderGeneric.h"

#include <algorithm>
#include <vector>

MW_REGISTER_ABSTRACT(CPlugVisual2D, CPlugVisual)

namespace
{
// The largest finite float, so the first hit at any finite distance replaces it.
constexpr f32 FarDistance = 3.4028235e38f;

// The indices of RayIntersect, shared by every 2D visual (main thread only).
std::vector<u16>& RayScratch()
{
    // Only ever grows, to the largest index count asked for, so repeated picks do not reallocate;
    // because it is shared, two ray tests must not run at the same time.
    static std::vector<u16> s_Indices;
    return s_Indices;
}
} // namespace

CPlugVisual2D::CPlugVisual2D()
{
    // 2D vertices carry no normal; CopyVertices writes a fixed (0, 0, -1) instead.
    SetFlag(Flag_UseNormal, false);
}

CPlugVisual2D::~CPlugVisual2D() = default;

// ---------------------------------------------------------------- chunks

u32 CPlugVisual2D::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Only the class's own chunk id is handled here; every other id goes to the base visual.
    if (chunkId != ClassId)
        return CPlugVisual::ArchiveChunk(ar, chunkId);
    ArchiveVertices(ar);
    return 0;
}

void CPlugVisual2D::ArchiveVertices(CClassicArchive& ar)
{
    // When writing, count is the array size; when reading, ArchiveNat32 replaces it with the
    // stored count.
    u32 count = m_Vertices2D.GetCount();
    ar.ArchiveNat32(&count);
    if (!ar.IsWriting())
    {
        // The read count is checked against the 32-byte record size before anything is sized by
        // it.
        PlugCheckCount(ar, count, CPlugVertex2D::Bytes);
        // The geometry header sized the texture-coordinate sets and the skin
        // data by its own count: this count wins and they follow it.
        SetVertexCount(count);
    }
    // Eight floats per vertex (2 position, 2 corner direction, 4 colour) make the 32 bytes of
    // Bytes; the same loop reads or writes, following the archive's direction.
    for (CPlugVertex2D& v : m_Vertices2D)
    {
        ar.ArchiveReal(&v.m_Position.x, 2);
        ar.ArchiveReal(&v.m_CornerDir.x, 2);
        ar.ArchiveReal(v.m_Color, 4);
    }
}

// ---------------------------------------------------------------- visual interface

void CPlugVisual2D::AdaptShader(CPlugShader* shader)
{
    // Null shaders and shaders that are not generic are left untouched.
    if (!shader || !shader->IsKindOf(CPlugShaderGeneric::ClassId))
        return;
    static_cast<CPlugShaderGeneric*>(shader)->SetUseAmbientDiffuse(false, false);
    shader->SetIsDoubleSided(true);
}

s32 CPlugVisual2D::Vertex3DBlocksBegin()
{
    // A start cursor of -1 means there is nothing to iterate, and Vertex3DBlocksNext also ends at
    // once.
    return -1;
}

void CPlugVisual2D::Vertex3DBlocksNext(s32& cursor, u32& count, CPlugVertex*& data)
{
    cursor = -1;
    count = 0;
    data = nullptr;
}

s32 CPlugVisual2D::Vertex2DBlocksBegin()
{
    return 0;
}

void CPlugVisual2D::Vertex2DBlocksNext(s32& cursor, u32& count, CPlugVertex2D*& data)
{
    // Cursor 0 yields the whole array once, then -1; any other cursor ends the walk with empty
    // outputs.
    if (cursor != 0)
    {
        cursor = -1;
        count = 0;
        data = nullptr;
        return;
    }
    count = m_Vertices2D.GetCount();
    data = m_Vertices2D.GetData();
    cursor = -1;
}

u32 CPlugVisual2D::GetVertexCount() const
{
    return m_Vertices2D.GetCount();
}

u32 CPlugVisual2D::GetTexCoordEntryCount() const
{
    return m_Vertices2D.GetCount();
}

u32 CPlugVisual2D::CopyVertices(CPlugVertex* destination) const
{
    // destination must hold GetVertexCount entries; only position, normal and colour are written,
    // and every other field is left as it was.
    const u32 count = m_Vertices2D.GetCount();
    for (u32 i = 0; i < count; ++i)
    {
        const CPlugVertex2D& v = m_Vertices2D[i];
        destination[i].m_Position.Set(v.m_Position.x, v.m_Position.y, 0.f);
        destination[i].m_Normal.Set(0.f, 0.f, -1.f);
        std::copy_n(v.m_Color, 4, destination[i].m_Color);
    }
    return count;
}

// These 3D operations do nothing on a flat visual; Transform2D moves the vertices instead.
void CPlugVisual2D::Inverse() {}
void CPlugVisual2D::CopyGeometryFrom(const CPlugVisual*, const u16*) {}
void CPlugVisual2D::TransformRigid(const GmIso4&) {}
void CPlugVisual2D::Transform(const GmIso4&) {}

bool CPlugVisual2D::HasGeometry() const
{
    return m_Vertices2D.GetCount() != 0;
}

bool CPlugVisual2D::RayIntersect(const GmVec3& origin, const GmVec3& direction, bool oneSided, f32& distance,
                                 GmVec3* normal, SPlugRayHit* hit)
{
    // The normal is written before the index check, so callers get it even when the result is
    // false.
    if (normal)
        normal->Set(0.f, 0.f, -1.f);
    const u32 indexCount = GetIndexCount(nullptr);
    if (indexCount == 0)
        return false;
    std::vector<u16>& indices = RayScratch();
    // Entries past indexCount may be stale from an earlier visual, but the loop stops at
    // indexCount.
    if (indices.size() < indexCount)
        indices.resize(indexCount);
    CopyIndices(indices.data());
    const u32 vertexCount = m_Vertices2D.GetCount();
    const auto lifted = [this](u16 i)
    {
        const GmVec2& p = m_Vertices2D[i].m_Position;
        return GmVec3{p.x, p.y, 0.f};
    };
    f32 nearest = FarDistance;
    bool found = false;
    // Trailing indices that do not make a whole triangle are ignored: with 7 indices, only the
    // triangles at 0 and 3 are tested.
    for (u32 t = 0; t + 3 <= indexCount; t += 3)
    {
        const u16 a = indices[t], b = indices[t + 1], c = indices[t + 2];
        // Triangles that point past the vertex array are skipped.
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
            continue;
        f32 u = 0.f, v = 0.f, d = 0.f;
        const bool met =
            oneSided
                ? GmIntersectRayTriangle(origin, direction, lifted(a), lifted(b), lifted(c), u, v, d)
                : GmIntersectRayTriangleTwoSided(origin, direction, lifted(a), lifted(b), lifted(c), u, v, d);
        // The strict test keeps the earlier triangle on equal distances, and distance is left
        // unwritten when nothing is hit.
        if (!met || d >= nearest)
            continue;
        nearest = d;
        distance = d;
        found = true;
        if (hit)
        {
            hit->m_Corner[0] = a;
            hit->m_Corner[1] = b;
            hit->m_Corner[2] = c;
            hit->m_U = u;
            hit->m_V = v;
        }
    }
    return found;
}

void CPlugVisual2D::SetVertexCount(u32 count)
{
    CPlugVisual::SetVertexCount(count);
    m_Vertices2D.SetCount(count);
}

void CPlugVisual2D::UpdateBBox()
{
    // An empty visual keeps its previous box.
    if (m_Vertices2D.GetCount() == 0)
        return;
    GmVec2 lo = m_Vertices2D[0].m_Position;
    GmVec2 hi = lo;
    for (const CPlugVertex2D& v : m_Vertices2D)
    {
        lo.Set(std::min(lo.x, v.m_Position.x), std::min(lo.y, v.m_Position.y));
        hi.Set(std::max(hi.x, v.m_Position.x), std::max(hi.y, v.m_Position.y));
    }
    // For x in [-2, 4], the centre is 1 and the half size is 3; both z values are 0.
    m_BBox.m_Center.Set((lo.x + hi.x) / 2.f, (lo.y + hi.y) / 2.f, 0.f);
    m_BBox.m_HalfSize.Set((hi.x - lo.x) / 2.f, (hi.y - lo.y) / 2.f, 0.f);
}

void CPlugVisual2D::Transform2D(const GmIso3& m)
{
    for (CPlugVertex2D& v : m_Vertices2D)
    {
        v.m_Position = m.Apply(v.m_Position);
        // Corner directions are rotated only, never translated.
        v.m_CornerDir = m.m_Rot.Apply(v.m_CornerDir);
    }
    m_Flags |= Flag_GeometryChanged;
}

void CPlugVisual2D::SetVertexArray(u32 count, CPlugVertex2D* vertices)
{
    // Adopt takes ownership of the new[] array; the base's SetVertexCount is not called, so its
    // counts can differ from this one.
    m_Vertices2D.Adopt(vertices, count);
}

void CPlugVisual2D::AppendVertex(const GmVec2& position, const GmVec2& cornerDir, const f32 (&color)[4])
{
    // AddUninit leaves the slot uninitialised, so every field is filled in here.
    CPlugVertex2D& v = m_Vertices2D.AddUninit();
    v.m_Position = position;
    v.m_CornerDir = cornerDir;
    std::copy_n(color, 4, v.m_Color);
}
