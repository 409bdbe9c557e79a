// The land yacht: its defaults and members, the polar text, the sail drive,
// the physics slots (pull, yaw, jump, air control, contact rules), the wheel
// set-up, the sail's ripple, the sand and its sound, the flock attractor and
// the chunk.
#include "scene/toys/SceneToySandYacht.h"
#include "../foundation/FuzzSeed.h"
#include "../foundation/LogCapture.h"
#include "../hms/HmsCollisionWorld.h"
#include "SalvorinPaths.h"
#include "SceneTestUtil.h"
#include "audio/PlugSound.h"
#include "boat/BoatArchiveTestUtil.h"
#include "hms/HmsContact.h"
#include "hms/HmsZone.h"
#include "plug/image/PlugBitmap.h"
#include "plug/text/PlugFileText.h"
#include "plug/visual/PlugVisualTriangles.h"
#include "scene/SceneObjectLink.h"
#include "scene/toys/SceneExtraFlocking.h"
#include "scene/toys/SceneMobilFlockAttractor.h"
#include "scene/toys/SceneMobilParticlesFX.h"
#include "scene/toys/SceneToyVehicleTuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>

namespace
{
using Yacht = CSceneToySandYacht;
// Single-precision pi, so angle expectations such as pi / 2, 4 pi + 0.5 and the sheet's limit are
// built in f32, like the members they are compared with.
constexpr f32 YachtPi = std::numbers::pi_v<f32>;

// The sail's mesh: n columns by r rows, x from -1 to 1 across each row
// (row 2 collapsed to one x), z down the rows.
CPlugVisualTriangles* NewYachtSailMesh(u32 n, u32 r)
{
    // The caller owns the returned visual; NewYachtSolid hands it to the sail through a counted
    // reference.
    auto* visual = new CPlugVisualTriangles;
    visual->SetVertexCount(n * r);
    // Vertices are laid out row by row, so row i, column j sits at index i * n + j; the ripple
    // test reads row 4, column 3 of the 11-by-19 mesh at 4 * 11 + 3.
    CPlugVertex* v = visual->GetVertices();
    for (u32 i = 0; i < r; ++i)
        for (u32 j = 0; j < n; ++j)
        {
            // Every column of row 2 gets the same x, 0.5, so that row has no width and RippleSail
            // leaves it as it was. Elsewhere x runs evenly, for example n = 11 and j = 3 give -1 +
            // 6 / 10 = -0.4. n must be above 1, or the divisor n - 1 is zero, and row 2 exists
            // only when r is at least 3.
            const f32 x = i == 2 ? 0.5f : -1.f + 2.f * static_cast<f32>(j) / static_cast<f32>(n - 1);
            // Each vertex starts at y = 7 with its normal along +z, the values the ripple test
            // finds on vertices the ripple leaves untouched.
            v[i * n + j].m_Position = GmVec3{x, 7.f, static_cast<f32>(i)};
            v[i * n + j].m_Normal = GmVec3{0.f, 0.f, 1.f};
        }
    return visual;
}

// The yacht's solid: the three wheels (the side ones hung from their arms,
// 1 m to each side), the mast, the sail with a mesh and the mast's
// collision node.
CPlugSolid* NewYachtSolid(bool withMast)
{
    // Each wheel is a sphere of radius 0.4 centred 0.4 up, so it stands on y = 0.
    CPlugTree* root = new CPlugTree;
    CPlugTree* front = NewShapeTree(GmSurfType_Sphere, {0.4f, 0.4f, 0.4f});
    front->SetIdName("FrontWheel");
    front->SetLocationTranslation(GmVec3{0.f, 0.4f, 2.f});
    root->AddChild(front);
    const char* arms[] = {"LeftAbsorberAngular", "RightAbsorberAngular"};
    const char* wheels[] = {"LeftWheel", "RightWheel"};
    for (u32 side = 0; side < 2; ++side)
    {
        // The arm carries no shape of its own, only its wheel, 1 m to the left or right of the
        // arm's origin, which stands 1 m behind.
        CPlugTree* arm = new CPlugTree;
        arm->SetIdName(arms[side]);
        arm->SetLocationTranslation(GmVec3{0.f, 0.4f, -1.f});
        CPlugTree* wheel = NewShapeTree(GmSurfType_Sphere, {0.4f, 0.4f, 0.4f});
        wheel->SetIdName(wheels[side]);
        wheel->SetLocationTranslation(GmVec3{side == 0 ? -1.f : 1.f, 0.f, 0.f});
        arm->AddChild(wheel);
        root->AddChild(arm);
    }
    // Without the mast there is no Mast, Sail or MastCollision node, which is how
    // SolidBindsTheMastWithItsLogLine gets the "Not Found" line and null sail trees.
    if (withMast)
    {
        CPlugTree* mast = new CPlugTree;
        mast->SetIdName("Mast");
        CPlugTree* sail = new CPlugTree;
        sail->SetIdName("Sail");
        // 11 by 19 gives 209 vertices, the count the ripple works on; a mesh of any other count is
        // left alone.
        sail->SetVisual(CMwNodRef<CPlugVisualTriangles>(NewYachtSailMesh(11, 19)).Get(), nullptr, false);
        mast->AddChild(sail);
        CPlugTree* collision = NewShapeTree(GmSurfType_Sphere, {0.2f, 0.2f, 0.2f});
        collision->SetIdName("MastCollision");
        mast->AddChild(collision);
        root->AddChild(mast);
    }
    // A 300 kg body.
    return NewSolid(root, 300.f);
}

// "VPP_FILE" with two wind speeds, 5 and 15, each three points.
const char* const YachtPolarText = "VPP_FILE\r\n2\r\n5 3 0 1 1.5707964 5 3.1415927 2.5 0 0\r\n"
                                   "15\t3 0 2 1.5707964 9 3.1415927 4.5 0 0\r\n";

// Returns a counted reference, so the text lives as long as the caller holds it, also after
// SetVppFile or MemberSet has taken it.
CMwNodRef<CPlugFileText> NewYachtText(const char* text)
{
    CMwNodRef<CPlugFileText> file(new CPlugFileText);
    file->SetText(text);
    return file;
}

// Each test gets a fresh yacht and an empty HMS zone; Rig binds the solid and optionally puts the
// body in the zone, and the getters read back what PhysicsStep left on the item.
class CSandYachtTest : public CSceneFixture
{
protected:
    CSandYachtTest() : m_Zone(new CHmsZone), m_Yacht(new Yacht) {}

