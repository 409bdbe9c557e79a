// The crystal mesh's editing operations that change how faces meet:
// detaching and extruding faces and edges, splitting an edge, and turning
// quads into triangles and back.
#include "modeling/CrystalEdge.h"
#include "modeling/CrystalEditLists.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalMesh.h"
#include "modeling/CrystalQuad.h"
#include "modeling/CrystalTriangle.h"
#include "modeling/CrystalVertex.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// The duplicates DetachMarked made: each shared vertex with its duplicate
// (in vertex-list order), and each shared edge with its duplicate.
struct CCrystalMesh::SDetached
{
    std::vector<std::pair<CCrystalVertex*, CCrystalVertex*>> m_Vertices;
    // Only vertices that DetachMarked duplicated have an entry here, so a failed lookup means the
    // vertex kept serving every face it had.
    std::unordered_map<const CCrystalVertex*, CCrystalVertex*> m_DuplicateOf;
    // Only edges marked 0 whose two ends were both duplicated are listed, so the count equals the
    // seam sides that were split.
    std::vector<std::pair<CCrystalEdge*, CCrystalEdge*>> m_Edges;
};

namespace
{
// A vertex at the same place with the same normal and colour.
CCrystalVertex* AddCopyOf(CCrystalMesh& mesh, const CCrystalVertex* v)
{
    CCrystalVertex* copy = mesh.AddVertex(v->m_Position);
    copy->m_Normal = v->m_Normal;
    // Only position, normal and the four colour components are carried over to the copy.
    for (u32 c = 0; c < 4; ++c)
        copy->m_Color[c] = v->m_Color[c];
    return copy;
}

// The face takes the duplicate in place of the vertex at every corner the
// vertex holds.
void MoveCorner(CCrystalFace* face, CCrystalVertex* from, CCrystalVertex* to)
{
    // Every corner that holds the vertex is replaced, so a face that repeats the vertex leaves it
    // entirely; the face-use lists of both vertices are updated only after that.
    for (u32 k = 0; k < face->GetVertexCount(); ++k)
        if (face->GetCorner(k) == from)
            face->ReplaceVertex(to, k);
    from->RemoveFace(face);
    to->AddFace(face);
}

// The wall's normal becomes its corners' normal.
void SpreadNormal(CCrystalFace* wall)
{
    // Corners shared with other faces take the wall's normal as well, overriding whatever they
    // had.
    for (u32 k = 0; k < wall->GetVertexCount(); ++k)
        wall->GetCorner(k)->m_Normal = wall->m_Normal;
}

// The first face on both ends of the edge, or null.
CCrystalFace* FirstCommonFace(const CCrystalEdge* edge)
{
    CCrystalFace* first;
    CCrystalFace* second;
    // GetCommonFaces may fill the second slot while leaving the first null, hence the fallback.
    if (edge->GetCommonFaces(first, second) == 0)
        return nullptr;
    return first ? first : second;
}
} // namespace

