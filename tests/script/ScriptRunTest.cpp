// Running scripts: frames and suspension, the wake-up command in buffer 22,
// the this node and its class, kept nodes, and the failures mended on the
// way (missing frames, hosts or blocks released during a run).
#include "../foundation/MwSchedulerTestUtil.h"
#include "ScriptTestUtil.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/nod/MwExample.h"
#include "foundation/nod/MwNodReals.h"
#include "foundation/param/MwMemberPath.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{

class ScriptRunTest : public CSchedulerFixture
{
protected:
    ScriptRunTest() { m_Main->DeclareVariable(CFastString("x"), BlockVariable_Integer, 0); }

    // The live variable of that name seen from the statement's block.
    static CBlockVariable* Var(CMwCmdScript& statement, const char* name)
    {
        return statement.GetParentBlock()->LookupVariable(CFastString(name));
    }
    CMwNod* This(CMwCmdScript& statement) const
    {
        return static_cast<CMwCmdBlockMain*>(statement.GetMainBlock())->GetThisNod();
    }
    // x = the host's number; sleep the host's time; record x.
    void BuildSleepScript()
    {
        m_Main->AddCmd(
            new CTestStatement([this](CTestStatement& s) { Var(s, "x")->SetWord(m_Numbers[This(s)]); }));
        m_Main->AddCmd(new CTestSleep([this](CTestSleep& s) { return m_Sleeps[This(s)]; }));
        m_Main->AddCmd(
            new CTestStatement([this](CTestStatement& s) { m_Seen.push_back(Var(s, "x")->GetInteger()); }));
        m_Main->SetParentBlock(nullptr);
    }
    bool WakeUpInstalled() const { return m_Main->GetWakeUpCmd() && m_Main->GetWakeUpCmd()->IsInstalled(); }

    CMwNodRef<CMwCmdBlockMain> m_Main{new CMwCmdBlockMain};
    std::map<CMwNod*, s32> m_Numbers;
    std::map<CMwNod*, u32> m_Sleeps;
    std::vector<s32> m_Seen;
};

TEST_F(ScriptRunTest, TwoRunsSleepingResumeInDueOrderWithTheirOwnVariables)
{
    BuildSleepScript();
    CMwNodReals a, b;
    m_Numbers = {{&a, 1}, {&b, 2}};
    m_Sleeps = {{&a, 100}, {&b, 50}};
    EXPECT_EQ(m_Main->RunOnNod(&a), 1u);
    EXPECT_EQ(m_Main->RunOnNod(&b), 1u);
    EXPECT_EQ(m_Main->GetRunCount(), 2u);
    EXPECT_EQ(m_Main->GetFrameCount(), 3u);
    EXPECT_FALSE(m_Main->IsSleeping()); // cleared at the end of every run
    EXPECT_TRUE(WakeUpInstalled());

    Frame(40);
    EXPECT_TRUE(m_Seen.empty());
    Frame(20);
    EXPECT_EQ(m_Seen, std::vector<s32>{2});
    Frame(50);
    EXPECT_EQ(m_Seen, (std::vector<s32>{2, 1}));
    // The last waiting run ended in that frame: the command went with it.
    EXPECT_EQ(m_Main->GetWakeUpCmd(), nullptr);
    EXPECT_EQ(m_Main->GetRunCount(), 0u);
    EXPECT_EQ(m_Main->GetFrameCount(), 1u);
    // Only the block's this node kept for the Run action is still linked.
    EXPECT_EQ(a.GetDependantCount() + b.GetDependantCount(), 1u);
}

