// Procedures, functions and calls: in-out passing, the argument count and
// type rules, the per-procedure and overall nesting limits, Return inside
// loops, function results, Sleep inside a body, native procedure members of
// example nodes, and the archive forms.
#include "../foundation/MwSchedulerTestUtil.h"
#include "ScriptExampleTestNod.h"
#include "ScriptTestUtil.h"
#include "foundation/nod/MwExample.h"
#include "foundation/param/MwMemberPath.h"
#include "script/MwCmdProc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Procedure members CMwExample lacks: one without the call right, one
// taking a node of class CMwExample.
class CScriptProcTestNod : public CMwNod
{
    // The class id given here also starts the member ids in the enum below.
    MW_DECLARE_CLASS(CScriptProcTestNod, 0x010FB000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        // The member ids are the class id and the next id up.
        Member_Locked = ClassId,
        Member_TakeExample,
    };
    // Counts its calls. The script test expects this count to stay 0, because the member lacks the
    // call right.
    void Locked(CMwMemberPath*) { ++m_Calls; }
    // Reads argument 0 as a node through the member path. The cache index starts at -1 on every
    // call.
    void TakeExample(CMwMemberPath* path)
    {
        s32 cache = -1;
        CMwNod* const* nod = static_cast<CMwNod* const*>(path->GetProcArg(0, MwPathKind_ArgNod, cache));
        // A missing argument slot stores null. Otherwise the node passed, possibly null, is
        // stored.
        m_Taken = nod ? *nod : nullptr;
        ++m_Calls;
    }

    u32 m_Calls = 0;
    CMwNod* m_Taken = nullptr;
};

namespace
{
// The one parameter of TakeExample: it must be a CMwExample node, named "Example", passed in only.
const u32 s_TakeExampleTypes[] = {CMwExample::ClassId};
const char* const s_TakeExampleNames[] = {"Example"};
const u8 s_TakeExampleDirections[] = {MwArg_In};
} // namespace

struct CScriptProcTestNod::SMwMembers
{
    using C = CScriptProcTestNod;
    // Declared with read access only, so a script call of Locked is refused.
    static inline CMwMemberInfoProc Locked = MwMemberProcNoArg(Member_Locked, "Locked", MW_PROC(C, Locked),
                                                               "Locked", MwAccess_Read, MwToolFlags_Default);
    // Write access plus the one-parameter tables above, so TakeExample can be called with a node
    // argument.
    static inline CMwMemberInfoProc TakeExample = MwMemberProc(
        Member_TakeExample, "TakeExample", MW_PROC(C, TakeExample), "TakeExample", MwAccess_Write,
        MwToolFlags_Default, s_TakeExampleTypes, s_TakeExampleNames, s_TakeExampleDirections);
    // Members are listed in this order, matching the enum ids.
    static inline CMwMemberInfo* const Table[] = {&Locked, &TakeExample};
};
// Registers the class as derived from CMwNod, so it can be made by class id.
MW_REGISTER_CLASS(CScriptProcTestNod, CMwNod)
MW_REGISTER_MEMBERS(CScriptProcTestNod, CScriptProcTestNod::SMwMembers::Table)

namespace
{

// Runs its expression (bound as its child), then a function.
class CEvalStatement : public CMwCmdInst
{
public:
    // The statement holds the expression counted through m_Exp.
    CEvalStatement(CMwCmdExp* exp, std::function<void(CMwCmdExp&)> then) : m_Exp(exp), m_Then(std::move(then))
    {
    }
    void Run() override
    {
        // The expression runs first. Then the callback gets the expression so it can read the
        // value just computed.
        m_Exp->Run();
        m_Then(*m_Exp);
    }
    // The block is passed down, so identifiers inside the expression resolve against this
    // statement's block.
    void SetParentBlock(CMwCmdBlock* block) override
    {
        CMwCmdInst::SetParentBlock(block);
        m_Exp->SetParentBlock(block);
    }
    // The host node goes only to the expression, which is the part that can use it.
    void SetThisNod(CMwNod* nod) override { m_Exp->SetThisNod(nod); }

    CMwNodRef<CMwCmdExp> m_Exp;
    std::function<void(CMwCmdExp&)> m_Then;
};

// Sleeps as the sleep statement does inside a procedure: stops instead.
class CProcedureSleep : public CMwCmdInst
{
public:
    // StopSuspensionInProcedure returning true means an enclosing procedure was stopped instead of
    // suspending. Otherwise the parent block sleeps, as it does in the main block.
    void Run() override
    {
        if (!CMwCmdBlockProcedure::StopSuspensionInProcedure(GetParentBlock()))
            GetParentBlock()->Sleep(10);
    }
    // When woken, the statement moves the block's pc past itself and reports that it is done.
    bool Resume(u32) override
    {
        GetParentBlock()->SetPc(GetParentBlock()->GetPc() + 1);
        return true;
    }
};

// Each search restarts one character after the last match, so overlapping matches count: "aa"
// occurs twice in "aaa".
u32 Count(const std::string& text, const char* line)
{
    u32 n = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++n;
    return n;
}

// The byte offset of a run of words in the bytes, or -1.
std::ptrdiff_t FindWords(const std::vector<u8>& bytes, std::initializer_list<u32> words)
{
    // Each word's bytes are laid out low byte first, so 0x01020304 becomes 04 03 02 01.
    std::vector<u8> pattern;
    for (u32 w : words)
        for (int i = 0; i < 4; ++i)
            pattern.push_back(static_cast<u8>(w >> (8 * i)));
    const auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    // -1 when the run is absent. The tests check for >= 0.
    return at == bytes.end() ? -1 : at - bytes.begin();
}

// Writes words, strings and node references in the archive's binary form.
std::vector<u8> Bytes(const std::function<void(CScriptTestArchive&)>& write)
{
    // The callback writes into a fresh archive, and its bytes are returned.
    CScriptTestArchive ar;
    write(ar);
    return ar.Bytes();
}

class ScriptProcedureTest : public CSchedulerFixture
{
protected:
    // Every test starts with the example counter set to -1000 and the log emptied, so the log
    // checks see only their own test's output.
    ScriptProcedureTest()
    {
        CMwExample::SetCounter(-1000);
        TakeLog();
    }
    // The log is drained at the end, so nothing leaks into the next test.
    ~ScriptProcedureTest() override { TakeLog(); }