    // Wheels named and bound (all rigid, no suspension), in the bare zone.
    void Rig(bool full = false, bool inZone = true)
    {
        // full picks the arm-hung side wheels and the absorber tuning checked in
        // FullWheelSetUpAndTrails; false gives the three named wheels with no arm ids.
        m_Yacht->SetupWheels(full);
        m_Yacht->SetSolid(CMwNodRef<CPlugSolid>(NewYachtSolid(true)).Get());
        // The sand test passes false and adds the yacht to the sector itself, so no physics step
        // clears the wheel contacts it sets by hand.
        if (!inZone)
            return;
        // The body is made a solid dynamic one before it joins the zone, so PhysicsStep has
        // velocities and force sums to read and write.
        m_Yacht->GetItem()->SetDynamicType(EHmsDynamicType_Solid);
        m_Zone->AddItem(m_Yacht->GetItem(), SceneAt(0, 0, 0));
    }
    // The live tuning, where the steering radius, the brake coefficient and the absorber values
    // are read and changed.
    CSceneToyVehicleTuning& T() { return *m_Yacht->GetCurrentTuning(); }
    // Stands in for the collision world: a ground contact with normal +y at the wheel's force
    // point, on its collision node, accepted, of the given surface id (0 by default), fed to
    // OnContact the way a real contact would be.
    void Touch(u32 wheel, u16 material = 0)
    {
        CHmsContact contact;
        contact.m_OwnTree = m_Yacht->GetWheel(wheel).m_CollisionNode;
        contact.m_Normal = GmVec3{0.f, 1.f, 0.f};
        contact.m_Point = m_Yacht->GetWheel(wheel).m_ForcePoint;
        contact.m_OtherSurfaceId = material;
        contact.m_Accepted = 1;
        m_Yacht->OnContact(&contact);
    }
    // The angular velocity defaults to zero, so a call with one argument also stops any spin.
    void SetVelocity(const GmVec3& v, const GmVec3& w = {0.f, 0.f, 0.f})
    {
        m_Yacht->GetItem()->SetLinearVelocity(v);
        m_Yacht->GetItem()->SetAngularVelocity(w);
    }
    // The item's getters fill an out-parameter; these wrappers return the value so it can go
    // straight into an expectation.
    GmVec3 Linear() const
    {
        GmVec3 v;
        m_Yacht->GetItem()->GetLinearVelocity(v);
        return v;
    }
    GmVec3 Angular() const
    {
        GmVec3 w;
        m_Yacht->GetItem()->GetAngularVelocity(w);
        return w;
    }
    GmVec3 ForceSum() const
    {
        GmVec3 f;
        m_Yacht->GetItem()->GetForceSum(f);
        return f;
    }

    CMwNodRef<CHmsZone> m_Zone;
    CMwNodRef<Yacht> m_Yacht;
};

// ---------------------------------------------------------------- construction and members

TEST_F(CSandYachtTest, ConstructionDefaultsAndSandEffect)
{
    Yacht& y = *m_Yacht;
    // The class id, member count and chunk count pin the class's reflection table; adding a member
    // or chunk changes these numbers.
    EXPECT_EQ(y.GetClassId(), 0x0A102000u);
    EXPECT_TRUE(y.IsKindOf(CSceneToyVehicle::ClassId));
    EXPECT_EQ(y.GetMemberCount(), 61u);
    EXPECT_EQ(y.GetChunkCount(), 20u);
    EXPECT_EQ(y.m_ReferenceSpeed, 250.f);
    // The tuning's top speed is the reference speed times 0.2777778 (1/3.6): 250 gives about
    // 69.44.
    EXPECT_FLOAT_EQ(T().m_MaxSpeed, 250.f * 0.2777778f);
    EXPECT_EQ(y.m_JumpIntensity, 10.f);
    EXPECT_EQ(y.m_FXSandEmitPeriod, 20u);
    EXPECT_EQ(y.m_IsParticles, 1u);
    EXPECT_EQ(y.m_SailFaseilTimePeriod, 0.3f);
    EXPECT_EQ(y.m_SailFaseilSpacePeriod, 3.0f);
    EXPECT_EQ(y.m_SailFaseilAmplitude, 0.5f);
    EXPECT_EQ(y.m_SailGonflement, 1.0f);
    EXPECT_EQ(y.m_SailFermeture, 0.f);
    EXPECT_EQ(y.m_MastRelSpeedMultCoef, 0.1f);
    EXPECT_TRUE(y.m_VehicleFlags & Yacht::VehicleFlag_Steering);
    EXPECT_EQ(y.GetSail().m_Sheet.m_Stiffness, 200.f);
    EXPECT_EQ(y.GetSail().m_Sheet.m_Damping, 15.f);
    EXPECT_EQ(y.GetSail().m_SheetMax, 1.5707964f);
    // No search folder here: the resources loaded by name stay empty.
    EXPECT_EQ(y.GetSandTrailBitmap(), nullptr);
    EXPECT_EQ(y.GetSandSound(), nullptr);
    // The sand effect already exists after construction, 350 particles, attached to the yacht
    // rather than stand-alone.
    const CSceneMobilParticlesFX* fx = y.GetFXSand();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->GetParticleCount(), 350u);
    EXPECT_FALSE(fx->IsStandAlone());
    EXPECT_EQ(fx->m_LifeSpanBase, 250u);
    EXPECT_EQ(fx->m_LifeSpanCoef, 1500u);
    EXPECT_EQ(fx->m_Diam0, 0.4f);
    EXPECT_EQ(fx->m_Diam1, 4.0f);
    EXPECT_EQ(fx->m_DiamTime1, 1.0f);
    EXPECT_EQ(fx->m_Col0.r, 0.968f);
    EXPECT_EQ(fx->m_Col0.b, 0.65f);
    EXPECT_EQ(fx->m_Col0Alpha, 0.3f);
    EXPECT_EQ(fx->m_Col1.g, 0.95f);
    EXPECT_EQ(fx->m_Col1Alpha, 0.f);
    EXPECT_EQ(fx->m_PosJitter, 0.1f);
    EXPECT_EQ(fx->m_SpeedNormBase, 3.f);
    EXPECT_EQ(fx->m_SpeedNormCoef, 0.f);
    EXPECT_EQ(fx->m_SpeedDirJitter, 0.f);
    EXPECT_EQ(fx->m_SpeedNormJitter, 0.f);
    EXPECT_EQ(fx->m_FluidFriction, 0.f);
    EXPECT_EQ(fx->m_PartCountBase, 1u);
    EXPECT_EQ(fx->m_PartCountCoef, 0u);
    // Its default force; SetWind rewrites its x and z and keeps y at -3.
    EXPECT_EQ(fx->m_Force, (GmVec3{-50.f, -3.f, 0.f}));
}

