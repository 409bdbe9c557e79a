// The simple statements: Log, Sleep and Wait (durations, resuming at the next
// statement, inside procedures), Call, ArrayAdd and ArrayRemove.
#include "../foundation/MwSchedulerTestUtil.h"
#include "ScriptTestUtil.h"
#include "foundation/nod/MwNodReals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

CMwCmdExpString* NewText(const char* text)
{
    CMwCmdExpString* exp = new CMwCmdExpString;
    exp->m_String = text;
    return exp;
}

CMwCmdExpBool* NewCondition(u32 value)
{
    CMwCmdExpBool* exp = new CMwCmdExpBool;
    exp->m_Bool = value;
    return exp;
}

template <class T, class E>
T* NewStatement(CMwNodRef<E> T::*field, E* exp)
{
    T* statement = new T;
    statement->*field = exp;
    return statement;
}

class ScriptStatementTest : public CSchedulerFixture
{
protected:
    ScriptStatementTest() { TakeLog(); }

    CTestStatement* Mark(s32 mark)
    {
        return new CTestStatement([this, mark](CTestStatement&) { m_Seen.push_back(mark); });
    }
    void Start()
    {
        m_Main->SetParentBlock(nullptr);
        ASSERT_EQ(m_Main->RunOnNod(&m_Host), 1u);
    }
    bool WakeUpInstalled() const { return m_Main->GetWakeUpCmd() && m_Main->GetWakeUpCmd()->IsInstalled(); }

    CMwNodRef<CMwCmdBlockMain> m_Main{new CMwCmdBlockMain};
    CMwNodReals m_Host;
    std::vector<s32> m_Seen;
};

// ---------------------------------------------------------------------------
// Log

TEST_F(ScriptStatementTest, LogWritesTheTextItHoldsWithoutRunningIt)
{
    m_Main->AddCmd(NewStatement(&CMwCmdLog::m_Text, NewText("Hello, sailor  ")));
    // A computed text that would read "ABC" once run: the line shows what it holds.
    CMwCmdExpStringUpDownCase* upper = new CMwCmdExpStringUpDownCase;
    upper->m_Operand = NewText("abc");
    upper->m_UpperCase = 1;
    upper->m_String = "not run";
    m_Main->AddCmd(NewStatement(&CMwCmdLog::m_Text, static_cast<CMwCmdExpString*>(upper)));
    m_Main->AddCmd(NewStatement(&CMwCmdLog::m_Text, NewText("")));
    Start();
    EXPECT_EQ(TakeLog(), "Hello, sailor  \r\nnot run\r\n\r\n");
    EXPECT_EQ(upper->m_String.GetText(), std::string("not run"));
}

// ---------------------------------------------------------------------------
// Sleep

TEST_F(ScriptStatementTest, SleepTimeIsTheIntegerOrTheRealTruncated)
{
    struct SCase
    {
        bool m_Integer;
        f32 m_Value;
        u32 m_Ms;
    };
    const SCase cases[] = {
        {true, 250, 250},
        {true, 0, 0},
        {true, -1, 0xFFFFFFFFu}, // never wakes in practice
        {false, 1.9f, 1},
        {false, -0.5f, 0},
        {false, -3.7f, static_cast<u32>(-3)},
        {false, 40.0f, 40},
        {false, 1.0e30f, 0},
        {false, std::numeric_limits<f32>::quiet_NaN(), 0},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CMwCmdExpNum> time(c.m_Integer ? NewInt(static_cast<s32>(c.m_Value)) : NewReal(c.m_Value));
        EXPECT_EQ(CMwCmdSleep::Milliseconds(*time), c.m_Ms) << c.m_Value;
    }

    // Through a run: the main block records the time the statement gives.
    m_Main->AddCmd(NewStatement(&CMwCmdSleep::m_Time, NewReal(1.9f)));
    Start();
    ASSERT_EQ(m_Main->GetRunCount(), 1u);
    EXPECT_EQ(m_Main->GetRun(0).m_Duration, 1u);
}

