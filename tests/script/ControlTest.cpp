// Control statements: For bounds and directions, loops with Break and
// Continue from nested blocks, Switch and SwitchType choices, the cast
// lookup of a case block, Return, resumes that choose again, and the
// faults mended on the way.
#include "../foundation/MwSchedulerTestUtil.h"
#include "ScriptTestUtil.h"
#include "foundation/nod/MwNodReals.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{

// Fixture around a main block that declares integer i and booleans b and c. It runs on the
// CMwNodReals host m_Host, and test statements push numbers into m_Seen as they run. Each test
// builds statements with the helpers, adds them to m_Main, calls SetParentBlock(nullptr) after the
// last one is added, and only then runs the block.
class ControlTest : public CSchedulerFixture
{
protected:
    ControlTest()
    {
        // These are the names the For counters and the If and Break conditions of several tests
        // read, so they must exist before any statement that names them is added.
        m_Main->DeclareVariable(CFastString("i"), BlockVariable_Integer, 0);
        m_Main->DeclareVariable(CFastString("b"), BlockVariable_Bool, 0);
        m_Main->DeclareVariable(CFastString("c"), BlockVariable_Bool, 0);
    }

    // Looks the name up from the running statement's parent block, so a lambda sees the same
    // variable the statement would, including one declared only in a nested body such as k in
    // ForCounterMayLiveInTheBodysFrame.
    static CBlockVariable* Var(CMwCmdScript& statement, const char* name)
    {
        return statement.GetParentBlock()->LookupVariable(CFastString(name));
    }
    // Looks up from m_Main itself, the outside view the tests use to set or check values between
    // runs.
    CBlockVariable* MainVar(const char* name) { return m_Main->LookupVariable(CFastString(name)); }
    // Records a number when run.
    CTestStatement* Record(s32 value)
    {
        // Captures this so the number lands in the fixture's m_Seen, and captures value by copy,
        // so the lambda does not depend on the caller's argument.
        return new CTestStatement([this, value](CTestStatement&) { m_Seen.push_back(value); });
    }
    // Records a number computed from the statement's view of the variables.
    CTestStatement* RecordOf(std::function<s32(CTestStatement&)> value)
    {
        // The function is called each time the statement runs, not when it is built, so it reads
        // the variables as they are at that moment of the run.
        return new CTestStatement([this, value](CTestStatement& s) { m_Seen.push_back(value(s)); });
    }
    // Builds a boolean expression that holds only a variable name; If and While conditions in
    // these tests read b, c and s this way.
    static CMwCmdExpBoolIdent* BoolOf(const char* name)
    {
        CMwCmdExpBoolIdent* ident = new CMwCmdExpBoolIdent;
        ident->m_Access.m_Name.Set(name);
        return ident;
    }
    static CMwCmdExpNumIdent* NumOf(const char* name)
    {
        CMwCmdExpNumIdent* ident = new CMwCmdExpNumIdent;
        ident->m_Access.m_Name.Set(name);
        return ident;
    }
    // Statements are added in list order, which is the order the tests expect them to run in.
    static CMwCmdBlock* BlockOf(std::initializer_list<CMwCmdScript*> statements)
    {
        CMwCmdBlock* block = new CMwCmdBlock;
        for (CMwCmdScript* statement : statements)
            block->AddCmd(statement);
        return block;
    }
    // Sets the counter name, both bound expressions and the body. The first test checks that both
    // bounds are included and that the loop counts down when min is above max.
    static CMwCmdFor* ForOf(const char* name, CMwCmdExpNum* min, CMwCmdExpNum* max, CMwCmdBlock* body)
    {
        CMwCmdFor* loop = new CMwCmdFor;
        loop->m_VariableName.Set(name);
        loop->m_Min = min;
        loop->m_Max = max;
        loop->SetBlock(body);
        return loop;
    }
    static CMwCmdIf* IfOf(CMwCmdExpBool* condition, CMwCmdBlock* yes, CMwCmdBlock* no = nullptr)
    {
        CMwCmdIf* statement = new CMwCmdIf;
        statement->m_Condition = condition;
        statement->m_IfBlock = yes;
        statement->m_ElseBlock = no;
        return statement;
    }
    // Builds a Break or Continue and links it to its loop with SetLoop; that link is what
    // GetDependantCount counts in JumpsStopAtTheTopAndForgetAVanishedLoop.
    template <class TJump>
    static TJump* JumpOf(CMwCmdLoop* loop)
    {
        TJump* jump = new TJump;
        jump->SetLoop(loop);
        return jump;
    }
    // The callback returns 10u, and the tests wake the sleeping run by calling Frame(10).
    static CTestSleep* Sleep10()
    {
        return new CTestSleep([](CTestSleep&) { return 10u; });
    }
    // Clears m_Seen first, so the returned vector holds only the numbers recorded by this run.
    std::vector<s32> RunMain()
    {
        m_Seen.clear();
        m_Main->RunOnNod(&m_Host);
        return m_Seen;
    }

