// The race HUD's radar and compass docks and the radar's ring: markers placed
// by the radar's range and clipped to its area, their colours, zoom and
// switches, the laylines, course axis and mark zone ring in the radar's own
// 2D scene, the compass needles and numbers, and the ring's vertices.
#include "regatta/OrqRadarDock.h"
#include "geometry/GmMath.h"
#include "hms/HmsCamera.h"
#include "plug/visual/PlugVisualLines.h"
#include "regatta/OrqCompassDock.h"
#include "regatta/OrqHudNeedle.h"
#include "regatta/OrqMainPanel.h"
#include "regatta/OrqRingVisual.h"
#include "regatta/OrqUIEdit.h"
#include "scene/Scene2d.h"
#include "scene/SceneCamera.h"

#include "OrqHudRaceTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// The radar area from (-2, -2) to (2, 2); markers 0.1 wide at the origin;
// the buttons and the handle beside it.
std::vector<SHudQuad> RadarQuads()
{
    std::vector<SHudQuad> quads = {NamedQuad("radar", -2.f, -2.f, 2.f, 2.f),
                                   NamedQuad("dockRadar", 3.f, 3.f, 3.5f, 3.5f)};
    // Each index k adds a boat quad and a mark quad, named for example "Boat03" and "Bouee03" for
    // k = 3. All of them are centred on the origin, so any translation that X and Y read later was
    // set by the dock.
    for (u32 k = 0; k < COrqRadarDock::MarkerCount; ++k)
    {
        quads.push_back(NamedQuad("Boat0" + std::to_string(k), -0.05f, -0.05f, 0.05f, 0.05f));
        quads.push_back(NamedQuad("Bouee0" + std::to_string(k), -0.05f, -0.05f, 0.05f, 0.05f));
    }
    for (u32 b = 0; b < COrqRadarDock::ButtonCount; ++b)
    {
        // Button names count from 1 while the indices count from 0. Button 0 is "radarButton1" at
        // x -2..-1.5, and each next button sits one unit further right. All of them span y 2.5..3,
        // above the radar area's top edge at 2.
        const f32 x = -2.f + static_cast<f32>(b);
        quads.push_back(NamedQuad("radarButton" + std::to_string(b + 1), x, 2.5f, x + 0.5f, 3.f));
    }
    return quads;
}

std::vector<SHudQuad> CompassQuads()
{
    std::vector<SHudQuad> quads;
    // Nine quads 0.4 wide are placed in a row along y 0..0.4, starting at x -2 and stepping 0.5.
    // The last one, "stdir", spans 2.0..2.4.
    f32 x = -2.f;
    for (const char* name :
         {"dockCompas", "compas", "realWind", "relativeWind", "stream", "aws", "awa", "stspd", "stdir"})
    {
        quads.push_back(NamedQuad(name, x, 0.f, x + 0.4f, 0.4f));
        x += 0.5f;
    }
    return quads;
}

f32 X(const COrqUIBase* marker)
{
    // This is the translation of the marker's element tree, which is where the dock has placed the
    // marker in radar units.
    return marker->GetElementTree()->GetLocation().m_Trans.x;
}
f32 Y(const COrqUIBase* marker)
{
    return marker->GetElementTree()->GetLocation().m_Trans.y;
}

// The two ends of a line tree's one segment.
std::vector<f32> Ends(const CPlugTree* line)
{
    // The cast assumes the tree carries a lines visual. The result is x0, y0, x1, y1, so index [1]
    // is the first end's y and index [3] is the second end's y.
    const auto* visual = static_cast<const CPlugVisualLines*>(line->GetVisual());
    const CPlugVertex* v = visual->GetVertices();
    return {v[0].m_Position.x, v[0].m_Position.y, v[1].m_Position.x, v[1].m_Position.y};
}
} // namespace