void CCrystalMesh::DetachMarked(SDetached& detached)
{
    // The marks are those of MarkLinkFaces: a vertex marked 0 is used by
    // listed and unlisted faces, an edge marked 0 borders one of each, an
    // edge marked 2 or 4 only unlisted faces; unlisted faces are marked 1.
    const std::vector<CCrystalVertex*> vertices(m_Vertices.begin(), m_Vertices.end());
    // The vertex and edge lists are copied before any duplicate is added, so the loops below only
    // visit original items and are not disturbed by AddVertex or AddEdge growing the lists.
    std::vector<CCrystalEdge*> edges;
    edges.reserve(m_Edges.GetCount());
    for (CCrystalEdge* edge : m_Edges)
        if (edge)
            edges.push_back(edge);
    for (CCrystalVertex* v : vertices)
    {
        // Only vertices used by both listed and unlisted faces need a duplicate.
        if (v->m_Index != 0)
            continue;
        CCrystalVertex* copy = AddCopyOf(*this, v);
        // Mark 3 lies outside the 0, 1 and 2 that MarkLinkFaces gives vertices, so duplicates are
        // never taken for shared vertices.
        copy->m_Index = 3;
        detached.m_Vertices.emplace_back(v, copy);
        detached.m_DuplicateOf[v] = copy;
    }
    auto duplicateOf = [&detached](const CCrystalVertex* v) -> CCrystalVertex*
    {
        const auto found = detached.m_DuplicateOf.find(v);
        return found == detached.m_DuplicateOf.end() ? nullptr : found->second;
    };
    for (CCrystalEdge* edge : edges)
    {
        // A seam side borders one listed and one unlisted face; a side whose two ends were not
        // both duplicated gets no copy.
        if (edge->m_Mark != 0)
            continue;
        CCrystalVertex* a = duplicateOf(edge->m_VertexA);
        CCrystalVertex* b = duplicateOf(edge->m_VertexB);
        if (!a || !b)
            continue;
        CCrystalEdge* copy = AddEdge(a, b);
        copy->CopyFrom(*edge);
        // Mark 6 lies outside the 0 to 5 range of MarkLinkFaces, so the copies never match any
        // mark tested below.
        copy->m_Mark = 6;
        detached.m_Edges.emplace_back(edge, copy);
    }
    for (const auto& [v, copy] : detached.m_Vertices)
    {
        // The face list is copied because MoveCorner removes each face from v->m_Faces while the
        // loop runs; only unlisted faces move, so listed faces keep the original vertices.
        const std::vector<CCrystalFace*> faces(v->m_Faces.begin(), v->m_Faces.end());
        for (CCrystalFace* face : faces)
            if (face->m_Mark == 1)
                MoveCorner(face, v, copy);
    }
    for (CCrystalEdge* edge : edges)
    {
        // Edges bordering only unlisted faces follow those faces onto the duplicates; seam edges
        // keep their original ends for the listed face, while their copy serves the unlisted one.
        if (edge->m_Mark != 2 && edge->m_Mark != 4)
            continue;
        if (CCrystalVertex* a = duplicateOf(edge->m_VertexA))
            edge->m_VertexA = a;
        if (CCrystalVertex* b = duplicateOf(edge->m_VertexB))
            edge->m_VertexB = b;
    }
    // Edge ends were rewritten above, so the edge order is normalized once more.
    NormalizeEdgeOrder();
}

// For a single quad listed in the middle of a grid, all four corners are shared and all four sides
// are seams, so four edges are duplicated and 4 is returned.
u32 CCrystalMesh::DetachFaces(const CCrystalFaceList& faces)
{
    const std::vector<CCrystalFace*> list = CrystalUniqueElements(faces);
    MarkLinkFaces(list.data(), u32(list.size()));
    SDetached detached;
    DetachMarked(detached);
    NormalizeEdgeOrder();
    m_ChangedFlags = ChangedGeometry;
    return u32(detached.m_Edges.size());
}

void CCrystalMesh::ExtrudeFaces(bool keepCurvature, const CCrystalFaceList& faces, CCrystalFaceList* walls)
{
    const std::vector<CCrystalFace*> list = CrystalUniqueElements(faces);
    MarkLinkFaces(list.data(), u32(list.size()));
    SDetached detached;
    DetachMarked(detached);
    // One wall per split seam side at most; a side with no face left makes none.
    CrystalResetOutput(walls, u32(detached.m_Edges.size()));
    // The side edges join each original vertex to its duplicate before the walls are built on
    // them.
    for (const auto& [v, copy] : detached.m_Vertices)
        EnsureEdge(v, copy);
    for (const auto& [edge, copy] : detached.m_Edges)
    {
        // Only the listed faces are left on the old vertices.
        CCrystalFace* face = FirstCommonFace(edge);
        if (!face)
            continue;
        CCrystalVertex* a = edge->m_VertexA;
        CCrystalVertex* b = edge->m_VertexB;
        // The wall walks the side against its face's walk, so that the two
        // turn the same way.
        if (face->IsForwardPair(a, b))
            std::swap(a, b);
        // In the grid order FaceSides uses (sides 0-1, 1-3, 3-2, 2-0), the wall walks a, b, b's
        // duplicate, a's duplicate.
        CCrystalVertex* const corners[4] = {a, b, detached.m_DuplicateOf[a], detached.m_DuplicateOf[b]};
        // The curved patch kind is kept only when it is asked for and the face itself is a quad
        // patch.
        const u32 kind = keepCurvature && face->GetKind() == ECrystalFace_QuadPatch ? ECrystalFace_QuadPatch
                                                                                    : ECrystalFace_Quad;
        CCrystalFace* wall = AddFaceLike(face, kind, corners, nullptr, false);
        SpreadNormal(wall);
        CrystalAddOutput(walls, wall);
    }
    NormalizeEdgeOrder();
    m_ChangedFlags = ChangedGeometry;
}

