/*
 * Tests the sail node through the fixture below. It covers the sail's defaults and how attaching
 * the visible and neutral trees changes their flags. It covers the archive round trip and the
 * later lookup of trees by name. It covers the sheet easing and the rotation that easing writes
 * into the visible tree, the luffing coefficient and inflation, and the efficiency against the
 * wind. It also covers the automatic sheet, the head sail hoisting animation and colour marks
 * chosen by key. Most tests first attach the visible tree with SetVisibleTree, since the sheet,
 * hoisting and colour steps act on that tree's location, points or shader.
 */
#include "BoatArchiveTestUtil.h"
#include "BoatSailTestUtil.h"

#include "geometry/GmTestAngles.h"
#include "plug/shader/PlugShaderApply.h"
#include "scene/boat/Voile.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
// A sail 10 high (y) and 2 deep (z), three vertices up its luff.
const std::vector<GmVec3> VoileSailPoints = {{0, 0, 0}, {0, 5, 1}, {0, 10, 2}};

// Fixture giving each test a fresh sail and two trees built over the same three points. The
// visible tree is named "Foc" and the neutral one "FocNeutre", so that after a round trip
// ResolveTrees can find them again below a root.
class VoileTest : public CBoatArchiveTest
{
protected:
    VoileTest()
    {
        // Both trees carry identical points, so after full hoisting the visible tree can be
        // compared directly with VoileSailPoints.
        m_Visible = NewSailTree("Foc", VoileSailPoints);
        m_Neutral = NewSailTree("FocNeutre", VoileSailPoints);
    }

    // The fixture alone holds counted references; attaching a tree to the sail leaves that tree's
    // count at 1, as the first test checks.
    CMwNodRef<CVoile> m_Sail{new CVoile};
    CMwNodRef<CPlugTree> m_Visible;
    CMwNodRef<CPlugTree> m_Neutral;
};

TEST_F(VoileTest, DefaultsTreesAndChunkRoundTrip)
{
    // Defaults of a new sail: the visible name reads "None", the oscillation amplitude coefficient
    // is 1, the sheet damping is near 12.649111, and the ripple phase lies somewhere in [0, 2 pi].
    EXPECT_STREQ(m_Sail->GetVisibleName().GetText(), "None");
    EXPECT_EQ(m_Sail->m_CoefAmplitudeOscillation, 1.0f);
    EXPECT_NEAR(m_Sail->m_Sheet.m_Damping, 12.649111f, 1e-5f);
    EXPECT_GE(m_Sail->m_RipplePhase, 0.0f);
    EXPECT_LE(m_Sail->m_RipplePhase, 2.0f * std::numbers::pi_v<f32>);

    // The visual is first marked static with its change flags cleared, so the expectations show
    // that SetVisibleTree itself drops the static flag and raises GeometryChanged. The same call
    // takes the height 10 and depth 2 from the three points.
    m_Visible->GetVisual()->SetIsGeometryStatic(true);
    m_Visible->GetVisual()->ClearChangedFlags(CPlugVisual::Flags_Changed);
    m_Sail->SetVisibleTree(m_Visible.Get());
    EXPECT_FALSE(m_Visible->GetVisual()->HasFlag(CPlugVisual::Flag_IsGeometryStatic));
    EXPECT_TRUE(m_Visible->GetVisual()->HasFlag(CPlugVisual::Flag_GeometryChanged));
    EXPECT_STREQ(m_Sail->GetVisibleName().GetText(), "Foc");
    EXPECT_EQ(m_Sail->m_MaxY, 10.0f);
    EXPECT_EQ(m_Sail->m_SizeZ, 2.0f);
    EXPECT_EQ(m_Visible->GetRefCount(), 1u);

    // The neutral tree is made visible first so the test can show SetTreeNeutre hiding it and
    // marking its geometry static, the opposite of what happens to the visible tree.
    m_Neutral->SetFlag(CPlugTree::Flag_IsVisible, true);
    m_Sail->SetTreeNeutre(m_Neutral.Get());
    EXPECT_TRUE(m_Neutral->GetVisual()->HasFlag(CPlugVisual::Flag_IsGeometryStatic));
    EXPECT_FALSE(m_Neutral->IsVisible());

    // Every archived field gets a value other than its default, so the round trip cannot pass on
    // defaults alone.
    m_Sail->m_UseEnrouleur = 1;
    m_Sail->m_eSailType = 2;
    m_Sail->m_fDeltaHissage = 0.5f;
    m_Sail->m_CoefSpeedOscillation = 3.0f;
    *m_Sail->GetMwIdPtr() = MwId::CreateFromName("Spi");
    // RoundTrip writes the sail under the chunk name and reads a new sail back. The trees do not
    // travel with it, so the copy has no visible tree until ResolveTrees is called.
    CMwNodRef<CVoile> back = RoundTrip(m_Sail.Get(), "boat_voile");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_UseEnrouleur, 1u);
    EXPECT_EQ(back->m_eSailType, 2u);
    EXPECT_EQ(back->m_fDeltaHissage, 0.5f);
    EXPECT_EQ(back->m_CoefSpeedOscillation, 3.0f);
    EXPECT_STREQ(back->GetMwIdPtr()->GetName().GetText(), "Spi");
    EXPECT_EQ(back->GetVisibleTree(), nullptr);

    // The trees are found again by name below the solid's root.
    CMwNodRef<CPlugTree> root(new CPlugTree);
    root->AddChild(m_Visible.Get());
    root->AddChild(m_Neutral.Get());
    // Finds the visible and neutral trees among the root's children under the names kept through
    // the archive; no inflated tree was ever set, so that one stays null.
    back->ResolveTrees(root.Get());
    EXPECT_EQ(back->GetVisibleTree(), m_Visible.Get());
    EXPECT_EQ(back->GetTreeNeutre(), m_Neutral.Get());
    EXPECT_EQ(back->GetTreeGonfle(), nullptr);
}

