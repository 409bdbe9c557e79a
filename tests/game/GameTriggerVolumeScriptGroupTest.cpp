// The triggers that derive directly from the base: the volume (mobils and
// inline forms like the contact trigger, no test of its own), the script
// trigger (its condition script installed while on) and the group (its
// members taken from the prop, switched with it, carried in its inline
// forms; groups do not nest).
#include "GameStageTestUtil.h"
#include "foundation/MwMemberTestUtil.h"
#include "game/GameTriggerGroup.h"
#include "game/GameTriggerScript.h"
#include "game/GameTriggerVolume.h"
#include "game/GameTriggerZone.h"

#include <gtest/gtest.h>

namespace
{
class GameTriggerVolumeScriptGroupTest : public CGameTest
{
protected:
    GameTriggerVolumeScriptGroupTest()
    {
        m_Stage->SetScene(m_Scene.Get());
        m_Stage->InitProps();
        m_Prop = static_cast<CGameStageTriggers*>(m_Stage->GetProp(0));
        m_Script->SetThisNod(m_Scene.Get());
    }

    CSceneMobil* Buoy() const { return m_Scene->GetMobil(0); }
    CSceneMobil* Rock() const { return m_Scene->GetMobil(1); }

    u32 SlowLogicCount() const { return m_Core->GetSchemeBuffer(EMwScheme_SlowLogic)->GetCmdCount(); }

    std::vector<CMwNod*> m_RanOn;
    CMwNodRef<CTestScene3d> m_Scene{new CTestScene3d};
    CMwNodRef<CTestStage> m_Stage{new CTestStage};
    CMwNodRef<CMwCmdBlockMain> m_Script = MakeRecordingScript(m_RanOn, CGameStageTriggers::ClassId);
    CGameStageTriggers* m_Prop = nullptr;
};

u32 MemberAdd(CMwNod& nod, u32 memberId, CMwNod* value)
{
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    path.ResetCursor();
    return nod.ParamAdd(&path, value);
}

u32 MemberSubIndex(CMwNod& nod, u32 memberId, u32 index)
{
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    path.ResetCursor();
    return nod.ParamSub(&path, &index);
}
} // namespace

// ---------------------------------------------------------------------------
// Volume

TEST_F(GameTriggerVolumeScriptGroupTest, VolumeMembersAndChunks)
{
    CMwNodRef<CGameTriggerVolume> volume(new CGameTriggerVolume);
    EXPECT_EQ(volume->GetMemberCount(), 13u);
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(volume->GetMemberId(9 + i), 0x03027000u + i);
    EXPECT_EQ(MemberLabels({0x03027000, 0x03027001, 0x03027002, 0x03027003}),
              (std::vector<std::string>{"Mobil", "Collision Mobil", "Collide With All", "Is Inside"}));
    EXPECT_EQ(volume->GetChunkCount(), 4u);
    EXPECT_EQ(volume->GetChunkId(3), 0x03027000u);
    EXPECT_EQ(volume->GetChunkFlags(0x03027000), 3u);
    EXPECT_FALSE(volume->m_CollideWithAll);
    EXPECT_FALSE(volume->m_IsInside);
    volume->m_CollideWithAll = 1;
    CMwNodRef<CGameTriggerVolume> back(new CGameTriggerVolume);
    EXPECT_TRUE(ReadChunk(*back, 0x03027000, WriteChunk(*volume, 0x03027000)));
    EXPECT_TRUE(back->m_CollideWithAll);
}

// Switched on with a mobil in contact, the volume never fires by itself;
// its Activate action runs its script. On, its mobil is in collision group
// 1 with contact interest 1; off, in group 0.
TEST_F(GameTriggerVolumeScriptGroupTest, VolumeNeverFiresByItself)
{
    CMwNodRef<CGameTriggerVolume> volume(new CGameTriggerVolume);
    m_Prop->AddTrigger(volume.Get());
    volume->SetScript(m_Script.Get());
    volume->SetMobil(Buoy());
    volume->SetCollisionMobil(Rock());
    EXPECT_EQ(volume->GetCollisionMobil(), Rock());
    volume->SwitchOn();
    ASSERT_NE(volume->GetTestCommand(), nullptr);
    EXPECT_EQ(volume->GetTestCommand()->GetBuffer(), m_Core->GetSchemeBuffer(EMwScheme_ContactTriggers));
    EXPECT_EQ(Buoy()->GetItem()->GetCollisionGroup(), 1u);
    EXPECT_EQ(Buoy()->GetItem()->GetContactInterest(), 1u);
    volume->SwitchOn();
    AddContact(Buoy(), Rock());
    Frame(50);
    EXPECT_TRUE(m_RanOn.empty());
    EXPECT_EQ(MemberSet(*volume, CGameTrigger::Member_Activate, nullptr), MwParam_Ok);
    EXPECT_EQ(m_RanOn, (std::vector<CMwNod*>{m_Prop}));
    volume->SwitchOff();
    EXPECT_EQ(volume->GetTestCommand(), nullptr);
    EXPECT_EQ(Buoy()->GetItem()->GetCollisionGroup(), 0u);
}

