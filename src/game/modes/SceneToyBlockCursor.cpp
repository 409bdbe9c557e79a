/*
 * Draws the block editor's cursor: a manipulator model loaded from a solid file, plus one
 * translucent cube marker per cell of the block being placed, all under the toy's tree. Setup must
 * run first, because it creates the shared cell box, the manipulator and the marker container that
 * the other methods check before acting. Markers are kept both as children of the container and in
 * m_MarkerList, so colouring can find them by offset. Cursor moves go through whole cells:
 * GetCursorCell snaps the toy's position to a cell, and SetCursorCell places it back at cell times
 * cell size. The tip and turn methods read the manipulator's rotation to pick quarter turns.
 */
#include "game/modes/SceneToyBlockCursor.h"

#include "foundation/base/Log.h"
#include "game/modes/GameEditorFiles.h"
#include "plug/shader/PlugShader.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualBox.h"

#include <cmath>

namespace
{
// A quarter turn in radians, passed to CursorQuarter.
constexpr f32 QuarterTurn = 1.5707964f;
// Per-component tolerance SetCellColor uses when it matches a marker offset against the asked-for
// offset.
constexpr f32 CellColorTolerance = 0.00001f;

// Every shader of the tree and its children asked for the bias (the
// shader keeps what it can hold).
void CursorSetBiasZRecursive(CPlugTree* tree, u32 bias)
{
    // Depth-first walk; a null child ends only its own branch.
    if (!tree)
        return;
    if (CPlugShader* shader = tree->GetShader())
        shader->SetBiasZ(bias);
    for (u32 i = 0; i < tree->GetChildCount(); ++i)
        CursorSetBiasZRecursive(tree->GetChild(i), bias);
}

void CursorColorMarker(CPlugTree* tree, const f32 (&color)[4])
{
    // Only generic shaders are recoloured; a tree whose shader is another kind, or which has none,
    // is left as it is.
    CPlugShader* shader = tree ? tree->GetShader() : nullptr;
    if (!shader || !shader->IsKindOf(CPlugShaderGeneric::ClassId))
        return;
    auto* generic = static_cast<CPlugShaderGeneric*>(shader);
    // The diffuse part is black and carries only the alpha, so the visible colour comes from the
    // emissive part.
    const f32 diffuse[4] = {0.0f, 0.0f, 0.0f, color[3]};
    const f32 emissive[3] = {color[0], color[1], color[2]};
    generic->SetDiffuse(false, diffuse);
    generic->SetEmissive(true, emissive, false);
}

// Axis 0 is X, 1 is Y, and any other value falls to Z.
GmMat3 CursorQuarter(u32 axis, f32 angle)
{
    GmMat3 m = GmMat3Identity;
    if (axis == 0)
        m.RotateX(angle);
    else if (axis == 1)
        m.RotateY(angle);
    else
        m.RotateZ(angle);
    return m;
}
} // namespace

CSceneToyBlockCursor::CSceneToyBlockCursor() = default;

CSceneToyBlockCursor::~CSceneToyBlockCursor()
{
    // Only the pointers are dropped; the marker trees stay children of m_Markers, which belongs to
    // the toy's tree.
    m_MarkerList.clear();
}

void CSceneToyBlockCursor::Setup(f32 cellSize)
{
    m_CellSize = cellSize;
    // One box visual is shared by every marker that AddCell makes; its half size of cellSize/2
    // gives an edge of one cell.
    m_CellBox = new CPlugVisualBox;
    const f32 half = cellSize * 0.5f;
    const f32 white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    m_CellBox->SetHalfSize({half, half, half}, white);
    m_CellBox->UpdateBBox();

    // When the load fails, the method logs, calls CreateSolid and returns early, so m_Manipulator
    // and m_Markers stay null and AddCell, the colouring, the horizontal rotation in MoveBy and
    // the manipulator turns all do nothing.
    const CMwNodRef<CPlugSolid> loaded = LoadGameEditorSolid(ManipulatorFile);
    if (!loaded || !loaded->GetTree())
    {
        LogLine.Clear();
        LogLine.Append("Missing Solid File\r\n");
        LogFlush();
        CreateSolid();
        return;
    }
    m_Manipulator = loaded->DetachTree();
    m_Manipulator->SetUseLocation(true);
    m_Manipulator->SetLocation(GmIso4Identity);
    AddTree(m_Manipulator);
    // Every shader of the manipulator is asked for a Z bias of 255.
    CursorSetBiasZRecursive(m_Manipulator, 255);

    m_Markers = new CPlugTree;
    AddTree(m_Markers);
    // Refreshes the box after both trees are added, so GetAnchorPosition sees them.
    UpdateToyBBox();
}

void CSceneToyBlockCursor::UpdateToyBBox()
{
    if (CPlugTree* tree = GetTree())
        tree->UpdateBBox(true);
}

