// Command buffers: the bucket table, adds and removals during a pass, the
// deferred purge, the three concrete commands and the buffer's members.
#include "MwSchedulerTestUtil.h"

#include "foundation/base/FastBucketBuffer.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/cmd/MwCmdMethodCall.h"
#include "foundation/cmd/MwCmdParamCopy.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwParam.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::string Elements(CFastBucketBuffer<char>& b)
{
    std::string s;
    for (u32 k = 0; k < b.GetBucketCount(); ++k)
    {
        if (k)
            s += '|';
        for (u32 i = 0; i < b.GetBucketSize(k); ++i)
            s += b.GetElement(k, i);
    }
    return s;
}

// A buffer of n buckets with its own commands (held by the test).
struct SBufferWithCmds
{
    explicit SBufferWithCmds(u32 buckets, u32 count)
    {
        buffer->SetBucketCount(buckets);
        for (u32 i = 0; i < count; ++i)
            Make(std::string(1, static_cast<char>('a' + i)))->Install();
    }
    CTestCmd* Make(const std::string& name, std::function<void(CTestCmd&)> action = {})
    {
        cmds.emplace_back(new CTestCmd(name, std::move(action)));
        cmds.back()->AttachTo(buffer.get());
        return cmds.back().Get();
    }
    // Bucket sizes, e.g. "2,1".
    std::string Sizes()
    {
        std::string s;
        for (u32 b = 0; b < buffer->GetBucketCount(); ++b)
            s += (b ? "," : "") + std::to_string(buffer->GetBucketSize(b));
        return s;
    }

    std::unique_ptr<CMwCmdBuffer> buffer = std::make_unique<CMwCmdBuffer>();
    std::vector<CMwNodRef<CTestCmd>> cmds;
};

using MwCmdSchemeTest = CSchedulerFixture;
} // namespace

// The element moves of the bucket table: an add goes down to its bucket by
// exchanges with each later bucket's first element; a removal goes up to the
// end of the table by exchanges with each bucket's last element.
TEST(FastBucketBuffer, AddAndRemoveMoveElementsAtBucketBoundaries)
{
    CFastBucketBuffer<char> b;
    EXPECT_EQ(b.GetBucketCount(), 1u);
    EXPECT_EQ(b.m_WalkBucket, 0u);
    EXPECT_EQ(b.m_WalkIndex, -1);
    b.SetBucketCount(3);
    b.AddToBucket('a', 0);
    b.AddToBucket('b', 0);
    b.AddToBucket('c', 1);
    b.AddToBucket('d', 2);
    b.AddToBucket('e', 2);
    ASSERT_EQ(Elements(b), "ab|c|de");

    EXPECT_EQ(b.AddToBucket('x', 0), 2u);
    EXPECT_EQ(Elements(b), "abx|c|ed");
    EXPECT_EQ(std::string(b.GetData(), b.GetCount()), "abxced");
    EXPECT_EQ(b.GetBucketStart(1), 3u);
    EXPECT_EQ(b.GetBucketStart(2), 4u);

    EXPECT_EQ(b.RemoveFromBucket(0, 2), 'x');
    EXPECT_EQ(Elements(b), "ab|c|de");
    EXPECT_EQ(b.RemoveFromBucket(0, 0), 'a');
    EXPECT_EQ(Elements(b), "b|c|ed");
    EXPECT_EQ(b.GetCount(), 4u);

    u32 bucket = 9, index = 9;
    ASSERT_TRUE(b.Find('e', bucket, index));
    EXPECT_EQ(bucket, 2u);
    EXPECT_EQ(index, 0u);
    EXPECT_FALSE(b.Contains('a'));
}

namespace
{
// Fills a buffer from a layout such as "ab|c|de".
void FillLayout(CFastBucketBuffer<char>& b, const std::string& layout)
{
    u32 bucket = 0;
    for (char c : layout)
        if (c == '|')
            ++bucket;
        else
            b.AddToBucket(c, bucket);
}
} // namespace