// SetMobil renames a named mobil; the collision mobil does not change while
// CollideWithAll is set, and setting it leaves CollideWithAll alone.
TEST_F(GameTriggerVolumeScriptGroupTest, VolumeMobilSetters)
{
    CMwNodRef<CGameTriggerVolume> volume(new CGameTriggerVolume);
    m_Prop->AddTrigger(volume.Get());
    CMwNod* value = Buoy();
    EXPECT_EQ(MemberSet(*volume, CGameTriggerVolume::Member_Mobil, value), MwParam_Ok);
    EXPECT_EQ(volume->GetMobil(), Buoy());
    EXPECT_EQ(IdText(*Buoy()->GetMwIdPtr()), "MobilTrigger0");
    EXPECT_EQ(Buoy()->GetItem()->GetCollisionGroup(), 0u); // prepared only while on

    volume->m_CollideWithAll = 1;
    value = Rock();
    EXPECT_EQ(MemberSet(*volume, CGameTriggerVolume::Member_CollisionMobil, value), MwParam_Ok);
    EXPECT_EQ(volume->GetCollisionMobil(), nullptr);
    volume->m_CollideWithAll = 0;
    volume->SetCollisionMobil(Rock());
    EXPECT_EQ(volume->GetCollisionMobil(), Rock());
    EXPECT_FALSE(volume->m_CollideWithAll);

    // Released by everything else, a mobil is forgotten.
    Rock()->Detach();
    EXPECT_EQ(volume->GetCollisionMobil(), nullptr);
}

// The volume's forms are the contact trigger's, byte for byte; read back,
// they bind the scene's mobils through the volume's setters, and names the
// scene does not hold are logged.
TEST_F(GameTriggerVolumeScriptGroupTest, VolumeInlineFormsAreTheContactTriggers)
{
    CMwNodRef<CGameTriggerVolume> volume(new CGameTriggerVolume);
    CMwNodRef<CGameTriggerContact> contact(new CGameTriggerContact);
    volume->SetMobil(Buoy());
    volume->SetCollisionMobil(Rock());
    contact->SetMobil(Buoy());
    contact->SetCollisionMobil(Rock());
    for (const bool current : {true, false})
    {
        SCOPED_TRACE(current);
        CScriptTestArchive a, b;
        if (current)
        {
            volume->ArchiveInline(a);
            contact->ArchiveInline(b);
        }
        else
        {
            volume->ArchiveOldInline(a);
            contact->ArchiveOldInline(b);
        }
        EXPECT_EQ(a.Bytes(), b.Bytes());
        CMwNodRef<CGameTriggerVolume> back(new CGameTriggerVolume);
        back->SetStageProp(m_Prop);
        CScriptTestArchive in(a.Bytes(), true, false);
        if (current)
            back->ArchiveInline(in);
        else
            back->ArchiveOldInline(in);
        EXPECT_EQ(back->GetMobil(), Buoy());
        EXPECT_EQ(back->GetCollisionMobil(), Rock());
        volume->SetMobil(Buoy()); // the read renamed it after the new trigger
    }

    CMwNodRef<CSceneMobil> stray(new CSceneMobil);
    stray->SetIdName("Stray");
    CMwNodRef<CGameTriggerContact> source(new CGameTriggerContact);
    source->SetMobil(stray.Get());
    CScriptTestArchive out;
    source->ArchiveInline(out);
    CMwNodRef<CGameTriggerVolume> back(new CGameTriggerVolume);
    back->SetStageProp(m_Prop);
    CLogCapture log;
    CScriptTestArchive in(out.Bytes(), true, false);
    back->ArchiveInline(in);
    EXPECT_EQ(log.Text(), "Trigger mobil Stray cannot be found in scene\r\n");
    EXPECT_EQ(back->GetMobil(), nullptr);
}

