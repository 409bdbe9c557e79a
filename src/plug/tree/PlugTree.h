// CPlugTree: a node of the scene graph. A tree of these nodes describes a
// drawable and collidable object: each node may carry a placement relative to
// its parent, a visual with the shader that draws it, a collision surface, a
// generator that fills it with generated children, an animated tree function
// and any number of owned children.
//
// A node is rooted when it has no parent or its IsRooted flag is set: rooted
// nodes are authored content (archived, found by id, ids kept unique by the
// owning solid); children that are not rooted are generated content, thrown
// away and rebuilt at will.
//
// What the renderer and the managed scene rely on when they read a tree:
// an invisible node is skipped with its subtree; with TestBBoxVisibility the
// box (in the parent's frame) culls the node and its subtree; with
// HasViewUpdate, UpdateForView decides; with UseLocation the location is
// composed onto the current frame (IsFixedRatio2D adds the aspect scale) and
// the frame's index goes into m_RenderIndex; IsPickable nodes become the
// current pickable node of their subtree; the visual is drawn with
// GetShaderOverride, or m_Shader without an override; nodes with a non-empty
// reference list are drawn after the walk of their object; DisableShadowGen
// nodes are skipped by the shadow pass; the children are walked in order from
// m_Childs, then GetRenderSubTree.
//
// The walks over a tree (WalkChildsBegin/Next, WalkAllBegin/Next,
// WalkVisualsBegin/Next) share one program-wide state each: they must not be
// nested, and a walk left before its counter reaches -1 is ended by WalkEnd.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmBox.h"
#include "geometry/GmIso4.h"
#include "plug/base/Plug.h"
#include "plug/tree/PlugTreeMerge.h"

#include <memory>

class CFuncTree;
class CMwMemberPath;
class CPlugShader;
class CPlugSolid;
class CPlugSurface;
class CPlugTreeGenerator;
class CPlugVisual;
struct GmFrustum;
struct GmMat3;
struct GmQuat;
struct GmVec3;

class CPlugTree : public CPlug
{
    MW_DECLARE_CLASS(CPlugTree, 0x0904F000)
    MW_DECLARE_MEMBERS();

public:
    // The flag word, bit by bit; bits 17-31 hold the sub-visual index.
    enum : u32
    {
        Flag_IsPortal = 1u << 0,
        Flag_RefsUnresolved = 1u << 1,
        Flag_UseLocation = 1u << 2,
        Flag_IsVisible = 1u << 3,
        Flag_UserFlagA = 1u << 4,
        Flag_UserFlagB = 1u << 5,
        Flag_IsPickable = 1u << 6,
        Flag_IsCollidable = 1u << 7,
        Flag_IsFixedRatio2D = 1u << 8,
        Flag_IsLightVolume = 1u << 9,
        Flag_IsLightVolumeVisible = 1u << 10,
        Flag_IsDebugShowBBox = 1u << 11,
        Flag_HasViewUpdate = 1u << 12,
        Flag_TestBBoxVisibility = 1u << 13,
        Flag_DisableShadowGen = 1u << 14,
        Flag_IsRooted = 1u << 15,
        Flag_LocationChanged = 1u << 16,
        SubVisualShift = 17,
        SubVisualMask = 0xFFFE0000u,
        NewFlags = 0x1A00A,
    };
    // Member ids (class id + index).
    enum : u32
    {
        Member_Childs = ClassId,
        Member_IsVisible,
        Member_IsCollidable,
        Member_IsRooted,
        Member_IsLightVolume,
        Member_IsLightVolumeVisible,
        Member_UseLocation,
        Member_DisableShadowGen,
        Member_IsDebugShowBBox,
        Member_IsFixedRatio2D,
        Member_IsPickable,
        Member_IsPortal,
        Member_HasModel,
        Member_TestBBoxVisibility,
        Member_Location,
        Member_Visual,
        Member_SubVisualIndex,
        Member_Generator,
        Member_Shader,
        Member_Surface,
        Member_UpdateBBox,
        Member_Generate,
        Member_FuncTree,
        Member_BoundingBoxCenter,
        Member_BoundingBoxHalfDiag,
    };
    // Chunk ids; the 0x09050000 forms come from the older class id.
    enum : u32
    {
        Chunk_Childs = ClassId + 0x006,
        Chunk_TreeRefs = ClassId + 0x00C,
        Chunk_Ids = ClassId + 0x00D,
        Chunk_ResourcesOld = ClassId + 0x00E,
        Chunk_FlagsOld = ClassId + 0x010,
        Chunk_FuncTree = ClassId + 0x011,
        Chunk_Resources = ClassId + 0x012,
        Chunk_Flags = ClassId + 0x013,
        OldClassId = 0x09050000,
        Chunk_OldVisual = OldClassId,
        Chunk_OldLocationLinks = OldClassId + 1,
        Chunk_OldLocation = OldClassId + 2,
        Chunk_OldSurface = OldClassId + 3,
    };
    // The chunk enumeration: CMwNod's, then ClassId .. ClassId + 0x13.
    static constexpr u32 OwnChunkCount = 0x14;