    // Held by a CMwNodRef; tests Reset it either to swap in a new main block or to release its
    // statements.
    CMwNodRef<CMwCmdBlockMain> m_Main{new CMwCmdBlockMain};
    CMwNodReals m_Host;
    std::vector<s32> m_Seen;
};

TEST_F(ControlTest, ForCountsEitherWayWithBothBoundsIncluded)
{
    struct SCase
    {
        s32 m_Min, m_Max;
        std::vector<s32> m_Seen;
    };
    // Cases in order: counting up, counting down, a single pass, negative bounds counting down,
    // and both ends of the s32 range, where a 32-bit counter would wrap past the bound.
    const SCase cases[] = {
        {1, 3, {1, 2, 3}},
        {3, 1, {3, 2, 1}},
        {2, 2, {2}},
        {-1, -2, {-1, -2}},
        // The counter is kept in 64 bits: no wrap at the ends of the range.
        {2147483646, 2147483647, {2147483646, 2147483647}},
        {-2147483647, std::numeric_limits<s32>::min(), {-2147483647, std::numeric_limits<s32>::min()}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Min);
        // Drops the previous case's main block, so each case starts with only the i declared below
        // and a single For statement.
        m_Main.Reset();
        m_Main = new CMwCmdBlockMain;
        // A block variable: its value outlives the run.
        m_Main->DeclareVariable(CFastString("i"), BlockVariable_Integer, 1);
        CMwCmdBlock* body = BlockOf({RecordOf([](CTestStatement& s) { return Var(s, "i")->GetInteger(); })});
        m_Main->AddCmd(ForOf("i", NewInt(c.m_Min), NewInt(c.m_Max), body));
        m_Main->SetParentBlock(nullptr);
        EXPECT_EQ(RunMain(), c.m_Seen);
        // The variable keeps the last value; the body's frames are all given back.
        EXPECT_EQ(MainVar("i")->GetInteger(), c.m_Seen.back());
        // After the run the body is back to its one base frame; no frame from any pass remains.
        EXPECT_EQ(body->GetFrameCount(), 1u);
        EXPECT_EQ(body->GetFlags() & CMwCmdBlock::Flag_FramePerRun, 0u);
        // GetCmd(0) is the For just added, so the body reports its own loop as owner.
        EXPECT_EQ(body->GetOwnerLoop(), m_Main->GetCmd(0));
    }
}

TEST_F(ControlTest, ForReadsMinOncePerRunAndMaxAfterEveryPass)
{
    m_Main->DeclareVariable(CFastString("n"), BlockVariable_Integer, 0);
    // CCountedNum yields 1 and counts in m_Runs how often it is evaluated.
    CCountedNum* min = new CCountedNum(1);
    // Max reads n; the body lowers n to 2 on its second pass.
    CMwCmdBlock* body = BlockOf({RecordOf(
        [](CTestStatement& s)
        {
            const s32 i = Var(s, "i")->GetInteger();
            // Trace: n is 5, pass i=1 records 1, and max is read as 5, so the loop goes on. Pass
            // i=2 sets n to 2 and records 2; max is then read as 2, so the loop stops with {1, 2}
            // instead of running to 5.
            if (i == 2)
                Var(s, "n")->SetWord(2);
            return i;
        })});
    m_Main->AddCmd(
        new CTestStatement([](CTestStatement& s) { Var(s, "n")->SetWord(5); })); // n = 5 at each run
    m_Main->AddCmd(ForOf("i", min, NumOf("n"), body));
    m_Main->SetParentBlock(nullptr);
    // Min is read once for the whole run, so m_Runs is 1, not one read per pass.
    EXPECT_EQ(RunMain(), (std::vector<s32>{1, 2}));
    EXPECT_EQ(min->m_Runs, 1u);
    // The first statement sets n back to 5, so the second run repeats {1, 2}, and min is read once
    // more, making 2.
    EXPECT_EQ(RunMain(), (std::vector<s32>{1, 2}));
    EXPECT_EQ(min->m_Runs, 2u);
}

