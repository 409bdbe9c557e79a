// The stage props: the triggers prop (switching at Begin and Stop, naming
// from its counter, its list and chunk), the mobils prop (recorded
// placements, placing and taking out, its chunk with uneven lists) and the
// audio prop (duplicates on add, removals, its chunk).
#include "GameStageTestUtil.h"
#include "audio/PlugInteractiveMusic.h"
#include "audio/PlugMusic.h"
#include "audio/PlugSound.h"
#include "audio/PlugSoundMood.h"
#include "foundation/MwMemberTestUtil.h"
#include "game/GameStageAudio.h"
#include "game/GameStageMobils.h"

#include <gtest/gtest.h>

namespace
{
// Fixture whose helpers reach a prop's list members by id rather than by its own add and remove
// methods. Each builds a one-step member path and returns the status of ParamAdd or ParamSub,
// which the tests compare with MwParam_Ok, MwParam_NotFound or MwParam_NullOrRange.
class GameStagePropsTest : public CGameTest
{
protected:
    // The node goes to ParamAdd as given; on success the list member takes it, and for the
    // triggers prop the trigger also gets this prop as its stage prop.
    static u32 AddThroughMember(CMwNod& owner, u32 memberId, CMwNod* nod)
    {
        CMwMemberPath path;
        path.SetFromMemberIds({memberId});
        return owner.ParamAdd(&path, nod);
    }
    // ParamSub takes the index by address; an index past the end of the list gives
    // MwParam_NullOrRange, as the triggers and moods checks show.
    static u32 RemoveThroughMember(CMwNod& owner, u32 memberId, u32 index)
    {
        CMwMemberPath path;
        path.SetFromMemberIds({memberId});
        return owner.ParamSub(&path, &index);
    }
};

// Identity rotation with translation (x, 1, 2); tests read x back, and the mobils chunk test also
// checks that z = 2 survives the round trip.
GmIso4 At(f32 x)
{
    GmIso4 at = GmIso4Identity;
    at.SetTranslation(x, 1.f, 2.f);
    return at;
}
} // namespace

// ---------------------------------------------------------------------------
// Triggers prop

TEST_F(GameStagePropsTest, TriggersSwitchOnAtBeginWhenAskedAndAllOffAtStop)
{
    CMwNodRef<CGameStageTriggers> prop(new CGameStageTriggers);
    EXPECT_EQ(IdText(prop->m_Id), "Triggers");
    EXPECT_EQ(prop->GetMemberCount(), 2u);
    EXPECT_EQ(prop->GetChunkCount(), 2u);
    EXPECT_EQ(prop->GetChunkFlags(CGameStageTriggers::ClassId), 3u);
    CMwNodRef<CGameTriggerContact> triggers[3] = {new CGameTriggerContact, new CGameTriggerContact,
                                                  new CGameTriggerContact};
    // Triggers 0 and 2 ask to be switched on at Begin and trigger 1 does not, so only 0 and 2 are
    // active right after Begin.
    const u32 atBegin[3] = {1, 0, 1};
    for (u32 i = 0; i < 3; ++i)
    {
        triggers[i]->m_SwitchOnAtBegin = atBegin[i];
        // Adding through the member lists the trigger and points the trigger back at this prop.
        EXPECT_EQ(AddThroughMember(*prop, CGameStageTriggers::Member_Triggers, triggers[i].Get()),
                  MwParam_Ok);
        EXPECT_EQ(triggers[i]->GetStageProp(), prop.Get());
    }
    prop->AddTrigger(triggers[1].Get()); // already listed: nothing changes
    ASSERT_EQ(prop->GetTriggerCount(), 3u);
    // Two references: the test's own and one from the prop, so the duplicate add took no second
    // one.
    EXPECT_EQ(triggers[1]->GetRefCount(), 2u);

    prop->Begin();
    EXPECT_TRUE(triggers[0]->IsActive());
    EXPECT_FALSE(triggers[1]->IsActive());
    EXPECT_TRUE(triggers[2]->IsActive());
    // Switched on by hand, so Stop is seen to turn off every trigger, not only those Begin
    // switched on.
    triggers[1]->SwitchOn();
    prop->Stop();
    for (auto& trigger : triggers)
        EXPECT_FALSE(trigger->IsActive());

    // The three triggers came unnamed, so adding named them Trigger0, Trigger1 and Trigger2 from
    // the counter in add order; nothing is named Trigger9.
    EXPECT_EQ(prop->FindTrigger(MwId::CreateFromName("Trigger2")), triggers[2].Get());
    EXPECT_EQ(prop->FindTrigger(MwId::CreateFromName("Trigger9")), nullptr);
    // Removing index 0 shifts the list down, leaving the former second trigger first.
    EXPECT_EQ(RemoveThroughMember(*prop, CGameStageTriggers::Member_Triggers, 0), MwParam_Ok);
    ASSERT_EQ(prop->GetTriggerCount(), 2u);
    EXPECT_EQ(prop->GetTrigger(0), triggers[1].Get());
    // Back to one reference, the test's; the prop let go of it on removal.
    EXPECT_EQ(triggers[0]->GetRefCount(), 1u);
    EXPECT_EQ(triggers[0]->GetStageProp(), prop.Get()); // the removed trigger keeps its prop
    // Only two triggers are left, so index 2 is out of range.
    EXPECT_EQ(RemoveThroughMember(*prop, CGameStageTriggers::Member_Triggers, 2), MwParam_NullOrRange);
}

