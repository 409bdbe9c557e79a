// CCrystalMesh: the editable crystal mesh. It owns its vertices, edges,
// faces, links and selections, its smoothing weights and its level-of-detail
// table; every change stores ChangedGeometry in m_ChangedFlags.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBuffer.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec2.h"
#include "geometry/GmVec3.h"

#include <vector>

class CClassicArchive;
class CMwNod;
class CCrystalEdge;
class CCrystalFace;
class CCrystalFlatMesh;
class CCrystalLink;
class CCrystalSelection;
class CCrystalVertex;
struct CPlugVertex;
using SCrystalBuiltVertex = CPlugVertex;

using CCrystalFaceList = CFastBuffer<CCrystalFace*>;
using CCrystalEdgeList = CFastBuffer<CCrystalEdge*>;
using CCrystalVertexList = CFastBuffer<CCrystalVertex*>;

struct SCrystalLodLevel
{
    u32 m_Level;
    f32 m_Distance;
};

class CCrystalMesh
{
public:
    // Stored in m_ChangedFlags by every structural or geometric change.
    static constexpr u32 ChangedGeometry = 8;
    // Stored by SetChannelCoords.
    static constexpr u32 ChangedTexCoords = 4;
    static constexpr u32 DefaultLevel = 4;
    static constexpr f32 DefaultSmoothWeight = 0.5f;

    CCrystalMesh();
    CCrystalMesh(const CCrystalMesh&) = delete;
    CCrystalMesh& operator=(const CCrystalMesh&) = delete;
    // Deletes the selections, links, faces, edges and vertices, in that order.
    virtual ~CCrystalMesh();
    // On an empty mesh: the default shape, a square at height 0 with a
    // sloping flap along each side (twelve vertices, five quad patches) and
    // its edges.
    virtual void ResetToDefaultShape();

    // Bulk operations.
    // Deletes the links, faces, edges and vertices (the selections stay).
    void DeleteElements();
    // Moves the other mesh's faces, edges and vertices to the ends of this
    // mesh's lists.
    void AppendFrom(CCrystalMesh& other);
    // Positions carried as points, normals as directions.
    void TransformVertices(const GmIso4& iso);
    // Every patch takes the level, as do the patches made later; a level
    // above 5 (the highest with triangle index tables) becomes 5.
    void SetDefaultSubdivLevel(u32 level);
    // Copies the colour, vertex-colour flag, surface id and smoothing group.
    void CopyFaceAttributes(const CCrystalFace* source, CCrystalFace* target);
    // For each channel of the source a new channel on the target, with as
    // many corner pairs as the smaller corner count.
    void CopyTexCoordChannels(const CCrystalFace* source, CCrystalFace* target);
    // One pair per corner of the face into the channel.
    void SetChannelCoords(CCrystalFace* face, u32 channel, const GmVec2* pairs);

    // Flat form (CrystalFlat.cpp).
    // Fills the form from the mesh; every vertex's m_Index becomes its list
    // position.
    void ExportToFlat(CCrystalFlatMesh& flat);
    // Builds faces, vertices and, with buildEdges, edges from the form; kinds
    // may be null (3 corners: plain triangle, else plain quad). A form that
    // fails CCrystalFlatMesh::Check builds nothing and returns false.
    bool MakeFromFlat(const CCrystalFlatMesh& flat, const u32* kinds, bool buildEdges);
    // Wraps the records in a flat form (4 corners for kinds 0 and 1, 3 for
    // kinds 2 and 3) and calls MakeFromFlat. Corner indices are 32-bit: a
    // mesh extracted from a large one may hold more than 65535 vertices.
    bool MakeFromVertexRecords(u32 vertexCount, const SCrystalBuiltVertex* records, u32 faceCount,
                               const u32* corners, const u32* kinds, bool buildEdges);

