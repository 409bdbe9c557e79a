// The simple statements: Log, Sleep and Wait (durations, resuming at the next
// statement, inside procedures), Call, ArrayAdd and ArrayRemove.
#include "../foundation/MwSchedulerTestUtil.h"
#include "ScriptExampleTestNod.h"
#include "ScriptTestUtil.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/nod/MwExample.h"
#include "foundation/nod/MwNodReals.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

// Builds a string literal expression whose stored text is exactly the given text. The raw node is
// handed straight to a statement's reference field.
CMwCmdExpString* NewText(const char* text)
{
    CMwCmdExpString* exp = new CMwCmdExpString;
    exp->m_String = text;
    return exp;
}

// Builds a Bool literal. The Wait tests change m_Bool on the returned node later to flip the
// condition while the script is suspended.
CMwCmdExpBool* NewCondition(u32 value)
{
    CMwCmdExpBool* exp = new CMwCmdExpBool;
    exp->m_Bool = value;
    return exp;
}

// Both arguments must agree on E. The field type CMwNodRef<E> fixes E, so a derived expression
// pointer has to be cast to E* by the caller. That is why the tests static_cast to
// CMwCmdExpString*, CMwCmdExpNum* or CMwCmdExpBool* before calling.
template <class T, class E>
T* NewStatement(CMwNodRef<E> T::*field, E* exp)
{
    T* statement = new T;
    statement->*field = exp;
    return statement;
}

// CSchedulerFixture supplies Frame(ms), which advances the scheduler and resumes sleeping or
// waiting blocks. Calling TakeLog in the constructor drops any earlier log text, so each test
// compares only the lines it produced.
class ScriptStatementTest : public CSchedulerFixture
{
protected:
    ScriptStatementTest() { TakeLog(); }

    // Each mark appends its number to m_Seen when run. The vector shows which statements ran and
    // in what order, for example {1} when a suspension stops the block between marks 1 and 2.
    CTestStatement* Mark(s32 mark)
    {
        return new CTestStatement([this, mark](CTestStatement&) { m_Seen.push_back(mark); });
    }
    // The main block must have no parent before it runs. RunOnNod returning 1 is the expected
    // result of starting a run. ASSERT here leaves only this helper, not the calling test.
    void Start()
    {
        m_Main->SetParentBlock(nullptr);
        ASSERT_EQ(m_Main->RunOnNod(&m_Host), 1u);
    }
    // The wake-up command exists while a Wait is pending. It also has to be installed, so that
    // Frame polls it.
    bool WakeUpInstalled() const { return m_Main->GetWakeUpCmd() && m_Main->GetWakeUpCmd()->IsInstalled(); }

    // The main block every test fills with statements and starts on m_Host.
    CMwNodRef<CMwCmdBlockMain> m_Main{new CMwCmdBlockMain};
    CMwNodReals m_Host;
    // Marks in the order they ran.
    std::vector<s32> m_Seen;
};

// ---------------------------------------------------------------------------
// Log

TEST_F(ScriptStatementTest, LogWritesTheTextItHoldsWithoutRunningIt)
{
    // The trailing spaces are kept, so the log line carries them verbatim.
    m_Main->AddCmd(NewStatement(&CMwCmdLog::m_Text, NewText("Hello, sailor  ")));
    // A computed text that would read "ABC" once run: the line shows what it holds.
    CMwCmdExpStringUpDownCase* upper = new CMwCmdExpStringUpDownCase;
    upper->m_Operand = NewText("abc");
    upper->m_UpperCase = 1;
    // A stored text that differs from what running the operand would give. The log shows "not
    // run", which proves Log prints the held string without evaluating it.
    upper->m_String = "not run";
    // The cast lets NewStatement deduce E as CMwCmdExpString from m_Text.
    m_Main->AddCmd(NewStatement(&CMwCmdLog::m_Text, static_cast<CMwCmdExpString*>(upper)));
    // An empty text still writes a line: just "\r\n".
    m_Main->AddCmd(NewStatement(&CMwCmdLog::m_Text, NewText("")));
    Start();
    // Every Log statement adds its text followed by "\r\n". Three statements give three line ends.
    EXPECT_EQ(TakeLog(), "Hello, sailor  \r\nnot run\r\n\r\n");
    // The upper-case expression was never run, so its string is unchanged.
    EXPECT_EQ(upper->m_String.GetText(), std::string("not run"));
}

// ---------------------------------------------------------------------------
// Sleep

