// The menu widget tests' fixture: a game object with small catalogues, a 3D
// scene to put the widgets in, the frame timer stepped by hand, and the
// solids and scripts the widgets use, built in code.
#pragma once

#include "SalvorinGameFixture.h"

#include "control/ControlButton.h"
#include "control/ControlLabel.h"
#include "foundation/nod/MwClassInfo.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "regatta/OrqPlayerInfo.h"
#include "scene/Scene3d.h"
#include "scene/SceneMotionAccess.h"
#include "scene/SceneSector.h"
#include "script/MwCmdBlockMain.h"
#include "system/SystemNodArchive.h"

#include <string>
#include <vector>

// Notes its text in a shared log each time it runs.
class CMenuNoteScript : public CMwCmdBlockMain
{
public:
    CMenuNoteScript(std::vector<std::string>& log, std::string text) : m_Log(log), m_Text(std::move(text)) {}
    void Run() override { m_Log.push_back(m_Text); }

private:
    std::vector<std::string>& m_Log;
    std::string m_Text;
};

// A named tree holding one indexed triangle pair (six indices) over the
// rectangle (x0, y0) .. (x1, y1) at depth 0.
inline CPlugTree* NewQuadTree(const char* name, f32 x0, f32 y0, f32 x1, f32 y1)
{
    auto* visual = new CPlugVisualIndexedTriangles;
    visual->SetVertexCount(4);
    CPlugVertex* v = visual->GetVertices();
    const GmVec3 corners[4] = {{x0, y0, 0.f}, {x1, y0, 0.f}, {x0, y1, 0.f}, {x1, y1, 0.f}};
    for (u32 i = 0; i < 4; ++i)
        v[i] = CPlugVertex{corners[i], {0.f, 0.f, 1.f}, {1.f, 1.f, 1.f, 1.f}};
    for (u16 index : {0, 1, 2, 2, 1, 3})
        visual->GetIndices().Add(index);
    auto* tree = new CPlugTree;
    if (name)
        tree->SetIdName(name);
    tree->SetVisual(visual, nullptr, false);
    tree->UpdateBBox(true);
    return tree;
}

// A solid whose root holds one quad tree.
inline CMwNodRef<CPlugSolid> NewQuadSolid(f32 width, f32 height)
{
    CMwNodRef<CPlugSolid> solid = new CPlugSolid;
    auto* root = new CPlugTree;
    root->AddChild(NewQuadTree("Quad", -width / 2, -height / 2, width / 2, height / 2));
    solid->SetTree(root);
    root->UpdateBBox(true);
    return solid;
}

class OrqMenuWidgetTest : public SalvorinGameFixture
{
protected:
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }

    OrqMenuWidgetTest() : m_Scene(new CScene3d), m_Sector(m_Scene->AddNewSector(0))
    {
        CSceneMotionAccess::Install();
        m_Core->GetTimer().Reset();
    }
    ~OrqMenuWidgetTest() override { CSceneMotionAccess::Uninstall(); }

    void Frame(u32 ms)
    {
        m_Clock.StepMilliseconds(ms);
        m_Core->GetTimer().Step();
    }

    // The game with the records of class set 0's first `count` players as
    // the race's players.
    CSalvorin& GameWithRecords(u32 count)
    {
        CSalvorin& game = Game();
        CPlugSolid::AddSearchFolder(*m_Engine);
        game.m_CurrentPlayerInfos.RemoveAll();
        game.m_CurrentPlayerInfos.SetBucketCount(1);
        for (u32 i = 0; i < count; ++i)
            game.m_CurrentPlayerInfos.AddToBucket(game.GetClassParticipant(0, i), 0);
        return game;
    }

    void SaveSolid(const std::string& name, CPlugSolid* solid)
    {
        ASSERT_TRUE(
            SaveNodToFile(m_Engine.Path("Media\\Solid\\" + name).c_str(), solid, nullptr, 8, 0, false));
    }

    CMwNodRef<CScene3d> m_Scene;
    CSceneSector* m_Sector;
};
