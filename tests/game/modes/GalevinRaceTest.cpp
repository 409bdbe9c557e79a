// The race stage, checkpoints and bonuses of the second racing mode: their
// class records, members and chunks (the race file read as outside input),
// and the checkpoint, lap, bonus and boost rules the application applies.
#include "game/modes/GalevinRace.h"
#include "../GameStageTestUtil.h"
#include "GalevinTestUtil.h"
#include "audio/PlugMusic.h"
#include "audio/PlugSound.h"
#include "game/GameRecording.h"
#include "game/GameStageAudio.h"
#include "game/GameStageTriggers.h"
#include "game/modes/GalevinBonus.h"
#include "game/modes/GalevinCheckPoint.h"

#include <cstring>

namespace
{
struct SGalevinClassCase
{
    u32 m_ClassId;
    const char* m_Name;
    std::vector<u32> m_Kinds;
    u32 m_MemberCount;
    std::vector<std::pair<u32, u32>> m_Chunks; // id, flags
};

CMwNodRef<CMwNod> NewGalevinNod(u32 classId)
{
    const CMwClassInfo* info = CMwClassRegistry::Global().Find(classId);
    return CMwNodRef<CMwNod>(info && info->m_Factory ? info->m_Factory() : nullptr);
}

// The u32 `offset` bytes after the first occurrence of the bytes of `word`
// becomes `value`.
bool PatchWordAfter(std::vector<u8>& bytes, u32 word, u32 value, size_t offset = 4)
{
    for (size_t i = 0; i + offset + 4 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, &word, 4) == 0)
        {
            std::memcpy(bytes.data() + i + offset, &value, 4);
            return true;
        }
    return false;
}
} // namespace

using GalevinRaceClasses = CGameTest;

// Class records, kind tests, member counts and the chunk lists with their
// flags (1 read only, 3 read and written), as the factory makes them.
TEST_F(GalevinRaceClasses, RecordsMembersAndChunkLists)
{
    const SGalevinClassCase cases[] = {
        {0x03062000,
         "CGalevinRace",
         {0x03062000, 0x03038000, 0x01001000},
         9,
         {{0x01001000, 1},
          {0x03038000, 1},
          {0x03038001, 1},
          {0x03038002, 3},
          {0x03038003, 3},
          {0x03038004, 3},
          {0x03062000, 1},
          {0x03062001, 3}}},
        {0x03063000,
         "CGalevinCheckPoint",
         {0x03063000, 0x03028000, 0x03025000, 0x01001000},
         14,
         {{0x01001000, 1}, {0x03025000, 1}, {0x03025001, 3}, {0x03028000, 3}, {0x03063000, 3}}},
        {0x03064000,
         "CGalevinBonus",
         {0x03064000, 0x0302A000, 0x03028000, 0x03025000, 0x01001000},
         16,
         {{0x01001000, 1},
          {0x03025000, 1},
          {0x03025001, 3},
          {0x03028000, 3},
          {0x0302A000, 3},
          {0x03064000, 3}}},
    };
    for (const SGalevinClassCase& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        const CMwNodRef<CMwNod> nod = NewGalevinNod(c.m_ClassId);
        ASSERT_TRUE(nod);
        EXPECT_EQ(nod->GetClassId(), c.m_ClassId);
        EXPECT_STREQ(nod->GetClassInfo()->GetName(), c.m_Name);
        for (u32 kind : c.m_Kinds)
            EXPECT_TRUE(nod->IsKindOf(kind)) << std::hex << kind;
        EXPECT_FALSE(nod->IsKindOf(0x03060000u));
        ASSERT_EQ(nod->GetMemberCount(), c.m_MemberCount);
        EXPECT_EQ(nod->GetMemberId(c.m_MemberCount - 1), c.m_ClassId + (c.m_ClassId == 0x03062000 ? 1u : 0u));
        ASSERT_EQ(nod->GetChunkCount(), c.m_Chunks.size());
        for (u32 i = 0; i < c.m_Chunks.size(); ++i)
        {
            EXPECT_EQ(nod->GetChunkId(i), c.m_Chunks[i].first) << i;
            EXPECT_EQ(nod->GetChunkFlags(c.m_Chunks[i].first), c.m_Chunks[i].second) << i;
        }
    }
    CMwNodRef<CGalevinBonus> bonus(new CGalevinBonus);
    EXPECT_EQ(bonus->m_BonusType, static_cast<u32>(GalevinBonus_Heart));
    EXPECT_EQ(bonus->m_IsRespawning, 1u);
    EXPECT_EQ(MemberLabels({CGalevinRace::Member_MainCheckPoint, CGalevinRace::Member_LapCount,
                            CGalevinCheckPoint::Member_NextCheckPoint, CGalevinBonus::Member_BonusType}),
              (std::vector<std::string>{"Main Check Point", "Lap Count", "Next Check Point", "Bonus Type"}));
    // The race's default props: one triggers prop and one audio prop, kept once.
    CMwNodRef<CGalevinRace> race(new CGalevinRace);
    race->InitProps();
    race->InitProps();
    ASSERT_EQ(race->GetPropCount(), 2u);
    EXPECT_TRUE(race->GetProp(0)->IsKindOf(CGameStageTriggers::ClassId));
    EXPECT_TRUE(race->GetProp(1)->IsKindOf(CGameStageAudio::ClassId));
}

