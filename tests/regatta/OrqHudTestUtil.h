// The race HUD panels' tests: a race player with a boat and an initialised UI
// player over a game object on the manual clock, and the panel solids, fonts
// and button shaders written where the panels load them by name.
#pragma once

#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "regatta/OrqUIPlayer.h"

#include "OrqRaceControlFixture.h"
#include "OrqUITestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A named rectangle (x0, y0) to (x1, y1) in the z = 0 plane.
struct SHudRect
{
    const char* m_Name;
    f32 m_X0, m_Y0, m_X1, m_Y1;
};

// A named rectangle (x0, y0) to (x1, y1) in the z = 0 plane, drawn in one
// colour (r, g, b, 0..1).
struct SHudQuad
{
    const char* m_Name;
    f32 m_X0, m_Y0, m_X1, m_Y1;
    f32 m_Rgb[3];
};

// The rectangle as two triangles, each listed in both windings so that no
// culling hides it, under a shader that gives its colour as emitted light
// (ambient and diffuse off, as the HUD colours its elements).
inline CPlugTree* NewHudQuadTree(const SHudQuad& q)
{
    CPlugVertex* v = new CPlugVertex[4];
    const GmVec3 corners[4] = {
        {q.m_X0, q.m_Y0, 0}, {q.m_X1, q.m_Y0, 0}, {q.m_X1, q.m_Y1, 0}, {q.m_X0, q.m_Y1, 0}};
    for (u32 i = 0; i < 4; ++i)
        v[i] = CPlugVertex{corners[i], {0.f, 0.f, -1.f}, {1.f, 1.f, 1.f, 1.f}};
    auto* visual = new CPlugVisualIndexedTriangles;
    visual->SetGeometry(4, v, 12, new u16[12]{0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2});
    auto* shader = new CPlugShaderApply;
    shader->SetUseAmbientDiffuse(false, false);
    shader->SetEmissive(true, q.m_Rgb, false);
    CPlugTree* tree = new CPlugTree;
    tree->SetIdName(q.m_Name);
    tree->SetVisual(visual, shader, false);
    return tree;
}

class COrqHudTest : public COrqRaceControlFixture
{
protected:
    static constexpr const char* ShaderFolder = "Media\\Shader\\";

    // The game clock follows the frames whatever their length (no catch-up
    // of the timed buffers cutting a long frame short).
    COrqHudTest()
    {
        m_Core->StopTime();
        m_Core->GetClock().SetSpeed(1.0f);
    }

    // Writes the fonts and the four button shaders, then restarts the data
    // engine with the search folders of solids, fonts and shaders.
    void WriteCommonFiles()
    {
        CMwNodRef<CPlugFontBitmap> font = NewUIFont();
        for (const char* name : {"Vevudod.Font.knv", "Dredwerkz.Font.Knv", "Arial.Font.Knv"})
            EXPECT_TRUE(SaveNodToFile(m_Engine.Path(std::string("Media\\Font\\") + name).c_str(), font.Get(),
                                      nullptr, 8, 0, false));
        for (const char* name : {"ButtonFocus.ShaderMaterial.Knv", "ButtonSelected.ShaderMaterial.Knv",
                                 "Button.ShaderMaterial.Knv", "ButtonSelectedFocus.ShaderMaterial.Knv"})
        {
            CMwNodRef<CPlugShaderMaterial> shader = new CPlugShaderMaterial;
            EXPECT_TRUE(SaveNodToFile(m_Engine.Path(std::string(ShaderFolder) + name).c_str(), shader.Get(),
                                      nullptr, 8, 0, false));
        }
    }

    // A solid whose root holds one rectangle sub-tree per entry.
    void WriteSolid(const char* file, const std::vector<SHudRect>& rects)
    {
        CMwNodRef<CPlugSolid> solid(new CPlugSolid);
        CPlugTree* root = new CPlugTree;
        for (const SHudRect& r : rects)
            root->AddChild(
                NewSailTree(r.m_Name, {{r.m_X0, r.m_Y0, 0}, {r.m_X1, r.m_Y1, 0}, {r.m_X1, r.m_Y0, 0}}));
        solid->SetTree(root);
        EXPECT_TRUE(SaveNodToFile(m_Engine.Path(std::string("Media\\Solid\\") + file).c_str(), solid.Get(),
                                  nullptr, 8, 0, false));
    }

    // A solid whose root holds one coloured rectangle sub-tree per entry.
    void WriteColouredSolid(const char* file, const std::vector<SHudQuad>& quads)
    {
        CMwNodRef<CPlugSolid> solid(new CPlugSolid);
        CPlugTree* root = new CPlugTree;
        for (const SHudQuad& q : quads)
            root->AddChild(NewHudQuadTree(q));
        solid->SetTree(root);
        EXPECT_TRUE(SaveNodToFile(m_Engine.Path(std::string("Media\\Solid\\") + file).c_str(), solid.Get(),
                                  nullptr, 8, 0, false));
    }

    void RestartData()
    {
        m_Engine.Restart();
        CPlugSolid::AddSearchFolder(*m_Engine);
        m_Engine->AddSearchFolder(CPlugFont::ClassId, "Media\\Font\\");
        m_Engine->AddSearchFolder(CPlugShaderMaterial::ClassId, ShaderFolder);
    }

    // A race player of the game with a boat and a UI player initialised over
    // the game (the HUD reaches the game through its player).
    COrqUIPlayer* NewHud()
    {
        CSalvorin& game = Game();
        m_Boat = NewBoat();
        m_UI = new COrqUIPlayer;
        m_Player = NewPlayer(m_Boat, nullptr, false);
        m_Player->SetGame(&game);
        m_Player->SetUI(m_UI.Get());
        m_UI->Init(nullptr, GmVec3{0.f, 0.f, 0.f});
        return m_UI.Get();
    }

    CSceneToyBoat* m_Boat = nullptr;
    COrqPlayer* m_Player = nullptr; // kept by the fixture's player list
    CMwNodRef<COrqUIPlayer> m_UI;
};