// Towards a higher bucket the element is exchanged with the last of each
// bucket it leaves; towards a lower one with the first of each bucket it
// leaves. Every other element keeps its place in the store.
TEST(FastBucketBuffer, MoveToBucketExchangesAtEachBoundaryOnly)
{
    struct SCase
    {
        const char* m_Layout;
        char m_Element;
        u32 m_Target;
        const char* m_Expected;
        u32 m_Index;
    };
    const SCase cases[] = {
        {"ab|cd|ef|gh", 'a', 1, "b|acd|ef|gh", 0}, // up one: swapped with b, first of bucket 1
        {"ab|cd|ef|gh", 'b', 1, "a|bcd|ef|gh", 0}, // already the last: no exchange
        {"ab|cd|ef|gh", 'a', 3, "b|dc|fe|agh", 0}, // up three: one exchange per boundary
        {"ab|cd|ef|gh", 'h', 0, "abh|dc|fe|g", 2}, // down three
        {"ab|cd|ef|gh", 'g', 2, "ab|cd|efg|h", 2}, // already the first: no exchange
        {"ab||ef|gh", 'a', 2, "b||aef|gh", 0},     // through an empty bucket
        {"ab|cd|ef|gh", 'c', 1, "ab|cd|ef|gh", 0}, // same bucket: nothing
        {"ab|cd|ef|gh", 'e', 9, "ab|cd|f|egh", 0}, // beyond the last bucket: the last
    };
    for (const SCase& c : cases)
    {
        CFastBucketBuffer<char> b;
        b.SetBucketCount(4);
        FillLayout(b, c.m_Layout);
        u32 bucket = 0;
        u32 index = 0;
        ASSERT_TRUE(b.Find(c.m_Element, bucket, index));
        EXPECT_EQ(b.MoveToBucket(bucket, index, c.m_Target), c.m_Index) << c.m_Layout << " " << c.m_Element;
        EXPECT_EQ(Elements(b), c.m_Expected) << c.m_Layout << " " << c.m_Element;
    }
}

// The view names its first bucket, its bucket count (-1: all from the
// first) and its first element; its elements are one slice of the store.
TEST(FastBucketBuffer, SetViewCoversOneSliceOfBuckets)
{
    CFastBucketBuffer<char> b;
    b.SetBucketCount(8);
    FillLayout(b, "ab|c|d|ef||g|h|i");
    struct SCase
    {
        u32 m_First;
        s32 m_Count;
        const char* m_Slice;
    };
    const SCase cases[] = {
        {0, -1, "abcdefghi"}, // the whole zone
        {0, 2, "abc"},        // static buckets
        {2, 1, "d"},          // portal carriers
        {3, 3, "efg"},        // movable, shadow casters, emitters (one empty)
        {4, 1, ""},           // an empty bucket
        {6, 9, "hi"},         // a count past the end stops at the last bucket
    };
    for (const SCase& c : cases)
    {
        b.SetView(c.m_First, c.m_Count);
        EXPECT_EQ(b.m_WalkBucket, c.m_First);
        EXPECT_EQ(b.m_WalkIndex, c.m_Count);
        EXPECT_EQ(std::string(b.m_WalkElement, b.GetViewSize()), c.m_Slice) << c.m_First << "," << c.m_Count;
    }
    b.ResetWalk();
    EXPECT_EQ(std::string(b.m_WalkElement, b.GetViewSize()), "abcdefghi");
}

// A new command goes to the bucket with the fewest commands, the lowest on ties.
TEST(MwCmdBuffer, AddChoosesTheLeastLoadedBucket)
{
    SBufferWithCmds two(2, 3);
    EXPECT_EQ(two.Sizes(), "2,1");
    two.Make("n")->Install();
    EXPECT_EQ(two.Sizes(), "2,2");
    EXPECT_EQ(two.buffer->GetCmd(1, 1)->GetClassId(), 0x01005000u);
    EXPECT_EQ(static_cast<CTestCmd*>(two.buffer->GetCmd(1, 1))->m_Name, "n");

    SBufferWithCmds even(2, 2);
    even.Make("n")->Install();
    EXPECT_EQ(even.Sizes(), "2,1");
    EXPECT_EQ(static_cast<CTestCmd*>(even.buffer->GetCmd(0, 1))->m_Name, "n");

    // A command already in the table is not added twice.
    even.buffer->Add(even.cmds[0].Get());
    EXPECT_EQ(even.buffer->GetCmdCount(), 3u);
    EXPECT_EQ(even.cmds[0]->GetRefCount(), 2u);
}

// One bucket per call; a bucket index past the buckets runs nothing.
TEST(MwCmdBuffer, RunRunsOneBucket)
{
    SBufferWithCmds s(3, 5); // a d | b e | c
    s.buffer->Run(1);
    std::string ran;
    for (auto& cmd : s.cmds)
        ran += std::to_string(cmd->m_RunCount);
    EXPECT_EQ(ran, "01001");
    s.buffer->Run(3);
    EXPECT_EQ(s.cmds[2]->m_RunCount, 0u);
}

