/*
 * Keeps the 16-bit index buffer of an indexed visual and merges near-identical vertices.
 * ArchiveChunk reads and writes the indices in the current chunk and three older layouts, and
 * OnLoaded then drops entries naming vertices past the vertex count. WeldVertices sorts the
 * vertices by x, and a vertex still free that has an x-neighbour in reach becomes the first of a
 * group. It collects every later free vertex that CanWeld accepts and averages the group into that
 * first vertex. RemapVertices then renumbers the vertices and rewrites the indices through the
 * same records.
 */
#include "plug/visual/PlugVisualIndexed.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/base/RadixSorter.h"
#include "plug/shader/PlugReflect.h"
#include "plug/visual/PlugVisualMath.h"

#include <cmath>
#include <vector>

MW_REGISTER_ABSTRACT(CPlugVisualIndexed, CPlugVisual3D)

namespace
{
// Added to every squared threshold so values exactly at the limit still pass.
constexpr f32 Tolerance = 0.00001f;
constexpr f32 IndexedPi = 3.1415927f;

// Angle between two directions, from their normalised dot product.
f32 AngleBetween(GmVec3 a, GmVec3 b)
{
    a.Normalize();
    b.Normalize();
    // Rounding can push the dot product slightly past ±1, where acos has no result.
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, a.Dot(b))));
}
} // namespace

CPlugVisualIndexed::CPlugVisualIndexed() = default;

CPlugVisualIndexed::CPlugVisualIndexed(const CPlugVisualIndexed& src)
    : CPlugVisual3D(src), m_Indices(src.m_Indices)
{
}

CPlugVisualIndexed::~CPlugVisualIndexed() = default;

// ---------------------------------------------------------------- chunks

u32 CPlugVisualIndexed::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ClassId:
    case ChunkStripOld:
    case ChunkTrianglesOld:
    case ChunkLinesOld:
    {
        u32 count = m_Indices.GetCount();
        // The old triangle chunk stores a triangle count, read as three indices each; writing
        // under that id stores the index count instead.
        if (chunkId == ChunkTrianglesOld && !ar.IsWriting())
        {
            u32 triangles = 0;
            ar.ArchiveNat32(&triangles);
            PlugCheckCount(ar, triangles, 6);
            count = triangles * 3;
        }
        else
            ar.ArchiveNat32(&count);
        if (!ar.IsWriting())
        {
            PlugCheckCount(ar, count, 2);
            // A zero count empties the buffer instead of allocating an empty array.
            if (count)
                m_Indices.Adopt(new u16[count], count);
            else
                m_Indices.SetCount(0);
        }
        // These two chunks store raw byte pairs, low byte first: index 0x0102 becomes {0x02,
        // 0x01}; the same loop splits on writing and joins on reading.
        if (chunkId == ClassId || chunkId == ChunkStripOld)
        {
            // Raw bytes, little-endian.
            for (u16& index : m_Indices)
            {
                u8 bytes[2] = {static_cast<u8>(index), static_cast<u8>(index >> 8)};
                ar.ArchiveData(bytes, 2);
                index = static_cast<u16>(bytes[0] | (bytes[1] << 8));
            }
        }
        else
            ar.ArchiveNat16(m_Indices.GetData(), count);
        if (!ar.IsWriting())
            m_Flags |= Flag_IndexationChanged;
        return 0;
    }
    default:
        return CPlugVisual3D::ArchiveChunk(ar, chunkId);
    }
}

void CPlugVisualIndexed::OnLoaded()
{
    // Out-of-range indices go before the base OnLoaded runs, so it sees only indices inside the
    // vertices.
    if (const u32 dropped = DropIndicesBeyondVertices())
    {
        LogLine.Clear();
        LogLine << "Warning : " << dropped << " indices beyond the vertices removed\r\n";
        LogFlush();
    }
    CPlugVisual3D::OnLoaded();
}