// Unnamed triggers are named "Trigger" + the counter, grouped by threes;
// named ones keep their name and take no number.
TEST_F(GameStagePropsTest, TriggerNamesFromTheCounter)
{
    const struct
    {
        u32 m_Counter;
        const char* m_Name;
    } cases[] = {{0, "Trigger0"},
                 {5, "Trigger5"},
                 {1000, "Trigger1 000"},
                 {1234, "Trigger1 234"},
                 {1234567, "Trigger1 234 567"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_Counter);
        CMwNodRef<CGameStageTriggers> prop(new CGameStageTriggers);
        prop->SetNameCounter(c.m_Counter);
        CMwNodRef<CGameTriggerContact> unnamed(new CGameTriggerContact), named(new CGameTriggerContact);
        named->m_Id = MwId::CreateFromName("Start");
        // The named trigger goes first and must leave the counter as set; only the unnamed add
        // below advances it, by exactly one.
        prop->AddTrigger(named.Get());
        EXPECT_EQ(prop->GetNameCounter(), c.m_Counter);
        prop->AddTrigger(unnamed.Get());
        EXPECT_EQ(IdText(unnamed->m_Id), c.m_Name);
        EXPECT_EQ(IdText(named->m_Id), "Start");
        EXPECT_EQ(prop->GetNameCounter(), c.m_Counter + 1);
    }
}

