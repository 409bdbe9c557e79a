// The Mesh surface's operations: archive, tree, merge, weld, transform,
// edges and segment queries.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "geometry/GmMath.h"
#include "geometry/GmRecordBytes.h"
#include "geometry/GmSolve.h"
#include "geometry/GmSurf.h"

// Writes the triangle as a record: normal at bytes 0 to 11, plane offset at 12, the three vertex
// indices at 16, 20 and 24, material at 28 and padding at 30. Decode reads the same offsets, so
// the two must change together.
void GmMeshTriangle::Encode(u8* p) const
{
    GmStoreVec3(p, m_Normal);
    GmStoreF32(p + 12, m_D);
    for (u32 k = 0; k < 3; ++k)
        GmStoreU32(p + 16 + 4 * k, m_Indices[k]);
    GmStoreU16(p + 28, m_Material);
    GmStoreU16(p + 30, m_Padding);
}

void GmMeshTriangle::Decode(const u8* p)
{
    m_Normal = GmLoadVec3(p);
    m_D = GmLoadF32(p + 12);
    for (u32 k = 0; k < 3; ++k)
        m_Indices[k] = GmLoadU32(p + 16 + 4 * k);
    m_Material = GmLoadU16(p + 28);
    m_Padding = GmLoadU16(p + 30);
}

void GmSurf::FreeMesh()
{
    // Clears the tree and the edges along with the arrays they index, so no node or edge is left
    // pointing at a removed triangle or vertex.
    m_Tree.m_Nodes.Clear();
    m_Edges.Clear();
    m_Triangles.Clear();
    m_Vertices.Clear();
}

void GmSurf::ComputeTrianglePlane(u32 i)
{
    GmMeshTriangle& tri = m_Triangles[i];
    const GmVec3 v0 = m_Vertices[tri.m_Indices[0]];
    // The normal follows the winding under the right-handed cross product. A degenerate triangle
    // keeps its near-zero normal, because Normalize leaves short vectors as they are.
    GmVec3 n = (m_Vertices[tri.m_Indices[1]] - v0).Cross(m_Vertices[tri.m_Indices[2]] - v0);
    n.Normalize();
    tri.m_Normal = n;
    // Stores the plane as n·x + d = 0, so n·p + d is the signed distance of p, positive on the
    // normal's side. For example, n = (0,0,1) and v0 = (0,0,2) give d = -2.
    tri.m_D = -n.Dot(v0);
}

void GmSurf::BuildMeshTree()
{
    const u32 count = m_Triangles.GetCount();
    std::vector<GmBoxTreeItem> items(count);
    for (u32 i = 0; i < count; ++i)
    {
        const GmMeshTriangle& tri = m_Triangles[i];
        const GmVec3 a = m_Vertices[tri.m_Indices[0]];
        const GmVec3 b = m_Vertices[tri.m_Indices[1]];
        const GmVec3 c = m_Vertices[tri.m_Indices[2]];
        // Each item's box is the triangle's axis-aligned bounds, and its item is the triangle
        // index that the leaf callbacks later receive.
        const GmVec3 lo = {std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::min({a.z, b.z, c.z})};
        const GmVec3 hi = {std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}), std::max({a.z, b.z, c.z})};
        items[i].m_Skip = 0;
        items[i].m_Box.SetCorners(lo, hi);
        items[i].m_Item = static_cast<s32>(i);
    }
    CFastBuffer<GmBoxTreeNode>& nodes = m_Tree.m_Nodes;
    nodes.SetCount(0);
    // Node 0 is a placeholder root with an empty box and no item, and the walks start at node 1.
    // Its skip is set after building to the node count, so skipping it passes the whole tree.
    nodes.Add({1, {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}, -1});
    GmBoxTree::Build(nodes, count, items.data(), 0, 0, 0, 0.0f);
    nodes[0].m_Skip = nodes.GetCount();
}

// ---------------------------------------------------------------------------
// Archive