// Compacts whole triangles in place, keeping their order; indices after the last whole triangle
// count as dropped. With 4 vertices, (0,1,2), (1,5,3) and one stray index keep 3 and drop 4.
u32 CPlugVisualIndexed::DropIndicesBeyondVertices()
{
    const u32 vertices = m_Vertices.GetCount();
    const u32 n = m_Indices.GetCount() / 3 * 3;
    u32 kept = 0;
    for (u32 t = 0; t < n; t += 3)
        if (m_Indices[t] < vertices && m_Indices[t + 1] < vertices && m_Indices[t + 2] < vertices)
        {
            for (u32 k = 0; k < 3; ++k)
                m_Indices[kept + k] = m_Indices[t + k];
            kept += 3;
        }
    const u32 dropped = m_Indices.GetCount() - kept;
    if (dropped)
        m_Indices.SetCount(kept);
    return dropped;
}

// ---------------------------------------------------------------- geometry

void CPlugVisualIndexed::GetIndexBuffer(u32& count, u16*& indices)
{
    count = m_Indices.GetCount();
    indices = m_Indices.GetData();
}

bool CPlugVisualIndexed::HasGeometry() const
{
    return m_Vertices.GetCount() && m_Indices.GetCount();
}

void CPlugVisualIndexed::ClearGeometry()
{
    CPlugVisual3D::ClearGeometry();
    m_Indices.Detach();
}

void CPlugVisualIndexed::SetGeometry(u32 vertexCount, CPlugVertex* vertices, u32 indexCount, u16* indices)
{
    SetVertexArray(vertexCount, vertices);
    m_Indices.Adopt(indices, indexCount);
}

void CPlugVisualIndexed::RemapVertices(u32 count, const SPlugRemap* records)
{
    // The old count is taken before the base remap changes it; only indices below it are
    // rewritten, through m_Target.
    const u32 old = m_Vertices.GetCount();
    CPlugVisual3D::RemapVertices(count, records);
    for (u16& index : m_Indices)
        if (index < old)
            index = static_cast<u16>(records[index].m_Target);
}

// ---------------------------------------------------------------- welding

bool CPlugVisualIndexed::CanWeld(f32 position, f32 angle, f32 color, f32 texture, u32 e, u32 f)
{
    // Tests in order position, normal, colour, then texture coordinates, and answers false at the
    // first failure.
    CPlugVertex& ve = m_Vertices[e];
    CPlugVertex& vf = m_Vertices[f];
    if ((vf.m_Position - ve.m_Position).GetSquaredLength() > position * position + Tolerance)
        return false;
    if (HasFlag(Flag_UseNormal))
    {
        const f32 le = ve.m_Normal.GetSquaredLength();
        const f32 lf = vf.m_Normal.GetSquaredLength();
        // A zero-length normal takes the other vertex's, and this copy stays even when a later
        // test fails.
        if (le < PlugSquaredEpsilon && lf > PlugSquaredEpsilon)
            ve.m_Normal = vf.m_Normal;
        else if (lf < PlugSquaredEpsilon)
            vf.m_Normal = ve.m_Normal;
        else if (AngleBetween(ve.m_Normal, vf.m_Normal) > angle * IndexedPi + Tolerance)
            return false;
    }
    if (HasFlag(Flag_UseColorVertex))
    {
        f32 sum = 0;
        for (u32 k = 0; k < 4; ++k)
            sum += (vf.m_Color[k] - ve.m_Color[k]) * (vf.m_Color[k] - ve.m_Color[k]);
        // The summed squares of all four channels are compared with 4 * color, which is not
        // squared: color 0.01 allows a sum up to 0.04.
        if (sum > 4 * color + Tolerance)
            return false;
    }
    for (const GmVec2* set : m_TexCoordSets)
    {
        const f32 du = set[f].x - set[e].x, dv = set[f].y - set[e].y;
        if (du * du + dv * dv > texture * texture + Tolerance)
            return false;
    }
    return true;
}

