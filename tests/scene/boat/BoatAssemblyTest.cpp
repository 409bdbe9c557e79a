// The boat put together from its solid: sail trees and their log lines, the
// sail table, hull size, crew deck and crew track, the wind indicator (its
// file, placement and colours), entering and leaving a scene, and drawing
// for a camera.
#include "anim/MotionPlayer.h"
#include "foundation/LogCapture.h"
#include "hms/HmsCamera.h"
#include "hms/HmsItem.h"
#include "hms/HmsZone.h"
#include "plug/func/FuncPathMesh.h"
#include "plug/func/MotionTeamManager.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFileText.h"
#include "plug/tree/PlugTree.h"
#include "scene/SceneCamera.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToyDeventIndicator.h"
#include "scene/boat/SceneToyMeteo.h"
#include "system/KnvTestUtil.h"
#include "system/SystemNodArchive.h"

#include "../SceneTestUtil.h"
#include "BoatSailTestUtil.h"
#include "geometry/GmTestAngles.h"

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <string>

namespace
{
// A rooted child of that name under parent.
CPlugTree* AddNamed(CPlugTree* parent, CPlugTree* child, const char* name)
{
    // The id name is what the boat and FindTreeById look trees up by, through MwId::CreateFromName
    // of the same text, so the sails, the hull, "Path" and "Barreur" are found only under exactly
    // these names.
    child->SetIdName(name);
    child->SetIsRooted(true);
    parent->AddChild(child);
    return child;
}

// Overload for an empty CPlugTree, used where only the name is looked up, such as a sail, flat
// sail or crew tree with no geometry.
CPlugTree* AddNamed(CPlugTree* parent, const char* name)
{
    return AddNamed(parent, new CPlugTree, name);
}

// A boat solid with the named trees; "coque" spans x -1..1 and z -4..4.
CMwNodRef<CPlugSolid> BoatSolid(std::initializer_list<const char*> names, bool withHull = true)
{
    // The root is unnamed; the hull, when asked for, comes first, then each named tree in the
    // given order, all as direct children of the root.
    CPlugTree* root = new CPlugTree;
    // HullSize reads length 8 from the z extent -4..4 and width 2 from the x extent -1..1 of these
    // corners.
    if (withHull)
        AddNamed(root, NewSailTree("coque", {{-1, 0, -4}, {1, 1, 4}}), "coque");
    for (const char* name : names)
        AddNamed(root, name);
    CMwNodRef<CPlugSolid> solid(new CPlugSolid);
    solid->SetTree(root);
    return solid;
}

bool Has(const std::string& log, const char* line)
{
    // Requiring "\r\n" right after the text means it must end a logged line, so a text that is
    // only the start of a longer line is not counted.
    return log.find(std::string(line) + "\r\n") != std::string::npos;
}

class BoatAssemblyTest : public CSceneFixture
{
protected:
    // m_Root is declared before m_Engine, so the temp folder exists when the engine is built over
    // it here.
    BoatAssemblyTest() : m_Engine(m_Root) {}

    // The indicator's file, a tree with a visual and a generic shader, saved
    // where the solids are searched.
    void SaveIndicatorFile()
    {
        {
            // The block releases the refs to the solid and its shader once the file is written,
            // before the engine restarts.
            CMwNodRef<CPlugSolid> solid(new CPlugSolid);
            CPlugTree* tree = NewSailTree("Arrow", {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}});
            CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
            tree->SetShader(shader.Get());
            solid->SetTree(tree);
            // ASSERT_TRUE in a void helper returns only from this helper; the calling test goes
            // on, and its later checks on the indicator tree fail instead.
            ASSERT_TRUE(SaveNodToFile(m_Engine.Path("Media\\Solid\\WindIndicator.Solid.Knv").c_str(),
                                      solid.Get(), nullptr, 8, 0, false));
        }
        // The search folder is registered on the restarted engine; WindIndicatorFromItsFile shows
        // that before this the boat logs the file as not found.
        m_Engine.Restart();
        CPlugSolid::AddSearchFolder(*m_Engine);
    }

