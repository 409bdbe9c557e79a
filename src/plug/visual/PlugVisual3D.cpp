/*
 * Keeps a 3D visual's vertex array, an optional tangent per vertex and a link to blend shapes that
 * points both ways. These are archived in three chunks, reflected through the UseTgt and
 * BlendShapes members, and used by the transforms, normal generation, ray picking and two-bone
 * skinning. Ray picking uses the visual's own triangle list or fills a shared static scratch
 * buffer, so picks must not overlap. Each CPlugBlendShapes belongs to at most one visual:
 * SetBlendShapes refuses one owned elsewhere, and both SetBlendShapes and the destructor clear the
 * back pointer they drop. Tangents follow the vertex count whenever they exist, but RemapVertices
 * and SetVertexArray handle them differently.
 */
#include "plug/visual/PlugVisual3D.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "geometry/GmIntersect.h"
#include "plug/shader/PlugReflect.h"
#include "plug/visual/PlugBlendShapes.h"
#include "plug/visual/PlugVisualMath.h"

#include <algorithm>
#include <vector>

MW_REGISTER_ABSTRACT(CPlugVisual3D, CPlugVisual)

namespace
{
// The access mask for members that have no field and are answered by VirtualGet and VirtualSet.
constexpr u32 Visual3DComputed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
constexpr f32 SquaredEpsilon = PlugSquaredEpsilon;

// Scratch of generated triangle indices shared by every visual's ray test.
std::vector<u16>& RayScratch3D()
{
    static std::vector<u16> s_Indices;
    return s_Indices;
}

// Triangle-list indices of a visual: its own list when it keeps one,
// otherwise generated into `scratch`.
const u16* TriangleIndices(CPlugVisual& visual, u32& count, std::vector<u16>& scratch)
{
    u16* direct = nullptr;
    count = visual.GetIndexCount(&direct);
    // A visual that keeps its own list fills direct, and that list is returned without a copy; a
    // zero count returns direct unchanged.
    if (direct || !count)
        return direct;
    // The scratch only grows; the caller reads only the first count entries.
    if (scratch.size() < count)
        scratch.resize(count);
    visual.CopyIndices(scratch.data());
    return scratch.data();
}
} // namespace

struct CPlugVisual3D::SMwMembers
{
    // UseTgt has no field and is read and written through the virtual accessors; BlendShapes is
    // read-only.
    static inline CMwMemberInfo UseTgt =
        MwMemberValue(EMwType_Bool, Member_UseTgt, "UseTgt", MW_NO_FIELD, "Tangent", Visual3DComputed);
    static inline CMwMemberInfoClass BlendShapes = MwMemberClass(
        Member_BlendShapes, "BlendShapes", MW_NO_FIELD, "BlendShapes", MwAccess_Read | MwAccess_VirtualGet,
        MwToolFlags_Default, &CPlugBlendShapes::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&UseTgt, &BlendShapes};
};
MW_REGISTER_MEMBERS(CPlugVisual3D, CPlugVisual3D::SMwMembers::Table)

CPlugVisual3D::CPlugVisual3D() = default;

// Only the base and the vertices are copied; tangents and the blend-shapes link start empty in the
// copy.
CPlugVisual3D::CPlugVisual3D(const CPlugVisual3D& src) : CPlugVisual(src), m_Vertices(src.m_Vertices) {}

CPlugVisual3D::~CPlugVisual3D()
{
    // Clears the back pointer so the blend shapes do not keep pointing at a destroyed visual.
    if (m_BlendShapes)
        m_BlendShapes->SetVisual(nullptr);
}

// ---------------------------------------------------------------- chunks

u32 CPlugVisual3D::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // The first chunk carries no data; the next one holds vertices and tangents, and the one after
    // holds the blend-shapes reference.
    case ClassId:
        return 0;
    case ClassId + 1:
        ArchiveVertices(ar);
        return 0;
    case ClassId + 2:
        ArchiveBlendShapes(ar);
        return 0;
    default:
        return CPlugVisual::ArchiveChunk(ar, chunkId);
    }
}

