// The mesh side of links: stitching a joined partner's border into the mesh
// for one rebuild, welding coinciding edges, and extracting marked faces.
#include "modeling/CrystalEdge.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalLink.h"
#include "modeling/CrystalMesh.h"
#include "modeling/CrystalVertex.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{
// StitchLink uses this distance for both of its welds; WeldEdges squares it.
constexpr f32 WeldTolerance = 0.001f;
// Marks a vertex index or a face number that has not been given yet.
constexpr u32 NoIndex = 0xFFFFFFFFu;

struct SPairHash
{
    size_t operator()(const std::pair<const CCrystalVertex*, const CCrystalVertex*>& p) const
    {
        const std::hash<const void*> h;
        // The combination depends on order, so keys are always made through SortedPair.
        return h(p.first) * 31u ^ h(p.second);
    }
};
using EdgeMap =
    std::unordered_map<std::pair<const CCrystalVertex*, const CCrystalVertex*>, CCrystalEdge*, SPairHash>;

std::pair<const CCrystalVertex*, const CCrystalVertex*> SortedPair(const CCrystalVertex* a,
                                                                   const CCrystalVertex* b)
{
    // Precedes fixes one order for any two vertices, so a-b and b-a give the same key.
    if (CCrystalVertex::Precedes(b, a))
        std::swap(a, b);
    return {a, b};
}

// The first edge of each unordered vertex pair.
EdgeMap MapEdges(const CExactArray<CCrystalEdge*>& edges)
{
    EdgeMap map;
    map.reserve(edges.GetCount());
    for (CCrystalEdge* edge : edges)
        if (edge && edge->m_VertexA && edge->m_VertexB)
            map.try_emplace(SortedPair(edge->m_VertexA, edge->m_VertexB), edge);
    return map;
}

CCrystalEdge* FindIn(const EdgeMap& map, const CCrystalVertex* a, const CCrystalVertex* b)
{
    auto it = map.find(SortedPair(a, b));
    return it == map.end() ? nullptr : it->second;
}