class OrqRadarDockTest : public COrqHudRaceTest
{
protected:
    // The radar (and the compass) of a race at the given level, unfolded.
    COrqRadarDock* NewRadar(u32 level = 0)
    {
        // Both solids are written before RestartData. The level is set after StartRace and before
        // CreateRadarDock, so the new dock starts with that level, as the level-two test shows.
        WriteCommonFiles();
        WriteColouredSolid(COrqUIPlayer::RadarSolid, RadarQuads());
        WriteColouredSolid(COrqUIPlayer::CompassSolid, CompassQuads());
        RestartData();
        StartRace();
        m_Desc->SetLevel(level);
        m_UI->CreateMainPanel(); // loads the shared button shaders
        COrqRadarDock* radar = m_UI->CreateRadarDock(0);
        EXPECT_EQ(radar->GetSide(), 0u);
        EXPECT_STREQ(radar->GetHandleName().GetText(), COrqRadarDock::HandleName);
        return radar;
    }

    // A press goes through OnElementAction with the button's own element, the same path a click
    // takes.
    void Press(COrqRadarDock* radar, u32 button) { radar->OnElementAction(radar->GetButton(button)); }
};

TEST_F(OrqRadarDockTest, MarkersArePlacedByTheRangeAndClippedToTheRadar)
{
    COrqRadarDock* radar = NewRadar();
    EXPECT_EQ(radar->GetRangeX(), 150.f);
    EXPECT_EQ(radar->GetRadarCentre().x, 0.f);
    m_Local->SetPosition(GmVec2{10.f, 20.f});
    // Markers follow the order of the competitors: 0 is the local boat at (10, 20), then East,
    // South and Far. East lies 150 further east, so 150 / 150 = 1 unit. South lies 75 lower, so
    // -75 / 150 = -0.5. Far lies 250 away, so about 1.67 units, still inside the half-size 2.
    COrqCompetitor* east = AddOther("East", 160.f, 20.f, 0.5f);
    COrqCompetitor* south = AddOther("South", 10.f, -55.f);
    AddOther("Far", 260.f, 20.f);
    radar->Update(m_Boat);
    const COrqUIBase* marker = radar->GetBoatMarker(1);
    EXPECT_FLOAT_EQ(X(marker), 1.f) << "150 east at range 150: one unit";
    EXPECT_FLOAT_EQ(Y(radar->GetBoatMarker(2)), -0.5f) << "z is the radar's y";
    // East was added with 0.5 as its third argument, and its marker is turned about Z by that
    // amount.
    GmIso4 turned = GmIso4Identity;
    turned.RotateZ(0.5f);
    EXPECT_NEAR(marker->GetElementTree()->GetLocation().m_Rot.m[1], turned.m_Rot.m[1], 1e-6f) << "heading";
    EXPECT_TRUE(Shown(marker));
    EXPECT_TRUE(Shown(radar->GetBoatMarker(3))) << "1.67 units: inside";
    EXPECT_FALSE(Shown(radar->GetBoatMarker(4))) << "no fifth boat";
    EXPECT_EQ(Emissive(radar->GetBoatMarker(0)), Rgb(1, 1, 0.5f)) << "the local boat";

    // Zooming in multiplies the range by 0.66666, giving 99.999. East then sits at 150 / 99.999 ≈
    // 1.5, hence the 1e-4 tolerance, and Far at about 2.5, beyond the area.
    Press(radar, COrqRadarDock::Button_ZoomIn);
    EXPECT_FLOAT_EQ(radar->GetRangeX(), 150.f * 0.66666f);
    radar->Update(m_Boat);
    EXPECT_NEAR(X(marker), 1.5f, 1e-4f) << "range 100";
    EXPECT_FALSE(Shown(radar->GetBoatMarker(3))) << "2.5 units: outside the radar";
    // Zooming out gives 99.999 × 1.5 = 149.9985. That is within 0.01 of 150 but not equal to it,
    // so zoom steps do not return exactly to the start range.
    Press(radar, COrqRadarDock::Button_ZoomOut);
    EXPECT_NE(radar->GetRangeX(), 150.f) << "0.66666 x 1.5 is not 1";
    EXPECT_NEAR(radar->GetRangeX(), 150.f, 0.01f);

    // Colours by the priority records.
    east->AddKeepClear(m_Local, OrqRule_10);
    m_Local->AddKeepClear(south, OrqRule_11);
    // With the two records above in place, East shows green and South red. Far, which has no
    // record, stays white.
    radar->Update(m_Boat);
    EXPECT_EQ(Emissive(radar->GetBoatMarker(1)), Rgb(0, 1, 0)) << "priority over the local boat";
    EXPECT_EQ(Emissive(radar->GetBoatMarker(2)), Rgb(1, 0, 0)) << "under the local boat's";
    EXPECT_EQ(Emissive(radar->GetBoatMarker(3)), Rgb(1, 1, 1));
}