TEST_F(ScriptRunTest, ZeroSleepResumesAtTheNextPassAndWaitPollsItsCondition)
{
    CMwCmdExpBool* condition = new CMwCmdExpBool;
    m_Main->AddCmd(new CTestSleep([](CTestSleep&) { return 0u; }));
    m_Main->AddCmd(new CTestStatement([this](CTestStatement&) { m_Seen.push_back(1); }));
    m_Main->AddCmd(new CTestWait(condition));
    m_Main->AddCmd(new CTestStatement([this](CTestStatement&) { m_Seen.push_back(2); }));
    m_Main->SetParentBlock(nullptr);
    CMwNodReals host;
    m_Main->RunOnNod(&host);
    EXPECT_TRUE(m_Seen.empty());
    Frame(0);
    EXPECT_EQ(m_Seen, std::vector<s32>{1});
    Frame(16);
    Frame(16);
    EXPECT_EQ(m_Seen, std::vector<s32>{1});
    EXPECT_TRUE(WakeUpInstalled());
    condition->m_Bool = 1;
    Frame(16);
    EXPECT_EQ(m_Seen, (std::vector<s32>{1, 2}));
    EXPECT_EQ(m_Main->GetWakeUpCmd(), nullptr);
}

TEST_F(ScriptRunTest, BlocksRunFramesAndSkipNullStatements)
{
    // A statement added during the pass waits for the next pass; a null
    // statement is skipped.
    CMwCmdBlock* inner = new CMwCmdBlock;
    u32 runs = 0;
    inner->AddCmd(new CTestStatement(
        [&](CTestStatement& s)
        {
            ++runs;
            s.GetParentBlock()->AddCmd(new CTestStatement([&](CTestStatement&) { runs += 100; }));
        }));
    m_Main->AddCmd(nullptr);
    m_Main->AddCmd(inner);
    m_Main->SetParentBlock(nullptr);
    m_Main->Run();
    EXPECT_EQ(runs, 1u);
    EXPECT_EQ(inner->GetFrameCount(), 1u);
    EXPECT_EQ(inner->GetPc(), 0u);
    m_Main->Run();
    EXPECT_EQ(runs, 102u);

    // An empty block pushes and pops its frame.
    CMwNodRef<CMwCmdBlock> empty(new CMwCmdBlock);
    empty->Run();
    EXPECT_EQ(empty->GetFrameCount(), 1u);
    EXPECT_EQ(empty->GetPc(), 0u);
}

TEST_F(ScriptRunTest, ReturnStopsEveryNestedBlock)
{
    CMwCmdBlock* outer = new CMwCmdBlock;
    CMwCmdBlock* inner = new CMwCmdBlock;
    inner->AddCmd(new CTestStatement([](CTestStatement& s) { s.GetParentBlock()->Return(nullptr); }));
    inner->AddCmd(new CTestStatement([this](CTestStatement&) { m_Seen.push_back(1); }));
    outer->AddCmd(inner);
    outer->AddCmd(new CTestStatement([this](CTestStatement&) { m_Seen.push_back(2); }));
    m_Main->AddCmd(outer);
    m_Main->AddCmd(new CTestStatement([this](CTestStatement&) { m_Seen.push_back(3); }));
    m_Main->SetParentBlock(nullptr);
    CMwNodReals host;
    m_Main->RunOnNod(&host);
    EXPECT_TRUE(m_Seen.empty());
    for (CMwCmdBlock* block : {static_cast<CMwCmdBlock*>(m_Main.Get()), outer, inner})
    {
        EXPECT_EQ(block->GetPc(), 0u);
        EXPECT_EQ(block->GetFrameCount(), 1u);
    }
    EXPECT_EQ(m_Main->GetRunCount(), 0u);
}

TEST_F(ScriptRunTest, NestedBlockSuspendsAndResumes)
{
    CMwCmdBlock* inner = new CMwCmdBlock;
    inner->AddCmd(new CTestSleep([](CTestSleep&) { return 10u; }));
    inner->AddCmd(new CTestStatement([this](CTestStatement&) { m_Seen.push_back(1); }));
    m_Main->AddCmd(inner);
    m_Main->AddCmd(new CTestStatement([this](CTestStatement&) { m_Seen.push_back(2); }));
    m_Main->SetParentBlock(nullptr);
    CMwNodReals host;
    m_Main->RunOnNod(&host);

    CMwMemberPath path;
    path.Reserve(1);
    path.Append(reinterpret_cast<uptr>(CMwMemberInfo::FromMemberId(CMwCmdBlock::IsSleepingMemberId)),
                MwPathKind_Member);
    const auto sleeping = [&](CMwNod* nod)
    {
        path.ResetCursor();
        CMwValueHolder out;
        EXPECT_EQ(nod->ParamGet(&path, &out), 0u);
        return *static_cast<const u32*>(out.m_Value);
    };
    EXPECT_EQ(sleeping(inner), 1u);
    EXPECT_EQ(sleeping(m_Main.Get()), 0u);
    Frame(10);
    EXPECT_EQ(m_Seen, (std::vector<s32>{1, 2}));
    EXPECT_EQ(sleeping(inner), 0u);
    EXPECT_EQ(inner->GetFrameCount(), 1u);
}