TEST_F(CSandYachtTest, WindSetsTheSandForceAndAnglesAreWrapped)
{
    // A wind direction of pi / 2 puts the whole speed, 20, on the force's x, with z near zero.
    m_Yacht->SetWind(YachtPi / 2.f, 20.f);
    EXPECT_EQ(m_Yacht->m_GlobalWindSpeed, 20.f);
    const GmVec3 force = m_Yacht->GetFXSand()->m_Force;
    EXPECT_NEAR(force.x, 20.f, 1e-4f);
    EXPECT_EQ(force.y, -3.f);
    EXPECT_NEAR(force.z, 0.f, 1e-4f);
    // A NaN direction is ignored, so the direction stays at pi / 2.
    m_Yacht->SetWind(NAN, 5.f); // ignored direction
    EXPECT_FLOAT_EQ(m_Yacht->m_GlobalWindDir, YachtPi / 2.f);
    // At 1e30, subtracting 2 pi leaves the float unchanged, so only a remainder brings the angle
    // into [-pi, pi].
    m_Yacht->SetWind(1e30f, 5.f); // a remainder, not a loop
    EXPECT_LE(std::fabs(m_Yacht->m_GlobalWindDir), YachtPi);
    // 4 pi + 0.5 set through the member table is wrapped to 0.5 and accepted (0 returned).
    const f32 wrapped = 4.f * YachtPi + 0.5f;
    EXPECT_EQ(MemberSet(*m_Yacht, Yacht::Member_WindDir, &wrapped), 0u);
    EXPECT_NEAR(m_Yacht->m_GlobalWindDir, 0.5f, 1e-5f);
    const f32 nan = NAN;
    // Through the member table a NaN is refused with a non-zero result and the previous 0.5 kept.
    EXPECT_NE(MemberSet(*m_Yacht, Yacht::Member_WindDir, &nan), 0u);
    EXPECT_NEAR(m_Yacht->m_GlobalWindDir, 0.5f, 1e-5f);
}

TEST_F(CSandYachtTest, SailMembersAndReferencesOfAnotherClass)
{
    const f32 elasticity = 49.f;
    // Setting the elasticity sets the sheet's stiffness and also rewrites its damping, which the
    // attenuation member reads back as 14.
    EXPECT_EQ(MemberSet(*m_Yacht, Yacht::Member_ElasticiteVoile, &elasticity), 0u);
    EXPECT_EQ(m_Yacht->GetSail().m_Sheet.m_Stiffness, 49.f);
    EXPECT_EQ(m_Yacht->GetSail().m_Sheet.m_Damping, 14.f);
    EXPECT_EQ(MemberGet<f32>(*m_Yacht, Yacht::Member_AttenuationVoile), 14.f);
    const u32 on = 1;
    EXPECT_EQ(MemberSet(*m_Yacht, Yacht::Member_IsSailAutomatic, &on), 0u);
    EXPECT_TRUE(m_Yacht->IsSailAutomatic());
    // 0.01 is below the sail's lower limit, so the set is refused and the angle keeps its pi / 2
    // default.
    const f32 below = 0.01f; // under the sail's lower limit: refused
    EXPECT_NE(MemberSet(*m_Yacht, Yacht::Member_SailMaxChoquingAngle, &below), 0u);
    EXPECT_EQ(MemberGet<f32>(*m_Yacht, Yacht::Member_SailMaxChoquingAngle), 1.5707964f);
    // References: another class is refused and the field kept.
    CMwNodRef<CPlugFileText> text = NewYachtText(YachtPolarText);
    // A text file is accepted as the polar; a bitmap is refused for the polar and for the sand
    // effect, and each field keeps its node.
    EXPECT_EQ(MemberSet(*m_Yacht, Yacht::Member_VppFile, text.Get()), 0u);
    EXPECT_EQ(m_Yacht->GetVppFile(), text.Get());
    CMwNodRef<CPlugBitmap> bitmap(new CPlugBitmap);
    EXPECT_NE(MemberSet(*m_Yacht, Yacht::Member_VppFile, bitmap.Get()), 0u);
    EXPECT_EQ(m_Yacht->GetVppFile(), text.Get());
    CSceneMobilParticlesFX* fx = m_Yacht->GetFXSand();
    EXPECT_NE(MemberSet(*m_Yacht, Yacht::Member_FXSand, bitmap.Get()), 0u);
    EXPECT_EQ(m_Yacht->GetFXSand(), fx);
    // A null sand effect is accepted and clears the field.
    EXPECT_EQ(MemberSet(*m_Yacht, Yacht::Member_FXSand, nullptr), 0u);
    EXPECT_EQ(m_Yacht->GetFXSand(), nullptr);
}