void CPlugVisual3D::ArchiveVertices(CClassicArchive& ar)
{
    // No vertex count is archived here, so when reading, the array must already have its final
    // size.
    const u32 count = m_Vertices.GetCount();
    u8 record[CPlugVertex::Bytes];
    for (u32 i = 0; i < count; ++i)
    {
        if (ar.IsWriting())
            m_Vertices[i].ToBytes(record);
        ar.ArchiveData(record, sizeof record);
        if (!ar.IsWriting())
            m_Vertices[i].FromBytes(record);
    }
    // Tangents are stored with their own count, 12 bytes (three floats) each.
    u32 tangents = m_Tangents.GetCount();
    ar.ArchiveNat32(&tangents);
    if (!ar.IsWriting())
        PlugCheckCount(ar, tangents, 12);
    CExactArray<GmVec3> read;
    // Writing walks m_Tangents directly; reading fills a temporary, so a count that does not match
    // leaves no partial tangents behind.
    CExactArray<GmVec3>& slot = ar.IsWriting() ? m_Tangents : read;
    if (!ar.IsWriting())
        read.SetCount(tangents);
    for (GmVec3& t : slot)
        ar.ArchiveReal(&t.x, 3);
    if (ar.IsWriting())
        return;
    // One tangent per vertex must hold: another count is read and dropped.
    if (tangents == count)
        m_Tangents = read;
    else
        m_Tangents.SetCount(0);
}

void CPlugVisual3D::ArchiveBlendShapes(CClassicArchive& ar)
{
    CMwNod* nod = m_BlendShapes.Get();
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CPlugBlendShapes::ClassId);
    if (ar.IsWriting())
        return;
    // Keeps a reference to the loaded nod until the function returns, even when SetBlendShapes
    // refuses it.
    CMwNodRef<CMwNod> hold(nod);
    CPlugBlendShapes* shapes = static_cast<CPlugBlendShapes*>(nod);
    if (shapes && !SetBlendShapes(shapes))
    {
        LogLine.Clear();
        LogLine << "Warning : blend shapes already owned by another visual ignored\r\n";
        LogFlush();
    }
    // A null reference in the file detaches any current blend shapes.
    if (!shapes)
        SetBlendShapes(nullptr);
}

bool CPlugVisual3D::SetBlendShapes(CPlugBlendShapes* shapes)
{
    // Setting the current object again succeeds without changing anything.
    if (shapes == m_BlendShapes.Get())
        return true;
    // Blend shapes already bound to another visual are refused, and nothing changes.
    if (shapes && shapes->GetVisual() && shapes->GetVisual() != this)
        return false;
    // The old object's back pointer is cleared before it is replaced, so no object ever points at
    // a visual that no longer holds it.
    if (m_BlendShapes)
        m_BlendShapes->SetVisual(nullptr);
    m_BlendShapes = shapes;
    if (shapes)
        shapes->SetVisual(this);
    return true;
}

// ---------------------------------------------------------------- members

u32 CPlugVisual3D::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    if (MwCurrentMemberId(path) == Member_UseTgt)
        return MwAnswerValue<u32>(path, out, HasTangents());
    if (MwCurrentMemberId(path) == Member_BlendShapes)
        return MwAnswerNod(path, out, m_BlendShapes.Get());
    return CPlugVisual::VirtualGet(path, out);
}

u32 CPlugVisual3D::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_UseTgt)
        return CPlugVisual::VirtualSet(path, value);
    u32 on;
    if (!MwTakeValue(path, value, on))
        return MwParam_NullOrRange;
    // Requesting the current state does nothing. Switching on builds tangents with
    // UpdateTangents(0, false), and switching off frees them.
    if ((on != 0) == HasTangents())
        return MwParam_Ok;
    if (on)
        UpdateTangents(0, false);
    else
        FreeTangents();
    return MwParam_Ok;
}

// ---------------------------------------------------------------- vertex access

s32 CPlugVisual3D::Vertex3DBlocksBegin()
{
    return 0;
}

void CPlugVisual3D::Vertex3DBlocksNext(s32& cursor, u32& count, CPlugVertex*& data)
{
    // The whole array is one block, and the cursor is set to -1 so the walk ends after it.
    cursor = -1;
    count = m_Vertices.GetCount();
    data = m_Vertices.GetData();
}

u32 CPlugVisual3D::GetVertexCount() const
{
    return m_Vertices.GetCount();
}

u32 CPlugVisual3D::GetTexCoordEntryCount() const
{
    return m_Vertices.GetCount();
}