// NextCheckPoint is set through its own setter (a longer path reaches the
// next checkpoint's members); both it and MainCheckPoint are dependencies,
// cleared when the checkpoint is let go.
TEST_F(GalevinRaceClasses, CheckPointLinksAreDependencies)
{
    CMwNodRef<CGalevinCheckPoint> a(new CGalevinCheckPoint);
    CMwNodRef<CGalevinCheckPoint> b(new CGalevinCheckPoint);
    CMwNodRef<CGalevinCheckPoint> c(new CGalevinCheckPoint);
    CMwMemberPath path;
    path.SetFromMemberIds({CGalevinCheckPoint::Member_NextCheckPoint});
    path.ResetCursor();
    EXPECT_EQ(a->ParamSet(&path, b.Get()), MwParam_Ok);
    EXPECT_EQ(a->GetNextCheckPoint(), b.Get());
    CMwMemberPath deeper;
    deeper.SetFromMemberIds(
        {CGalevinCheckPoint::Member_NextCheckPoint, CGalevinCheckPoint::Member_NextCheckPoint});
    deeper.ResetCursor();
    EXPECT_EQ(a->ParamSet(&deeper, c.Get()), MwParam_Ok);
    EXPECT_EQ(b->GetNextCheckPoint(), c.Get());
    CMwNodRef<CGalevinBonus> notACheckPoint(new CGalevinBonus);
    path.ResetCursor();
    EXPECT_NE(a->ParamSet(&path, notACheckPoint.Get()), MwParam_Ok);
    EXPECT_EQ(a->GetNextCheckPoint(), b.Get());

    CMwNodRef<CGalevinRace> race(new CGalevinRace);
    race->SetMainCheckPoint(b.Get());
    EXPECT_EQ(ReadU32Member(*race, CGalevinRace::Member_LapCount), 0u);
    b.Reset(); // a and the race only watch it
    EXPECT_EQ(a->GetNextCheckPoint(), nullptr);
    EXPECT_EQ(race->GetMainCheckPoint(), nullptr);
}

