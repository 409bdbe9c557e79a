// Helpers of the block editor's tests: solids of a given box, crystal road
// pieces with an entry link 0 and an exit link 1, and a scene fixture.
#pragma once

#include "../../scene/SceneTestUtil.h"
#include "../../system/KnvTestUtil.h"
#include "../../system/SystemTestUtil.h"
#include "game/modes/GameEditorBlock.h"
#include "game/modes/GameEditorGrid.h"
#include "game/modes/SceneToyBlockCursor.h"
#include "game/modes/SceneToyBlockGrid.h"
#include "geometry/GmBox.h"
#include "modeling/CrystalLink.h"
#include "modeling/CrystalMesh.h"
#include "modeling/CrystalVertex.h"
#include "modeling/Modeling.h"
#include "plug/generator/PlugCrystal.h"
#include "plug/shader/PlugShader.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualBox.h"
#include "system/SystemNodArchive.h"

// A solid whose tree's box spans lo .. hi.
inline CMwNodRef<CPlugSolid> NewEditorBoxSolid(const GmVec3& lo, const GmVec3& hi)
{
    CMwNodRef<CPlugSolid> solid(new CPlugSolid);
    solid->SetTree(new CPlugTree);
    GmBox box;
    box.m_Center = (lo + hi) * 0.5f;
    box.m_HalfSize = (hi - lo) * 0.5f;
    solid->GetTree()->SetBBox(box);
    return solid;
}

// A solid whose tree holds a box visual spanning lo .. hi (its box kept
// through a file).
inline CMwNodRef<CPlugSolid> NewEditorVisualBoxSolid(const GmVec3& lo, const GmVec3& hi)
{
    CMwNodRef<CPlugVisualBox> visual(new CPlugVisualBox);
    GmBox box;
    box.m_Center = (lo + hi) * 0.5f;
    box.m_HalfSize = (hi - lo) * 0.5f;
    const f32 white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    visual->FillBox(box.m_HalfSize.x, box.m_HalfSize.y, box.m_HalfSize.z, white);
    visual->SetFromBBox(box);
    visual->UpdateBBox();
    CPlugTree* root = new CPlugTree;
    root->AddVisualChild(visual.Get());
    CMwNodRef<CPlugSolid> solid(new CPlugSolid);
    solid->SetTree(root);
    return solid;
}

// A flat road quad at height -16 from x = -16 to 16 and from z = z0 to z1:
// link 0 over its two vertices at z0 (the entry), link 1 over the two at z1
// (the exit), generated into the solid's tree.
inline CMwNodRef<CPlugSolid> NewEditorRoadSolid(f32 z0, f32 z1)
{
    CCrystalMesh* mesh = new CCrystalMesh;
    CCrystalVertex* a = mesh->AddVertex({-16.0f, -16.0f, z0});
    CCrystalVertex* b = mesh->AddVertex({16.0f, -16.0f, z0});
    CCrystalVertex* c = mesh->AddVertex({-16.0f, -16.0f, z1});
    CCrystalVertex* d = mesh->AddVertex({16.0f, -16.0f, z1});
    mesh->AddQuad(a, b, c, d);
    mesh->m_ChangedFlags = CCrystalMesh::ChangedGeometry;
    CCrystalVertex* entry[2] = {a, b};
    CCrystalVertex* exit[2] = {c, d};
    mesh->AddLink(-1)->SetLinkVertices(entry, 2);
    mesh->AddLink(-1)->SetLinkVertices(exit, 2);
    CMwNodRef<CPlugCrystal> crystal(new CPlugCrystal);
    crystal->SetMesh(mesh);
    CPlugTree* root = new CPlugTree;
    root->SetGenerator(crystal.Get(), true);
    CMwNodRef<CPlugSolid> solid(new CPlugSolid);
    solid->SetTree(root);
    return solid;
}

// The crystal mesh of a solid's tree, or null.
inline CCrystalMesh* EditorTestMeshOf(const CPlugSolid* solid)
{
    CPlugTree* tree = solid ? solid->GetTree() : nullptr;
    if (!tree || !tree->IsCrystalGenerated())
        return nullptr;
    return static_cast<CPlugCrystal*>(tree->GetGenerator())->GetMesh();
}

class CGameEditorSceneFixture : public CSceneFixture
{
protected:
    CGameEditorSceneFixture() { ModelingStartup(); }
};

// The manipulator solid written where the cursor looks for it: one box
// visual with a shader of bias 3.
inline void WriteEditorManipulator(CKnvTestEngine& files)
{
    CMwNodRef<CPlugSolid> solid(new CPlugSolid);
    CPlugTree* root = new CPlugTree;
    CMwNodRef<CPlugVisualBox> box(new CPlugVisualBox);
    const f32 white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    box->SetHalfSize({4.0f, 4.0f, 4.0f}, white);
    CPlugTree* child = root->AddVisualChild(box.Get());
    child->GetShader()->SetBiasZ(3);
    solid->SetTree(root);
    ASSERT_TRUE(SaveNodToFile(files.Path(CSceneToyBlockCursor::ManipulatorFile).c_str(), solid.Get(), nullptr,
                              CSystemNodArchive::Option_Compressed, 0, false));
}

// A scene on the manual clock over a temporary data folder.
class CGameEditorFilesFixture : public CGameEditorSceneFixture
{
protected:
    CGameEditorFilesFixture() : m_Files(m_Root) {}

    CSystemTempFolder m_Root;
    CKnvTestEngine m_Files;
};