    // The number of wind indicators hanging under the hull.
    u32 IndicatorCount(CPlugSolid& solid)
    {
        // Every child of the hull is counted as an indicator; with no "coque" tree the count is 0.
        CPlugTree* hull = solid.FindTreeById(MwId::CreateFromName("coque"));
        return hull ? hull->GetChildCount() : 0;
    }

    CSystemTempFolder m_Root;
    CKnvTestEngine m_Engine;
    // Each test starts with a boat of its own, set up by the test itself.
    CMwNodRef<CSceneToyBoat> m_Boat{new CSceneToyBoat};
};
} // namespace

TEST_F(BoatAssemblyTest, SailTreesFromTheSolid)
{
    // Seven trees are offered but only four sails come of them: "GenoisPlat" has no genoa to
    // belong to.
    CMwNodRef<CPlugSolid> solid =
        BoatSolid({"GrandVoile", "GenoisPlat", "VoileSpi", "SpiPlat", "Code0", "Code0Plat", "Trinquette"});
    CLogCapture log;
    m_Boat->SetSolid(solid.Get());

    const std::string text = log.Text();
    // Each sail logs one line for each tree it looks for: the visible tree, then the flat
    // (TreeNeutre) and, for the spinnaker, the filled (TreeGonfle) one.
    for (const char* line :
         {"GrandVoile Tree Ok", "VoileAvant Tree Not Found", "VoileAvant TreeNeutre Not Found",
          "VoileSpi Tree Ok", "VoileSpi TreeNeutre Ok", "VoileSpi TreeGonfle Not Found", "Code0 Tree Ok",
          "Code0 TreeNeutre Ok", "Trink Tree Ok", "Trink TreeNeutre Not Found"})
        EXPECT_TRUE(Has(text, line)) << line << " in\n" << text;
    EXPECT_FALSE(Has(text, "VoileAvant Tree Ok"));

    // No genoa: the genoa's flat tree is given to no sail.
    EXPECT_EQ(m_Boat->HasSail(CSceneToyBoat::Sail_VoileAvant), 0u);
    EXPECT_EQ(m_Boat->HasSail(CSceneToyBoat::Sail_Spi), 1u);
    ASSERT_EQ(m_Boat->GetSailCount(), 4u);
    // Kind 1 (the genoa) is skipped, so the four sails take kinds 0, 2, 3 and 4, each alone in its
    // kind list.
    const char* names[] = {"GrandVoile", "VoileSpi", "VoileCode0", "VoileTrink"};
    const u32 kinds[] = {0, 2, 3, 4};
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(m_Boat->GetSail(i)->GetMwIdPtr()->GetName().GetText(), names[i]);
        EXPECT_EQ(m_Boat->GetSail(i)->m_eSailType, kinds[i]);
        ASSERT_EQ(m_Boat->GetSailKindList(kinds[i]).GetCount(), 1u);
        EXPECT_EQ(m_Boat->GetSailKindList(kinds[i])[0], m_Boat->GetSail(i));
    }
    CPlugTree* spi = solid->FindTreeById(MwId::CreateFromName("VoileSpi"));
    // Index 1 of the table is the spinnaker, per the names above.
    CVoile& spiSail = *m_Boat->GetSail(1);
    EXPECT_EQ(spiSail.GetVisibleTree(), spi);
    EXPECT_EQ(spiSail.GetTreeNeutre(), solid->FindTreeById(MwId::CreateFromName("SpiPlat")));
    EXPECT_EQ(spiSail.GetTreeGonfle(), nullptr);
    EXPECT_EQ(m_Boat->GetBuiltInSail(CSceneToyBoat::Sail_Spi).GetVisibleTree(), spi);
    EXPECT_EQ(m_Boat->GetBuiltInSail(CSceneToyBoat::Sail_VoileAvant).GetVisibleTree(), nullptr);
    // The genoa set is flown: the spinnaker is put away, the others show.
    EXPECT_FALSE(spi->IsVisible());
    EXPECT_TRUE(solid->FindTreeById(MwId::CreateFromName("Code0"))->IsVisible());

    // A new solid: the table's sails find their trees again by name and
    // the built-in sails take them; nothing is built or logged anew.
    CMwNodRef<CPlugSolid> second = BoatSolid({"GrandVoile", "VoileSpi", "SpiPlat", "Code0", "Trinquette"});
    CLogCapture again;
    m_Boat->SetSolid(second.Get());
    // No "Tree Ok" line shows the table was reused by name rather than built again.
    EXPECT_EQ(again.Text().find("Tree Ok"), std::string::npos);
    EXPECT_EQ(m_Boat->GetSailCount(), 4u);
    CPlugTree* secondSpi = second->FindTreeById(MwId::CreateFromName("VoileSpi"));
    EXPECT_EQ(m_Boat->GetSail(1)->GetVisibleTree(), secondSpi);
    EXPECT_EQ(m_Boat->GetSail(2)->GetTreeNeutre(), nullptr) << "Code0Plat is gone";
    EXPECT_EQ(m_Boat->GetBuiltInSail(CSceneToyBoat::Sail_Spi).GetVisibleTree(), secondSpi);

    // Built again from the trees on demand.
    m_Boat->RetrieveDefaultSail();
    EXPECT_EQ(m_Boat->GetSailCount(), 4u);
    EXPECT_EQ(m_Boat->GetSail(2)->GetTreeNeutre(), nullptr);
}

