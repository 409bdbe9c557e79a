/*
 * Draws the block editor's grid. Setup builds a translucent floor quad, grid lines on the cell
 * boundaries, and a footprint container, all under one level tree, plus an outline of the whole
 * volume kept outside that level. Cells are centred on multiples of the cell size, so the grid
 * spans from -cellSize/2 to n·cellSize - cellSize/2 on each axis. Each footprint entry in m_Lists
 * is keyed by a block pointer and holds the marker trees that AddFootprint puts under the
 * container; an entry must be added before its footprints. LevelUp and LevelDown move only the
 * level tree by one cell, and GetFloorHeight reads it back.
 */
#include "game/modes/SceneToyBlockGrid.h"

#include "geometry/GmBox.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedLines.h"
#include "plug/visual/PlugVisualQuads.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
// Blend factors: source alpha, inverse source alpha.
constexpr u32 GridBlendSrcAlpha = 4;
// Used as the blend pair by GridTranslucentShader.
constexpr u32 GridBlendInvSrcAlpha = 5;
// A footprint: black, nearly opaque.
constexpr f32 GridFootprintColor[4] = {0.0f, 0.0f, 0.0f, 0.8f};

// A quad facing up. Its shader gives the colour it is drawn with (the
// visual uses no vertex colour); the vertices carry the same colour, so that
// whatever reads them (a copy, a merge) finds it.
CMwNodRef<CPlugVisualQuads> GridQuad(const GmVec3 (&corners)[4], const f32 (&color)[4])
{
    // Vertex 0 to 3 take corners 0 to 3 in the order given, each with an upward normal.
    CMwNodRef<CPlugVisualQuads> quad(new CPlugVisualQuads);
    quad->SetVertexCount(4);
    CPlugVertex* vertices = quad->GetVertices();
    for (u32 i = 0; i < 4; ++i)
    {
        vertices[i].m_Position = corners[i];
        vertices[i].m_Normal = GmVec3{0.0f, 1.0f, 0.0f};
        std::copy(std::begin(color), std::end(color), vertices[i].m_Color);
    }
    quad->UpdateBBox();
    return quad;
}

// The tree's shader turned into an apply shader of the colour, blended by
// its alpha. Unlit: the colour is emissive, since the editor's scene has no
// light (a lit colour would draw black).
void GridTranslucentShader(CPlugTree* tree, const f32 (&color)[4])
{
    // The shader is swapped for an apply shader; if the result is not of that kind, the tree keeps
    // what ChangeShaderClass left and gets no colour.
    CPlugShader* shader = tree->ChangeShaderClass(CPlugShaderApply::ClassId);
    if (!shader || !shader->IsKindOf(CPlugShaderApply::ClassId))
        return;
    auto* apply = static_cast<CPlugShaderApply*>(shader);
    apply->SetColors(color, false, false);
    apply->SetBlend(GridBlendSrcAlpha, GridBlendInvSrcAlpha);
}
} // namespace

CSceneToyBlockGrid::CSceneToyBlockGrid() = default;

CSceneToyBlockGrid::~CSceneToyBlockGrid()
{
    m_Lists.clear();
}