// ---------------------------------------------------------------------------
// Script trigger

// A condition script without this node is refused with a log line; one
// with it is put in the slow-logic scheme, installed by SwitchOn (once,
// however often), run there, and uninstalled by SwitchOff.
TEST_F(GameTriggerVolumeScriptGroupTest, ScriptTriggerInstallsItsConditionOnce)
{
    CMwNodRef<CGameTriggerScript> trigger(new CGameTriggerScript);
    EXPECT_EQ(trigger->GetMemberCount(), 10u);
    EXPECT_EQ(trigger->GetMemberId(9), 0x03026000u);
    EXPECT_EQ(MemberLabels({0x03026000}), (std::vector<std::string>{"Condition Script"}));
    EXPECT_EQ(trigger->GetChunkCount(), 4u);
    EXPECT_EQ(trigger->GetChunkFlags(0x03026000), 3u);

    std::vector<CMwNod*> ranOn;
    CMwNodRef<CMwCmdBlockMain> condition = MakeRecordingScript(ranOn, CTestScene3d::ClassId);
    {
        CLogCapture log;
        CMwNod* value = condition.Get();
        EXPECT_EQ(MemberSet(*trigger, CGameTriggerScript::Member_ConditionScript, value), MwParam_Ok);
        EXPECT_EQ(log.Text(), "Cannot set trigger condition script : No nod.\r\n");
        EXPECT_EQ(trigger->GetConditionScript(), nullptr);
    }
    condition->SetThisNod(m_Scene.Get());
    trigger->SetConditionScript(condition.Get());
    EXPECT_EQ(trigger->GetConditionScript(), condition.Get());
    EXPECT_EQ(condition->GetRefCount(), 1u); // a dependency, not counted
    EXPECT_EQ(condition->GetBuffer(), m_Core->GetSchemeBuffer(EMwScheme_SlowLogic));
    EXPECT_FALSE(condition->IsInstalled()); // setting installs nothing

    const u32 before = SlowLogicCount();
    trigger->SwitchOn();
    trigger->SwitchOn();
    EXPECT_TRUE(trigger->IsActive());
    EXPECT_EQ(SlowLogicCount(), before + 1);
    Frame(210);
    EXPECT_FALSE(ranOn.empty());
    EXPECT_EQ(ranOn[0], m_Scene.Get());
    trigger->SwitchOff();
    EXPECT_FALSE(condition->IsInstalled());
    trigger->SwitchOn();
    EXPECT_TRUE(condition->IsInstalled());
    Frame(10);
    EXPECT_EQ(SlowLogicCount(), before + 1);
    trigger->SwitchOff();
    ranOn.clear();
    Frame(210);
    EXPECT_TRUE(ranOn.empty());
    EXPECT_EQ(SlowLogicCount(), before);

    // Released by everything else, the condition script is forgotten.
    condition.Reset();
    EXPECT_EQ(trigger->GetConditionScript(), nullptr);
}

// The chunk: the condition script's reference; read, it is depended on
// (not counted: the read's archive holds it here) and put in the
// slow-logic scheme. Destroying the trigger uninstalls it.
TEST_F(GameTriggerVolumeScriptGroupTest, ScriptTriggerChunkAndDestruction)
{
    CMwNodRef<CMwCmdBlockMain> condition(new CMwCmdBlockMain);
    condition->SetThisNod(m_Scene.Get());
    CMwNodRef<CGameTriggerScript> source(new CGameTriggerScript), trigger(new CGameTriggerScript);
    source->SetConditionScript(condition.Get());
    CScriptTestArchive out;
    source->ArchiveChunk(out, 0x03026000);
    CScriptTestArchive in(out.Bytes(), true, false);
    trigger->ArchiveChunk(in, 0x03026000);
    CMwCmdScript* read = trigger->GetConditionScript();
    ASSERT_NE(read, nullptr);
    EXPECT_NE(read, condition.Get());
    EXPECT_EQ(read->GetBuffer(), m_Core->GetSchemeBuffer(EMwScheme_SlowLogic));

    const u32 before = SlowLogicCount();
    trigger->SwitchOn();
    EXPECT_EQ(SlowLogicCount(), before + 1);
    trigger.Reset();
    EXPECT_FALSE(read->IsInstalled());
    Frame(210);
    EXPECT_EQ(SlowLogicCount(), before);
}

