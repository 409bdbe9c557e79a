// CCrystalFace: base of the four face kinds of a crystal mesh (0 plain quad,
// 1 quad patch, 2 plain triangle, 3 triangle patch). Quad corners are in grid
// order (0,0), (1,0), (0,1), (1,1) with winding 0 -> 1 -> 3 -> 2; triangle
// corners wind 0 -> 1 -> 2.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/nod/MwNod.h"
#include "geometry/GmVec2.h"
#include "geometry/GmVec3.h"
#include "geometry/PlugVertex.h"
#include "modeling/CrystalObservable.h"

class CCrystalEdge;
class CCrystalLink;
class CCrystalMesh;
class CCrystalVertex;

// A generated vertex of a face (position, normal, RGBA): the vertex record of
// 3-D visuals, so that the owner of the mesh can lend a face's array to one.
using SCrystalBuiltVertex = CPlugVertex;

// One texture-coordinate channel of a face: a (u, v) pair per corner and the
// coordinates of every generated vertex (owned, refilled by BuildTexCoords).
struct SCrystalTexCoordChannel
{
    GmVec2 m_Corners[4];
    GmVec2* m_Built;
};

// The generated points along one side of a face: point i is
// m_Vertices[m_First + ...], moving by m_Step, which grows by m_StepIncrement
// before each move.
struct SCrystalBorder
{
    u32 m_First;
    u32 m_Count;
    s32 m_Step;
    s32 m_StepIncrement;
    SCrystalBuiltVertex* m_Vertices;
};

// Face kinds returned by GetKind.
enum ECrystalFaceKind : u32
{
    ECrystalFace_Quad = 0,
    ECrystalFace_QuadPatch = 1,
    ECrystalFace_Triangle = 2,
    ECrystalFace_TrianglePatch = 3,
};

// Corner count of a face kind (4 for the quad kinds, 3 for the triangle kinds).
inline u32 CrystalCornerCountOfKind(u32 kind)
{
    return kind == ECrystalFace_Triangle || kind == ECrystalFace_TrianglePatch ? 3 : 4;
}

class CCrystalFace : public CCrystalObservable
{
public:
    explicit CCrystalFace(CCrystalMesh* mesh = nullptr) : m_Mesh(mesh) {}
    // Notifies the listeners, then frees every channel's built coordinates
    // and the channel array.
    ~CCrystalFace() override;

    u32 GetElementType() const override { return ECrystalElement_Face; }
    // Appends a channel and returns its index; -1 when the kind has none.
    virtual s32 AddTexCoordChannel() { return -1; }
    virtual u32 GetKind() const { return 0; }
    virtual u32 GetVertexCount() const { return 0; }
    // Joins the vertex's face list; the kinds also store the corner.
    virtual void SetVertex(CCrystalVertex* vertex, u32 corner);
    // Stores the corner without touching any face list.
    virtual void ReplaceVertex(CCrystalVertex* vertex, u32 corner);
    virtual void GetVertex(CCrystalVertex*& out, u32 corner) const;
    // The first corner holding the vertex (which must be a corner).
    virtual u32 IndexOfCorner(const CCrystalVertex* vertex) const;
    // True when b is the corner that follows a in the winding.
    virtual bool IsForwardPair(const CCrystalVertex* a, const CCrystalVertex* b) const;
    virtual u32 GetTriangleCount() const { return 0; }
    virtual const u16* GetTriangleIndices() const { return nullptr; }
    virtual u32 GetBuiltVertexCount() const { return 0; }
    virtual SCrystalBuiltVertex* GetBuiltVertices() { return nullptr; }
    virtual SCrystalBuiltVertex* GetBuiltVertexOf(const CCrystalVertex* vertex);
    virtual SCrystalBuiltVertex* GetBuiltVertex(u32 index);
    virtual u32 GetGridSize(u32 axis) const;
    virtual void PrepareRebuildB() {}
    virtual void PrepareRebuildA() {}
    virtual void UpdateNormal() {}
    virtual void BuildVertices() {}
    virtual void MarkEdgesStraight() {}
    // The generated points along the side between corners a and b, walked
    // with the winding when forward is set, against it otherwise.
    virtual void GetBorder(SCrystalBorder& out, u32 a, u32 b, bool forward);
    virtual void BuildTexCoords() {}
    // False when two of the first three corners coincide.
    virtual bool IsValid() const;
    virtual void ResetSides() {}
    // True when the edge joins two corners along one of the face's sides.
    virtual bool UsesEdge(const CCrystalEdge* edge) const;
    virtual u32 AllowsStraightEdges() const { return 1; }