    CPlugTree();
    CPlugTree(const CPlugTree&) = delete;
    CPlugTree& operator=(const CPlugTree&) = delete;
    // Releases the resources and deletes the subtree.
    ~CPlugTree() override;

    // ---- CMwNod ----
    MwId* GetMwIdPtr() override { return &m_Id; }
    void SetIdName(const char* text) override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    u32 GetChunkCount() const override;
    u32 GetChunkId(u32 index) const override;
    // Chunk 0x0904F012 is written only without a model.
    u32 GetChunkFlags(u32 chunkId) const override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void OnLoaded() override;
    // CopyFrom (node, with location) when the node is a tree.
    void CopyFrom(const CMwNod* nod) override;

    // ---- The overridable operations, in their order ----
    virtual void Generate(bool force);
    virtual u32 GetChildCount() const;
    virtual CPlugTree* GetChild(u32 index) const;
    virtual CPlugTree* GetLastChild() const;
    virtual void AddChild(CPlugTree* node);
    virtual void SetChild(CPlugTree* node, u32 index);
    virtual s32 GetChildIndex(const CPlugTree* node) const;
    virtual void DeleteAllChilds();
    virtual void DeleteNonRootedChilds();
    virtual void DeleteChild(u32 index);
    virtual void DeleteChild(CPlugTree* node);
    virtual CPlugTree* RemoveChild(u32 index);
    virtual CPlugTree* RemoveChild(CPlugTree* node);
    virtual bool MakeResourcesUnique(bool force);
    virtual void CopyFrom(const CPlugTree* source, bool withLocation);
    virtual CPlugTree* FindById(MwId id);
    virtual CPlugTree* FindByModelId(MwId id);
    virtual bool UpdateBBox(bool refresh);
    virtual void BakeTransform(const GmIso4& m);
    // The copy function makes the new node of one source node.
    using CopyFunction = CPlugTree* (*)(const CPlugTree* source);
    virtual CPlugTree* CloneWith(CopyFunction copy);
    virtual bool GetLocalBBox(bool refresh, GmBox& out);
    virtual CPlugTree* GetRenderSubTree();
    virtual void UpdateForView(const GmFrustum& frustum, const GmBox& viewBox, const GmIso4& view,
                               const GmIso4& camera, bool& visible);
    // The merged tree goes into out (null until merging is built).
    virtual void Merge(CPlugTree*& out, const TreeMergeParams& params);
    virtual void CollectByShader(TreeBatchList& list, const TreeMergeParams& params,
                                 const TreeCollectLocation& parent);

    // ---- Resources ----
    void SetVisual(CPlugVisual* visual, CPlugShader* shader, bool adapt);
    void SetShader(CPlugShader* shader);
    CPlugShader* SetShaderDuplicate(CPlugShader* shader);
    CPlugShader* ChangeShaderClass(u32 classId);
    bool AddShaderOverride(CPlugShader* shader);
    bool RemoveShaderOverride(CPlugShader* shader);
    CPlugShader* GetShaderOverride() const;
    void AddShaderOverrideRecursive(CPlugShader* shader);
    void RemoveShaderOverrideRecursive(CPlugShader* shader);
    void SetSurface(CPlugSurface* surface);
    void SetFuncTree(CFuncTree* func);
    void SetGenerator(CPlugTreeGenerator* generator, bool regenerate);
    bool IsCrystalGenerated() const;
    CPlugTree* AddVisualChild(CPlugVisual* visual);
    // One visual of all the listed visuals' vertices and triangles (no
    // location applied) with the shader; false without a shader or visuals,
    // or when the vertices would not fit 16-bit indices.
    bool SetMergedVisual(CPlugShader* shader, const CFastBuffer<CPlugVisual*>& visuals);
    // Whether the node may join the batch (see the merger); on success the
    // batch takes the node's box and counts.
    bool CanJoinBatch(TreeBatch& batch, const TreeMergeParams& params) const;
    // False only for a node with a model whose visual has more vertices than
    // the parameters let an instance have.
    bool KeepsModelInstance(const TreeMergeParams& params) const;