TEST_F(ScriptStatementTest, SleepTimeIsTheIntegerOrTheRealTruncated)
{
    // One case: whether the time is built as an integer or a real, the input value, and the
    // milliseconds Milliseconds must return.
    struct SCase
    {
        bool m_Integer;
        f32 m_Value;
        u32 m_Ms;
    };
    // Integers pass through as u32, so -1 becomes 0xFFFFFFFF. Reals are truncated toward zero: 1.9
    // gives 1, -0.5 gives 0, and -3.7 gives -3 read as u32. The very large value and NaN both give
    // 0.
    const SCase cases[] = {
        {true, 250, 250},   {true, 0, 0},        {true, -1, 0xFFFFFFFFu}, // never wakes in practice
        {false, 1.9f, 1},   {false, -0.5f, 0},   {false, -3.7f, static_cast<u32>(-3)},
        {false, 40.0f, 40}, {false, 1.0e30f, 0}, {false, std::numeric_limits<f32>::quiet_NaN(), 0},
    };
    for (const SCase& c : cases)
    {
        // The reference releases each case's expression at the end of its iteration. Integer cases
        // go through static_cast<s32> from the float field.
        CMwNodRef<CMwCmdExpNum> time(c.m_Integer ? NewInt(static_cast<s32>(c.m_Value)) : NewReal(c.m_Value));
        // Milliseconds is called directly on the expression, with no run. The value is streamed so
        // a failure names its case.
        EXPECT_EQ(CMwCmdSleep::Milliseconds(*time), c.m_Ms) << c.m_Value;
    }

    // Through a run: the main block records the time the statement gives.
    m_Main->AddCmd(NewStatement(&CMwCmdSleep::m_Time, NewReal(1.9f)));
    // The run stops at the Sleep, so the main block holds one pending run whose duration is the
    // truncated 1 ms.
    Start();
    ASSERT_EQ(m_Main->GetRunCount(), 1u);
    EXPECT_EQ(m_Main->GetRun(0).m_Duration, 1u);
}

TEST_F(ScriptStatementTest, SleepRunsItsTimeAndResumesAtTheNextStatement)
{
    // The time is an expression run by the statement: 2 * 5 ms.
    CMwCmdExpMult* time = new CMwCmdExpMult;
    // The product, 2 * 5 = 10 ms, is only known once the Sleep runs its time expression.
    time->m_Value1 = NewInt(2);
    time->m_Value2 = NewInt(5);
    m_Main->AddCmd(Mark(1));
    m_Main->AddCmd(NewStatement(&CMwCmdSleep::m_Time, static_cast<CMwCmdExpNum*>(time)));
    m_Main->AddCmd(Mark(2));
    // Mark 1 runs, then the Sleep suspends the block before mark 2.
    Start();
    EXPECT_EQ(m_Seen, std::vector<s32>{1});
    EXPECT_EQ(m_Main->GetRun(0).m_Duration, 10u);
    // 9 ms of the 10 pass, so the block still sleeps.
    Frame(9);
    EXPECT_EQ(m_Seen, std::vector<s32>{1});
    // The tenth millisecond completes the sleep. The block resumes at the statement after the
    // Sleep, and mark 2 runs.
    Frame(1);
    EXPECT_EQ(m_Seen, (std::vector<s32>{1, 2}));
    // Once the block has finished, no pending run or wake-up command is left.
    EXPECT_EQ(m_Main->GetRunCount(), 0u);
    EXPECT_EQ(m_Main->GetWakeUpCmd(), nullptr);
}

TEST_F(ScriptStatementTest, SleepInsideNestedBlocksResumesThere)
{
    CMwCmdBlock* inner = new CMwCmdBlock;
    inner->AddCmd(Mark(1));
    // A zero sleep still suspends until the next frame, rather than running on.
    inner->AddCmd(NewStatement(&CMwCmdSleep::m_Time, NewInt(0)));
    inner->AddCmd(Mark(2));
    m_Main->AddCmd(inner);
    m_Main->AddCmd(Mark(3));
    Start();
    EXPECT_EQ(m_Seen, std::vector<s32>{1});
    // A frame of 0 ms is enough to wake the zero sleep. The inner block resumes at mark 2 and then
    // hands back to main, which runs mark 3.
    Frame(0);
    EXPECT_EQ(m_Seen, (std::vector<s32>{1, 2, 3}));
    // The inner block counts one frame for the single suspension.
    EXPECT_EQ(inner->GetFrameCount(), 1u);
}

// ---------------------------------------------------------------------------
// Wait

TEST_F(ScriptStatementTest, WaitOnATrueConditionGoesOn)
{
    m_Main->AddCmd(Mark(1));
    // A condition that is already true does not suspend: marks 1 and 2 run in the same call.
    m_Main->AddCmd(NewStatement(&CMwCmdWait::m_Condition, NewCondition(1)));
    m_Main->AddCmd(Mark(2));
    Start();
    EXPECT_EQ(m_Seen, (std::vector<s32>{1, 2}));
    // Nothing is left registered for later frames.
    EXPECT_EQ(m_Main->GetRunCount(), 0u);
    EXPECT_EQ(m_Main->GetWakeUpCmd(), nullptr);
}