// ---------------------------------------------------------------- polar and drive

TEST_F(CSandYachtTest, PolarTextMustStartWithVppFile)
{
    // The good text parses into two curves; GetSecondCurveSpeed(pi / 2) returns 9, the value
    // written in the text.
    CMwNodRef<CPlugFileText> good = NewYachtText(YachtPolarText);
    m_Yacht->SetVppFile(good.Get());
    ASSERT_EQ(m_Yacht->GetPolar().GetCurveCount(), 2u);
    EXPECT_EQ(m_Yacht->GetVppFile(), good.Get());
    EXPECT_FLOAT_EQ(m_Yacht->GetPolar().GetSecondCurveSpeed(1.5707964f), 9.f); // not scaled
    // A first token of any length is compared whole (no fixed buffer).
    const std::string longToken = "VPP_FILE" + std::string(100000, 'X') + " 2";
    // Each bad text leaves the previous file and its two curves. "VPP_FILE2" fails because the
    // whole first token is compared, the lower-case name fails on case, the empty text has no
    // token, and the 100000-character token must not overrun anything.
    for (const std::string& other : {std::string("VPP_FILE2 1 5 1 0 1 0 0"),
                                     std::string("vpp_file 1 5 1 0 1 0 0"), std::string(), longToken})
    {
        // Only the first 20 characters go into the trace, keeping the long token out of the
        // failure message.
        SCOPED_TRACE(other.substr(0, 20));
        CMwNodRef<CPlugFileText> bad = NewYachtText(other.c_str());
        m_Yacht->SetVppFile(bad.Get());
        EXPECT_EQ(m_Yacht->GetVppFile(), good.Get());
        EXPECT_EQ(m_Yacht->GetPolar().GetCurveCount(), 2u);
    }
    // A null file is ignored, not a clear.
    m_Yacht->SetVppFile(nullptr); // none: nothing
    EXPECT_EQ(m_Yacht->GetVppFile(), good.Get());
}

TEST_F(CSandYachtTest, SailDriveIsThePolarTimesTheSailEfficiency)
{
    Rig();
    // Before any polar is set, the drive is zero.
    EXPECT_EQ(m_Yacht->GetSailDrive(), 0.f); // an empty polar gives no drive
    CMwNodRef<CPlugFileText> text = NewYachtText(YachtPolarText);
    m_Yacht->SetVppFile(text.Get());
    m_Yacht->SetSailAutomatic(true);
    // Wind blowing toward the heading: relative angle 0.
    m_Yacht->SetWind(0.f, 10.f);
    EXPECT_EQ(m_Yacht->GetRelativeWindAngle(), 0.f);
    // OnBeforeForces works out the drive as the polar speed at the relative angle times the sail's
    // efficiency at that angle.
    m_Yacht->OnBeforeForces();
    const f32 expected = m_Yacht->GetPolar().GetSecondCurveSpeed(0.f) * m_Yacht->GetSail().GetEfficiency(0.f);
    EXPECT_EQ(m_Yacht->GetSailDrive(), expected);
    // A side wind: the polar is read at the angle brought into [0, 2 pi).
    m_Yacht->SetWind(-YachtPi / 2.f, 10.f);
    m_Yacht->GetSail().m_Sheet.m_Value = 0.f;
    EXPECT_FLOAT_EQ(m_Yacht->GetSailDrive(), m_Yacht->GetPolar().GetSecondCurveSpeed(1.5f * YachtPi) *
                                                 m_Yacht->GetSail().GetEfficiency(-YachtPi / 2.f));
    // The heading of a turned yacht: atan2(-Zx, Zz), the difference wrapped.
    GmIso4 turned = GmIso4Identity;
    // A turn of 3 rad about Y; the relative angle stays in [-pi, pi] and equals the wind's 3 minus
    // the heading, up to a whole turn.
    turned.m_Rot.RotateY(3.f);
    m_Yacht->SetLocation(turned);
    m_Yacht->SetWind(3.f, 10.f);
    const f32 relative = m_Yacht->GetRelativeWindAngle();
    EXPECT_GE(relative, -YachtPi);
    EXPECT_LE(relative, YachtPi);
    EXPECT_NEAR(std::remainder(relative - (3.f - m_Yacht->GetHeading()), 2.f * YachtPi), 0.f, 1e-5f);
}

// ---------------------------------------------------------------- physics