TEST_F(ControlTest, ForCounterMayLiveInTheBodysFrame)
{
    CMwCmdBlock* body = BlockOf({RecordOf([](CTestStatement& s) { return Var(s, "k")->GetInteger(); })});
    // The counter k is declared in the body, not in main, so the loop has to find it in the body's
    // frame.
    body->DeclareVariable(CFastString("k"), BlockVariable_Integer, 0);
    CMwCmdFor* loop = ForOf("k", NewInt(4), NewInt(6), body);
    m_Main->AddCmd(loop);
    m_Main->SetParentBlock(nullptr);
    // Checked before any run: the loop is linked to the body's live k once the parent block is
    // set.
    EXPECT_EQ(loop->GetVariable(), body->FindLiveVariable(CFastString("k")));
    EXPECT_EQ(RunMain(), (std::vector<s32>{4, 5, 6}));
    EXPECT_EQ(body->GetFrameCount(), 1u);
}

TEST_F(ControlTest, ForWithoutANumberVariableRunsNothingAndLogsOnce)
{
    // None of these names is an integer variable: missing is undeclared, s is a string and v is a
    // Vec3.
    for (const char* name : {"missing", "s", "v"})
    {
        SCOPED_TRACE(name);
        CMwNodRef<CMwCmdBlockMain> main(new CMwCmdBlockMain);
        main->DeclareVariable(CFastString("s"), BlockVariable_String, 0);
        main->DeclareVariable(CFastString("v"), BlockVariable_Vec3, 0);
        main->AddCmd(ForOf(name, NewInt(1), NewInt(3), BlockOf({Record(1)})));
        main->SetParentBlock(nullptr);
        // Clears earlier log output so the check below sees only these two runs; the single
        // expected line shows the failure is logged once, not once per run.
        TakeLog();
        m_Seen.clear();
        main->RunOnNod(&m_Host);
        main->RunOnNod(&m_Host);
        EXPECT_TRUE(m_Seen.empty());
        EXPECT_EQ(TakeLog(), std::string("For Failed : bad loop variable ") + name + "\r\n");
        // The variables keep their storage untouched.
        EXPECT_NE(main->LookupVariable(CFastString("s"))->GetString(), nullptr);
        EXPECT_NE(main->LookupVariable(CFastString("v"))->GetFloats(), nullptr);
    }
}

// for i = 1..4 { record i; { b = i == 2; c = i == 3; if (b) continue;
// if (c) break; record 100 + i } record 200 + i } record 999
TEST_F(ControlTest, BreakAndContinueFromNestedBlocks)
{
    // The body is made empty first so that the loop exists before the inner Continue and Break are
    // linked to it.
    CMwCmdBlock* body = new CMwCmdBlock;
    CMwCmdFor* loop = ForOf("i", NewInt(1), NewInt(4), body);
    CMwCmdBlock* inner = BlockOf({
        new CTestStatement(
            [](CTestStatement& s)
            {
                const s32 i = Var(s, "i")->GetInteger();
                Var(s, "b")->SetWord(i == 2);
                Var(s, "c")->SetWord(i == 3);
            }),
        IfOf(BoolOf("b"), BlockOf({JumpOf<CMwCmdContinue>(loop), Record(-1)})),
        IfOf(BoolOf("c"), BlockOf({JumpOf<CMwCmdBreak>(loop), Record(-2)})),
        RecordOf([](CTestStatement& s) { return 100 + Var(s, "i")->GetInteger(); }),
    });
    body->AddCmd(RecordOf([](CTestStatement& s) { return Var(s, "i")->GetInteger(); }));
    body->AddCmd(inner);
    body->AddCmd(RecordOf([](CTestStatement& s) { return 200 + Var(s, "i")->GetInteger(); }));
    m_Main->AddCmd(loop);
    m_Main->AddCmd(Record(999));
    m_Main->SetParentBlock(nullptr);

    // Trace: i=1 records 1, 101 and 201. At i=2 Continue skips 102 and 202. At i=3 Break skips the
    // rest of the pass and the whole i=4 pass, then 999 follows. Neither -1 nor -2 appears, so a
    // jump also ends the block it sits in.
    const std::vector<s32> expected = {1, 101, 201, 2, 3, 999};
    EXPECT_EQ(RunMain(), expected);
    // Every block starts again at its first statement, with no frame left.
    for (CMwCmdBlock* block : {body, inner})
    {
        EXPECT_EQ(block->GetPc(), 0u);
        EXPECT_EQ(block->GetFrameCount(), 1u);
        EXPECT_EQ(block->GetFlags() & CMwCmdBlock::Flag_Stopped, 0u);
    }
    // A second run gives the same numbers, so nothing left over from the jumps carries into the
    // next run.
    EXPECT_EQ(RunMain(), expected);
}