    struct SParam
    {
        const char* m_Name;
        u32 m_Type;
    };

    // For each parameter, the procedure declares a non-static variable (the last argument 0, where
    // MainVar passes 1) and adds an assignment naming it as a parameter. The body statements come
    // next, and then the procedure is registered with the main block.
    template <class TProcedure = CMwCmdBlockProcedure>
    TProcedure* Procedure(std::initializer_list<SParam> params, std::initializer_list<CMwCmdScript*> body)
    {
        TProcedure* procedure = new TProcedure;
        for (const SParam& param : params)
        {
            procedure->DeclareVariable(CFastString(param.m_Name), param.m_Type, 0);
            // The assignment class follows the parameter type. It decides how the argument's value
            // is taken in.
            CMwCmdAffectIdent* statement = NewParameter(param.m_Type);
            statement->m_Target.m_Name.Set(param.m_Name);
            procedure->AddParameter(statement);
        }
        for (CMwCmdScript* statement : body)
            procedure->AddCmd(statement);
        m_Main->AddProcedure(procedure);
        return procedure;
    }
    static CMwCmdAffectIdent* NewParameter(u32 type)
    {
        // Integer and Real share the Num assignment. Any type not listed falls back to Bool.
        switch (type)
        {
        case BlockVariable_Integer:
        case BlockVariable_Real:
            return new CMwCmdAffectIdentNum;
        case BlockVariable_String:
            return new CMwCmdAffectIdentString;
        case BlockVariable_Vec2:
            return new CMwCmdAffectIdentVec2;
        default:
            return new CMwCmdAffectIdentBool;
        }
    }
    // A null procedure is allowed. The member-call tests add a member path instead.
    static CMwCmdProc* ProcOf(CMwCmdBlockProcedure* procedure, std::initializer_list<CMwCmdExp*> args = {})
    {
        CMwCmdProc* call = new CMwCmdProc;
        call->SetProcedure(procedure);
        for (CMwCmdExp* arg : args)
            call->AddArg(arg);
        return call;
    }
    static CMwCmdExpNumIdent* NumOf(const char* name)
    {
        CMwCmdExpNumIdent* ident = new CMwCmdExpNumIdent;
        ident->m_Access.m_Name.Set(name);
        return ident;
    }
    static CMwCmdExpStringIdent* StringOf(const char* name)
    {
        CMwCmdExpStringIdent* ident = new CMwCmdExpStringIdent;
        ident->m_Access.m_Name.Set(name);
        return ident;
    }
    static CMwCmdReturn* ReturnOf(CMwCmdExp* value = nullptr)
    {
        CMwCmdReturn* statement = new CMwCmdReturn;
        statement->m_Value = value;
        return statement;
    }
    // The lookup goes through the statement's parent block. Inside a procedure, that reaches the
    // procedure's own variable.
    static CBlockVariable* Var(CMwCmdScript& statement, const char* name)
    {
        return statement.GetParentBlock()->LookupVariable(CFastString(name));
    }
    // A statement changing a variable of its block as it sees it.
    static CTestStatement* Change(const char* name, std::function<void(CBlockVariable&)> change)
    {
        // name is captured as a pointer, so it must outlive the statement. The tests pass string
        // literals.
        return new CTestStatement([name, change](CTestStatement& s) { change(*Var(s, name)); });
    }
    CTestStatement* Record(s32 value)
    {
        // The value is recorded into m_Seen, which RunMain returns.
        return new CTestStatement([this, value](CTestStatement&) { m_Seen.push_back(value); });
    }
    // A static main variable (its value lasts across runs).
    void MainVar(const char* name, u32 type) { m_Main->DeclareVariable(CFastString(name), type, 1); }
    // The text goes in through SetValueFrom as a CFastString.
    void SetText(const char* name, const char* text)
    {
        const CFastString value(text);
        Live(name)->SetValueFrom(&value);
    }
    CBlockVariable* Live(const char* name) { return m_Main->LookupVariable(CFastString(name)); }
    // Binding from the top sets each statement's parent block. The tests call it after adding
    // statements and before using Live or running.
    void Bind() { m_Main->SetParentBlock(nullptr); }
    // m_Seen is cleared first, so the returned list holds only this run's records. The main block
    // runs on the host node.
    std::vector<s32> RunMain()
    {
        m_Seen.clear();
        m_Main->RunOnNod(m_Host.Get());
        return m_Seen;
    }