TEST_F(CSandYachtTest, GroundPullTowardTheSailSpeed)
{
    // Rig() leaves all wheels rigid, so the ground pull and yaw come from the wheel contacts
    // alone.
    Rig();
    ASSERT_EQ(m_Yacht->GetWheelCount(), 3u);
    ASSERT_NE(m_Yacht->GetWheel(1).m_CollisionNode, nullptr);
    // No polar: target 0. Above it the pull is 0.4 times the difference.
    m_Yacht->m_InputSteer = 0.5f;
    SetVelocity({2.f, 0.f, 10.f});
    Touch(0);
    m_Yacht->PhysicsStep(0.01f);
    EXPECT_FLOAT_EQ(ForceSum().z, 0.4f * -10.f);
    EXPECT_EQ(Linear().x, 0.f); // no side slip
    EXPECT_EQ(Linear().z, 10.f);
    EXPECT_FLOAT_EQ(Angular().y, -(1.f / T().m_SteerRadiusMin) * 0.5f * 10.f);
    EXPECT_EQ(m_Yacht->m_IsLanded, 1u);
    EXPECT_EQ(m_Yacht->m_LastFrontSpeed, 10.f);
    // The pull is not in the force list.
    for (u32 i = 0; i < m_Yacht->GetForces().GetCount(); ++i)
        EXPECT_EQ(m_Yacht->GetForces()[i].m_Force.z, 0.f);
    // Full brake at standstill: EnginePower x brake backwards.
    m_Zone->RemoveItem(m_Yacht->GetItem());
    m_Zone->AddItem(m_Yacht->GetItem(), SceneAt(0, 0, 0));
    m_Yacht->GetItem()->ResetDynamics();
    m_Yacht->m_InputBrake = 1.f;
    Touch(1);
    m_Yacht->PhysicsStep(0.01f);
    EXPECT_FLOAT_EQ(ForceSum().z, -T().m_DebugGasCoef);
    // A turning radius at or below 0 gives no ground yaw.
    T().m_SteerRadiusMin = 0.f;
    SetVelocity({0.f, 0.f, 5.f}, {0.f, 3.f, 0.f});
    Touch(1);
    m_Yacht->PhysicsStep(0.01f);
    EXPECT_EQ(Angular().y, 0.f);
}

TEST_F(CSandYachtTest, JumpWaitsForGroundAndAirControlSteers)
{
    // With no contact the yacht is airborne: the jump request waits, and steer 1 and gas 1 give a
    // yaw of -2 pi and a pitch of 2 pi, with no vertical speed.
    Rig();
    m_Yacht->m_IsJumpRequested = 1;
    m_Yacht->m_InputSteer = 1.f;
    m_Yacht->m_InputGas = 1.f;
    m_Yacht->PhysicsStep(0.01f); // airborne
    EXPECT_EQ(m_Yacht->m_IsJumpRequested, 1u);
    EXPECT_EQ(m_Yacht->m_IsLanded, 0u);
    EXPECT_FLOAT_EQ(Angular().y, -2.f * YachtPi);
    EXPECT_FLOAT_EQ(Angular().x, 2.f * YachtPi);
    EXPECT_EQ(Linear().y, 0.f);
    // Locking the air control sets both rates to zero on the next step.
    m_Yacht->m_IsAirControlLocked = 1;
    m_Yacht->PhysicsStep(0.01f);
    EXPECT_EQ(Angular().x, 0.f);
    EXPECT_EQ(Angular().y, 0.f);
    // Once a wheel touches, the next step clears the jump request and leaves an upward speed.
    Touch(0);
    m_Yacht->m_InputSteer = 0.f;
    m_Yacht->PhysicsStep(0.01f);
    EXPECT_EQ(m_Yacht->m_IsJumpRequested, 0u);
    EXPECT_GT(Linear().y, 0.f); // (0, JumpIntensity, 0) at the centre of mass
}

TEST_F(CSandYachtTest, PassThroughGroundNeverPushesAndTheMastIsNotResolved)
{
    Rig();
    CHmsContact contact;
    contact.m_OwnTree = m_Yacht->GetWheel(0).m_CollisionNode;
    contact.m_Normal = GmVec3{0.f, 1.f, 0.f};
    contact.m_Separation = GmVec3{0.f, 0.3f, 0.f};
    // The pass-through case is chosen by the id's low byte, 13; the high byte here does not change
    // it.
    contact.m_OtherSurfaceId = 0x120D; // low byte 13
    contact.m_Accepted = 1;
    m_Yacht->OnContact(&contact);
    // The contact is refused, its separation zeroed so the solver has nothing to push out, and no
    // wheel contact is recorded.
    EXPECT_EQ(contact.m_Accepted, 0u);
    EXPECT_EQ(contact.m_Separation, (GmVec3{0.f, 0.f, 0.f}));
    EXPECT_FALSE(m_Yacht->HasWheelContact());
    ASSERT_NE(m_Yacht->GetMastCollisionTree(), nullptr);
    // A contact on the mast's collision node is also refused, but it sets m_IsMastTouched.
    CHmsContact mast;
    mast.m_OwnTree = m_Yacht->GetMastCollisionTree();
    mast.m_Accepted = 1;
    m_Yacht->OnContact(&mast);
    EXPECT_EQ(mast.m_Accepted, 0u);
    EXPECT_EQ(m_Yacht->m_IsMastTouched, 1u);
    // PhysicsStep clears the flag before applying the forces, so it only holds from one contact
    // until the next step.
    m_Yacht->PhysicsStep(0.01f);
    EXPECT_EQ(m_Yacht->m_IsMastTouched, 0u); // cleared before the forces
}

// ---------------------------------------------------------------- set-up

