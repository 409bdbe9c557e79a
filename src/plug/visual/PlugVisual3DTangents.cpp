// Tangent space of CPlugVisual3D: per part (sub-visual), the sums of the
// position derivatives along u and v of the triangles around each vertex give
// tangent = T × N. Weld mode makes coincident vertices share their sums.
#include "foundation/base/Log.h"
#include "foundation/base/RadixSorter.h"
#include "plug/visual/PlugVisual3D.h"
#include "plug/visual/PlugVisualMath.h"

#include <cmath>
#include <vector>

namespace
{
// Relative to the largest half-size, this gives the weld distance; it is also the per-component
// threshold under which both tangent sums count as zero.
constexpr f32 ZeroTolerance = 0.00001f;

// The other members of each vertex's group of coincident vertices, numbered
// from the part's first vertex.
std::vector<std::vector<u32>> FindTwins(CPlugVisual3D& visual, u32 first, u32 count)
{
    std::vector<std::vector<u32>> twins(count);
    // The box is refreshed over the whole visual, so the weld tolerance follows the whole mesh
    // rather than the part. For example, a largest half-size of 10 gives a tolerance of 0.0001.
    visual.UpdateBBox();
    const GmVec3& half = visual.GetBBox().m_HalfSize;
    u32 axis = 0;
    if (half.y > half.GetComponent(axis))
        axis = 1;
    if (half.z > half.GetComponent(axis))
        axis = 2;
    const f32 tolerance = half.GetComponent(axis) * ZeroTolerance;
    CPlugVertex* v = visual.GetVertices() + first;
    std::vector<f32> keys(count);
    for (u32 i = 0; i < count; ++i)
    {
        // The part's normals are cleared here because, in weld mode, ComputeTangents rebuilds them
        // from the face normals.
        v[i].m_Normal.Set(0, 0, 0);
        keys[i] = v[i].m_Position.GetComponent(axis);
    }
    CRadixSorter sorter;
    sorter.SortReals(keys.data(), count);
    // order lists the part's vertex numbers by increasing key along the widest axis, so coincident
    // vertices end up next to each other.
    const u32* order = sorter.GetRanks();
    std::vector<std::vector<u32>> groups;
    bool open = false;
    GmVec3 reference = v[order[0]].m_Position;
    f32 referenceKey = keys[order[0]];
    for (u32 k = 1; k < count; ++k)
    {
        const u32 i = order[k];
        const GmVec3 d = v[i].m_Position - reference;
        // A vertex joins the open run when it is within tolerance of the run's reference, first on
        // the key and then in full 3-D distance. Any miss closes the run, and that vertex becomes
        // the next reference.
        if (std::fabs(keys[i] - referenceKey) < tolerance && d.GetSquaredLength() < tolerance * tolerance)
        {
            if (!open)
            {
                groups.push_back({order[k - 1], i});
                // A new group starts with the previous and current vertices, and its reference is
                // their midpoint. For example, x = 0 and x = 0.00002 give 0.00001.
                reference = (v[order[k - 1]].m_Position + v[i].m_Position) * 0.5f;
                open = true;
            }
            else
            {
                const f32 m = static_cast<f32>(groups.back().size());
                groups.back().push_back(i);
                // The reference stays the running mean: with m members, (reference × m + p) / (m +
                // 1).
                reference = (reference * m + v[i].m_Position) * (1.0f / (m + 1));
            }
            referenceKey = reference.GetComponent(axis);
            continue;
        }
        open = false;
        reference = v[i].m_Position;
        referenceKey = keys[i];
    }
    // Every member lists every other member of its group. For example, a group of three gives each
    // vertex two twins.
    for (const std::vector<u32>& group : groups)
        for (u32 a : group)
            for (u32 b : group)
                if (a != b)
                    twins[a].push_back(b);
    return twins;
}
} // namespace

bool CPlugVisual3D::UpdateTangents(u32 set, bool weld)
{
    // Without the requested texture set, the tangents are dropped and the call reports failure.
    if (set >= m_TexCoordSets.GetCount())
    {
        FreeTangents();
        return false;
    }
    const u32 vertices = m_Vertices.GetCount();
    m_Tangents.SetCount(vertices);
    // The indices are copied once for the whole visual; each part then reads its own range from
    // the copy.
    const u32 n = GetIndexCount(nullptr);
    std::vector<u16> indices(n);
    if (n)
        CopyIndices(indices.data());
    if (!m_SubVisuals.GetCount())
        ComputeTangents(set, weld, 0, vertices, indices.data(), 0, n);
    for (u32 k = 0; k < m_SubVisuals.GetCount(); ++k)
    {
        const CPlugSubVisual& sub = m_SubVisuals[k];
        // A part ends where the next part starts, and the last part ends at the vertex count.
        const u32 end = k + 1 < m_SubVisuals.GetCount() ? m_SubVisuals[k + 1].m_FirstVertex : vertices;
        // Parts set in code are not checked as loaded ones are.
        if (end < sub.m_FirstVertex || u64(sub.m_FirstIndex) + sub.m_IndexCount > n)
            continue;
        ComputeTangents(set, weld, sub.m_FirstVertex, end - sub.m_FirstVertex, indices.data(),
                        sub.m_FirstIndex, sub.m_IndexCount);
    }
    return true;
}