TEST_F(ScriptStatementTest, WaitOnAFalseConditionResumesAtTheNextStatementOnceTrue)
{
    // The condition is computed (Not of a literal), so the wait polls it.
    CMwCmdExpNot* notDone = new CMwCmdExpNot;
    // The literal the test flips later. Not(Not(done)) equals done but is computed, so the Wait
    // has to re-run it on every frame.
    CMwCmdExpBool* done = NewCondition(0);
    notDone->m_Operand = done;
    CMwCmdExpNot* condition = new CMwCmdExpNot;
    condition->m_Operand = notDone;
    m_Main->AddCmd(Mark(1));
    m_Main->AddCmd(NewStatement(&CMwCmdWait::m_Condition, static_cast<CMwCmdExpBool*>(condition)));
    m_Main->AddCmd(Mark(2));
    // The condition is false, so the block stops after mark 1 and installs a wake-up command.
    Start();
    EXPECT_EQ(m_Seen, std::vector<s32>{1});
    // Two polls with the condition still false leave the block waiting.
    Frame(16);
    Frame(16);
    EXPECT_EQ(m_Seen, std::vector<s32>{1});
    EXPECT_TRUE(WakeUpInstalled());
    // Flipping the inner literal makes the next poll true.
    done->m_Bool = 1;
    Frame(16);
    // The wait resumes at the next statement, mark 2, and then removes its wake-up command.
    EXPECT_EQ(m_Seen, (std::vector<s32>{1, 2}));
    EXPECT_EQ(m_Main->GetWakeUpCmd(), nullptr);
}

// ---------------------------------------------------------------------------
// Sleep and Wait inside procedures

TEST_F(ScriptStatementTest, SleepOrWaitInsideAProcedureActsAsAReturn)
{
    // The same checks run once with a Sleep and once with a Wait on a false condition.
    for (bool sleep : {true, false})
    {
        CMwNodRef<CMwCmdBlockMain> main(new CMwCmdBlockMain);
        CMwNodRef<CMwCmdBlockProcedure> procedure(new CMwCmdBlockProcedure);
        // The suspending statement sits in a block nested in the procedure.
        CMwCmdBlock* inner = new CMwCmdBlock;
        // The cast gives the conditional operator a common type, since the two branches build
        // different statement classes.
        CMwCmdInst* suspend = sleep ? static_cast<CMwCmdInst*>(NewStatement(&CMwCmdSleep::m_Time, NewInt(5)))
                                    : NewStatement(&CMwCmdWait::m_Condition, NewCondition(0));
        inner->AddCmd(Mark(1));
        inner->AddCmd(suspend);
        inner->AddCmd(Mark(2));
        procedure->AddCmd(inner);
        procedure->AddCmd(Mark(3));
        // The procedure's parent is a main block with no parent of its own.
        main->SetParentBlock(nullptr);
        procedure->SetParentBlock(main.Get());
        // Two passes show that a procedure can run again after a suspension, and that the warning
        // is logged only once.
        for (int pass = 0; pass < 2; ++pass)
        {
            m_Seen.clear();
            // The procedure is run directly, without a scheduler.
            procedure->Run();
            // The suspension ends the procedure like a return: marks 2 (inner) and 3 (procedure)
            // are skipped.
            EXPECT_EQ(m_Seen, std::vector<s32>{1}) << sleep;
            // No run or wake-up command is handed to the main block, so nothing resumes it later.
            EXPECT_EQ(main->GetRunCount(), 0u);
            EXPECT_EQ(main->GetWakeUpCmd(), nullptr);
            // The nested block is neither left sleeping nor left mid-way: its pc is back at 0, so
            // the next pass starts from mark 1.
            EXPECT_FALSE(inner->IsSleeping());
            EXPECT_EQ(inner->GetPc(), 0u);
            // One line for the procedure, however often it is met.
            EXPECT_EQ(TakeLog(), pass == 0 ? std::string(ScriptSleepInProcedureWarning) + "\r\n" : "");
        }
    }
}