// The chunk: counter, then each trigger and its current inline form. Read
// with counter 5, the unnamed triggers are named 5 and 6 in list order.
TEST_F(GameStagePropsTest, TriggersChunkRoundTripNamesFromTheCounterRead)
{
    CMwNodRef<CGameStageTriggers> prop(new CGameStageTriggers);
    CMwNodRef<CGameTriggerContact> a(new CGameTriggerContact), b(new CGameTriggerContact),
        c(new CGameTriggerContact);
    b->m_Id = MwId::CreateFromName("Finish");
    // Added while the counter is far on, so a and c are written named.
    std::vector<u8> bytes;
    {
        CScriptTestArchive ar;
        // The counter 5, then the trigger count 3; each trigger then follows as a node reference
        // and its inline form.
        u32 words[2] = {5, 3};
        ar.ArchiveNat32(words, 2);
        for (CGameTriggerContact* trigger : {a.Get(), b.Get(), c.Get()})
        {
            CMwNod* nod = trigger;
            ar.ArchiveNodRef(nod);
            trigger->ArchiveInline(ar);
        }
        bytes = ar.Bytes();
    }
    CMwNodRef<CGameStageTriggers> back(new CGameStageTriggers);
    ASSERT_TRUE(ReadChunk(*back, CGameStageTriggers::ClassId, bytes));
    ASSERT_EQ(back->GetTriggerCount(), 3u);
    // Unnamed a and c take 5 and 6 in list order; named b takes no number, so the counter ends at
    // 7, two past the 5 read.
    EXPECT_EQ(IdText(back->GetTrigger(0)->m_Id), "Trigger5");
    EXPECT_EQ(IdText(back->GetTrigger(1)->m_Id), "Finish");
    EXPECT_EQ(IdText(back->GetTrigger(2)->m_Id), "Trigger6");
    EXPECT_EQ(back->GetNameCounter(), 7u);
    for (u32 i = 0; i < 3; ++i)
    {
        // Each trigger read is held once, by the reading prop, and points back at it.
        EXPECT_EQ(back->GetTrigger(i)->GetRefCount(), 1u);
        EXPECT_EQ(back->GetTrigger(i)->GetStageProp(), back.Get());
    }

    // Written and read again: the same list and counter.
    for (bool text : {false, true})
    {
        CMwNodRef<CGameStageTriggers> again(new CGameStageTriggers);
        // The prop read by hand is written and read again in binary and text form; the counter and
        // the generated names stay as they are.
        ASSERT_TRUE(ReadChunk(*again, CGameStageTriggers::ClassId,
                              WriteChunk(*back, CGameStageTriggers::ClassId, text), text));
        EXPECT_EQ(again->GetNameCounter(), 7u);
        ASSERT_EQ(again->GetTriggerCount(), 3u);
        EXPECT_EQ(IdText(again->GetTrigger(2)->m_Id), "Trigger6");
    }
}

// ---------------------------------------------------------------------------
// Mobils prop

TEST_F(GameStagePropsTest, MobilsAreRecordedWhereTheyStandAndPlacedThereAtBegin)
{
    CMwNodRef<CTestScene3d> scene(new CTestScene3d);
    CSceneSector* harbour = scene->GetSector(0);
    CSceneSector* lagoon = scene->AddNewSector(0);
    lagoon->SetIdName("Lagoon");
    CMwNodRef<CTestStage> stage(new CTestStage);
    stage->SetScene(scene.Get());
    auto* prop = new CGameStageMobils;
    stage->AddProp(prop);
    EXPECT_EQ(IdText(prop->m_Id), "Mobils");

    CMwNodRef<CSceneMobil> boat(new CSceneMobil), loose(new CSceneMobil);
    // The boat stands in Lagoon at x = 3 before it is listed, so its placement records Lagoon and
    // that location.
    lagoon->AddMobil(boat.Get(), At(3.f));
    EXPECT_EQ(AddThroughMember(*prop, CGameStageMobils::Member_Mobils, boat.Get()), MwParam_Ok);
    // The loose mobil is in no sector, so its record is unassigned; the boat given again and the
    // null add are both ignored, leaving two mobils and two placements.
    prop->AddMobil(loose.Get());
    prop->AddMobil(boat.Get()); // already listed
    prop->AddMobil(nullptr);
    ASSERT_EQ(prop->GetMobilCount(), 2u);
    ASSERT_EQ(prop->GetPlacementCount(), 2u);
    EXPECT_EQ(IdText(prop->GetPlacement(0).m_Sector), "Lagoon");
    EXPECT_EQ(prop->GetPlacement(0).m_Location.m_Trans.x, 3.f);
    EXPECT_TRUE(prop->GetPlacement(1).m_Sector.IsUnassigned());

    // Moved elsewhere, then Begin: back to the recorded place, even from
    // the same sector; the unassigned one stays out (all sectors are named).
    boat->Detach();
    harbour->AddMobil(boat.Get(), At(9.f));
    // Reset brings the boat from Harbour at x = 9 back to its recorded Lagoon location at x = 3.
    stage->Reset();
    EXPECT_EQ(boat->GetSector(), lagoon);
    EXPECT_EQ(boat->GetLocation(lagoon)->m_Trans.x, 3.f);
    boat->SetLocation(At(7.f), lagoon);
    prop->Begin();
    EXPECT_EQ(boat->GetLocation(lagoon)->m_Trans.x, 3.f);
    EXPECT_EQ(loose->GetSector(), nullptr);

    // A sector without identifier takes the unassigned record.
    CSceneSector* plain = scene->AddNewSector(0);
    *plain->GetMwIdPtr() = MwId();
    prop->Begin();
    EXPECT_EQ(loose->GetSector(), plain);

    // Stop takes every listed mobil out of its sector, the one placed in the plain sector as well.
    prop->Stop();
    EXPECT_EQ(boat->GetSector(), nullptr);
    EXPECT_EQ(loose->GetSector(), nullptr);

    // Removing mobil 0 drops its placement too, so the two lists stay the same length; the boat
    // back at one reference shows the prop released it.
    EXPECT_EQ(RemoveThroughMember(*prop, CGameStageMobils::Member_Mobils, 0), MwParam_Ok);
    ASSERT_EQ(prop->GetMobilCount(), 1u);
    EXPECT_EQ(prop->GetMobil(0), loose.Get());
    ASSERT_EQ(prop->GetPlacementCount(), 1u);
    EXPECT_TRUE(prop->GetPlacement(0).m_Sector.IsUnassigned());
    EXPECT_EQ(boat->GetRefCount(), 1u);
}