void CCrystalMesh::ExtrudeEdges(bool keepCurvature, const CCrystalEdgeList& edges, CCrystalFaceList* walls)
{
    std::vector<CCrystalEdge*> list;
    // Edges with a missing end or both ends on one vertex cannot be extruded and are dropped.
    for (CCrystalEdge* edge : CrystalUniqueElements(edges))
        if (edge->m_VertexA && edge->m_VertexB && edge->m_VertexA != edge->m_VertexB)
            list.push_back(edge);
    CrystalResetOutput(walls, u32(list.size()));
    const std::unordered_set<const CCrystalEdge*> listed(list.begin(), list.end());
    std::unordered_map<const CCrystalVertex*, CCrystalVertex*> duplicateOf;
    std::unordered_set<const CCrystalVertex*> duplicates;
    std::vector<CCrystalVertex*> extruded;
    // A vertex shared by several listed edges is duplicated once; extruded keeps the order in
    // which vertices were first met.
    for (const CCrystalEdge* edge : list)
        for (CCrystalVertex* v : {edge->m_VertexA, edge->m_VertexB})
            if (!duplicateOf.count(v))
            {
                CCrystalVertex* copy = AddCopyOf(*this, v);
                duplicateOf[v] = copy;
                duplicates.insert(copy);
                extruded.push_back(v);
            }
    // Everything but the listed edges moves to the duplicates.
    for (CCrystalVertex* v : extruded)
    {
        // Every face of an extruded vertex moves to the duplicate, so afterwards the originals
        // carry only the listed edges and the side edges added below.
        const std::vector<CCrystalFace*> faces(v->m_Faces.begin(), v->m_Faces.end());
        for (CCrystalFace* face : faces)
            MoveCorner(face, v, duplicateOf[v]);
    }
    std::vector<CCrystalEdge*> moved;
    // Any unlisted edge touching an extruded vertex is re-pointed to the duplicates and kept in
    // moved, so the curvature search below can scan it.
    for (CCrystalEdge* edge : m_Edges)
    {
        if (!edge || listed.count(edge))
            continue;
        const auto a = duplicateOf.find(edge->m_VertexA);
        const auto b = duplicateOf.find(edge->m_VertexB);
        if (a == duplicateOf.end() && b == duplicateOf.end())
            continue;
        if (a != duplicateOf.end())
            edge->m_VertexA = a->second;
        if (b != duplicateOf.end())
            edge->m_VertexB = b->second;
        moved.push_back(edge);
    }
    NormalizeEdgeOrder();
    std::vector<CCrystalEdge*> copies;
    for (const CCrystalEdge* edge : list)
    {
        // Each listed edge gets a twin between the two duplicates, and the listed edge's
        // attributes are copied onto it; copies[i] belongs to list[i].
        CCrystalEdge* copy = EnsureEdge(duplicateOf[edge->m_VertexA], duplicateOf[edge->m_VertexB]);
        copy->CopyFrom(*edge);
        copies.push_back(copy);
    }
    for (CCrystalVertex* v : extruded)
    {
        CCrystalVertex* copy = duplicateOf[v];
        // The side edge is made even without keepCurvature; only the attribute copy below depends
        // on it.
        CCrystalEdge* side = EnsureEdge(v, copy);
        if (!keepCurvature)
            continue;
        // The side edge follows a curve that leaves the extruded line there.
        for (const CCrystalEdge* edge : moved)
            if (edge->m_IsCurved && edge->HasVertex(copy) && !duplicates.count(edge->GetOtherVertex(copy)))
            {
                // Only the first matching moved edge is used: a curved edge from the duplicate to
                // a vertex that is not itself a duplicate.
                side->CopyFrom(*edge);
                break;
            }
    }
    NormalizeEdgeOrder();
    for (size_t i = 0; i < list.size(); ++i)
    {
        const CCrystalEdge* edge = list[i];
        // The faces now sit on the duplicates, so the face is found at the twin edge; a listed
        // edge with no face gets no wall.
        CCrystalFace* face = FirstCommonFace(copies[i]);
        if (!face)
            continue;
        CCrystalVertex* a = edge->m_VertexA;
        CCrystalVertex* b = edge->m_VertexB;
        // The face walks the duplicate one way; the wall walks it the other.
        if (face->IsForwardPair(duplicateOf[a], duplicateOf[b]))
            std::swap(a, b);
        CCrystalVertex* const corners[4] = {duplicateOf[a], duplicateOf[b], a, b};
        // A wall becomes a patch when keepCurvature is set and either the edge is curved or the
        // face is a quad patch.
        const bool curved = edge->m_IsCurved || face->GetKind() == ECrystalFace_QuadPatch;
        CCrystalFace* wall =
            AddFaceLike(face, keepCurvature && curved ? ECrystalFace_QuadPatch : ECrystalFace_Quad, corners,
                        nullptr, false);
        SpreadNormal(wall);
        CrystalAddOutput(walls, wall);
    }
    m_ChangedFlags = ChangedGeometry;
}