TEST_F(OrqRadarDockTest, FoldedTheButtonsDoNothingAndLevelTwoHasNoLaylines)
{
    COrqRadarDock* radar = NewRadar();
    EXPECT_TRUE(radar->AreLaylinesOn());
    // State 1 folds the dock. Every button pressed while folded must leave the range and all three
    // switches unchanged, and the radar scene stays hidden.
    radar->SetState(1);
    for (u32 b = 0; b < COrqRadarDock::ButtonCount; ++b)
        Press(radar, b);
    EXPECT_EQ(radar->GetRangeX(), 150.f);
    EXPECT_TRUE(radar->AreLaylinesOn());
    EXPECT_TRUE(radar->AreBoatsOn());
    EXPECT_TRUE(radar->AreMarksOn());
    radar->Update(m_Boat);
    EXPECT_FALSE(radar->GetRadarScene()->GetOverlayZone()->IsVisible()) << "the radar scene while folded";

    // Once unfolded, one press turns marks off and gives the button the normal shader. A second
    // press brings back the selected shader. The hover message is rewritten on each press.
    radar->SetState(0);
    Press(radar, COrqRadarDock::Button_Marks);
    EXPECT_FALSE(radar->AreMarksOn());
    EXPECT_EQ(radar->GetButton(COrqRadarDock::Button_Marks)->GetShader(),
              COrqMainPanel::GetButtonShader(COrqMainPanel::Shader_Normal));
    EXPECT_STREQ(m_UI->GetMessage().GetText().GetText(), COrqLanguage::GetString(46)) << "hover refreshed";
    Press(radar, COrqRadarDock::Button_Marks);
    EXPECT_EQ(radar->GetButton(COrqRadarDock::Button_Marks)->GetShader(),
              COrqMainPanel::GetButtonShader(COrqMainPanel::Shader_Selected));
}

TEST_F(OrqRadarDockTest, AtLevelTwoTheLaylinesAreOffAndStayOff)
{
    COrqRadarDock* radar = NewRadar(2);
    EXPECT_FALSE(radar->AreLaylinesOn());
    // At level two the laylines button cannot turn the laylines on. Even while racing towards a
    // mark, the axis and the ring stay hidden.
    Press(radar, COrqRadarDock::Button_Laylines);
    EXPECT_FALSE(radar->AreLaylinesOn());
    m_Local->SetStatus(COrqReferee::Status_Racing);
    m_Local->SetMark(m_Regatta->GetCourseComponent(2));
    radar->Update(m_Boat);
    EXPECT_FALSE(radar->GetLine(COrqRadarDock::Line_Axis)->IsVisible());
    EXPECT_FALSE(radar->GetRing()->IsVisible());
}