    // Corner i, or null.
    CCrystalVertex* GetCorner(u32 corner) const
    {
        CCrystalVertex* v = nullptr;
        GetVertex(v, corner);
        return v;
    }
    // The first n mesh edges, in edge-list order, that UsesEdge accepts;
    // returns how many were found.
    u32 CollectEdges(u32 n, CCrystalEdge** out) const;
    // Copies count corner pairs into the channel.
    void SetChannelCorners(u32 channel, const GmVec2* pairs, u32 count);
    // Frees the last channel's built coordinates and drops the channel.
    void RemoveLastTexCoordChannel();
    GmVec3 ComputeCentroid() const;
    // Every corner is set.
    bool HasAllCorners() const;
    // The rebuild steps (a face whose corners are not all set is skipped):
    // PrepareRebuildA then PrepareRebuildB; UpdateNormal; BuildVertices,
    // BuildTexCoords and ResetSides.
    void RunPrepareRebuild();
    void RunUpdateNormal();
    void RunBuild();

    GmVec3 m_Normal = {0.0f, 0.0f, 0.0f};
    u32 m_SurfaceId = 0;
    u32 m_UseVertexColors = 0;
    u32 m_HasColor = 0;
    f32 m_Color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    CMwNodRef<CMwNod> m_Material;
    // The owner's scene-graph node for this face (not counted here).
    CMwNod* m_Visual = nullptr;
    u32 m_Mark = 0;
    // -1: smooth-shaded; otherwise the id of a flat-shaded group.
    s32 m_FlatGroup = -1;
    CCrystalMesh* m_Mesh;
    u32 m_IsVisible = 1;
    CCrystalLink* m_CreatorLink = nullptr;
    u32 m_SmoothGroup = 0;
    CExactArray<SCrystalTexCoordChannel> m_TexCoordChannels;

protected:
    // Corner questions answered from a corner array and the winding order of
    // its indices (the triangle and quad bases use them).
    static u32 FindCorner(CCrystalVertex* const* corners, u32 n, const CCrystalVertex* vertex);
    static bool IsForwardIn(CCrystalVertex* const* corners, const u8* winding, u32 n, const CCrystalVertex* a,
                            const CCrystalVertex* b);
    // Both vertices of the edge are corners next to each other in the winding.
    static bool UsesEdgeIn(CCrystalVertex* const* corners, const u8* winding, u32 n,
                           const CCrystalEdge* edge);
    // Whether corner index b follows corner index a in the winding.
    static bool FollowsIn(const u8* winding, u32 n, u32 a, u32 b);

    // The plain faces' generated vertices: one per corner, the corner's
    // position, the smoothed or the face normal, the face or corner colour.
    void BuildCornerRecords(SCrystalBuiltVertex* records, u32 n);
    // The side between corners a and b over the corner records: two points,
    // from the corner the walk starts at towards the other.
    static void GetCornerBorder(SCrystalBorder& out, const u8* winding, u32 n, u32 a, u32 b, bool forward,
                                SCrystalBuiltVertex* records);
    // Sets m_IsStraight on the face's n edges.
    void MarkCornerEdgesStraight(u32 n);

    // Appends a channel with the given corner pairs and built coordinates
    // equal to them; returns its index.
    s32 AppendChannel(const GmVec2* corners, u32 count);
    // Built coordinates of every channel take its first count corner pairs.
    void CopyChannelCornersToBuilt(u32 count);
};
