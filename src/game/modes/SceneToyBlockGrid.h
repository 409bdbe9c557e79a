// CSceneToyBlockGrid: the block editor's grid display. It draws the floor
// of the level being edited, its grid lines, the outline of the whole grid
// volume and the footprints of blocks on the floor; the level (floor, lines
// and footprints) moves up and down a cell at a time. It has no class of
// its own: the editor makes it in code and no file holds one.
#pragma once

#include "foundation/nod/MwNod.h"
#include "geometry/GmVec3.h"
#include "scene/SceneToy.h"

#include <vector>

class CPlugTree;
class CPlugVisualQuads;

class CSceneToyBlockGrid : public CSceneToy
{
public:
    struct SFootprints
    {
        const void* m_Block; // a key only
        std::vector<CPlugTree*> m_Markers;
    };

    CSceneToyBlockGrid();
    ~CSceneToyBlockGrid() override;

    void Setup(const GmVec3& dims, f32 cellSize);
    // 1 added, 0 already there.
    u32 AddBlockEntry(const void* block);
    // 1 removed (its markers deleted), 0 absent.
    u32 RemoveBlockEntry(const void* block);
    // 1 done (the markers deleted, the entry kept), 0 absent.
    u32 ClearFootprint(const void* block);
    // A footprint on the floor under the cell (its y ignored); 0 without an
    // entry or when the block already has one there.
    u32 AddFootprint(const void* block, const GmVec3& cell);
    void LevelUp();
    void LevelDown();
    // The height of the shown level's floor in the toy's own frame.
    f32 GetFloorHeight() const;

    CPlugTree* GetFloor() const { return m_Floor; }
    CPlugTree* GetLevel() const { return m_Level; }
    CPlugTree* GetGridLines() const { return m_GridLines; }
    CPlugTree* GetFootprints() const { return m_Footprints; }
    CPlugTree* GetOutline() const { return m_Outline; }
    const SFootprints* FindEntry(const void* block) const;
    SFootprints* FindEntry(const void* block);

private:
    void DeleteMarkers(SFootprints& entry);

    // Nodes of the toy's solid's tree (owned there).
    CPlugTree* m_Floor = nullptr;
    CPlugTree* m_Level = nullptr;
    CPlugTree* m_GridLines = nullptr;
    CPlugTree* m_Footprints = nullptr;
    CPlugTree* m_Outline = nullptr;
    GmVec3 m_Dims = {0.0f, 0.0f, 0.0f};
    f32 m_CellSize = 0.0f;
    std::vector<SFootprints> m_Lists;
    CMwNodRef<CPlugVisualQuads> m_FootprintQuad;
};