TEST_F(ScriptStatementTest, TheCallerGoesOnAfterASleepInsideAProcedure)
{
    CMwNodRef<CMwCmdBlockProcedure> procedure(new CMwCmdBlockProcedure);
    procedure->AddCmd(Mark(1));
    procedure->AddCmd(NewStatement(&CMwCmdSleep::m_Time, NewInt(5)));
    procedure->AddCmd(Mark(2));
    CMwCmdBlockProcedure* called = procedure.Get();
    // This statement in main calls the procedure with an empty argument list. It captures the raw
    // pointer held by the local reference.
    m_Main->AddCmd(new CTestStatement([called](CTestStatement&) { called->Call({}); }));
    m_Main->AddCmd(Mark(3));
    m_Main->SetParentBlock(nullptr);
    // The procedure hangs under m_Main, the block that calls it.
    procedure->SetParentBlock(m_Main.Get());
    for (int pass = 0; pass < 2; ++pass)
    {
        m_Seen.clear();
        ASSERT_EQ(m_Main->RunOnNod(&m_Host), 1u);
        // Mark 1 runs, the Sleep ends the procedure, mark 2 is skipped, and the caller goes on to
        // mark 3 in the same run.
        EXPECT_EQ(m_Seen, (std::vector<s32>{1, 3}));
        EXPECT_EQ(m_Main->GetRunCount(), 0u);
        // After each pass the procedure's frame count reads 1.
        EXPECT_EQ(procedure->GetFrameCount(), 1u);
        EXPECT_EQ(m_Main->GetWakeUpCmd(), nullptr);
    }
    // Two passes produce a single warning line.
    EXPECT_EQ(TakeLog(), std::string(ScriptSleepInProcedureWarning) + "\r\n");
}

TEST_F(ScriptStatementTest, WaitOnATrueConditionInsideAProcedureGoesOn)
{
    CMwNodRef<CMwCmdBlockProcedure> procedure(new CMwCmdBlockProcedure);
    procedure->AddCmd(Mark(1));
    procedure->AddCmd(NewStatement(&CMwCmdWait::m_Condition, NewCondition(1)));
    procedure->AddCmd(Mark(2));
    // A Wait on a true condition is not a suspension, so the procedure runs to mark 2 and logs
    // nothing.
    procedure->SetParentBlock(m_Main.Get());
    procedure->Run();
    EXPECT_EQ(m_Seen, (std::vector<s32>{1, 2}));
    EXPECT_EQ(TakeLog(), "");
}

// ---------------------------------------------------------------------------
// Call, ArrayAdd, ArrayRemove on an example node

using E = CMwExample;
using EX = CScriptExampleTestNod; // Naturals and Strings that grow

// A main block running on an example that has an owner, its statements built
// by each test; message boxes (the example's action) are collected.
class ScriptMemberStatementTest : public testing::Test
{
protected:
    ScriptMemberStatementTest()
    {
        // The counter is set to 1 just before the example is built and changed to -1000 right
        // after. Only this construction sees the first value.
        CMwExample::SetCounter(1);
        m_Example = new CScriptExampleTestNod;
        CMwExample::SetCounter(-1000);
        // Message boxes are captured as "caption: text" instead of being shown. The previous hook
        // is saved for the destructor.
        m_PreviousHook =
            SetPlatformMessageBoxHook([this](const char* text, const char* caption, EPlatformMessageBoxIcon)
                                      { m_Boxes.push_back(std::string(caption) + ": " + text); });
        // Drops log text from building the fixture.
        TakeLog();
    }
    // Puts the earlier message-box hook back, so later tests see the platform's own behaviour.
    ~ScriptMemberStatementTest() override { SetPlatformMessageBoxHook(m_PreviousHook); }

    // Each inner list is one path of the access, resolved in order. For example {Owner},{Action}
    // reaches the owner node and then its Action member.
    template <class T>
    T* Add(T* statement, std::initializer_list<std::initializer_list<u32>> paths)
    {
        for (const auto& path : paths)
            statement->m_Access.AddPath(path);
        m_Main->AddCmd(statement);
        return statement;
    }
    // Sets the element expression, which is the value to add or the index to remove, before the
    // access paths are added.
    template <class T, class X>
    T* AddWith(X* element, std::initializer_list<std::initializer_list<u32>> paths)
    {
        T* statement = new T;
        statement->m_Element = element;
        return Add(statement, paths);
    }
    // A Class expression reading a (static) variable that holds the node.
    CMwCmdExpClassIdent* NodIn(const char* name, CMwNod* nod)
    {
        // Declares a Class variable in the main block and remembers which node it must hold. The
        // node is stored into the live variable only in Run, just before each start.
        m_Main->DeclareVariable(CFastString(name), BlockVariable_Class, 1);
        m_Nods.emplace_back(name, nod);
        CMwCmdExpClassIdent* read = new CMwCmdExpClassIdent;
        read->m_Access.m_Name = name;
        // Reads are typed as plain nodes, so any node class can be passed through, including ones
        // that do not fit the container.
        read->SetExpectedClassId(CMwNod::ClassId);
        return read;
    }
    void Run()
    {
        // The block has no parent when started on the example.
        m_Main->SetParentBlock(nullptr);
        // Sets every declared variable's node before each start. Tests that run twice get it set
        // both times.
        for (const auto& [name, nod] : m_Nods)
            m_Main->FindLiveVariable(CFastString(name))->SetNod(nod);
        // Runs on the example, so member paths resolve from it.
        ASSERT_EQ(m_Main->RunOnNod(m_Example.Get()), 1u);
    }