TEST_F(BoatAssemblyTest, SailTableActions)
{
    for (u32 i = 0; i < 3; ++i)
        m_Boat->AddSail();
    // Four sails in all, named Voile0 to Voile3 by their index when added.
    m_Boat->AddSail();
    ASSERT_EQ(m_Boat->GetSailCount(), 4u);
    EXPECT_STREQ(m_Boat->GetSail(0)->GetMwIdPtr()->GetName().GetText(), "Voile0");
    EXPECT_STREQ(m_Boat->GetSail(3)->GetMwIdPtr()->GetName().GetText(), "Voile3");
    EXPECT_EQ(m_Boat->GetSailKindList(0).GetCount(), 4u) << "new sails are mainsails";

    CVoile* last = m_Boat->GetSail(3);
    // Retyping the sails by hand shows the kind lists are rebuilt from m_eSailType when the table
    // changes.
    m_Boat->GetSail(1)->m_eSailType = CSceneToyBoat::Sail_Spi;
    // Kind 7 has no list, so this sail is counted in no kind list.
    m_Boat->GetSail(2)->m_eSailType = 7; // no kind
    // Index 0 goes: 4 sails become 3 and the rest move down one, so the old Voile3 is at index 2.
    m_Boat->RemoveSail(0);
    // Index 9 is past the 3 sails left and changes nothing.
    m_Boat->RemoveSail(9);
    ASSERT_EQ(m_Boat->GetSailCount(), 3u);
    EXPECT_EQ(m_Boat->GetSail(2), last);
    // Kind 0 now holds only the old Voile3, kind 2 only the retyped sail; Voile0 is gone from kind
    // 0.
    EXPECT_EQ(m_Boat->GetSailKindList(0).GetCount(), 1u);
    EXPECT_EQ(m_Boat->GetSailKindList(2).GetCount(), 1u);
}

TEST_F(BoatAssemblyTest, HullSize)
{
    CMwNodRef<CPlugSolid> solid = BoatSolid({});
    m_Boat->SetSolid(solid.Get());
    EXPECT_FLOAT_EQ(m_Boat->m_RealBoatLength, 8.0f);
    EXPECT_FLOAT_EQ(m_Boat->m_RealBoatWidth, 2.0f);

    CMwNodRef<CSceneToyBoat> bare(new CSceneToyBoat);
    CMwNodRef<CPlugSolid> noHull = BoatSolid({"GrandVoile"}, false);
    // A stale length shows that a solid with no "coque" resets both sizes to 0 rather than keeping
    // the old ones.
    bare->m_RealBoatLength = 3.0f;
    bare->SetSolid(noHull.Get());
    EXPECT_EQ(bare->m_RealBoatLength, 0.0f);
    EXPECT_EQ(bare->m_RealBoatWidth, 0.0f);
}

