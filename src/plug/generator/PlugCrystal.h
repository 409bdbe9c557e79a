// CPlugCrystal: the tree generator that turns an editable crystal mesh into
// scene-graph content: one visual and one shader per face, face groups under
// group nodes, an optional display of the mesh's line edges and one crystal
// collision surface.
//
// Static output (Generate): everything is built into a working tree, merged,
// and the merged result is added under the target; the crystal keeps no link
// to it. Live output (AttachTo): the crystal keeps four generated subtrees
// under its root (guides, merged groups, ungrouped faces, groups) and
// Rebuild / Update keep them in step with the mesh face by face; the editing
// operations record what Update has to redo.
//
// A face's visual borrows the face's built vertices, its index table and its
// channel coordinates: the mesh keeps and frees them, and the crystal takes
// them back from the visual (ClearGeometry, DetachAllTexCoords) before the
// visual is cleared or released.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "geometry/GmVec2.h"
#include "geometry/GmVec3.h"
#include "modeling/CrystalMesh.h"
#include "plug/tree/PlugTreeGenerator.h"

#include <vector>

class CCrystalEdge;
class CCrystalFace;
class CCrystalVertex;
class CPlugShader;
class CPlugShaderGeneric;
class CPlugTree;
class CPlugVisual;

// A pending shader change of a face (one reference held on the shader).
struct CrystalMaterialChange
{
    enum : u32
    {
        Kind_Set = 0,
        Kind_PushOverride = 1,
        Kind_RemoveOverride = 2,
        Kind_ColorSetup = 3,
    };
    u32 m_Kind;
    CCrystalFace* m_Face;
    CPlugShader* m_Shader;
};

// A pending creation or removal of a face's node.
struct CrystalFaceChange
{
    enum : u32
    {
        Kind_Created = 1,
        Kind_Removed = 2,
    };
    u32 m_Kind;
    CCrystalFace* m_Face;
    CPlugTree* m_Node;
};

class CPlugCrystal : public CPlugTreeGenerator
{
    MW_DECLARE_CLASS(CPlugCrystal, 0x09003000)
    MW_CHUNK_LIST(CPlugTreeGenerator, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Chunk_Mesh = ClassId,
        Chunk_Materials = ClassId + 1,
    };
    // Bits of m_UpdateFlags.
    enum : u32
    {
        Update_Mesh = 0x01,
        Update_FullRebuild = 0x02,
        Update_FaceChanges = 0x04,
        Update_MaterialChanges = 0x08,
        Update_BBox = 0x10,
        Update_Visibility = 0x20,
        Update_ColorSetup = 0x40,
    };
    // The log line of a shader copied for a colour-setup change.
    static constexpr const char* ShaderDuplicatedLine =
        "Warning : Shader duplicated because of properties change";
    // Normal components of grouped faces differ by less than this.
    static constexpr f32 GroupNormalTolerance = 0.00001f;

    CPlugCrystal();
    ~CPlugCrystal() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // ---- Generator ----
    void Generate(CPlugTree* node) override;
    void Ungenerate(CPlugTree* node) override;
    void CollectLeaves(TreeBatchList& list, const TreeMergeParams& params,
                       const TreeCollectLocation& location, CPlugTree* node) override;
    // The merge parameters of the static output.
    static TreeMergeParams GetGenerateMergeParams();

    // ---- Mesh and live output ----
    // Takes a reference on every face's material, lets the held mesh go
    // (live output ended, materials released, mesh deleted) and owns the new one.
    void SetMesh(CCrystalMesh* mesh);
    void CreateDefaultMesh();
    void AttachTo(CPlugTree* tree);
    void Rebuild();
    void RebuildSurface();
    void Update();
    void SetShowGuides(bool show);