// The corner pairs along the sides of a face (quads in grid order).
u32 FaceSides(const CCrystalFace* face, u32 (&sides)[4][2])
{
    // Quad corners are in grid order 0 1 / 2 3, walked 0, 1, 3, 2; a face that is neither a
    // triangle nor a quad has no sides.
    static constexpr u32 Quad[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
    static constexpr u32 Triangle[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    const u32 n = face->GetVertexCount();
    if (n == 4)
    {
        for (u32 i = 0; i < 4; ++i)
            sides[i][0] = Quad[i][0], sides[i][1] = Quad[i][1];
        return 4;
    }
    if (n == 3)
    {
        for (u32 i = 0; i < 3; ++i)
            sides[i][0] = Triangle[i][0], sides[i][1] = Triangle[i][1];
        return 3;
    }
    return 0;
}

// Closes the null slots of the edge list, keeping the order.
void CompactEdges(CExactArray<CCrystalEdge*>& edges)
{
    // Non-null slots slide forward in place; the list shrinks only when a slot was null.
    u32 out = 0;
    for (u32 i = 0; i < edges.GetCount(); ++i)
        if (edges[i])
            edges[out++] = edges[i];
    if (out != edges.GetCount())
        edges.SetCount(out);
}
} // namespace

void CCrystalMesh::StitchLink(CCrystalLink* link)
{
    CCrystalLink* partner = link ? link->m_Partner : nullptr;
    // There must be a partner whose mesh differs from this one.
    if (!partner || !partner->m_Mesh || partner->m_Mesh == this)
        return;
    link->StitchPositions();

    // A temporary mesh holds the partner's surroundings, moved into this mesh's space through
    // m_FromPartner.
    CCrystalMesh around;
    partner->ExtractAround(around);
    around.TransformVertices(link->m_FromPartner);
    std::vector<CCrystalEdge*> looseEdges;
    std::vector<CCrystalFace*> faces;
    for (CCrystalEdge* edge : around.m_Edges)
    {
        if (!edge)
            continue;
        // Every stitched edge and face is tagged with the link, so RemoveLinkCreated can take them
        // out again; edges with no faces are collected for the second weld.
        edge->m_CreatorLink = link;
        CCrystalFace* first = nullptr;
        CCrystalFace* second = nullptr;
        if (edge->GetCommonFaces(first, second) == 0)
            looseEdges.push_back(edge);
    }
    for (CCrystalFace* face : around.m_Faces)
    {
        face->m_CreatorLink = link;
        faces.push_back(face);
    }
    AppendFrom(around);
    // Faces are welded first, then the loose edges, both with the same tolerance.
    WeldLinkFaces(faces.data(), u32(faces.size()), WeldTolerance);
    WeldLinkEdges(looseEdges.data(), u32(looseEdges.size()), WeldTolerance);
}

void CCrystalMesh::RemoveLinkCreated(CCrystalLink* link)
{
    std::vector<CCrystalFace*> faces;
    std::vector<CCrystalEdge*> edges;
    // Faces and edges are collected before any removal, because removing changes the lists being
    // scanned; faces go before edges.
    for (CCrystalFace* face : m_Faces)
        if (face->m_CreatorLink == link)
            faces.push_back(face);
    for (CCrystalEdge* edge : m_Edges)
        if (edge && edge->m_CreatorLink == link)
            edges.push_back(edge);
    for (CCrystalFace* face : faces)
        RemoveFace(face);
    for (CCrystalEdge* edge : edges)
        RemoveEdge(edge);
}

void CCrystalMesh::MarkLinkFaces(CCrystalFace* const* faces, u32 count)
{
    std::unordered_set<const CCrystalFace*> listed(faces, faces + count);
    for (CCrystalVertex* v : m_Vertices)
        v->m_Index = 0;
    for (u32 i = 0; i < count; ++i)
        for (u32 k = 0; k < faces[i]->GetVertexCount(); ++k)
            if (CCrystalVertex* corner = faces[i]->GetCorner(k))
                ++corner->m_Index;
    for (CCrystalVertex* v : m_Vertices)
    {
        const u32 inListed = v->m_Index;
        const u32 total = v->m_Faces.GetCount();
        const u32 unlisted = total > inListed ? total - inListed : 0;
        // The count becomes a class: 1 when no unlisted face uses the vertex, 2 when no listed one
        // does, 0 when both do; a vertex with four faces, one listed, gets 0, and a vertex with no
        // faces gets 1.
        v->m_Index = unlisted == 0 ? 1 : (inListed == 0 ? 2 : 0);
    }
    for (CCrystalFace* face : m_Faces)
        face->m_Mark = listed.count(face) ? 0 : 1;
    // Edge marks: 5 has no face; with both ends shared, two faces give 2, 0 or 1 by how many are
    // listed, and one face gives 3 if listed, else 4; an end of class 1 gives 1 or 3; otherwise 2
    // or 4; only the first two faces are looked at.
    for (CCrystalEdge* edge : m_Edges)
    {
        if (!edge)
            continue;
        CCrystalFace* f1 = nullptr;
        CCrystalFace* f2 = nullptr;
        const u32 n = edge->GetCommonFaces(f1, f2);
        // A missing end counts as class 2.
        const u32 a = edge->m_VertexA ? edge->m_VertexA->m_Index : 2;
        const u32 b = edge->m_VertexB ? edge->m_VertexB->m_Index : 2;
        if (n == 0)
            edge->m_Mark = 5;
        else if (a == 0 && b == 0)
        {
            if (n >= 2)
            {
                const u32 listedCount = u32(listed.count(f1)) + u32(listed.count(f2));
                edge->m_Mark = listedCount == 0 ? 2 : (listedCount == 1 ? 0 : 1);
            }
            else
                edge->m_Mark = listed.count(f1) ? 3 : 4;
        }
        else if (a == 1 || b == 1)
            edge->m_Mark = n >= 2 ? 1 : 3;
        else
            edge->m_Mark = n >= 2 ? 2 : 4;
    }
}

u32 CCrystalMesh::WeldEdges(f32 tolerance)
{
    const f32 t = tolerance * tolerance;
    // If any edge with faces already has its ends within tolerance of each other, no weld is done
    // at all and 0 is returned.
    for (const CCrystalEdge* edge : m_Edges)
        if (edge && edge->m_Mark != 5 && edge->m_VertexA && edge->m_VertexB &&
            edge->m_VertexA->IsNear(edge->m_VertexB, t))
            return 0;

    // Two distinct vertices coincide when strictly closer than the tolerance.
    auto coincide = [t](const CCrystalVertex* a, const CCrystalVertex* b)
    { return a != b && (a->m_Position - b->m_Position).GetSquaredLength() < t; };
    u32 welded = 0;
    const u32 count = m_Edges.GetCount();
    // Each edge marked 3 looks for one edge marked 4 to weld onto; count is taken once and slots
    // are null-checked, since welded slots are cleared during the loop.
    for (u32 i = 0; i < count; ++i)
    {
        CCrystalEdge* r = m_Edges[i];
        if (!r || r->m_Mark != 3)
            continue;
        for (u32 j = 0; j < count; ++j)
        {
            CCrystalEdge* s = m_Edges[j];
            if (!s || s->m_Mark != 4 || s == r)
                continue;
            // Edges already on the same vertices weld without any vertex merge.
            bool weld = s->SameVertices(*r);
            if (!weld)
            {
                CCrystalVertex* rRest = nullptr;
                CCrystalVertex* sRest = nullptr;
                // The first end of r that has a coinciding end in s takes that end in, then the
                // remaining ends are compared.
                for (CCrystalVertex* rEnd : {r->m_VertexA, r->m_VertexB})
                {
                    CCrystalVertex* sEnd = coincide(rEnd, s->m_VertexA)   ? s->m_VertexA
                                           : coincide(rEnd, s->m_VertexB) ? s->m_VertexB
                                                                          : nullptr;
                    if (!sEnd)
                        continue;
                    rRest = r->GetOtherVertex(rEnd);
                    sRest = s->GetOtherVertex(sEnd);
                    sEnd->MergeInto(rEnd);
                    break;
                }
                // With no coinciding end, the two edges are not welded.
                if (!sRest)
                    continue;
                if (rRest == sRest)
                    weld = true;
                else if (coincide(rRest, sRest))
                {
                    sRest->MergeInto(rRest);
                    weld = true;
                }
            }
            if (!weld)
                continue;
            // s keeps r's data, r's slot is cleared and r is deleted; the break stops r from
            // welding twice.
            s->MergeFrom(*r);
            m_Edges[i] = nullptr;
            delete r;
            ++welded;
            break;
        }
    }
    // Slots are compacted only after the loop, so the indices stay valid while it runs.
    CompactEdges(m_Edges);
    NormalizeEdgeOrder();
    RemoveUnusedVertices();
    m_ChangedFlags = ChangedGeometry;
    return welded;
}

u32 CCrystalMesh::WeldLinkFaces(CCrystalFace* const* faces, u32 count, f32 tolerance)
{
    // The listed faces decide which border edges are marked 3 and which 4.
    MarkLinkFaces(faces, count);
    return WeldEdges(tolerance);
}

u32 CCrystalMesh::WeldLinkEdges(CCrystalEdge* const* edges, u32 count, f32 tolerance)
{
    // Every edge becomes mark 4 and only the given edges mark 3, so only those seek a partner to
    // weld onto.
    for (CCrystalEdge* edge : m_Edges)
        if (edge)
            edge->m_Mark = 4;
    for (u32 i = 0; i < count; ++i)
        edges[i]->m_Mark = 3;
    return WeldEdges(tolerance);
}

void CCrystalMesh::MarkAndExtract(CCrystalMesh& target, CCrystalVertex* const* vertices, u32 count)
{
    for (CCrystalVertex* v : m_Vertices)
        v->m_Index = 0;
    // The given vertices get index 1; a face or edge touching any of them is marked 1 for
    // extraction.
    for (u32 i = 0; i < count; ++i)
        vertices[i]->m_Index = 1;
    for (CCrystalFace* face : m_Faces)
    {
        face->m_Mark = 0;
        for (u32 k = 0; k < face->GetVertexCount(); ++k)
            if (CCrystalVertex* corner = face->GetCorner(k); corner && corner->m_Index == 1)
                face->m_Mark = 1;
    }
    for (CCrystalEdge* edge : m_Edges)
        if (edge)
            edge->m_Mark = (edge->m_VertexA && edge->m_VertexA->m_Index == 1) ||
                                   (edge->m_VertexB && edge->m_VertexB->m_Index == 1)
                               ? 1
                               : 0;
    ExtractMarked(target);
}

void CCrystalMesh::ExtractMarked(CCrystalMesh& target)
{
    // The edge map is built before any mark is changed and is used for lookups on both meshes'
    // vertex pairs.
    const EdgeMap edgeMap = MapEdges(m_Edges);
    // m_Index now numbers the vertices copied to the target, in first-seen order.
    for (CCrystalVertex* v : m_Vertices)
        v->m_Index = NoIndex;
    std::vector<CCrystalVertex*> sources;
    std::vector<CCrystalFace*> marked;
    for (CCrystalFace* face : m_Faces)
    {
        if (face->m_Mark != 1 || !face->HasAllCorners())
            continue;
        marked.push_back(face);
        // Sides of extracted faces are marked 2, so the edge pass below, which takes only mark 1,
        // skips edges lying along extracted faces.
        const u32 n = face->GetVertexCount();
        for (u32 k = 0; k < n; ++k)
        {
            CCrystalVertex* corner = face->GetCorner(k);
            if (corner->m_Index == NoIndex)
            {
                corner->m_Index = u32(sources.size());
                sources.push_back(corner);
            }
        }
        u32 sides[4][2];
        for (u32 e = 0, m = FaceSides(face, sides); e < m; ++e)
            if (CCrystalEdge* edge =
                    FindIn(edgeMap, face->GetCorner(sides[e][0]), face->GetCorner(sides[e][1])))
                edge->m_Mark = 2;
    }

    std::vector<u32> corners;
    std::vector<u32> kinds;
    u32 next = 0;
    for (CCrystalFace* face : m_Faces)
    {
        if (face->m_Mark != 1 || !face->HasAllCorners())
        {
            face->m_Mark = NoIndex;
            continue;
        }
        // m_Mark is reused as the face's number in the target, or NoIndex for faces left behind.
        face->m_Mark = next++;
        kinds.push_back(face->GetKind());
        for (u32 k = 0; k < face->GetVertexCount(); ++k)
            corners.push_back(face->GetCorner(k)->m_Index);
    }
    std::vector<SCrystalBuiltVertex> records(sources.size());
    for (u32 i = 0; i < sources.size(); ++i)
    {
        records[i].m_Position = sources[i]->m_Position;
        records[i].m_Normal = sources[i]->m_Normal;
        for (u32 c = 0; c < 4; ++c)
            records[i].m_Color[c] = sources[i]->m_Color[c];
    }
    // The counts before the build let the new faces and vertices be found by offset.
    const u32 faceBase = target.m_Faces.GetCount();
    const u32 vertexBase = target.m_Vertices.GetCount();
    if (!marked.empty())
        target.MakeFromVertexRecords(u32(records.size()), records.data(), u32(marked.size()), corners.data(),
                                     kinds.data(), true);
    // marked[i] is paired with target face faceBase + i for material, channels and attributes.
    for (u32 i = 0; i < marked.size() && faceBase + i < target.m_Faces.GetCount(); ++i)
    {
        CCrystalFace* copy = target.m_Faces[faceBase + i];
        copy->m_Material = marked[i]->m_Material;
        target.CopyTexCoordChannels(marked[i], copy);
        target.CopyFaceAttributes(marked[i], copy);
    }

    // Target vertex i - vertexBase came from sources[i].
    std::vector<CCrystalVertex*> targetOf(sources.size(), nullptr);
    // Target vertex i - vertexBase came from sources[i].
    for (u32 i = 0; i < sources.size() && vertexBase + i < target.m_Vertices.GetCount(); ++i)
        targetOf[i] = target.m_Vertices[vertexBase + i];
    // Vertices used only by marked edges are added to the target on first use and appended to
    // sources and targetOf, keeping the two aligned.
    auto targetVertex = [&](CCrystalVertex* v)
    {
        if (v->m_Index == NoIndex)
        {
            v->m_Index = u32(sources.size());
            sources.push_back(v);
            CCrystalVertex* copy = target.AddVertex(v->m_Position);
            copy->m_Normal = v->m_Normal;
            for (u32 c = 0; c < 4; ++c)
                copy->m_Color[c] = v->m_Color[c];
            targetOf.push_back(copy);
        }
        return targetOf[v->m_Index];
    };
    for (CCrystalEdge* edge : m_Edges)
    {
        if (!edge || edge->m_Mark != 1 || !edge->m_VertexA || !edge->m_VertexB)
            continue;
        CCrystalVertex* a = targetVertex(edge->m_VertexA);
        CCrystalVertex* b = targetVertex(edge->m_VertexB);
        if (a && b)
            target.AddEdge(a, b);
        // Each copied edge is set to mark 2 afterwards.
        edge->m_Mark = 2;
    }

    target.NormalizeEdgeOrder();
    // The reverse map leads from each target vertex back to its source vertex.
    std::unordered_map<const CCrystalVertex*, CCrystalVertex*> sourceOf;
    for (u32 i = 0; i < sources.size(); ++i)
        if (targetOf[i])
            sourceOf.emplace(targetOf[i], sources[i]);
    // Every target edge with both ends from this mesh takes the matching source edge's attributes,
    // including edges built along the extracted faces.
    for (CCrystalEdge* edge : target.m_Edges)
    {
        if (!edge)
            continue;
        auto a = sourceOf.find(edge->m_VertexA);
        auto b = sourceOf.find(edge->m_VertexB);
        if (a == sourceOf.end() || b == sourceOf.end())
            continue;
        if (const CCrystalEdge* source = FindIn(edgeMap, a->second, b->second))
        {
            edge->CopyFrom(*source);
            // The orientation follows the pair: exchanged when the copy's
            // pair runs the other way.
            if (source->m_VertexA != a->second && edge->m_Orientation != ECrystalOrientation_None)
                edge->m_Orientation = 3 - edge->m_Orientation;
        }
    }
}

void CCrystalMesh::CopyFrom(CCrystalMesh& source)
{
    std::vector<CCrystalVertex*> all(source.m_Vertices.begin(), source.m_Vertices.end());
    // All of the source's vertices are given, so every face and edge touching a vertex is appended
    // to this mesh.
    source.MarkAndExtract(*this, all.data(), u32(all.size()));
    NormalizeEdgeOrder();
}