TEST_F(OrqRadarDockTest, TheNextMarkOrTheFinishLineIsRed)
{
    COrqRadarDock* radar = NewRadar();
    m_Local->SetMark(m_Regatta->GetCourseComponent(2));
    m_Local->SetStatus(COrqReferee::Status_BeforeStart);
    radar->Update(m_Boat);
    // Seven course components carry mark markers here. Before the start none of them is the goal,
    // so all are white.
    EXPECT_EQ(radar->GetMarkCount(), 7u);
    for (u32 i = 0; i < 7; ++i)
        EXPECT_EQ(Emissive(radar->GetMarkMarker(i)), Rgb(1, 1, 1)) << "before the start " << i;
    // The finishing line's left end lies 100 ahead of the local boat, giving 100 / 150 ≈ 0.667
    // units.
    EXPECT_FLOAT_EQ(Y(radar->GetMarkMarker(5)), 100.f / 150.f) << "the finishing line's left end";
    m_Local->SetStatus(COrqReferee::Status_Racing);
    // While racing, only the current mark, component 2, turns red. At 400 / 150 ≈ 2.67 units it
    // lies outside the half-size 2 and is hidden. Marker 7 has no eighth mark behind it.
    radar->Update(m_Boat);
    for (u32 i = 0; i < 7; ++i)
        EXPECT_EQ(Emissive(radar->GetMarkMarker(i)), i == 2 ? Rgb(1, 0, 0) : Rgb(1, 1, 1)) << i;
    EXPECT_FALSE(Shown(radar->GetMarkMarker(2))) << "400 m away: off the radar";
    EXPECT_FALSE(Shown(radar->GetMarkMarker(7)));
    // On the final leg the finishing line's ends are the goal.
    m_Local->SetStatus(COrqReferee::Status_FinalLeg);
    // On the final leg markers 5 and 6, the two finish ends, are red instead.
    radar->Update(m_Boat);
    for (u32 i = 0; i < 7; ++i)
        EXPECT_EQ(Emissive(radar->GetMarkMarker(i)), i >= 5 ? Rgb(1, 0, 0) : Rgb(1, 1, 1))
            << "final leg " << i;

    // Turning marks off hides every marker slot, not only the seven in use.
    Press(radar, COrqRadarDock::Button_Marks);
    radar->Update(m_Boat);
    for (u32 i = 0; i < COrqRadarDock::MarkerCount; ++i)
        EXPECT_FALSE(Shown(radar->GetMarkMarker(i))) << "marks switched off " << i;

    // Nine course mobils: the markers end at eight.
    AddComponent(EOrqCourseComponentType_In, EOrqCourseComponentSide_Left, 0.f, 50.f);
    AddComponent(EOrqCourseComponentType_In, EOrqCourseComponentSide_Left, 0.f, 60.f);
    // This second press turns the marks back on. Nine components now exceed the marker slots, so
    // the count is capped at MarkerCount and the last slot is filled.
    Press(radar, COrqRadarDock::Button_Marks);
    radar->Update(m_Boat);
    EXPECT_EQ(radar->GetMarkCount(), COrqRadarDock::MarkerCount);
    EXPECT_TRUE(Shown(radar->GetMarkMarker(7)));
}

TEST_F(OrqRadarDockTest, WithTheBoatsSwitchOffOnlyTheLocalBoatStays)
{
    COrqRadarDock* radar = NewRadar();
    // Removing and re-adding the local player places it second in the referee's list, so marker 0
    // is "Before", 1 is the local boat and 2 is "After". Markers follow list order and the local
    // boat does not move to slot 0.
    m_Referee->RemoveCompetitor(m_Player);
    AddOther("Before", 10.f, 0.f);
    m_Local = m_Referee->AddCompetitor(m_Player, 1);
    AddOther("After", -10.f, 0.f);
    // With boats off, only the local boat's slot stays shown, whatever its index.
    Press(radar, COrqRadarDock::Button_Boats);
    ASSERT_FALSE(radar->AreBoatsOn());
    radar->Update(m_Boat);
    EXPECT_FALSE(Shown(radar->GetBoatMarker(0))) << "listed before the local boat";
    EXPECT_TRUE(Shown(radar->GetBoatMarker(1)));
    EXPECT_FALSE(Shown(radar->GetBoatMarker(2)));
    Press(radar, COrqRadarDock::Button_Boats);
    radar->Update(m_Boat);
    for (u32 k = 0; k < 3; ++k)
        EXPECT_TRUE(Shown(radar->GetBoatMarker(k))) << k;

    // Nine boats: eight markers, nothing overruns.
    for (u32 k = 0; k < 6; ++k)
        AddOther(("Boat" + std::to_string(k)).c_str(), 5.f * static_cast<f32>(k), 5.f);
    ASSERT_EQ(m_Referee->GetCompetitorCount(), 9u);
    // The list now holds Before, the local boat, After and Boat0..Boat5. Slot 7 is Boat4 at x = 5
    // × 4 = 20, giving 20 / 150. Boat5 gets no marker.
    radar->Update(m_Boat);
    EXPECT_FLOAT_EQ(X(radar->GetBoatMarker(7)), 20.f / 150.f) << "the eighth boat; the ninth has none";
    EXPECT_TRUE(Shown(radar->GetBoatMarker(7)));
}