TEST_F(BoatAssemblyTest, CrewDeckAndCrewTrack)
{
    CMwNodRef<CPlugSolid> solid = BoatSolid({});
    CPlugTree* path =
        AddNamed(solid->GetTree(), NewSailTree("Path", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}), "Path");
    // One upward triangle of deck.
    CFastBuffer<u16>& deck = static_cast<CPlugVisualIndexedTriangles*>(path->GetVisual())->GetIndices();
    // Taken in order 0, 2, 1, the edges (0,0,1) and (1,0,0) from the first vertex cross to
    // (0,1,0), the +y normal.
    for (u16 i : {0, 2, 1})
        deck.Add(i);
    {
        CLogCapture log;
        m_Boat->SetSolid(solid.Get());
        // The boat has a "Path" tree but no mesh yet, so no deck is built on this call.
        EXPECT_TRUE(Has(log.Text(), "No FuncPathMesh on this boat"));
    }
    CMwNodRef<CFuncPathMesh> mesh(new CFuncPathMesh);
    {
        CLogCapture log;
        // Every triangle the deck is built from takes a new id.
        const u32 before = PathMesh::GetNextTriangleId();
        // The deck is built from the "Path" tree's visual, which the mesh shares rather than
        // copies.
        m_Boat->SetFuncPathMesh(mesh.Get());
        EXPECT_TRUE(Has(log.Text(), "FuncPathMesh Initialized"));
        EXPECT_EQ(mesh->GetVisual(), path->GetVisual());
        const u32 built = PathMesh::GetNextTriangleId();
        // One triangle in the index buffer takes exactly one new id.
        EXPECT_EQ(built, before + 1);
        ASSERT_EQ(mesh->GetTriangles().GetCount(), 1u);
        m_Boat->SetFuncPathMesh(mesh.Get()); // unchanged: nothing
        EXPECT_EQ(PathMesh::GetNextTriangleId(), built) << "no second build";
    }
    {
        CMwNodRef<CSceneToyBoat> other(new CSceneToyBoat);
        CMwNodRef<CPlugSolid> noPath = BoatSolid({});
        other->SetSolid(noPath.Get());
        CLogCapture log;
        other->SetFuncPathMesh(mesh.Get());
        // A boat whose solid has no "Path" tree logs this and builds no deck.
        EXPECT_TRUE(Has(log.Text(), "Path Tree Not found"));
    }

    // The crew track is a copy of the model in the motion player, with the
    // deck and the animation list.
    CMotionPlayer& player = *m_Boat->GetMotionPlayer();
    // The count is taken first so the crew track can be found at index tracks once added.
    const u32 tracks = player.GetTrackCount();
    CMwNodRef<CMotionTeamManager> model(new CMotionTeamManager);
    m_Boat->SetMotionTeamManager(model.Get());
    CMotionTeamManager* crew = m_Boat->m_TeamManager;
    ASSERT_NE(crew, nullptr);
    // The boat keeps the model it was given and plays its own copy.
    EXPECT_NE(crew, model.Get());
    EXPECT_EQ(m_Boat->GetMotionTeamManagerModel(), model.Get());
    ASSERT_EQ(player.GetTrackCount(), tracks + 1);
    EXPECT_EQ(player.GetTrack(tracks), crew);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_EQ(crew->GetFuncPathMesh(), mesh.Get());
    EXPECT_EQ(crew->GetAnimList(), m_Boat->GetAnimList());

    // A null list is replaced by a new list of AnimListClassId, never left empty, and the crew
    // copy is handed the same list.
    m_Boat->SetAnimList(nullptr);
    ASSERT_NE(m_Boat->GetAnimList(), nullptr);
    EXPECT_EQ(m_Boat->GetAnimList()->GetNodClassId(), CSceneToyBoat::AnimListClassId);
    EXPECT_EQ(crew->GetAnimList(), m_Boat->GetAnimList());
    // The crew copy follows the boat's mesh, null included.
    m_Boat->SetFuncPathMesh(nullptr);
    EXPECT_EQ(crew->GetFuncPathMesh(), nullptr);

    // Replaced by none: the track leaves the player.
    m_Boat->SetMotionTeamManager(nullptr);
    EXPECT_EQ(m_Boat->m_TeamManager, nullptr);
    EXPECT_EQ(player.GetTrackCount(), tracks);
}