void CCrystalMesh::SplitEdge(CCrystalEdge* edge, const GmVec3& point, CCrystalFaceList* out)
{
    // Up to two faces, each replaced by two pieces, gives at most four outputs.
    CrystalResetOutput(out, 4);
    if (!edge || !edge->m_VertexA || !edge->m_VertexB || edge->m_VertexA == edge->m_VertexB)
        return;
    // Nothing is changed when a vertex already sits exactly at the point.
    if (FindVertexExact(point))
        return;
    CCrystalFace* common[2];
    // Either slot may come back null; such a slot is skipped in the loop.
    edge->GetCommonFaces(common[0], common[1]);
    CCrystalVertex* const a = edge->m_VertexA;
    CCrystalVertex* const b = edge->m_VertexB;
    CCrystalVertex* split = AddVertex(point);
    // The split vertex takes its normal from the A end only.
    split->m_Normal = a->m_Normal;
    EnsureEdge(split, a);
    EnsureEdge(split, b);
    for (CCrystalFace* face : common)
    {
        if (!face || !face->HasAllCorners())
            continue;
        // forward means the face walks a then b, so y is a and x is b; otherwise the roles swap.
        const bool forward = face->IsForwardPair(a, b);
        if (!forward && !face->IsForwardPair(b, a))
            continue; // the edge is not a side of this face
        // The face walks Y -> X -> Z (-> W).
        CCrystalVertex* x = forward ? b : a;
        CCrystalVertex* y = forward ? a : b;
        const u32 n = face->GetVertexCount();
        const u8* winding = n == 3 ? CrystalTriangleWinding : CrystalQuadWinding;
        const u32 ix = face->IndexOfCorner(x);
        const u32 iy = face->IndexOfCorner(y);
        // step is the position of x in the winding table, so the next entry is z, the corner after
        // x.
        u32 step = 0;
        while (winding[step] != ix)
            ++step;
        const u32 iz = winding[(step + 1) % n];
        CCrystalVertex* z = face->GetCorner(iz);
        // t is the distance from y to the point over the side length, clamped to 0..1; with y at
        // 0, x at 4 and the point at 1, t is 0.25; a side of zero length takes 0.5.
        const f32 length = (x->m_Position - y->m_Position).GetLength();
        const f32 t =
            length > 0.0f ? std::clamp((point - y->m_Position).GetLength() / length, 0.0f, 1.0f) : 0.5f;
        CCrystalFace* made[2];
        if (n == 3)
        {
            // A triangle becomes split-x-z and split-z-y; each map names the old corner index
            // every new corner takes after, with 0xFF for the split corner.
            CCrystalVertex* const first[3] = {split, x, z};
            CCrystalVertex* const second[3] = {split, z, y};
            const u8 firstMap[3] = {0xFF, u8(ix), u8(iz)};
            const u8 secondMap[3] = {0xFF, u8(iz), u8(iy)};
            made[0] = AddFaceLike(face, face->GetKind(), first, firstMap);
            made[1] = AddFaceLike(face, face->GetKind(), second, secondMap);
        }
        else
        {
            // A quad becomes the triangle split-x-z and the quad split, z, y, w; in grid order
            // that quad walks split, z, w, y, which follows the old face's turn.
            const u32 iw = winding[(step + 2) % n];
            CCrystalVertex* const triangle[3] = {split, x, z};
            CCrystalVertex* const quad[4] = {split, z, y, face->GetCorner(iw)};
            const u8 triangleMap[3] = {0xFF, u8(ix), u8(iz)};
            const u8 quadMap[4] = {0xFF, u8(iz), u8(iy), u8(iw)};
            // The pieces take the plain triangle and quad kinds, whatever the old face's kind.
            made[0] = AddFaceLike(face, ECrystalFace_Triangle, triangle, triangleMap);
            made[1] = AddFaceLike(face, ECrystalFace_Quad, quad, quadMap);
        }
        // The new corner's channel pairs lie between those of its two ends.
        for (CCrystalFace* piece : made)
            for (u32 c = 0;
                 c < piece->m_TexCoordChannels.GetCount() && c < face->m_TexCoordChannels.GetCount(); ++c)
            {
                // Corner 0 of each piece is the split corner; its coordinates move from y's toward
                // x's by t, and only channels both faces have are set.
                const GmVec2& from = face->m_TexCoordChannels[c].m_Corners[iy];
                const GmVec2& to = face->m_TexCoordChannels[c].m_Corners[ix];
                piece->m_TexCoordChannels[c].m_Corners[0].Set(from.x + (to.x - from.x) * t,
                                                              from.y + (to.y - from.y) * t);
            }
        // Split to z is the new inner side between the two pieces.
        EnsureEdge(split, z);
        RemoveFace(face);
        CrystalAddOutput(out, made[0]);
        CrystalAddOutput(out, made[1]);
    }
    // The old edge is removed only after both faces have been rebuilt around the split vertex.
    RemoveEdge(edge);
    m_ChangedFlags = ChangedGeometry;
}