TEST_F(OrqRadarDockTest, LaylinesAxisAndRingFollowTheLeg)
{
    COrqRadarDock* radar = NewRadar();
    ASSERT_NE(radar->GetRing(), nullptr);
    // The ring hangs under the radar mobil's tree, so it moves with the radar rather than with the
    // HUD.
    ASSERT_EQ(radar->GetRing()->GetParent(), radar->GetRadarMobil()->GetTree());
    EXPECT_FALSE(radar->GetRing()->IsVisible()) << "hidden at first";
    m_Local->SetStatus(COrqReferee::Status_Racing);
    m_Local->SetMark(m_Regatta->GetCourseComponent(2));
    // The zone is measured from the hull's ends.
    m_Local->SetPosition(GmVec2{0.f, 390.f});
    // The bow is 5 short of the mark at (0, 400), inside the 20 zone, which is two lengths of this
    // 10-long hull.
    m_Local->SetBow(GmVec2{0.f, 395.f});
    m_Local->SetStern(GmVec2{0.f, 385.f});
    radar->Update(m_Boat);
    for (u32 line = 0; line < COrqRadarDock::LineCount; ++line)
        EXPECT_TRUE(radar->GetLine(line)->IsVisible()) << line;
    // The axis from the start line's middle (0, 0) to the first mark (0, 400),
    // in the radar scene's units (the radar's half-size 2).
    const std::vector<f32> axis = Ends(radar->GetLine(COrqRadarDock::Line_Axis));
    // The axis runs from 0 - 390 = -390 to 400 - 390 = 10, each value divided by the range 150 and
    // then by 2. That gives -1.3 and about 0.033.
    EXPECT_FLOAT_EQ(axis[1], -390.f / 150.f / 2.f);
    EXPECT_FLOAT_EQ(axis[3], 10.f / 150.f / 2.f);
    // The laylines start at the mark.
    EXPECT_FLOAT_EQ(Ends(radar->GetLine(COrqRadarDock::Line_First))[1], 10.f / 150.f / 2.f);

    // The ring: red inside the zone (two hull lengths), orange outside.
    EXPECT_TRUE(radar->GetRing()->IsVisible());
    EXPECT_EQ(Emissive(radar->GetRing()), Rgb(1, 0, 0));
    // The expected ring scale is 2 / 150 × 20 ≈ 0.267.
    EXPECT_FLOAT_EQ(radar->GetRing()->GetLocation().m_Rot.m[0], 2.f / 150.f * 20.f);
    // Only the hull ends move, 95 from the mark, while the position stays at 390. So the colour
    // follows bow and stern, not position.
    m_Local->SetBow(GmVec2{0.f, 305.f});
    m_Local->SetStern(GmVec2{0.f, 295.f});
    radar->Update(m_Boat);
    EXPECT_EQ(Emissive(radar->GetRing()), Rgb(1, 0.5f, 0));

    // A leg of another kind than a beat or a run: no laylines; the axis and
    // the ring stay.
    m_Regatta->RemoveCourseComponent(4);
    // Removing component 4 and aiming at component 3 makes a leg of kind 4. That hides both
    // laylines while the axis and ring remain.
    m_Local->SetMark(m_Regatta->GetCourseComponent(3));
    ASSERT_EQ(COrqISAFRuleEngine::GetLegKind(m_Local), 4u);
    radar->Update(m_Boat);
    EXPECT_FALSE(radar->GetLine(COrqRadarDock::Line_First)->IsVisible());
    EXPECT_FALSE(radar->GetLine(COrqRadarDock::Line_Second)->IsVisible());
    EXPECT_TRUE(radar->GetLine(COrqRadarDock::Line_Axis)->IsVisible());
    EXPECT_TRUE(radar->GetRing()->IsVisible());

    // On the final leg the goal is the finish line's middle (0, 100): the
    // ring (orange, no mark zone there) and the laylines stand on it; the
    // start line's middle (0, 0) stands for it without both finish ends.
    m_Local->SetMark(m_Regatta->GetCourseComponent(2));
    m_Local->SetStatus(COrqReferee::Status_FinalLeg);
    m_Local->SetBow(GmVec2{0.f, 395.f});
    m_Local->SetStern(GmVec2{0.f, 385.f});
    radar->Update(m_Boat);
    EXPECT_TRUE(radar->GetRing()->IsVisible());
    // The goal is the finish middle at 100, so 100 - 390 = -290, divided by 300 gives about
    // -0.967. The bow at 395 is 295 away from it, and the ring is orange.
    EXPECT_FLOAT_EQ(radar->GetRing()->GetLocation().m_Trans.y, -290.f / 150.f / 2.f);
    EXPECT_EQ(Emissive(radar->GetRing()), Rgb(1, 0.5f, 0));
    EXPECT_TRUE(radar->GetLine(COrqRadarDock::Line_First)->IsVisible());
    EXPECT_FLOAT_EQ(Ends(radar->GetLine(COrqRadarDock::Line_First))[1], -290.f / 150.f / 2.f);
    // Once the last component is removed, the finish lacks an end, so the ring falls back to the
    // start middle: -390 / 300 = -1.3.
    m_Regatta->RemoveCourseComponent(m_Regatta->GetCourseComponentCount() - 1);
    radar->Update(m_Boat);
    EXPECT_FLOAT_EQ(radar->GetRing()->GetLocation().m_Trans.y, -390.f / 150.f / 2.f);

    // Switched off: nothing.
    Press(radar, COrqRadarDock::Button_Laylines);
    // The laylines button hides all the lines, the axis included, without any Update being called.
    for (u32 line = 0; line < COrqRadarDock::LineCount; ++line)
        EXPECT_FALSE(radar->GetLine(line)->IsVisible()) << line;
}