// The chunks through a whole file: a race whose triggers prop holds the
// chain A -> B -> C -> A (each link names a checkpoint still being read)
// and two bonuses, with its lap count.
TEST_F(GalevinRaceClasses, RaceFileKeepsTheChainAndBonuses)
{
    CMwNodRef<CGalevinRace> race(new CGalevinRace);
    race->InitProps();
    auto* triggers = static_cast<CGameStageTriggers*>(race->FindProp(CGameStageTriggers::ClassId));
    CGalevinCheckPoint* points[3];
    for (auto*& point : points)
    {
        point = new CGalevinCheckPoint;
        triggers->AddTrigger(point);
    }
    for (u32 i = 0; i < 3; ++i)
        points[i]->SetNextCheckPoint(points[(i + 1) % 3]);
    CGalevinBonus* gold = new CGalevinBonus;
    gold->m_BonusType = GalevinBonus_Gold;
    triggers->AddTrigger(gold);
    race->m_LapCount = 3;
    const std::vector<u8> bytes = SaveKnv(*race);
    WriteGameModeSeed("galevin-race", "CGalevinRace::ClassId", bytes);

    const CMwNodRef<CMwNod> back = LoadKnv(bytes);
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->IsKindOf(CGalevinRace::ClassId));
    auto& loaded = static_cast<CGalevinRace&>(*back);
    EXPECT_EQ(loaded.m_LapCount, 3u);
    auto* loadedTriggers = static_cast<CGameStageTriggers*>(loaded.FindProp(CGameStageTriggers::ClassId));
    ASSERT_NE(loadedTriggers, nullptr);
    ASSERT_EQ(loadedTriggers->GetTriggerCount(), 4u);
    CGalevinCheckPoint* first = loaded.FindFirstCheckPoint();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, loadedTriggers->GetTrigger(0));
    CGalevinCheckPoint* cp = first;
    for (u32 i = 0; i < 3; ++i)
    {
        ASSERT_NE(cp->GetNextCheckPoint(), nullptr);
        EXPECT_EQ(cp->GetNextCheckPoint(), loadedTriggers->GetTrigger((i + 1) % 3));
        cp = cp->GetNextCheckPoint();
    }
    EXPECT_EQ(cp, first);
    ASSERT_TRUE(loadedTriggers->GetTrigger(3)->IsKindOf(CGalevinBonus::ClassId));
    EXPECT_EQ(static_cast<CGalevinBonus*>(loadedTriggers->GetTrigger(3))->m_BonusType,
              static_cast<u32>(GalevinBonus_Gold));

    // The same file with its node count far past its bytes, and with the
    // scripts chunk's count far past them: refused, nothing left.
    std::vector<u8> nodeCount = bytes;
    ASSERT_TRUE(PatchWordAfter(nodeCount, CGalevinRace::ClassId, 0x7FFFFFFF));
    WriteGameModeSeed("galevin-race-node-count-past-bytes", "CGalevinRace::ClassId", nodeCount);
    EXPECT_FALSE(LoadKnv(nodeCount));
    std::vector<u8> scripts = bytes;
    // The scripts chunk: no main script, then the count.
    ASSERT_TRUE(PatchWordAfter(scripts, CGameStage::Chunk_Scripts + 0u, 0xFFFFFFFF, 4));
    ASSERT_TRUE(PatchWordAfter(scripts, CGameStage::Chunk_Scripts + 0u, 0x7FFFFFFF, 8));
    WriteGameModeSeed("galevin-race-script-count-past-bytes", "CGalevinRace::ClassId", scripts);
    EXPECT_FALSE(LoadKnv(scripts));
}

