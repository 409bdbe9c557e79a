// The boat's reflected members: the table over the class chain, the
// computed reads, the shared coefficients, the writes routed into the
// setters and into the nodes below, the sail and manoeuvre tables'
// elements, the animation list's adds and removals, and the actions.
#include "anim/MotionPlayer.h"
#include "plug/func/MotionTeamManager.h"
#include "plug/text/PlugFileText.h"
#include "scene/boat/SceneToyBoat.h"

#include "BoatArchiveTestUtil.h"
#include "BoatSceneTestUtil.h"
#include "geometry/GmTestAngles.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
using B = CSceneToyBoat;

// Looks up a member's description by its id; the tests use it for names, labels, flags, ranges and
// enums, and to build path elements that name a member below the boat.
CMwMemberInfo* Info(u32 id)
{
    return CMwMemberInfo::FromMemberId(id);
}

// A path of the member, then the index or id elements given.
u32 SetAt(CMwNod& nod, u32 memberId, std::initializer_list<std::pair<uptr, u32>> elements, const void* value,
          bool sub = false)
{
    // The path is built in three steps: start at the boat's member, append each element, then
    // rewind the cursor.
    CMwMemberPath path(4);
    path.SetFromMemberIds({memberId});
    // Each element is a value paired with its kind: an index into a table, an id matched against
    // an entry's name, or a member description that reaches a field of the selected entry.
    for (const auto& [v, kind] : elements)
        path.Append(v, kind);
    // The set and sub calls read the path through its cursor, so it is rewound after building. The
    // AnimList test below rewinds a reused path in the same way.
    path.ResetCursor();
    // When sub is true the call removes (ParamSub) rather than assigns (ParamSet). Both return 0
    // on success, or an MwParam code such as MwParam_NullOrRange or MwParam_NotFound on failure.
    return sub ? nod.ParamSub(&path, value) : nod.ParamSet(&path, value);
}

// The archive fixture gives the file system that copies the crew model.
class BoatMembersTest : public CBoatArchiveTest
{
protected:
    // A fresh boat for each test, outside any sector. The counted reference keeps it alive for the
    // whole test.
    CMwNodRef<B> m_Boat{new B};
};
} // namespace