TEST_F(CSandYachtTest, FullWheelSetUpAndTrails)
{
    CMwNodRef<CPlugBitmap> sand(new CPlugBitmap);
    // The trail bitmap is set before the solid and the set-up, and every wheel gets it both as
    // trail and as spray.
    m_Yacht->SetSandTrailBitmap(sand.Get());
    m_Yacht->SetSolid(CMwNodRef<CPlugSolid>(NewYachtSolid(true)).Get());
    m_Yacht->SetupWheels(true);
    ASSERT_EQ(m_Yacht->GetWheelCount(), 3u);
    const char* names[] = {"FrontWheel", "LeftWheel", "RightWheel"};
    const u32 kinds[] = {Yacht::EWheelKind_Rigid, Yacht::EWheelKind_SwingArm, Yacht::EWheelKind_SwingArm};
    for (u32 i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const Yacht::SWheel& wheel = m_Yacht->GetWheel(i);
        EXPECT_EQ(wheel.m_WheelId, MwId::CreateFromName(names[i]));
        EXPECT_EQ(wheel.m_Kind, kinds[i]);
        EXPECT_EQ(wheel.m_IsDriven, 0u);
        EXPECT_EQ(wheel.m_IsSteering, 0u);
        EXPECT_NE(wheel.m_CollisionNode, nullptr);
        EXPECT_EQ(wheel.m_TrailBitmap.Get(), sand.Get());
        EXPECT_EQ(wheel.m_SpraySetting.Get(), sand.Get());
    }
    EXPECT_EQ(m_Yacht->GetWheel(1).m_ArmId, MwId::CreateFromName("LeftAbsorberAngular"));
    EXPECT_EQ(T().m_AbsorbingValRest, 0.1308997f);
    EXPECT_EQ(T().m_AbsorbingValMax, 0.2617994f);
    EXPECT_EQ(T().m_AbsorbingValKi, 50.f);
    EXPECT_EQ(T().m_AbsorbingValKa, 15.f);
    // The low three flag bits equal 3: steering and physics on, engine off, as the full set-up
    // makes it.
    EXPECT_EQ(m_Yacht->m_VehicleFlags & 7u, 3u); // steering and physics, no engine
    EXPECT_EQ(m_Yacht->GetItem()->GetCollisionGroup(), 3u);
    EXPECT_EQ(m_Yacht->GetItem()->GetCountShadowTexCasted(), 1u);
    EXPECT_EQ(m_Yacht->m_IsSailDeform, 1u);
    EXPECT_FALSE(m_Yacht->GetSailTree()->GetVisual()->HasFlag(CPlugVisual::Flag_IsGeometryStatic));
    EXPECT_EQ(MemberGet<u32>(*m_Yacht, Yacht::Member_IsTrails), 1u);
    const u32 off = 0;
    // Turning trails off clears both references on each wheel, and the member reads 0 again.
    EXPECT_EQ(MemberSet(*m_Yacht, Yacht::Member_IsTrails, &off), 0u);
    for (u32 i = 0; i < 3; ++i)
    {
        EXPECT_EQ(m_Yacht->GetWheel(i).m_TrailBitmap.Get(), nullptr);
        EXPECT_EQ(m_Yacht->GetWheel(i).m_SpraySetting.Get(), nullptr);
    }
    EXPECT_EQ(MemberGet<u32>(*m_Yacht, Yacht::Member_IsTrails), 0u);
    // Turning sail deformation off marks the sail's geometry static; while it is on the geometry
    // is dynamic so the ripple can rewrite it.
    EXPECT_EQ(MemberSet(*m_Yacht, Yacht::Member_IsSailDeform, &off), 0u);
    EXPECT_TRUE(m_Yacht->GetSailTree()->GetVisual()->HasFlag(CPlugVisual::Flag_IsGeometryStatic));
    // Without full only the three named wheels, and no wheels read false.
    CMwNodRef<Yacht> bare(new Yacht);
    EXPECT_EQ(MemberGet<u32>(*bare, Yacht::Member_IsTrails), 0u);
    bare->SetupWheels(false);
    EXPECT_EQ(bare->GetWheelCount(), 3u);
    EXPECT_EQ(bare->GetWheel(1).m_ArmId, MwId());
    EXPECT_TRUE(bare->m_VehicleFlags & Yacht::VehicleFlag_Engine);
}

TEST_F(CSandYachtTest, SolidBindsTheMastWithItsLogLine)
{
    // Captures the log while the solid is bound, so the "GrandVoile" line can be checked.
    CLogCapture capture;
    m_Yacht->SetSolid(CMwNodRef<CPlugSolid>(NewYachtSolid(true)).Get());
    EXPECT_NE(capture.Text().find("GrandVoile Tree Ok\r\n"), std::string::npos) << capture.Text();
    EXPECT_NE(m_Yacht->GetSail().GetVisibleTree(), nullptr);
    EXPECT_NE(m_Yacht->GetSailTree(), nullptr);
    // Binding a solid with no mast logs "Not Found" and clears the sail's visible tree, the sail
    // tree and the mast collision tree.
    m_Yacht->SetSolid(CMwNodRef<CPlugSolid>(NewYachtSolid(false)).Get());
    EXPECT_NE(capture.Text().find("GrandVoile Tree Not Found\r\n"), std::string::npos) << capture.Text();
    EXPECT_EQ(m_Yacht->GetSail().GetVisibleTree(), nullptr);
    EXPECT_EQ(m_Yacht->GetSailTree(), nullptr);
    EXPECT_EQ(m_Yacht->GetMastCollisionTree(), nullptr);
}

// ---------------------------------------------------------------- presentation

