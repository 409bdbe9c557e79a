// CGameEditorGrid: the block editor's model. A 3-D grid of cells with the
// occupancy of the placed blocks, the current blocks moved by the cursor
// with the cells that forbid placing them, and the placing of a copy of a
// block, which shows it in the scene and welds its crystal road to the road
// of the block placed before it. Two markers show the exit link of the last
// placed block and the entry link of the current one.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "game/modes/GameEditorBlock.h"
#include "geometry/GmIso4.h"
#include "geometry/GmMat3.h"
#include "geometry/GmVec3.h"

#include <vector>

class CCrystalLink;
class CScene3d;
class CSceneMobil;
class CSceneSector;

class CGameEditorGrid
{
public:
    CGameEditorGrid() = default;
    CGameEditorGrid(const CGameEditorGrid&) = delete;
    CGameEditorGrid& operator=(const CGameEditorGrid&) = delete;
    // Every current and placed block's mobil leaves the scene.
    ~CGameEditorGrid();

    // Dimensions in cells, every slot free, the scene held.
    void Init(const GmVec3& dims, CScene3d* scene);

    // 1 added; 0 when the block is current or already belongs to a grid.
    // The block is shown, then moved by the anchor: the answer is then
    // MoveCurrentBlock's.
    u32 AddCurrentBlock(CGameEditorBlock* block, const GmVec3& anchor);
    u32 RemoveCurrentBlock(CGameEditorBlock* block);
    // 1 when the block may be placed where it now stands; 0 otherwise or
    // when it is not current.
    u32 MoveCurrentBlock(CGameEditorBlock* block, const GmVec3& delta);
    u32 RotateCurrentBlock(CGameEditorBlock* block, const GmMat3& m);
    u32 GetBlockingCellCount(CGameEditorBlock* block) const;
    CGameEditorBlockCell* GetBlockingCell(CGameEditorBlock* block, u32 i) const;
    // 1 placed; 0 when the block has blocking cells.
    u32 PlaceBlock(CGameEditorBlock* block, const GmVec3& anchor);
    // Joins the exit of the last placed block to the entry of the first.
    void CloseLoop();
    void ClearCurrentBlocks();
    bool IsCellInside(const GmVec3& cell) const;
    bool CanPlaceAt(CGameEditorBlock* block, const GmVec3& anchor) const;

    // The block in the slot of the cell position, or null (free or outside).
    CGameEditorBlockCell* GetOccupant(const GmVec3& cell) const;
    u32 GetPlacedCount() const { return static_cast<u32>(m_Placed.size()); }
    CGameEditorBlock* GetPlaced(u32 i) const { return i < m_Placed.size() ? m_Placed[i].Get() : nullptr; }
    u32 GetCurrentCount() const { return static_cast<u32>(m_Current.size()); }
    CSceneMobil* GetNextMarker() const { return m_NextMarker.Get(); }
    CSceneMobil* GetCurrentMarker() const { return m_CurrentMarker.Get(); }
    CCrystalLink* GetNextLink() const { return m_NextLink; }
    CCrystalLink* GetCurrentLink() const { return m_CurrentLink; }
    CScene3d* GetScene() const { return m_Scene.Get(); }
    // The mobil that shows the block (through its solid's item), or null.
    static CSceneMobil* GetBlockMobil(const CGameEditorBlock* block);

private:
    struct SCurrentEntry
    {
        CMwNodRef<CGameEditorBlock> m_Block;
        std::vector<CGameEditorBlockCell*> m_Blocking;
    };

    SCurrentEntry* FindCurrent(const CGameEditorBlock* block);
    const SCurrentEntry* FindCurrent(const CGameEditorBlock* block) const;
    // Empties the blocking cells, lists them again, moves the mobil and the
    // current marker; 1 when none blocks.
    u32 RetestCurrent(SCurrentEntry& entry);
    void ShowBlock(CGameEditorBlock* block);
    void HideBlock(CGameEditorBlock* block);
    void UpdateCurrentMarker(CGameEditorBlock* block);
    void DropMarker(CMwNodRef<CSceneMobil>& marker);
    CMwNodRef<CSceneMobil> NewMarker(CSceneSector* sector, const GmIso4& location);
    s32 SlotOf(const GmVec3& cell) const;

    CMwNodRef<CScene3d> m_Scene;
    std::vector<CGameEditorBlockCell*> m_Occupancy;
    GmVec3 m_Dims = {0.0f, 0.0f, 0.0f};
    std::vector<CMwNodRef<CGameEditorBlock>> m_Placed;
    std::vector<SCurrentEntry> m_Current;
    CMwNodRef<CSceneMobil> m_NextMarker;
    CCrystalLink* m_NextLink = nullptr;
    CMwNodRef<CSceneMobil> m_CurrentMarker;
    CCrystalLink* m_CurrentLink = nullptr;
    // The mobils shown for blocks, held while shown.
    std::vector<CMwNodRef<CSceneMobil>> m_Shown;
    CCrystalLink* m_LoopLinks[2] = {nullptr, nullptr};
    GmIso4 m_LoopLocations[2] = {};
};