u32 CPlugVisual3D::CopyVertices(CPlugVertex* destination) const
{
    // destination must hold GetVertexCount entries.
    std::copy_n(m_Vertices.GetData(), m_Vertices.GetCount(), destination);
    return m_Vertices.GetCount();
}

bool CPlugVisual3D::HasGeometry() const
{
    return m_Vertices.GetCount() != 0;
}

void CPlugVisual3D::ClearGeometry()
{
    m_Vertices.Detach();
}

void CPlugVisual3D::SetVertexArray(u32 count, CPlugVertex* vertices)
{
    // Takes ownership of the array; tangents are not resized, so their count may no longer match
    // the vertices.
    m_Vertices.Adopt(vertices, count);
}

void CPlugVisual3D::GetVertexNeighbours(u16, CFastBuffer<u16>&) {}

void CPlugVisual3D::SetVertexCount(u32 count)
{
    CPlugVisual::SetVertexCount(count);
    m_Vertices.SetCount(count);
    // Tangents are resized only when they exist, keeping one per vertex.
    if (HasTangents() && m_Tangents.GetCount() != count)
        m_Tangents.SetCount(count);
}

void CPlugVisual3D::CopyGeometryFrom(const CPlugVisual* src, const u16* remap)
{
    CPlugVisual::CopyGeometryFrom(src, remap);
    // The base copy always runs; vertices are copied only from another CPlugVisual3D.
    if (!src || src == this || !src->IsKindOf(ClassId))
        return;
    const CPlugVisual3D& from = *static_cast<const CPlugVisual3D*>(src);
    const u32 n = from.m_Vertices.GetCount();
    m_Vertices.SetCount(n);
    // With no remap, index j maps to j; a remap entry of n or more maps to n, which the checks
    // below skip. For example, with n = 3 and remap {2, 0, 5}, vertex 0 goes to slot 2, vertex 1
    // goes to slot 0, vertex 2 is dropped, and slot 1 keeps what SetCount left there.
    const auto target = [remap, n](u32 j) -> u32 { return remap ? (remap[j] < n ? remap[j] : n) : j; };
    for (u32 j = 0; j < n; ++j)
        if (target(j) < n)
            m_Vertices[target(j)] = from.m_Vertices[j];
    const u32 tangents = from.m_Tangents.GetCount();
    // Tangents take the source's count and use the same mapping, bounded by both counts.
    m_Tangents.SetCount(tangents);
    for (u32 j = 0; j < tangents && j < n; ++j)
        if (target(j) < tangents)
            m_Tangents[target(j)] = from.m_Tangents[j];
}

void CPlugVisual3D::RemapVertices(u32 count, const SPlugRemap* records)
{
    CPlugVisual::RemapVertices(count, records);
    const u32 old = m_Vertices.GetCount();
    // New vertex i copies old vertex records[i].m_Source; an out-of-range source leaves a
    // default-constructed vertex. The new[] array is handed over through Adopt.
    CPlugVertex* vertices = count ? new CPlugVertex[count] : nullptr;
    for (u32 i = 0; i < count; ++i)
        if (records[i].m_Source < old)
            vertices[i] = m_Vertices[records[i].m_Source];
    m_Vertices.Adopt(vertices, count);
    if (!HasTangents())
        return;
    CExactArray<GmVec3> tangents;
    tangents.SetCount(count);
    // Tangents are rebuilt with the same records; a source past the old tangents leaves a default
    // value.
    for (u32 i = 0; i < count; ++i)
        if (records[i].m_Source < m_Tangents.GetCount())
            tangents[i] = m_Tangents[records[i].m_Source];
    m_Tangents = tangents;
}

// ---------------------------------------------------------------- transforms

void CPlugVisual3D::TransformRigid(const GmIso4& m)
{
    for (CPlugVertex& v : m_Vertices)
    {
        // A rigid move rotates normals with the plain rotation and does not renormalise them.
        PlugPlacePoint(v.m_Position, m);
        v.m_Normal = PlugRotate(m.m_Rot, v.m_Normal);
    }
    if (m_BlendShapes)
        m_BlendShapes->TransformRigid(m);
    m_Flags |= Flag_GeometryChanged;
}