u32 CCrystalMesh::TriangulateQuads(const CCrystalFaceList& faces, CCrystalFaceList* out)
{
    const std::vector<CCrystalFace*> list = CrystalUniqueElements(faces);
    // Two triangles per listed face at most.
    CrystalResetOutput(out, 2 * u32(list.size()));
    static constexpr u8 FirstHalf[3] = {0, 1, 2};
    // With grid corners 0 1 / 2 3, the halves are 0-1-2 and 3-2-1, sharing the diagonal from
    // corner 1 to corner 2.
    static constexpr u8 SecondHalf[3] = {3, 2, 1};
    u32 made = 0;
    for (CCrystalFace* face : list)
    {
        if (face->GetVertexCount() != 4 || !face->HasAllCorners())
            continue;
        // The triangle kind of each quad kind is taken as two above it, the inverse of the step in
        // JoinTrianglesToQuads.
        const u32 kind = face->GetKind() + 2;
        CCrystalVertex* corners[4];
        for (u32 k = 0; k < 4; ++k)
            corners[k] = face->GetCorner(k);
        CCrystalVertex* const first[3] = {corners[0], corners[1], corners[2]};
        CCrystalVertex* const second[3] = {corners[3], corners[2], corners[1]};
        CCrystalFace* a = AddFaceLike(face, kind, first, FirstHalf);
        CCrystalFace* b = AddFaceLike(face, kind, second, SecondHalf);
        EnsureEdge(corners[1], corners[2]);
        RemoveFace(face);
        CrystalAddOutput(out, a);
        CrystalAddOutput(out, b);
        made += 2;
    }
    m_ChangedFlags = ChangedGeometry;
    // The count is of triangles made, two per converted quad.
    return made;
}

void CCrystalMesh::TriangulateAll()
{
    CCrystalFaceList all;
    all.SetCount(m_Faces.GetCount());
    // The face list is copied because TriangulateQuads removes faces from m_Faces while it runs.
    std::copy(m_Faces.begin(), m_Faces.end(), all.begin());
    TriangulateQuads(all, nullptr);
}

namespace
{
// In the plane across the normal, the diagonals u-t and s1-s2 of the
// quadrilateral u, s1, t, s2 cross each other (it is convex).
bool DiagonalsCross(const GmVec3& u, const GmVec3& s1, const GmVec3& s2, const GmVec3& t,
                    const GmVec3& normal)
{
    auto side = [&normal](const GmVec3& from, const GmVec3& to, const GmVec3& p)
    { return (to - from).Cross(p - from).Dot(normal); };
    // Both tests are strict, so a point lying on a diagonal's line means no crossing.
    return side(u, t, s1) * side(u, t, s2) < 0.0f && side(s1, s2, u) * side(s1, s2, t) < 0.0f;
}
} // namespace