void CSceneToyBlockGrid::Setup(const GmVec3& dims, f32 cellSize)
{
    m_Dims = dims;
    m_CellSize = cellSize;
    const f32 b = cellSize;
    const f32 d = b * 0.5f;
    // Example: cell size 2 and dims.x = 3 give d = 1 and maxX = 5, so the floor runs from -1 to 5,
    // three cells centred on 0, 2 and 4.
    const f32 maxX = b * dims.x - d;
    const f32 maxY = b * dims.y - d;
    const f32 maxZ = b * dims.z - d;

    // The floor.
    const GmVec3 floorCorners[4] = {{-d, -d, -d}, {-d, -d, maxZ}, {maxX, -d, -d}, {maxX, -d, maxZ}};
    // Alpha 0.5 lets the footprints and anything below show through the floor.
    const f32 floorColor[4] = {0.6f, 0.6f, 0.7f, 0.5f};
    m_Floor = new CPlugTree;
    m_Floor->SetVisual(GridQuad(floorCorners, floorColor).Get(), nullptr, true);
    GridTranslucentShader(m_Floor, floorColor);
    m_Floor->SetFlag(CPlugTree::Flag_UserFlagB, true);

    // The grid lines on cell boundaries: light over the floor, half
    // see-through (black lines at a fifth of their colour could hardly be
    // told from the floor).
    CMwNodRef<CPlugVisualIndexedLines> lines(new CPlugVisualIndexedLines);
    const f32 lineColor[4] = {0.85f, 0.85f, 0.9f, 0.6f};
    // floor(dims.x) + 1 lines: dims.x = 3 gives four lines, at x = -1, 1, 3 and 5 in the example
    // above.
    for (u32 i = 0; i <= static_cast<u32>(std::floor(dims.x)); ++i)
        lines->AddLine({b * static_cast<f32>(i) - d, -d, -d}, {b * static_cast<f32>(i) - d, -d, maxZ},
                       lineColor, lineColor, 1.0f, 1.0f, 0.0f, 0.0f);
    for (u32 i = 0; i <= static_cast<u32>(std::floor(dims.z)); ++i)
        lines->AddLine({-d, -d, b * static_cast<f32>(i) - d}, {maxX, -d, b * static_cast<f32>(i) - d},
                       lineColor, lineColor, 1.0f, 1.0f, 0.0f, 0.0f);
    lines->UpdateBBox();
    m_GridLines = new CPlugTree;
    m_GridLines->SetVisual(lines.Get(), nullptr, true);
    GridTranslucentShader(m_GridLines, lineColor);

    // One cell's square, shared by the footprints.
    const GmVec3 cellCorners[4] = {{-d, 0.0f, -d}, {-d, 0.0f, d}, {d, 0.0f, -d}, {d, 0.0f, d}};
    // Kept as a member so every footprint marker can share this one visual after Setup returns.
    m_FootprintQuad = GridQuad(cellCorners, GridFootprintColor);

    m_Footprints = new CPlugTree;
    m_Level = new CPlugTree;
    m_Level->AddChild(m_Floor);
    m_Level->AddChild(m_GridLines);
    m_Level->AddChild(m_Footprints);
    // The level gets its own location so LevelUp and LevelDown can move floor, lines and
    // footprints together while the outline stays fixed.
    m_Level->SetUseLocation(true);
    m_Level->SetLocation(GmIso4Identity);
    AddTree(m_Level);

    // The outline of the grid volume.
    CMwNodRef<CPlugVisualIndexedLines> outline(new CPlugVisualIndexedLines);
    GmBox box;
    // Centre and half size span from -d to the maxima: in the example, a centre of (5 - 1)/2 = 2
    // and a half size of (5 + 1)/2 = 3 cover -1 to 5.
    box.m_Center = GmVec3{(maxX - d) * 0.5f, (maxY - d) * 0.5f, (maxZ - d) * 0.5f};
    box.m_HalfSize = GmVec3{(maxX + d) * 0.5f, (maxY + d) * 0.5f, (maxZ + d) * 0.5f};
    const f32 white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    outline->BuildBoxOutline(box, white);
    outline->UpdateBBox();
    m_Outline = new CPlugTree;
    m_Outline->SetVisual(outline.Get(), nullptr, true);
    AddTree(m_Outline);
    if (CPlugTree* tree = GetTree())
        tree->UpdateBBox(true);
}

CSceneToyBlockGrid::SFootprints* CSceneToyBlockGrid::FindEntry(const void* block)
{
    // A linear search on pointer identity; the first entry with that key is returned.
    for (SFootprints& entry : m_Lists)
        if (entry.m_Block == block)
            return &entry;
    return nullptr;
}

const CSceneToyBlockGrid::SFootprints* CSceneToyBlockGrid::FindEntry(const void* block) const
{
    for (const SFootprints& entry : m_Lists)
        if (entry.m_Block == block)
            return &entry;
    return nullptr;
}