TEST_F(ControlTest, WhileRunsWhileItsConditionHoldsAndStopsOnBreak)
{
    m_Main->DeclareVariable(CFastString("n"), BlockVariable_Integer, 0);
    CMwCmdWhile* loop = new CMwCmdWhile;
    loop->m_Condition = BoolOf("b");
    // n += 1; b = n < 5; c = n == 3; if (c) break; record n
    loop->SetBlock(BlockOf({
        new CTestStatement(
            [](CTestStatement& s)
            {
                const s32 n = Var(s, "n")->GetInteger() + 1;
                Var(s, "n")->SetWord(n);
                Var(s, "b")->SetWord(n < 5);
                Var(s, "c")->SetWord(n == 3);
            }),
        IfOf(BoolOf("c"), BlockOf({JumpOf<CMwCmdBreak>(loop)})),
        RecordOf([](CTestStatement& s) { return Var(s, "n")->GetInteger(); }),
    }));
    // Captured by reference below, so setting it false before the second run makes that run start
    // with b false.
    bool start = true;
    m_Main->AddCmd(new CTestStatement([&start](CTestStatement& s) { Var(s, "b")->SetWord(start); }));
    m_Main->AddCmd(loop);
    m_Main->AddCmd(Record(999));
    m_Main->SetParentBlock(nullptr);
    // Trace: pass 1 sets n to 1 and records it, pass 2 records 2, and pass 3 sets c, so Break
    // leaves before recording 3; Record(999) after the loop still runs.
    EXPECT_EQ(RunMain(), (std::vector<s32>{1, 2, 999}));
    EXPECT_EQ(loop->GetBlock()->GetOwnerLoop(), loop);
    // A false condition runs nothing.
    start = false;
    EXPECT_EQ(RunMain(), (std::vector<s32>{999}));
}

// Break and Continue change nothing outside their loop's body, and nothing
// once the loop has gone.
TEST_F(ControlTest, JumpsStopAtTheTopAndForgetAVanishedLoop)
{
    // This loop is held only by the ref and is never added to main, so both jumps sit outside its
    // body.
    CMwNodRef<CMwCmdWhile> loop(new CMwCmdWhile);
    loop->SetBlock(new CMwCmdBlock);
    CMwCmdBreak* outside = JumpOf<CMwCmdBreak>(loop.Get());
    CMwCmdContinue* next = JumpOf<CMwCmdContinue>(loop.Get());
    CMwCmdBlock* inner = BlockOf({outside, next});
    m_Main->AddCmd(inner);
    m_Main->SetParentBlock(nullptr);
    // Run directly, outside any run of the loop's body: the checks below require that no break
    // count is set and that no block gets Flag_Stopped.
    outside->Run();
    next->Run();
    EXPECT_EQ(loop->GetBreak(), 0u);
    EXPECT_EQ(inner->GetFlags() & CMwCmdBlock::Flag_Stopped, 0u);
    EXPECT_EQ(m_Main->GetFlags() & CMwCmdBlock::Flag_Stopped, 0u);
    loop->Break(nullptr); // a nested block suspending: the flag alone
    EXPECT_EQ(loop->GetBreak(), 1u);

    // The two dependants are outside and next, linked by JumpOf.
    EXPECT_EQ(loop->GetDependantCount(), 2u);
    // Releasing the loop clears the link in each dependant statement to nullptr.
    loop.Reset();
    EXPECT_EQ(outside->GetLoop(), nullptr);
    EXPECT_EQ(next->GetLoop(), nullptr);
    // With no loop linked these calls have no effect to check; the test requires only that they
    // return.
    outside->Run();
    next->Run();
    // Moving the link: the old loop no longer lists the statement.
    CMwNodRef<CMwCmdFor> first(new CMwCmdFor), second(new CMwCmdFor);
    outside->SetLoop(first.Get());
    outside->SetLoop(second.Get());
    EXPECT_EQ(first->GetDependantCount(), 0u);
    EXPECT_EQ(second->GetDependantCount(), 1u);
    m_Main.Reset(); // the statement goes first: the link goes with it
    EXPECT_EQ(second->GetDependantCount(), 0u);
}