// The table lists inherited ids first and the boat's own after them, in a fixed order. Adding,
// removing or reordering any member shifts every index checked here.
TEST_F(BoatMembersTest, TableOverTheChain)
{
    // One base id, then runs of 3 and 14 inherited ids, then 55 of the boat's own: 1 + 3 + 14 + 55
    // = 73.
    ASSERT_EQ(m_Boat->GetMemberCount(), 73u);
    EXPECT_EQ(m_Boat->GetMemberId(0), CMwNod::ClassId);
    // Within each run the ids rise by one from its first id, so entry i holds the run's start plus
    // its offset into the run.
    for (u32 i = 1; i <= 3; ++i)
        EXPECT_EQ(m_Boat->GetMemberId(i), 0x0A005000u + i - 1);
    for (u32 i = 4; i <= 17; ++i)
        EXPECT_EQ(m_Boat->GetMemberId(i), 0x0A011000u + i - 4);
    // The names follow the id order, so names[i] belongs to table entry 18 + i.
    const char* const names[55] = {"RealBoatWidth",
                                   "RealBoatLength",
                                   "ShowWindIndicator",
                                   "DisplacementSinceStart",
                                   "VitesseBateau",
                                   "VitessePolaire",
                                   "DirectionBateau",
                                   "IncidentWindDirection",
                                   "ApparantWindDirection",
                                   "VentApparant",
                                   "Gite",
                                   "Efficacite",
                                   "RayonGiration",
                                   "TempsEcouleManoeuvre",
                                   "ResetLocation",
                                   "BoatParam",
                                   "BoatSounds",
                                   "Moteur",
                                   "MoteurSpeed",
                                   "Brake",
                                   "ChangeSail",
                                   "SailType",
                                   "Choquer",
                                   "AngleBarre",
                                   "VentDir",
                                   "VentIntense",
                                   "DeventToy",
                                   "ViewEquipier",
                                   "FuncPathMesh",
                                   "AnimList",
                                   "ResetManoeuvre",
                                   "Manoeuvres",
                                   "MotionTeamManager",
                                   "MotionPlayer",
                                   "AddSail",
                                   "Voiles",
                                   "RetrieveDefaultSail",
                                   "EquipierToFollow",
                                   "VppFile",
                                   "GiteFile",
                                   "Sea",
                                   "Vent",
                                   "Courant",
                                   "DeltaHissageVA",
                                   "DeltaHissageSpi",
                                   "UnWreckShip",
                                   "ContactForceFluidFrictionCoef",
                                   "ReplacementStepLength",
                                   "ContactRotationImpulseCoef",
                                   "ContactRelSpeedMultCoef",
                                   "TestUser1",
                                   "TestUser2",
                                   "TestUser3",
                                   "TestUser4",
                                   "TestUser5"};
    for (u32 i = 0; i < 55; ++i)
    {
        const u32 id = m_Boat->GetMemberId(18 + i);
        // ASSERT stops at the first wrong id, so the later names are not compared against a
        // shifted table.
        ASSERT_EQ(id, 0x0A100000u + i);
        ASSERT_NE(Info(id), nullptr) << i;
        EXPECT_STREQ(Info(id)->m_Name, names[i]) << i;
    }

    // Labels that differ from the names, read-only and computed members,
    // actions, ranges and the enum.
    EXPECT_STREQ(Info(B::Member_RealBoatWidth)->m_Label, "BoatWidth");
    EXPECT_STREQ(Info(B::Member_RealBoatLength)->m_Label, "BoatLength");
    EXPECT_STREQ(Info(B::Member_Brake)->m_Label, "Frein");
    EXPECT_STREQ(Info(B::Member_SailType)->m_Label, "Voile Wanted");
    for (u32 id : {B::Member_RealBoatWidth, B::Member_VitesseBateau, B::Member_Gite, B::Member_DeventToy})
        EXPECT_EQ(Info(id)->m_Flags & MwAccess_Write, 0u) << std::hex << id;
    // Actions carry no value. The later tests trigger them by setting the member with a null
    // value.
    for (u32 id : {B::Member_ResetLocation, B::Member_ChangeSail, B::Member_Choquer, B::Member_ResetManoeuvre,
                   B::Member_AddSail, B::Member_RetrieveDefaultSail, B::Member_UnWreckShip})
        EXPECT_EQ(Info(id)->m_TypeCode, u32(EMwType_Action)) << std::hex << id;
    const CMwMemberInfoRealRange* rudder = Info(B::Member_AngleBarre)->AsRealRange();
    ASSERT_NE(rudder, nullptr);
    // The bounds are compared exactly, so the stored range must equal these float literals.
    EXPECT_EQ(rudder->m_Min, -0.8726f);
    EXPECT_EQ(rudder->m_Max, 0.8726f);
    const CMwMemberInfoRealRange* wind = Info(B::Member_VentDir)->AsRealRange();
    ASSERT_NE(wind, nullptr);
    EXPECT_EQ(wind->m_Min, -Pi);
    EXPECT_EQ(wind->m_Max, Pi);
    const CMwMemberInfoEnum* sails = Info(B::Member_SailType)->AsEnum();
    ASSERT_NE(sails, nullptr);
    // Five enum values; only the last one's name is checked.
    ASSERT_EQ(sails->m_ValueCount, 5u);
    EXPECT_STREQ(sails->m_ValueNames[4], "Trink");
}