    // Element creation and removal.
    CCrystalVertex* NewVertex();
    CCrystalEdge* NewEdge();
    // A face of the kind (0 to 3; null for any other) with this mesh as owner;
    // the patches get the default level.
    CCrystalFace* NewFace(u32 kind);
    CCrystalVertex* AddVertex(const GmVec3& position);
    // Appends a new edge with the pair ordered; no check for an existing one.
    CCrystalEdge* AddEdge(CCrystalVertex* a, CCrystalVertex* b);
    // The edge of the unordered pair; otherwise a new one in the first null
    // slot of the edge list, else appended.
    CCrystalEdge* EnsureEdge(CCrystalVertex* a, CCrystalVertex* b);
    CCrystalFace* AddFace(u32 kind);
    // Ensures the sides' edges, makes a plain triangle (a patch when a side
    // is curved), sets its corners and its normal, and copies the normal into
    // the corners.
    CCrystalFace* AddTriangle(CCrystalVertex* a, CCrystalVertex* b, CCrystalVertex* c);
    // The same for a quad with corners in grid order.
    CCrystalFace* AddQuad(CCrystalVertex* a, CCrystalVertex* b, CCrystalVertex* c, CCrystalVertex* d);
    void SetTriangleCorners(CCrystalFace* face, CCrystalVertex* a, CCrystalVertex* b, CCrystalVertex* c);
    void SetQuadCorners(CCrystalFace* face, CCrystalVertex* a, CCrystalVertex* b, CCrystalVertex* c,
                        CCrystalVertex* d);
    void RemoveFace(CCrystalFace* face);
    // Also deletes each of the edge's vertices that no remaining edge, no
    // face and no link uses.
    void RemoveEdge(CCrystalEdge* edge);
    // Deletes every vertex that no edge, no face and no link uses, keeping
    // the order of the others.
    void RemoveUnusedVertices();
    // Appends a new link; its id unless id is -1.
    CCrystalLink* AddLink(s32 id);
    void RemoveLink(CCrystalLink* link);
    // Re-sorts every edge's vertex pair.
    void NormalizeEdgeOrder();
    // Takes the vertex out of the vertex list (later ones move down) without
    // deleting it.
    void TakeOutVertex(CCrystalVertex* vertex);

    // Lookups.
    CCrystalEdge* FindEdge(CCrystalVertex* a, CCrystalVertex* b) const;
    CCrystalVertex* FindVertexExact(const GmVec3& p) const;
    CCrystalVertex* FindVertexExactMarked(const GmVec3& p, u32 mark) const;
    // The exact match, else the nearest (the first of equals); null when empty.
    CCrystalVertex* FindNearestVertex(const GmVec3& p) const;
    // The exact match, else the first vertex closer than the squared distance d.
    CCrystalVertex* FindVertex(const GmVec3& p, f32 d) const;
    bool FindLinkById(s32 id, CCrystalLink*& out) const;
    CCrystalEdge* FindEdgeByLineId(u32 id) const;
    u32 CountLineEdges() const;
    // Distinct face keys over all edges.
    u32 CountFaceKeys() const;

    // Rebuild pass and smoothing groups (CrystalMeshRebuild.cpp).
    // The rebuild pass when m_ChangedFlags is nonzero (nothing otherwise):
    // link marks cleared, joined links stitched, edge sides and straightness,
    // face preparation, guide placement, face and vertex normals, every
    // face's built vertices and coordinates, the stitched copies removed;
    // ends with m_ChangedFlags 0.
    void Update();
    // Every face's and edge's m_CreatorLink cleared.
    void ClearLinkMarks();
    // Links (CrystalMeshLink.cpp).
    // Stitches the joined border, then brings a copy of the partner's faces
    // around it into this mesh (moved into this frame, marked with the link)
    // and welds it onto the mesh's own border.
    void StitchLink(CCrystalLink* link);
    // Removes every face and edge whose creator is the link.
    void RemoveLinkCreated(CCrystalLink* link);
    // The vertex, face and edge marks WeldEdges reads: 3 an open border edge
    // of the listed faces, 4 one of the others, 5 an edge without a face.
    void MarkLinkFaces(CCrystalFace* const* faces, u32 count);
    // Welds every edge marked 3 onto a coinciding edge marked 4 (the latter's
    // vertices survive); nothing (0) when an edge not marked 5 is shorter
    // than the tolerance. Returns the number of edges welded.
    u32 WeldEdges(f32 tolerance);
    u32 WeldLinkFaces(CCrystalFace* const* faces, u32 count, f32 tolerance);
    u32 WeldLinkEdges(CCrystalEdge* const* edges, u32 count, f32 tolerance);
    // Copies the faces with a corner among the vertices, and the edges that
    // touch them, into the target.
    void MarkAndExtract(CCrystalMesh& target, CCrystalVertex* const* vertices, u32 count);
    // Copies the faces with m_Mark 1 (and the edges still marked 1) into the
    // target, with their materials, channels, attributes and edge data.
    void ExtractMarked(CCrystalMesh& target);
    // Appends a copy of the whole source mesh.
    void CopyFrom(CCrystalMesh& source);

    // Archive (CrystalMeshArchiveRead.cpp, CrystalMeshArchiveWrite.cpp).
    static constexpr u32 ArchiveVersion = 16;
    // Reads or writes the mesh body by the archive's writing flag. A read
    // replaces the mesh's elements; a damaged body raises
    // CClassicBufferException and leaves a mesh that is safe to destroy.
    void Archive(CClassicArchive& archive);
    // Deletes the elements, then becomes a copy of the source through a
    // memory archive (its own selections stay, the source's are added).
    void CopyFromArchive(CCrystalMesh& source);
    // Renumbers the faces' smoothing groups densely in face order; the new
    // weights are the old ones of the groups they replace (0.5 for a group
    // that had no weight).
    void CompactSmoothGroups();
    // Every face in group 0; only the first weight stays (0.5 when there was
    // none).
    void ResetSmoothGroups();