    // ---- Editing (PlugCrystalEdit.cpp) ----
    void ConvertFacesToPatches(const CCrystalFaceList& faces, CCrystalFaceList* out);
    void ConvertPatchesToFaces(const CCrystalFaceList& faces, CCrystalFaceList* out);
    void AddTriangleFace(CCrystalFace*& out, CCrystalVertex* a, CCrystalVertex* b, CCrystalVertex* c);
    void AddQuadFace(CCrystalFace*& out, CCrystalVertex* a, CCrystalVertex* b, CCrystalVertex* c,
                     CCrystalVertex* d);
    void DeleteFace(CCrystalFace* face);
    void DeleteEdge(CCrystalEdge* edge);
    void MarkElements(const CCrystalFaceList* faces, const CCrystalEdgeList* edges,
                      const CCrystalVertexList* vertices);
    void MoveVertices(const CCrystalVertexList& vertices, const GmVec3& offset);
    void RotateVertices(const CCrystalVertexList& vertices, f32 degrees, const GmVec3& centre,
                        const GmVec3& axis);
    void TwistVertices(const CCrystalVertexList& vertices, f32 degrees, const GmVec3& centre,
                       const GmVec3& axis);
    void ScaleVertices(const CCrystalVertexList& vertices, const GmVec3& scale, const GmVec3& centre);
    void DuplicateFaces(const CCrystalFaceList& faces, CCrystalFaceList* out);
    void AddDisc(const GmVec3& centre, f32 radius, u32 count, const GmVec3& axis, bool fill,
                 CCrystalFaceList* out);
    void MirrorFaces(const GmVec3& axis, const GmVec3& centre, const CCrystalFaceList& faces,
                     CCrystalFaceList* out);
    void ExtrudeFaces(bool edgeData, const CCrystalFaceList& faces, CCrystalFaceList* out);
    void ExtrudeEdges(bool edgeData, const CCrystalEdgeList& edges, CCrystalFaceList* out);
    u32 WeldMarkedBorders(const CCrystalFaceList& faces, f32 tolerance);
    u32 DetachMarkedFaces(const CCrystalFaceList& faces);
    void RotateFaceCorners(bool forward, bool withUVs, const CCrystalFaceList& faces, CCrystalFaceList* out);
    void FlipFaces(const CCrystalFaceList& faces, CCrystalFaceList* out);
    void DuplicateEdges(const CCrystalEdgeList& edges, CCrystalEdgeList* out);
    bool JoinTrianglesToQuads(const CCrystalFaceList& faces, CCrystalFaceList* out);
    bool SplitQuadsToTriangles(const CCrystalFaceList& faces, CCrystalFaceList* out);
    void SetFaceUVs(CCrystalFace* face, u32 set, const GmVec2* corners);
    void SetFaceVisible(CCrystalFace* face, bool visible);
    void SetFaceColorSwitches(CCrystalFace* face, bool second, bool first);
    CCrystalVertex* AddVertex(const GmVec3& position);
    CCrystalEdge* AddEdge(CCrystalVertex* a, CCrystalVertex* b);
    CCrystalEdge* FindEdge(CCrystalVertex* a, CCrystalVertex* b) const;
    CCrystalVertex* FindVertex(const GmVec3& position, f32 squaredTolerance) const;

    void SetFaceMaterial(CCrystalFace* face, CPlugShader* shader);
    void SetFaceShaderOverride(CCrystalFace* face, CPlugShader* shader);
    void ApplyDefaultMaterial(CPlugShader* shader);
    void RemovePendingOverrides(CCrystalFace* face);

    bool GroupFaces(const CCrystalFaceList& faces, CCrystalFaceList* out);
    bool UngroupFaces(const CCrystalFaceList& faces, CCrystalFaceList* out);

    void ImportTree(CPlugTree* tree, const GmIso4& location);

    // New trees the caller owns.
    CPlugTree* BuildEdgeLinesTree() const;
    CPlugTree* BuildFaceCodeTree() const;

    CCrystalFace* FindFaceOfNode(const CPlugTree* node) const;

