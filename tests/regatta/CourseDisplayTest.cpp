// The course display: one record per rendering camera, the passing and
// finish indicators, the render callback that shows each camera its own
// record, and the indicator setters.
#include "hms/HmsCamera.h"
#include "hms/HmsItem.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"

#include "RegattaCourseTestUtil.h"
#include "RegattaStartTestUtil.h"
#include "geometry/GmTestAngles.h"

#include <cmath>

namespace
{
// Adds to the regatta start fixture the helpers these tests share and three cameras. A and B get
// course display records, while C mostly stands for a camera the regatta has no record for (until
// the colour loop of the first test gives it one).
class CourseDisplayTest : public RegattaStartFixture
{
protected:
    // Returns null rather than crashing when the line mobil was not built or its item has no
    // solid, so callers can check the result with ASSERT_NE.
    CPlugTree* LineTree(const char* name) const
    {
        CSceneMobil* line = m_Regatta->GetLineMobil();
        CPlugSolid* solid = line ? line->GetItem()->GetSolid() : nullptr;
        return solid ? solid->FindTreeById(MwId::CreateFromName(name)) : nullptr;
    }
    // What the camera pass does before it draws the mobil's item.
    static void Render(CSceneMobil* mobil, CHmsCamera* camera)
    {
        CHmsItem* item = mobil->GetItem();
        ASSERT_NE(item->m_RenderCallback, nullptr);
        bool visible = true;
        // The flag starts true and must stay true: the callback shows or hides the trees and
        // mobils itself instead of vetoing the draw.
        item->m_RenderCallback(item->GetCallbackContext(), camera, &visible);
        EXPECT_TRUE(visible);
    }
    static GmVec3 Emissive(const CPlugShaderApply* shader)
    {
        // Only the first three floats of the emissive block are read; alpha is not compared.
        const f32* rgb = shader->GetColor(SPlugColorBlock::EmissiveRGB);
        return {rgb[0], rgb[1], rgb[2]};
    }
    // The record's frame time becomes exactly the step.
    void ClockStep(u32 ms)
    {
        // The first update sets the clock's previous time, so the second one measures only the
        // step; ClockStep(250) gives the frame time of 0.25 s asserted by the passing indicator
        // test.
        Frame(10);
        m_Regatta->UpdateClock();
        Frame(ms);
        m_Regatta->UpdateClock();
    }