    CMwNodRef<CMwCmdBlockMain> m_Main{new CMwCmdBlockMain};
    CMwNodRef<CScriptExampleTestNod> m_Host{new CScriptExampleTestNod};
    std::vector<s32> m_Seen;
};

// ---------------------------------------------------------------------------
// Passing

TEST_F(ScriptProcedureTest, ParametersArePassedInAndOut)
{
    // Static, so a and s keep their values from one RunMain to the next.
    MainVar("a", BlockVariable_Integer);
    MainVar("s", BlockVariable_String);
    CMwCmdBlockProcedure* bump =
        Procedure({{"p", BlockVariable_Integer}, {"t", BlockVariable_String}},
                  {Change("p", [](CBlockVariable& v) { v.SetWord(v.GetWord() + 1); }),
                   Change("t", [](CBlockVariable& v) { v.GetString()->Append("!"); })});
    CMwCmdExpNum* literal = NewInt(7);
    CMwCmdExpString* text = new CMwCmdExpString;
    text->m_String.Set("lit");
    // The first call passes variables, and the second passes literals to the same procedure.
    m_Main->AddCmd(ProcOf(bump, {NumOf("a"), StringOf("s")}));
    m_Main->AddCmd(ProcOf(bump, {literal, text}));
    Bind();
    Live("a")->SetWord(5);
    SetText("s", "x");

    RunMain();
    // After one run, a is 5 + 1 and s is "x" with "!" appended. Both were written back.
    EXPECT_EQ(Live("a")->GetInteger(), 6);
    EXPECT_STREQ(Live("s")->GetString()->GetText(), "x!");
    // A literal takes the value and stores nothing.
    EXPECT_EQ(literal->GetInteger(), 8);
    EXPECT_STREQ(text->m_String.GetText(), "lit!");
    RunMain();
    // On the second run, a goes from 6 to 7 and the literal from 8 to 9, each starting from what
    // the first run left.
    EXPECT_EQ(Live("a")->GetInteger(), 7);
    EXPECT_EQ(literal->GetInteger(), 9);
    // Each call had its own frame, given back.
    EXPECT_EQ(bump->GetFrameCount(), 1u);
    // Matching arguments log nothing.
    EXPECT_EQ(TakeLog(), "");
}

// Only the first argument fills p. b and the extra one still run, but are neither passed in nor
// written back.
TEST_F(ScriptProcedureTest, ExtraArgumentsRunButAreNeitherPassedNorWrittenBack)
{
    MainVar("a", BlockVariable_Integer);
    MainVar("b", BlockVariable_Integer);
    CMwCmdBlockProcedure* bump = Procedure(
        {{"p", BlockVariable_Integer}}, {Change("p", [](CBlockVariable& v) { v.SetWord(v.GetWord() + 1); })});
    CCountedNum* extra = new CCountedNum(40);
    m_Main->AddCmd(ProcOf(bump, {NumOf("a"), NumOf("b"), extra}));
    Bind();
    Live("a")->SetWord(1);
    Live("b")->SetWord(10);

    // Two runs: a goes 1, 2, 3, b stays 10, and extra runs twice and keeps 40. The warning is
    // logged once over both runs.
    RunMain();
    RunMain();
    EXPECT_EQ(Live("a")->GetInteger(), 3);
    EXPECT_EQ(Live("b")->GetInteger(), 10);
    EXPECT_EQ(extra->m_Runs, 2u);
    EXPECT_EQ(extra->GetInteger(), 40);
    EXPECT_EQ(Count(TakeLog(), ScriptTooManyArgumentsWarning), 1u);
}

TEST_F(ScriptProcedureTest, ArgumentOfAnotherTypeThanItsParameterIsNotPassed)
{
    MainVar("s", BlockVariable_String);
    std::vector<s32> seen;
    CMwCmdBlockProcedure* proc = Procedure(
        {{"p", BlockVariable_Integer}},
        {new CTestStatement([&seen](CTestStatement& s) { seen.push_back(Var(s, "p")->GetInteger()); }),
         Change("p", [](CBlockVariable& v) { v.SetWord(99); })});
    m_Main->AddCmd(ProcOf(proc, {StringOf("s")}));
    Bind();
    SetText("s", "text");

    RunMain();
    RunMain();
    // p reads 0 on both runs. The string was not passed, and the 99 from the first run did not
    // carry over to the second.
    EXPECT_EQ(seen, (std::vector<s32>{0, 0}));
    // The String argument is not written back either.
    EXPECT_STREQ(Live("s")->GetString()->GetText(), "text");
    EXPECT_EQ(Count(TakeLog(), ScriptArgumentTypeWarning), 1u);
}

// An Integer parameter handed back to a Real argument, and the other way.
TEST_F(ScriptProcedureTest, NumbersGoBackInTheArgumentsOwnForm)
{
    // 2.7 enters p as 2, p becomes 3, and the value returns to the Real r as 3.0.
    MainVar("r", BlockVariable_Real);
    CMwCmdBlockProcedure* proc = Procedure(
        {{"p", BlockVariable_Integer}}, {Change("p", [](CBlockVariable& v) { v.SetWord(v.GetWord() + 1); })});
    m_Main->AddCmd(ProcOf(proc, {NumOf("r")}));
    Bind();
    Live("r")->SetWord(std::bit_cast<u32>(2.7f));

    RunMain();
    EXPECT_EQ(Live("r")->GetReal(), 3.0f);
}

// ---------------------------------------------------------------------------
// Nesting

TEST_F(ScriptProcedureTest, RecursionRunsAThousandDeepThenWarns)
{
    // Each call counts itself, raises the depth, calls itself again and lowers the depth when the
    // inner call returns.
    u32 depth = 0, deepest = 0, calls = 0;
    CMwCmdBlockProcedure* recurse = Procedure({}, {});
    recurse->AddCmd(new CTestStatement(
        [&](CTestStatement&)
        {
            ++calls;
            deepest = std::max(deepest, ++depth);
        }));
    // The self-call sits between the two counters, so deepest records how far the chain went.
    recurse->AddCmd(ProcOf(recurse));
    recurse->AddCmd(new CTestStatement([&](CTestStatement&) { --depth; }));
    m_Main->AddCmd(ProcOf(recurse));
    m_Main->AddCmd(Record(1));
    Bind();

    for (int pass = 0; pass < 2; ++pass)
    {
        calls = deepest = 0;
        // The call past the limit is refused with one warning, and main goes on to Record(1).
        EXPECT_EQ(RunMain(), (std::vector<s32>{1}));
        // The depth and the number of calls both reach exactly the per-procedure frame limit.
        EXPECT_EQ(deepest, ScriptMaxProcedureFrames);
        EXPECT_EQ(calls, ScriptMaxProcedureFrames);
        EXPECT_EQ(depth, 0u);
        EXPECT_EQ(TakeLog(), std::string(ScriptRecursionWarning) + "\r\n");
        // Every extra frame is handed back, leaving one, and the global nesting counter is back to
        // 0.
        EXPECT_EQ(recurse->GetFrameCount(), 1u);
        EXPECT_EQ(CMwCmdBlockProcedure::GetNestedCallCount(), 0u);
    }
}

// Four procedures calling each other in a ring would nest 4 x 1000 calls:
// the overall limit stops the ring first.
TEST_F(ScriptProcedureTest, MutualRecursionStopsAtTheOverallLimit)
{
    // Four procedures times the per-procedure limit is more than the overall limit, so the ring
    // must hit the overall limit first.
    static_assert(ScriptMaxNestedCalls >= 1000 && ScriptMaxNestedCalls < 4 * ScriptMaxProcedureFrames);
    u32 depth = 0, deepest = 0;
    std::vector<CMwCmdBlockProcedure*> ring;
    for (int i = 0; i < 4; ++i)
    {
        ring.push_back(Procedure({}, {}));
        ring.back()->AddCmd(
            new CTestStatement([&](CTestStatement&) { deepest = std::max(deepest, ++depth); }));
    }
    for (int i = 0; i < 4; ++i)
    {
        // Procedure i calls procedure (i + 1) % 4, so 0, 1, 2, 3 and back to 0.
        ring[i]->AddCmd(ProcOf(ring[(i + 1) % 4]));
        ring[i]->AddCmd(new CTestStatement([&](CTestStatement&) { --depth; }));
    }
    m_Main->AddCmd(ProcOf(ring[0]));
    m_Main->AddCmd(Record(1));
    Bind();

    EXPECT_EQ(RunMain(), (std::vector<s32>{1}));
    // The deepest nesting equals the overall limit, not any one procedure's limit.
    EXPECT_EQ(deepest, ScriptMaxNestedCalls);
    EXPECT_EQ(TakeLog(), std::string(ScriptRecursionWarning) + "\r\n");
    for (CMwCmdBlockProcedure* procedure : ring)
        EXPECT_EQ(procedure->GetFrameCount(), 1u);
    EXPECT_EQ(CMwCmdBlockProcedure::GetNestedCallCount(), 0u);
}

// A body that nests its call deep in blocks takes far more stack per call:
// the stack budget refuses the call before the stack runs out.
TEST_F(ScriptProcedureTest, CallsNestedDeepInTheirBodyStopAtTheStackBudget)
{
    u32 depth = 0, deepest = 0;
    CMwCmdBlockProcedure* recurse = Procedure({}, {});
    CMwCmdBlock* inner = new CMwCmdBlock;
    inner->AddCmd(new CTestStatement([&](CTestStatement&) { deepest = std::max(deepest, ++depth); }));
    inner->AddCmd(ProcOf(recurse));
    inner->AddCmd(new CTestStatement([&](CTestStatement&) { --depth; }));
    // The procedure's call ends up inside 251 nested blocks, so each recursion level takes far
    // more native stack.
    for (int level = 0; level < 250; ++level)
    {
        CMwCmdBlock* outer = new CMwCmdBlock;
        outer->AddCmd(inner);
        inner = outer;
    }
    recurse->AddCmd(inner);
    m_Main->AddCmd(ProcOf(recurse));
    m_Main->AddCmd(Record(1));
    Bind();

    EXPECT_EQ(RunMain(), (std::vector<s32>{1}));
    // The chain went past 10 calls but stopped short of the per-procedure limit, so the stack
    // budget ended it before either count limit.
    EXPECT_GT(deepest, 10u);
    EXPECT_LT(deepest, ScriptMaxProcedureFrames);
    EXPECT_EQ(TakeLog(), std::string(ScriptRecursionWarning) + "\r\n");
    EXPECT_EQ(CMwCmdBlockProcedure::GetNestedCallCount(), 0u);
}

// The heaviest common form: two functions calling each other from an
// assignment inside an If of their bodies (v = other(v)), to the overall
// limit. The stack the deepest nesting takes is measured: it must fit well
// inside the main thread's stack (the figure behind ScriptMaxNestedCalls).
TEST_F(ScriptProcedureTest, NestedCallStackFitsTheMainThread)
{
    std::vector<uptr> frames;
    // Two Vec2 functions, each with one Vec2 parameter v.
    CMwCmdBlockFunction* pair[2] = {Procedure<CMwCmdBlockFunction>({{"v", BlockVariable_Vec2}}, {}),
                                    Procedure<CMwCmdBlockFunction>({{"v", BlockVariable_Vec2}}, {})};
    for (int i = 0; i < 2; ++i)
    {
        CMwCmdExpVec2Function* call = new CMwCmdExpVec2Function;
        // Each function's call targets the other function, so pair 0 calls pair 1 and pair 1 calls
        // pair 0.
        call->m_Call.SetFunction(call, pair[1 - i]);
        CMwCmdExpVec2Ident* arg = new CMwCmdExpVec2Ident;
        arg->m_Access.m_Name.Set("v");
        call->m_Call.m_Args.Add(CMwNodRef<CMwCmdExp>(arg));
        CMwCmdAffectIdentVec2* assign = new CMwCmdAffectIdentVec2;
        assign->m_Target.m_Name.Set("v");
        assign->m_Source = call;
        CMwCmdBlock* inner = new CMwCmdBlock;
        // The native frame address is taken on each entry, before the assignment recurses.
        inner->AddCmd(new CTestStatement(
            [&](CTestStatement&) { frames.push_back(reinterpret_cast<uptr>(__builtin_frame_address(0))); }));
        inner->AddCmd(assign);
        // The If's condition is a constant true, so it adds one more block level to each call.
        CMwCmdIf* branch = new CMwCmdIf;
        CMwCmdExpBool* yes = new CMwCmdExpBool;
        yes->m_Bool = 1;
        branch->m_Condition = yes;
        branch->m_IfBlock = inner;
        pair[i]->AddCmd(branch);
        CMwCmdExpVec2Ident* result = new CMwCmdExpVec2Ident;
        result->m_Access.m_Name.Set("v");
        pair[i]->AddCmd(ReturnOf(result));
    }
    // The outer call starts the chain with a default Vec2 argument.
    CMwCmdExpVec2Function* outer = new CMwCmdExpVec2Function;
    outer->m_Call.SetFunction(outer, pair[0]);
    outer->m_Call.m_Args.Add(CMwNodRef<CMwCmdExp>(new CMwCmdExpVec2));
    // The empty callback ignores the result. Only the frames matter here.
    m_Main->AddCmd(new CEvalStatement(outer, [](CMwCmdExp&) {}));
    Bind();

    RunMain();
    // One address per nested call: exactly ScriptMaxNestedCalls entries.
    ASSERT_EQ(frames.size(), ScriptMaxNestedCalls);
    // The first frame address minus the deepest one. This is the span the nesting used, given a
    // stack that grows down.
    const uptr used = frames.front() - frames.back();
    // The per-call figure averages the span over the gaps between frames, one fewer than the
    // frames recorded.
    std::printf("[ measured ] %zu bytes of stack per nested script call, %zu for %u calls\n",
                static_cast<std::size_t>(used / (frames.size() - 1)), static_cast<std::size_t>(used),
                ScriptMaxNestedCalls);
    EXPECT_LT(used, ScriptMaxCallStackBytes) << "the count limit stops common forms, inside the stack budget";
    // 8u << 20 is 8 MiB.
    EXPECT_LT(used, 8u << 20) << "the deepest nesting must fit the main thread";
    EXPECT_EQ(Count(TakeLog(), ScriptRecursionWarning), 1u);
}

// ---------------------------------------------------------------------------
// Return

TEST_F(ScriptProcedureTest, ReturnInsideALoopEndsTheLoopAndTheProcedure)
{
    // The loop body records 1, returns, then would record 2.
    CMwCmdBlock* body = new CMwCmdBlock;
    body->AddCmd(Record(1));
    body->AddCmd(ReturnOf());
    body->AddCmd(Record(2));
    CMwCmdWhile* loop = new CMwCmdWhile;
    CMwCmdExpBool* yes = new CMwCmdExpBool;
    yes->m_Bool = 1;
    loop->m_Condition = yes;
    loop->SetBlock(body);
    // The expected order is 0, 1, 4, 0, 1. Return ends both the loop and the procedure, so 2 and 3
    // are never recorded, and the second call starts afresh.
    CMwCmdBlockProcedure* proc = Procedure({}, {Record(0), loop, Record(3)});
    m_Main->AddCmd(ProcOf(proc));
    m_Main->AddCmd(Record(4));
    m_Main->AddCmd(ProcOf(proc));
    Bind();

    EXPECT_EQ(RunMain(), (std::vector<s32>{0, 1, 4, 0, 1}));
    EXPECT_EQ(proc->GetFrameCount(), 1u);
    EXPECT_EQ(body->GetFrameCount(), 1u);
    // The Stopped flag is cleared after the Return, so the second call runs.
    EXPECT_EQ(proc->GetFlags() & CMwCmdBlock::Flag_Stopped, 0u);
}

// ---------------------------------------------------------------------------
// Functions

class ScriptFunctionTest : public ScriptProcedureTest
{
protected:
    // A String function appending "!" to its parameter and returning it.
    CMwCmdBlockFunction* Shout()
    {
        // t is passed in and out, so the "!" also reaches a variable argument.
        return Procedure<CMwCmdBlockFunction>(
            {{"t", BlockVariable_String}},
            {Change("t", [](CBlockVariable& v) { v.GetString()->Append("!"); }), ReturnOf(StringOf("t"))});
    }
    static CMwCmdExpStringFunction* CallOf(CMwCmdBlockFunction* function,
                                           std::initializer_list<CMwCmdExp*> args)
    {
        CMwCmdExpStringFunction* call = new CMwCmdExpStringFunction;
        // The call is given as the owner of its function link.
        call->m_Call.SetFunction(call, function);
        for (CMwCmdExp* arg : args)
            call->m_Call.m_Args.Add(CMwNodRef<CMwCmdExp>(arg));
        return call;
    }
    CEvalStatement* Note(CMwCmdExpStringFunction* call)
    {
        // The text is recorded after the call runs, so m_Texts shows each run's result in order.
        return new CEvalStatement(
            call,
            [this](CMwCmdExp& e) { m_Texts.push_back(static_cast<CMwCmdExpString&>(e).m_String.GetText()); });
    }
    static CMwCmdExpString* Text(const char* text)
    {
        CMwCmdExpString* exp = new CMwCmdExpString;
        exp->m_String.Set(text);
        return exp;
    }