    // ---- Access ----
    CCrystalMesh* GetMesh() const { return m_Mesh; }
    CPlugTree* GetRoot() const { return m_Root; }
    CPlugTree* GetFacesTree() const { return m_FacesTree; }
    CPlugTree* GetGuidesTree() const { return m_GuidesTree; }
    CPlugTree* GetGroupsTree() const { return m_GroupsTree; }
    CPlugTree* GetMergedGroupsTree() const { return m_MergedGroupsTree; }
    bool IsGroupsMerged() const { return m_IsGroupsMerged != 0; }
    bool GetShowGuides() const { return m_ShowGuides != 0; }
    u32 GetUpdateFlags() const { return m_UpdateFlags; }
    const CFastBuffer<CrystalMaterialChange>& GetMaterialChanges() const { return m_MaterialChanges; }
    const CFastBuffer<CrystalFaceChange>& GetFaceChanges() const { return m_FaceChanges; }
    // The node built for a face, or null.
    static CPlugTree* GetFaceNode(const CCrystalFace* face);

private:
    void ReleaseFaceMaterials();
    void ClearChangeBuffers();
    void FirstBuild();
    void RegenerateFaces();
    void BuildFaceNodeWithMaterial(CCrystalFace* face, CPlugShader* previousOverride);
    void BuildFaceNode(CPlugTree* node, CCrystalFace* face);
    void PlaceFaceNode(CPlugTree* node, CCrystalFace* face);
    void RemoveFaceNode(CPlugTree* node);
    void BuildGuides();
    void SetupFaceColors(CCrystalFace* face);
    void BuildMergedGroups();
    void UndoMergedGroups();
    void ApplyMaterialChange(const CrystalMaterialChange& change);
    void RefreshBorrowedGeometry();
    // The visual takes the face's built vertices (and indices) and channels.
    static void LendGeometry(CPlugVisual* visual, CCrystalFace* face);
    static void ReclaimGeometry(CPlugVisual* visual);
    // The face's visual by its kind, lent the face's geometry; null for a
    // kind without one.
    static CMwNodRef<CPlugVisual> MakeFaceVisual(CCrystalFace* face);
    static void ReclaimSubtree(CPlugTree* tree);

    void AddFaceChanges(u32 kind, const CCrystalFaceList& faces);
    void AddFaceChange(u32 kind, CCrystalFace* face);
    void AddMaterialChanges(u32 kind, const CCrystalFaceList& faces);
    void AddMaterialChange(u32 kind, CCrystalFace* face, CPlugShader* shader);
    // Pending records taken aside while a mesh operation may free the faces
    // they name.
    struct SHeldRecords
    {
        std::vector<CrystalFaceChange> m_FaceChanges;
        std::vector<CrystalMaterialChange> m_MaterialChanges;
    };
    // Takes the face creations and material changes naming the faces out of
    // the buffers; removals keep their node and forget the face.
    void HoldRecords(const std::vector<CCrystalFace*>& faces, SHeldRecords& held);
    // Puts back the records of faces the mesh still holds and did not make
    // anew (those in made); the others are dropped, their shaders released.
    void RestoreRecords(SHeldRecords& held, const CCrystalFaceList& made);
    void ImportTreeNode(CPlugTree* tree, const GmIso4& parentLocation);
    // The listed faces of the two kinds given, replaced by what the mesh
    // operation makes of them: their pending records set aside meanwhile,
    // the removals and creations noted; nothing noted when it made nothing.
    using MeshFaceOperation = u32 (CCrystalMesh::*)(const CCrystalFaceList&, CCrystalFaceList*);
    bool ReplaceFacesOfKinds(const CCrystalFaceList& faces, CCrystalFaceList* out, u32 kindA, u32 kindB,
                             MeshFaceOperation operation);

    u32 m_UpdateFlags;
    CCrystalMesh* m_Mesh;
    u32 m_IsGroupsMerged;
    u32 m_ShowGuides;
    CPlugTree* m_Root;
    CPlugTree* m_FacesTree;
    CPlugTree* m_GuidesTree;
    CPlugTree* m_GroupsTree;
    CPlugTree* m_MergedGroupsTree;
    CFastBuffer<CrystalMaterialChange> m_MaterialChanges;
    CFastBuffer<CrystalFaceChange> m_FaceChanges;
};