namespace
{

[[noreturn]] void FailMeshRead(const char* what, u32 value)
{
    CFastString text;
    text.Format("Mesh: %s %u", what, value);
    throw CClassicBufferException(0, text);
}

// Reads the u32 count of an array of records of recordSize bytes, failing when
// the stream cannot hold that many.
u32 ReadRecordCount(CClassicArchive& archive, u32 recordSize, const char* what)
{
    u32 count = 0;
    archive.ReadNat32(&count);
    // Multiplies in 64 bits so a huge count cannot wrap. For example, 0x20000000 records of 12
    // bytes need 6 GiB, which a 32-bit product would wrap to 2 GiB. The count is rejected before
    // SetCount allocates.
    if (static_cast<u64>(count) * recordSize > archive.GetBuffer()->GetRemaining())
        FailMeshRead(what, count);
    return count;
}

} // namespace

void GmSurf::ArchiveMesh(CClassicArchive& archive)
{
    if (archive.IsWriting())
    {
        WriteMesh(archive);
        return;
    }
    try
    {
        ReadMesh(archive);
    }
    catch (const CClassicBufferException&)
    {
        // A failed read leaves the arrays partly filled, so they are cleared before the exception
        // is passed on.
        FreeMesh();
        throw;
    }
}

void GmSurf::WriteMesh(CClassicArchive& archive)
{
    u32 version = MeshArchiveVersion;
    archive.WriteNat32(&version);
    u32 count = m_Vertices.GetCount();
    archive.WriteNat32(&count);
    for (const GmVec3& v : m_Vertices)
    {
        u8 bytes[12];
        GmStoreVec3(bytes, v);
        archive.WriteData(bytes, sizeof(bytes));
    }
    count = m_Triangles.GetCount();
    archive.WriteNat32(&count);
    for (const GmMeshTriangle& tri : m_Triangles)
    {
        u8 bytes[GmMeshTriangle::RecordSize];
        tri.Encode(bytes);
        archive.WriteData(bytes, sizeof(bytes));
    }
    // The tree follows the triangles, which is the order ReadMesh reads them in.
    m_Tree.Archive(archive);
}

void GmSurf::ReadMesh(CClassicArchive& archive)
{
    u32 version = 0;
    archive.ReadNat32(&version);
    // Versions 1 and 2 are read with the same layout; any other value stops the read.
    if (version != 1 && version != 2)
        FailMeshRead("unknown version", version);

    const u32 vertexCount = ReadRecordCount(archive, 12, "vertex count beyond the stream:");
    m_Vertices.SetCount(vertexCount);
    for (GmVec3& v : m_Vertices)
    {
        u8 bytes[12];
        archive.ReadData(bytes, sizeof(bytes));
        v = GmLoadVec3(bytes);
    }

    const u32 triangleCount =
        ReadRecordCount(archive, GmMeshTriangle::RecordSize, "triangle count beyond the stream:");
    m_Triangles.SetCount(triangleCount);
    for (GmMeshTriangle& tri : m_Triangles)
    {
        u8 bytes[GmMeshTriangle::RecordSize];
        archive.ReadData(bytes, sizeof(bytes));
        tri.Decode(bytes);
        // Checking each index here keeps every later lookup into m_Vertices within the array.
        for (u32 index : tri.m_Indices)
            if (index >= vertexCount)
                FailMeshRead("triangle vertex index out of range:", index);
    }
    // Edges are not stored in the archive; they stay empty until BuildEdgeList runs.
    m_Edges.Clear();
    // The stored tree is read to consume its bytes, and BuildMeshTree then replaces it with one
    // built from the loaded triangles.
    m_Tree.Archive(archive);
    BuildMeshTree();
}

// ---------------------------------------------------------------------------
// Building and changing