TEST_F(ScriptRunTest, RunOnNodTestsTheThisClass)
{
    u32 runs = 0;
    m_Main->AddCmd(new CTestStatement([&](CTestStatement&) { ++runs; }));
    m_Main->SetParentBlock(nullptr);
    CMwNodRef<CMwExample> example(new CMwExample);
    CMwNodReals reals;
    EXPECT_EQ(m_Main->RunOnNod(nullptr), 0u);
    EXPECT_EQ(m_Main->RunOnNod(&reals), 1u); // a new block takes any node
    m_Main->SetThisClassId(CMwExample::ClassId);
    EXPECT_EQ(m_Main->RunOnNod(&reals), 0u);
    EXPECT_EQ(m_Main->RunOnNod(example.Get()), 1u);
    m_Main->SetThisClassId(0); // refuses every node
    EXPECT_EQ(m_Main->RunOnNod(example.Get()), 0u);
    EXPECT_EQ(runs, 2u);
    // A direct SetThisNod adopts the first node's class.
    m_Main->SetThisNod(&reals);
    EXPECT_EQ(m_Main->GetThisClassId(), CMwNodReals::ClassId);
    EXPECT_EQ(m_Main->RunOnNod(example.Get()), 0u);
    m_Main->SetThisNod(nullptr);
    EXPECT_EQ(reals.GetDependantCount(), 0u);
}

// Reads the this node given down the tree and records it.
class CReadThis : public CMwCmdInst
{
public:
    explicit CReadThis(std::vector<CMwNod*>& seen) : m_Seen(seen) {}
    void SetThisNod(CMwNod* nod) override { m_Exp->SetThisNod(nod); }
    void Run() override
    {
        m_Exp->Run();
        m_Seen.push_back(m_Exp->GetValue());
    }

    CMwNodRef<CMwCmdExpClassThis> m_Exp{new CMwCmdExpClassThis};
    std::vector<CMwNod*>& m_Seen;
};

// The this node read after a resume is the run's own: null when it was
// destroyed meanwhile, never the node of a run that ran in between.
TEST_F(ScriptRunTest, ResumedRunsSeeTheirOwnThisNod)
{
    std::vector<CMwNod*> seen;
    m_Main->AddCmd(new CTestSleep([](CTestSleep&) { return 10u; }));
    m_Main->AddCmd(new CReadThis(seen));
    m_Main->SetParentBlock(nullptr);
    CMwNodReals* dying = new CMwNodReals;
    CMwNodReals living;
    m_Main->RunOnNod(dying);
    m_Main->RunOnNod(&living);
    delete dying;
    Frame(10);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], nullptr);
    EXPECT_EQ(seen[1], &living);
}

TEST_F(ScriptRunTest, KeptNodesLiveUntilTheirRunEnds)
{
    CMwNodRef<CMwNodReals> kept(new CMwNodReals);
    m_Main->AddCmd(new CTestStatement(
        [&](CTestStatement& s) { static_cast<CMwCmdBlockMain*>(s.GetMainBlock())->KeepNod(kept.Get()); }));
    m_Main->AddCmd(new CTestSleep([](CTestSleep&) { return 5u; }));
    m_Main->SetParentBlock(nullptr);
    CMwNodReals host;
    m_Main->RunOnNod(&host);
    EXPECT_EQ(kept->GetRefCount(), 2u);
    Frame(5);
    EXPECT_EQ(kept->GetRefCount(), 1u);

    // Without a current run (an extern initialiser), until the block goes.
    m_Main->KeepNod(kept.Get());
    EXPECT_EQ(kept->GetRefCount(), 2u);
    m_Main.Reset();
    EXPECT_EQ(kept->GetRefCount(), 1u);
}