    // Created while the counter holds 1; see the constructor.
    CMwNodRef<CScriptExampleTestNod> m_Example;
    CMwNodRef<CMwCmdBlockMain> m_Main{new CMwCmdBlockMain};
    std::vector<std::string> m_Boxes;
    // The names are string literals, so the stored pointers stay valid.
    std::vector<std::pair<const char*, CMwNod*>> m_Nods;
    PlatformMessageBoxHook m_PreviousHook;
};

TEST_F(ScriptMemberStatementTest, CallInvokesActionsOnTheResolvedNode)
{
    // One path: the example's own Member_CalledAction.
    Add(new CMwCmdCall, {{E::Member_CalledAction}});
    // Two paths: first the owner node, then its Action member. Both calls open one box captioned
    // MwExample.
    Add(new CMwCmdCall, {{E::Member_Owner}, {E::Member_Action}}); // the owner's, by its virtual handler
    Run();
    EXPECT_EQ(m_Boxes, std::vector<std::string>({"MwExample: Called Action", "MwExample: Called Action"}));
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ScriptMemberStatementTest, CallOfAMemberThatIsNotAnActionOrOfANullNodeDoesNothing)
{
    const s32 before = m_Example->m_Int;
    // Int is a plain member, not an action.
    Add(new CMwCmdCall, {{E::Member_Int}});
    // Two runs, yet the log below holds one line.
    Run();
    Run();
    EXPECT_EQ(m_Example->m_Int, before);
    // The expected line is the format with its "%s" replaced by the path "/Int".
    EXPECT_EQ(TakeLog(), std::string(ScriptCallNotActionFormat)
                                 .replace(std::string(ScriptCallNotActionFormat).find("%s"), 2, "/Int") +
                             "\r\n");

    // A separate main block, so the Int call from above does not run again here.
    CMwNodRef<CMwCmdBlockMain> main(new CMwCmdBlockMain);
    CMwCmdCall* call = new CMwCmdCall;
    // The first step reads a null node, so the action is never reached. Only
    // ScriptParamNullNodText is logged.
    call->m_Access.AddPath({E::Member_Nod}); // null
    call->m_Access.AddPath({E::Member_CalledAction});
    main->AddCmd(call);
    main->SetParentBlock(nullptr);
    main->RunOnNod(m_Example.Get());
    EXPECT_TRUE(m_Boxes.empty());
    EXPECT_EQ(TakeLog(), std::string(ScriptParamNullNodText) + "\r\n");
}

TEST_F(ScriptMemberStatementTest, ArrayAddAppendsValuesStringsAndNodesThemselves)
{
    CMwNodRef<CMwExample> other(new CMwExample);
    // Counts before the run. Each add must append exactly one element at the old end.
    const u32 naturals = m_Example->m_Naturals.GetCount();
    const u32 strings = m_Example->m_Strings.GetCount();
    const u32 nods = m_Example->m_Nods.GetCount();
    CMwCmdExpClassIdent* node = NodIn("other", other.Get());
    CMwCmdExpString* text = new CMwCmdExpString;
    text->m_String = "added";
    // A literal 9 appended to the example's growable Naturals.
    AddWith<CMwCmdArrayAdd>(NewInt(9), {{EX::Member_Naturals}});
    AddWith<CMwCmdArrayAdd>(text, {{EX::Member_Strings}});
    // A node taken from the variable "other", which Run sets.
    AddWith<CMwCmdArrayAdd>(node, {{E::Member_Nods}});
    Run();
    EXPECT_EQ(TakeLog(), "");
    ASSERT_EQ(m_Example->m_Naturals.GetCount(), naturals + 1);
    EXPECT_EQ(m_Example->m_Naturals[naturals], 9u);
    ASSERT_EQ(m_Example->m_Strings.GetCount(), strings + 1);
    EXPECT_EQ(std::string(m_Example->m_Strings[strings].GetText()), "added");
    ASSERT_EQ(m_Example->m_Nods.GetCount(), nods + 1);
    // The stored element is the node itself.
    EXPECT_EQ(m_Example->m_Nods[nods], other.Get()); // the node, not the address of the value
}