u32 CCrystalMesh::JoinTrianglesToQuads(const CCrystalFaceList& faces, CCrystalFaceList* out)
{
    std::vector<CCrystalFace*> triangles;
    for (CCrystalFace* face : CrystalUniqueElements(faces))
        if (face->GetVertexCount() == 3 && face->HasAllCorners())
            triangles.push_back(face);
    // At most one quad per two triangles.
    CrystalResetOutput(out, u32(triangles.size() / 2));
    m_ChangedFlags = ChangedGeometry;
    if (triangles.size() < 2)
        return 0;
    std::vector<CCrystalFace*> unpaired;
    u32 quads = 0;
    // Greedy pairing: each triangle joins the earliest unpaired triangle that fits, or else waits
    // in unpaired for later ones.
    for (CCrystalFace* second : triangles)
    {
        bool joined = false;
        for (size_t p = 0; p < unpaired.size() && !joined; ++p)
        {
            CCrystalFace* first = unpaired[p];
            // The normals must agree to within a squared distance of 1e-10.
            if ((first->m_Normal - second->m_Normal).GetSquaredLength() >= 1e-10f)
                continue;
            // Exactly two distinct shared corners; the unshared one of each.
            u32 shared = 0;
            s32 firstOwn = -1, secondOwn = -1;
            for (u32 i = 0; i < 3; ++i)
            {
                bool inSecond = false;
                for (u32 j = 0; j < 3; ++j)
                    inSecond = inSecond || first->GetCorner(i) == second->GetCorner(j);
                if (inSecond)
                    ++shared;
                else
                    firstOwn = s32(i);
            }
            for (u32 j = 0; j < 3; ++j)
            {
                bool inFirst = false;
                for (u32 i = 0; i < 3; ++i)
                    inFirst = inFirst || first->GetCorner(i) == second->GetCorner(j);
                if (!inFirst)
                    secondOwn = s32(j);
            }
            // Triangles sharing one corner, all three, or a repeated corner are not joined.
            if (shared != 2 || firstOwn < 0 || secondOwn < 0)
                continue;
            // The shared corners in the order the first triangle walks them
            // after its own corner.
            const u32 iu = u32(firstOwn);
            const u32 i1 = (iu + 1) % 3, i2 = (iu + 2) % 3;
            CCrystalVertex* u = first->GetCorner(iu);
            CCrystalVertex* s1 = first->GetCorner(i1);
            CCrystalVertex* s2 = first->GetCorner(i2);
            CCrystalVertex* t = second->GetCorner(u32(secondOwn));
            if (!DiagonalsCross(u->m_Position, s1->m_Position, s2->m_Position, t->m_Position,
                                first->m_Normal))
                continue;
            // In grid order the quad walks u, s1, t, s2, the same quadrilateral DiagonalsCross
            // tested.
            CCrystalVertex* const corners[4] = {u, s1, s2, t};
            // The first three corners take after the first triangle's corners; corner 3 gets 0xFF
            // and takes its coordinates from the second triangle below.
            const u8 map[4] = {u8(iu), u8(i1), u8(i2), 0xFF};
            CCrystalFace* quad = AddFaceLike(first, first->GetKind() - 2, corners, map);
            for (u32 c = 0;
                 c < quad->m_TexCoordChannels.GetCount() && c < second->m_TexCoordChannels.GetCount(); ++c)
                quad->m_TexCoordChannels[c].m_Corners[3] = second->m_TexCoordChannels[c].m_Corners[secondOwn];
            // The shared diagonal s1-s2 is found before the faces go and removed after them.
            CCrystalEdge* diagonal = FindEdge(s1, s2);
            RemoveFace(first);
            RemoveFace(second);
            RemoveEdge(diagonal);
            CrystalAddOutput(out, quad);
            // The partner leaves the waiting list, and joined ends the search for this triangle.
            unpaired.erase(unpaired.begin() + std::ptrdiff_t(p));
            joined = true;
            ++quads;
        }
        if (!joined)
            unpaired.push_back(second);
    }
    m_ChangedFlags = ChangedGeometry;
    return quads;
}

void CCrystalMesh::JoinAllTriangles()
{
    CCrystalFaceList all;
    all.SetCount(m_Faces.GetCount());
    // The face list is copied because JoinTrianglesToQuads removes faces from m_Faces while it
    // runs.
    std::copy(m_Faces.begin(), m_Faces.end(), all.begin());
    JoinTrianglesToQuads(all, nullptr);
}
