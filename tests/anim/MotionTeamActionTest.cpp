// Crew manoeuvres: the infos' choices by name from the lists handed down,
// the computed writes of their enum members, the action's infos and lists,
// and the chunks of both.
#include "anim/MotionTeamAction.h"
#include "DroppedNodTestUtil.h"
#include "anim/FuncKeysRoundTrip.h"
#include "anim/MotionEngine.h"
#include "anim/MotionTeamActionInfo.h"
#include "foundation/FuzzSeed.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/param/MwMemberPath.h"

#include <gtest/gtest.h>

#include <initializer_list>

// A crew member that counts its destructions.
class CTestCountedTeamMate : public CMotionTeamActionInfo
{
    // Gives the counting mate a class id of its own, which the hand-made list chunk in the last
    // test writes so the load creates this class.
    MW_DECLARE_CLASS(CTestCountedTeamMate, 0x0B0F7000)
public:
    ~CTestCountedTeamMate() override { ++s_Destroyed; }
    // Shared by every instance and every case; the last test resets it to zero before each load.
    static inline u32 s_Destroyed = 0;
};
// Registered with the info's class as its parent, so the id can stand where a team-action info is
// read.
MW_REGISTER_CLASS(CTestCountedTeamMate, CMotionTeamActionInfo)

namespace
{
class MotionTeamActionTest : public testing::Test
{
protected:
    // Class records are set up once for the suite, before any test makes a nod by its class id.
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }
};

// Builds a list sized to the arguments and stores each name in order: {"Bow", "None", "Helm"}
// gives entries 0, 1 and 2.
CMotionTeamNames Names(std::initializer_list<const char*> names)
{
    CMotionTeamNames list;
    list.SetCount(static_cast<u32>(names.size()));
    u32 i = 0;
    for (const char* name : names)
        list[i++] = name;
    return list;
}

// Writes the value through a one-step member path; the status it returns is compared with
// MwParam_Ok.
u32 SetMember(CMwNod& nod, u32 memberId, const void* value)
{
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    return nod.ParamSet(&path, value);
}

CFastString IdName(CMwNod& nod)
{
    CFastString name;
    nod.GetMwIdPtr()->GetNameInto(name);
    return name;
}
} // namespace

// The engine's CreateNodByClassId returns null for both classes, while NewNodFromClassId makes
// them, and each reports a 10-second duration through its track base.
TEST_F(MotionTeamActionTest, MadeThroughTheirClassRecordsOnly)
{
    CMotionEngine engine;
    for (u32 id : {CMotionTeamAction::ClassId, CMotionTeamActionInfo::ClassId})
    {
        EXPECT_EQ(engine.CreateNodByClassId(id, nullptr), nullptr);
        CMwNodRef<CMwNod> nod = NewNodFromClassId(id);
        ASSERT_TRUE(nod);
        f32 seconds = 0.f;
        EXPECT_TRUE(static_cast<CMotionTrack*>(nod.Get())->GetDuration(seconds));
        EXPECT_EQ(seconds, 10.f);
    }
}

TEST_F(MotionTeamActionTest, InfoChoosesByNameFromTheListsHandedDown)
{
    CMwNodRef<CMotionTeamActionInfo> info(new CMotionTeamActionInfo);
    EXPECT_STREQ(info->GetTeamMateName().GetText(), "None");
    EXPECT_EQ(info->GetTeamMateNameIndex(), CMotionTeamActionInfo::NoIndex);
    // The defaults: no chosen location or crew member, an at-goal duration of -1 and a speed of 1.
    EXPECT_EQ(info->GetAnimAtGoalDuration(), -1.f);
    EXPECT_EQ(info->GetTeamMateSpeed(), 1.f);

    const CMotionTeamNames crew = Names({"Bow", "None", "Helm"});
    info->SetTeamMateNames(&crew);
    // "None" is entry 1 of the crew list, yet no index is chosen for it.
    EXPECT_EQ(info->GetTeamMateNameIndex(), CMotionTeamActionInfo::NoIndex) << "\"None\" keeps its index";

    // A destination chosen, then the deck's location renamed and handed again:
    // the old name is not found and the index stays.
    const CMotionTeamNames deck = Names({"Winch", "Mast", "Mast"});
    // The name is set before any list exists; handing the list afterwards resolves it.
    info->SetDestinationName("Mast");
    info->SetLocationNames(&deck);
    EXPECT_EQ(info->GetLocationNameIndex(), 1u) << "the first equal entry";
    const CMotionTeamNames renamed = Names({"Winch", "Mast2", "Pit"});
    // "Mast" is no longer in the list, so the index keeps 1 and the destination name stays "Mast".
    info->SetLocationNames(&renamed);
    EXPECT_EQ(info->GetLocationNameIndex(), 1u);
    EXPECT_STREQ(info->GetDestinationName().GetText(), "Mast");

    // The computed writes take only an index below the list's size.
    const u32 past = 3;
    // Index 3 equals the list's size: the write reports Ok but changes nothing.
    EXPECT_EQ(SetMember(*info, CMotionTeamActionInfo::MemberDestination, &past), MwParam_Ok);
    EXPECT_EQ(info->GetLocationNameIndex(), 1u);
    const u32 pit = 2;
    EXPECT_EQ(SetMember(*info, CMotionTeamActionInfo::MemberDestination, &pit), MwParam_Ok);
    EXPECT_EQ(info->GetLocationNameIndex(), 2u);
    EXPECT_STREQ(info->GetDestinationName().GetText(), "Pit");

    // Choosing the crew member renames the info.
    EXPECT_EQ(SetMember(*info, CMotionTeamActionInfo::MemberTeamMateName, &pit), MwParam_Ok);
    EXPECT_EQ(info->GetTeamMateNameIndex(), 2u);
    EXPECT_STREQ(info->GetTeamMateName().GetText(), "Helm");
    EXPECT_STREQ(IdName(*info).GetText(), "Helm");

    // Without a list nothing is chosen.
    CMwNodRef<CMotionTeamActionInfo> bare(new CMotionTeamActionInfo);
    const u32 zero = 0;
    // A write to an info that never got a list reports Ok and leaves the index at NoIndex.
    EXPECT_EQ(SetMember(*bare, CMotionTeamActionInfo::MemberAnimAtDest, &zero), MwParam_Ok);
    EXPECT_EQ(bare->GetAnimIndexAtGoal(), CMotionTeamActionInfo::NoIndex);
}