TEST_F(ControlTest, ReturnRunsItsValueAndEndsTheLoopsAndBlocks)
{
    CCountedNum* value = new CCountedNum(3);
    // The Return's value is a counted expression, so the test can check it is evaluated exactly
    // once.
    CMwCmdReturn* ret = new CMwCmdReturn;
    ret->m_Value = value;
    CMwCmdBlock* body = BlockOf({Record(1), ret, Record(2)});
    m_Main->AddCmd(ForOf("i", NewInt(1), NewInt(5), body));
    m_Main->AddCmd(Record(3));
    m_Main->SetParentBlock(nullptr);
    // Only the first pass's Record(1) runs: Return skips Record(2), the four remaining passes and
    // Record(3) after the loop.
    EXPECT_EQ(RunMain(), std::vector<s32>{1});
    EXPECT_EQ(value->m_Runs, 1u);
    EXPECT_EQ(body->GetFrameCount(), 1u);
    // No run is left suspended or pending on the main block.
    EXPECT_EQ(m_Main->GetRunCount(), 0u);
}

TEST_F(ControlTest, SwitchRunsTheCaseOrTheDefault)
{
    struct SCase
    {
        u32 m_Value;
        bool m_WithDefault;
        std::vector<s32> m_Seen;
    };
    // The selector value indexes m_CaseArray. Index 1 holds a null block and 7 is past the last
    // case; both fall to the default, or run nothing when there is no default.
    const SCase cases[] = {
        {0, true, {10}}, {2, true, {12}}, {1, true, {99}}, // a null case: the default
        {1, false, {}},  {7, true, {99}},                  // beyond the cases: the default
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Value);
        CMwNodRef<CMwCmdSwitch> statement(new CMwCmdSwitch);
        CMwCmdExpEnumParam* selector = new CMwCmdExpEnumParam;
        selector->m_Value = c.m_Value;
        statement->m_EnumParam = selector;
        statement->m_CaseArray.Add(BlockOf({Record(10)}));
        statement->m_CaseArray.Add(nullptr);
        statement->m_CaseArray.Add(BlockOf({Record(12)}));
        if (c.m_WithDefault)
            statement->m_DefaultBlock = BlockOf({Record(99)});
        // The statement is not added to main; its parent is set so that it has a block to run in,
        // and it is run directly with Run.
        statement->SetParentBlock(m_Main.Get());
        m_Seen.clear();
        statement->Run();
        EXPECT_EQ(m_Seen, c.m_Seen);
    }
}