TEST_F(OrqRadarDockTest, TheRadarSceneCoversTheRadarAreaOnTheHudCamera)
{
    COrqRadarDock* radar = NewRadar();
    CScene2d* scene = radar->GetRadarScene();
    ASSERT_NE(scene, nullptr);
    CSceneCamera* camera = m_UI->GetMainCamera();
    bool listed = false;
    // The dock must have registered its scene among the main camera's overlays.
    for (u32 i = 0; i < camera->GetOverlayCount(); ++i)
        listed = listed || camera->GetOverlay(i) == scene;
    EXPECT_TRUE(listed);
    // The radar area (-2, -2)..(2, 2) of the 11 x 8.25 field over the whole
    // window.
    const f32* rect = scene->GetOverlayRect();
    // The field's half-sizes are 5.5 and 4.125, so -2 maps to about -0.364 and -0.485. The right
    // and top ends lie 0.0025 short of 2 / 5.5 and 2 / 4.125.
    EXPECT_FLOAT_EQ(rect[0], -2.f / 5.5f);
    EXPECT_FLOAT_EQ(rect[1], -2.f / 4.125f);
    EXPECT_FLOAT_EQ(rect[2], 2.f / 5.5f - 0.0025f);
    EXPECT_FLOAT_EQ(rect[3], 2.f / 4.125f - 0.0025f);
    radar->Update(m_Boat);
    EXPECT_TRUE(scene->GetOverlayZone()->IsVisible());
    // Toggle starts the fold animation. While it runs, the scene and the highlight are hidden, and
    // the markers can be neither picked nor focused.
    radar->Toggle();
    radar->Update(m_Boat);
    EXPECT_FALSE(scene->GetOverlayZone()->IsVisible()) << "not while animating";
    EXPECT_FALSE(radar->GetHighlight()->IsVisible());
    EXPECT_FALSE(radar->GetBoatMarker(0)->GetElementTree()->HasFlag(CPlugTree::Flag_IsPickable));
    EXPECT_EQ(radar->GetBoatMarker(0)->GetFlags() & COrqUIBase::Flag_CanHaveFocus, 0u);

    // A radar solid without its area: the scene has no place and stays hidden.
    WriteColouredSolid(COrqUIPlayer::RadarSolid, {NamedQuad("dockRadar", 3.f, 3.f, 3.5f, 3.5f)});
    // The rewritten solid has no "radar" quad, so the new dock has no rectangle for its scene and
    // keeps it hidden.
    RestartData();
    COrqRadarDock* bare = m_UI->CreateRadarDock(0);
    bare->Update(m_Boat);
    EXPECT_FALSE(bare->GetRadarScene()->GetOverlayZone()->IsVisible());
}