TEST_F(ScriptRunTest, DestroyingABlockWithSuspendedRunsLetsGoOfEverything)
{
    CMwNodRef<CMwNodReals> kept(new CMwNodReals);
    CMwCmdExpBool* never = new CMwCmdExpBool;
    m_Main->AddCmd(new CTestStatement(
        [&](CTestStatement& s) { static_cast<CMwCmdBlockMain*>(s.GetMainBlock())->KeepNod(kept.Get()); }));
    m_Main->AddCmd(new CTestWait(never));
    m_Main->SetParentBlock(nullptr);
    CMwNodReals host;
    m_Main->RunOnNod(&host);
    m_Main->RunOnNod(&host);
    EXPECT_EQ(host.GetDependantCount(), 3u); // two runs and the current this node
    m_Main.Reset();
    EXPECT_EQ(host.GetDependantCount(), 0u);
    EXPECT_EQ(kept->GetRefCount(), 1u);
    Frame(16); // the wake-up command left with the block
}

// A script may drop its own block (through its host) while it runs.
TEST_F(ScriptRunTest, BlockReleasedDuringItsRunLivesUntilTheRunReturns)
{
    CMwCmdBlockMain* main = m_Main.Get();
    main->AddCmd(new CTestStatement([this](CTestStatement&) { m_Main.Reset(); }));
    main->AddCmd(new CTestStatement([this](CTestStatement&) { m_Seen.push_back(1); }));
    main->SetParentBlock(nullptr);
    CMwNodReals host;
    EXPECT_EQ(main->RunOnNod(&host), 1u);
    EXPECT_EQ(m_Seen, std::vector<s32>{1});
    EXPECT_EQ(host.GetDependantCount(), 0u); // the block is gone

    // A block nobody held comes back to a count of 0.
    CMwCmdBlockMain* loose = new CMwCmdBlockMain;
    loose->SetParentBlock(nullptr);
    loose->RunOnNod(&host);
    EXPECT_EQ(loose->GetRefCount(), 0u);
    delete loose;
}

TEST_F(ScriptRunTest, ResumeWithoutAFrameEndsNothingOutsideTheFrames)
{
    CMwNodRef<CMwCmdBlock> block(new CMwCmdBlock);
    TakeLog();
    EXPECT_FALSE(block->ResumeAt(3));
    EXPECT_EQ(block->GetFrameCount(), 1u);
    EXPECT_EQ(TakeLog(), "Script run 3 cannot resume: a block holds no frame for it\r\n");
}

TEST_F(ScriptRunTest, ExecuteThroughReflection)
{
    u32 runs = 0;
    m_Main->AddCmd(new CTestStatement([&](CTestStatement&) { ++runs; }));
    m_Main->SetParentBlock(nullptr);
    CMwNodReals host;
    CMwNod* arg = &host;
    CMwMemberPath path;
    path.Reserve(2);
    path.Append(reinterpret_cast<uptr>(CMwMemberInfo::FromMemberId(CMwCmdBlockMain::ExecuteMemberId)),
                MwPathKind_Member);
    path.ResetCursor();
    EXPECT_EQ(m_Main->ParamSet(&path, nullptr), 0u);
    EXPECT_EQ(runs, 0u); // no argument: nothing runs
    path.Reserve(0);
    path.Reserve(2);
    path.Append(reinterpret_cast<uptr>(CMwMemberInfo::FromMemberId(CMwCmdBlockMain::ExecuteMemberId)),
                MwPathKind_Member);
    path.Append(reinterpret_cast<uptr>(&arg), MwPathKind_ArgNod);
    path.ResetCursor();
    EXPECT_EQ(m_Main->ParamSet(&path, nullptr), 0u);
    EXPECT_EQ(runs, 1u);
    EXPECT_EQ(m_Main->GetThisNod(), &host);
}
} // namespace