u32 CPlugVisualIndexed::WeldVertices(f32 position, f32 angle, f32 color, f32 texture)
{
    const u32 n = m_Vertices.GetCount();
    if (n < 2)
        return 0;
    std::vector<f32> keys(n);
    for (u32 i = 0; i < n; ++i)
        keys[i] = m_Vertices[i].m_Position.x;
    CRadixSorter sorter;
    // order lists the vertices by ascending x, so a group's candidates follow its first vertex in
    // order.
    sorter.SortReals(keys.data(), n);
    const std::vector<u32> order(sorter.GetRanks(), sorter.GetRanks() + n);
    constexpr u32 Free = 0xFFFFFFFFu;
    std::vector<u32> groupOf(n, Free); // representative of a merged vertex
    const u32 sets = m_TexCoordSets.GetCount();
    u32 merged = 0;
    std::vector<GmVec2> uvSum(sets);
    for (u32 k = 0; k + 1 < n; ++k)
    {
        const u32 e = order[k];
        // Skipped when even the next vertex in x is out of reach, or when e already belongs to a
        // group, as a member or as its first vertex.
        if (!(keys[order[k + 1]] - keys[e] < position) || groupOf[e] != Free)
            continue;
        // The scan compares against e as it was before it.
        const CPlugVertex anchor = m_Vertices[e];
        std::vector<GmVec2> anchorUv(sets);
        for (u32 s = 0; s < sets; ++s)
            anchorUv[s] = uvSum[s] = m_TexCoordSets[s][e];
        GmVec3 p = anchor.m_Position, nrm = anchor.m_Normal;
        f32 rgb[3] = {anchor.m_Color[0], anchor.m_Color[1], anchor.m_Color[2]};
        u32 members = 0;
        // Sorted keys let the scan stop at the first vertex whose x lies position or more past
        // e's.
        for (u32 m = k + 1; m < n && keys[order[m]] - keys[e] < position; ++m)
        {
            const u32 v = order[m];
            if (groupOf[v] != Free || !CanWeld(position, angle, color, texture, e, v))
                continue;
            // CanWeld may have copied a normal into e: later tests see e as before.
            m_Vertices[e] = anchor;
            for (u32 s = 0; s < sets; ++s)
                m_TexCoordSets[s][e] = anchorUv[s];
            groupOf[v] = e;
            // e pointing to itself marks it as the group's surviving vertex.
            groupOf[e] = e;
            ++members;
            ++merged;
            p += m_Vertices[v].m_Position;
            nrm += m_Vertices[v].m_Normal;
            for (u32 c = 0; c < 3; ++c)
                rgb[c] += m_Vertices[v].m_Color[c];
            for (u32 s = 0; s < sets; ++s)
                uvSum[s] = uvSum[s] + m_TexCoordSets[s][v];
        }
        if (!members)
            continue;
        // Averages over e plus its members: two members give sums of three vertices and a scale of
        // 1/3.
        const f32 scale = 1.0f / static_cast<f32>(members + 1);
        CPlugVertex& rep = m_Vertices[e];
        rep.m_Position = p * scale;
        for (u32 c = 0; c < 3; ++c)
            rep.m_Color[c] = rgb[c] * scale;
        PlugNormalizeIfLong(nrm);
        rep.m_Normal = nrm;
        for (u32 s = 0; s < sets; ++s)
            m_TexCoordSets[s][e] = GmVec2{uvSum[s].x * scale, uvSum[s].y * scale};
    }
    if (!merged)
        return 0;
    // Survivors numbered in ascending x; merged vertices take their group's.
    std::vector<SPlugRemap> records(n, SPlugRemap{0xFFFFFFFFu, 0});
    std::vector<u32> number(n, 0);
    u32 next = 0;
    for (u32 k = 0; k < n; ++k)
    {
        const u32 v = order[k];
        if (groupOf[v] != Free && groupOf[v] != v)
            continue;
        records[next].m_Source = v;
        number[v] = next++;
    }
    for (u32 j = 0; j < n; ++j)
        records[j].m_Target = number[groupOf[j] != Free ? groupOf[j] : j];
    // The indexed RemapVertices rewrites the indices too, so triangles follow the merged vertices.
    RemapVertices(n - merged, records.data());
    return merged;
}