// ---------------------------------------------------------------------------
// Group

// Adding a trigger of the prop's list moves it (the prop one shorter, the
// group one longer, the trigger named by the group's prop); a group, or a
// member again, changes nothing; a removed member goes for good.
TEST_F(GameTriggerVolumeScriptGroupTest, GroupTakesMembersFromItsProp)
{
    CMwNodRef<CGameTriggerGroup> group(new CGameTriggerGroup), inner(new CGameTriggerGroup);
    CMwNodRef<CGameTriggerZone> a(new CGameTriggerZone);
    CMwNodRef<CGameTriggerVolume> b(new CGameTriggerVolume);
    m_Prop->AddTrigger(group.Get());
    m_Prop->AddTrigger(a.Get());
    m_Prop->AddTrigger(inner.Get());
    EXPECT_EQ(group->GetMemberCount(), 10u);
    EXPECT_EQ(group->GetChunkCount(), 3u);

    EXPECT_EQ(MemberAdd(*group, CGameTriggerGroup::Member_Triggers, a.Get()), MwParam_Ok);
    group->AddTrigger(b.Get());
    ASSERT_EQ(m_Prop->GetTriggerCount(), 2u);
    EXPECT_EQ(m_Prop->GetTrigger(0), group.Get());
    EXPECT_EQ(m_Prop->GetTrigger(1), inner.Get());
    ASSERT_EQ(group->GetTriggerCount(), 2u);
    EXPECT_EQ(group->GetTrigger(0), a.Get());
    EXPECT_EQ(group->GetTrigger(1), b.Get());
    EXPECT_EQ(a->GetRefCount(), 2u); // the test's and the group's
    EXPECT_EQ(b->GetStageProp(), m_Prop);
    EXPECT_EQ(IdText(b->m_Id), "Trigger3");

    // No nesting, no doubles, by member or directly.
    EXPECT_EQ(MemberAdd(*group, CGameTriggerGroup::Member_Triggers, inner.Get()), MwParam_Ok);
    group->AddTrigger(group.Get());
    group->AddTrigger(a.Get());
    EXPECT_EQ(group->GetTriggerCount(), 2u);
    EXPECT_EQ(m_Prop->GetTriggerCount(), 2u);

    EXPECT_EQ(MemberSubIndex(*group, CGameTriggerGroup::Member_Triggers, 0), MwParam_Ok);
    EXPECT_EQ(MemberSubIndex(*group, CGameTriggerGroup::Member_Triggers, 5), MwParam_NullOrRange);
    ASSERT_EQ(group->GetTriggerCount(), 1u);
    EXPECT_EQ(group->GetTrigger(0), b.Get());
    EXPECT_EQ(a->GetRefCount(), 1u);
    EXPECT_EQ(m_Prop->GetTriggerCount(), 2u);
}

// Members switch with the group, whatever switched them before; the
// prop's Begin sees only the group; the group's own Activate runs its
// script, not the members'.
TEST_F(GameTriggerVolumeScriptGroupTest, GroupSwitchesItsMembers)
{
    CMwNodRef<CGameTriggerGroup> group(new CGameTriggerGroup);
    CMwNodRef<CGameTriggerVolume> a(new CGameTriggerVolume), b(new CGameTriggerVolume);
    m_Prop->AddTrigger(group.Get());
    m_Prop->AddTrigger(a.Get());
    a->m_SwitchOnAtBegin = 1;
    a->SetScript(m_Script.Get());
    group->AddTrigger(a.Get());
    group->AddTrigger(b.Get());
    m_Prop->Begin();
    EXPECT_FALSE(a->IsActive());

    b->SwitchOn(); // as a script would
    group->SwitchOff();
    EXPECT_FALSE(b->IsActive());
    EXPECT_EQ(MemberSet(*group, CGameTrigger::Member_SwitchOn, nullptr), MwParam_Ok);
    EXPECT_TRUE(group->IsActive());
    EXPECT_TRUE(a->IsActive());
    EXPECT_TRUE(b->IsActive());
    m_Prop->Stop(); // the prop's SwitchOffAll reaches the members through the group
    EXPECT_FALSE(a->IsActive());
    EXPECT_FALSE(b->IsActive());

    group->Activate(); // no script of its own: nothing
    EXPECT_TRUE(m_RanOn.empty());
}