// A checkpoint and a bonus alone, with their seeds; the bonus's after-load
// step gives it its type's respawn time.
TEST_F(GalevinRaceClasses, CheckPointAndBonusFiles)
{
    CMwNodRef<CGalevinCheckPoint> a(new CGalevinCheckPoint);
    CMwNodRef<CGalevinCheckPoint> b(new CGalevinCheckPoint);
    a->SetNextCheckPoint(b.Get());
    a->SetIdName("Gate");
    std::vector<u8> bytes = SaveKnv(*a);
    WriteGameModeSeed("galevin-checkpoint", "CGalevinCheckPoint::ClassId", bytes);
    CMwNodRef<CMwNod> back = LoadKnv(bytes);
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->IsKindOf(CGalevinCheckPoint::ClassId));
    EXPECT_EQ(IdText(*back->GetMwIdPtr()), "Gate");
    ASSERT_TRUE(PatchWordAfter(bytes, CGalevinCheckPoint::ClassId, 0x7FFFFFFF));
    WriteGameModeSeed("galevin-checkpoint-node-count-past-bytes", "CGalevinCheckPoint::ClassId", bytes);
    EXPECT_FALSE(LoadKnv(bytes));

    const std::pair<u32, f32> respawns[] = {
        {GalevinBonus_Heart, 2.f}, {GalevinBonus_Gold, 5.f}, {GalevinBonus_Special, 30.f}, {7, 10.f}};
    for (const auto& [type, seconds] : respawns)
    {
        SCOPED_TRACE(type);
        CMwNodRef<CGalevinBonus> bonus(new CGalevinBonus);
        bonus->m_BonusType = type;
        bonus->m_IsRespawning = 0;
        bonus->m_RespawningTime = 10.f;
        const std::vector<u8> file = SaveKnv(*bonus);
        if (type == GalevinBonus_Gold)
            WriteGameModeSeed("galevin-bonus", "CGalevinBonus::ClassId", file);
        const CMwNodRef<CMwNod> loaded = LoadKnv(file);
        ASSERT_TRUE(loaded);
        auto& read = static_cast<CGalevinBonus&>(*loaded);
        EXPECT_EQ(read.m_BonusType, type);
        EXPECT_EQ(read.m_IsRespawning, 1u);
        EXPECT_FLOAT_EQ(read.m_RespawningTime, seconds);
        if (type == GalevinBonus_Gold)
        {
            std::vector<u8> cut = file;
            ASSERT_TRUE(PatchWordAfter(cut, CGalevinBonus::ClassId, 0x7FFFFFFF));
            WriteGameModeSeed("galevin-bonus-node-count-past-bytes", "CGalevinBonus::ClassId", cut);
            EXPECT_FALSE(LoadKnv(cut));
        }
    }
}

// The older race chunk: scripts, the default props, the audio lists and the
// lap count; a node of the wrong class is let go and its slot left empty,
// a count past the bytes fails the read.
TEST_F(GalevinRaceClasses, OlderRaceChunkChecksClassesAndCounts)
{
    CMwNodRef<CMwCmdBlockMain> script(new CMwCmdBlockMain);
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    CMwNodRef<CPlugMusic> music(new CPlugMusic);
    CScriptTestArchive out;
    CMwNod* nod = script.Get();
    out.ArchiveNodRef(nod); // the main script
    u32 count = 2;
    out.ArchiveNat32(&count);
    nod = sound.Get(); // not a script
    out.ArchiveNodRef(nod);
    nod = script.Get();
    out.ArchiveNodRef(nod);
    count = 2; // sounds: a sound and a music
    out.ArchiveNat32(&count);
    nod = sound.Get();
    out.ArchiveNodRef(nod);
    nod = music.Get();
    out.ArchiveNodRef(nod);
    count = 1; // musics
    out.ArchiveNat32(&count);
    out.ArchiveNodRef(nod);
    count = 0; // moods, interactive musics
    out.ArchiveNat32(&count);
    out.ArchiveNat32(&count);
    u32 laps = 4;
    out.ArchiveNat32(&laps);
    const std::vector<u8> bytes = out.Bytes();

    CMwNodRef<CGalevinRace> race(new CGalevinRace);
    ASSERT_TRUE(ReadChunk(*race, CGalevinRace::Chunk_OldScriptsAndAudio, bytes));
    EXPECT_EQ(race->m_LapCount, 4u);
    ASSERT_NE(race->GetMainScript(), nullptr);
    EXPECT_EQ(race->GetMainScript()->GetThisNod(), race.Get());
    ASSERT_EQ(race->GetScriptCount(), 1u);
    EXPECT_EQ(race->GetScript(0), race->GetMainScript());
    auto* audio = static_cast<CGameStageAudio*>(race->FindProp(CGameStageAudio::ClassId));
    ASSERT_NE(audio, nullptr);
    EXPECT_NE(race->FindProp(CGameStageTriggers::ClassId), nullptr);
    EXPECT_EQ(audio->GetSounds().GetCount(), 1u);
    EXPECT_EQ(audio->GetMusics().GetCount(), 1u);
    EXPECT_TRUE(WriteChunk(*race, CGalevinRace::Chunk_OldScriptsAndAudio).empty()); // never written

    CScriptTestArchive past;
    nod = nullptr;
    past.ArchiveNodRef(nod);
    count = 0x10000000;
    past.ArchiveNat32(&count);
    CMwNodRef<CGalevinRace> other(new CGalevinRace);
    EXPECT_FALSE(ReadChunk(*other, CGalevinRace::Chunk_OldScriptsAndAudio, past.Bytes()));

    // LapCount alone.
    race->m_LapCount = 9;
    const std::vector<u8> lapBytes = WriteChunk(*race, CGalevinRace::Chunk_LapCount);
    ASSERT_EQ(lapBytes.size(), 4u);
    ASSERT_TRUE(ReadChunk(*other, CGalevinRace::Chunk_LapCount, lapBytes));
    EXPECT_EQ(other->m_LapCount, 9u);
}