void CSceneToyBlockGrid::DeleteMarkers(SFootprints& entry)
{
    // Without a container, the markers are not removed from any tree, but the list is still
    // emptied.
    for (CPlugTree* marker : entry.m_Markers)
        if (m_Footprints)
            m_Footprints->DeleteChild(marker);
    entry.m_Markers.clear();
}

u32 CSceneToyBlockGrid::AddBlockEntry(const void* block)
{
    // A key already present is not added twice. The push_back can reallocate, so any pointer from
    // an earlier FindEntry becomes invalid.
    if (FindEntry(block))
        return 0;
    m_Lists.push_back({block, {}});
    return 1;
}

u32 CSceneToyBlockGrid::RemoveBlockEntry(const void* block)
{
    SFootprints* entry = FindEntry(block);
    if (!entry)
        return 0;
    DeleteMarkers(*entry);
    // Swap and pop: the last entry moves into the freed slot, so entry order is not kept and a
    // pointer to the former last entry becomes invalid.
    if (entry != &m_Lists.back())
        *entry = std::move(m_Lists.back());
    m_Lists.pop_back();
    return 1;
}

u32 CSceneToyBlockGrid::ClearFootprint(const void* block)
{
    SFootprints* entry = FindEntry(block);
    if (!entry)
        return 0;
    DeleteMarkers(*entry);
    return 1;
}

u32 CSceneToyBlockGrid::AddFootprint(const void* block, const GmVec3& cell)
{
    SFootprints* entry = FindEntry(block);
    if (!entry || !m_Footprints)
        return 0;
    // The footprint sits under the cell centre at height -cellSize/2, the floor's height in the
    // level's frame; cell.y is not used.
    const GmVec3 position = {m_CellSize * cell.x, -m_CellSize * 0.5f, m_CellSize * cell.z};
    // Duplicates are checked only among this block's own markers, so two blocks can each put a
    // footprint on the same cell.
    for (const CPlugTree* marker : entry->m_Markers)
        if ((marker->GetLocation().m_Trans - position).GetSquaredLength() < 1e-10f)
            return 0;
    CPlugTree* marker = new CPlugTree;
    marker->SetVisual(m_FootprintQuad.Get(), nullptr, true);
    if (CPlugShader* shader = marker->GetShader(); shader && shader->IsKindOf(CPlugShaderGeneric::ClassId))
    {
        auto* generic = static_cast<CPlugShaderGeneric*>(shader);
        const f32 emissive[3] = {0.0f, 0.0f, 0.0f};
        // For a generic shader, the footprint's look is the diffuse footprint colour, with
        // emissive black.
        generic->SetDiffuse(false, GridFootprintColor);
        generic->SetEmissive(true, emissive, false);
    }
    marker->SetUseLocation(true);
    GmIso4 at = GmIso4Identity;
    at.m_Trans = position;
    marker->SetLocation(at);
    m_Footprints->AddChild(marker);
    entry->m_Markers.push_back(marker);
    return 1;
}

void CSceneToyBlockGrid::LevelUp()
{
    if (!m_Level)
        return;
    GmVec3 t = m_Level->GetLocation().m_Trans;
    // Moves the shown level one cell up; the height is not limited by m_Dims.
    t.y += m_CellSize;
    m_Level->SetLocationTranslation(t);
}

f32 CSceneToyBlockGrid::GetFloorHeight() const
{
    const f32 level = m_Level ? m_Level->GetLocation().m_Trans.y : 0.0f;
    // The floor lies half a cell below the level's origin: a level at y = 4 with a cell size of 2
    // has its floor at 3.
    return level - 0.5f * m_CellSize;
}

void CSceneToyBlockGrid::LevelDown()
{
    if (!m_Level)
        return;
    GmVec3 t = m_Level->GetLocation().m_Trans;
    t.y -= m_CellSize;
    m_Level->SetLocationTranslation(t);
}
