// CPlugTreeVisualMip: a level-of-detail node. It owns several versions of the
// same content, its levels, each a subtree drawn up to a far distance (finest
// first, distances strictly increasing). Every frame the renderer asks the
// node which level to draw (UpdateForView) and walks that level
// (GetRenderSubTree); the managed scene copies the node's quantised level
// table (GetLevelTable) to choose levels itself.
//
// The levels are exposed after the ordinary children through the child
// accessors. A copy made without cloning (an instance) has empty level slots
// until they are filled: GetChild then answers null for them.
#pragma once

#include "foundation/base/ExactArray.h"
#include "plug/tree/PlugTree.h"

class CPlugTreeVisualMip : public CPlugTree
{
    MW_DECLARE_CLASS(CPlugTreeVisualMip, 0x09015000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CPlugTree, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_LevelsFarZ = ClassId,
        Member_LevelsTree,
    };
    enum : u32
    {
        Chunk_Levels = ClassId + 2,
    };
    // The table's start without a range to quantise (the largest float / 10).
    static constexpr f32 NoTableStart = 3.4028235e37f;
    // The table's scale without a range to quantise.
    static constexpr f32 NoRangeScale = 100000.f;

    CPlugTreeVisualMip();
    // Deletes the levels, then the tree part.
    ~CPlugTreeVisualMip() override;

    // ---- CMwNod ----
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // ---- Tree operations: the levels come after the children ----
    u32 GetChildCount() const override;
    CPlugTree* GetChild(u32 index) const override;
    s32 GetChildIndex(const CPlugTree* node) const override;
    void SetChild(CPlugTree* node, u32 index) override;
    CPlugTree* RemoveChild(u32 index) override;
    // Removal by node does nothing here.
    void DeleteChild(CPlugTree* node) override;
    CPlugTree* RemoveChild(CPlugTree* node) override;
    using CPlugTree::DeleteChild;
    // The tree's copy, then the far distances; the level slots stay empty
    // until CloneWith fills them.
    void CopyFrom(const CPlugTree* source, bool withLocation) override;
    using CPlugTree::CopyFrom;
    CPlugTree* CloneWith(CopyFunction copy) override;
    CPlugTree* GetRenderSubTree() override;
    // Chooses the current level from the depth of the box's nearest face,
    // scaled by the frustum's vertical extent; the visible flag is untouched.
    void UpdateForView(const GmFrustum& frustum, const GmBox& viewBox, const GmIso4& view,
                       const GmIso4& camera, bool& visible) override;
    // Each level merged on its own into a new level-of-detail node.
    void CollectByShader(TreeBatchList& list, const TreeMergeParams& params,
                         const TreeCollectLocation& parent) override;

    // ---- Levels ----
    // Inserted after the levels whose far distance is not greater.
    void AddLevel(CPlugTree* subtree, f32 farZ);
    void AddLevelVisual(CPlugVisual* visual, f32 farZ);
    // Stored only when the distances stay strictly increasing.
    void SetLevelFarZ(u32 index, f32 value);
    // Overwrites the far distances (as many as there are levels).
    void SetLevelsFarZ(const CExactArray<f32>& values);
    void ClearLevels();
    void SetCurrentLevel(s32 level) { m_CurrentLevel = level; }
    s32 GetCurrentLevel() const { return m_CurrentLevel; }
    u32 GetLevelCount() const { return m_LevelDescsTree.GetCount(); }
    CPlugTree* GetLevel(u32 index) const
    {
        return index < GetLevelCount() ? m_LevelDescsTree[index] : nullptr;
    }
    f32 GetLevelFarZ(u32 index) const { return m_LevelDescsFarZ[index]; }
    // The table's start, scale and entries (entries sized by the caller from
    // GetLevelTableLength).
    void GetLevelTable(f32& start, f32& scale, u32* entries) const;
    u32 GetLevelTableLength() const { return m_LevelTable.GetCount(); }
    void UpdateLevelTable();

private:
    void ArchiveLevels(CClassicArchive& ar);
    // The level chosen for a scaled distance.
    s32 ChooseLevel(f32 distance) const;

    CExactArray<CPlugTree*> m_LevelDescsTree;
    CExactArray<f32> m_LevelDescsFarZ;
    s32 m_CurrentLevel;
    CExactArray<u32> m_LevelTable;
    f32 m_TableStart;
    f32 m_TableScale;
};