TEST_F(CSandYachtTest, SailRippleFollowsItsFormula)
{
    Rig(true);
    m_Yacht->m_GlobalWindSpeed = 10.f;
    m_Yacht->GetSail().m_LuffCoef = 0.5f;
    m_Yacht->GetSail().m_Inflation = 0.6f;
    // m = 0.3 (time period) x 10 (wind) x 1000 ms x 0.001 = 3, o = luff 0.5 x amplitude 0.5 =
    // 0.25, g = inflation 0.6 x 1 = 0.6. With e = 6 / 11 these give a = 0.428 and a2 = 3.818, and
    // y comes to about 0.072 in place of 7.
    m_Yacht->RippleSail(1000);
    auto* mesh = static_cast<CPlugVisual3D*>(m_Yacht->GetSailTree()->GetVisual());
    const CPlugVertex* v = mesh->GetVertices();
    // Row 4, column 3: D = 2, B = 0.5, w = 4 / 19.
    const f32 m = 0.3f * 10.f * 1000.f * 0.001f, o = 0.5f * 0.5f, g = 0.6f * 1.f, q = 1.f;
    const f32 d = 2.f, b = 0.5f, w = 4.f / 19.f, c = std::sin(w * YachtPi / 2.f);
    const f32 e = 3.f / 11.f * d, a = e * q * b * YachtPi / 2.f, a2 = m + e * b * 3.f;
    EXPECT_NEAR(v[4 * 11 + 3].m_Position.y, e * b * std::sin(a2) * w * o + std::sin(a) * c * g, 1e-5f);
    // Only y and the normal change; x keeps -1 + 6 / 10 = -0.4 and z keeps the row index.
    EXPECT_EQ(v[4 * 11 + 3].m_Position.x, -1.f + 2.f * 3.f / 10.f); // x and z kept
    // k is the slope of the surface at the vertex; the normal's x is k / sqrt(k^2 + 1).
    const f32 k = -(o * w * (e * 3.f * b * b * std::cos(a2) + b * std::sin(a2)) +
                    g * c * q * b * std::cos(a) * YachtPi / 2.f);
    EXPECT_NEAR(v[4 * 11 + 3].m_Normal.x, k / std::sqrt(k * k + 1.f), 1e-5f);
    // Row 2 has no width: left as it was.
    EXPECT_EQ(v[2 * 11 + 5].m_Position.y, 7.f);
    EXPECT_EQ(v[2 * 11 + 5].m_Normal, (GmVec3{0.f, 0.f, 1.f}));
    // A mesh of another vertex count is left alone.
    mesh->SetVertexCount(10);
    mesh->GetVertices()[0].m_Position.y = 7.f;
    m_Yacht->RippleSail(2000);
    EXPECT_EQ(mesh->GetVertices()[0].m_Position.y, 7.f);
}

TEST_F(CSandYachtTest, SandFromSideWheelsOnSandAboveFiveMetresASecond)
{
    // Not a dynamic body: no physics step clears the contacts between frames.
    Rig(false, false);
    // At y = 1 the side wheels are above the default sea level of 0.
    m_Sector->AddMobil(m_Yacht.Get(), SceneAt(0, 1, 0)); // the wheels above the sea level
    CSceneMobilParticlesFX* fx = m_Yacht->GetFXSand();
    ASSERT_EQ(fx->GetSector(), m_Sector);
    const auto live = [fx]
    {
        u32 count = 0;
        for (u32 i = 0; i < fx->GetParticleCount(); ++i)
            count += fx->GetParticle(i).m_EndTime != 0 ? 1u : 0u;
        return count;
    };
    // A period of 0 counts as 1 ms, so each 10 ms frame may emit.
    m_Yacht->m_FXSandEmitPeriod = 0; // counts as 1 ms
    // Surface 2 gives no sand in any of its three frames; surface 5 turns the sand on and leaves
    // live particles. The contact and speed are set again before each frame.
    for (const u32 material : {2u, 5u})
        for (u32 frame = 0; frame < 3; ++frame)
        {
            m_Yacht->GetWheel(1).m_IsContact = 1;
            m_Yacht->GetWheel(1).m_ContactMaterial = static_cast<u16>(material);
            m_Yacht->m_LastFrontSpeed = 10.f;
            Frame(10); // the yacht's per-frame command
            if (material != 5)
            {
                EXPECT_EQ(m_Yacht->m_IsSandActive, 0u);
            }
        }
    EXPECT_EQ(m_Yacht->m_IsSandActive, 1u);
    EXPECT_GT(live(), 0u);
    // Below the sea level the wheels throw nothing.
    m_Yacht->m_SeaLevel = 5.f;
    Frame(10);
    EXPECT_EQ(m_Yacht->m_IsSandActive, 0u);
    m_Yacht->m_SeaLevel = 0.f;
    // Slow: no sand.
    m_Yacht->m_LastFrontSpeed = 4.f;
    Frame(10);
    EXPECT_EQ(m_Yacht->m_IsSandActive, 0u);
    m_Yacht->Detach();
    // Detaching the yacht takes its sand effect out of the scene too.
    EXPECT_EQ(fx->GetScene(), nullptr);
}