TEST_F(ControlTest, SwitchTypeRunsTheFirstClassTheNodIsKindOf)
{
    // n is a class variable holding the node that SwitchType tests.
    m_Main->DeclareVariable(CFastString("n"), BlockVariable_Class, 0);
    struct SCase
    {
        CMwNod* m_Nod;
        std::vector<u32> m_ClassIds;
        u32 m_CaseCount; // cases made, the second one null when nullSecond
        bool m_NullSecond;
        std::vector<s32> m_Seen;
    };
    CMwNodRef<CMwCmdExpNumIdent> derived(new CMwCmdExpNumIdent); // derived from CMwCmdExpNum
    CMwNodReals unrelated;
    // m_ClassIds and m_CaseArray are parallel: the first id the node is kind of selects the case
    // at the same index. Trace: derived matches CMwCmdExpNum at index 1 and records 1; unrelated
    // matches none and records 99.
    const std::vector<u32> ids = {CMwCmdExpBool::ClassId, CMwCmdExpNum::ClassId, CMwCmdExp::ClassId};
    const SCase cases[] = {
        {derived.Get(), ids, 3, false, {1}},
        {&unrelated, ids, 3, false, {99}},
        // The first match in list order, not the nearest class.
        {derived.Get(), {CMwCmdExp::ClassId, CMwCmdExpNum::ClassId}, 2, false, {0}},
        // A match whose case is missing or null runs the default.
        {derived.Get(), ids, 1, false, {99}},
        {derived.Get(), ids, 3, true, {99}},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CMwCmdSwitchType> statement(new CMwCmdSwitchType);
        statement->m_VariableName.Set("n");
        for (u32 id : c.m_ClassIds)
            statement->m_ClassIds.Add(id);
        for (u32 i = 0; i < c.m_CaseCount; ++i)
        {
            if (c.m_NullSecond && i == 1)
            {
                statement->m_CaseArray.Add(nullptr);
                continue;
            }
            // Cases are cast blocks, though no cast variable name is set on them here.
            CMwCmdBlockCast* block = new CMwCmdBlockCast;
            block->AddCmd(Record(static_cast<s32>(i)));
            statement->m_CaseArray.Add(block);
        }
        statement->m_DefaultBlock = BlockOf({Record(99)});
        m_Main->AddCmd(statement.Get());
        m_Main->SetParentBlock(nullptr);
        MainVar("n")->SetNod(c.m_Nod);
        TakeLog();
        EXPECT_EQ(RunMain(), c.m_Seen);
        EXPECT_EQ(TakeLog(), "");
        // Empties main so that the next case starts with one statement at index 0.
        m_Main->DropScriptChildren();
    }

    // A null node, or a name no block has: the log line, nothing runs.
    for (const char* name : {"n", "nothing"})
    {
        CMwNodRef<CMwCmdSwitchType> statement(new CMwCmdSwitchType);
        statement->m_VariableName.Set(name);
        statement->m_DefaultBlock = BlockOf({Record(99)});
        m_Main->AddCmd(statement.Get());
        m_Main->AddCmd(Record(5));
        m_Main->SetParentBlock(nullptr);
        MainVar("n")->SetNod(nullptr);
        TakeLog();
        EXPECT_EQ(RunMain(), std::vector<s32>{5});
        EXPECT_EQ(TakeLog(), "SwitchType Failed : Null nod\r\n");
        m_Main->DropScriptChildren();
    }
}