void CPlugVisual3D::Transform(const GmIso4& m)
{
    CPlugVisual::Transform(m);
    // A mirroring matrix (negative determinant) flips the triangle winding through Inverse and
    // negates the normals with it.
    if (m.m_Rot.GetDeterminant() < 0)
    {
        Inverse();
        for (CPlugVertex& v : m_Vertices)
            v.m_Normal.Set(-v.m_Normal.x, -v.m_Normal.y, -v.m_Normal.z);
    }
    // Normals go through the matrix PlugNormalMatrix derives from the linear part and are then
    // renormalised; positions take the full transform.
    const GmMat3 normalMatrix = PlugNormalMatrix(m.m_Rot);
    for (CPlugVertex& v : m_Vertices)
    {
        PlugPlacePoint(v.m_Position, m);
        GmVec3 n = PlugRotate(normalMatrix, v.m_Normal);
        PlugNormalizeIfLong(n);
        v.m_Normal = n;
    }
    if (m_BlendShapes)
        m_BlendShapes->Transform(m);
    m_Flags |= Flag_GeometryChanged;
}

// ---------------------------------------------------------------- box, normals

void CPlugVisual3D::UpdateBBox()
{
    // An empty visual keeps its previous box.
    if (!m_Vertices.GetCount())
        return;
    GmVec3 lo = m_Vertices[0].m_Position;
    GmVec3 hi = lo;
    for (const CPlugVertex& v : m_Vertices)
        for (u32 a = 0; a < 3; ++a)
        {
            lo.SetComponent(a, std::min(lo.GetComponent(a), v.m_Position.GetComponent(a)));
            hi.SetComponent(a, std::max(hi.GetComponent(a), v.m_Position.GetComponent(a)));
        }
    // For z in [1, 5], the centre z is 3 and the half size is 2.
    m_BBox.m_Center.Set((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    m_BBox.m_HalfSize.Set((hi.x - lo.x) / 2, (hi.y - lo.y) / 2, (hi.z - lo.z) / 2);
}

void CPlugVisual3D::ComputeNormals()
{
    const u32 n = GetIndexCount(nullptr);
    // The indices are copied into a local vector on every call.
    std::vector<u16> indices(n);
    if (n)
        CopyIndices(indices.data());
    const u32 count = m_Vertices.GetCount();
    // Normals are zeroed, then summed over the triangles that use each vertex.
    for (CPlugVertex& v : m_Vertices)
        v.m_Normal.Set(0, 0, 0);
    for (u32 t = 0; t + 2 < n; t += 3)
    {
        const u16 i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
        if (i0 >= count || i1 >= count || i2 >= count)
            continue;
        const GmVec3& p0 = m_Vertices[i0].m_Position;
        GmVec3 f = (m_Vertices[i1].m_Position - p0).Cross(m_Vertices[i2].m_Position - p0);
        // Degenerate triangles, whose cross product is within epsilon of zero, add nothing.
        if (f.GetSquaredLength() <= SquaredEpsilon)
            continue;
        // Unit face normals are summed, so every triangle counts the same whatever its area. A
        // vertex shared by faces with normals (0,0,1) and (1,0,0) sums to (1,0,1), which becomes
        // about (0.707, 0, 0.707).
        f.Normalize();
        for (u16 i : {i0, i1, i2})
            m_Vertices[i].m_Normal = m_Vertices[i].m_Normal + f;
    }
    for (CPlugVertex& v : m_Vertices)
        PlugNormalizeIfLong(v.m_Normal);
}

// ---------------------------------------------------------------- picking, skinning

bool CPlugVisual3D::RayIntersect(const GmVec3& origin, const GmVec3& direction, bool oneSided, f32& distance,
                                 GmVec3* normal, SPlugRayHit* hit)
{
    u32 n = 0;
    const u16* indices = TriangleIndices(*this, n, RayScratch3D());
    if (!n)
        return false;
    const u32 count = m_Vertices.GetCount();
    bool found = false;
    // distance is reset to the largest float up front, so it is written even when nothing is hit.
    distance = 3.4028235e38f;
    for (u32 t = 0; t + 2 < n; t += 3)
    {
        const u16 i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
        if (i0 >= count || i1 >= count || i2 >= count)
            continue;
        const GmVec3& p0 = m_Vertices[i0].m_Position;
        const GmVec3& p1 = m_Vertices[i1].m_Position;
        const GmVec3& p2 = m_Vertices[i2].m_Position;
        f32 u, v, d;
        const bool met = oneSided ? GmIntersectRayTriangle(origin, direction, p0, p1, p2, u, v, d)
                                  : GmIntersectRayTriangleTwoSided(origin, direction, p0, p1, p2, u, v, d);
        if (!met)
            continue;
        // found is set by any hit, including hits that are farther than the nearest one.
        found = true;
        // Written as a negation so that a NaN distance is also skipped.
        if (!(d < distance))
            continue;
        distance = d;
        if (hit)
        {
            hit->m_Corner[0] = i0;
            hit->m_Corner[1] = i1;
            hit->m_Corner[2] = i2;
            hit->m_U = u;
            hit->m_V = v;
        }
        if (normal)
        {
            // The face normal of the nearest triangle; a degenerate triangle gives (0, 1, 0), and
            // the normal is flipped to face against the ray.
            GmVec3 f = (p1 - p0).Cross(p2 - p0);
            if (f.GetSquaredLength() > SquaredEpsilon)
                f.Normalize();
            else
                f.Set(0, 1, 0);
            if (f.Dot(direction) > 0)
                f.Set(-f.x, -f.y, -f.z);
            *normal = f;
        }
    }
    return found;
}

void CPlugVisual3D::InterpolateVertex(CPlugVertex& out, f32 w1, f32 w2, u32 i0, u32 i1, u32 i2) const
{
    // Barycentric weights: w1 = 0.2 and w2 = 0.3 give w0 = 0.5 for the first corner.
    const f32 w0 = 1 - w1 - w2;
    const CPlugVertex& a = m_Vertices[i0];
    const CPlugVertex& b = m_Vertices[i1];
    const CPlugVertex& c = m_Vertices[i2];
    out.m_Position = a.m_Position * w0 + b.m_Position * w1 + c.m_Position * w2;
    out.m_Normal = a.m_Normal * w0 + b.m_Normal * w1 + c.m_Normal * w2;
    for (u32 k = 0; k < 4; ++k)
        out.m_Color[k] = a.m_Color[k] * w0 + b.m_Color[k] * w1 + c.m_Color[k] * w2;
    PlugNormalizeIfLong(out.m_Normal);
}

void CPlugVisual3D::SkinVertices(u8* out, u32 stride, const GmIso4* bones, u32 boneCount) const
{
    constexpr u32 SkinCodeTwoBones = 2;
    constexpr u32 RecordBytes = SkinRecordBytes[SkinCodeTwoBones];
    // Only skin code 2 is handled, and the skin data must cover every vertex; otherwise nothing at
    // all is written to out.
    if (GetSkinCode() != SkinCodeTwoBones || m_SkinData.GetCount() < m_Vertices.GetCount() * RecordBytes)
        return;
    for (u32 i = 0; i < m_Vertices.GetCount(); ++i)
    {
        const u8* record = &m_SkinData[i * RecordBytes];
        const CPlugVertex& v = m_Vertices[i];
        GmVec3 position = v.m_Position;
        GmVec3 normal = v.m_Normal;
        // A bone index beyond the bones (file bytes) leaves the vertex unskinned.
        if (record[0] < boneCount && record[1] < boneCount)
        {
            // The weight at byte 4 of the record goes to the first bone and 1 - w to the second: w
            // = 0.75 takes three quarters of the first bone's position.
            const f32 w = GmLoadF32(record + 4);
            const GmIso4& m0 = bones[record[0]];
            const GmIso4& m1 = bones[record[1]];
            GmVec3 p0, p1, n0, n1;
            p0.SetTransformed(v.m_Position, m0);
            p1.SetTransformed(v.m_Position, m1);
            n0 = PlugRotate(m0.m_Rot, v.m_Normal);
            n1 = PlugRotate(m1.m_Rot, v.m_Normal);
            position = p0 * w + p1 * (1 - w);
            // The blended normal is not renormalised.
            normal = n0 * w + n1 * (1 - w);
        }
        // Each vertex takes stride bytes of out, with the position at byte 0 and the normal at
        // byte 12, so out must hold vertex count times stride bytes.
        u8* to = out + static_cast<size_t>(i) * stride;
        GmStoreVec3(to, position);
        GmStoreVec3(to + 12, normal);
    }
}