TEST_F(CSandYachtTest, SandSoundLoopsOnTheSideWheelsOnlyWithAPort)
{
    // The sand sound only plays while an audio port exists.
    CSceneAudioPort port(false);
    Rig(true);
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    m_Yacht->SetSandSound(sound.Get());
    m_Yacht->m_LastFrontSpeed = 10.f;
    // A contact on the front wheel alone starts no sound; only side wheels count.
    m_Yacht->GetWheel(0).m_IsContact = 1; // the front wheel does not count
    m_Yacht->Behave();
    EXPECT_EQ(m_Yacht->GetPlayingSandSound(), nullptr);
    m_Yacht->GetWheel(2).m_IsContact = 1;
    m_Yacht->Behave();
    CPlugSound* playing = m_Yacht->GetPlayingSandSound();
    ASSERT_NE(playing, nullptr);
    EXPECT_EQ(playing->GetPrimary(), sound.Get());
    EXPECT_TRUE(playing->IsLooping());
    // The playing instance loops and uses the yacht's sound as its primary.
    EXPECT_EQ(playing->GetType3d(), 3u);
    // At 5 m/s, not above 5, the sound stops and its instance goes back to the free pool.
    m_Yacht->m_LastFrontSpeed = 5.f;
    m_Yacht->GetWheel(2).m_IsContact = 1;
    m_Yacht->Behave();
    EXPECT_EQ(m_Yacht->GetPlayingSandSound(), nullptr);
    EXPECT_EQ(sound->GetFreeInstanceCount(), 1u); // released
}

TEST_F(CSandYachtTest, RepellingAttractorForTheFlockManager)
{
    CMwNodRef<CSceneExtraFlocking> flock(new CSceneExtraFlocking);
    *flock->GetMwIdPtr() = MwId::CreateFromName("FlockManager");
    m_Sector->AddMobil(flock.Get(), SceneAt(0, 0, 0));
    // The request is set before the yacht joins the sector, which clears it.
    m_Yacht->m_IsJumpRequested = 1;
    m_Sector->AddMobil(m_Yacht.Get(), SceneAt(5, 0, 0));
    EXPECT_EQ(m_Yacht->m_IsJumpRequested, 0u);
    // Joining registers one repelling attractor with the manager named "FlockManager": no spawns,
    // radius 100, power -3, linked 12 m ahead along z.
    ASSERT_EQ(flock->GetAttractorCount(), 1u);
    const CSceneMobilFlockAttractor* attractor = flock->GetAttractor(0);
    EXPECT_EQ(attractor, m_Yacht->GetFlockAttractor());
    EXPECT_EQ(attractor->m_SpawnCount, 0u);
    EXPECT_EQ(attractor->m_Radius, 100.f);
    EXPECT_EQ(attractor->m_Power, -3.f);
    EXPECT_EQ(attractor->m_IsRepulsor, 1u);
    ASSERT_EQ(m_Yacht->GetObjectLinkCount(), 1u);
    EXPECT_EQ(m_Yacht->GetObjectLink(0)->GetRelativeLocation().m_Trans, (GmVec3{0.f, 0.f, 12.f}));
    // Detaching removes the attractor; joining again adds the same node back.
    m_Yacht->Detach();
    EXPECT_EQ(flock->GetAttractorCount(), 0u);
    // Back in the scene: the same attractor, added again.
    m_Sector->AddMobil(m_Yacht.Get(), SceneAt(5, 0, 0));
    ASSERT_EQ(flock->GetAttractorCount(), 1u);
    EXPECT_EQ(flock->GetAttractor(0), m_Yacht->GetFlockAttractor());
    m_Yacht->Detach();
    flock->Detach();
}

// ---------------------------------------------------------------- chunk

// The index of the class in the toy chunk target's list, read from its source.
s32 YachtToyChunkIndex()
{
    // A missing file gives empty text, so the find fails and -1 comes back.
    std::ifstream file(std::string(SALVORIN_TEST_DATA) + "/../../fuzz/scene_toy_chunks.cpp");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t begin = text.find("s_ToyClasses[] = {");
    const size_t end = text.find("};", begin);
    if (begin == std::string::npos || end == std::string::npos)
        return -1;
    // 18 is the length of "s_ToyClasses[] = {", so the list starts just after the brace; each
    // comma-separated item counts one index.
    std::stringstream list(text.substr(begin + 18, end - begin - 18));
    std::string item;
    for (s32 index = 0; std::getline(list, item, ','); ++index)
        if (item.find("CSceneToySandYacht::ClassId") != std::string::npos)
            return index;
    return -1;
}

class CSandYachtChunkTest : public CBoatArchiveTest
{
};

TEST_F(CSandYachtChunkTest, PolarTextTravelsInTheChunk)
{
    CMwNodRef<Yacht> yacht(new Yacht);
    yacht->SetupWheels(false);
    CMwNodRef<CPlugFileText> text = NewYachtText(YachtPolarText);
    yacht->SetVppFile(text.Get());
    // A yacht with its wheels and polar is saved, kept as a fuzz seed whose extra byte is the
    // class's index in the list, then loaded back.
    const std::string bytes = Save(yacht.Get());
    const s32 index = YachtToyChunkIndex();
    ASSERT_GE(index, 0);
    WriteFuzzSeed("sandyacht-polar", bytes.data(), bytes.size(), std::string(1, static_cast<char>(index)));
    const CMwNodRef<CMwNod> back = Load(bytes);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetClassId(), Yacht::ClassId);
    auto& loaded = static_cast<Yacht&>(*back);
    // The loaded yacht has its three wheels again and a polar of two curves, so the text went
    // through the chunk.
    EXPECT_EQ(loaded.GetWheelCount(), 3u);
    ASSERT_NE(loaded.GetVppFile(), nullptr);
    EXPECT_EQ(loaded.GetPolar().GetCurveCount(), 2u);
    // A yacht with no wheels and no polar must load too, and is kept as a second seed.
    CMwNodRef<Yacht> empty(new Yacht);
    const std::string plain = Save(empty.Get());
    WriteFuzzSeed("sandyacht-empty", plain.data(), plain.size(), std::string(1, static_cast<char>(index)));
    EXPECT_TRUE(Load(plain));
}
} // namespace
