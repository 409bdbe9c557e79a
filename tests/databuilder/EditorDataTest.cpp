// The block level editor's data on a copy of the built data folder: the
// game file holds the editor rule, the road pieces are crystal roads with an
// entry and an exit link, the manipulator and the built-in link marker load,
// two road pieces placed one after the other weld at their links, and the
// block browser's selector finds its texture by name.
#include "regatta/SalvorinGameFixture.h"

#include "SalvorinPaths.h"
#include "game/modes/GameEditor.h"
#include "game/modes/GameEditorFiles.h"
#include "game/modes/GameEditorGrid.h"
#include "game/modes/GameEditorStart.h"
#include "modeling/CrystalLink.h"
#include "modeling/CrystalMesh.h"
#include "modeling/Modeling.h"
#include "plug/generator/PlugCrystal.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisual3D.h"
#include "scene/Scene3d.h"
#include "scene/SceneMobil.h"
#include "scene/toys/SceneToyControlPannel.h"
#include "system/SystemFid.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace
{
const char* const EditorRoadFiles[] = {"Game Editor\\Media\\Solid\\RoadBase.Solid.knv",
                                       "Game Editor\\Media\\Solid\\RoadLong.Solid.knv"};

CCrystalMesh* EditorDataMesh(const CPlugSolid* solid)
{
    CPlugTree* tree = solid ? solid->GetTree() : nullptr;
    if (!tree || !tree->IsCrystalGenerated())
        return nullptr;
    return static_cast<CPlugCrystal*>(tree->GetGenerator())->GetMesh();
}

class EditorDataTest : public SalvorinGameFixture
{
protected:
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }
    void SetUp() override
    {
        ModelingStartup();
        std::filesystem::copy(SALVORIN_BUILT_DATA, m_Root.Native(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }
    void TearDown() override { m_Loaded.clear(); }

    std::vector<CMwNodRef<CMwNod>> m_Loaded;
};

TEST_F(EditorDataTest, TheEditorsFilesLoad)
{
    CMwNod* game = nullptr;
    ASSERT_TRUE(
        LoadNodFromFile(GameEditorFile, game, m_Engine.GameData(), CSystemNodArchive::LoadFlags_Load, 1));
    const CMwNodRef<CMwNod> held(game);
    EXPECT_TRUE(game->IsKindOf(CGameEditor::ClassId));

    for (const char* name : EditorRoadFiles)
    {
        const CMwNodRef<CPlugSolid> road = LoadGameEditorSolid(name);
        ASSERT_TRUE(road) << name;
        const CCrystalMesh* mesh = EditorDataMesh(road.Get());
        ASSERT_NE(mesh, nullptr) << name;
        ASSERT_EQ(mesh->m_Links.GetCount(), 2u) << name;
        EXPECT_EQ(mesh->m_Links[0]->m_Vertices.GetCount(), 2u);
        EXPECT_EQ(mesh->m_Links[1]->m_Vertices.GetCount(), 2u);
    }
    const CMwNodRef<CPlugSolid> manipulator =
        LoadGameEditorSolid("Velmorath Common\\Media\\Solid\\Manipulator.Solid.knv");
    ASSERT_TRUE(manipulator);
    EXPECT_GT(manipulator->GetTree()->GetChildCount(), 0u);

    CMwNod* marker = nullptr;
    ASSERT_TRUE(LoadSystemNod(CSystemNodArchive::SystemFidBase | 20, marker));
    m_Loaded.emplace_back(marker);
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(marker->IsKindOf(CPlugSolid::ClassId));
}

// With the game's search folders, as the program sets them at its start.
TEST_F(EditorDataTest, TheBrowsersSelectorShowsItsOwnTexture)
{
    CSalvorin::SetupSearchFolders();
    const CMwNodRef<CSceneToyControlPannel> panel(new CSceneToyControlPannel);
    panel->Build(CSceneToyControlPannel::Option_Selector, nullptr, nullptr);
    ASSERT_NE(panel->GetSelector(), nullptr);
    CPlugShader* shader = panel->GetSelector()->GetShader();
    ASSERT_TRUE(shader && shader->IsKindOf(CPlugShaderMaterial::ClassId));
    const CPlugBitmapAddress* map =
        static_cast<CPlugShaderMaterial*>(shader)->GetMap(CPlugShaderMaterial::Map_Diffuse);
    ASSERT_TRUE(map && map->GetBitmap());
    CSystemFid* fid = map->GetBitmap()->GetFid();
    ASSERT_TRUE(fid && fid->GetFileNamePtr());
    EXPECT_STREQ(fid->GetFileNamePtr()->GetText(), "BrowserSelector.Texture.knv");
}

TEST_F(EditorDataTest, TwoRoadPiecesJoinAtTheirLinks)
{
    const CMwNodRef<CPlugSolid> base = LoadGameEditorSolid(EditorRoadFiles[0]);
    const CMwNodRef<CPlugSolid> longer = LoadGameEditorSolid(EditorRoadFiles[1]);
    ASSERT_TRUE(base && longer);
    const CMwNodRef<CScene3d> scene(new CScene3d);
    scene->AddNewSector(0);
    {
        CGameEditorGrid grid;
        grid.Init({16.0f, 16.0f, 16.0f}, scene.Get());
        CMwNodRef<CGameEditorBlock> block(new CGameEditorBlock);
        block->SetSolid(base.Get());
        ASSERT_EQ(grid.AddCurrentBlock(block.Get(), {4.0f, 0.0f, 2.0f}), 1u);
        ASSERT_EQ(grid.PlaceBlock(block.Get(), block->GetAnchor()), 1u);
        // The marker of the exit stands at the end of the piece.
        ASSERT_NE(grid.GetNextMarker(), nullptr);
        EXPECT_EQ(grid.GetNextMarker()->GetLocation()->m_Trans, (GmVec3{128.0f, -15.5f, 80.0f}));
        ASSERT_EQ(grid.RemoveCurrentBlock(block.Get()), 1u);

        block = new CGameEditorBlock;
        block->SetSolid(longer.Get());
        ASSERT_EQ(grid.AddCurrentBlock(block.Get(), {4.0f, 0.0f, 3.0f}), 1u);
        ASSERT_EQ(grid.PlaceBlock(block.Get(), block->GetAnchor()), 1u);
        CCrystalLink* exit = EditorDataMesh(base.Get())->m_Links[1];
        CCrystalLink* entry = EditorDataMesh(longer.Get())->m_Links[0];
        EXPECT_EQ(exit->m_Partner, entry);
        EXPECT_EQ(entry->m_Partner, exit);
        EXPECT_EQ(grid.GetNextMarker()->GetLocation()->m_Trans, (GmVec3{128.0f, -15.5f, 144.0f}));
    }
}

// The triangles a placed road piece draws, in the grid's space: every visual
// of the piece's tree (generated children included), moved by the tree
// locations and the mobil's.
void CollectEditorRoadTriangles(const CPlugTree* tree, const GmIso4& parent, std::vector<GmVec3>& corners)
{
    GmIso4 here = parent;
    if (tree->HasFlag(CPlugTree::Flag_UseLocation))
        here.SetProduct(tree->GetLocation(), parent);
    if (CPlugVisual* visual = tree->GetVisual(); visual && visual->IsKindOf(CPlugVisual3D::ClassId))
    {
        auto* visual3d = static_cast<CPlugVisual3D*>(visual);
        u16* shared = nullptr;
        std::vector<u16> indices(visual3d->GetIndexCount(&shared));
        if (!indices.empty())
            visual3d->CopyIndices(indices.data());
        for (u16 index : indices)
        {
            GmVec3 p;
            p.SetTransformed(visual3d->GetVertices()[index].m_Position, here);
            corners.push_back(p);
        }
    }
    for (u32 i = 0; i < tree->GetChildCount(); ++i)
        CollectEditorRoadTriangles(tree->GetChild(i), here, corners);
}

// The editor's camera looks down on the grid: a placed piece must face up
// (counter-clockwise seen from above, as the renderer's front faces) and lie
// above the grid's floor (y = -16), not in its plane.
TEST_F(EditorDataTest, PlacedRoadPiecesFaceUpAboveTheFloor)
{
    for (const char* name : EditorRoadFiles)
    {
        const CMwNodRef<CPlugSolid> road = LoadGameEditorSolid(name);
        ASSERT_TRUE(road) << name;
        const CMwNodRef<CScene3d> scene(new CScene3d);
        scene->AddNewSector(0);
        CGameEditorGrid grid;
        grid.Init({16.0f, 16.0f, 16.0f}, scene.Get());
        CMwNodRef<CGameEditorBlock> block(new CGameEditorBlock);
        block->SetSolid(road.Get());
        ASSERT_EQ(grid.AddCurrentBlock(block.Get(), {4.0f, 0.0f, 2.0f}), 1u);
        ASSERT_EQ(grid.PlaceBlock(block.Get(), block->GetAnchor()), 1u);
        CSceneMobil* mobil = CGameEditorGrid::GetBlockMobil(grid.GetPlaced(0));
        ASSERT_NE(mobil, nullptr) << name;
        ASSERT_NE(mobil->GetSector(), nullptr) << name;

        std::vector<GmVec3> corners;
        CollectEditorRoadTriangles(mobil->GetTree(), *mobil->GetLocation(), corners);
        ASSERT_GE(corners.size(), 6u) << name;
        for (size_t i = 0; i + 2 < corners.size(); i += 3)
        {
            const GmVec3 a = corners[i], b = corners[i + 1], c = corners[i + 2];
            const GmVec3 e1 = b - a, e2 = c - a;
            const f32 up = e1.z * e2.x - e1.x * e2.z; // y of e1 x e2
            EXPECT_GT(up, 0.0f) << name << ", triangle " << i / 3;
            for (const GmVec3& p : {a, b, c})
                EXPECT_GT(p.y, -16.0f + 0.1f) << name << ", triangle " << i / 3;
        }
    }
}
} // namespace