TEST_F(BoatAssemblyTest, CrewTreeFollowedAfterLoading)
{
    CMwNodRef<CPlugSolid> solid = BoatSolid({"Barreur"});
    m_Boat->SetSolid(solid.Get());
    CPlugTree* helmsman = solid->FindTreeById(MwId::CreateFromName("Barreur"));
    // Only the tree's name is kept for the next load, besides the pointer.
    m_Boat->SetEquipierToFollow(helmsman);
    EXPECT_STREQ(m_Boat->m_EquipierToFollowName.GetText(), "Barreur");
    // Clearing the pointer by hand stands for a load that brings back only the name; OnLoaded must
    // find the tree again from it.
    m_Boat->m_EquipierToFollow = nullptr;
    {
        CLogCapture log;
        m_Boat->OnLoaded();
        EXPECT_EQ(m_Boat->m_EquipierToFollow, helmsman);
        EXPECT_TRUE(Has(log.Text(), "Equipier to Follow Found"));
    }
    m_Boat->SetEquipierToFollow(nullptr);
    // A null crew member is kept as the name "None", which OnLoaded matches to no tree and does
    // not log as found.
    EXPECT_STREQ(m_Boat->m_EquipierToFollowName.GetText(), "None");
    CLogCapture log;
    m_Boat->OnLoaded();
    EXPECT_EQ(m_Boat->m_EquipierToFollow, nullptr);
    EXPECT_FALSE(Has(log.Text(), "Equipier to Follow Found"));
}

TEST_F(BoatAssemblyTest, WindIndicatorFromItsFile)
{
    CMwNodRef<CPlugSolid> solid = BoatSolid({});
    {
        CLogCapture log;
        m_Boat->SetSolid(solid.Get());
        EXPECT_TRUE(Has(log.Text(), "Wind Indicator file not found !"));
        EXPECT_EQ(m_Boat->GetWindIndicatorTree(), nullptr);
    }
    SaveIndicatorFile();
    m_Boat->SetSolid(solid.Get());
    // The second call checks that setting the same solid again replaces the indicator instead of
    // adding one.
    m_Boat->SetSolid(solid.Get());
    ASSERT_NE(m_Boat->GetWindIndicatorTree(), nullptr);
    EXPECT_EQ(IndicatorCount(*solid), 1u) << "the solid set twice leaves one indicator";
    CPlugTree* indicator = m_Boat->GetWindIndicatorTree();
    EXPECT_EQ(indicator->GetParent(), solid->FindTreeById(MwId::CreateFromName("coque")));
    // The indicator hangs under "coque" at the boat parameter's distance, taken as its
    // translation.
    EXPECT_EQ(indicator->GetLocation().m_Trans, m_Boat->GetBoatParam()->m_WindIndicatorDistance);
    EXPECT_NE(indicator->GetShader(), nullptr);

    // Two boats get shaders of their own.
    CMwNodRef<CSceneToyBoat> other(new CSceneToyBoat);
    CMwNodRef<CPlugSolid> otherSolid = BoatSolid({});
    other->SetSolid(otherSolid.Get());
    ASSERT_NE(other->GetWindIndicatorTree(), nullptr);
    // Each boat holds its own shader, so colouring one indicator leaves the other's colour alone.
    EXPECT_NE(other->GetWindIndicatorTree()->GetShader(), indicator->GetShader());

    // Hiding removes the tree from the hull, not only from view.
    m_Boat->SetShowWindIndicator(false);
    EXPECT_EQ(m_Boat->GetWindIndicatorTree(), nullptr);
    EXPECT_EQ(IndicatorCount(*solid), 0u);
    m_Boat->SetSolid(solid.Get());
    EXPECT_EQ(IndicatorCount(*solid), 0u) << "not shown: not made";
    // Showing again makes the indicator under the current solid's hull.
    m_Boat->SetShowWindIndicator(true);
    EXPECT_EQ(IndicatorCount(*solid), 1u);

    CMwNodRef<CSceneToyBoat> hullless(new CSceneToyBoat);
    CMwNodRef<CPlugSolid> noHull = BoatSolid({}, false);
    CLogCapture log;
    hullless->SetSolid(noHull.Get());
    EXPECT_TRUE(Has(log.Text(), "Tree Coque not found"));
    EXPECT_EQ(hullless->GetWindIndicatorTree(), nullptr);
}