TEST_F(ScriptMemberStatementTest, ArrayAddNeedsTheContainersOwnRightAndAFittingElement)
{
    const u32 bools = m_Example->m_Bools.GetCount();
    const u32 naturals = m_Example->m_Naturals.GetCount();
    const u32 nods = m_Example->m_Nods.GetCount();
    CMwNodRef<CMwNodReals> stranger(new CMwNodReals);
    CMwCmdExpClassIdent* node = NodIn("stranger", stranger.Get());
    CMwCmdExpString* text = new CMwCmdExpString;
    // Bools grants its elements every right but not the add itself; the
    // example's own Naturals is read only.
    AddWith<CMwCmdArrayAdd>(NewInt(1), {{E::Member_Bools}});
    AddWith<CMwCmdArrayAdd>(NewInt(1), {{E::Member_Naturals}});
    AddWith<CMwCmdArrayAdd>(text, {{EX::Member_Naturals}}); // a string into naturals
    // A CMwNodReals is not an example node, so it cannot go into Nods.
    AddWith<CMwCmdArrayAdd>(node, {{E::Member_Nods}});      // not an example
    AddWith<CMwCmdArrayAdd>(NewInt(1), {{E::Member_Int}});  // not a container
    // Two runs give five lines, not ten: each failing statement warns once.
    Run();
    Run();
    EXPECT_EQ(m_Example->m_Bools.GetCount(), bools);
    EXPECT_EQ(m_Example->m_Naturals.GetCount(), naturals);
    EXPECT_EQ(m_Example->m_Nods.GetCount(), nods);
    EXPECT_EQ(TakeLog(), "Script Warning : Param access refused (right 04) /Bools\r\n"
                         "Script Warning : Param access refused (right 04) /Naturals\r\n"
                         "Script Warning : Container element does not fit (kind 5) /Naturals\r\n"
                         "Script Warning : Container element does not fit (kind 1) /Nods\r\n"
                         "Script Warning : Param access refused (right 04) /Int\r\n");
}

TEST_F(ScriptMemberStatementTest, ArrayRemoveTakesTheIndexWord)
{
    // Naturals is reset to exactly 10, 11, 12, growing by one element at a time.
    m_Example->m_Naturals.SetCount(0);
    for (u32 value : {10u, 11u, 12u})
    {
        m_Example->m_Naturals.AddCount(1);
        m_Example->m_Naturals[m_Example->m_Naturals.GetCount() - 1] = value;
    }
    const u32 bools = m_Example->m_Bools.GetCount();
    // Bools must hold elements, so the removes below would have something to act on.
    ASSERT_GT(bools, 0u);
    // Removing index 1 drops 11, leaving 10, 12.
    AddWith<CMwCmdArrayRemove>(NewInt(1), {{EX::Member_Naturals}});
    // Index 7 is past the end. The container refuses it without a log line, as the log check
    // shows.
    AddWith<CMwCmdArrayRemove>(NewInt(7), {{EX::Member_Naturals}}); // beyond: the container refuses
    AddWith<CMwCmdArrayRemove>(NewInt(0), {{E::Member_Bools}});     // no remove right
    AddWith<CMwCmdArrayRemove>(NewInt(0), {{E::Member_Int}});       // not a container
    Run();
    // Only the first remove took effect.
    ASSERT_EQ(m_Example->m_Naturals.GetCount(), 2u);
    EXPECT_EQ(m_Example->m_Naturals[0], 10u);
    EXPECT_EQ(m_Example->m_Naturals[1], 12u);
    EXPECT_EQ(m_Example->m_Bools.GetCount(), bools);
    // Only the missing right on Bools and the non-container Int are logged.
    EXPECT_EQ(TakeLog(), "Script Warning : Param access refused (right 08) /Bools\r\n"
                         "Script Warning : Param access refused (right 08) /Int\r\n");
}

TEST_F(ScriptMemberStatementTest, ContainerStatementsReachTheirNodeByIndexedSteps)
{
    // Nods[0] gets a natural; the index is an expression.
    ASSERT_GT(m_Example->m_Nods.GetCount(), 0u);
    const CMwNodRef<CScriptExampleTestNod> first(new CScriptExampleTestNod);
    // Nods stores a plain pointer, so the local reference `first` keeps the node alive for the
    // test.
    m_Example->m_Nods[0] = first.Get(); // Nods holds no references
    const u32 count = first->m_Naturals.GetCount();
    CMwCmdArrayAdd* add = new CMwCmdArrayAdd;
    add->m_Element = NewInt(77);
    // The true flag marks this step as indexed. SetIndex(0, …) gives index slot 0 the expression
    // 0, so the step goes to Nods[0].
    add->m_Access.AddPath({E::Member_Nods}, true);
    add->m_Access.SetIndex(0, NewInt(0));
    // The next step goes from Nods[0] into that node's Naturals.
    add->m_Access.AddPath({EX::Member_Naturals});
    m_Main->AddCmd(add);
    Run();
    EXPECT_EQ(TakeLog(), "");
    ASSERT_EQ(first->m_Naturals.GetCount(), count + 1);
    // 77 is appended to first, not to m_Example.
    EXPECT_EQ(first->m_Naturals[count], 77u);
}

