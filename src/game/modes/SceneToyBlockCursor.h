// CSceneToyBlockCursor: the block editor's cursor. It marks the cells of the
// block being placed (one translucent cube per cell, green, red where the
// block is blocked) around a manipulator model, moves one cell at a time and
// gives the quarter turns that rotate the block. It has no class of its
// own: the editor makes it in code and no file holds one.
#pragma once

#include "foundation/nod/MwNod.h"
#include "geometry/GmMat3.h"
#include "geometry/GmVec3.h"
#include "scene/SceneToy.h"

#include <vector>

class CPlugTree;
class CPlugVisualBox;

class CSceneToyBlockCursor : public CSceneToy
{
public:
    // The manipulator model, under the game data folder.
    static constexpr const char* ManipulatorFile = "Velmorath Common\\Media\\Solid\\Manipulator.Solid.knv";

    struct SMarker
    {
        GmVec3 m_Offset;
        CPlugTree* m_Tree; // a child of the marker container
    };

    CSceneToyBlockCursor();
    ~CSceneToyBlockCursor() override;

    // The cell box, the manipulator (or, when its file does not load, the
    // log line "Missing Solid File" and an empty solid) and the marker
    // container.
    void Setup(f32 cellSize);
    void ClearCells();
    // A green translucent cube at cell size x offset.
    void AddCell(const GmVec3& offset);
    // Colour {r, g, b, a}: diffuse black with alpha a, emissive (r, g, b).
    void SetAllCellColors(const f32 (&color)[4]);
    void SetCellColor(const GmVec3& offset, const f32 (&color)[4]);
    // The toy's position over the cell size, truncated toward zero.
    void GetCursorCell(GmVec3& out);
    void SetCursorCell(const GmVec3& cell);
    // The centre of the toy's tree's box plus the toy's position.
    void GetAnchorPosition(GmVec3& out);
    // Each moves the cursor cell by its delta and answers it; the four
    // horizontal ones follow the manipulator's turn.
    void MoveUp(GmVec3& delta);
    void MoveDown(GmVec3& delta);
    void MoveLeft(GmVec3& delta);
    void MoveRight(GmVec3& delta);
    void MoveLevelDown(GmVec3& delta);
    void MoveLevelUp(GmVec3& delta);
    // Quarter turns for the block (by where the manipulator's Z axis points
    // for the tips; about the vertical axis for the turns).
    void TipUp(GmMat3& out) const;
    void TipDown(GmMat3& out) const;
    static void TurnRight(GmMat3& out);
    static void TurnLeft(GmMat3& out);
    void TurnManipulatorLeft();
    void TurnManipulatorRight();

    f32 GetCellSize() const { return m_CellSize; }
    u32 GetMarkerCount() const { return static_cast<u32>(m_MarkerList.size()); }
    const SMarker& GetMarker(u32 i) const { return m_MarkerList[i]; }
    CPlugTree* GetManipulator() const { return m_Manipulator; }
    CPlugTree* GetMarkers() const { return m_Markers; }
    CPlugVisualBox* GetCellBox() const { return m_CellBox.Get(); }

private:
    void MoveBy(const GmVec3& axis, bool horizontal, GmVec3& delta);
    void UpdateToyBBox();

    f32 m_CellSize = 0.0f;
    CMwNodRef<CPlugVisualBox> m_CellBox;
    // Both are nodes of the toy's solid's tree (owned there).
    CPlugTree* m_Markers = nullptr;
    CPlugTree* m_Manipulator = nullptr;
    std::vector<SMarker> m_MarkerList;
};