TEST_F(OrqRadarDockTest, CompassFollowsHeadingWindAndStream)
{
    NewRadar();
    COrqCompassDock* compass = m_UI->CreateCompassDock(0);
    // The heading is π / 2. The rose turns by minus the heading, the two wind needles take their
    // angles as given, and the stream needle takes 1 - π / 2, the current direction minus the
    // heading.
    m_Boat->m_fHeading = GmPi * 0.5f;
    m_Boat->m_fIncidentWindDir = 0.25f;
    m_Boat->m_fApparentWindDir = 0.5f;
    m_Boat->m_fApparantWindIntensity = 12.34f;
    m_Boat->m_fCurrentDir = 1.f;
    m_Boat->m_fCurrentIntensity = 1.25f;
    m_UI->Update();
    const struct
    {
        u32 m_Needle;
        f32 m_Angle;
    } needles[] = {
        {COrqCompassDock::Needle_Rose, -GmPi * 0.5f},
        {COrqCompassDock::Needle_TrueWind, 0.25f},
        {COrqCompassDock::Needle_ApparentWind, 0.5f},
        {COrqCompassDock::Needle_Stream, 1.f - GmPi * 0.5f},
    };
    for (const auto& n : needles)
    {
        const COrqHudNeedle* needle = compass->GetNeedle(n.m_Needle);
        GmIso4 expected = needle->GetAuthoredLocation();
        expected.RotateZ(n.m_Angle);
        // All nine entries of the 3 × 3 rotation are compared against the authored placement
        // turned by the expected angle.
        for (u32 i = 0; i < 9; ++i)
            EXPECT_NEAR(needle->GetElementTree()->GetLocation().m_Rot.m[i], expected.m_Rot.m[i], 1e-6f)
                << n.m_Needle;
    }
    // 12.34 shows as "12.3" and 1.25 as "1.2". The angles are in degrees: 0.5 rad ≈ 28.6 shows as
    // "28", and 1 rad ≈ 57.3 shows as "57". The stream direction text comes from the raw current
    // direction, not from the needle's angle.
    const struct
    {
        u32 m_Text;
        const char* m_Value;
    } texts[] = {
        {COrqCompassDock::Text_WindSpeed, "12.3"},
        {COrqCompassDock::Text_WindAngle, "28"},
        {COrqCompassDock::Text_StreamSpeed, "1.2"},
        {COrqCompassDock::Text_StreamDirection, "57"},
    };
    for (const auto& t : texts)
        EXPECT_STREQ(compass->GetText(t.m_Text)->GetText().GetText(), t.m_Value) << t.m_Text;

    // Focusing the stream needle puts language string 38 in the message line.
    compass->SetFocusedElement(compass->GetNeedle(COrqCompassDock::Needle_Stream));
    EXPECT_STREQ(m_UI->GetMessage().GetText().GetText(), COrqLanguage::GetString(38));

    // Folded and still: nothing moves.
    compass->SetState(1);
    // The compass is folded, so the new intensity of 5 is never written and the old text remains.
    m_Boat->m_fApparantWindIntensity = 5.f;
    m_UI->Update();
    EXPECT_STREQ(compass->GetText(COrqCompassDock::Text_WindSpeed)->GetText().GetText(), "12.3");
}