void GmSurf::MergeMeshes(u32 count, const GmMeshPlacement* entries)
{
    u32 vertexTotal = 0;
    u32 triangleTotal = 0;
    for (u32 e = 0; e < count; ++e)
    {
        vertexTotal += entries[e].m_Mesh->m_Vertices.GetCount();
        triangleTotal += entries[e].m_Mesh->m_Triangles.GetCount();
    }
    // Built aside, since this mesh may be one of the entries.
    CExactArray<GmVec3> vertices;
    CExactArray<GmMeshTriangle> triangles;
    vertices.SetCount(vertexTotal);
    triangles.SetCount(triangleTotal);
    u32 v = 0;
    u32 t = 0;
    for (u32 e = 0; e < count; ++e)
    {
        const GmSurf& mesh = *entries[e].m_Mesh;
        const GmIso4& loc = entries[e].m_Location;
        // base is where this entry's vertices start, and its indices are shifted by it. After an
        // entry of 4 vertices, the next entry's index 0 becomes 4.
        const u32 base = v;
        for (const GmVec3& p : mesh.m_Vertices)
            vertices[v++].SetTransformed(p, loc);
        for (const GmMeshTriangle& src : mesh.m_Triangles)
        {
            GmMeshTriangle& dst = triangles[t++];
            dst = src;
            // The normal turns with the rotation only, and the offset absorbs the translation.
            // With n' = R n, n'·(R p + t) + d - n'·t = n·p + d, so the plane still passes through
            // the moved vertices.
            dst.m_Normal.SetInverseRotated(src.m_Normal, loc);
            dst.m_D = src.m_D - loc.m_Trans.Dot(dst.m_Normal);
            for (u32 k = 0; k < 3; ++k)
                dst.m_Indices[k] = src.m_Indices[k] + base;
        }
    }
    m_Vertices = vertices;
    m_Triangles = triangles;
    // The tree is always rebuilt, since every triangle index and position may have changed.
    BuildMeshTree();
}

void GmSurf::WeldVertices(f32 tolerance)
{
    const u32 count = m_Vertices.GetCount();
    if (count == 0)
        return;
    // The unique vertices in decreasing x; each vertex maps to a slot of
    // `unique` (its list position is found at the end).
    std::vector<u32> list;
    std::vector<GmVec3> unique;
    std::vector<u32> slotOf(count);
    // While the list stays sorted by x, the walk may start at the first entry
    // near enough in x to match, since every earlier one lies too far ahead
    // in x to match and is passed over; a NaN or an unusable tolerance walks
    // from the start as the plain walk does.
    bool sorted = std::isfinite(tolerance) && tolerance >= 0.0f;
    // tolerance is compared with a squared distance, so sqrt(tolerance) is the matching distance,
    // and reach is four times that as the margin in x. For example, a tolerance of 0.01 gives a
    // reach of 0.4.
    const double reach = sorted ? 4.0 * std::sqrt(static_cast<double>(tolerance)) : 0.0;
    for (u32 i = 0; i < count; ++i)
    {
        const GmVec3 p = m_Vertices[i];
        // A NaN x breaks the ordering, so this vertex and every later one walk from the start of
        // the list.
        if (std::isnan(p.x))
            sorted = false;
        size_t k = 0;
        if (sorted)
        {
            const double bound = static_cast<double>(p.x) + reach;
            // Finds the first entry whose x is at most p.x + reach; the search works because the
            // list runs in decreasing x.
            k = static_cast<size_t>(std::partition_point(list.begin(), list.end(),
                                                         [&](u32 slot) { return unique[slot].x > bound; }) -
                                    list.begin());
        }
        bool placed = false;
        for (; k < list.size(); ++k)
        {
            const GmVec3 q = unique[list[k]];
            if ((p - q).GetSquaredLength() <= tolerance)
            {
                slotOf[i] = list[k];
                placed = true;
                break;
            }
            // The walk ends at the first entry whose x is below p.x, and k then marks where p goes
            // to keep the list in decreasing x.
            if (p.x > q.x)
                break;
        }
        if (!placed)
        {
            // A new vertex takes the next slot in `unique`, and that slot is inserted into the
            // list at k.
            slotOf[i] = static_cast<u32>(unique.size());
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(k), slotOf[i]);
            unique.push_back(p);
        }
    }

    // positionOf turns a slot into the vertex's final index, which is its place in the sorted
    // list.
    std::vector<u32> positionOf(unique.size());
    for (u32 k = 0; k < list.size(); ++k)
        positionOf[list[k]] = k;
    u32 kept = 0;
    for (u32 t = 0; t < m_Triangles.GetCount(); ++t)
    {
        GmMeshTriangle tri = m_Triangles[t];
        for (u32& index : tri.m_Indices)
            index = positionOf[slotOf[index]];
        // A triangle whose corners weld together collapses to a line or a point and is dropped.
        // The kept triangles are compacted in their original order.
        if (tri.m_Indices[0] == tri.m_Indices[1] || tri.m_Indices[1] == tri.m_Indices[2] ||
            tri.m_Indices[0] == tri.m_Indices[2])
            continue;
        m_Triangles[kept++] = tri;
    }
    m_Triangles.SetCount(kept);
    // The vertices are rewritten in list order, decreasing x, which matches the indices set above.
    m_Vertices.SetCount(static_cast<u32>(list.size()));
    for (u32 k = 0; k < list.size(); ++k)
        m_Vertices[k] = unique[list[k]];
}

