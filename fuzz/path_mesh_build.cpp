// Fuzz target: a path mesh built from a deck visual whose positions and
// indices come from the input, as a deck read from a file gives them, then
// points from the input located on it and ways searched between them.
//
// Input (little-endian): u8 vertex count V; u16 index count I (at most 1536);
// V x 3 floats of positions; I x u16 indices (any value: an index past the
// vertices must be skipped); then the points, 3 floats each, until the input
// ends. Each point is located, snapped, and slid toward the next one; a way
// is searched from each point to the next and to the first; the offset is
// set once (a rebuild) and the first search done again.
#include "foundation/nod/MwClassInfo.h"
#include "plug/func/FuncPathMesh.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
class CInput
{
public:
    CInput(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool Read(void* out, size_t n)
    {
        if (m_Size - m_At < n)
            return false;
        std::memcpy(out, m_Data + m_At, n);
        m_At += n;
        return true;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Init = (CMwClassInfo::InitAll(), true);
    (void)s_Init;
    CInput in(data, size);
    u8 vertexCount = 0;
    u16 indexCount = 0;
    if (!in.Read(&vertexCount, 1) || !in.Read(&indexCount, 2) || indexCount > 1536)
        return 0;
    std::vector<GmVec3> positions(vertexCount);
    for (GmVec3& p : positions)
        if (!in.Read(&p, sizeof(GmVec3)))
            return 0;
    std::vector<u16> indices(indexCount);
    for (u16& i : indices)
        if (!in.Read(&i, 2))
            return 0;
    std::vector<GmVec3> points;
    GmVec3 point{};
    while (points.size() < 32 && in.Read(&point, sizeof(GmVec3)))
        points.push_back(point);

    CMwNodRef<CPlugVisualIndexedTriangles> visual(new CPlugVisualIndexedTriangles);
    CPlugVertex* vertices = positions.empty() ? nullptr : new CPlugVertex[positions.size()];
    for (size_t i = 0; i < positions.size(); ++i)
        vertices[i] = CPlugVertex{positions[i], {0.f, 1.f, 0.f}, {1.f, 1.f, 1.f, 1.f}};
    u16* copied = indices.empty() ? nullptr : new u16[indices.size()];
    if (copied)
        std::memcpy(copied, indices.data(), indices.size() * 2);
    visual->SetGeometry(vertexCount, vertices, indexCount, copied);

    CMwNodRef<CFuncPathMesh> mesh(new CFuncPathMesh);
    mesh->SetVisual(visual.Get());
    PathMesh& floor = mesh->GetMesh();
    CFastBuffer<PathMeshWaypoint> route;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const GmVec3& from = points[i];
        const GmVec3& to = points[(i + 1) % points.size()];
        const u32 id = mesh->GetTriangleId(from);
        mesh->FindPath(route, id, from, to);
        mesh->FindPath(route, id, from, points[0]);
        GmVec3 snapped = from;
        PathMeshTriangle* t = floor.LocateAndSnap(snapped);
        floor.SlideToward(t, snapped, to);
    }
    mesh->SetOffsetVisualPos({1.f, 2.f, 3.f});
    if (points.size() >= 2)
        mesh->FindPath(route, mesh->GetTriangleId(points[0]), points[0], points[1]);
    return 0;
}