TEST_F(BoatAssemblyTest, WindIndicatorPointsAlongTheWind)
{
    SaveIndicatorFile();
    CMwNodRef<CPlugSolid> solid = BoatSolid({});
    m_Boat->SetSolid(solid.Get());
    m_Sector->AddMobil(m_Boat.Get(), SceneAt(10, 0, 20));
    CPlugTree* indicator = m_Boat->GetWindIndicatorTree();
    ASSERT_NE(indicator, nullptr);
    // The wind direction is fixed; the loop checks that the indicator's world pose does not depend
    // on the boat's heading.
    m_Boat->m_fVentDir = Pi / 2;
    const GmVec3 distance = m_Boat->GetBoatParam()->m_WindIndicatorDistance; // (0, 5, 5)
    for (f32 heading : {0.0f, 1.0f, 4.0f})
    {
        GmIso4 location = SceneAt(10, 0, 20);
        // Headings 0, 1 and 4 radians turn the boat into different quadrants.
        location.m_Rot.RotateY(-heading);
        m_Boat->SetLocation(location, nullptr);
        m_Boat->UpdateWindIndicator();
        // Under a hull at the boat's origin: in the world, boat ∘ tree.
        GmIso4 world;
        world.SetProduct(indicator->GetLocation(), *m_Boat->GetLocation(nullptr));
        // The distance (0, 5, 5) turned by -pi/2 about y is (-5, 5, 0).
        EXPECT_NEAR(world.m_Trans.x, 10.0f - distance.z, 1e-4f) << heading;
        EXPECT_NEAR(world.m_Trans.y, distance.y, 1e-4f) << heading;
        EXPECT_NEAR(world.m_Trans.z, 20.0f, 1e-4f) << heading;
        // Column 2 is the indicator's own z axis in the world; it must point along -x for each
        // heading.
        const GmVec3 forward = world.m_Rot.GetColumn(2);
        EXPECT_NEAR(forward.x, -1.0f, 1e-4f) << heading;
        EXPECT_NEAR(forward.z, 0.0f, 1e-4f) << heading;
    }
}

