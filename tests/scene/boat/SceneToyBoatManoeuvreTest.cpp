// The manoeuvre frame: the sheets' winch and crack sounds, the phases of a
// change of sails (sounds, the spinnaker's hoisting shape, the set flown)
// and the crew actions the crew track is asked to play.
#include "scene/boat/SceneToyBoat.h"

#include "BoatSailTestUtil.h"

#include "anim/MotionPlayer.h"
#include "audio/AudioPortDx8.h"
#include "audio/AudioTestSound.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "plug/func/MotionTeamManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A sail 2 wide (x), 10 high (y) and 2 deep (z), three vertices up its luff.
const std::vector<GmVec3> ManoeuvreSailPoints = {{-1, 0, 0}, {0, 5, 1}, {1, 10, 2}};

f32 HeightOf(CPlugTree* tree, u32 vertex)
{
    return PositionOf(*tree, vertex).y;
}

class SceneToyBoatManoeuvreTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }

    SceneToyBoatManoeuvreTest()
    {
        m_Port->Init(nullptr); // on the headless device
        m_Port->SwitchOn();
        m_Boat->m_AudioPort = m_Port.Get();
        for (u32 slot = 0; slot < CBoatSounds::SlotCount; ++slot)
            m_Boat->GetBoatSounds()->SetSound(
                slot, AudioTestSound("manoeuvre" + std::to_string(slot) + ".wav").Get());
        m_Boat->GetBuiltInSail(CSceneToyBoat::Sail_GrandVoile).SetVisibleTree(Tree());
    }

    CPlugTree* Tree()
    {
        m_Trees.emplace_back(NewSailTree("Voile", ManoeuvreSailPoints));
        return m_Trees.back().Get();
    }

    // The boat file's sails, one per kind, each with its visible tree; the
    // spinnaker also with its neutral and inflated shapes.
    void GiveSails(const std::vector<u32>& kinds)
    {
        std::vector<CMwNodRef<CVoile>> held;
        std::vector<CVoile*> raw;
        for (u32 kind : kinds)
        {
            held.emplace_back(new CVoile);
            CVoile* sail = held.back().Get();
            sail->m_eSailType = kind;
            sail->SetVisibleTree(Tree());
            if (kind == CSceneToyBoat::Sail_Spi)
            {
                sail->SetTreeNeutre(Tree());
                sail->SetTreeGonfle(Tree());
            }
            raw.push_back(sail);
        }
        m_Boat->SetSails(raw.data(), static_cast<u32>(raw.size()));
    }

    CPlugSound* Sound(u32 slot) { return m_Boat->GetBoatSounds()->GetSound(slot); }
    bool Playing(u32 slot) { return m_Port->IsSoundPlaying(Sound(slot)); }

    // The boat's frame: the manoeuvre step, then the crew's at the end of
    // the automatic turn.
    void Frame(f32 dt)
    {
        m_Boat->UpdateManoeuvre(dt);
        m_Boat->UpdateAutoTurn(dt);
    }

    std::vector<CMwNodRef<CPlugTree>> m_Trees;
    CMwNodRef<CAudioPortDx8> m_Port{new CAudioPortDx8};
    CMwNodRef<CSceneToyBoat> m_Boat{new CSceneToyBoat};
};
} // namespace