// A command that uninstalls itself runs once in that pass and is released at
// the buffer's next run.
TEST(MwCmdBuffer, SelfUninstallRunsOnceAndIsPurgedNextRun)
{
    SBufferWithCmds s(1, 2);
    bool deleted = false;
    CTestCmd* self = s.Make("self", [](CTestCmd& c) { c.Uninstall(); });
    self->m_DeletedFlag = &deleted;
    self->Install();
    s.buffer->Run(0);
    EXPECT_EQ(self->m_RunCount, 1u);
    EXPECT_TRUE(self->IsRemovalPending());
    EXPECT_TRUE(s.buffer->Contains(self));
    EXPECT_TRUE(s.buffer->IsPurgePending());
    EXPECT_EQ(self->GetRefCount(), 2u);

    s.cmds.pop_back(); // only the buffer holds it now
    EXPECT_FALSE(deleted);
    s.buffer->Run(0);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(s.buffer->GetCmdCount(), 2u);
    EXPECT_EQ(s.cmds[0]->m_RunCount, 2u);
}

// A command installed during a pass runs in that pass when it lands in the
// running bucket, not when it lands in another.
TEST(MwCmdBuffer, InstallDuringPassRunsInSamePassOnlyInRunningBucket)
{
    // Bucket sizes 1,1: the new command lands in bucket 0 (the running one).
    SBufferWithCmds same(2, 2);
    CTestCmd* added = same.Make("new");
    same.cmds[0]->m_Action = [added](CTestCmd&) { added->Install(); };
    same.buffer->Run(0);
    EXPECT_EQ(added->m_RunCount, 1u);

    // Bucket sizes 2,1 and bucket 0 running: the new command lands in bucket 1.
    SBufferWithCmds other(2, 3);
    CTestCmd* elsewhere = other.Make("new");
    other.cmds[0]->m_Action = [elsewhere](CTestCmd&) { elsewhere->Install(); };
    other.buffer->Run(0);
    EXPECT_EQ(elsewhere->m_RunCount, 0u);
    other.buffer->Run(1);
    EXPECT_EQ(elsewhere->m_RunCount, 1u);
}

// Uninstall then Install before the next run cancels the removal: the
// command stays installed with one reference held by the buffer.
TEST(MwCmdBuffer, UninstallThenInstallKeepsOneReference)
{
    SBufferWithCmds s(1, 1);
    CTestCmd* cmd = s.cmds[0].Get();
    cmd->Install(); // twice: nothing
    EXPECT_EQ(cmd->GetRefCount(), 2u);
    cmd->Uninstall();
    cmd->Uninstall(); // not installed any more: nothing
    cmd->Install();
    EXPECT_EQ(cmd->GetFlags(), CMwCmd::Flag_Installed);
    EXPECT_EQ(cmd->GetRefCount(), 2u);
    s.buffer->Run(0);
    EXPECT_EQ(cmd->m_RunCount, 1u);
    EXPECT_EQ(s.buffer->GetCmdCount(), 1u);
    EXPECT_EQ(cmd->GetRefCount(), 2u);

    // Removing a command that is not in the buffer does nothing.
    CTestCmd stranger;
    s.buffer->Remove(&stranger, true);
    EXPECT_EQ(s.buffer->GetCmdCount(), 1u);
}