// A NextCheckPoint of another class is let go; the slot stays empty.
TEST_F(GalevinRaceClasses, NextCheckPointOfAnotherClassIsDropped)
{
    CMwNodRef<CGalevinCheckPoint> a(new CGalevinCheckPoint);
    CMwNodRef<CGalevinBonus> bonus(new CGalevinBonus);
    a->SetNextCheckPoint(nullptr);
    CScriptTestArchive out;
    CMwNod* nod = bonus.Get();
    out.ArchiveNodRef(nod);
    CLogCapture log;
    ASSERT_TRUE(ReadChunk(*a, CGalevinCheckPoint::ClassId, out.Bytes()));
    EXPECT_EQ(a->GetNextCheckPoint(), nullptr);
    EXPECT_NE(log.Text().find("NextCheckPoint of class 03064000 dropped"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The rules

class GalevinRaceRules : public CGalevinFixture
{
protected:
    GalevinRaceRules()
    {
        m_Race->InitProps();
        m_Triggers = static_cast<CGameStageTriggers*>(m_Race->FindProp(CGameStageTriggers::ClassId));
        m_Race->SetGame(m_Game.Get());
        m_Game->SetRace(m_Race.Get());
    }
    ~GalevinRaceRules() override
    {
        m_Race->StopProps();
        m_Game->SetRace(nullptr);
        m_Race->SetGame(nullptr);
    }

    template <class T>
    T* AddTrigger()
    {
        T* trigger = new T;
        m_Triggers->AddTrigger(trigger);
        return trigger;
    }
    // The trigger fires as a contact with the player's yacht leaves it.
    void Touch(CGameTriggerContact* trigger, u32 player)
    {
        trigger->SetLastCollidedMobil(Yacht(player));
        trigger->Activate();
    }

    CMwNodRef<CGalevinRace> m_Race{new CGalevinRace};
    CGameStageTriggers* m_Triggers = nullptr;
};

// A -> B -> C -> A with A the main checkpoint: each passage switches the
// pilot's expectation off and the next one on; C back onto A is one lap.
TEST_F(GalevinRaceRules, ChainCountsOneLap)
{
    AddPilot();
    AddPilot();
    auto* a = AddTrigger<CGalevinCheckPoint>();
    auto* b = AddTrigger<CGalevinCheckPoint>();
    auto* c = AddTrigger<CGalevinCheckPoint>();
    a->SetNextCheckPoint(b);
    b->SetNextCheckPoint(c);
    c->SetNextCheckPoint(a);
    m_Race->SetMainCheckPoint(a);
    State(1).Reset(0, a);
    a->SwitchOn();

    Touch(a, 1);
    EXPECT_EQ(State(1).m_NextCheckPoint, b);
    EXPECT_FALSE(a->IsActive());
    EXPECT_TRUE(b->IsActive());
    Touch(b, 1);
    EXPECT_FALSE(b->IsActive());
    EXPECT_TRUE(c->IsActive());
    EXPECT_EQ(State(1).m_Laps, 0u);
    Touch(c, 1);
    EXPECT_EQ(State(1).m_NextCheckPoint, a);
    EXPECT_TRUE(a->IsActive());
    EXPECT_FALSE(c->IsActive());
    EXPECT_EQ(State(1).m_Laps, 1u);
    EXPECT_EQ(State(0).m_Laps, 0u);

    // Any checkpoint a player touches moves its expectation on, expected or not.
    Touch(c, 0);
    EXPECT_EQ(State(0).m_NextCheckPoint, a);
    EXPECT_EQ(State(0).m_Laps, 1u);

    // A mobil of no player of the race, or a player past the player count,
    // changes nothing.
    m_Game->m_PlayerCount = 1;
    Touch(a, 1);
    EXPECT_EQ(State(1).m_NextCheckPoint, a);
    CMwNodRef<CSceneMobil> stranger(new CSceneMobil);
    a->SetLastCollidedMobil(stranger.Get());
    a->Activate();
    EXPECT_EQ(State(0).m_NextCheckPoint, a);
}

// A checkpoint without a next one leaves its pilot with no expectation:
// nothing is switched on for that pilot any more.
TEST_F(GalevinRaceRules, CheckPointWithoutNextEndsTheExpectation)
{
    AddPilot();
    auto* a = AddTrigger<CGalevinCheckPoint>();
    auto* b = AddTrigger<CGalevinCheckPoint>();
    m_Race->SetMainCheckPoint(a);
    State(0).Reset(0, a);
    a->SwitchOn();
    Touch(a, 0);
    EXPECT_EQ(State(0).m_NextCheckPoint, nullptr);
    EXPECT_FALSE(a->IsActive());
    EXPECT_FALSE(b->IsActive());
    Touch(b, 0);
    EXPECT_EQ(State(0).m_NextCheckPoint, nullptr);
    EXPECT_FALSE(a->IsActive());
    EXPECT_FALSE(b->IsActive());
    EXPECT_EQ(State(0).m_Laps, 0u);
}

// A heart is a pending point, gold a pending gold pan; a player without a
// pilot state (the lists are separate) gets nothing and nothing breaks.
TEST_F(GalevinRaceRules, HeartAndGoldArePending)
{
    AddPilot();
    auto* heart = AddTrigger<CGalevinBonus>();
    auto* gold = AddTrigger<CGalevinBonus>();
    gold->m_BonusType = GalevinBonus_Gold;
    Touch(heart, 0);
    Touch(gold, 0);
    Touch(gold, 0);
    EXPECT_EQ(State(0).m_PendingPoints, 1u);
    EXPECT_EQ(State(0).m_PendingGoldPans, 2u);
    EXPECT_FALSE(heart->IsActive()); // taken
    ASSERT_NE(m_Game->GetPointsCommand(), nullptr);
    EXPECT_TRUE(m_Game->GetPointsCommand()->IsInstalled());
    ASSERT_NE(m_Game->GetGoldPansCommand(), nullptr);

    // A second player whose pilot state was never made.
    const CMwNodRef<CGamePlayer> player(new CGamePlayer);
    const CMwNodRef<CSceneToySandYacht> yacht(new CSceneToySandYacht);
    MwStoreRef(player->m_Mobil, yacht.Get());
    m_Game->AddPlayer(player.Get());
    m_Game->m_PlayerCount = 2;
    heart->SetLastCollidedMobil(yacht.Get());
    heart->Activate();
    m_Game->AddLap(1);
    m_Game->AddPoints(3, 7);
    EXPECT_EQ(m_Game->GetPilotStateCount(), 1u);
    EXPECT_EQ(State(0).m_PendingPoints, 1u);
}

// A gold bonus stored with a respawn time of 10 s comes back after 5 s.
TEST_F(GalevinRaceRules, GoldStoredWithTenSecondsRespawnsAfterFive)
{
    AddPilot();
    CMwNodRef<CGalevinBonus> stored(new CGalevinBonus);
    stored->m_BonusType = GalevinBonus_Gold;
    stored->m_RespawningTime = 10.f;
    const CMwNodRef<CMwNod> loaded = LoadKnv(SaveKnv(*stored));
    ASSERT_TRUE(loaded);
    auto* gold = static_cast<CGalevinBonus*>(loaded.Get());
    m_Triggers->AddTrigger(gold);
    gold->SwitchOn();
    Frame(10);
    Touch(gold, 0);
    const u32 taken = gold->GetActivationTime();
    EXPECT_FALSE(gold->IsActive());
    while (GameTime() < taken + 4900)
        Frame(50);
    EXPECT_FALSE(gold->IsActive());
    while (GameTime() < taken + 5200)
        Frame(50);
    EXPECT_TRUE(gold->IsActive());
}

// Special: the groovy effect, the top speed 2.5 times the reference speed
// and the boost's start; a second one 0.5 s later restarts the second
// without raising the speed again; the boost ends just over 1 s after it.
// The top speed is made at the end of each logic step (the boost's end,
// then ApplyGas), here with full gas.
TEST_F(GalevinRaceRules, TwoSpecialsKeepTheBoostOneSecondAfterTheSecond)
{
    AddPilot();
    CSceneToySandYacht* yacht = Yacht(0);
    yacht->m_ReferenceSpeed = 120.f;
    m_Game->GetControl(0)->m_GasSpring.m_Value = 1.f;
    const auto endStep = [&]
    {
        m_Game->StepBoostEnd();
        m_Game->ApplyGas(0);
    };
    auto* special = AddTrigger<CGalevinBonus>();
    special->m_BonusType = GalevinBonus_Special;
    Frame(20);
    endStep();
    EXPECT_NEAR(yacht->GetMaxSpeedKmh(), 120.f, 0.01f);
    Touch(special, 0);
    const u32 first = State(0).m_BoostStart;
    ASSERT_NE(first, CGalevinPilotState::NoTime);
    endStep();
    EXPECT_NEAR(yacht->GetMaxSpeedKmh(), 300.f, 0.01f);
    while (GameStepTime() < first + 500)
    {
        Frame(10);
        endStep();
    }
    Touch(special, 0);
    const u32 second = State(0).m_BoostStart;
    EXPECT_GE(second, first + 500);
    endStep();
    EXPECT_NEAR(yacht->GetMaxSpeedKmh(), 300.f, 0.01f);
    while (GameStepTime() < second + 1000)
    {
        Frame(10);
        endStep();
    }
    EXPECT_EQ(State(0).m_BoostStart, second);
    EXPECT_NEAR(yacht->GetMaxSpeedKmh(), 300.f, 0.01f);
    Frame(10);
    endStep();
    EXPECT_EQ(State(0).m_BoostStart, CGalevinPilotState::NoTime);
    EXPECT_NEAR(yacht->GetMaxSpeedKmh(), 120.f, 0.01f);
    // With half the gas, half the reference speed.
    m_Game->GetControl(0)->m_GasSpring.m_Value = 0.5f;
    endStep();
    EXPECT_NEAR(yacht->GetMaxSpeedKmh(), 60.f, 0.01f);
}