    // Editing operations (CrystalMeshEdit.cpp, CrystalMeshEditTopology.cpp).
    // Each leaves m_ChangedFlags at ChangedGeometry for the next Update and
    // never runs it. An output list may be null; it is emptied before it is
    // filled, and it may be the input list. An element listed twice counts
    // once. A face replaced by an operation gives its channels, attributes,
    // material and flat group to the new face (appended to the face list),
    // whose normal is computed, and is removed. The vertex and edge marks
    // (m_Index, m_Mark) are scratch for most of them.
    //
    // A ring of count vertices about the centre in the plane across the
    // first nonzero axis component, with its rim edges; with a face list,
    // the disc filled with plain quads (and a triangle for an odd count),
    // turning the other way when any axis component is negative. Nothing
    // for count < 3, radius 0 or a zero axis.
    void AddCircle(const GmVec3& centre, f32 radius, u32 count, const GmVec3& axis, CCrystalFaceList* faces);
    // Positions move by the offset; normals stay.
    void TranslateVertices(const CCrystalVertexList& vertices, const GmVec3& offset);
    // Positions (about the centre) and normals turn about the first nonzero
    // axis component by the angle in degrees.
    void RotateVertices(const CCrystalVertexList& vertices, f32 degrees, const GmVec3& centre,
                        const GmVec3& axis);
    // With an axis with a vertical component: each vertex turns about the
    // vertical through the centre by the angle times its signed distance
    // across the bend over the largest such distance; its y moves by the
    // centre's y. Nothing when the vertices have no extent across the bend.
    void BendVertices(const CCrystalVertexList& vertices, f32 degrees, const GmVec3& centre,
                      const GmVec3& axis);
    // centre + (v - centre) scaled component by component; normals stay.
    void ScaleVertices(const CCrystalVertexList& vertices, const GmVec3& factors, const GmVec3& centre);
    // Every vertex's m_Index 0, then 1 for the listed vertices, the corners
    // of the listed faces and the ends of the listed edges.
    void MarkElements(const CCrystalFaceList* faces, const CCrystalEdgeList* edges,
                      const CCrystalVertexList* vertices);
    // Copies of the faces over new vertices (one per distinct position),
    // their sides copying the edge data; the originals stay.
    void DuplicateFaces(const CCrystalFaceList& faces, CCrystalFaceList* out);
    // Copies of the edges over new vertices (one per distinct position).
    void DuplicateEdges(const CCrystalEdgeList& edges, CCrystalEdgeList* out);
    // Each face replaced with the reversed winding, then each of their
    // vertices reflected once across the plane through the centre
    // perpendicular to the first nonzero axis component. Nothing for a zero
    // axis.
    void MirrorFaces(const GmVec3& axis, const GmVec3& centre, const CCrystalFaceList& faces,
                     CCrystalFaceList* out);
    // Each face replaced with the reversed winding (corners 1, 0, 2 or 1, 0,
    // 3, 2), the channel pairs following their corners.
    void FlipFaces(const CCrystalFaceList& faces, CCrystalFaceList* out);
    // Each face's corners shifted one place along its winding (backwards
    // unless forward); with moveCoords the channel pairs follow the corners.
    void RotateCorners(bool forward, bool moveCoords, const CCrystalFaceList& faces, CCrystalFaceList* out);
    // The other faces move to duplicates of the vertices and edges they
    // share with the listed ones; returns the number of edges duplicated.
    u32 DetachFaces(const CCrystalFaceList& faces);
    // DetachFaces, then an edge from each detached border vertex to its
    // duplicate and a wall quad on each detached border edge, turning the
    // way of its listed face (a quad patch when keepCurvature is set and
    // that face is one). The caller moves the listed faces.
    void ExtrudeFaces(bool keepCurvature, const CCrystalFaceList& faces, CCrystalFaceList* walls);
    // Everything at the listed edges' vertices but those edges moves to
    // duplicates; each listed edge gets a duplicate edge, side edges and,
    // where the duplicate borders a face, a wall quad. The caller moves the
    // listed edges' vertices.
    void ExtrudeEdges(bool keepCurvature, const CCrystalEdgeList& edges, CCrystalFaceList* walls);
    // A new vertex at the point splits the edge and its (at most two) faces,
    // keeping their winding; nothing when a vertex lies exactly there.
    void SplitEdge(CCrystalEdge* edge, const GmVec3& point, CCrystalFaceList* out);
    // Each quad replaced by the triangles (0, 1, 2) and (3, 2, 1) of the
    // matching kind, with the 1-2 diagonal; returns the number of triangles.
    u32 TriangulateQuads(const CCrystalFaceList& faces, CCrystalFaceList* out);
    void TriangulateAll();
    // Pairs of triangles with equal normals sharing a side and forming a
    // convex quadrilateral become quads keeping their winding; returns the
    // number of quads.
    u32 JoinTrianglesToQuads(const CCrystalFaceList& faces, CCrystalFaceList* out);
    void JoinAllTriangles();
    // Each face replaced by the patch (or the plain) face of its corner count.
    void ConvertToPatches(const CCrystalFaceList& faces, CCrystalFaceList* out);
    void ConvertToPlain(const CCrystalFaceList& faces, CCrystalFaceList* out);

