/*
 * Adds triangle-list services over the base indexed visual: edge lists, vertex neighbours, winding
 * inversion, cleaning after a vertex remap, and merging of placed parts. BuildEdgeList fills one
 * edge list shared by every instance, and CopyEdges reads it back, so CopyEdges must follow the
 * BuildEdgeList of the same visual with no other BuildEdgeList in between. Trailing indices that
 * do not make a whole triangle are ignored throughout. Warnings go out one line at a time through
 * LogWarning.
 */
#include "plug/visual/PlugVisualIndexedTriangles.h"

#include "foundation/base/Log.h"
#include "plug/visual/PlugBlendShapes.h"
#include "plug/visual/PlugVisualMath.h"

#include <algorithm>
#include <utility>
#include <vector>

MW_REGISTER_CLASS(CPlugVisualIndexedTriangles, CPlugVisualIndexed)

namespace
{
// The edge list of the last BuildEdgeList, shared by every visual.
std::vector<std::pair<u16, u16>>& SharedEdges()
{
    // This function-local static is created on first use and kept between calls, which is what
    // lets CopyEdges read what BuildEdgeList built.
    static std::vector<std::pair<u16, u16>> s_Edges;
    return s_Edges;
}

void LogWarning(const CFastString& text)
{
    // LogLine is one shared buffer, cleared before each message and flushed after it.
    LogLine.Clear();
    LogLine << "Warning : " << text << "\r\n";
    LogFlush();
}
} // namespace

u32 CPlugVisualIndexedTriangles::GetKind() const
{
    return EPlugVisualKind_IndexedTriangles;
}

CPlugVisual* CPlugVisualIndexedTriangles::CreateCopy() const
{
    return new CPlugVisualIndexedTriangles(*this);
}

u32 CPlugVisualIndexedTriangles::GetIndexCount(u16** indices)
{
    if (indices)
        *indices = m_Indices.GetData();
    return m_Indices.GetCount();
}

void CPlugVisualIndexedTriangles::CopyIndices(u16* destination)
{
    std::copy_n(m_Indices.GetData(), m_Indices.GetCount(), destination);
}

u32 CPlugVisualIndexedTriangles::BuildEdgeList()
{
    std::vector<std::pair<u16, u16>>& edges = SharedEdges();
    edges.clear();
    // Each triangle gives edges c0-c1, c1-c2 and c2-c0. An edge already listed in either direction
    // is not added again, so two triangles that share an edge add it once. The search is linear,
    // so the cost grows with the square of the edge count.
    for (u32 t = 0; t + 3 <= m_Indices.GetCount(); t += 3)
    {
        const u16 c[3] = {m_Indices[t], m_Indices[t + 1], m_Indices[t + 2]};
        for (u32 k = 0; k < 3; ++k)
        {
            const u16 a = c[k], b = c[(k + 1) % 3];
            const bool known =
                std::any_of(edges.begin(), edges.end(),
                            [a, b](const std::pair<u16, u16>& e)
                            { return (e.first == a && e.second == b) || (e.first == b && e.second == a); });
            if (!known)
                edges.emplace_back(a, b);
        }
    }
    // Two indices per edge, which is the size CopyEdges needs. Example: the single triangle 0, 1,
    // 2 gives 3 edges and answers 6.
    return static_cast<u32>(edges.size() * 2);
}

void CPlugVisualIndexedTriangles::CopyEdges(u16* destination)
{
    // Each edge is written second index first; for triangle 0, 1, 2 the output is 1, 0, 2, 1, 0,
    // 2.
    for (const std::pair<u16, u16>& e : SharedEdges())
    {
        *destination++ = e.second;
        *destination++ = e.first;
    }
}

void CPlugVisualIndexedTriangles::GetVertexNeighbours(u16 vertex, CFastBuffer<u16>& list)
{
    list.SetCount(0);
    const auto add = [&list](u16 v)
    {
        if (std::find(list.begin(), list.end(), v) == list.end())
            list.Add(v);
    };
    // Only the first corner matching vertex in each triangle is taken, and add skips indices
    // already listed, so each neighbour appears once, in the order first met.
    for (u32 t = 0; t + 3 <= m_Indices.GetCount(); t += 3)
    {
        const u16 i0 = m_Indices[t], i1 = m_Indices[t + 1], i2 = m_Indices[t + 2];
        if (i0 == vertex)
        {
            add(i1);
            add(i2);
        }
        else if (i1 == vertex)
        {
            add(i0);
            add(i2);
        }
        else if (i2 == vertex)
        {
            add(i0);
            add(i1);
        }
    }
}

void CPlugVisualIndexedTriangles::Inverse()
{
    for (CPlugVertex& v : m_Vertices)
        v.m_Normal = -v.m_Normal;
    // Swapping the first two corners of each triangle reverses its winding, to match the negated
    // normals.
    for (u32 t = 0; t + 3 <= m_Indices.GetCount(); t += 3)
        std::swap(m_Indices[t], m_Indices[t + 1]);
    m_Flags |= Flags_Changed;
    // Blend shapes, when present, are inverted too, so their data stays in step with the base
    // vertices.
    if (m_BlendShapes)
        m_BlendShapes->Inverse();
}