TEST_F(ScriptStatementTest, SleepRunsItsTimeAndResumesAtTheNextStatement)
{
    // The time is an expression run by the statement: 2 * 5 ms.
    CMwCmdExpMult* time = new CMwCmdExpMult;
    time->m_Value1 = NewInt(2);
    time->m_Value2 = NewInt(5);
    m_Main->AddCmd(Mark(1));
    m_Main->AddCmd(NewStatement(&CMwCmdSleep::m_Time, static_cast<CMwCmdExpNum*>(time)));
    m_Main->AddCmd(Mark(2));
    Start();
    EXPECT_EQ(m_Seen, std::vector<s32>{1});
    EXPECT_EQ(m_Main->GetRun(0).m_Duration, 10u);
    Frame(9);
    EXPECT_EQ(m_Seen, std::vector<s32>{1});
    Frame(1);
    EXPECT_EQ(m_Seen, (std::vector<s32>{1, 2}));
    EXPECT_EQ(m_Main->GetRunCount(), 0u);
    EXPECT_EQ(m_Main->GetWakeUpCmd(), nullptr);
}

TEST_F(ScriptStatementTest, SleepInsideNestedBlocksResumesThere)
{
    CMwCmdBlock* inner = new CMwCmdBlock;
    inner->AddCmd(Mark(1));
    inner->AddCmd(NewStatement(&CMwCmdSleep::m_Time, NewInt(0)));
    inner->AddCmd(Mark(2));
    m_Main->AddCmd(inner);
    m_Main->AddCmd(Mark(3));
    Start();
    EXPECT_EQ(m_Seen, std::vector<s32>{1});
    Frame(0);
    EXPECT_EQ(m_Seen, (std::vector<s32>{1, 2, 3}));
    EXPECT_EQ(inner->GetFrameCount(), 1u);
}

// ---------------------------------------------------------------------------
// Wait

TEST_F(ScriptStatementTest, WaitOnATrueConditionGoesOn)
{
    m_Main->AddCmd(Mark(1));
    m_Main->AddCmd(NewStatement(&CMwCmdWait::m_Condition, NewCondition(1)));
    m_Main->AddCmd(Mark(2));
    Start();
    EXPECT_EQ(m_Seen, (std::vector<s32>{1, 2}));
    EXPECT_EQ(m_Main->GetRunCount(), 0u);
    EXPECT_EQ(m_Main->GetWakeUpCmd(), nullptr);
}

TEST_F(ScriptStatementTest, WaitOnAFalseConditionResumesAtTheNextStatementOnceTrue)
{
    // The condition is computed (Not of a literal), so the wait polls it.
    CMwCmdExpNot* notDone = new CMwCmdExpNot;
    CMwCmdExpBool* done = NewCondition(0);
    notDone->m_Operand = done;
    CMwCmdExpNot* condition = new CMwCmdExpNot;
    condition->m_Operand = notDone;
    m_Main->AddCmd(Mark(1));
    m_Main->AddCmd(NewStatement(&CMwCmdWait::m_Condition, static_cast<CMwCmdExpBool*>(condition)));
    m_Main->AddCmd(Mark(2));
    Start();
    EXPECT_EQ(m_Seen, std::vector<s32>{1});
    Frame(16);
    Frame(16);
    EXPECT_EQ(m_Seen, std::vector<s32>{1});
    EXPECT_TRUE(WakeUpInstalled());
    done->m_Bool = 1;
    Frame(16);
    EXPECT_EQ(m_Seen, (std::vector<s32>{1, 2}));
    EXPECT_EQ(m_Main->GetWakeUpCmd(), nullptr);
}

// ---------------------------------------------------------------------------
// Sleep and Wait inside procedures

TEST_F(ScriptStatementTest, SleepOrWaitInsideAProcedureActsAsAReturn)
{
    for (bool sleep : {true, false})
    {
        CMwNodRef<CMwCmdBlockMain> main(new CMwCmdBlockMain);
        CMwNodRef<CMwCmdBlockProcedure> procedure(new CMwCmdBlockProcedure);
        // The suspending statement sits in a block nested in the procedure.
        CMwCmdBlock* inner = new CMwCmdBlock;
        CMwCmdInst* suspend = sleep ? static_cast<CMwCmdInst*>(NewStatement(&CMwCmdSleep::m_Time, NewInt(5)))
                                    : NewStatement(&CMwCmdWait::m_Condition, NewCondition(0));
        inner->AddCmd(Mark(1));
        inner->AddCmd(suspend);
        inner->AddCmd(Mark(2));
        procedure->AddCmd(inner);
        procedure->AddCmd(Mark(3));
        main->SetParentBlock(nullptr);
        procedure->SetParentBlock(main.Get());
        for (int pass = 0; pass < 2; ++pass)
        {
            m_Seen.clear();
            procedure->Run();
            EXPECT_EQ(m_Seen, std::vector<s32>{1}) << sleep;
            EXPECT_EQ(main->GetRunCount(), 0u);
            EXPECT_EQ(main->GetWakeUpCmd(), nullptr);
            EXPECT_FALSE(inner->IsSleeping());
            EXPECT_EQ(inner->GetPc(), 0u);
            // One line for the statement, however often it is met.
            EXPECT_EQ(TakeLog(), pass == 0 ? std::string(ScriptSuspendInProcedureText) + "\r\n" : "");
        }
    }
}