// Every kind of add and removal made by a command of the running bucket, at
// every place, in every bucket: each command of the running bucket that is
// still installed when its turn comes runs exactly once, a command removed
// before its turn does not run, a new command runs in the pass exactly when
// it lands in the running bucket, and no other bucket runs. Covers the cases
// where a removal moves a command that has not run before the run position,
// and where an add or removal passes through the running bucket.
TEST(MwCmdBuffer, EveryCommandOfTheRunningBucketRunsExactlyOncePerPass)
{
    enum EAction
    {
        Action_Add,
        Action_RemoveNow, // immediate removal (as a change of scheme does)
        Action_Uninstall, // deferred removal
    };
    u32 scenarios = 0;
    for (u32 total = 6; total <= 8; ++total)
        for (u32 running = 0; running < 3; ++running)
            for (u32 actorIndex = 0; actorIndex < 3; ++actorIndex)
                for (EAction action : {Action_Add, Action_RemoveNow, Action_Uninstall})
                    for (u32 target = 0; target < (action == Action_Add ? 1u : total); ++target)
                    {
                        SBufferWithCmds s(3, total);
                        CMwCmdBuffer& buffer = *s.buffer;
                        if (actorIndex >= buffer.GetBucketSize(running))
                            continue;
                        ++scenarios;
                        SCOPED_TRACE(testing::Message()
                                     << "total " << total << " running " << running << " actor " << actorIndex
                                     << " action " << action << " target " << target);
                        std::vector<CMwCmd*> before = BufferCmds(buffer);
                        std::map<CMwCmd*, u32> bucketOf;
                        for (u32 b = 0; b < 3; ++b)
                            for (u32 i = 0; i < buffer.GetBucketSize(b); ++i)
                                bucketOf[buffer.GetCmd(b, i)] = b;
                        CTestCmd* actor = static_cast<CTestCmd*>(buffer.GetCmd(running, actorIndex));
                        CTestCmd* victim = static_cast<CTestCmd*>(s.cmds[target].Get());
                        CTestCmd* added = s.Make("new");
                        bool victimHadRun = false;
                        u32 addedBucket = 0;
                        actor->m_Action = [&](CTestCmd&)
                        {
                            if (action == Action_Add)
                            {
                                addedBucket = 0;
                                for (u32 b = 1; b < 3; ++b)
                                    if (buffer.GetBucketSize(b) < buffer.GetBucketSize(addedBucket))
                                        addedBucket = b;
                                added->Install();
                                return;
                            }
                            victimHadRun = victim->m_RunCount > 0;
                            if (action == Action_RemoveNow)
                                buffer.Remove(victim, true);
                            else
                                victim->Uninstall();
                        };

                        buffer.Run(running);

                        for (CMwCmd* c : before)
                        {
                            CTestCmd* cmd = static_cast<CTestCmd*>(c);
                            u32 expected = bucketOf[c] == running ? 1u : 0u;
                            if (action != Action_Add && cmd == victim && !victimHadRun)
                                expected = 0;
                            EXPECT_EQ(cmd->m_RunCount, expected) << cmd->m_Name;
                        }
                        EXPECT_EQ(added->m_RunCount,
                                  action == Action_Add && addedBucket == running ? 1u : 0u);
                        BufferCmds(buffer);
                        const bool victimStays = action == Action_Uninstall && bucketOf[victim] == running
                                                     ? victimHadRun
                                                     : action == Action_Uninstall;
                        if (action != Action_Add)
                        {
                            EXPECT_EQ(buffer.Contains(victim), victimStays);
                            EXPECT_EQ(victim->GetRefCount(), victimStays ? 2u : 1u);
                        }
                        EXPECT_EQ(buffer.GetCmdCount(), total + (action == Action_Add ? 1 : 0) -
                                                            (action != Action_Add && !victimStays ? 1 : 0));

                        // The next pass purges a deferred removal and runs the
                        // remaining commands of the bucket once more.
                        actor->m_Action = {};
                        std::map<CMwCmd*, u32> runs;
                        std::vector<CMwCmd*> left;
                        for (u32 i = 0; i < buffer.GetBucketSize(running); ++i)
                            if (buffer.GetCmd(running, i) != victim || action != Action_Uninstall)
                                left.push_back(buffer.GetCmd(running, i));
                        for (CMwCmd* c : left)
                            runs[c] = static_cast<CTestCmd*>(c)->m_RunCount;
                        buffer.Run(running);
                        EXPECT_FALSE(action == Action_Uninstall && buffer.Contains(victim));
                        for (CMwCmd* c : left)
                            EXPECT_EQ(static_cast<CTestCmd*>(c)->m_RunCount, runs[c] + 1);
                    }
    EXPECT_GT(scenarios, 200u);
}

// Destroying a buffer uninstalls and releases every command of its table.
TEST(MwCmdBuffer, DestructionUninstallsAndReleases)
{
    auto s = std::make_unique<SBufferWithCmds>(2, 3);
    CMwNodRef<CTestCmd> kept = s->cmds[1];
    bool deleted = false;
    s->cmds[0]->m_DeletedFlag = &deleted;
    s->cmds.erase(s->cmds.begin());
    EXPECT_EQ(kept->GetRefCount(), 3u);
    s.reset();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(kept->GetRefCount(), 1u);
    EXPECT_FALSE(kept->IsInstalled());
}