// ---------------------------------------------------------------------------
// Archive forms

TEST(ScriptStatementArchive, LogSleepWaitRoundTripAndRequireTheirExpression)
{
    CMwNodRef<CMwCmdLog> log(NewStatement(&CMwCmdLog::m_Text, NewText("line")));
    CMwNodRef<CMwCmdSleep> sleep(NewStatement(&CMwCmdSleep::m_Time, NewReal(2.5f)));
    CMwNodRef<CMwCmdWait> wait(NewStatement(&CMwCmdWait::m_Condition, NewCondition(1)));
    // Each statement round-trips in both binary and text form, with the release flag set on save
    // and on load.
    for (bool text : {false, true})
    {
        CMwNodRef<CMwNod> logBack = LoadScriptNod(SaveScriptNod(log.Get(), true, text), true, text);
        ASSERT_TRUE(logBack && logBack->IsKindOf(CMwCmdLog::ClassId));
        EXPECT_EQ(std::string(static_cast<CMwCmdLog*>(logBack.Get())->m_Text->m_String.GetText()), "line");
        CMwNodRef<CMwNod> sleepBack = LoadScriptNod(SaveScriptNod(sleep.Get(), true, text), true, text);
        ASSERT_TRUE(sleepBack && sleepBack->IsKindOf(CMwCmdSleep::ClassId));
        // The real is read back by its bits, so 2.5 must survive exactly.
        EXPECT_EQ(static_cast<CMwCmdSleep*>(sleepBack.Get())->m_Time->GetRealBits(), 2.5f);
        CMwNodRef<CMwNod> waitBack = LoadScriptNod(SaveScriptNod(wait.Get(), true, text), true, text);
        ASSERT_TRUE(waitBack && waitBack->IsKindOf(CMwCmdWait::ClassId));
        EXPECT_EQ(static_cast<CMwCmdWait*>(waitBack.Get())->m_Condition->m_Bool, 1u);
    }
    // Missing or of another class: the read fails with its line.
    TakeLog();
    CMwNodRef<CMwCmdLog> noText(new CMwCmdLog);
    // A statement saved without its expression fails the read, and LoadScriptNod gives null.
    EXPECT_FALSE(LoadScriptNod(SaveScriptNod(noText.Get())));
    CMwNodRef<CMwCmdSleep> noTime(new CMwCmdSleep);
    EXPECT_FALSE(LoadScriptNod(SaveScriptNod(noTime.Get())));
    CMwNodRef<CMwCmdWait> noCondition(new CMwCmdWait);
    EXPECT_FALSE(LoadScriptNod(SaveScriptNod(noCondition.Get())));
    EXPECT_NE(TakeLog().find("Script read error"), std::string::npos);
}