// The computed reads convert radians to degrees and multiply speeds by 1.667. For example, heel
// 0.1 × 180 / π = 5.729578, and speed 3 × 1.667 = 5.001.
TEST_F(BoatMembersTest, ComputedReadsInDegreesAndDisplayUnits)
{
    // The fields are written directly, but every read below goes through the member table.
    m_Boat->m_fSpeed = 3.0f;
    m_Boat->m_fPolarSpeed = 6.0f;
    m_Boat->m_fHeading = Pi;
    m_Boat->m_fIncidentWindDir = -Pi / 2.0f;
    m_Boat->m_fApparentWindDir = Pi / 4.0f;
    m_Boat->m_fGite = 0.1f;
    m_Boat->m_fApparantWindIntensity = 7.5f;
    // VentApparant and RealBoatLength read back with no conversion.
    m_Boat->m_RealBoatLength = 12.0f;
    const struct
    {
        u32 m_Id;
        f32 m_Expected;
    } cases[] = {
        {B::Member_VitesseBateau, 3.0f * 1.667f}, {B::Member_VitessePolaire, 6.0f * 1.667f},
        {B::Member_DirectionBateau, 180.0f},      {B::Member_IncidentWindDirection, -90.0f},
        {B::Member_ApparantWindDirection, 45.0f}, {B::Member_Gite, 5.729578f},
        {B::Member_VentApparant, 7.5f},           {B::Member_RealBoatLength, 12.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(BoatGet<f32>(*m_Boat, c.m_Id), c.m_Expected, 1e-4f) << std::hex << c.m_Id;
}

// The four coefficients are one value for all boats, read and written
// through any of them.
TEST_F(BoatMembersTest, SharedCoefficientsActOnEveryBoat)
{
    // A second boat reads back the value written through the first, because both read the same
    // class statics.
    CMwNodRef<B> other(new B);
    const u32 ids[] = {B::Member_ContactForceFluidFrictionCoef, B::Member_ReplacementStepLength,
                       B::Member_ContactRotationImpulseCoef, B::Member_ContactRelSpeedMultCoef};
    // Pointers to the statics let the loop restore each original value. Without that, the changes
    // would leak into other tests, such as the contact tests that build their push from
    // s_ReplacementStepLength.
    f32* const values[] = {&B::s_ContactForceFluidFrictionCoef, &B::s_ReplacementStepLength,
                           &B::s_ContactRotationImpulseCoef, &B::s_ContactRelSpeedMultCoef};
    for (u32 i = 0; i < 4; ++i)
    {
        const f32 kept = *values[i];
        // The values 0.5, 1.5, 2.5 and 3.5 are all different, so a write that lands in the wrong
        // static would show.
        const f32 changed = 0.5f + static_cast<f32>(i);
        EXPECT_EQ(BoatSet(*m_Boat, ids[i], &changed), 0u);
        EXPECT_EQ(*values[i], changed);
        EXPECT_EQ(BoatGet<f32>(*other, ids[i]), changed);
        *values[i] = kept;
    }
}

// Setting SailType records a wanted sail only when the boat carries a sail of that kind.
TEST_F(BoatMembersTest, SailTypeStartsAChangeOnlyForACarriedSet)
{
    // One sail of the table, made a spinnaker through the table's element.
    m_Boat->AddSail();
    const u32 spi = B::Sail_Spi;
    // Writing the element's SailType through the table path rebuilds the boat's per-kind lists, so
    // the spinnaker counts as carried.
    ASSERT_EQ(SetAt(*m_Boat, B::Member_Voiles,
                    {{0, MwPathKind_Index}, {uptr(Info(CVoile::Member_SailType)), MwPathKind_Member}}, &spi),
              0u);
    ASSERT_EQ(m_Boat->GetSailKindList(B::Sail_Spi).GetCount(), 1u) << "the lists are rebuilt";

    const u32 code0 = B::Sail_Code0;
    // No Code0 sail is carried, so the wanted sail stays VoileAvant and no manoeuvre starts. The
    // call still returns 0.
    EXPECT_EQ(BoatSet(*m_Boat, B::Member_SailType, &code0), 0u);
    EXPECT_EQ(m_Boat->m_eVoileWanted, u32(B::Sail_VoileAvant));
    EXPECT_EQ(m_Boat->m_bManoeuvre, 0u);

    // The spinnaker is carried, so it becomes the wanted sail and reads back through the same
    // member.
    EXPECT_EQ(BoatSet(*m_Boat, B::Member_SailType, &spi), 0u);
    EXPECT_EQ(m_Boat->m_eVoileWanted, spi);
    EXPECT_EQ(BoatGet<u32>(*m_Boat, B::Member_SailType), spi);
}

TEST_F(BoatMembersTest, NodeMembersUseTheSettersAndForwardLongerPaths)
{
    // Kept to show that the refused writes below leave the same parameter set in place.
    CBoatParam* param = m_Boat->GetBoatParam();
    // None keeps the parameter set every step reads; another class is refused.
    EXPECT_EQ(BoatSet(*m_Boat, B::Member_BoatParam, nullptr), u32(MwParam_NullOrRange));
    CMwNodRef<CBoatSounds> wrong(new CBoatSounds);
    EXPECT_EQ(BoatSet(*m_Boat, B::Member_BoatParam, wrong.Get()), u32(MwParam_NotFound));
    EXPECT_EQ(m_Boat->GetBoatParam(), param);

    // A path below the member goes into the node.
    const f32 inertia = 4.0f;
    // Because a member follows BoatParam in the path, the value is written into the parameter node
    // instead of replacing the node.
    EXPECT_EQ(SetAt(*m_Boat, B::Member_BoatParam,
                    {{uptr(Info(CBoatParam::Member_InertieBarre)), MwPathKind_Member}}, &inertia),
              0u);
    EXPECT_EQ(param->m_fInertieBarre, 4.0f);

    // A catamaran's parameters bring the multihull heel curve.
    CMwNodRef<CBoatParam> cata(new CBoatParam);
    cata->m_BoatType = CBoatParam::BoatType_Catamaran;
    EXPECT_EQ(BoatSet(*m_Boat, B::Member_BoatParam, cata.Get()), 0u);
    EXPECT_EQ(m_Boat->GetBoatParam(), cata.Get());
    // The count of 2 is the boat's reference plus the test's own. Taking a catamaran's parameters
    // also swaps the heel curve, whose first y is then 3 degrees in radians.
    EXPECT_EQ(cata->GetRefCount(), 2u);
    EXPECT_NEAR(m_Boat->GetGiteCurve().GetYs()[0], 3.0f * Pi / 180.0f, 1e-6f);

    // The sound set may be none: the boat then plays nothing.
    EXPECT_EQ(BoatSet(*m_Boat, B::Member_BoatSounds, nullptr), 0u);
    EXPECT_EQ(m_Boat->GetBoatSounds(), nullptr);

    // The files go through the boat's polar and heel readers.
    CMwNodRef<CPlugFileText> gite(new CPlugFileText);
    gite->SetText("GITE_CURVE 2 0 0 3.141593 0.5");
    // The file is kept as the member's node, and its GITE_CURVE text is parsed into a two-point
    // curve.
    EXPECT_EQ(BoatSet(*m_Boat, B::Member_GiteFile, gite.Get()), 0u);
    EXPECT_EQ(BoatGetNod(*m_Boat, B::Member_GiteFile), gite.Get());
    EXPECT_EQ(m_Boat->GetGiteCurve().GetYs().GetCount(), 2u);

    // The motion player is never none; a new one carries the crew on.
    CMwNodRef<CMotionTeamManager> model(new CMotionTeamManager);
    // The crew model is set first, so that the player set below receives the team manager as its
    // single track.
    m_Boat->SetMotionTeamManager(model.Get());
    CMwNodRef<CMotionPlayer> player(new CMotionPlayer);
    // The player refuses null, so a boat always has one.
    EXPECT_EQ(BoatSet(*m_Boat, B::Member_MotionPlayer, nullptr), u32(MwParam_NullOrRange));
    EXPECT_EQ(BoatSet(*m_Boat, B::Member_MotionPlayer, player.Get()), 0u);
    EXPECT_EQ(m_Boat->GetMotionPlayer(), player.Get());
    EXPECT_EQ(player->GetRefCount(), 2u);
    ASSERT_NE(m_Boat->m_TeamManager, nullptr);
    ASSERT_EQ(player->GetTrackCount(), 1u);
    EXPECT_EQ(player->GetTrack(0), m_Boat->m_TeamManager);
}

TEST_F(BoatMembersTest, AnimListSetAddAndRemove)
{
    CMwNodRef<CMotionTeamManager> model(new CMotionTeamManager);
    // The model gives the boat a team manager, which is handed the same list set below.
    m_Boat->SetMotionTeamManager(model.Get());
    // A list of any class, so that plain nodes can enter it.
    CMwNodRef<CMwRefBuffer> list(new CMwRefBuffer);
    EXPECT_EQ(BoatSet(*m_Boat, B::Member_AnimList, list.Get()), 0u);
    EXPECT_EQ(m_Boat->GetAnimList(), list.Get());
    ASSERT_NE(m_Boat->m_TeamManager, nullptr);
    EXPECT_EQ(m_Boat->m_TeamManager->GetAnimList(), list.Get());

    // A node of an unrelated class, to show that this list does not check its elements' class.
    CMwNodRef<CMwNod> entry(new CBoatSounds);
    CMwMemberPath path;
    path.SetFromMemberIds({B::Member_AnimList});
    EXPECT_EQ(m_Boat->ParamAdd(&path, entry.Get()), 0u);
    ASSERT_EQ(list->GetCount(), 1u);
    EXPECT_EQ(list->GetAt(0), entry.Get());
    // ParamAdd advanced the cursor, so the same path is rewound before ParamSub.
    path.ResetCursor();
    EXPECT_EQ(m_Boat->ParamSub(&path, entry.Get()), 0u);
    EXPECT_EQ(list->GetCount(), 0u);

    // The boat's own list takes its animation class only.
    EXPECT_EQ(BoatSet(*m_Boat, B::Member_AnimList, nullptr), 0u);
    ASSERT_NE(m_Boat->GetAnimList(), list.Get());
    path.ResetCursor();
    EXPECT_EQ(m_Boat->ParamAdd(&path, entry.Get()), 0u);
    EXPECT_EQ(m_Boat->GetAnimList()->GetCount(), 0u);
}

TEST_F(BoatMembersTest, SailAndManoeuvreTableElements)
{
    m_Boat->AddSail();
    m_Boat->AddSail();
    ASSERT_EQ(m_Boat->GetSailCount(), 2u);
    // AddSail names each new sail Voile followed by its index, so the second one is Voile1; the
    // test at the end sees Voile0.
    EXPECT_STREQ(m_Boat->GetSail(1)->GetMwIdPtr()->GetName().GetText(), "Voile1");
    // Held so its reference count can later show that the table released it.
    CMwNodRef<CVoile> first(m_Boat->GetSail(0));

    // A sail chosen by its id; a missing id or index changes nothing.
    const u32 trink = B::Sail_Trink;
    // An id element matches the sail whose name gives that id.
    const uptr voile1 = MwId::CreateFromName("Voile1").GetValue();
    EXPECT_EQ(SetAt(*m_Boat, B::Member_Voiles,
                    {{voile1, MwPathKind_Id}, {uptr(Info(CVoile::Member_SailType)), MwPathKind_Member}},
                    &trink),
              0u);
    EXPECT_EQ(m_Boat->GetSail(1)->m_eSailType, trink);
    EXPECT_EQ(m_Boat->HasSail(B::Sail_Trink), 1u);
    // Index 7 is past the two sails, so the call returns MwParam_NullOrRange and writes nothing.
    EXPECT_EQ(SetAt(*m_Boat, B::Member_Voiles,
                    {{7, MwPathKind_Index}, {uptr(Info(CVoile::Member_SailType)), MwPathKind_Member}},
                    &trink),
              u32(MwParam_NullOrRange));

    // Removal by index, through the path or the value.
    const u32 one = 1;
    // With no element, the value is the index to remove; index 1 takes out the Trink sail.
    EXPECT_EQ(SetAt(*m_Boat, B::Member_Voiles, {}, &one, true), 0u);
    EXPECT_EQ(m_Boat->GetSailCount(), 1u);
    EXPECT_EQ(m_Boat->HasSail(B::Sail_Trink), 0u);
    // With an index element and no value, that index is removed; 3 is past the one remaining sail.
    EXPECT_EQ(SetAt(*m_Boat, B::Member_Voiles, {{3, MwPathKind_Index}}, nullptr, true),
              u32(MwParam_NullOrRange));
    EXPECT_EQ(SetAt(*m_Boat, B::Member_Voiles, {{0, MwPathKind_Index}}, nullptr, true), 0u);
    EXPECT_EQ(m_Boat->GetSailCount(), 0u);
    // Only the test's reference is left.
    EXPECT_EQ(first->GetRefCount(), 1u) << "the table let its sail go";

    // A manoeuvre replaced keeps a counted reference; a value below it is
    // written into the entry.
    CMwNodRef<CManoeuvre> step(new CManoeuvre);
    // An index element with a node value replaces the manoeuvre in that slot. The count of 2 is
    // the table's reference plus the test's.
    EXPECT_EQ(SetAt(*m_Boat, B::Member_Manoeuvres, {{3, MwPathKind_Index}}, step.Get()), 0u);
    EXPECT_EQ(m_Boat->GetManoeuvre(3), step.Get());
    EXPECT_EQ(step->GetRefCount(), 2u);
    const f32 duration = 9.0f;
    EXPECT_EQ(SetAt(*m_Boat, B::Member_Manoeuvres,
                    {{3, MwPathKind_Index}, {uptr(Info(CManoeuvre::Member_Duree)), MwPathKind_Member}},
                    &duration),
              0u);
    EXPECT_EQ(step->m_fDuree, 9.0f);
    // Null is refused, and the entry stays the same manoeuvre.
    EXPECT_EQ(SetAt(*m_Boat, B::Member_Manoeuvres, {{3, MwPathKind_Index}}, nullptr),
              u32(MwParam_NullOrRange));
    EXPECT_EQ(m_Boat->GetManoeuvre(3), step.Get());
}

// The ChangeSail action compares the VMGs of the boat's own course.
TEST_F(BoatMembersTest, ActionsRunTheirHandlers)
{
    // Four polar sets in one text. The cases below depend on how their speeds compare, so editing
    // any number can change which sail is wanted.
    const char* const polars = "VPP_FILE2 "
                               "1 10 4 0 0 0.785398 10 2.617994 4 3.141593 3 0 0 "
                               "1 10 4 0 0 0.785398 2 2.617994 14 3.141593 12 0 0 "
                               "1 10 4 0 0 0.785398 10 2.617994 4 3.141593 3 0 0 "
                               "1 10 4 0 0 0.785398 30 2.617994 30 3.141593 30 0 0";
    const struct
    {
        u32 m_Upwind;
        u32 m_Flown;
        u32 m_Wanted;
    } cases[] = {{1, 2, 1}, {0, 1, 2}};
    for (const auto& c : cases)
    {
        // A new boat for each case, so its sails and wanted sail start clean.
        CMwNodRef<B> boat(new B);
        CMwNodRef<CPlugFileText> file(new CPlugFileText);
        file->SetText(polars);
        boat->SetVppFile(file.Get());
        for (u32 kind : {1u, 2u, 3u})
        {
            boat->AddSail();
            boat->GetSail(boat->GetSailCount() - 1)->m_eSailType = kind;
        }
        // The direct m_eSailType writes skip the member path that rebuilds the per-kind lists, so
        // they are rebuilt here by hand.
        boat->RebuildSailLists();
        boat->m_eVoile = boat->m_eVoileWanted = c.m_Flown;
        boat->m_fVentIntense = 10.0f;
        boat->m_bUpwind = c.m_Upwind;
        EXPECT_EQ(BoatSet(*boat, B::Member_ChangeSail, nullptr), 0u);
        EXPECT_EQ(boat->m_eVoileWanted, c.m_Wanted) << "upwind " << c.m_Upwind;
    }

    m_Boat->GetManoeuvre(5)->m_ActionIndex = 4;
    EXPECT_EQ(BoatSet(*m_Boat, B::Member_ResetManoeuvre, nullptr), 0u);
    // ResetManoeuvre returns manoeuvre 5's action index to NoAction.
    EXPECT_EQ(m_Boat->GetManoeuvre(5)->m_ActionIndex, CManoeuvre::NoAction);
    EXPECT_EQ(BoatSet(*m_Boat, B::Member_Choquer, nullptr), 0u);
    // Choquer sets sail state 1, the eased-sheets state the heel tests use.
    EXPECT_EQ(m_Boat->m_eSailState, 1u);
    EXPECT_EQ(BoatSet(*m_Boat, B::Member_AddSail, nullptr), 0u);
    ASSERT_EQ(m_Boat->GetSailCount(), 1u);
    // On an empty table AddSail names its sail Voile0.
    EXPECT_STREQ(m_Boat->GetSail(0)->GetMwIdPtr()->GetName().GetText(), "Voile0");
}

// Boats placed in a sector through the scene fixture, for members that need a placed mobil.
class BoatMembersInSceneTest : public CBoatSceneFixture
{
};

TEST_F(BoatMembersInSceneTest, ResetLocationAndTheMobilMembers)
{
    // Placed away from the origin and turned, so that the reset has something to undo.
    CSceneToyBoat* boat = NewBoat(30.0f, -12.0f, 1.0f);
    EXPECT_EQ(BoatSet(*boat, B::Member_ResetLocation, nullptr), 0u);
    const GmIso4* location = boat->GetLocation(nullptr);
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->m_Trans, GmVec3({0, 0, 0}));
    // Indices 0, 4 and 8 (i % 4 == 0) are the diagonal of the 3×3 rotation, which must become the
    // identity.
    for (u32 i = 0; i < 9; ++i)
        EXPECT_NEAR(location->m_Rot.m[i], i % 4 == 0 ? 1.0f : 0.0f, 1e-6f) << i;

    // A member of the mobil, through the boat.
    const u32 zombie = 1;
    // An inherited mobil member is set and read back through the boat's own table.
    EXPECT_EQ(BoatSet(*boat, CSceneMobil::MemberZombie, &zombie), 0u);
    EXPECT_TRUE(boat->IsZombie());
    EXPECT_EQ(BoatGet<u32>(*boat, CSceneMobil::MemberZombie), 1u);
}