void CPlugVisual3D::ComputeTangents(u32 set, bool weld, u32 first, u32 count, const u16* indices,
                                    u32 firstIndex, u32 indexCount)
{
    if (!count || u64(first) + count > m_Vertices.GetCount() || set >= m_TexCoordSets.GetCount())
        return;
    std::vector<GmVec3> s(count), t(count);
    // Without weld, every twin list is empty, so each sum goes only to its own corner and the
    // existing normals are used as they are.
    const std::vector<std::vector<u32>> twins =
        weld ? FindTwins(*this, first, count) : std::vector<std::vector<u32>>(count);
    CPlugVertex* v = m_Vertices.GetData() + first;
    const GmVec2* uv = m_TexCoordSets[set] + first;
    const auto addTo = [&twins](std::vector<GmVec3>& sums, u32 corner, const GmVec3& value)
    {
        sums[corner] += value;
        for (u32 twin : twins[corner])
            sums[twin] += value;
    };
    const auto addNormal = [&twins, v](u32 corner, const GmVec3& f)
    {
        v[corner].m_Normal += f;
        for (u32 twin : twins[corner])
            v[twin].m_Normal += f;
    };
    // Whole triangles only: for example, 7 index entries give two triangles and the last entry is
    // ignored. The 64-bit counter keeps firstIndex + indexCount from wrapping.
    for (u64 at = firstIndex; at + 3 <= u64(firstIndex) + indexCount; at += 3)
    {
        const u32 corner[3] = {indices[at], indices[at + 1], indices[at + 2]};
        // Indices come from files: a triangle beyond the part adds nothing.
        if (corner[0] >= count || corner[1] >= count || corner[2] >= count)
            continue;
        // The three rotations of the corners are tried until one has a usable uv determinant. The
        // first that passes adds its derivatives and stops the loop; if none passes, the triangle
        // adds no tangent.
        for (u32 order = 0; order < 3; ++order)
        {
            const u32 a = corner[order], b = corner[(order + 1) % 3], c = corner[(order + 2) % 3];
            const GmVec3 e1 = v[b].m_Position - v[a].m_Position;
            const GmVec3 e2 = v[c].m_Position - v[a].m_Position;
            // The unit face normal is added once per triangle, before the determinant test, so a
            // triangle with degenerate uvs still adds to the welded normals.
            if (order == 0 && weld)
            {
                GmVec3 f = e1.Cross(e2);
                if (f.GetSquaredLength() > PlugSquaredEpsilon)
                {
                    f.Normalize();
                    for (u32 k : {a, b, c})
                        addNormal(k, f);
                }
            }
            const f32 du1 = uv[b].x - uv[a].x, dv1 = uv[b].y - uv[a].y;
            const f32 du2 = uv[c].x - uv[a].x, dv2 = uv[c].y - uv[a].y;
            const f32 det = du1 * dv2 - du2 * dv1;
            if (!(std::fabs(det) > PlugSquaredEpsilon))
                continue;
            // These solve e1 = dpdu du1 + dpdv dv1 and e2 = dpdu du2 + dpdv dv2 for the two
            // position derivatives.
            const GmVec3 dpdu = (e1 * dv2 - e2 * dv1) * (1.0f / det);
            const GmVec3 dpdv = (e2 * du1 - e1 * du2) * (1.0f / det);
            for (u32 k : {a, b, c})
            {
                addTo(s, k, dpdu);
                addTo(t, k, dpdv);
            }
            break;
        }
    }
    u32 failures = 0;
    for (u32 i = 0; i < count; ++i)
    {
        if (weld)
            PlugNormalizeIfLong(v[i].m_Normal);
        const bool zero = std::fabs(s[i].x) < ZeroTolerance && std::fabs(s[i].y) < ZeroTolerance &&
                          std::fabs(s[i].z) < ZeroTolerance && std::fabs(t[i].x) < ZeroTolerance &&
                          std::fabs(t[i].y) < ZeroTolerance && std::fabs(t[i].z) < ZeroTolerance;
        // Vertices whose u and v sums are both near zero are counted as failures, and their
        // tangent entry is not written.
        if (zero)
        {
            ++failures;
            continue;
        }
        // The tangent is the v-derivative sum crossed with the normal. It is normalised only when
        // long enough; otherwise the short vector is kept and counted as a failure.
        GmVec3 tangent = t[i].Cross(v[i].m_Normal);
        m_Tangents[first + i] = tangent;
        if (tangent.GetSquaredLength() > PlugSquaredEpsilon)
        {
            tangent.Normalize();
            m_Tangents[first + i] = tangent;
        }
        else
            ++failures;
    }
    if (failures)
    {
        LogLine.Clear();
        // The warning gives the failures as a share of the part's vertices. For example, 5 of 200
        // prints 2.5%.
        LogLine << "Warning : " << (100.0f * static_cast<f32>(failures) / static_cast<f32>(count))
                << "% of the tangents could not be computed\r\n";
        LogFlush();
    }
    m_Flags |= Flag_GeometryChanged;
}