TEST_F(BoatAssemblyTest, WindIndicatorColours)
{
    SaveIndicatorFile();
    CMwNodRef<CPlugSolid> solid = BoatSolid({});
    m_Boat->SetSolid(solid.Get());
    CMwNodRef<CPlugFileText> polar(new CPlugFileText);
    // Sets 1 and 2 (the spinnaker), one wind of 10 each.
    polar->SetText("VPP_FILE  1  10 5 0 0 0.698132 8 0.785398 10 2.617994 12 3.141593 6 0 0  "
                   "1  10 5 0 0 0.698132 8 0.785398 10 2.617994 12 3.141593 6 0 0");
    m_Boat->SetVppFile(polar.Get());
    // Strength 10 is the only wind given in both sets of the polar text, so the best angles below
    // read that row.
    m_Boat->m_fVentIntense = 10.0f;
    m_Boat->m_bStarboardWind = 1;
    const f32 up = m_Boat->GetBestUpwindAngle(10.0f, 1);
    const f32 down = m_Boat->GetBestDownwindAngle(10.0f, 1);
    ASSERT_GT(up, 0.0f);
    // The test needs the upwind best angle below the downwind one for the cases to tell them
    // apart.
    ASSERT_GT(down, up);
    auto* shader = static_cast<CPlugShaderGeneric*>(m_Boat->GetWindIndicatorTree()->GetShader());
    ASSERT_TRUE(shader->IsKindOf(CPlugShaderGeneric::ClassId));

    // K is 10 degrees and L is 5 degrees; each row fits red (blue when the colour lies on the blue
    // side) = min(1, |d|/L) and green = max(0, 1 - |d|/K): d = 0.75K gives 1 and 0.25, d = 0.5L
    // gives 0.5 and 0.75.
    constexpr f32 K = Pi / 18, L = Pi / 36;
    struct SCase
    {
        u32 m_Upwind, m_Set;
        f32 m_D; // best angle - incident angle
        f32 m_Rgb[3];
    };
    // Upwind, a positive d lies on the red side and a negative one on the blue side; downwind,
    // every d given here, either sign, lies on the blue side.
    const SCase cases[] = {
        {1, 1, 0.0f, {0, 1, 0}},
        {1, 1, 2 * K, {1, 0, 0}},
        {1, 1, 0.75f * K, {1, 0.25f, 0}},
        {1, 1, 0.5f * L, {0.5f, 0.75f, 0}},
        {1, 1, -0.5f * L, {0, 0.75f, 0.5f}},
        {1, 1, -0.75f * K, {0, 0.25f, 1}},
        {1, 1, -2 * K, {0, 0, 1}},
        {0, 1, 2 * K, {0, 0, 1}},
        {0, 1, 0.75f * K, {0, 0.25f, 1}},
        {0, 1, 0.5f * L, {0, 0.75f, 0.5f}},
        {0, 1, -0.5f * L, {0, 0.75f, 0.5f}},
        {0, 1, 0.0f, {0, 1, 0}},
        {0, 2, 2 * K, {1, 0, 0}}, // the spinnaker reads the downwind angle, coloured as upwind
        {1, 2, 0.5f * L, {0.5f, 0.75f, 0}},
    };
    for (const SCase& c : cases)
    {
        m_Boat->m_bUpwind = c.m_Upwind;
        m_Boat->m_eVoile = c.m_Set;
        // The spinnaker, set 2, is measured against the downwind angle even when upwind is
        // flagged.
        const f32 best = c.m_Upwind && c.m_Set != 2 ? up : down;
        // best - |incident| then equals m_D whenever best is at least m_D.
        m_Boat->m_fIncidentWindDir = -(best - c.m_D); // the sign of the incident angle is not read
        m_Boat->UpdateWindIndicator();
        const f32* ambient = shader->GetColor(SPlugColorBlock::AmbientRGB);
        const f32* diffuse = shader->GetColor(SPlugColorBlock::DiffuseRGB);
        for (u32 i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(ambient[i], c.m_Rgb[i], 1e-4f)
                << c.m_Upwind << " " << c.m_Set << " " << c.m_D << " " << i;
            EXPECT_NEAR(diffuse[i], c.m_Rgb[i], 1e-4f)
                << c.m_Upwind << " " << c.m_Set << " " << c.m_D << " " << i;
        }
        // Only the colour changes; the alpha stays 1 in every case.
        EXPECT_EQ(shader->GetColor(SPlugColorBlock::DiffuseAlpha)[0], 1.0f);
    }
}

TEST_F(BoatAssemblyTest, EnteringAndLeavingAScene)
{
    CSceneAudioPort port(true);
    SaveIndicatorFile();
    CMwNodRef<CPlugSolid> solid = BoatSolid({});
    m_Boat->SetSolid(solid.Get());
    CMwNodRef<CSceneToyMeteo> wind(new CSceneToyMeteo);
    m_Boat->SetVent(wind.Get());
    m_Boat->SetShowWindIndicator(false);
    // Non-zero contact state makes the reset on entering the sector visible.
    m_Boat->m_ContactPush.Set(0.1f, 0, 0);
    m_Boat->m_ContactVelocity.Set(1, 0, 1);
    m_Boat->m_fContactRotation = 0.5f;
    m_Boat->m_bContactThisStep = 1;
    // The flag is set straight back without SetShowWindIndicator, so no indicator exists yet and
    // entering the sector must make it from the flag.
    m_Boat->m_ShowWindIndicator = 1;

    m_Sector->AddMobil(m_Boat.Get(), SceneAt(0, 0, 0));
    EXPECT_EQ(m_Boat->m_AudioPort, port.operator->());
    EXPECT_EQ(m_Boat->m_SoundZone, static_cast<CMwNod*>(m_Sector->GetZone()));
    EXPECT_LE(m_Boat->m_EntryDraw, 1000u);
    // The shadow toy is made on entering and put in the same sector.
    CSceneToyDeventIndicator* shadow = m_Boat->GetDeventToy();
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->GetSector(), m_Sector);
    EXPECT_NE(m_Boat->GetWindIndicatorTree(), nullptr);
    EXPECT_TRUE(m_Boat->GetMotionPlayer()->IsPlaying());
    EXPECT_EQ(m_Boat->GetItem()->GetCollisionGroup(), 3u);
    EXPECT_EQ(m_Boat->GetItem()->GetContactInterest(), 2u);
    EXPECT_NE(m_Boat->GetItem()->m_RenderCallback, nullptr);
    EXPECT_EQ(m_Boat->m_ContactPush, (GmVec3{0, 0, 0}));
    EXPECT_EQ(m_Boat->m_ContactVelocity, (GmVec3{0, 0, 0}));
    EXPECT_EQ(m_Boat->m_fContactRotation, 0.0f);
    EXPECT_EQ(m_Boat->m_bContactThisStep, 0u);
    // Entering registers the boat with its wind field once.
    EXPECT_EQ(wind->GetBoatCount(), 1u);

    // Leaving takes the wind indicator and the field's registration only;
    // coming back makes neither a second shadow nor a second registration.
    m_Sector->RemoveMobil(m_Boat.Get());
    EXPECT_EQ(m_Boat->GetWindIndicatorTree(), nullptr);
    EXPECT_EQ(m_Boat->GetDeventToy(), shadow);
    EXPECT_EQ(wind->GetBoatCount(), 0u);
    m_Sector->AddMobil(m_Boat.Get(), SceneAt(0, 0, 0));
    EXPECT_EQ(m_Boat->GetDeventToy(), shadow);
    EXPECT_EQ(wind->GetBoatCount(), 1u);
    // After leaving and entering again, the hull holds exactly one indicator.
    EXPECT_EQ(IndicatorCount(*solid), 1u);
    m_Sector->RemoveMobil(m_Boat.Get());
}