TEST(OrqRingVisual, BuildsFiveVerticesASectionAroundTheCircle)
{
    CMwNodRef<COrqRingVisual> ring(new COrqRingVisual);
    EXPECT_TRUE(ring->HasFlag(COrqRingVisual::RingFlag));
    const f32 colour[4] = {1.f, 0.5f, 0.f, 1.f};
    // The arguments are radius 1, factor 0.05 and 20 sections. Each section has 5 points, giving 5
    // × 20 = 100 vertices.
    ring->Build(colour, nullptr, 1.f, 0.05f, 20);
    ASSERT_EQ(ring->GetNbPointX(), 5u);
    ASSERT_EQ(ring->GetNbPointZ(), 20u);
    ASSERT_EQ(ring->GetVertexCount(), 100u);
    // b is the radius times the factor times 1/√2. The section's corners sit at 1 ± b across and
    // ±b in z, and the fifth point repeats the first to close the section.
    const f32 b = 1.f * 0.05f * 0.70710677f;
    const CPlugVertex* v = ring->GetVertices();
    const GmVec3 first[5] = {{1 - b, 0, -b}, {1 + b, 0, -b}, {1 - b, 0, b}, {1 + b, 0, b}, {1 - b, 0, -b}};
    const f32 normalZ[5] = {-1, -1, -1, 1, -1};
    for (u32 i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ(v[i].m_Position.x, first[i].x) << i;
        EXPECT_FLOAT_EQ(v[i].m_Position.y, first[i].y) << i;
        EXPECT_FLOAT_EQ(v[i].m_Position.z, first[i].z) << i;
        EXPECT_EQ(v[i].m_Normal.z, normalZ[i]) << i;
        // The green channel comes from colour[1], which is 0.5.
        EXPECT_EQ(v[i].m_Color[1], 0.5f);
    }
    // Section 5 at a quarter of the way round (step 2 pi / 19).
    const f32 theta = 5.f * 2.f * GmPi / 19.f;
    // Twenty sections whose last one repeats the first give a step of 2π / 19. Section 5 is at 10π
    // / 19 ≈ 1.65 rad, and vertex 5 × 5 + 1 is its outer point at radius 1 + b.
    EXPECT_NEAR(v[5 * 5 + 1].m_Position.x, (1 + b) * std::cos(theta), 1e-6f);
    EXPECT_NEAR(v[5 * 5 + 1].m_Position.y, (1 + b) * std::sin(theta), 1e-6f);
    // The last section closes on the first.
    for (u32 i = 0; i < 5; ++i)
    {
        // Vertices 95..99 form section 19, at angle 2π, which must land on section 0 up to float
        // error.
        EXPECT_NEAR(v[95 + i].m_Position.x, v[i].m_Position.x, 1e-5f) << i;
        EXPECT_NEAR(v[95 + i].m_Position.y, v[i].m_Position.y, 1e-5f) << i;
    }

    // A transform moves every position; the generic shaders show emission only.
    GmIso4 shift = GmIso4Identity;
    // Moving by 3 in z shifts the first vertex from -b to 3 - b.
    shift.SetTranslation(0.f, 0.f, 3.f);
    ring->Build(colour, &shift, 1.f, 0.05f, 20);
    EXPECT_FLOAT_EQ(ring->GetVertices()[0].m_Position.z, 3.f - b);
    CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
    shader->SetUseAmbientDiffuse(true, true);
    // The ambient and diffuse flags were set just before this call, so their being cleared shows
    // that AdaptShader removes them.
    ring->AdaptShader(shader.Get());
    const u32 flags = shader->GetColorBlock().m_GenericFlags;
    EXPECT_EQ(flags & CPlugShaderGeneric::Flag_UseAmbient, 0u);
    EXPECT_EQ(flags & CPlugShaderGeneric::Flag_UseDiffuse, 0u);
}