// Easing out plays the winch and stops the crack, sheeting in plays both,
// a still sheet stops the winch; the winch state follows even with sounds
// off or without a sound set.
TEST_F(SceneToyBoatManoeuvreTest, MainsailMotionDrivesTheWinchAndCrackSounds)
{
    CVoile& main = m_Boat->GetBuiltInSail(CSceneToyBoat::Sail_GrandVoile);
    struct SStep
    {
        const char* m_What;
        f32 m_Current, m_Commanded;
        bool m_Winch, m_Crack;
        u32 m_WinchEntry;
    };
    const SStep steps[] = {
        {"easing", 0.0f, -0.5f, true, false, 22},
        {"sheeting in", -0.5f, -0.1f, true, true, 22},
        {"still", -0.1f, -0.1f, false, true, 23},
        {"easing again", -0.1f, -0.6f, true, false, 22},
    };
    for (const SStep& s : steps)
    {
        main.m_CurrentSheetAngle = s.m_Current;
        main.m_CommandedSheetAngle = s.m_Commanded;
        m_Boat->UpdateManoeuvre(0.1f);
        EXPECT_EQ(Playing(CBoatSounds::Slot_SoundWinch), s.m_Winch) << s.m_What;
        EXPECT_EQ(Playing(CBoatSounds::Slot_SoundCrack_Border), s.m_Crack) << s.m_What;
        EXPECT_EQ(m_Boat->m_eWinch, s.m_WinchEntry) << s.m_What;
    }

    // Still easing is no change: the winch stopped meanwhile stays stopped.
    m_Port->StopSound(Sound(CBoatSounds::Slot_SoundWinch));
    m_Boat->UpdateManoeuvre(0.1f);
    EXPECT_FALSE(Playing(CBoatSounds::Slot_SoundWinch)) << "no change of motion, no sound";

    m_Boat->m_bSoundsEnabled = 0;
    main.m_CurrentSheetAngle = -0.1f;
    main.m_CommandedSheetAngle = -0.1f;
    m_Boat->UpdateManoeuvre(0.1f);
    main.m_CommandedSheetAngle = -0.7f;
    m_Boat->UpdateManoeuvre(0.1f);
    EXPECT_FALSE(Playing(CBoatSounds::Slot_SoundWinch)) << "sounds off";
    EXPECT_EQ(m_Boat->m_eWinch, 22u);

    // Switched off and on again, the boat has no sound set left.
    m_Boat->SetSoundsEnabled(false);
    m_Boat->SetSoundsEnabled(true);
    ASSERT_EQ(m_Boat->GetBoatSounds(), nullptr);
    main.m_CurrentSheetAngle = main.m_CommandedSheetAngle;
    m_Boat->UpdateManoeuvre(0.1f);
    EXPECT_EQ(m_Boat->m_eWinch, 23u);
}

// With sails in the boat file the last mainsail listed reports the change:
// one without a tree never moves, so the built-in sail's easing is silent.
TEST_F(SceneToyBoatManoeuvreTest, TheListedMainsailReportsTheChange)
{
    CMwNodRef<CVoile> listed(new CVoile);
    CVoile* sails[] = {listed.Get()};
    m_Boat->SetSails(sails, 1);
    CVoile& main = m_Boat->GetBuiltInSail(CSceneToyBoat::Sail_GrandVoile);
    main.m_CommandedSheetAngle = -0.5f;
    m_Boat->UpdateManoeuvre(0.1f);
    EXPECT_EQ(main.GetSheetMotion(), CVoile::Sheet_Out);
    EXPECT_FALSE(Playing(CBoatSounds::Slot_SoundWinch));
    EXPECT_EQ(m_Boat->m_eWinch, 17u);
}

