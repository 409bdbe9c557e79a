// The race's own data on a fresh copy of the built data: the in-race
// panels' solids with every sub-tree their panels bind by name, a flag badge
// for every built-in flag code, rain in the wet weathers and the sprite
// shader with both of its vertex programs.
#include "BuiltData.h"
#include "DataProducts.h"
#include "HudLayout.h"
#include "regatta/SalvorinGameFixture.h"

#include "SalvorinPaths.h"
#include "foundation/LogCapture.h"
#include "geometry/GmBox.h"
#include "plug/base/PlugFile.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/shader/PlugShaderPass.h"
#include "plug/shader/PlugShaderSprite.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFileVsh.h"
#include "plug/tree/PlugTree.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqUIPlayer.h"
#include "scene/Scene3d.h"
#include "scene/toys/SceneMobilSnow.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The names a panel binds, with "%u" rows or icons expanded.
std::vector<std::string> Expand(const char* pattern, u32 count)
{
    // Each index from 0 to count-1 is formatted into the pattern, so Expand("Boat0%u", 3) gives
    // Boat00, Boat01 and Boat02; a count of 0 gives no names, and a name longer than 31 characters
    // is cut short by snprintf.
    std::vector<std::string> names;
    for (u32 i = 0; i < count; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, pattern, i);
        names.push_back(name);
    }
    return names;
}

// One panel's solid, looked up by name, and every sub-tree name the panel must find in it.
struct SPanelNames
{
    const char* m_Solid;
    std::vector<std::string> m_Names;
};

// Builds the list in two steps: the fixed names inline, then the numbered rows appended to panels
// picked by their index.
std::vector<SPanelNames> BoundNames()
{
    // Positions matter: the code below appends to index 3 (rules), 5 (penalty), 6 (results) and 7
    // (radar), so reordering these entries would put rows in the wrong solids. Penalty and results
    // start empty.
    std::vector<SPanelNames> panels = {
        {COrqUIPlayer::MainSolid,
         {"chronoStart",
          "chronoReset",
          "chrono",
          "timer",
          "heel",
          "heading",
          "bspd",
          "tgspd",
          "pospd",
          "twspd",
          "twagl",
          "barreIndicatorCurrent",
          "barreIndicatorGoal",
          "barreReset",
          "barreLeft",
          "barreRight",
          "barre",
          "voileIndicatorCurrent",
          "voileIndicatorGoal",
          "border",
          "choquer",
          "voile",
          "voileButton1",
          "voileButton2",
          "voileButton3",
          "voileButton4",
          "status"}},
        {COrqUIPlayer::HeelSolid, {"dockGite", "flecheGite"}},
        {COrqUIPlayer::EfficiencySolid, {"dockEfficacite", "flecheEfficacite"}},
        {COrqUIPlayer::RulesSolid, {"dockIsaf", "upIsaf", "downIsaf", "sideIsaf", "polySurface34"}},
        {COrqUIPlayer::ChatSolid, {"dockChat", "chatHistory", "chatLine", "upChat", "downChat"}},
        {COrqUIPlayer::PenaltySolid, Expand("Penal%u", 0)},
        {COrqUIPlayer::ResultsSolid, {}},
        {COrqUIPlayer::RadarSolid, {"dockRadar", "radar"}},
        {COrqUIPlayer::CompassSolid,
         {"dockCompas", "compas", "realWind", "relativeWind", "stream", "aws", "awa", "stspd", "stdir"}},
    };
    // Appends every name of more to the end of to, keeping their order.
    auto add = [](std::vector<std::string>& to, const std::vector<std::string>& more)
    { to.insert(to.end(), more.begin(), more.end()); };
    // The reference stays valid because no entry is added to panels after this point.
    std::vector<std::string>& rules = panels[3].m_Names;
    // Each pattern is expanded for 0..6, so "Penalty%u4" gives Penalty04 up to Penalty64, the
    // fifth column that the loop below leaves out.
    for (const char* row : {"NPriority0%u", "NLimit0%u", "name0%u", "flag0%u", "Near0%u", "Penalty%u4"})
        add(rules, Expand(row, 7));
    // Adds the other four columns: Penalty00..Penalty03 up to Penalty60..Penalty63, 28 names in
    // all.
    for (u32 i = 0; i < 7; ++i)
        for (u32 j = 0; j < 4; ++j)
            rules.push_back("Penalty" + std::to_string(i) + std::to_string(j));
    // The penalty rows are numbered from 1, Penal1 to Penal10, unlike the zero-based rows
    // elsewhere.
    for (u32 k = 1; k <= 10; ++k)
        panels[5].m_Names.push_back("Penal" + std::to_string(k));
    // Eight result rows of four names each, position00..position07 and so on: 32 names.
    for (const char* row : {"position0%u", "AName0%u", "time0%u", "Aflag0%u"})
        add(panels[6].m_Names, Expand(row, 8));
    // The radar binds eight boats, eight buoys (Bouee00..Bouee07) and buttons
    // radarButton1..radarButton5.
    add(panels[7].m_Names, Expand("Boat0%u", 8));
    add(panels[7].m_Names, Expand("Bouee0%u", 8));
    for (u32 k = 1; k <= 5; ++k)
        panels[7].m_Names.push_back("radarButton" + std::to_string(k));
    return panels;
}
} // namespace