void CSceneToyBlockCursor::ClearCells()
{
    // The list is emptied even when there is no container, so the marker count is zero after any
    // call.
    m_MarkerList.clear();
    if (!m_Markers)
        return;
    m_Markers->DeleteAllChilds();
    m_Markers->UpdateBBox(true);
    UpdateToyBBox();
}

void CSceneToyBlockCursor::AddCell(const GmVec3& offset)
{
    // Does nothing before Setup, or after a Setup whose manipulator file failed to load.
    if (!m_Markers)
        return;
    CPlugTree* tree = new CPlugTree;
    tree->SetVisual(m_CellBox.Get(), nullptr, true);
    tree->SetFlag(CPlugTree::Flag_UserFlagB, true);
    if (CPlugShader* shader = tree->GetShader(); shader && shader->IsKindOf(CPlugShaderGeneric::ClassId))
    {
        auto* generic = static_cast<CPlugShaderGeneric*>(shader);
        // The green is applied only when the new tree's shader is generic; otherwise the marker
        // keeps its default look.
        generic->SetUseAmbientDiffuse(false, true);
        const f32 green[4] = {0.0f, 1.0f, 0.0f, 0.2f};
        CursorColorMarker(tree, green);
        if (shader->IsKindOf(CPlugShaderMaterial::ClassId))
            static_cast<CPlugShaderMaterial*>(shader)->SetIsFrameAdditive(true);
    }
    tree->SetUseLocation(true);
    GmIso4 at = GmIso4Identity;
    // Offsets are in cells: offset (1, 0, 2) with a cell size of 8 places the cube at (8, 0, 16)
    // in the container.
    at.m_Trans = offset * m_CellSize;
    tree->SetLocation(at);
    // The offset is stored unscaled, which is what SetCellColor compares against.
    m_MarkerList.push_back({offset, tree});
    m_Markers->AddChild(tree);
    tree->UpdateBBox(true);
    // Boxes are updated from the new child up to the toy, so the toy's box covers the new cube.
    m_Markers->UpdateBBox(true);
    UpdateToyBBox();
}

void CSceneToyBlockCursor::SetAllCellColors(const f32 (&color)[4])
{
    for (const SMarker& marker : m_MarkerList)
        CursorColorMarker(marker.m_Tree, color);
}

void CSceneToyBlockCursor::SetCellColor(const GmVec3& offset, const f32 (&color)[4])
{
    // Only the first marker within tolerance is recoloured; a second marker at the same offset
    // keeps its colour, and an offset with no marker changes nothing.
    for (const SMarker& marker : m_MarkerList)
    {
        const GmVec3 d = marker.m_Offset - offset;
        if (std::fabs(d.x) < CellColorTolerance && std::fabs(d.y) < CellColorTolerance &&
            std::fabs(d.z) < CellColorTolerance)
        {
            CursorColorMarker(marker.m_Tree, color);
            return;
        }
    }
}

void CSceneToyBlockCursor::GetCursorCell(GmVec3& out)
{
    GmVec3 position = {0.0f, 0.0f, 0.0f};
    GetPositionInSector(position, GetSector());
    // A cell size of zero, as before Setup, is replaced by 1 so the division stays finite.
    const f32 size = m_CellSize != 0.0f ? m_CellSize : 1.0f;
    // Truncation rounds toward zero: with a cell size of 2, x = 5 gives cell 2 and x = -3 gives
    // cell -1, not -2.
    out.Set(std::trunc(position.x / size), std::trunc(position.y / size), std::trunc(position.z / size));
}

void CSceneToyBlockCursor::SetCursorCell(const GmVec3& cell)
{
    // Puts the toy at the cell's scaled position, the exact inverse of GetCursorCell for whole
    // cells.
    SetPosition(cell * m_CellSize);
}

void CSceneToyBlockCursor::GetAnchorPosition(GmVec3& out)
{
    GmVec3 position = {0.0f, 0.0f, 0.0f};
    GetPositionInSector(position, GetSector());
    CPlugTree* tree = GetTree();
    // Without a tree, the anchor is the position alone.
    out = tree ? tree->GetBBox().m_Center + position : position;
}

void CSceneToyBlockCursor::MoveBy(const GmVec3& axis, bool horizontal, GmVec3& delta)
{
    // Vertical level moves keep the axis as given; horizontal moves are turned by the
    // manipulator's rotation when there is one.
    delta = axis;
    if (horizontal && m_Manipulator)
        delta.SetRotated(axis, m_Manipulator->GetLocation().m_Rot); // by the inverse rotation
    GmVec3 cell;
    // The current position is snapped to its cell before the delta is added, so a cursor off the
    // grid lands on a whole cell.
    GetCursorCell(cell);
    SetCursorCell(cell + delta);
}