// The reflected members: Cmds, a read-only bucket buffer of CMwCmd
// references (code 8) over the command table; CmdCount, computed.
TEST(MwCmdBuffer, MembersDescribeTheCommandTable)
{
    CMwClassInfo::InitAll();
    const CMwMemberInfo* cmds = CMwMemberInfo::FromMemberId(CMwCmdBuffer::MemberCmds);
    ASSERT_NE(cmds, nullptr);
    EXPECT_EQ(cmds->m_TypeCode, 8u);
    EXPECT_STREQ(cmds->m_Name, "Cmds");
    EXPECT_STREQ(cmds->m_FieldName, "m_Cmds");
    EXPECT_STREQ(cmds->m_Label, "Cmds");
    EXPECT_EQ(cmds->m_Flags & MwAccess_Rights, MwAccess_Read);
    ASSERT_NE(cmds->AsContainer(), nullptr);
    EXPECT_EQ(cmds->AsContainer()->m_ElemClassInfo, &CMwCmd::s_MwClassInfo);

    SBufferWithCmds s(2, 3);
    CMwNodRef<CMwMemberPath> path(new CMwMemberPath);
    path->SetFromMemberIds({CMwCmdBuffer::MemberCmdCount});
    CMwValueHolder out;
    ASSERT_EQ(s.buffer->ParamGet(path.Get(), &out), 0u);
    ASSERT_NE(out.m_Value, nullptr);
    EXPECT_EQ(*static_cast<const u32*>(out.m_Value), 3u);

    // The member's field is the bucket table whose element store the
    // container type reads.
    const auto* table = static_cast<const CFastBucketBuffer<CMwNod*>*>(cmds->GetField(s.buffer.get()));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->m_Elements.GetCount(), 3u);
    EXPECT_EQ(table->m_Elements[0], s.buffer->GetCmd(0, 0));
}

// A command that changes its own scheme in its Run leaves its buffer at once;
// the command moved into its place runs next, in the same pass.
TEST_F(MwCmdSchemeTest, ChangeSchemeInOwnRunTakesTheCommandOutAtOnce)
{
    CMwCmdBuffer* from = m_Core->GetSchemeBuffer(10);
    CMwCmdBuffer* to = m_Core->GetSchemeBuffer(11);
    std::string order;
    std::vector<CMwNodRef<CTestCmd>> cmds;
    for (const char* name : {"a", "b", "c"})
    {
        cmds.emplace_back(new CTestCmd(name, [&order](CTestCmd& c) { order += c.m_Name; }));
        cmds.back()->SetScheme(10);
        cmds.back()->Install();
    }
    cmds[0]->m_Action = [&order](CTestCmd& c)
    {
        order += c.m_Name;
        c.ChangeScheme(11, true);
    };
    from->Run(0);
    EXPECT_EQ(order, "acb"); // c took a's place and ran next
    EXPECT_FALSE(from->Contains(cmds[0].Get()));
    EXPECT_TRUE(to->Contains(cmds[0].Get()));
    EXPECT_EQ(cmds[0]->GetBuffer(), to);
    EXPECT_EQ(cmds[0]->GetRefCount(), 2u);

    // Without the reinstall flag it is left out of every buffer.
    cmds[1]->ChangeScheme(12, false);
    EXPECT_FALSE(cmds[1]->IsInstalled());
    EXPECT_FALSE(from->Contains(cmds[1].Get()));
    EXPECT_EQ(cmds[1]->GetBuffer(), m_Core->GetSchemeBuffer(12));
    EXPECT_EQ(cmds[1]->GetRefCount(), 1u);
}

// Schemes 0-35 and 128-144 exist; a command given another scheme has no
// buffer and its Install does nothing.
TEST_F(MwCmdSchemeTest, SchemesMapToBuffers)
{
    struct SCase
    {
        u32 m_Scheme;
        bool m_Exists;
    };
    const SCase cases[] = {{0, true},   {35, true},  {36, false}, {127, false},
                           {128, true}, {144, true}, {145, false}};
    for (const SCase& c : cases)
    {
        CMwNodRef<CTestCmd> cmd(new CTestCmd);
        cmd->SetScheme(c.m_Scheme);
        EXPECT_EQ(cmd->GetBuffer() != nullptr, c.m_Exists) << c.m_Scheme;
        cmd->Install();
        EXPECT_EQ(cmd->IsInstalled(), c.m_Exists) << c.m_Scheme;
        cmd->Uninstall();
    }
    EXPECT_EQ(m_Core->GetSchemeBuffer(135)->GetBucketCount(), 2u);
}