void GmSurf::TransformMesh(const GmIso4& iso)
{
    for (GmVec3& v : m_Vertices)
        v.SetTransformed(v, iso);
    // A mirroring rotation reverses the winding, so swapping two corners keeps the recomputed
    // normals on the same side of the surface as before.
    const bool mirror = iso.m_Rot.IsMirror();
    for (u32 i = 0; i < m_Triangles.GetCount(); ++i)
    {
        if (mirror)
            std::swap(m_Triangles[i].m_Indices[1], m_Triangles[i].m_Indices[2]);
        ComputeTrianglePlane(i);
    }
    // The tree is rebuilt only when one exists, since its boxes moved with the vertices.
    if (m_Tree.GetCount() != 0)
        BuildMeshTree();
}

void GmSurf::FlipTriangles()
{
    for (u32 i = 0; i < m_Triangles.GetCount(); ++i)
    {
        // Reversing the winding turns each normal around. The boxes do not change, so the tree is
        // kept.
        std::swap(m_Triangles[i].m_Indices[1], m_Triangles[i].m_Indices[2]);
        ComputeTrianglePlane(i);
    }
}

void GmSurf::BuildEdgeList()
{
    std::vector<GmMeshEdge> pairs;
    pairs.reserve(static_cast<size_t>(m_Triangles.GetCount()) * 3);
    for (const GmMeshTriangle& tri : m_Triangles)
    {
        const u32* i = tri.m_Indices;
        // Each edge is stored as (larger, smaller), so an edge shared by two triangles gives equal
        // pairs whatever their winding.
        for (const auto& [a, b] : {std::pair{i[0], i[1]}, std::pair{i[0], i[2]}, std::pair{i[1], i[2]}})
            pairs.push_back({std::max(a, b), std::min(a, b)});
    }
    std::sort(pairs.begin(), pairs.end(),
              [](const GmMeshEdge& l, const GmMeshEdge& r)
              { return l.m_Larger != r.m_Larger ? l.m_Larger < r.m_Larger : l.m_Smaller < r.m_Smaller; });
    // Sorting puts equal pairs next to each other, so unique keeps one pair per edge.
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    m_Edges.SetCount(static_cast<u32>(pairs.size()));
    std::copy(pairs.begin(), pairs.end(), m_Edges.begin());
}

// ---------------------------------------------------------------------------
// Segment queries

bool GmSurf::GetBarycentric(u32 i, const GmVec3& p, f32& u, f32& v) const
{
    const GmMeshTriangle& tri = m_Triangles[i];
    const GmVec3 v0 = m_Vertices[tri.m_Indices[0]];
    const GmVec3 e1 = m_Vertices[tri.m_Indices[1]] - v0;
    const GmVec3 e2 = m_Vertices[tri.m_Indices[2]] - v0;
    const GmVec3 w = p - v0;
    const GmVec3 n = tri.m_Normal;
    // Drop the normal's largest coordinate (a later axis only when strictly larger).
    u32 k = 0;
    if (GmAbs(n.y) > GmAbs(n.x))
        k = 1;
    if (GmAbs(n.z) > GmAbs(n.GetComponent(k)))
        k = 2;
    const u32 i1 = (k + 1) % 3;
    const u32 i2 = (k + 2) % 3;
    // Solves u e1 + v e2 = w in the two remaining axes. Dropping the axis the normal leans on most
    // keeps the projected triangle largest. A failed solve reports no hit.
    if (!GmSolve2x2(u, v, e1.GetComponent(i1), e2.GetComponent(i1), w.GetComponent(i1), e1.GetComponent(i2),
                    e2.GetComponent(i2), w.GetComponent(i2)))
        return false;
    // The point is inside, edges included, when u, v and 1 - u - v are all non-negative.
    return u >= 0.0f && v >= 0.0f && u + v <= 1.0f;
}