// The chunk carries the two lists apart. Read with fewer records than
// mobils, only the mobils with a record are placed and removing one without
// a record removes no other's; with more records, only those with a mobil
// are walked.
TEST_F(GameStagePropsTest, MobilsChunkRoundTripAndUnevenLists)
{
    CMwNodRef<CTestScene3d> scene(new CTestScene3d);
    CSceneSector* harbour = scene->GetSector(0);
    CMwNodRef<CGameStageMobils> prop(new CGameStageMobils);
    CMwNodRef<CSceneMobil> a(new CSceneMobil), b(new CSceneMobil);
    // Both stand in Harbour when listed, so their records hold Harbour at x = 4 and 5; detaching
    // them afterwards leaves the records unchanged.
    harbour->AddMobil(a.Get(), At(4.f));
    harbour->AddMobil(b.Get(), At(5.f));
    prop->AddMobil(a.Get());
    prop->AddMobil(b.Get());
    a->Detach();
    b->Detach();

    for (bool text : {false, true})
    {
        CMwNodRef<CGameStageMobils> back(new CGameStageMobils);
        ASSERT_TRUE(ReadChunk(*back, CGameStageMobils::ClassId,
                              WriteChunk(*prop, CGameStageMobils::ClassId, text), text));
        ASSERT_EQ(back->GetMobilCount(), 2u);
        ASSERT_EQ(back->GetPlacementCount(), 2u);
        EXPECT_EQ(IdText(back->GetPlacement(1).m_Sector), "Harbour");
        EXPECT_EQ(back->GetPlacement(1).m_Location.m_Trans.x, 5.f);
        EXPECT_EQ(back->GetPlacement(1).m_Location.m_Trans.z, 2.f);
        // The mobil read is held once, by the new prop.
        EXPECT_EQ(back->GetMobil(0)->GetRefCount(), 1u);
    }

    // Builds a mobils chunk by hand: count 2, two node references, then the record count and per
    // record a sector id and twelve reals, a 3x3 identity followed by translation (i, 0, 0), so
    // record i stands at x = i.
    const auto uneven = [&](u32 records)
    {
        CScriptTestArchive ar;
        u32 two = 2;
        ar.ArchiveNat32(&two);
        for (CSceneMobil* mobil : {a.Get(), b.Get()})
        {
            CMwNod* nod = mobil;
            ar.ArchiveNodRef(nod);
        }
        ar.ArchiveNat32(&records);
        for (u32 i = 0; i < records; ++i)
        {
            MwId sector = MwId::CreateFromName("Harbour");
            sector.Archive(ar);
            f32 floats[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, static_cast<f32>(i), 0, 0};
            ar.ArchiveReal(floats, 12);
        }
        return ar.Bytes();
    };
    CMwNodRef<CGameStageMobils> fewer(new CGameStageMobils);
    // One record for two mobils: PlaceMobils places mobil 0 in Harbour and leaves mobil 1 out.
    ASSERT_TRUE(ReadChunk(*fewer, CGameStageMobils::ClassId, uneven(1)));
    ASSERT_EQ(fewer->GetMobilCount(), 2u);
    fewer->PlaceMobils(scene.Get());
    EXPECT_EQ(fewer->GetMobil(0)->GetSector(), harbour);
    EXPECT_EQ(fewer->GetMobil(1)->GetSector(), nullptr);
    // Mobil 1 has no record, so removing it still leaves record 0 for mobil 0.
    EXPECT_TRUE(fewer->RemoveMobil(1));
    EXPECT_EQ(fewer->GetPlacementCount(), 1u);
    fewer->TakeOutMobils();

    CMwNodRef<CGameStageMobils> more(new CGameStageMobils);
    // Four records for two mobils: all four are kept, but placing uses only the first two, so
    // mobil 1 gets record 1 at x = 1.
    ASSERT_TRUE(ReadChunk(*more, CGameStageMobils::ClassId, uneven(4)));
    EXPECT_EQ(more->GetPlacementCount(), 4u);
    more->PlaceMobils(scene.Get());
    EXPECT_EQ(more->GetMobil(1)->GetSector(), harbour);
    EXPECT_EQ(more->GetMobil(1)->GetLocation(harbour)->m_Trans.x, 1.f);
    more->TakeOutMobils();

    // A count beyond the bytes, or none in the list, fails.
    CScriptTestArchive ar;
    // A mobil count of 0, then a record count far beyond the bytes that follow, so the read runs
    // short and fails.
    u32 words[2] = {0, 0x40000000};
    ar.ArchiveNat32(words, 2);
    EXPECT_FALSE(ReadChunk(*more, CGameStageMobils::ClassId, ar.Bytes()));
    CScriptTestArchive withNone;
    u32 one = 1;
    withNone.ArchiveNat32(&one);
    CMwNod* none = nullptr;
    // One mobil whose reference is null: this read fails too.
    withNone.ArchiveNodRef(none);
    EXPECT_FALSE(ReadChunk(*more, CGameStageMobils::ClassId, withNone.Bytes()));
    // Neither failed read changed the prop: it still holds the two mobils from its last good read.
    EXPECT_EQ(more->GetMobilCount(), 2u);
}

