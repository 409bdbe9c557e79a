// The block level editor's files:
// - "Modes\Editor.Game.Knv": the editor rule alone (no members, no chunks),
//   started by "/editor";
// - "Game Editor\Media\Solid\RoadBase.Solid.knv" and "RoadLong.Solid.knv":
//   road pieces, flat orange crystal roads (unlit) one cell high just
//   above the floor of their cells, facing up, each with its entry (link 0, across its start
//   at low z) and its exit (link 1, across its end), so that a piece placed
//   after another welds to it;
// - "Velmorath Common\Media\Solid\Manipulator.Solid.knv": the cursor's
//   manipulator, three small bars along the axes;
// - "Media\Texture\BrowserSelector.Texture.knv": the frame the block
//   browser draws over its selected cell (found by name in the media
//   folder; its alpha is the selector's opacity).
#include "DataBitmaps.h"
#include "DataProducts.h"

#include "game/modes/GameEditor.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalLink.h"
#include "modeling/CrystalMesh.h"
#include "modeling/CrystalVertex.h"
#include "plug/generator/PlugCrystal.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualBox.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace
{
struct SEditorRoad
{
    const char* m_Path;
    f32 m_HalfWidth; // across x
    f32 m_Length;    // along z, from the cell's low side
    u32 m_Rows;      // quads along z
};

const SEditorRoad s_EditorRoads[] = {
    {"Game Editor\\Media\\Solid\\RoadBase.Solid.knv", 16.0f, 32.0f, 2},
    {"Game Editor\\Media\\Solid\\RoadLong.Solid.knv", 16.0f, 64.0f, 4},
};

// The road's height: just above the cell floor (y = -16), where the grid's
// floor is drawn, so that the two never share a depth.
constexpr f32 EditorRoadHeight = -15.5f;

constexpr f32 EditorRoadColor[4] = {0.95f, 0.65f, 0.15f, 1.0f};

// A strip of quads just above the cell floor from z = -16 on: two vertices a
// row; link 0 over the first row, link 1 over the last. Each quad's corners
// run right, left, next right, next left, so that its faces look up (the
// side the editor's camera sees).
CMwNod* MakeEditorRoad(CDataBuildContext&, const SDataProduct& product)
{
    const SEditorRoad& road = s_EditorRoads[product.m_Arg];
    CCrystalMesh* mesh = new CCrystalMesh;
    std::vector<CCrystalVertex*> rows;
    for (u32 r = 0; r <= road.m_Rows; ++r)
    {
        const f32 z = -16.0f + road.m_Length * static_cast<f32>(r) / static_cast<f32>(road.m_Rows);
        rows.push_back(mesh->AddVertex({-road.m_HalfWidth, EditorRoadHeight, z}));
        rows.push_back(mesh->AddVertex({road.m_HalfWidth, EditorRoadHeight, z}));
    }
    // Unlit (the editor's scene has no light): the road's colour as it is.
    const CMwNodRef<CPlugShaderApply> material(new CPlugShaderApply);
    material->SetColors(EditorRoadColor, false, false);
    material->SetUseAmbientDiffuse(false, false);
    for (u32 r = 0; r < road.m_Rows; ++r)
        mesh->AddQuad(rows[2 * r + 1], rows[2 * r], rows[2 * r + 3], rows[2 * r + 2])->m_Material =
            material.Get();
    mesh->m_ChangedFlags = CCrystalMesh::ChangedGeometry;
    CCrystalVertex* entry[2] = {rows[0], rows[1]};
    CCrystalVertex* exit[2] = {rows[2 * road.m_Rows], rows[2 * road.m_Rows + 1]};
    mesh->AddLink(-1)->SetLinkVertices(entry, 2);
    mesh->AddLink(-1)->SetLinkVertices(exit, 2);
    CMwNodRef<CPlugCrystal> crystal(new CPlugCrystal);
    crystal->SetMesh(mesh);
    CPlugTree* root = new CPlugTree;
    root->SetGenerator(crystal.Get(), true);
    CPlugSolid* solid = new CPlugSolid;
    solid->SetTree(root);
    return solid;
}

// Three bars along x, y and z from the origin.
CMwNod* MakeEditorManipulator(CDataBuildContext&, const SDataProduct&)
{
    CPlugTree* root = new CPlugTree;
    const f32 colors[3][4] = {{1.0f, 0.2f, 0.2f, 1.0f}, {0.2f, 1.0f, 0.2f, 1.0f}, {0.2f, 0.2f, 1.0f, 1.0f}};
    for (u32 axis = 0; axis < 3; ++axis)
    {
        CMwNodRef<CPlugVisualBox> bar(new CPlugVisualBox);
        GmVec3 half = {1.0f, 1.0f, 1.0f};
        half.SetComponent(axis, 6.0f);
        bar->FillBox(half.x, half.y, half.z, colors[axis]);
        GmBox box;
        box.m_HalfSize = half;
        box.m_Center = {0.0f, 0.0f, 0.0f};
        box.m_Center.SetComponent(axis, 6.0f);
        bar->SetFromBBox(box);
        bar->UpdateBBox();
        root->AddVisualChild(bar.Get());
    }
    CPlugSolid* solid = new CPlugSolid;
    solid->SetTree(root);
    return solid;
}

constexpr u32 SelectorSize = CGameEditor::BrowserSelectorTexels;
// Texels of the opaque frame; it fades inwards over as much again. The
// browser keeps its pieces inside the whole frame.
constexpr f32 SelectorBorder = 0.5f * static_cast<f32>(CGameEditor::BrowserSelectorFrameTexels);

// A white frame: opaque along the border, fading inwards over as much
// again, with a faint veil over the rest of the cell.
CMwNod* MakeBrowserSelector(CDataBuildContext&, const SDataProduct&)
{
    std::vector<u8> texels(SelectorSize * SelectorSize * 4);
    for (u32 y = 0; y < SelectorSize; ++y)
        for (u32 x = 0; x < SelectorSize; ++x)
        {
            const f32 fx = static_cast<f32>(std::min(x, SelectorSize - 1 - x)) + 0.5f;
            const f32 fy = static_cast<f32>(std::min(y, SelectorSize - 1 - y)) + 0.5f;
            const f32 inside = std::min(fx, fy); // distance from the nearest edge
            const f32 fade = std::clamp((2.f * SelectorBorder - inside) / SelectorBorder, 0.f, 1.f);
            const f32 alpha = std::max(0.12f, fade);
            u8* t = &texels[(static_cast<size_t>(y) * SelectorSize + x) * 4];
            t[0] = t[1] = t[2] = 255;
            t[3] = static_cast<u8>(std::lround(alpha * 255.f));
        }
    return NewPixelsBitmap(SelectorSize, SelectorSize, texels, true);
}

CMwNod* MakeEditorGame(CDataBuildContext&, const SDataProduct&)
{
    return new CGameEditor;
}
} // namespace

void AddDataProductsEditor(CDataProductList& list)
{
    AddGameDataProduct(list, EDataSave::Knv, "Modes\\Editor.Game.Knv", CGameEditor::ClassId, &MakeEditorGame);
    for (u32 i = 0; i < std::size(s_EditorRoads); ++i)
    {
        AddGameDataProduct(list, EDataSave::KnvWithGenerators, s_EditorRoads[i].m_Path, CPlugSolid::ClassId,
                           &MakeEditorRoad);
        list.back().m_Arg = i;
    }
    AddGameDataProduct(list, EDataSave::Knv, "Velmorath Common\\Media\\Solid\\Manipulator.Solid.knv",
                       CPlugSolid::ClassId, &MakeEditorManipulator);
    AddGameDataProduct(list, EDataSave::Knv, "Media\\Texture\\BrowserSelector.Texture.knv",
                       CPlugBitmap::ClassId, &MakeBrowserSelector);
}