TEST_F(VoileTest, UpdateSheetMotionAndRotation)
{
    EXPECT_FALSE(m_Sail->UpdateSheet(0.5f)); // no tree: nothing moves
    // Rest rotation of the visible tree, captured by SetVisibleTree; every later sheet turn is
    // built as RotY(angle) times this rest, not on top of whatever rotation the tree holds.
    GmMat3 rest;
    rest.SetIdentity();
    rest.RotateX(0.3f);
    m_Visible->SetLocationRotation(rest);
    m_Sail->SetVisibleTree(m_Visible.Get());

    // Motion is Sheet_Out when the commanded angle lies farther from zero than the current one,
    // and Sheet_In when nearer, on either side of zero. A gap of 0.005 still reads Sheet_Still
    // even though the angle moves. Example: current 0.5 commanded 0.2 moves half the gap, 0.5 +
    // 0.5 x (0.2 - 0.5) = 0.35, inward.
    const struct
    {
        f32 current, commanded;
        u32 motion;
        f32 after; // rate 0.5: atan(1) / (pi/2) = 0.5 of the difference
    } cases[] = {
        {0.3f, 0.3f, CVoile::Sheet_Still, 0.3f},  {0.0f, 0.005f, CVoile::Sheet_Still, 0.0025f},
        {0.0f, 0.5f, CVoile::Sheet_Out, 0.25f},   {0.5f, 0.2f, CVoile::Sheet_In, 0.35f},
        {0.0f, -0.5f, CVoile::Sheet_Out, -0.25f}, {-0.5f, -0.2f, CVoile::Sheet_In, -0.35f},
    };
    for (const auto& c : cases)
    {
        GmMat3 marker;
        marker.SetIdentity();
        marker.RotateZ(1.0f);
        // A marker rotation that UpdateSheet must overwrite when the angle changes, and must leave
        // untouched when current already equals commanded.
        m_Visible->SetLocationRotation(marker);
        // Reset before each case, so a Sheet_Still result comes from this UpdateSheet call and not
        // from an earlier case.
        m_Sail->m_SheetMotion = CVoile::Sheet_In;
        m_Sail->m_CurrentSheetAngle = c.current;
        m_Sail->m_CommandedSheetAngle = c.commanded;
        m_Sail->UpdateSheet(0.5f);
        EXPECT_EQ(m_Sail->GetSheetMotion(), c.motion) << c.current << " -> " << c.commanded;
        EXPECT_NEAR(m_Sail->m_CurrentSheetAngle, c.after, 1e-6f) << c.current << " -> " << c.commanded;
        // With no angle change the marker must survive; otherwise the rotation is rebuilt from the
        // rest rotation, which wipes the marker.
        GmMat3 expected = marker;
        if (c.current != c.commanded)
        {
            GmMat3 turn;
            turn.SetIdentity();
            turn.RotateY(c.after);
            expected.SetProduct(turn, rest);
        }
        const GmMat3& got = m_Visible->GetLocation().m_Rot;
        // Compares all nine entries of the 3x3 matrix through the address of its first element.
        for (u32 i = 0; i < 9; ++i)
            EXPECT_NEAR((&got.m[0])[i], (&expected.m[0])[i], 1e-6f) << c.current << " -> " << c.commanded;
    }
}