// ---------------------------------------------------------------------------
// Audio prop

// Each add through a member appends a copy, also for the node given twice;
// the copies are compared with the given node, not the earlier given one.
TEST_F(GameStagePropsTest, AudioAddsKeepDuplicates)
{
    CMwNodRef<CGameStageAudio> prop(new CGameStageAudio);
    EXPECT_EQ(IdText(prop->m_Id), "Audio");
    EXPECT_EQ(prop->GetMemberCount(), 5u);
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    sound->SetIdName("Horn");
    CMwNodRef<CPlugSoundMood> mood(new CPlugSoundMood);
    CMwNodRef<CPlugInteractiveMusic> music(new CPlugInteractiveMusic);
    EXPECT_EQ(AddThroughMember(*prop, CGameStageAudio::Member_Sounds, sound.Get()), MwParam_Ok);
    EXPECT_EQ(AddThroughMember(*prop, CGameStageAudio::Member_Sounds, sound.Get()), MwParam_Ok);
    EXPECT_EQ(AddThroughMember(*prop, CGameStageAudio::Member_Moods, mood.Get()), MwParam_Ok);
    EXPECT_EQ(AddThroughMember(*prop, CGameStageAudio::Member_InteractiveMusics, music.Get()), MwParam_Ok);
    // A sound given to the musics member gives MwParam_NotFound and is not stored.
    EXPECT_EQ(AddThroughMember(*prop, CGameStageAudio::Member_Musics, sound.Get()), MwParam_NotFound);
    ASSERT_EQ(prop->GetSounds().GetCount(), 2u);
    EXPECT_NE(prop->GetSounds()[0], sound.Get());
    EXPECT_NE(prop->GetSounds()[1], sound.Get());
    EXPECT_NE(prop->GetSounds()[0], prop->GetSounds()[1]);
    EXPECT_EQ(prop->GetSounds()[0]->GetRefCount(), 1u);
    EXPECT_EQ(sound->GetRefCount(), 1u); // the given node is let go
    ASSERT_EQ(prop->GetMoods().GetCount(), 1u);
    EXPECT_NE(prop->GetMoods()[0], mood.Get());
    EXPECT_EQ(prop->GetInteractiveMusics().GetCount(), 1u);

    // A stored copy added again changes nothing.
    CPlugSound* copy = prop->GetSounds()[0];
    prop->AddSound(copy);
    EXPECT_EQ(prop->GetSounds().GetCount(), 2u);
    copy->SetIdName("Horn");
    EXPECT_EQ(prop->FindSound(MwId::CreateFromName("Horn")), copy);
    // FindMusic looks only at the musics list, which is empty here.
    EXPECT_EQ(prop->FindMusic(MwId::CreateFromName("Horn")), nullptr);

    EXPECT_EQ(RemoveThroughMember(*prop, CGameStageAudio::Member_Sounds, 0), MwParam_Ok);
    EXPECT_EQ(RemoveThroughMember(*prop, CGameStageAudio::Member_Moods, 0), MwParam_Ok);
    // The single mood was removed just above, so index 0 is now out of range.
    EXPECT_EQ(RemoveThroughMember(*prop, CGameStageAudio::Member_Moods, 0), MwParam_NullOrRange);
    EXPECT_EQ(prop->GetSounds().GetCount(), 1u);
    EXPECT_EQ(prop->GetMoods().GetCount(), 0u);
}