class RaceDataTest : public SalvorinGameFixture
{
protected:
    // Runs once before the suite, so every class id used by Load is registered before any test
    // loads data.
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }
    void SetUp() override
    {
        // Each test gets its own copy of the built data, and overwrite_existing replaces files
        // already in the folder.
        fs::copy(SALVORIN_BUILT_DATA, m_Root.Native(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        CPlugFile::InstallFileClassHook();
        // Site 0 is set before SetupSiteFolders so that the folders are set up for that site.
        m_Desc->m_Site = 0;
        Game().SetupSiteFolders();
    }
    // Drops the held references after each test, so nothing loaded stays alive into the next test.
    void TearDown() override { m_Loaded.clear(); }

    // Returns null when loading fails, when it yields no object, or when the object is not of kind
    // T. An object of the wrong kind is still held in m_Loaded.
    template <class T>
    T* Load(const std::string& name)
    {
        CMwNod* nod = nullptr;
        if (!LoadNodByName(name.c_str(), nod, T::ClassId) || nod == nullptr)
            return nullptr;
        m_Loaded.emplace_back(nod);
        return nod->IsKindOf(T::ClassId) ? static_cast<T*>(nod) : nullptr;
    }

    // Keeps every loaded object referenced until TearDown, so raw pointers returned by Load stay
    // usable for the whole test.
    std::vector<CMwNodRef<CMwNod>> m_Loaded;
};

// Every sub-tree a panel binds by name is in its solid, inside the HUD
// field, and coloured as the HUD colours its elements: emitted, without
// ambient or diffuse light. The lighting scene and the button shaders load.
TEST_F(RaceDataTest, PanelSolidsHoldEveryBoundSubTreeInsideTheField)
{
    for (const SPanelNames& panel : BoundNames())
    {
        // Names the solid in every failure raised inside this panel's loop.
        SCOPED_TRACE(panel.m_Solid);
        CPlugSolid* solid = Load<CPlugSolid>(panel.m_Solid);
        ASSERT_NE(solid, nullptr);
        CPlugTree* root = solid->GetTree();
        ASSERT_NE(root, nullptr);
        // Bounding boxes are brought up to date once per solid, before any sub-tree's box is read
        // below.
        root->UpdateBBox(true);
        for (const std::string& name : panel.m_Names)
        {
            CPlugTree* tree = root->FindById(MwId::CreateFromName(name.c_str()));
            ASSERT_NE(tree, nullptr) << name;
            ASSERT_NE(tree->GetShader(), nullptr) << name;
            // Checked before the static_cast below, which would be invalid on any other shader
            // class.
            ASSERT_TRUE(tree->GetShader()->IsKindOf(CPlugShaderGeneric::ClassId)) << name;
            const auto* shader = static_cast<const CPlugShaderGeneric*>(tree->GetShader());
            EXPECT_FALSE(shader->HasGenericFlag(CPlugShaderGeneric::Flag_UseAmbient)) << name;
            EXPECT_FALSE(shader->HasGenericFlag(CPlugShaderGeneric::Flag_UseDiffuse)) << name;
            EXPECT_TRUE(shader->HasGenericFlag(CPlugShaderGeneric::Flag_UseEmissive)) << name;
            // The sub-tree's local box is carried into global coordinates, so the bounds test
            // covers where it is actually drawn.
            GmIso4 global;
            tree->GetGlobalLocation(global, false);
            GmBox box;
            box.SetTransformed(tree->GetBBox(), global);
            // The field is 11 by 8.25 units (±5.5 by ±4.125), a 4:3 shape, with a 1e-4 tolerance
            // for rounding in the transform.
            EXPECT_LE(box.GetMax().x, 5.5f + 1e-4f) << name;
            EXPECT_GE(box.GetMin().x, -5.5f - 1e-4f) << name;
            EXPECT_LE(box.GetMax().y, 4.125f + 1e-4f) << name;
            EXPECT_GE(box.GetMin().y, -4.125f - 1e-4f) << name;
        }
    }
    // Load gives null here because the named solid cannot be loaded from the data.
    EXPECT_EQ(Load<CPlugSolid>(COrqUIPlayer::BoatInfoSolid), nullptr) << "a race never creates that panel";
    EXPECT_NE(Load<CScene3d>(COrqUIPlayer::SceneName), nullptr);
    for (const char* name : {"Button.ShaderMaterial.Knv", "ButtonFocus.ShaderMaterial.Knv",
                             "ButtonSelected.ShaderMaterial.Knv", "ButtonSelectedFocus.ShaderMaterial.Knv"})
        EXPECT_NE(Load<CPlugShaderMaterial>(name), nullptr) << name;
}

// The game reads no flag list (none is written) and keeps its built-in
// codes; each loads its own badge, not the checker made in code.
TEST_F(RaceDataTest, EveryFlagCodeLoadsItsBadge)
{
    CSalvorin& game = Game();
    // The check is on the copied data, so the copy holds no flag list.
    EXPECT_FALSE(fs::exists(m_Root.Native() + "/GameData/OrqCommon/Media/Text/FlagList.cry"));
    // With no list read, the code count equals the built-in count, and the default flag's code
    // reads "POL".
    ASSERT_EQ(game.GetFlagCodes().GetCount(), CSalvorin::BuiltInFlagCount);
    EXPECT_STREQ(game.GetFlagCodes()[CSalvorin::DefaultFlag].GetText(), "POL");
    // The badges are held, so that one freed cannot hand its address to the
    // next.
    std::vector<CMwNodRef<CPlugBitmap>> flags;
    for (u32 i = 0; i < CSalvorin::BuiltInFlagCount; ++i)
    {
        SCOPED_TRACE(CSalvorin::s_BuiltInFlagCodes[i]);
        CMwNodRef<CPlugBitmap> flag = game.GetFlagTexture(i);
        ASSERT_TRUE(flag);
        // A badge with no file id is the checker the code makes itself, so a null id means the
        // flag's file did not load.
        EXPECT_NE(flag->GetFid(), nullptr) << "the checker made in code";
        // Only neighbours are compared, so two identical badges that are not next to each other
        // would go unnoticed.
        if (!flags.empty())
        {
            EXPECT_NE(flag.Get(), flags.back().Get());
        }
        // Holding each badge keeps its address taken, so the next one cannot reuse it.
        flags.push_back(flag);
    }
}

// Stormy and rainy races get 400 rain drops drawn by the sprite shader;
// sunny and cloudy ones none. Nothing logs a missing sprite shader or
// sprite program.
TEST_F(RaceDataTest, WetWeathersRainThroughTheSpriteShader)
{
    struct SWeather
    {
        u32 m_Weather;
        bool m_Rain;
    };
    // Weathers 2 and 3 must rain; 1 and 4 must not.
    for (const SWeather w : {SWeather{1, false}, SWeather{2, true}, SWeather{3, true}, SWeather{4, false}})
    {
        SCOPED_TRACE(w.m_Weather);
        // The race settings are written before Game() builds the race scene from them.
        m_Desc->m_Length = 1;
        m_Desc->m_FleetRace = 1;
        m_Desc->m_Weather = w.m_Weather;
        m_Desc->m_WindForce = 2;
        CSalvorin& game = Game();
        // A fresh config for every weather, so nothing set by one iteration carries into the next.
        game.SetConfig(new COrqConfig);
        game.SetCurrentRegatta(nullptr);
        // The capture starts here, so its text holds only what the scene setup logs for this
        // weather.
        CLogCapture log;
        ASSERT_TRUE(game.SetupRaceScene()) << log.Text();
        // Only null is checked; the cast assumes that any rain object is a CSceneMobilSnow.
        auto* rain = static_cast<CSceneMobilSnow*>(game.GetRain());
        if (!w.m_Rain)
        {
            EXPECT_EQ(rain, nullptr);
            continue;
        }
        ASSERT_NE(rain, nullptr);
        EXPECT_EQ(rain->GetParticleCount(), CSalvorin::RainParticleCount);
        EXPECT_EQ(log.Text().find("Sprite shader:"), std::string::npos) << log.Text();
        EXPECT_EQ(log.Text().find("sprite shader could not be loaded"), std::string::npos) << log.Text();
    }
}

// The built-in sprite shader (system file 29) loads with the perspective
// program (file 7) in its first pass and the orthographic one (file 8) as
// that pass's orthographic program.
TEST_F(RaceDataTest, SpriteShaderHoldsBothBuiltInPrograms)
{
    CLogCapture log;
    CMwNod* nod = nullptr;
    // System file 29 is addressed by setting its number on top of SystemFidBase.
    ASSERT_TRUE(LoadSystemNod(CSystemNodArchive::SystemFidBase | 29, nod));
    // The shader is held before the kind check, so TearDown releases it even if that check fails.
    m_Loaded.emplace_back(nod);
    ASSERT_TRUE(nod != nullptr && nod->IsKindOf(CPlugShaderSprite::ClassId));
    auto* shader = static_cast<CPlugShaderSprite*>(nod);
    ASSERT_GT(shader->GetPassCount(), 0u);
    CPlugShaderPass* pass = shader->GetPass(0);
    ASSERT_NE(pass, nullptr);
    for (const auto& [program, index] :
         {std::pair{pass->GetVertexShader(), CPlugShaderSprite::SystemFile_SpriteVsh},
          std::pair{pass->GetVertexShaderOrtho(), CPlugShaderSprite::SystemFile_SpriteVshOrtho}})
    {
        ASSERT_NE(program, nullptr) << index;
        EXPECT_TRUE(program->IsKindOf(CPlugFileVsh::ClassId)) << index;
        // Each program must be the very file the engine registers under that system number, not
        // just some vertex program.
        EXPECT_EQ(program->GetFid(), m_Engine->GetSystemFid(CSystemNodArchive::SystemFidBase | index))
            << index;
    }
    // Installing them again finds both.
    shader->SetDefaultVertexShaders();
    // The capture spans both the load and the reinstall, so any "Sprite shader:" message from
    // either fails the test.
    EXPECT_EQ(log.Text().find("Sprite shader:"), std::string::npos) << log.Text();
}

// The layout reader names the line at fault; a good table gives its items
// with the text placeholder sized for its characters.
TEST(HudLayoutTest, ReadsItemsAndRefusesFaultyLines)
{
    SHudLayout layout;
    std::string error;
    // The root line is not an item, so only the quad and the text count toward the two items
    // checked next.
    ASSERT_TRUE(ParseHudLayout("# comment\nroot\t0\t1\t3\nquad\tA\t1\t0.5\t0\t0\t0\tFF0000\n"
                               "text\tB\t2\t0\t1\t10\t0.2\t0\t000000\n",
                               "t", layout, error))
        << error;
    ASSERT_EQ(layout.m_Items.size(), 2u);
    EXPECT_FLOAT_EQ(layout.m_Root[2], 3.f);
    EXPECT_FLOAT_EQ(layout.m_Items[0].m_Rgb[0], 1.f);
    // The text item sits at x 2 with ten characters of size 0.2, so its placeholder starts 10 *
    // 0.2 * HudCharWidth to the left of 2.
    EXPECT_FLOAT_EQ(layout.m_Items[1].m_X1, 2.f - 10 * 0.2f * HudCharWidth);
    EXPECT_FLOAT_EQ(layout.m_Items[1].m_Y1, -0.2f);

    // A handle with its caption ("_" for a space) and fold side.
    ASSERT_TRUE(
        ParseHudLayout("handle\tH\t0.5\t0.1\t-0.5\t-0.1\t0\tC0C0C0\tSide_panel\t1\n", "t", layout, error))
        << error;
    // The same layout is read into again; only the handle is left, so a parse replaces the earlier
    // items rather than adding to them.
    ASSERT_EQ(layout.m_Items.size(), 1u);
    EXPECT_EQ(layout.m_Items[0].m_Caption, "Side_panel");
    EXPECT_EQ(layout.m_Items[0].m_Fold, 1u);

    // Each table breaks one rule; the reason is matched as a substring, so the error may say more
    // around it, including the line it names.
    const struct
    {
        const char* m_Table;
        const char* m_Reason;
    } cases[] = {
        {"quad\tA\t0\t0\t1\t1\t0\tFF0000\nquad\tA\t1\t1\t2\t2\t0\tFF0000\n", "line 2: the name A again"},
        {"quad\tA\t0\t0\t1\t1\t0\tFF00\n", "line 1: a colour is RRGGBB"},
        {"quad\tA\t0\t0\t6\t1\t0\tFF0000\n", "line 1: outside the HUD field"},
        {"root\t0\t4\t0\nquad\tA\t0\t0\t1\t0.5\t0\tFF0000\n", "line 2: outside the HUD field"},
        {"quad\tA\t0\t0\t0\t1\t0\tFF0000\n", "line 1: an empty rectangle"},
        {"box\tA\t0\t0\t1\t1\t0\tFF0000\n", "line 1: unknown item kind \"box\""},
        {"pivot\tA\t0\t0\t1\t1\t0\tFF0000\n", "line 1: pivot needs 10 fields"},
        {"text\tA\t0\t0\t0\t5\t0.2\t0\tFF0000\n", "line 1: a text needs lines"},
        {"quad\tA\t0\tx\t1\t1\t0\tFF0000\n", "line 1: a bad number"},
        {"handle\tA\t0\t0\t1\t1\t0\tC0C0C0\tRules\t2\n",
         "line 1: a handle's caption is a word and its fold 0 or 1"},
        {"handle\tA\t0\t0\t1\t1\t0\tC0C0C0\tRules\n", "line 1: handle needs 8 fields"},
        {"# nothing\n", "no item"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_Table);
        // The layout is reused after each failed parse and is not inspected; only the error text
        // is checked.
        EXPECT_FALSE(ParseHudLayout(c.m_Table, "t", layout, error));
        EXPECT_NE(error.find(c.m_Reason), std::string::npos) << error;
    }
}