TEST_F(MotionTeamActionTest, ActionHandsItsListsToEveryInfo)
{
    CMwNodRef<CMotionTeamAction> action(new CMotionTeamAction);
    const CMotionTeamNames crew = Names({"Bow", "Helm"});
    const CMotionTeamNames anims = Names({"Idle", "Grind"});
    // The lists are set before the mate is added; the new info then holds the same list pointer,
    // not a copy.
    action->SetTeamMateNames(&crew);
    action->AddTeamMate();
    ASSERT_EQ(action->GetTeamMateCount(), 1u);
    CMotionTeamActionInfo* first = action->GetTeamMate(0);
    EXPECT_EQ(first->GetTeamMateNames(), &crew) << "a new info gets the action's lists";
    // Only the action holds the new info.
    EXPECT_EQ(first->GetRefCount(), 1u);
    first->SetAnimName("Grind");
    // The anim name was set first; handing the list afterwards resolves "Grind" to index 1.
    action->SetAnimNames(&anims);
    EXPECT_EQ(first->GetAnimIndexAtGoal(), 1u);

    action->AddTeamMate();
    // The extra reference keeps the first info alive after the action lets it go, so its count
    // shows whether the action released it.
    CMwNodRef<CMotionTeamActionInfo> kept(action->GetTeamMate(0));
    CMwMemberPath path;
    path.SetFromMemberIds({CMotionTeamAction::MemberTeamMates});
    const u32 index = 0;
    // A sub on the TeamMates member takes the index to remove as its value.
    EXPECT_EQ(action->ParamSub(&path, &index), MwParam_Ok);
    EXPECT_EQ(action->GetTeamMateCount(), 1u);
    EXPECT_EQ(kept->GetRefCount(), 1u) << "released by the action";
    // Index 5 is past the one remaining mate, so nothing is removed.
    action->RemoveTeamMate(5);
    EXPECT_EQ(action->GetTeamMateCount(), 1u);
}

TEST_F(MotionTeamActionTest, ChunksKeepNamesNotIndicesNorSpeed)
{
    CMwNodRef<CMotionTeamAction> action(new CMotionTeamAction);
    action->SetIdName("Tack");
    action->AddTeamMate();
    action->AddTeamMate();
    CMotionTeamActionInfo* info = action->GetTeamMate(1);
    info->SetTeamMateName("Helm");
    info->SetDestinationName("Wheel");
    info->SetAnimName("Steer");
    info->SetAnimAtGoalDuration(2.5f);
    info->SetTeamMateSpeed(2.f);
    // The Id is set to something other than the crew name, so the read below shows that the Id is
    // not what gets restored.
    info->SetIdName("Other");
    for (bool text : {false, true})
    {
        CFuncRoundTrip trip;
        // The saved bytes are kept as a fuzz seed, one file for each format.
        WriteFuzzSeed(text ? "team_action_text" : "team_action_binary", trip.Save(action.Get(), text));
        CMwNodRef<CMotionTeamAction> back = trip.Copy(action.Get(), text);
        ASSERT_TRUE(back) << text;
        EXPECT_STREQ(IdName(*back).GetText(), "Tack");
        ASSERT_EQ(back->GetTeamMateCount(), 2u);
        CMotionTeamActionInfo* read = back->GetTeamMate(1);
        EXPECT_EQ(read->GetRefCount(), 1u);
        EXPECT_STREQ(read->GetTeamMateName().GetText(), "Helm");
        EXPECT_STREQ(read->GetDestinationName().GetText(), "Wheel");
        EXPECT_STREQ(read->GetAnimName().GetText(), "Steer");
        EXPECT_EQ(read->GetAnimAtGoalDuration(), 2.5f);
        EXPECT_EQ(read->GetTeamMateSpeed(), 1.f) << "the speed is not stored";
        EXPECT_STREQ(IdName(*read).GetText(), "Helm") << "the Id is the crew name once read";
        // The copy was never handed a location list, so no index is resolved.
        EXPECT_EQ(read->GetLocationNameIndex(), CMotionTeamActionInfo::NoIndex);
    }
}