// Genoa to spinnaker in half-second frames: prepare to hoist (0-2 s), hoist
// the spinnaker (2-7 s: its sound, its shape rising with the phase's
// progress, from 90 % the inflation with its sound once), prepare to lower
// (7-9 s), lower the genoa (9-13 s: the set flown switches), then the
// spinnaker flies alone.
TEST_F(SceneToyBoatManoeuvreTest, ChangeOfSailsPlaysItsPhases)
{
    GiveSails({1, 2});
    CPlugTree* spiTree = m_Boat->GetSailKindList(CSceneToyBoat::Sail_Spi)[0]->GetVisibleTree();
    CPlugTree* genoaTree = m_Boat->GetSailKindList(CSceneToyBoat::Sail_VoileAvant)[0]->GetVisibleTree();
    m_Boat->ChangeSailTo(CSceneToyBoat::Sail_Spi);
    ASSERT_EQ(m_Boat->m_bManoeuvre, 1u);
    EXPECT_EQ(HeightOf(spiTree, 2), 0.0f) << "put in its hoisting pose at 0: bunched at the foot";
    EXPECT_EQ(PositionOf(*genoaTree, 0).x, -1.0f);

    for (u32 frame = 0; frame < 28; ++frame)
    {
        // The manoeuvre step sees the sequence time the previous frame reached.
        const f32 elapsed = 0.5f * static_cast<f32>(frame);
        Frame(0.5f);
        if (frame == 0)
        {
            // Flying without luff or inflation flattens the genoa onto its stay.
            EXPECT_EQ(PositionOf(*genoaTree, 0).x, 0.0f)
                << "the genoa still flies while the spinnaker is prepared";
        }
        if (elapsed <= 2.0f)
        {
            EXPECT_EQ(HeightOf(spiTree, 2), 0.0f) << elapsed;
        }
        if (elapsed == 3.5f)
        {
            EXPECT_NEAR(HeightOf(spiTree, 2), 3.0f, 1e-4f) << "the head at 30 % of the hoist";
        }
        EXPECT_EQ(Playing(CBoatSounds::Slot_SoundHisserSpi), elapsed > 2.0f) << elapsed;
        EXPECT_EQ(Playing(CBoatSounds::Slot_SoundGonflerSpi), elapsed == 6.5f) << elapsed;
        if (elapsed == 6.5f)
            m_Port->StopSound(Sound(CBoatSounds::Slot_SoundGonflerSpi));
        EXPECT_EQ(m_Boat->m_eVoile, elapsed > 9.0f ? 2u : 1u) << elapsed;
        EXPECT_EQ(Playing(CBoatSounds::Slot_SoundAffalerVoile), elapsed > 9.0f) << elapsed;
    }
    EXPECT_EQ(m_Boat->m_bManoeuvre, 0u);
    EXPECT_FALSE(Playing(CBoatSounds::Slot_SoundHisserVoile));
    EXPECT_FALSE(Playing(CBoatSounds::Slot_SoundAffalerSpi));
    EXPECT_EQ(m_Boat->m_bSpiInflateSound, 1u);
}

// The crew track plays the action of each new phase; a phase with an action
// holds the crew, one without lets the crew pose and the winch play theirs;
// a hidden crew plays nothing.
TEST_F(SceneToyBoatManoeuvreTest, CrewActionsFollowTheSequence)
{
    GiveSails({1, 2});
    CMotionTeamManager* crew = new CMotionTeamManager;
    m_Boat->GetMotionPlayer()->AddTrack(crew);
    m_Boat->m_TeamManager = crew;
    const u32 actions[][2] = {{2, 10}, {0, 11}, {7, 12}, {19, 20}, {22, 30}};
    for (const auto& a : actions)
        m_Boat->GetManoeuvre(a[0])->m_ActionIndex = a[1];

    m_Boat->m_eCrewPose = 19;
    m_Boat->ChangeSailTo(CSceneToyBoat::Sail_Spi);
    EXPECT_EQ(crew->GetLastPlayedAction(), 10u);
    m_Boat->UpdateCrew(1.0f);
    EXPECT_EQ(crew->GetPlayedActionCount(), 1u) << "the phase's own action holds the crew";
    m_Boat->UpdateCrew(1.5f);
    EXPECT_EQ(crew->GetLastPlayedAction(), 11u);
    m_Boat->UpdateCrew(5.0f);
    EXPECT_EQ(crew->GetLastPlayedAction(), 12u);
    EXPECT_EQ(crew->GetPlayedActionCount(), 3u);

    m_Boat->UpdateCrew(2.0f);
    EXPECT_EQ(crew->GetPlayedActionCount(), 3u) << "entering AffalerVA, which has no action";
    m_Boat->m_eWinch = 22;
    m_Boat->UpdateCrew(0.5f);
    EXPECT_EQ(crew->GetPlayedActionCount(), 5u) << "within it the pose plays, then the winch";
    EXPECT_EQ(crew->GetLastPlayedAction(), 30u);
    m_Boat->UpdateCrew(0.5f);
    EXPECT_EQ(crew->GetPlayedActionCount(), 5u) << "pose and winch already played";

    m_Boat->SetViewEquipier(false);
    EXPECT_FALSE(crew->IsTeamVisible());
    m_Boat->m_eCrewPose = 18;
    m_Boat->GetManoeuvre(18)->m_ActionIndex = 40;
    m_Boat->UpdateCrew(0.5f);
    EXPECT_EQ(crew->GetPlayedActionCount(), 5u) << "hidden crew";
}