TEST_F(VoileTest, LuffingWidthAndCoefficient)
{
    // Wind 30: width (1.5 - 1) x 0.35 = 0.175; at half the width 1 - 0.25.
    EXPECT_TRUE(m_Sail->UpdateLuffing(0.0875f, 30.0f));
    EXPECT_NEAR(m_Sail->m_LuffCoef, 0.75f, 1e-5f);
    // Unlike the first call this one returns false, and the coefficient stays at 0.75 under wind
    // 40.
    EXPECT_FALSE(m_Sail->UpdateLuffing(0.0875f, 40.0f));
    EXPECT_NEAR(m_Sail->m_LuffCoef, 0.75f, 1e-5f);
    // Wind 5: width 0.466667, half of it gives 0.75 halved.
    m_Sail->UpdateLuffing(0.2333333f, 5.0f);
    EXPECT_NEAR(m_Sail->m_LuffCoef, 0.375f, 1e-4f);
    // An offset of 0.2 lies beyond the width 0.175 at wind 30, so luffing ends: the call returns
    // true, IsLuffing reads 0 and the coefficient falls to 0.
    EXPECT_TRUE(m_Sail->UpdateLuffing(0.2f, 30.0f));
    EXPECT_EQ(m_Sail->IsLuffing(), 0u);
    EXPECT_EQ(m_Sail->m_LuffCoef, 0.0f);

    // Inflation follows the current sheet angle: at -pi/4 it reads 0.5, and at 2, past pi/2, it
    // reads -0.7.
    m_Sail->m_CurrentSheetAngle = -HalfPi / 2.0f;
    m_Sail->UpdateLuffing(1.0f, 10.0f);
    EXPECT_NEAR(m_Sail->m_Inflation, 0.5f, 1e-6f);
    m_Sail->m_CurrentSheetAngle = 2.0f;
    m_Sail->UpdateLuffing(1.0f, 10.0f);
    EXPECT_EQ(m_Sail->m_Inflation, -0.7f);
}

TEST_F(VoileTest, EfficiencyStaysWithinZeroAndOne)
{
    const struct
    {
        f32 wind, sheet, efficiency;
    } cases[] = {
        {2.0f, 0.3f, 1.0f},  // under the ideal angle 0.429
        {0.1f, 1.0f, 0.0f},  // at or past the wind
        {0.05f, 0.2f, 0.0f}, // |a| under the lower limit, s above it
        {1.0f, 0.5f, 0.5f / (1.0f - std::numbers::pi_v<f32> * 0.05f)},
        {-1.0f, -2.0f, 0.0f}, // eased past the wind
    };
    for (const auto& c : cases)
    {
        // GetEfficiency takes the sheet angle from m_Sheet.m_Value, so each case sets that value
        // before the call.
        m_Sail->m_Sheet.m_Value = c.sheet;
        EXPECT_NEAR(m_Sail->GetEfficiency(c.wind), c.efficiency, 1e-5f) << c.wind << " " << c.sheet;
    }
    // The ideal angle uses the wind's magnitude: wind -2 gives 2 - pi/2, about 0.429, the same
    // limit the first case stays under.
    EXPECT_EQ(m_Sail->GetIdealSheetAngle(-2.0f), 2.0f - HalfPi);
}