TEST_F(BoatAssemblyTest, CameraRendering)
{
    SaveIndicatorFile();
    CMwNodRef<CPlugSolid> solid = BoatSolid({});
    CPlugTree* main = AddNamed(solid->GetTree(), NewSailTree("GrandVoile", {{0, 0, 0}, {0, 5, 0}, {0, 0, 2}}),
                               "GrandVoile");
    CMwNodRef<CPlugShaderApply> sailShader(new CPlugShaderApply);
    main->SetShader(sailShader.Get());
    m_Boat->SetSolid(solid.Get());
    ASSERT_EQ(m_Boat->GetBuiltInSail(CSceneToyBoat::Sail_GrandVoile).GetVisibleTree(), main);
    ASSERT_EQ(main->GetShader(), sailShader.Get());
    CMwNodRef<CSceneCamera> own(new CSceneCamera);
    CMwNodRef<CSceneCamera> other(new CSceneCamera);
    // Only this camera is added to the boat; the other is used for its colour mark alone.
    m_Boat->AddCamera(own.Get());
    auto* ownCamera = static_cast<CHmsCamera*>(own->GetHmsPoc());
    auto* otherCamera = static_cast<CHmsCamera*>(other->GetHmsPoc());
    const f32 green[4] = {0, 1, 0, 1};
    // The main sail's green mark is keyed by the other camera only.
    m_Boat->SetSailColourMark(CSceneToyBoat::Sail_GrandVoile, CSceneToyBoat::ColourMarkKey(otherCamera),
                              green, true);

    CPlugTree* indicator = m_Boat->GetWindIndicatorTree();
    ASSERT_NE(indicator, nullptr);
    bool visible = false;
    // For its own camera the boat shows its indicator and gives the main sail no emissive green.
    m_Boat->OnCameraRender(ownCamera, &visible);
    EXPECT_TRUE(indicator->IsVisible());
    EXPECT_FALSE(visible) << "the visibility is left as it came";
    EXPECT_EQ(sailShader->GetColor(SPlugColorBlock::EmissiveRGB)[1], 0.0f) << "no mark for this camera";

    visible = true;
    // For a camera not its own, the indicator is hidden and the mark keyed by that camera lights
    // the main sail's emissive green.
    m_Boat->OnCameraRender(otherCamera, &visible);
    EXPECT_FALSE(indicator->IsVisible());
    EXPECT_TRUE(visible);
    EXPECT_EQ(sailShader->GetColor(SPlugColorBlock::EmissiveRGB)[1], 1.0f);
}