TEST_F(ScriptStatementTest, WaitOnATrueConditionInsideAProcedureGoesOn)
{
    CMwNodRef<CMwCmdBlockProcedure> procedure(new CMwCmdBlockProcedure);
    procedure->AddCmd(Mark(1));
    procedure->AddCmd(NewStatement(&CMwCmdWait::m_Condition, NewCondition(1)));
    procedure->AddCmd(Mark(2));
    procedure->SetParentBlock(m_Main.Get());
    procedure->Run();
    EXPECT_EQ(m_Seen, (std::vector<s32>{1, 2}));
    EXPECT_EQ(TakeLog(), "");
}

// ---------------------------------------------------------------------------
// Archive forms

TEST(ScriptStatementArchive, LogSleepWaitRoundTripAndRequireTheirExpression)
{
    CMwNodRef<CMwCmdLog> log(NewStatement(&CMwCmdLog::m_Text, NewText("line")));
    CMwNodRef<CMwCmdSleep> sleep(NewStatement(&CMwCmdSleep::m_Time, NewReal(2.5f)));
    CMwNodRef<CMwCmdWait> wait(NewStatement(&CMwCmdWait::m_Condition, NewCondition(1)));
    for (bool text : {false, true})
    {
        CMwNodRef<CMwNod> logBack = LoadScriptNod(SaveScriptNod(log.Get(), true, text), true, text);
        ASSERT_TRUE(logBack && logBack->IsKindOf(CMwCmdLog::ClassId));
        EXPECT_EQ(std::string(static_cast<CMwCmdLog*>(logBack.Get())->m_Text->m_String.GetText()), "line");
        CMwNodRef<CMwNod> sleepBack = LoadScriptNod(SaveScriptNod(sleep.Get(), true, text), true, text);
        ASSERT_TRUE(sleepBack && sleepBack->IsKindOf(CMwCmdSleep::ClassId));
        EXPECT_EQ(static_cast<CMwCmdSleep*>(sleepBack.Get())->m_Time->GetRealBits(), 2.5f);
        CMwNodRef<CMwNod> waitBack = LoadScriptNod(SaveScriptNod(wait.Get(), true, text), true, text);
        ASSERT_TRUE(waitBack && waitBack->IsKindOf(CMwCmdWait::ClassId));
        EXPECT_EQ(static_cast<CMwCmdWait*>(waitBack.Get())->m_Condition->m_Bool, 1u);
    }
    // Missing or of another class: the read fails with its line.
    TakeLog();
    CMwNodRef<CMwCmdLog> noText(new CMwCmdLog);
    EXPECT_FALSE(LoadScriptNod(SaveScriptNod(noText.Get())));
    CMwNodRef<CMwCmdSleep> noTime(new CMwCmdSleep);
    EXPECT_FALSE(LoadScriptNod(SaveScriptNod(noTime.Get())));
    CMwNodRef<CMwCmdWait> noCondition(new CMwCmdWait);
    EXPECT_FALSE(LoadScriptNod(SaveScriptNod(noCondition.Get())));
    EXPECT_NE(TakeLog().find("Script read error"), std::string::npos);
}

TEST(ScriptStatementArchive, MembersReflectTheExpressions)
{
    CMwNodRef<CMwCmdSleep> sleep(NewStatement(&CMwCmdSleep::m_Time, NewInt(3)));
    const CMwMemberInfo* time = CMwMemberInfo::FromMemberId(CMwCmdSleep::ClassId);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(std::string(time->m_Name), "Time");
    EXPECT_EQ(time->m_Flags & MwAccess_Rights, u32(MwAccess_Read));
    for (u32 id : {CMwCmdLog::ClassId, CMwCmdWait::ClassId})
        EXPECT_NE(CMwMemberInfo::FromMemberId(id), nullptr);
}

} // namespace