TEST_F(ControlTest, CastBlockMarksOnlyItsOwnCopy)
{
    m_Main->DeclareVariable(CFastString("n"), BlockVariable_Class, 0);
    m_Main->DeclareVariable(CFastString("m"), BlockVariable_Class, 0);
    // The cast block declares its own n, so a lookup from inside it finds the block's n instead of
    // main's.
    CMwCmdBlockCast* cast = new CMwCmdBlockCast;
    cast->m_CastVariableName.Set("n");
    cast->m_CastClassId = CMwNodReals::ClassId;
    cast->DeclareVariable(CFastString("n"), BlockVariable_Class, 0);
    cast->DeclareVariable(CFastString("k"), BlockVariable_Integer, 0);
    CMwCmdBlock* inner = new CMwCmdBlock;
    cast->AddCmd(inner);
    m_Main->AddCmd(cast);
    m_Main->SetParentBlock(nullptr);
    // Without distinct variables the m_From main case below could not be told apart from the cast
    // case.
    ASSERT_NE(cast->FindLiveVariable(CFastString("n")), MainVar("n"));

    const struct
    {
        CMwCmdBlock* m_From;
        const char* m_Name;
        u32 m_Found, m_Cast, m_Qualifier;
    } cases[] = {
        {cast, "n", 1, 1, CMwNodReals::ClassId},
        {inner, "n", 1, 1, CMwNodReals::ClassId}, // through the nested block
        {cast, "k", 1, 0, 0},
        {cast, "m", 1, 0, 0}, // the enclosing block's variable
        {m_Main.Get(), "n", 1, 0, 0},
        {cast, "none", 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        // A fresh record for each case, so m_Cast and m_Qualifier from the previous lookup cannot
        // carry over.
        CBlockVariable record{CFastString(c.m_Name)};
        EXPECT_EQ(c.m_From->FindVariable(record), c.m_Found);
        EXPECT_EQ(record.m_Cast, c.m_Cast);
        EXPECT_EQ(record.m_Qualifier, c.m_Qualifier);
    }
    // The variable itself is not marked.
    EXPECT_EQ(cast->FindLiveVariable(CFastString("n"))->m_Cast, 0u);
}

// A statement that chose a block in which the run sleeps asks its condition
// or selector again when the run wakes up: the same block goes on; another
// block, or none, ends the run with one log line, the statements after the
// statement not run.
TEST_F(ControlTest, SuspendedChoicesAreMadeAgainOnResume)
{
    // Block variables: the values set here are not those of a run's frame.
    m_Main->DeclareVariable(CFastString("s"), BlockVariable_Bool, 1);
    // Declared with 1 like s, so values set from outside through MainVar are the ones the next run
    // and the resumed run see.
    m_Main->DeclareVariable(CFastString("n"), BlockVariable_Class, 1);
    CMwNodRef<CMwCmdExpNumIdent> numNod(new CMwCmdExpNumIdent);
    CMwNodReals realsNod;
    CMwCmdExpEnumParam* selector = nullptr;
    // Shared by the two SwitchType kinds, which differ only in what flip puts in n.
    const auto buildSwitchType = [&]
    {
        CMwCmdSwitchType* statement = new CMwCmdSwitchType;
        statement->m_VariableName.Set("n");
        statement->m_ClassIds.Add(CMwCmdExpNum::ClassId);
        CMwCmdBlockCast* block = new CMwCmdBlockCast;
        block->AddCmd(Sleep10());
        block->AddCmd(Record(1));
        statement->m_CaseArray.Add(block);
        statement->m_DefaultBlock = BlockOf({Record(3)});
        return statement;
    };
    // Returns a closure that copies name and word, so the value is written only when m_Keep or
    // m_Flip is called.
    const auto set = [&](const char* name, u32 word) { return [=, this] { MainVar(name)->SetWord(word); }; };
    const auto hold = [&](CMwNod* nod) { return [=, this] { MainVar("n")->SetNod(nod); }; };
    // Each kind's flip is expected to log exactly one of these two lines, another or none
    // depending on what the new choice is.
    const char* const another = "Script run 0 cannot resume: its statement now chooses another block\r\n";
    const char* const none = "Script run 0 cannot resume: its statement now chooses no block\r\n";
    struct SKind
    {
        const char* m_Name;
        // Builds the statement whose chosen block sleeps; flip changes the
        // choice to another block (or none), keep leaves it.
        std::function<CMwCmdInst*()> m_Build;
        std::function<void()> m_Keep;
        std::function<void()> m_Flip;
        const char* m_FlipLog;
    };
    const std::vector<SKind> kinds = {
        {"If",
         [&] {
             return IfOf(BoolOf("s"), BlockOf({Sleep10(), Record(1)}), BlockOf({Record(3)}));
         },
         set("s", 1), set("s", 0), another},
        {"If without else",
         [&] {
             return IfOf(BoolOf("s"), BlockOf({Sleep10(), Record(1)}));
         },
         set("s", 1), set("s", 0), none},
        {"While",
         [&]
         {
             CMwCmdWhile* loop = new CMwCmdWhile;
             loop->m_Condition = BoolOf("s");
             // One pass: it clears s after waking.
             loop->SetBlock(
                 BlockOf({Sleep10(), Record(1),
                          new CTestStatement([](CTestStatement& s) { Var(s, "s")->SetWord(0); })}));
             return loop;
         },
         set("s", 1), set("s", 0), none},
        {"Switch",
         [&]
         {
             CMwCmdSwitch* statement = new CMwCmdSwitch;
             // Rebuilt at each build, and the keep and flip lambdas capture selector by reference,
             // so they set the current statement's value.
             selector = new CMwCmdExpEnumParam;
             statement->m_EnumParam = selector;
             statement->m_CaseArray.Add(BlockOf({Sleep10(), Record(1)}));
             statement->m_CaseArray.Add(BlockOf({Record(3)}));
             return statement;
         },
         [&] { selector->m_Value = 0; }, [&] { selector->m_Value = 1; }, another},
        {"SwitchType", buildSwitchType, hold(numNod.Get()), hold(&realsNod), another},
        {"SwitchType null", buildSwitchType, hold(numNod.Get()), hold(nullptr), none},
    };
    for (const SKind& kind : kinds)
    {
        for (bool flip : {false, true})
        {
            SCOPED_TRACE(std::string(kind.m_Name) + (flip ? " flipped" : ""));
            m_Main->AddCmd(kind.m_Build());
            // Record(2) after the statement shows whether the statements that follow run after the
            // wake.
            m_Main->AddCmd(Record(2));
            m_Main->SetParentBlock(nullptr);
            kind.m_Keep();
            // Every chosen block sleeps before it records, so the first run records nothing and
            // leaves one run suspended.
            EXPECT_TRUE(RunMain().empty());
            EXPECT_EQ(m_Main->GetRunCount(), 1u);
            // The change is made while the run sleeps and before the wake, so it is the resume
            // that meets the new choice.
            if (flip)
                kind.m_Flip();
            TakeLog();
            Frame(10);
            if (flip)
            {
                // Flipped: neither the rest of the block (1) nor the statement after it (2) runs.
                EXPECT_TRUE(m_Seen.empty());
                EXPECT_EQ(TakeLog(), kind.m_FlipLog);
            }
            else
            {
                EXPECT_EQ(m_Seen, (std::vector<s32>{1, 2}));
                EXPECT_EQ(TakeLog(), "");
            }
            // Nothing is left of the run in any block.
            EXPECT_EQ(m_Main->GetRunCount(), 0u);
            EXPECT_EQ(m_Main->GetFrameCount(), 1u);
            CFastBuffer<CMwCmdScript*> children;
            m_Main->GetCmd(0)->GetScriptChildren(children);
            // Only child blocks are checked; each must be back to one frame and not left sleeping
            // after the run ends.
            for (CMwCmdScript* child : children)
                if (child->IsKindOf(CMwCmdBlock::ClassId))
                {
                    EXPECT_EQ(static_cast<CMwCmdBlock*>(child)->GetFrameCount(), 1u);
                    EXPECT_FALSE(static_cast<CMwCmdBlock*>(child)->IsSleeping());
                }
            // The statement runs again from the start.
            kind.m_Keep();
            m_Seen.clear();
            m_Main->RunOnNod(&m_Host);
            Frame(10);
            EXPECT_EQ(m_Seen, (std::vector<s32>{1, 2}));
            // Removes the statement and Record(2) so the next kind starts with an empty main.
            m_Main->DropScriptChildren();
        }
    }
}

TEST_F(ControlTest, ForBodySuspendsAndTakesTheCounterBack)
{
    CMwCmdBlock* body = BlockOf(
        {RecordOf([](CTestStatement& s) { return Var(s, "i")->GetInteger(); }), Sleep10(), Record(100)});
    m_Main->AddCmd(ForOf("i", NewInt(1), NewInt(2), body));
    m_Main->AddCmd(Record(999));
    m_Main->SetParentBlock(nullptr);
    EXPECT_EQ(RunMain(), std::vector<s32>{1});
    m_Seen.clear();
    MainVar("i")->SetWord(50); // overwritten by the frame the run left
    Frame(10);
    // On waking the body records 100, then the pass for i=2 reads 2 from the counter rather than
    // 50, records 2 and sleeps again.
    EXPECT_EQ(m_Seen, (std::vector<s32>{100, 2}));
    m_Seen.clear();
    Frame(10);
    // The second wake records 100; the loop has then passed max 2, so 999 follows and no run
    // remains.
    EXPECT_EQ(m_Seen, (std::vector<s32>{100, 999}));
    EXPECT_EQ(body->GetFrameCount(), 1u);
    EXPECT_EQ(m_Main->GetRunCount(), 0u);
}
} // namespace