    // One end of an edge in the index the rebuild pass keeps of its edges.
    struct SEdgeEnd
    {
        const CCrystalVertex* m_Vertex;
        u32 m_Position;
        CCrystalEdge* m_Edge;
    };
    // While the rebuild pass runs (the edge list cannot change then): the
    // edges that use the vertex, in edge-list order, as [begin, end); false
    // when no index is held.
    bool GetIndexedEdges(const CCrystalVertex* vertex, const SEdgeEnd*& begin, const SEdgeEnd*& end) const;

    u32 m_ChangedFlags = 0;
    u32 m_NextFlatGroupId = 0;
    // The resource that holds the mesh.
    CMwNod* m_Owner = nullptr;
    CExactArray<CCrystalEdge*> m_Edges;
    CExactArray<CCrystalFace*> m_Faces;
    CExactArray<CCrystalVertex*> m_Vertices;
    CFastBuffer<CCrystalLink*> m_Links;
    u32 m_DefaultSubdivLevel = DefaultLevel;
    CExactArray<SCrystalLodLevel> m_LodTable;
    CFastBuffer<CCrystalSelection*> m_Selections;
    CFastBuffer<f32> m_SmoothWeights;

private:
    // A new face of the kind over the corners with the model's channels
    // (corner k's pairs from the model's corner map[k], none for a map entry
    // of 0xFF, by index without a map), attributes, material and, with
    // flatGroup, flat group; its normal computed.
    CCrystalFace* AddFaceLike(const CCrystalFace* model, u32 kind, CCrystalVertex* const* corners,
                              const u8* map, bool flatGroup = true);
    // AddFaceLike, then the model removed.
    CCrystalFace* ReplaceFace(CCrystalFace* model, u32 kind, CCrystalVertex* const* corners, const u8* map);
    // Each listed face with all its corners replaced by one of the same corner
    // count, patch or plain.
    void ConvertKinds(const CCrystalFaceList& faces, CCrystalFaceList* out, bool toPatches);
    // Replaces every listed face by the same kind over its corners taken in
    // the order (channel pairs following when moveCoords).
    void PermuteCorners(const CCrystalFaceList& faces, CCrystalFaceList* out, const u8* triangleOrder,
                        const u8* quadOrder, bool moveCoords);
    // The duplicates DetachFaces makes after MarkLinkFaces.
    struct SDetached;
    void DetachMarked(SDetached& detached);
    // Gives a patch the subdivision level (plain faces have none).
    static void SetPatchLevel(CCrystalFace* face, u32 level);
    // The edge of the pair (sorted) in the list, or null.
    CCrystalEdge* FindSortedEdge(const CCrystalVertex* a, const CCrystalVertex* b) const;
    // Places a new edge for the pair in the null slot or at the end.
    CCrystalEdge* PlaceNewEdge(CCrystalVertex* a, CCrystalVertex* b, u32 slot);
    // Ensures the edges of the face's sides and says whether one is curved.
    bool EnsureSides(CCrystalVertex* const* corners, const u8* winding, u32 n);
    CCrystalFace* AddCornerFace(u32 kind, CCrystalVertex* const* corners, u32 n);
    bool IsVertexUsed(const CCrystalVertex* vertex) const;
    bool IsLinkVertex(const CCrystalVertex* vertex) const;
    void BuildEdgeIndex();
    void ArchiveRead(CClassicArchive& archive);
    void ArchiveWrite(CClassicArchive& archive);
    void DropEdgeIndex();

    // Both ends of every edge (once for an edge whose ends are one vertex),
    // sorted by vertex, then by list position; used while m_HasEdgeIndex.
    std::vector<SEdgeEnd> m_EdgeIndex;
    bool m_HasEdgeIndex = false;
};

// Appends value to an exact-size array.
template <class T>
inline void CrystalAppend(CExactArray<T>& array, const T& value)
{
    const u32 n = array.GetCount();
    array.SetCount(n + 1);
    array[n] = value;
}