namespace
{
class CCounterNod : public CMwNod
{
public:
    void Tick() { ++m_Ticks; }
    u32 m_Ticks = 0;
};

class CCountingMethodCall : public CMwCmdMethodCall
{
public:
    void Count() { ++m_Count; }
    u32 m_Count = 0;
};
} // namespace

// A fast call calls the method on its node without referencing it; a method
// call calls its function on itself. Both answer as CMwCmd.
TEST(MwCmd, FastCallAndMethodCallRun)
{
    CCounterNod nod;
    CMwNodRef<CMwCmdFastCall> fast(new CMwCmdFastCall(&nod, &CCounterNod::Tick));
    fast->Run();
    fast->Run();
    EXPECT_EQ(nod.m_Ticks, 2u);
    EXPECT_EQ(nod.GetRefCount(), 0u);
    EXPECT_EQ(fast->GetClassId(), 0x01005000u);

    CMwNodRef<CCountingMethodCall> method(new CCountingMethodCall);
    method->Run(); // no function yet: nothing
    method->SetMethod(&CCountingMethodCall::Count);
    method->Run();
    EXPECT_EQ(method->m_Count, 1u);
    EXPECT_TRUE(method->IsKindOf(0x01005000u));
}

namespace
{
// A node whose two members are computed: Value (read and written through the
// node) and Broken (every read fails).
class CCopyNod : public CMwNod
{
public:
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override
    {
        const CMwMemberInfo* member = path->GetCurrentMember();
        path->Pop(nullptr);
        ++m_Reads;
        if (member == &s_Broken)
            return 1;
        out->m_Value = &m_Value;
        return 0;
    }
    u32 VirtualSet(CMwMemberPath* path, const void* value) override
    {
        path->Pop(nullptr);
        ++m_Writes;
        m_Value = *static_cast<const u32*>(value);
        return 0;
    }
    bool IsKindOf(u32) const override { return true; }

    static CMwMemberInfo s_Value;
    static CMwMemberInfo s_Broken;
    u32 m_Value = 0;
    u32 m_Reads = 0;
    u32 m_Writes = 0;
};
CMwMemberInfo CCopyNod::s_Value =
    MwMemberValue(EMwType_Natural, 0x01777000, "Value", MW_NO_FIELD, "Value",
                  MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet);
CMwMemberInfo CCopyNod::s_Broken = MwMemberValue(EMwType_Natural, 0x01777001, "Broken", MW_NO_FIELD, "Broken",
                                                 MwAccess_Read | MwAccess_VirtualGet);

CMwNodRef<CMwMemberPath> PathOf(CMwMemberInfo* member)
{
    CMwNodRef<CMwMemberPath> path(new CMwMemberPath);
    path->Reserve(1);
    path->Append(reinterpret_cast<uptr>(member), MwPathKind_Member);
    path->SetCursor(-1); // a spent walk: Run starts it again from the first element
    return path;
}
} // namespace

// A member copy reads the source member and writes it to the target member,
// each walk from its path's first element; without both nodes it does
// nothing; when the read fails nothing is written (the target keeps its value).
TEST(MwCmd, ParamCopyCopiesAndWritesNothingWhenTheReadFails)
{
    CCopyNod source, target;
    source.m_Value = 42;
    target.m_Value = 7;
    CMwNodRef<CMwMemberPath> valuePath = PathOf(&CCopyNod::s_Value);
    CMwNodRef<CMwCmdParamCopy> copy(new CMwCmdParamCopy);
    copy->SetSource(&source, valuePath.Get());
    copy->Run();
    EXPECT_EQ(target.m_Writes, 0u); // no target yet
    CMwNodRef<CMwMemberPath> targetPath = PathOf(&CCopyNod::s_Value);
    copy->SetTarget(&target, targetPath.Get());
    EXPECT_EQ(valuePath->GetRefCount(), 2u);
    copy->Run();
    EXPECT_EQ(target.m_Value, 42u);
    source.m_Value = 43;
    copy->Run(); // the cursors are put back on every run
    EXPECT_EQ(target.m_Value, 43u);

    CMwNodRef<CMwMemberPath> brokenPath = PathOf(&CCopyNod::s_Broken);
    copy->SetSource(&source, brokenPath.Get());
    const u32 writes = target.m_Writes;
    copy->Run();
    EXPECT_EQ(source.m_Reads, 3u);
    EXPECT_EQ(target.m_Writes, writes);
    EXPECT_EQ(target.m_Value, 43u);
}