TEST(ScriptStatementArchive, MemberStatementsRoundTripInTheCurrentFormAndReadTheOldOne)
{
    CMwNodRef<CMwCmdArrayAdd> add(new CMwCmdArrayAdd);
    add->m_Access.AddPath({E::Member_Nods}, true);
    add->m_Access.SetIndex(0, NewInt(2));
    add->m_Access.AddPath({E::Member_Naturals});
    add->m_Element = NewInt(5);
    for (bool text : {false, true})
    {
        // The indexed ArrayAdd is saved and loaded in binary and text form.
        CMwNodRef<CMwNod> back = LoadScriptNod(SaveScriptNod(add.Get(), true, text), true, text);
        ASSERT_TRUE(back && back->GetClassId() == CMwCmdArrayAdd::ClassId) << text;
        CMwCmdArrayAdd* read = static_cast<CMwCmdArrayAdd*>(back.Get());
        ASSERT_EQ(read->m_Access.m_Paths.GetCount(), 2u);
        // The second path, Naturals, must come back equal.
        EXPECT_TRUE(read->m_Access.m_Paths[1]->IsEqual(*add->m_Access.m_Paths[1]));
        ASSERT_EQ(read->m_Access.m_Indexes.GetCount(), 1u);
        // The index expression 2 comes back in slot 0.
        EXPECT_EQ(read->m_Access.m_Indexes[0]->GetInteger(), 2);
        ASSERT_TRUE(read->m_Element);
        EXPECT_EQ(static_cast<CMwCmdExpNum*>(read->m_Element.Get())->GetInteger(), 5);
    }

    // The old chunks of the three statements: the record's old form (then the
    // element), written by hand.
    const auto oldForm = [](u32 classId, CMwCmdParamAccess& access, CMwCmdExp* element)
    {
        // This lambda writes by hand the bytes ArchiveNodRef would write: tag 0 for the first
        // node, the class id, then a chunk id equal to the class id. The access record follows in
        // its old form.
        CScriptTestArchive ar;
        u32 tag = 0;
        u32 chunk = classId;
        ar.ArchiveNat32(&tag, 1, true);
        ar.ArchiveNat32(&classId, 1, true);
        ar.ArchiveNat32(&chunk, 1, true);
        access.ArchiveOld(ar, chunk);
        std::vector<u8> bytes = ar.Bytes();
        if (element)
        {
            // The element is the file's second node: tag 1.
            std::vector<u8> nested = SaveScriptNod(element);
            // SaveScriptNod numbers the element 0 in its own archive. Its first byte, the low byte
            // of that tag, becomes 1, the next index the reader expects after the statement.
            nested[0] = 1;
            bytes.insert(bytes.end(), nested.begin(), nested.end());
        }
        for (u8 b : {0x01, 0xDE, 0xCA, 0xFA})
            bytes.push_back(b);
        return bytes;
    };
    CMwNodRef<CMwCmdCall> call(new CMwCmdCall);
    call->m_Access.AddPath({E::Member_CalledAction});
    // Call has no element, so only the old access record follows the header.
    CMwNodRef<CMwNod> callBack = LoadScriptNod(oldForm(CMwCmdCall::ClassId, call->m_Access, nullptr));
    ASSERT_TRUE(callBack && callBack->GetClassId() == CMwCmdCall::ClassId);
    EXPECT_EQ(static_cast<CMwCmdCall*>(callBack.Get())->m_Access.m_Paths.GetCount(), 1u);
    // (Records without index expressions: the hand-made file numbers its nodes
    // itself.)
    CMwNodRef<CMwCmdArrayAdd> plain(new CMwCmdArrayAdd);
    plain->m_Access.AddPath({E::Member_Naturals});
    CMwNodRef<CMwCmdExpNum> index(NewInt(1));
    // Old ArrayAdd and ArrayRemove records carry a numeric element after the access.
    CMwNodRef<CMwNod> addBack = LoadScriptNod(oldForm(CMwCmdArrayAdd::ClassId, plain->m_Access, index.Get()));
    ASSERT_TRUE(addBack && addBack->GetClassId() == CMwCmdArrayAdd::ClassId);
    EXPECT_EQ(static_cast<CMwCmdArrayAdd*>(addBack.Get())->m_Access.m_Paths.GetCount(), 1u);
    CMwNodRef<CMwNod> removeBack =
        LoadScriptNod(oldForm(CMwCmdArrayRemove::ClassId, plain->m_Access, index.Get()));
    ASSERT_TRUE(removeBack && removeBack->GetClassId() == CMwCmdArrayRemove::ClassId);
    // The remove's element must read back as the number 1.
    EXPECT_EQ(static_cast<CMwCmdArrayRemove*>(removeBack.Get())->m_Element->GetInteger(), 1);

    // A remove whose element is not a number, or any of them without element,
    // fails the read.
    TakeLog();
    CMwNodRef<CMwCmdExpString> notNumber(new CMwCmdExpString);
    // ArrayRemove rejects a string element: the read fails and gives null.
    EXPECT_FALSE(LoadScriptNod(oldForm(CMwCmdArrayRemove::ClassId, plain->m_Access, notNumber.Get())));
    CMwNodRef<CMwCmdArrayAdd> noElement(new CMwCmdArrayAdd);
    noElement->m_Access.AddPath({E::Member_Naturals});
    // An ArrayAdd saved in the current form without an element also fails the read.
    EXPECT_FALSE(LoadScriptNod(SaveScriptNod(noElement.Get())));
    EXPECT_NE(TakeLog().find("Script read error"), std::string::npos);
}

TEST(ScriptStatementArchive, MembersReflectTheExpressions)
{
    CMwNodRef<CMwCmdSleep> sleep(NewStatement(&CMwCmdSleep::m_Time, NewInt(3)));
    // Looking up a member by CMwCmdSleep's class id finds the Time member.
    const CMwMemberInfo* time = CMwMemberInfo::FromMemberId(CMwCmdSleep::ClassId);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(std::string(time->m_Name), "Time");
    // Its rights are read only.
    EXPECT_EQ(time->m_Flags & MwAccess_Rights, u32(MwAccess_Read));
    // Log and Wait also expose a member under their class id.
    for (u32 id : {CMwCmdLog::ClassId, CMwCmdWait::ClassId})
        EXPECT_NE(CMwMemberInfo::FromMemberId(id), nullptr);
}

} // namespace