    // ---- Ids, flags and location ----
    void SetId(MwId id);
    void SetIsRooted(bool rooted);
    bool IsRootedNode() const { return !m_Parent || HasFlag(Flag_IsRooted); }
    u32 SetUseLocation(bool use);
    void SetLocation(const GmIso4& location);
    void SetLocationFromQuat(const GmQuat& rotation, const GmVec3& translation);
    void SetLocationTranslation(const GmVec3& translation);
    void SetLocationRotation(const GmMat3& rotation);
    // The sub-visual index, clamped to the visual's last sub-visual.
    void SetSubVisualIndex(u32 index);
    u32 GetSubVisualIndex() const { return m_Flags >> SubVisualShift; }

    // ---- Structure ----
    CPlugTree* GetChildById(MwId id) const;
    u32 CountRootedChilds() const;
    bool Contains(const CPlugTree* node) const;
    void GetMemberPathTo(CMwMemberPath& path, const CPlugTree* node, bool& found) const;
    void ResolveTreeRefs();
    bool HasVisibleGeometry() const;
    bool UpdateVisibility();
    bool HideEmpty();

    // ---- Walks and queries ----
    s32 WalkChildsBegin();
    CPlugTree* WalkChildsNext(s32& counter);
    s32 WalkAllBegin();
    CPlugTree* WalkAllNext(s32& counter);
    void WalkEnd();
    s32 WalkVisualsBegin();
    CPlugVisual* WalkVisualsNext(s32& counter);
    u32 CountNodes(bool visibleOnly, bool rootedOnly);
    u32 CountVertices(bool visibleOnly);
    void GetGlobalLocation(GmIso4& out, bool includeOwn) const;

    // ---- Copying and instancing ----
    CPlugTree* CopyNode() const;
    CPlugTree* CopyOrInstantiateNode() const;
    CPlugTree* Instantiate() const;
    CPlugTree* CopyTree();
    CPlugTree* Clone();
    void RefreshFromModel();
    void RefreshFromModelRecursive();
    void MakeResourcesUniqueRecursive(bool force);
    void SetGenericColorRecursive(f32 r, f32 g, f32 b);
    void SetSurfaceMaterialRecursive(u32 material, u32 flags);
    // The node of the model solid's tree that this node copies; null without
    // a model or when the model's tree lacks it.
    CPlugTree* FindModelNode() const;

    // ---- Access ----
    CPlugSolid* GetSolid() const { return m_Solid; }
    // For the owning solid: set and cleared over whole subtrees.
    void SetSolid(CPlugSolid* solid) { m_Solid = solid; }
    const MwId& GetId() const { return m_Id; }
    const MwId& GetModelNodeId() const { return m_ModelNodeId; }
    void SetModelNodeId(MwId id) { m_ModelNodeId = id; }
    CPlugTree* GetParent() const { return m_Parent; }
    const CFastBuffer<CPlugTree*>& GetChilds() const { return m_Childs; }
    CPlugSolid* GetModel() const { return m_Model.Get(); }
    void SetModel(CPlugSolid* model);
    const GmBox& GetBBox() const { return m_BBox; }
    void SetBBox(const GmBox& box) { m_BBox = box; }
    u32 GetUserTag() const { return m_UserTag; }
    void SetUserTag(u32 tag) { m_UserTag = tag; }
    void* GetSceneAttachment() const { return m_SceneAttachment; }
    void SetSceneAttachment(void* attachment) { m_SceneAttachment = attachment; }
    // The block is the node's: freed with it (or when replaced).
    void* GetUserBlock() const { return m_UserBlock; }
    void SetUserBlock(void* block);
    u32 GetTreeRefCount() const { return m_TreeRefs.GetCount(); }
    // Resolved entries are nodes; unresolved ones read as null (see GetTreeRefId).
    CPlugTree* GetTreeRef(u32 index) const;
    MwId GetTreeRefId(u32 index) const;
    s32 GetRenderIndex() const { return m_RenderIndex; }
    void SetRenderIndex(s32 index) { m_RenderIndex = index; }
    u16 GetNearLight(u32 i) const { return m_NearLights[i]; }
    void SetNearLights(u16 first, u16 second)
    {
        m_NearLights[0] = first;
        m_NearLights[1] = second;
    }
    const GmIso4& GetLocation() const { return m_Location; }
    // The node's velocity in its parent's frame, in units per second: null
    // until a function that moves the node with a known speed (the elevator)
    // stores one; the node owns it and frees it with itself.
    const GmVec3* GetVelocity() const { return m_Velocity.get(); }
    // Stores the velocity, making the node's vector on first use.
    void SetVelocity(const GmVec3& velocity);
    CPlugSurface* GetSurface() const { return m_Surface; }
    CPlugVisual* GetVisual() const { return m_Visual; }
    CPlugShader* GetShader() const { return m_Shader; }
    CPlugTreeGenerator* GetGenerator() const { return m_Generator; }
    CFuncTree* GetFuncTree() const { return m_FuncTree; }
    u32 GetFlags() const { return m_Flags; }
    bool HasFlag(u32 flag) const { return (m_Flags & flag) != 0; }
    // Stores a flag bit as it is (no side effect).
    void SetFlag(u32 flag, bool on) { m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag); }
    bool IsVisible() const { return HasFlag(Flag_IsVisible); }
    bool UsesLocation() const { return HasFlag(Flag_UseLocation); }