TEST_F(MotionTeamActionTest, ActionChunkRefusesAnotherClassAndACountBeyondTheBytes)
{
    CMwNodRef<CMotionTeamAction> action(new CMotionTeamAction);
    action->AddTeamMate();
    CFuncRoundTrip trip;
    const std::vector<u8> bytes = trip.Save(action.Get(), false);
    ASSERT_FALSE(bytes.empty());
    // The info made a manoeuvre: a reference of the wrong class.
    std::vector<u8> wrong = bytes;
    // The info's class id is swapped for the action's in the bytes; at least one swap must happen
    // before the load is expected to fail.
    ASSERT_GE(ReplaceClassId(wrong, CMotionTeamActionInfo::ClassId, CMotionTeamAction::ClassId), 1u);
    EXPECT_FALSE(trip.Load(wrong));
    // The count after the version word 10.
    std::vector<u8> huge = bytes;
    bool found = false;
    // Looks for the little-endian words 10 and 1, the count of the single mate, and stops at the
    // first match; the i + 8 bound keeps every read inside the bytes.
    for (size_t i = 0; i + 8 <= huge.size() && !found; ++i)
        if (huge[i] == 10 && huge[i + 1] == 0 && huge[i + 2] == 0 && huge[i + 3] == 0 && huge[i + 4] == 1 &&
            huge[i + 5] == 0 && huge[i + 6] == 0 && huge[i + 7] == 0)
        {
            // The count becomes 0x0FFFFFFF, about 268 million entries, far more than the remaining
            // bytes could hold.
            huge[i + 4] = 0xFF;
            huge[i + 5] = 0xFF;
            huge[i + 6] = 0xFF;
            huge[i + 7] = 0x0F;
            found = true;
        }
    ASSERT_TRUE(found);
    EXPECT_FALSE(trip.Load(huge));
}

TEST_F(MotionTeamActionTest, MatesReadByAnEarlierChunkGoWithTheLoad)
{
    // The list chunk twice: the first makes a mate inline, the second names
    // nothing or that same mate again. A mate let go by the second is freed
    // by the load's end; one named again stays, held once.
    const std::string first = DroppedU32(CMotionTeamAction::ChunkTeamMates) +
                              DroppedU32(CMotionTeamAction::ListVersion) + DroppedU32(1) + DroppedU32(1) +
                              DroppedU32(CTestCountedTeamMate::ClassId) + DroppedU32(MwChunk_End);
    // Only the chunk id and version; each case appends its own count and entries.
    const std::string again =
        DroppedU32(CMotionTeamAction::ChunkTeamMates) + DroppedU32(CMotionTeamAction::ListVersion);
    // Each case gives a label, the bytes of the second chunk and the number of mates expected
    // after the load.
    const struct
    {
        const char* m_What;
        std::string m_Second;
        u32 m_Mates;
    } cases[] = {
        {"emptied", again + DroppedU32(0), 0},
        {"named again", again + DroppedU32(1) + DroppedU32(1), 1},
    };
    for (const auto& c : cases)
    {
        // The counter is shared, so it is reset to keep one case's destructions out of the next.
        CTestCountedTeamMate::s_Destroyed = 0;
        CMwNodRef<CMwNod> loaded = LoadHandMadeKnv(CMotionTeamAction::ClassId, 2, first + c.m_Second);
        ASSERT_TRUE(loaded) << c.m_What;
        auto* action = static_cast<CMotionTeamAction*>(loaded.Get());
        ASSERT_EQ(action->GetTeamMateCount(), c.m_Mates) << c.m_What;
        // Emptied: the inline mate is destroyed by the end of the load, so the count is 1. Named
        // again: 1 - 1 = 0 destructions.
        EXPECT_EQ(CTestCountedTeamMate::s_Destroyed, 1u - c.m_Mates) << c.m_What;
        if (c.m_Mates)
        {
            EXPECT_EQ(action->GetTeamMate(0)->GetRefCount(), 1u) << c.m_What;
            // Dropping the only reference to the action frees it, and the mate goes with it.
            loaded.Reset();
            EXPECT_EQ(CTestCountedTeamMate::s_Destroyed, 1u) << c.m_What;
        }
    }
}