// The chunk stores the nodes themselves (no copies on reading).
TEST_F(GameStagePropsTest, AudioChunkRoundTrip)
{
    CMwNodRef<CGameStageAudio> prop(new CGameStageAudio);
    prop->AddSound(CMwNodRef<CPlugSound>(new CPlugSound).Get());
    prop->AddMusic(CMwNodRef<CPlugMusic>(new CPlugMusic).Get());
    prop->AddMood(CMwNodRef<CPlugSoundMood>(new CPlugSoundMood).Get());
    prop->AddInteractiveMusic(CMwNodRef<CPlugInteractiveMusic>(new CPlugInteractiveMusic).Get());
    prop->AddInteractiveMusic(CMwNodRef<CPlugInteractiveMusic>(new CPlugInteractiveMusic).Get());
    for (bool text : {false, true})
    {
        CMwNodRef<CGameStageAudio> back(new CGameStageAudio);
        ASSERT_TRUE(ReadChunk(*back, CGameStageAudio::ClassId,
                              WriteChunk(*prop, CGameStageAudio::ClassId, text), text));
        EXPECT_EQ(back->GetSounds().GetCount(), 1u);
        EXPECT_EQ(back->GetMusics().GetCount(), 1u);
        EXPECT_EQ(back->GetMoods().GetCount(), 1u);
        ASSERT_EQ(back->GetInteractiveMusics().GetCount(), 2u);
        // Each node read is held once, by the prop that read it.
        EXPECT_EQ(back->GetInteractiveMusics()[1]->GetRefCount(), 1u);
    }
    // The same node twice in a file is stored twice, as read.
    CScriptTestArchive ar;
    u32 two = 2;
    // Sound count 2 naming the same node twice, then zero counts for the three other lists.
    ar.ArchiveNat32(&two);
    CMwNod* sound = prop->GetSounds()[0];
    ar.ArchiveNodRef(sound);
    ar.ArchiveNodRef(sound);
    u32 zeros[3] = {};
    ar.ArchiveNat32(zeros, 3);
    CMwNodRef<CGameStageAudio> twice(new CGameStageAudio);
    ASSERT_TRUE(ReadChunk(*twice, CGameStageAudio::ClassId, ar.Bytes()));
    ASSERT_EQ(twice->GetSounds().GetCount(), 2u);
    // Both entries are that one node, with two references from the prop.
    EXPECT_EQ(twice->GetSounds()[0], twice->GetSounds()[1]);
    EXPECT_EQ(twice->GetSounds()[0]->GetRefCount(), 2u);
}