protected:
    // Makes this node the child's parent and, in a solid, attaches the child.
    void AttachChild(CPlugTree* node);
    // Clears the parent and, in a solid, the owning solid of the subtree.
    void DetachChild(CPlugTree* node);
    // Reads a node reference that this node is to own (a child or a level):
    // null, with a log line, when the node would break the tree.
    CPlugTree* ReadOwnedNode(CClassicArchive& ar);
    // The location accumulated down to this node from its parent's.
    TreeCollectLocation AccumulateLocation(const TreeCollectLocation& parent) const;
    // The reflected Visual path went on into the visual: a sprite switched
    // to a rotating mode changes the shader class.
    void OnVisualMemberSet(u32 memberId, u32 oldRenderMode);

    CPlugSolid* m_Solid;
    MwId m_Id;
    MwId m_ModelNodeId;
    CPlugTree* m_Parent;
    CFastBuffer<CPlugTree*> m_Childs;
    CMwNodRef<CPlugSolid> m_Model;
    GmBox m_BBox;
    u32 m_UserTag;
    void* m_SceneAttachment;
    void* m_UserBlock;
    // An entry is a heap MwId cell while m_TreeRefCells is set (this node
    // frees it), else a node. RefsUnresolved tells the same to the outside,
    // but the flags word is read whole from files (a read cut short leaves
    // it without the flag) and taken from merged batches, so the cells'
    // ownership never follows it.
    CExactArray<void*> m_TreeRefs;
    bool m_TreeRefCells;
    s32 m_RenderIndex;
    u16 m_NearLights[2];
    GmIso4 m_Location;
    // Reflected fields: plain slots that hold one reference each.
    CPlugSurface* m_Surface;
    CPlugVisual* m_Visual;
    CPlugShader* m_Shader;
    CFastBuffer<CMwNodRef<CPlugShader>> m_ShaderOverrides;
    u32 m_Flags;
    CPlugTreeGenerator* m_Generator;
    CFuncTree* m_FuncTree;
    // The legacy shader body an older visual chunk held in place (the shader
    // is its conversion), kept so that the nodes it holds go with this node
    // rather than stay behind, unheld, after the load.
    CMwNodRef<CMwNod> m_LegacyShaderBody;
    std::unique_ptr<GmVec3> m_Velocity;

private:
    void UpdateBBoxAction();
    void GenerateAction();
    void ArchiveFlagsAndLocation(CClassicArchive& ar);
    // The 12 floats: the rotation row by row, then the translation.
    void ArchiveLocation(CClassicArchive& ar);
    void ArchiveChilds(CClassicArchive& ar);
    void ArchiveTreeRefs(CClassicArchive& ar);
    // Reads a child reference: a node that would break the tree is dropped.
    CPlugTree* ReadChild(CClassicArchive& ar);
    void FreeTreeRefs();
    // Frees the list, then fills it with new cells holding ids (null: empty
    // ids) and sets RefsUnresolved.
    void TakeTreeRefIds(const MwId* ids, u32 count);
    void ApplySpriteRules();
    void ClampSubVisualIndex();
    // A new node of this node's class for a copy (a crystal tree copies as
    // a plain tree).
    CPlugTree* NewNodeOfCopyClass() const;
};