    std::vector<std::string> m_Texts;
};

TEST_F(ScriptFunctionTest, AFunctionCalledTwiceGivesTheSecondResult)
{
    MainVar("s", BlockVariable_String);
    CMwCmdBlockFunction* shout = Shout();
    CMwCmdExpStringFunction* call = CallOf(shout, {StringOf("s")});
    m_Main->AddCmd(Note(call));
    m_Main->AddCmd(Note(call));
    Bind();
    SetText("s", "hey");

    RunMain();
    // The first call turns s into "hey!" through the in-out parameter. The second call appends to
    // that, giving "hey!!".
    EXPECT_EQ(m_Texts, (std::vector<std::string>{"hey!", "hey!!"}));
    EXPECT_STREQ(Live("s")->GetString()->GetText(), "hey!!");
}

// No function, a body ending without Return, a Return without expression or
// with one of another kind: the call keeps its value.
TEST_F(ScriptFunctionTest, ACallWithoutAResultOfItsKindKeepsItsValue)
{
    // maybe returns "yes" only while flag is set.
    MainVar("flag", BlockVariable_Bool);
    CMwCmdBlockFunction* maybe = Procedure<CMwCmdBlockFunction>({}, {});
    CMwCmdIf* branch = new CMwCmdIf;
    CMwCmdExpBoolIdent* flag = new CMwCmdExpBoolIdent;
    flag->m_Access.m_Name.Set("flag");
    branch->m_Condition = flag;
    CMwCmdBlock* yes = new CMwCmdBlock;
    yes->AddCmd(ReturnOf(Text("yes")));
    branch->m_IfBlock = yes;
    maybe->AddCmd(branch);
    // number returns an Integer, which is another kind than the String call.
    CMwCmdBlockFunction* number = Procedure<CMwCmdBlockFunction>({}, {ReturnOf(NewInt(3))});
    CMwCmdBlockFunction* nothing = Procedure<CMwCmdBlockFunction>({}, {ReturnOf()});

    CMwCmdExpStringFunction* maybeCall = CallOf(maybe, {});
    // Each call is preset with its own text, which it must keep when no String result comes.
    maybeCall->m_String.Set("before");
    CMwCmdExpStringFunction* numberCall = CallOf(number, {});
    numberCall->m_String.Set("kept");
    CMwCmdExpStringFunction* nothingCall = CallOf(nothing, {});
    nothingCall->m_String.Set("kept too");
    CMwCmdExpStringFunction* noFunction = CallOf(nullptr, {});
    noFunction->m_String.Set("alone");
    for (CMwCmdExpStringFunction* call : {maybeCall, numberCall, nothingCall, noFunction})
        m_Main->AddCmd(Note(call));
    Bind();

    RunMain();
    EXPECT_EQ(m_Texts, (std::vector<std::string>{"before", "kept", "kept too", "alone"}));
    m_Texts.clear();
    // With the flag set, maybe's Return gives "yes".
    Live("flag")->SetWord(1);
    RunMain();
    EXPECT_EQ(m_Texts[0], "yes");
    // The flag down again: this call's body gives no result, the value stays.
    m_Texts.clear();
    Live("flag")->SetWord(0);
    RunMain();
    // With the flag down, the call keeps the "yes" from the previous run.
    EXPECT_EQ(m_Texts[0], "yes");
    // A body that ends without Return leaves no result on the function.
    EXPECT_EQ(maybe->GetResult(), nullptr);
}

// A function the script lets go of is forgotten by its calls.
TEST_F(ScriptFunctionTest, AFunctionThatGoesIsForgotten)
{
    // This reference is the only holder of the function. The call does not keep the function
    // alive.
    CMwNodRef<CMwCmdBlockFunction> function(new CMwCmdBlockFunction);
    CMwNodRef<CMwCmdExpStringFunction> call(CallOf(function.Get(), {}));
    EXPECT_EQ(call->m_Call.GetFunction(), function.Get());
    function.Reset();
    EXPECT_EQ(call->m_Call.GetFunction(), nullptr);
    // Run with the function gone.
    call->Run();
}

// ---------------------------------------------------------------------------
// Sleep and Wait inside a body

TEST_F(ScriptFunctionTest, SleepInsideABodyActsAsAReturn)
{
    CMwCmdBlock* loopBody = new CMwCmdBlock;
    loopBody->AddCmd(Record(1));
    loopBody->AddCmd(new CProcedureSleep);
    loopBody->AddCmd(Record(2));
    CMwCmdWhile* loop = new CMwCmdWhile;
    CMwCmdExpBool* yes = new CMwCmdExpBool;
    yes->m_Bool = 1;
    loop->m_Condition = yes;
    loop->SetBlock(loopBody);
    CMwCmdBlockProcedure* proc = Procedure({}, {loop, Record(3)});
    CMwCmdBlockFunction* function =
        Procedure<CMwCmdBlockFunction>({}, {new CProcedureSleep, ReturnOf(Text("never"))});
    CMwCmdExpStringFunction* call = CallOf(function, {});
    call->m_String.Set("kept");
    m_Main->AddCmd(ProcOf(proc));
    m_Main->AddCmd(ProcOf(proc));
    m_Main->AddCmd(Note(call));
    m_Main->AddCmd(Record(4));
    Bind();

    // Each procedure call records 1, then the sleep stops the procedure, so 2 and 3 never appear.
    // The function stops before its Return, so its call keeps "kept", and main goes on to 4.
    EXPECT_EQ(RunMain(), (std::vector<s32>{1, 1, 4}));
    EXPECT_EQ(m_Texts, (std::vector<std::string>{"kept"}));
    // The main block was never suspended: no run is pending and no statement waits to wake.
    EXPECT_EQ(m_Main->GetRunCount(), 0u);
    EXPECT_EQ(m_Main->GetWakeUpCmd(), nullptr);
    EXPECT_EQ(proc->GetFrameCount(), 1u);
    EXPECT_EQ(loopBody->GetFrameCount(), 1u);
    const std::string log = TakeLog();
    EXPECT_EQ(Count(log, ScriptSleepInProcedureWarning), 2u); // once for each procedure

    // In the main block the statement suspends as usual.
    m_Main->AddCmd(new CProcedureSleep);
    // Bound again, so the new statement gets its parent block.
    Bind();
    RunMain();
    // In the main block the sleep does suspend, so one run is pending.
    EXPECT_EQ(m_Main->GetRunCount(), 1u);
}

// ---------------------------------------------------------------------------
// Procedure members of nodes

class ScriptProcMemberTest : public ScriptProcedureTest
{
protected:
    CMwCmdProc* MemberCall(u32 memberId, std::initializer_list<CMwCmdExp*> args)
    {
        // There is no procedure. The member id added as a path is called on the host node.
        CMwCmdProc* call = ProcOf(nullptr, args);
        call->m_Access.AddPath({memberId});
        return call;
    }
};

TEST_F(ScriptProcMemberTest, InOnlyArgumentsAreNeverWrittenBack)
{
    MainVar("in", BlockVariable_Integer);
    MainVar("out", BlockVariable_Integer);
    m_Main->AddCmd(MemberCall(CScriptExampleTestNod::Member_InProc, {NumOf("in"), NumOf("out")}));
    Bind();
    Live("in")->SetWord(21);
    Live("out")->SetWord(5);

    RunMain();
    // The host gets 21 and out becomes 42, while in keeps 21.
    EXPECT_EQ(m_Host->m_Int, 21);
    EXPECT_EQ(Live("in")->GetInteger(), 21);
    EXPECT_EQ(Live("out")->GetInteger(), 42);
    EXPECT_EQ(TakeLog(), "");
}

// In-out arguments: a variable gets the handler's value back, a literal goes
// through a holder of its own and keeps its value.
TEST_F(ScriptProcMemberTest, InOutArgumentsAreWrittenBack)
{
    MainVar("n", BlockVariable_Integer);
    MainVar("text", BlockVariable_String);
    CMwCmdExpBool* no = new CMwCmdExpBool;
    CMwCmdExpNum* literal = NewInt(9);
    m_Main->AddCmd(
        MemberCall(CMwExample::Member_Proc, {no, NumOf("n"), literal, NewReal(0.0f), StringOf("text")}));
    Bind();
    Live("n")->SetWord(4);
    SetText("text", "before");

    RunMain();
    // n goes from 4 to 5 and the text variable becomes "Proc Called", but the literal 9 stays 9.
    EXPECT_EQ(Live("n")->GetInteger(), 5);
    EXPECT_EQ(literal->GetInteger(), 9);
    EXPECT_STREQ(Live("text")->GetString()->GetText(), "Proc Called");
    EXPECT_EQ(TakeLog(), "");
}

// Without a fitting member (not a procedure, too many arguments, an argument
// of another kind or number type, a node of another class) nothing is
// called or written back, and the statement logs once.
TEST_F(ScriptProcMemberTest, AStatementThatDoesNotFitItsMemberDoesNothing)
{
    struct SCase
    {
        const char* m_What;
        u32 m_Member;
        std::function<std::vector<CMwCmdExp*>()> m_Args;
    };
    // A String variable reference, used where the member takes an Integer.
    const auto text = [] { return static_cast<CMwCmdExp*>(StringOf("n")); };
    const SCase cases[] = {
        {"not a procedure", CMwExample::Member_Int, [] { return std::vector<CMwCmdExp*>{}; }},
        {"too many arguments", CScriptExampleTestNod::Member_InProc,
         [] {
             return std::vector<CMwCmdExp*>{NumOf("n"), NumOf("n"), NumOf("n")};
         }},
        {"a String for an Integer", CScriptExampleTestNod::Member_InProc,
         [&] {
             return std::vector<CMwCmdExp*>{text(), NumOf("n")};
         }},
        {"a Real for an Integer", CScriptExampleTestNod::Member_InProc,
         [] {
             return std::vector<CMwCmdExp*>{NewReal(1.5f), NumOf("n")};
         }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_What);
        // Each row gets a fresh main block, so its warning count is its own.
        m_Main = new CMwCmdBlockMain;
        MainVar("n", BlockVariable_Integer);
        CMwCmdProc* call = ProcOf(nullptr);
        call->m_Access.AddPath({c.m_Member});
        for (CMwCmdExp* arg : c.m_Args())
            call->AddArg(arg);
        m_Main->AddCmd(call);
        Bind();
        Live("n")->SetWord(3);
        // 77 shows whether the member ran.
        m_Host->m_Int = 77;

        // Two runs, but the mismatch is logged once.
        RunMain();
        RunMain();
        EXPECT_EQ(m_Host->m_Int, 77);
        EXPECT_EQ(Live("n")->GetInteger(), 3);
        EXPECT_EQ(Count(TakeLog(), ScriptProcMismatchWarning), 1u);
    }
}

// The call right (0x02) is tested first; a node argument must be of the
// declared class (or null).
TEST_F(ScriptProcMemberTest, RightsAndNodeClassesAreTested)
{
    CMwNodRef<CScriptProcTestNod> target(new CScriptProcTestNod);
    m_Main = new CMwCmdBlockMain;
    CMwCmdProc* locked = ProcOf(nullptr);
    locked->m_Access.AddPath({CScriptProcTestNod::Member_Locked});
    m_Main->AddCmd(locked);
    Bind();
    // Two runs on a node whose member lacks the call right: no calls, and a log entry.
    m_Main->RunOnNod(target.Get());
    m_Main->RunOnNod(target.Get());
    EXPECT_EQ(target->m_Calls, 0u);
    EXPECT_NE(TakeLog(), "");

    // Of this test class but not a CMwExample, so it fails TakeExample's parameter class.
    CMwNodRef<CMwNod> other(new CScriptProcTestNod);
    const struct
    {
        CMwNod* m_Arg;
        u32 m_Calls;
    } cases[] = {{m_Host.Get(), 1}, {nullptr, 1}, {other.Get(), 0}};
    for (const auto& c : cases)
    {
        target->m_Calls = 0;
        // This pointer equals no argument, so a call that stores null is still visible.
        target->m_Taken = reinterpret_cast<CMwNod*>(&target);
        m_Main = new CMwCmdBlockMain;
        MainVar("node", BlockVariable_Class);
        CMwCmdExpClassIdent* arg = new CMwCmdExpClassIdent;
        arg->m_Access.m_Name.Set("node");
        // The identifier itself admits any node, so the class check is left to the member call.
        arg->SetExpectedClassId(CMwNod::ClassId);
        CMwCmdProc* take = ProcOf(nullptr, {arg});
        take->m_Access.AddPath({CScriptProcTestNod::Member_TakeExample});
        m_Main->AddCmd(take);
        Bind();
        Live("node")->SetNod(c.m_Arg);
        m_Main->RunOnNod(target.Get());
        EXPECT_EQ(target->m_Calls, c.m_Calls);
        if (c.m_Calls)
        {
            EXPECT_EQ(target->m_Taken, c.m_Arg);
        }
        // A warning only when the call was refused.
        EXPECT_EQ(Count(TakeLog(), ScriptProcMismatchWarning), c.m_Calls ? 0u : 1u);
    }
}

// The old chunk 0x01097001 and the current 0x01097002 read the same call.
TEST_F(ScriptProcMemberTest, TheStatementGoesThroughTheArchive)
{
    CMwNodRef<CMwCmdBlockProcedure> procedure(new CMwCmdBlockProcedure);
    CMwNodRef<CMwCmdProc> call(ProcOf(procedure.Get(), {NewInt(4), NumOf("n")}));
    call->m_Access.AddPath({CScriptExampleTestNod::Member_InProc});
    // A round trip through the archive, with the procedure alive during the save.
    CMwNodRef<CMwNod> loaded = LoadScriptNod(SaveScriptNod(call.Get()));
    ASSERT_TRUE(loaded) << TakeLog();
    CMwCmdProc* copy = static_cast<CMwCmdProc*>(loaded.Get());
    ASSERT_EQ(copy->m_Args.GetCount(), 2u);
    EXPECT_EQ(static_cast<CMwCmdExpNum*>(copy->m_Args[0].Get())->GetInteger(), 4);
    // The procedure lived as long as the read: the statement forgot it.
    EXPECT_EQ(copy->GetProcedure(), nullptr);
    ASSERT_NE(copy->m_Access.GetLastPath(), nullptr);

    // End is the archive's end mark and Null its null node reference.
    constexpr u32 End = 0xFACADE01, Null = 0xFFFFFFFF;
    const std::vector<u8> old = Bytes(
        [&](CScriptTestArchive& ar)
        {
            // Node index 0, the class id, then the chunk id ClassId + 1.
            u32 head[] = {0, CMwCmdProc::ClassId, CMwCmdProc::ClassId + 1};
            ar.ArchiveNat32(head, 3, true);
            // The member path is written in its old form.
            call->m_Access.ArchiveOld(ar, CMwCmdProc::ClassId + 1);
            // One argument, the Integer 6 (node index 1), and no procedure.
            u32 tail[] = {1, 1, CMwCmdExpNum::ClassId, CMwCmdExpNum::ClassId, 0, 6, End, Null, End};
            // The tail: one argument, the Integer 6 as node 1, no procedure, then the end marks.
            ar.ArchiveNat32(tail, 9, true);
        });
    loaded = LoadScriptNod(old);
    ASSERT_TRUE(loaded);
    copy = static_cast<CMwCmdProc*>(loaded.Get());
    // The old form gives back its one argument and the member path.
    ASSERT_EQ(copy->m_Args.GetCount(), 1u);
    EXPECT_EQ(static_cast<CMwCmdExpNum*>(copy->m_Args[0].Get())->GetInteger(), 6);
    EXPECT_NE(copy->m_Access.GetLastPath(), nullptr);
}

// ---------------------------------------------------------------------------
// Archive forms

TEST_F(ScriptFunctionTest, CallsAndTheirFunctionsGoThroughTheArchive)
{
    CMwCmdBlockFunction* shout = new CMwCmdBlockFunction;
    shout->DeclareVariable(CFastString("t"), BlockVariable_String, 0);
    CMwCmdAffectIdentString* parameter = new CMwCmdAffectIdentString;
    parameter->m_Target.m_Name.Set("t");
    shout->AddParameter(parameter);
    shout->AddCmd(ReturnOf(StringOf("t")));
    // The function stays held during the save, so it is written inline with the call.
    CMwNodRef<CMwCmdBlockFunction> keep(shout);
    CMwNodRef<CMwCmdExpStringFunction> call(CallOf(shout, {Text("a"), NewInt(2)}));
    // The call's own string is not saved, so the loaded copy reads "".
    call->m_String.Set("not written");

    const std::vector<u8> bytes = SaveScriptNod(call.Get());
    // The String base chunk is empty: the own chunk follows it at once, with
    // the record's first word 0 and the function inline.
    EXPECT_GE(FindWords(bytes, {CMwCmdExpString::ClassId, CMwCmdExpStringFunction::ClassId, 0, 1,
                                CMwCmdBlockFunction::ClassId}),
              0);
    CMwNodRef<CMwNod> loaded = LoadScriptNod(bytes);
    ASSERT_TRUE(loaded);
    CMwCmdExpStringFunction* copy = static_cast<CMwCmdExpStringFunction*>(loaded.Get());
    EXPECT_STREQ(copy->m_String.GetText(), "");
    ASSERT_EQ(copy->m_Call.m_Args.GetCount(), 2u);
    EXPECT_TRUE(copy->m_Call.m_Args[1]->IsKindOf(CMwCmdExpNum::ClassId));
    // The function the file held lives only as long as the read: it went,
    // and the call forgot it.
    EXPECT_EQ(copy->m_Call.GetFunction(), nullptr);

    // Read with the function: its parameter no longer evaluates a source.
    loaded = LoadScriptNod(SaveScriptNod(shout));
    ASSERT_TRUE(loaded && loaded->IsKindOf(CMwCmdBlockFunction::ClassId));
    CMwCmdBlockFunction* function = static_cast<CMwCmdBlockFunction*>(loaded.Get());
    ASSERT_EQ(function->GetParameterCount(), 1u);
    EXPECT_TRUE(function->GetParameter(0)->IsKindOf(CMwCmdAffectIdentString::ClassId));
    // A parameter read from the archive has m_EvaluateSource 0.
    EXPECT_EQ(function->GetParameter(0)->m_EvaluateSource, 0u);
    // The function has neither the FramePerRun flag nor any extra statement: its body is just the
    // Return.
    EXPECT_EQ(function->GetFlags() & CMwCmdBlock::Flag_FramePerRun, 0u);
    EXPECT_EQ(function->GetCmdCount(), 1u);

    // The Bool call keeps its value in its base chunk.
    CMwNodRef<CMwCmdExpBoolFunction> boolCall(new CMwCmdExpBoolFunction);
    // The Bool value is saved in the CMwCmdExpBool base chunk: the class id, then 1.
    boolCall->m_Bool = 1;
    const std::vector<u8> boolBytes = SaveScriptNod(boolCall.Get());
    // After the own chunk id come a record word 0, a null function and a 0.
    EXPECT_GE(
        FindWords(boolBytes, {CMwCmdExpBool::ClassId, 1, CMwCmdExpBoolFunction::ClassId, 0, 0xFFFFFFFF, 0}),
        0);
    loaded = LoadScriptNod(boolBytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(static_cast<CMwCmdExpBoolFunction*>(loaded.Get())->m_Bool, 1u);

    // A record whose first word is not 0 reads nothing more (the end mark
    // follows at once).
    constexpr u32 End = 0xFACADE01;
    loaded = LoadScriptNod(Bytes(
        [](CScriptTestArchive& ar)
        {
            // A record whose first word is 7 is followed straight by the end mark, and nothing
            // more is read.
            u32 words[] = {0, CMwCmdExpVec3Function::ClassId, CMwCmdExpVec3Function::ClassId, 7, End};
            ar.ArchiveNat32(words, 5, true);
        }));
    ASSERT_TRUE(loaded);
    // Nothing more was read, so the call has no arguments.
    EXPECT_EQ(static_cast<CMwCmdExpVec3Function*>(loaded.Get())->m_Call.m_Args.GetCount(), 0u);
}

// Children of another class than their field takes fail the read: a
// parameter that is not a variable assignment, a call's function that is
// not a function, a statement's procedure that is not a procedure.
TEST_F(ScriptProcedureTest, ChildrenOfAnotherClassFailTheRead)
{
    constexpr u32 End = 0xFACADE01, Null = 0xFFFFFFFF;
    // Each word list holds a child of the wrong class for its field.
    const std::vector<std::vector<u32>> cases = {
        {0, CMwCmdBlockProcedure::ClassId, CMwCmdBlockProcedure::ClassId, 1, 1, CMwCmdReturn::ClassId,
         CMwCmdReturn::ClassId, Null, End, End},
        {0, CMwCmdBlockProcedure::ClassId, CMwCmdBlockProcedure::ClassId, 1, Null, End},
        {0, CMwCmdExpBoolFunction::ClassId, CMwCmdExpBoolFunction::ClassId, 0, 1,
         CMwCmdBlockProcedure::ClassId, End, 0, End},
    };
    for (const std::vector<u32>& words : cases)
    {
        // The log is emptied first, so the read error found is this row's.
        TakeLog();
        // The words are copied, because ArchiveNat32 takes a non-const pointer.
        std::vector<u32> copy = words;
        EXPECT_FALSE(
            LoadScriptNod(Bytes([&](CScriptTestArchive& ar)
                                { ar.ArchiveNat32(copy.data(), static_cast<u32>(copy.size()), true); })));
        // A failed read logs "Script read error".
        EXPECT_NE(TakeLog().find("Script read error"), std::string::npos);
    }
    // The same words with the right classes read.
    std::vector<u32> good = {0,
                             CMwCmdExpBoolFunction::ClassId,
                             CMwCmdExpBoolFunction::ClassId,
                             0,
                             1,
                             CMwCmdBlockFunction::ClassId,
                             End,
                             0,
                             End};
    // The last bad row with a CMwCmdBlockFunction as the function reads without error.
    EXPECT_TRUE(LoadScriptNod(Bytes([&](CScriptTestArchive& ar)
                                    { ar.ArchiveNat32(good.data(), static_cast<u32>(good.size()), true); })));
}

} // namespace