// A group without a stage prop appends what it is given, unnamed and
// without a prop.
TEST_F(GameTriggerVolumeScriptGroupTest, GroupWithoutAPropAppendsAsItIs)
{
    CMwNodRef<CGameTriggerGroup> group(new CGameTriggerGroup);
    CMwNodRef<CGameTriggerVolume> a(new CGameTriggerVolume);
    group->AddTrigger(a.Get());
    ASSERT_EQ(group->GetTriggerCount(), 1u);
    EXPECT_EQ(a->GetStageProp(), nullptr);
    EXPECT_TRUE(a->m_Id.IsUnassigned());
    EXPECT_EQ(a->GetRefCount(), 2u);
}

// Read back from its current inline form, a group holds the same members in
// the same order, each with the group's stage prop (the prop's counter does
// not move) and its mobils bound through its own form.
TEST_F(GameTriggerVolumeScriptGroupTest, GroupInlineFormRoundTrip)
{
    CMwNodRef<CGameTriggerGroup> group(new CGameTriggerGroup);
    CMwNodRef<CGameTriggerZone> a(new CGameTriggerZone);
    CMwNodRef<CGameTriggerVolume> b(new CGameTriggerVolume);
    m_Prop->AddTrigger(group.Get());
    group->AddTrigger(a.Get());
    group->AddTrigger(b.Get());
    a->SetMobil(Rock());
    b->m_CollideWithAll = 0;
    b->SetCollisionMobil(Buoy());
    for (const bool current : {true, false})
    {
        SCOPED_TRACE(current);
        CScriptTestArchive out;
        if (current)
            group->ArchiveInline(out);
        else
            group->ArchiveOldInline(out);
        CMwNodRef<CGameTriggerGroup> back(new CGameTriggerGroup);
        back->SetStageProp(m_Prop);
        const u32 counter = m_Prop->GetNameCounter();
        CScriptTestArchive in(out.Bytes(), true, false);
        if (current)
            back->ArchiveInline(in);
        else
            back->ArchiveOldInline(in);
        EXPECT_EQ(m_Prop->GetNameCounter(), counter);
        ASSERT_EQ(back->GetTriggerCount(), 2u);
        ASSERT_TRUE(back->GetTrigger(0)->IsKindOf(CGameTriggerZone::ClassId));
        ASSERT_TRUE(back->GetTrigger(1)->IsKindOf(CGameTriggerVolume::ClassId));
        EXPECT_EQ(IdText(back->GetTrigger(0)->m_Id), IdText(a->m_Id));
        EXPECT_EQ(IdText(back->GetTrigger(1)->m_Id), IdText(b->m_Id));
        for (u32 i = 0; i < 2; ++i)
            EXPECT_EQ(back->GetTrigger(i)->GetStageProp(), m_Prop);
        EXPECT_EQ(static_cast<CGameTriggerZone*>(back->GetTrigger(0))->GetMobil(), Rock());
        EXPECT_EQ(static_cast<CGameTriggerVolume*>(back->GetTrigger(1))->GetCollisionMobil(), Buoy());
    }
}

// Reading a group's form fails on a member count beyond the bytes, on a
// null member and on a group as a member (so a group never holds itself);
// the group keeps what it had.
TEST_F(GameTriggerVolumeScriptGroupTest, GroupInlineFormRefusesNesting)
{
    CMwNodRef<CGameTriggerGroup> group(new CGameTriggerGroup);
    CMwNodRef<CGameTriggerVolume> kept(new CGameTriggerVolume);
    group->AddTrigger(kept.Get());
    CMwNodRef<CGameTriggerGroup> other(new CGameTriggerGroup);
    auto form = [](u32 count, CMwNod* member)
    {
        CScriptTestArchive out;
        u32 zero = 0;
        out.ArchiveNat32(&zero);
        out.ArchiveNat32(&zero);
        out.ArchiveNat32(&count);
        if (count == 1)
            out.ArchiveNodRef(member);
        return out.Bytes();
    };
    for (const std::vector<u8>& bytes : {form(0xFFFFFFFFu, nullptr), form(1, nullptr), form(1, other.Get())})
    {
        CScriptTestArchive in(bytes, true, false);
        EXPECT_THROW(group->ArchiveInline(in), CClassicBufferException);
        ASSERT_EQ(group->GetTriggerCount(), 1u);
        EXPECT_EQ(group->GetTrigger(0), kept.Get());
    }
    EXPECT_EQ(other->GetRefCount(), 1u);
}