TEST_F(VoileTest, AutomaticSheetTurnsTowardsTheWind)
{
    m_Sail->SetVisibleTree(m_Visible.Get());
    m_Sail->UpdateAutomaticSheet(-1.0f, 0.0f, 0.0f); // one step at least
    // The target takes the sign opposite to the wind: -1 gives +1 here, and +1 gives -1 for the
    // second sail below.
    EXPECT_EQ(m_Sail->m_Sheet.m_Target, 1.0f);
    const f32 afterOne = m_Sail->m_Sheet.m_Value;
    EXPECT_GT(afterOne, 0.0f);
    // A longer step of 0.5 carries the value further toward the target, while the target stays
    // within pi/2.
    m_Sail->UpdateAutomaticSheet(-1.0f, 0.0f, 0.5f);
    EXPECT_GT(m_Sail->m_Sheet.m_Value, afterOne);
    EXPECT_LE(m_Sail->m_Sheet.m_Target, HalfPi);
    // The visible tree's rotation follows the sheet value as a turn about Y, checked on one entry
    // of the matrix.
    GmMat3 turn;
    turn.SetIdentity();
    turn.RotateY(m_Sail->m_Sheet.m_Value);
    EXPECT_NEAR(m_Visible->GetLocation().m_Rot.m[2], turn.m[2], 1e-6f);

    // A sail without any tree still updates its sheet target and value.
    CMwNodRef<CVoile> other(new CVoile);
    other->UpdateAutomaticSheet(1.0f, 0.0f, 0.01f);
    EXPECT_EQ(other->m_Sheet.m_Target, -1.0f);
    EXPECT_LT(other->m_Sheet.m_Value, 0.0f);
}

TEST_F(VoileTest, HeadSailHoistingShowsFromTheHead)
{
    // With delta 0.5 and a last argument of 0, the two lower points sit at y 0.5 and the head at
    // 0. With a last argument of 1, each point's y and z are back at their original values.
    m_Sail->m_fDeltaHissage = 0.5f;
    m_Sail->SetVisibleTree(m_Visible.Get());
    // Without a neutral tree nothing moves.
    m_Sail->AnimateHeadSailHoisting(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(PositionOf(*m_Visible, 1), VoileSailPoints[1]);

    // Only once a neutral tree is set does the animation move the visible points.
    m_Sail->SetTreeNeutre(m_Neutral.Get());
    m_Sail->AnimateHeadSailHoisting(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(PositionOf(*m_Visible, 0).y, 0.5f); // bunched at the foot
    EXPECT_EQ(PositionOf(*m_Visible, 1).y, 0.5f);
    EXPECT_EQ(PositionOf(*m_Visible, 2).y, 0.0f); // the head at the cut
    m_Sail->AnimateHeadSailHoisting(0.0f, 0.0f, 1.0f);
    for (u32 i = 0; i < 3; ++i)
    {
        EXPECT_EQ(PositionOf(*m_Visible, i).y, VoileSailPoints[i].y);
        EXPECT_EQ(PositionOf(*m_Visible, i).z, VoileSailPoints[i].z);
    }
}

TEST_F(VoileTest, ColourMarksByKey)
{
    CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
    // The colour marks are written through the visible tree's shader, so the shader is attached
    // before the tree is given to the sail.
    m_Visible->SetShader(shader.Get());
    m_Sail->SetVisibleTree(m_Visible.Get());
    const f32 red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    // Setting key 7 a second time adds no entry, so two marks remain, keyed 7 and 8.
    m_Sail->SetColourMark(true, red, 7);
    m_Sail->SetColourMark(false, red, 8);
    m_Sail->SetColourMark(true, red, 7);
    EXPECT_EQ(m_Sail->m_ColourMarks.GetCount(), 2u);

    // Layout of the three floats read back from the shader's emissive colour.
    struct Rgb
    {
        f32 r, g, b;
    };
    // Key 9 has no mark, so emissive stays off; key 7 turns it on with a red of 1.
    m_Sail->ApplyColourMark(9);
    EXPECT_EQ(BoatGet<u32>(*shader, CPlugShaderGeneric::Member_UseEmissive), 0u);
    m_Sail->ApplyColourMark(7);
    EXPECT_EQ(BoatGet<u32>(*shader, CPlugShaderGeneric::Member_UseEmissive), 1u);
    EXPECT_EQ(BoatGet<u32>(*shader, CPlugShaderGeneric::Member_UseEmissiveCV), 0u);
    EXPECT_EQ(BoatGet<Rgb>(*shader, CPlugShaderGeneric::Member_EmissiveRGB).r, 1.0f);
    // Key 8 was set with false, and applying it gives 0.25 in both red and green, not the plain
    // red it was given.
    m_Sail->ApplyColourMark(8);
    EXPECT_EQ(BoatGet<Rgb>(*shader, CPlugShaderGeneric::Member_EmissiveRGB).r, 0.25f);
    EXPECT_EQ(BoatGet<Rgb>(*shader, CPlugShaderGeneric::Member_EmissiveRGB).g, 0.25f);
}
} // namespace