void CSceneToyBlockCursor::MoveUp(GmVec3& delta)
{
    // Up and down run along Z, left and right along X, and level moves along Y.
    MoveBy({0.0f, 0.0f, 1.0f}, true, delta);
}

void CSceneToyBlockCursor::MoveDown(GmVec3& delta)
{
    MoveBy({0.0f, 0.0f, -1.0f}, true, delta);
}

void CSceneToyBlockCursor::MoveLeft(GmVec3& delta)
{
    MoveBy({1.0f, 0.0f, 0.0f}, true, delta);
}

void CSceneToyBlockCursor::MoveRight(GmVec3& delta)
{
    MoveBy({-1.0f, 0.0f, 0.0f}, true, delta);
}

void CSceneToyBlockCursor::MoveLevelDown(GmVec3& delta)
{
    MoveBy({0.0f, -1.0f, 0.0f}, false, delta);
}

void CSceneToyBlockCursor::MoveLevelUp(GmVec3& delta)
{
    MoveBy({0.0f, 1.0f, 0.0f}, false, delta);
}

void CSceneToyBlockCursor::TipUp(GmMat3& out) const
{
    // Without a manipulator, Z is taken as pointing along +Z.
    const GmVec3 z =
        m_Manipulator ? m_Manipulator->GetLocation().m_Rot.GetColumn(2) : GmVec3{0.0f, 0.0f, 1.0f};
    // The comparisons are exact, so an axis that is not exactly ±1 on a component gives the
    // identity.
    if (z.x == 1.0f)
        out = CursorQuarter(0, QuarterTurn);
    else if (z.x == -1.0f)
        out = CursorQuarter(0, -QuarterTurn);
    else if (z.y == 1.0f)
        out = CursorQuarter(1, QuarterTurn);
    else if (z.y == -1.0f)
        out = CursorQuarter(0, -QuarterTurn);
    else if (z.z == 1.0f)
        out = CursorQuarter(2, QuarterTurn);
    else if (z.z == -1.0f)
        out = CursorQuarter(2, -QuarterTurn);
    else
        out = GmMat3Identity;
}

void CSceneToyBlockCursor::TipDown(GmMat3& out) const
{
    const GmVec3 z =
        m_Manipulator ? m_Manipulator->GetLocation().m_Rot.GetColumn(2) : GmVec3{0.0f, 0.0f, 1.0f};
    if (z.x == 1.0f)
        out = CursorQuarter(0, -QuarterTurn);
    else if (z.x == -1.0f)
        out = CursorQuarter(0, QuarterTurn);
    else if (z.y == 1.0f)
        out = CursorQuarter(1, -QuarterTurn);
    else if (z.y == -1.0f)
        out = CursorQuarter(0, QuarterTurn);
    else if (z.z == 1.0f)
        out = CursorQuarter(2, -QuarterTurn);
    else if (z.z == -1.0f)
        out = CursorQuarter(2, QuarterTurn);
    else
        out = GmMat3Identity;
}

void CSceneToyBlockCursor::TurnRight(GmMat3& out)
{
    // A negative quarter turn about Y; TurnLeft is the positive one.
    out = CursorQuarter(1, -QuarterTurn);
}

void CSceneToyBlockCursor::TurnLeft(GmMat3& out)
{
    out = CursorQuarter(1, QuarterTurn);
}

void CSceneToyBlockCursor::TurnManipulatorLeft()
{
    if (!m_Manipulator)
        return;
    GmMat3 quarter;
    // The columns are a quarter turn about Y that sends X to -Z and Z to X; the entries are
    // exactly 0 or ±1, so repeated turns keep the manipulator's axes exact for the tests in TipUp
    // and TipDown.
    quarter.SetColumn(0, {0.0f, 0.0f, -1.0f});
    quarter.SetColumn(1, {0.0f, 1.0f, 0.0f});
    quarter.SetColumn(2, {1.0f, 0.0f, 0.0f});
    GmMat3 rotation = m_Manipulator->GetLocation().m_Rot;
    // The quarter turn is combined with the current rotation through PreMultiply, and only the
    // rotation part of the location is replaced.
    rotation.PreMultiply(quarter);
    m_Manipulator->SetLocationRotation(rotation);
}

void CSceneToyBlockCursor::TurnManipulatorRight()
{
    if (!m_Manipulator)
        return;
    GmMat3 quarter;
    // The opposite quarter turn to TurnManipulatorLeft: X goes to Z and Z goes to -X.
    quarter.SetColumn(0, {0.0f, 0.0f, 1.0f});
    quarter.SetColumn(1, {0.0f, 1.0f, 0.0f});
    quarter.SetColumn(2, {-1.0f, 0.0f, 0.0f});
    GmMat3 rotation = m_Manipulator->GetLocation().m_Rot;
    rotation.PreMultiply(quarter);
    m_Manipulator->SetLocationRotation(rotation);
}