namespace
{
// Calls leaf(triangle) for every leaf whose inner nodes the segment of
// midpoint mid and vector delta meets; node 0 is not tested.
template <typename Leaf>
void WalkSegment(const GmBoxTree& tree, const GmVec3& mid, const GmVec3& delta, Leaf&& leaf)
{
    const u32 count = tree.GetCount();
    u32 i = 1;
    while (i < count)
    {
        // Leaves are reported without a box test. An inner node whose box misses the segment is
        // jumped over, with its whole subtree, by m_Skip.
        const GmBoxTreeNode& node = tree[i];
        if (node.IsLeaf())
        {
            leaf(static_cast<u32>(node.m_Item));
            ++i;
        }
        else if (!node.m_Box.IntersectsSegment(mid, delta))
        {
            i += node.m_Skip;
        }
        else
        {
            ++i;
        }
    }
}
} // namespace

bool GmSurf::IntersectSegmentMesh(const GmVec3& start, const GmVec3& delta, f32& t, GmMeshHit* hit) const
{
    // The walk starts with t above 1, so the first accepted hit updates it, and each later hit
    // must be no farther than the best so far.
    t = 2.0f;
    WalkSegment(m_Tree, start + delta * 0.5f, delta,
                [&](u32 i)
                {
                    const GmMeshTriangle& tri = m_Triangles[i];
                    const f32 s0 = tri.m_Normal.Dot(start) + tri.m_D;
                    const f32 den = -tri.m_Normal.Dot(delta);
                    // s0 is the start's signed distance and den is how far the segment falls
                    // through the plane. A hit needs the start on the normal's side, the end
                    // reaching the plane, and den not tiny next to s0, so h lies in [0, 1]. For
                    // example, s0 = 2 and den = 4 give h = 0.5.
                    if (!(s0 >= 0.0f && s0 <= den && GmAbs(s0) * 0.00001f < GmAbs(den)))
                        return;
                    const f32 h = s0 / den;
                    if (!(h <= t))
                        return;
                    f32 u;
                    f32 v;
                    if (!GetBarycentric(i, start + delta * h, u, v))
                        return;
                    t = h;
                    if (hit)
                        *hit = {i, u, v};
                });
    // True only when the nearest accepted hit has h below 1.
    return t < 1.0f;
}

bool GmSurf::IntersectSegmentMeshAll(const GmVec3& start, const GmVec3& delta, u32 twoSided,
                                     CFastBuffer<f32>& params, CFastBuffer<GmMeshHit>* hits) const
{
    // Results are appended, so the count before the walk tells whether this call added any.
    const u32 count0 = params.GetCount();
    WalkSegment(m_Tree, start + delta * 0.5f, delta,
                [&](u32 i)
                {
                    const GmMeshTriangle& tri = m_Triangles[i];
                    const f32 s0 = tri.m_Normal.Dot(start) + tri.m_D;
                    f32 h;
                    if (twoSided == 0)
                    {
                        const f32 den = -tri.m_Normal.Dot(delta);
                        // One-sided mode accepts only segments entering from the normal's side,
                        // and only when GmDivideGuarded succeeds.
                        if (!(s0 >= 0.0f && s0 <= den && GmDivideGuarded(h, s0, den)))
                            return;
                    }
                    else
                    {
                        const f32 s1 = tri.m_Normal.Dot(start + delta) + tri.m_D;
                        // Two-sided mode needs the start and end on opposite sides by sign bit, in
                        // either direction, and a difference that is not tiny against s0. For
                        // example, s0 = -1 and s1 = 3 give h = 0.25.
                        if (std::signbit(s0) == std::signbit(s1) || !(GmAbs(s0) * 0.00001f < GmAbs(s1 - s0)))
                            return;
                        h = GmAbs(s0 / (s1 - s0));
                    }
                    f32 u;
                    f32 v;
                    if (!GetBarycentric(i, start + delta * h, u, v))
                        return;
                    // Parameters arrive in tree order, not sorted by h.
                    params.Add(h);
                    if (hits)
                        hits->Add({i, u, v});
                });
    return params.GetCount() > count0;
}