    // Each camera is held by reference for the fixture's lifetime, so records keyed on it never
    // point to a released camera.
    CMwNodRef<CHmsCamera> m_CameraA{new CHmsCamera};
    CMwNodRef<CHmsCamera> m_CameraB{new CHmsCamera};
    CMwNodRef<CHmsCamera> m_CameraC{new CHmsCamera};
};

TEST_F(CourseDisplayTest, TwoPlayersSeeTheirOwnStartLineColours)
{
    BuildFleetCourse();
    Bind();
    m_Regatta->BuildLineMobil(m_Scene.Get());
    CPlugTree* start = LineTree("Start");
    CPlugTree* end = LineTree("End");
    ASSERT_NE(start, nullptr);
    ASSERT_NE(end, nullptr);
    CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
    // The start tree now carries the shader whose emissive colour the render callback writes per
    // camera.
    start->SetShader(shader.Get());
    ASSERT_EQ(start->GetShader(), shader.Get());

    // What the referee asks each frame: every display off, then what the
    // boat's status calls for (status 1 in a fleet race: red; status 2: green).
    for (CHmsCamera* camera : {m_CameraA.Get(), m_CameraB.Get()})
    {
        m_Regatta->SetStartLineDisplay(false, 0, camera);
        m_Regatta->SetFinishLineDisplay(false, camera);
        m_Regatta->SetMarkIndicator(nullptr, false, camera);
        m_Regatta->SetFinishIndicator(false, camera);
    }
    // A asks for status 1 (red) and B for status 2 (green); only B also asks for the finish line.
    m_Regatta->SetStartLineDisplay(true, 1, m_CameraA.Get());
    m_Regatta->SetStartLineDisplay(true, 2, m_CameraB.Get());
    m_Regatta->SetFinishLineDisplay(true, m_CameraB.Get());
    // Several calls per camera still leave one record per camera.
    EXPECT_EQ(m_Regatta->GetCourseDisplayCount(), 2u);

    CSceneMobil* line = m_Regatta->GetLineMobil();
    // Rendering for A shows the start line, hides the end line and writes red into the shared
    // shader.
    Render(line, m_CameraA.Get());
    EXPECT_TRUE(start->IsVisible());
    EXPECT_FALSE(end->IsVisible());
    ExpectAt(Emissive(shader.Get()), 1, 0, 0);

    Render(line, m_CameraB.Get());
    EXPECT_TRUE(start->IsVisible());
    EXPECT_TRUE(end->IsVisible());
    ExpectAt(Emissive(shader.Get()), 0, 1, 0);

    // A camera without a record leaves the items as the last one left them.
    Render(line, m_CameraC.Get());
    // These are still B's settings: the end line stays visible and the colour stays green.
    EXPECT_TRUE(end->IsVisible());
    ExpectAt(Emissive(shader.Get()), 0, 1, 0);
    // Rendering for an unknown camera does not create a record for it.
    EXPECT_EQ(m_Regatta->GetCourseDisplayCount(), 2u);

    // The kinds: yellow, red, green; the finish line always green.
    const GmVec4 colours[] = {{1, 1, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
    // Kind 0 is yellow, 1 is red and 2 is green, each with alpha 1. The first call here creates
    // C's record.
    for (u32 kind = 0; kind < 3; ++kind)
    {
        m_Regatta->SetStartLineDisplay(true, kind, m_CameraC.Get());
        const GmVec4& c = m_Regatta->FindCourseDisplay(m_CameraC.Get())->m_StartColor;
        EXPECT_TRUE(c.x == colours[kind].x && c.y == colours[kind].y && c.z == colours[kind].z && c.w == 1.f)
            << kind;
    }
    const GmVec4& finish = m_Regatta->FindCourseDisplay(m_CameraB.Get())->m_FinishColor;
    EXPECT_TRUE(finish.x == 0.f && finish.y == 1.f && finish.z == 0.f && finish.w == 1.f);
}

TEST_F(CourseDisplayTest, PassingIndicatorsSpinOppositeWaysOverTheirMark)
{
    BuildFleetCourse();
    // The fleet course's first mark lies on the right at (50, 200); the added mark lies on the
    // left at (-40, 120).
    COrqCourseComponent* rightMark = m_Regatta->GetFirstMark();
    COrqCourseComponent* leftMark = AddMark(EOrqCourseComponentSide_Left, -40, 120);
    Bind();
    ClockStep(250);
    ASSERT_NEAR(m_Regatta->GetFrameTime(), 0.25f, 1e-5f);
    const f32 angle = 0.25f * 0.5f * 2 * Pi; // frame time x turns per second x 2 pi

    // Two rounds, so each indicator is turned twice: 2 x pi/4 = pi/2 in all, since angle = 0.25 x
    // 0.5 x 2 pi = pi/4.
    for (u32 k = 0; k < 2; ++k)
    {
        m_Regatta->SetMarkIndicator(rightMark, true, m_CameraA.Get());
        m_Regatta->SetMarkIndicator(leftMark, true, m_CameraB.Get());
    }
    const COrqCourseDisplay* a = m_Regatta->FindCourseDisplay(m_CameraA.Get());
    const COrqCourseDisplay* b = m_Regatta->FindCourseDisplay(m_CameraB.Get());
    ASSERT_TRUE(a && b);
    // Each record shows only the indicator for its mark's side.
    EXPECT_EQ(a->m_RightIndicatorShown, 1u);
    EXPECT_EQ(a->m_LeftIndicatorShown, 0u);
    EXPECT_EQ(b->m_LeftIndicatorShown, 1u);
    EXPECT_EQ(b->m_RightIndicatorShown, 0u);

    // Each call turns the indicator a further frame's angle, one way per side.
    GmMat3 right = GmMat3Identity;
    // The right indicator turns by a negative angle about Y and the left by a positive one.
    right.RotateY(-2 * angle);
    GmMat3 left = GmMat3Identity;
    left.RotateY(2 * angle);
    // All nine entries of the 3x3 rotation are compared.
    for (u32 i = 0; i < 9; ++i)
    {
        EXPECT_NEAR(a->m_RightIndicatorLocation.m_Rot.m[i], right.m[i], 1e-5f);
        EXPECT_NEAR(b->m_LeftIndicatorLocation.m_Rot.m[i], left.m[i], 1e-5f);
    }
    // Each indicator sits on its mark's position at height 0.
    ExpectAt(a->m_RightIndicatorLocation.m_Trans, 50, 0, 200);
    ExpectAt(b->m_LeftIndicatorLocation.m_Trans, -40, 0, 120);
}

TEST_F(CourseDisplayTest, FinishIndicatorBouncesOverTheFinishLineUntilAMarkCallHidesIt)
{
    BuildFleetCourse();
    Bind();
    // 2.5 s makes sin(now) large enough that the bounce checked next is clearly above zero.
    Frame(2500);
    m_Regatta->UpdateClock();
    m_Regatta->SetFinishIndicator(true, m_CameraA.Get());
    const COrqCourseDisplay* a = m_Regatta->FindCourseDisplay(m_CameraA.Get());
    EXPECT_EQ(a->m_FinishIndicatorShown, 1u);
    const f32 bounce = std::fabs(std::sin(m_Regatta->GetNow() * 1.f) * 10.f);
    ASSERT_GT(bounce, 0.1f);
    // The finish indicator rises by |sin(now) x 10| above (30, 300).
    ExpectAt(a->m_FinishIndicatorLocation.m_Trans, 30, bounce, 300);

    // A mark call with false also hides the finish indicator, so all three flags drop to zero.
    m_Regatta->SetMarkIndicator(m_Regatta->GetFirstMark(), false, m_CameraA.Get());
    EXPECT_EQ(a->m_FinishIndicatorShown, 0u);
    EXPECT_EQ(a->m_RightIndicatorShown, 0u);
    EXPECT_EQ(a->m_LeftIndicatorShown, 0u);
}

TEST_F(CourseDisplayTest, IndicatorsFollowEachCamerasRecordWhenRendered)
{
    BuildFleetCourse();
    Bind();
    CMwNodRef<CSceneMobil> indicator(new CSceneMobil);
    indicator->CreateSolid();
    m_Regatta->SetRightPassingIndicator(indicator.Get());
    ClockStep(100);
    // A shows the first mark's indicator, and B has a record that shows nothing.
    m_Regatta->SetMarkIndicator(m_Regatta->GetFirstMark(), true, m_CameraA.Get());
    m_Regatta->SetMarkIndicator(nullptr, false, m_CameraB.Get());

    // The callback moves the mobil to A's mark and makes it visible.
    Render(indicator.Get(), m_CameraA.Get());
    EXPECT_TRUE(indicator->IsVisible());
    ExpectAt(indicator->GetLocation(nullptr)->m_Trans, 50, 0, 200);

    Render(indicator.Get(), m_CameraB.Get());
    EXPECT_FALSE(indicator->IsVisible());

    // No record, or no current regatta: the item stays as it was.
    indicator->SetTreeVisible(true);
    Render(indicator.Get(), m_CameraC.Get());
    EXPECT_TRUE(indicator->IsVisible());
    {
        // While it lives, this regatta is the current one; once it is released, none is current,
        // as the next assertion checks.
        CMwNodRef<COrqRegatta> other(new COrqRegatta); // current while it lives
    }
    ASSERT_EQ(COrqRegatta::GetCurrent(), nullptr);
    // With no current regatta, even B's hiding record is not applied.
    Render(indicator.Get(), m_CameraB.Get());
    EXPECT_TRUE(indicator->IsVisible());
}

TEST_F(CourseDisplayTest, IndicatorSettersPlaceTheMobilAndGiveItsItemTheDisplay)
{
    Bind();
    CMwNodRef<CSceneMobil> first(new CSceneMobil);
    CMwNodRef<CSceneMobil> second(new CSceneMobil);
    // The emitter flag is set first, so the check below shows that the setter clears it.
    first->GetItem()->SetIsLightEmitter(true);
    m_Regatta->SetLeftPassingIndicator(first.Get());
    // The setter puts the mobil in the fixture's sector at the origin.
    EXPECT_EQ(first->GetSector(), m_Sector);
    const GmIso4* at = first->GetLocation(nullptr);
    ASSERT_NE(at, nullptr);
    ExpectAt(at->m_Trans, 0, 0, 0);

    const CHmsItem* item = first->GetItem();
    EXPECT_FALSE(item->GetIsLightEmitter());
    EXPECT_EQ(item->m_RenderCallback, &COrqRegatta::OnCourseItemRender);
    // The item gets a constant-screen-size record: enabled, active, reference size 0.15 and pivot
    // (0, 8, 0, 0).
    const SHmsConstantScreenSize* record = item->GetConstantScreenSize();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_Enabled, 1u);
    EXPECT_EQ(record->m_Active, 1u);
    EXPECT_EQ(record->m_ReferenceSize, 0.15f);
    ExpectAt(record->m_Pivot, 0, 8, 0, 0);

    // Setting it again changes nothing; a new one takes the old one's place.
    const u32 held = first->GetRefCount();
    m_Regatta->SetLeftPassingIndicator(first.Get());
    EXPECT_EQ(first->GetRefCount(), held);
    // Replacing the indicator takes the old mobil out of the sector and drops the regatta's
    // reference, leaving only the test's own.
    m_Regatta->SetLeftPassingIndicator(second.Get());
    EXPECT_EQ(m_Regatta->GetLeftPassingIndicator(), second.Get());
    EXPECT_EQ(first->GetSector(), nullptr);
    EXPECT_EQ(first->GetRefCount(), 1u);
    EXPECT_EQ(second->GetSector(), m_Sector);

    // Saved with its indicators (a seed of the regatta reading fuzz target).
    BuildFleetCourse();
    m_Regatta->SetRightPassingIndicator(first.Get());
    const std::vector<u8> bytes = SaveRegattaFile(*m_Regatta, "fleet_course_indicators");
    // The saved bytes contain the indicator chunk's id.
    EXPECT_NE(FindWord(bytes, COrqRegatta::Chunk_Indicators), std::string::npos);
}

TEST_F(CourseDisplayTest, IndicatorSettersPlaceNothingInASceneWithoutASector)
{
    // A bare scene has no sector, so the setter stores the mobil and its callback but puts it in
    // no scene.
    CMwNodRef<CScene3d> bare(new CScene3d);
    m_Regatta->SetScene(bare.Get());
    CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
    m_Regatta->SetStartEndLineIndicator(mobil.Get());
    EXPECT_EQ(m_Regatta->GetStartEndLineIndicator(), mobil.Get());
    EXPECT_EQ(mobil->GetSector(), nullptr);
    EXPECT_EQ(bare->GetMobilCount(), 0u);
    EXPECT_EQ(mobil->GetItem()->m_RenderCallback, &COrqRegatta::OnCourseItemRender);
    m_Regatta->SetScene(nullptr);
}
} // namespace

namespace
{
// A course read from a file may lack the finish line or a mark's mobil: the
// camera's record then shows no indicator, and nothing missing is read.
TEST_F(CourseDisplayTest, IndicatorsOfAnIncompleteCourseStayHidden)
{
    AddStart(EOrqCourseComponentSide_Left, 0, 0);
    AddStart(EOrqCourseComponentSide_Right, 100, 0);
    COrqCourseComponent* bare =
        AddPoint(EOrqCourseComponentType_In, EOrqCourseComponentSide_Right, 50, 200, false);
    // Only one finish end exists, so the finish indicator has no line to stand over.
    AddFinish(EOrqCourseComponentSide_Left, 0, 300); // one finish end only
    Bind();
    ClockStep(100);
    m_Regatta->SetMarkIndicator(bare, true, m_CameraA.Get());
    m_Regatta->SetFinishIndicator(true, m_CameraB.Get());
    const COrqCourseDisplay* a = m_Regatta->FindCourseDisplay(m_CameraA.Get());
    const COrqCourseDisplay* b = m_Regatta->FindCourseDisplay(m_CameraB.Get());
    ASSERT_TRUE(a && b);
    // The bare mark shows none of the three indicators.
    EXPECT_EQ(a->m_RightIndicatorShown + a->m_LeftIndicatorShown + a->m_FinishIndicatorShown, 0u);
    EXPECT_EQ(b->m_FinishIndicatorShown, 0u);
    // The location is left untouched at the origin.
    ExpectAt(a->m_RightIndicatorLocation.m_Trans, 0, 0, 0);
}
} // namespace