// Each prop and a contact trigger are files of their own as well: saved and
// loaded back whole (these files seed the stage fuzz target).
TEST_F(GameStagePropsTest, PropsAndTriggersLoadBackAsFiles)
{
    CMwNodRef<CTestScene3d> scene(new CTestScene3d);
    CMwNodRef<CGameStageTriggers> triggers(new CGameStageTriggers);
    CMwNodRef<CGameTriggerContact> trigger(new CGameTriggerContact);
    triggers->AddTrigger(trigger.Get());
    // The trigger names a scene mobil, which it cannot resolve when loaded alone without a stage.
    trigger->SetMobil(scene->GetMobil(0));
    trigger->m_SwitchOnAtBegin = 1;
    CMwNodRef<CGameStageMobils> mobils(new CGameStageMobils);
    mobils->AddMobil(scene->GetMobil(1));
    CMwNodRef<CGameStageAudio> audio(new CGameStageAudio);
    audio->AddSound(CMwNodRef<CPlugSound>(new CPlugSound).Get());

    // SaveKnv writes the node under the given name and LoadKnv reads those bytes back as a new
    // node.
    CMwNodRef<CMwNod> back = LoadKnv(SaveKnv(*triggers, "triggers_prop"));
    ASSERT_TRUE(back && back->IsKindOf(CGameStageTriggers::ClassId));
    auto* backTriggers = static_cast<CGameStageTriggers*>(back.Get());
    ASSERT_EQ(backTriggers->GetTriggerCount(), 1u);
    EXPECT_TRUE(backTriggers->GetTrigger(0)->m_SwitchOnAtBegin);
    // No stage yet: its mobil waits for one.
    auto* backTrigger = static_cast<CGameTriggerContact*>(backTriggers->GetTrigger(0));
    EXPECT_EQ(backTrigger->GetMobil(), nullptr);
    // The mobil reference is kept pending instead of resolved.
    EXPECT_TRUE(backTrigger->HasPendingInlineRefs());

    back = LoadKnv(SaveKnv(*mobils, "mobils_prop", true));
    ASSERT_TRUE(back && back->IsKindOf(CGameStageMobils::ClassId));
    EXPECT_EQ(static_cast<CGameStageMobils*>(back.Get())->GetMobilCount(), 1u);
    // Scene mobil 1 stood in Harbour when it was added, and that record survives the save and
    // load.
    EXPECT_EQ(IdText(static_cast<CGameStageMobils*>(back.Get())->GetPlacement(0).m_Sector), "Harbour");

    back = LoadKnv(SaveKnv(*audio, "audio_prop"));
    ASSERT_TRUE(back && back->IsKindOf(CGameStageAudio::ClassId));
    EXPECT_EQ(static_cast<CGameStageAudio*>(back.Get())->GetSounds().GetCount(), 1u);

    back = LoadKnv(SaveKnv(*trigger, "contact_trigger"));
    ASSERT_TRUE(back && back->IsKindOf(CGameTriggerContact::ClassId));
    // The trigger took Trigger0 from the fresh prop's counter when it was added, and the name
    // survives loading it alone.
    EXPECT_EQ(IdText(static_cast<CGameTriggerContact*>(back.Get())->m_Id), "Trigger0");
}