void CPlugVisualIndexedTriangles::RemapVertices(u32 count, const SPlugRemap* records)
{
    CPlugVisualIndexed::RemapVertices(count, records);
    u32 kept = 0;
    // The count is rounded down to whole triangles. kept is the write position as triangles are
    // compacted in place, in their original order.
    const u32 n = m_Indices.GetCount() / 3 * 3;
    for (u32 t = 0; t < n; t += 3)
    {
        const u16 a = m_Indices[t], b = m_Indices[t + 1], c = m_Indices[t + 2];
        if (a == b || b == c || a == c)
            continue;
        m_Indices[kept] = a;
        m_Indices[kept + 1] = b;
        m_Indices[kept + 2] = c;
        kept += 3;
    }
    // No triangle was degenerate, so there is no log line and no further work.
    if (kept == n)
        return;
    const u32 removed = (n - kept) / 3;
    m_Indices.SetCount(kept);
    // With no triangle left, the indices are emptied and the vertex array is not touched.
    if (!kept)
    {
        LogWarning(CFastString("all triangles were removed because degenerated => no more visual"));
        return;
    }
    CFastString text;
    text << removed << " degenerated triangles removed";
    LogWarning(text);
    const u32 vertices = m_Vertices.GetCount();
    std::vector<bool> used(vertices, false);
    // Indices at or above the vertex count are not marked.
    for (u16 index : m_Indices)
        if (index < vertices)
            used[index] = true;
    const u32 usedCount = static_cast<u32>(std::count(used.begin(), used.end(), true));
    if (usedCount == vertices)
        return;
    // Builds the compaction records. Record k gets as target the number of used vertices before k,
    // and record next gets as source each used k in turn. Example: 4 vertices with 0, 2 and 3 used
    // give sources 0, 2, 3 in records 0 to 2, and targets 0, 1, 1, 2.
    std::vector<SPlugRemap> remap(vertices, SPlugRemap{0xFFFFFFFFu, 0});
    u32 next = 0;
    for (u32 k = 0; k < vertices; ++k)
    {
        remap[k].m_Target = next;
        if (used[k])
            remap[next++].m_Source = k;
    }
    // This re-enters this method with usedCount records, so the result also goes through the
    // degenerate pass once more.
    RemapVertices(usedCount, remap.data());
    CFastString unused;
    unused << (vertices - usedCount) << " unused vertices removed";
    LogWarning(unused);
}

bool CPlugVisualIndexedTriangles::MergeTransformed(const SMergePart* parts, u32 count)
{
    // An empty merge changes nothing and succeeds.
    if (!count)
        return true;
    u64 total = 0;
    u64 indexTotal = 0;
    for (u32 k = 0; k < count; ++k)
    {
        total += parts[k].m_Part->GetVertexCount();
        indexTotal += parts[k].m_Part->m_Indices.GetCount();
    }
    // Indices are 16-bit: a merge beyond 65 536 vertices would wrap them.
    if (total > 0x10000u || indexTotal > 0xFFFFFFFFu)
    {
        CFastString text;
        // The count is clamped to u32 only for the message.
        text << static_cast<u32>(std::min<u64>(total, 0xFFFFFFFFu))
             << " vertices do not fit 16-bit indices: merge refused";
        LogWarning(text);
        return false;
    }
    // The first part fixes how many texture-coordinate sets the result has. A later part with
    // fewer sets is refused; one with more contributes only its first sets.
    const u32 sets = parts[0].m_Part->GetTexCoordSetCount();
    for (u32 k = 1; k < count; ++k)
        if (parts[k].m_Part->GetTexCoordSetCount() < sets)
        {
            LogWarning(CFastString("merged parts lack texture coordinates: merge refused"));
            return false;
        }
    const u32 vertices = static_cast<u32>(total);
    // With zero vertices or zero indices the matching arrays stay null; with zero vertices the uv
    // sets are null too.
    CPlugVertex* merged = vertices ? new CPlugVertex[vertices] : nullptr;
    u16* indices = indexTotal ? new u16[indexTotal] : nullptr;
    std::vector<GmVec2*> uv(sets);
    for (u32 s = 0; s < sets; ++s)
        uv[s] = vertices ? new GmVec2[vertices] : nullptr;
    u32 at = 0;
    u32 indexAt = 0;
    for (u32 k = 0; k < count; ++k)
    {
        const CPlugVisualIndexedTriangles& part = *parts[k].m_Part;
        const GmIso4& m = parts[k].m_Location;
        const u32 n = part.GetVertexCount();
        for (u32 i = 0; i < n; ++i)
        {
            // Each vertex is copied whole. Its position is then placed by the part's location, and
            // its normal is turned by the rotation only, with no renormalisation.
            CPlugVertex v = part.m_Vertices[i];
            v.m_Position.SetTransformed(part.m_Vertices[i].m_Position, m);
            v.m_Normal = PlugRotate(m.m_Rot, v.m_Normal);
            merged[at + i] = v;
        }
        for (u32 s = 0; s < sets; ++s)
            std::copy_n(part.GetTexCoordSet(s), n, uv[s] + at);
        // Indices are shifted by the vertex count of earlier parts. Example: with parts of 4 and 3
        // vertices, index 2 of the second part becomes 6.
        for (u16 index : part.m_Indices)
            indices[indexAt++] = static_cast<u16>(index + at);
        at += n;
    }
    // The new arrays replace this visual's texture coordinates and geometry, handed over to
    // AddTexCoordSet and SetGeometry.
    RemoveAllTexCoords();
    for (GmVec2* set : uv)
        AddTexCoordSet(set);
    SetGeometry(vertices, merged, static_cast<u32>(indexTotal), indices);
    // The merged result is flagged static and changed.
    m_Flags |= Flag_IsGeometryStatic | Flag_IsIndexationStatic | Flags_Changed;
    return true;
}
