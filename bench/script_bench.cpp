// The script interpreter's cost per node: a script For loop of 100,000 passes
// whose body assigns x = x + Int (an arithmetic assignment reading a member of
// the this node each pass), against a C++ loop making the same number of
// virtual Run calls on trivial nodes. Each pass runs six script nodes (the
// loop's bound, the body block, the assignment, the addition, the variable
// read and the member read); the baseline calls Run on six trivial nodes per
// pass. Items are passes (statements of the body) per second; the script
// reports ratio_to_native, its time per pass over the baseline's.
#include "BenchSchedulerClock.h"
#include "SameRunRatio.h"

#include "foundation/nod/MwExample.h"
#include "script/MwCmdScriptClasses.h"

#include <benchmark/benchmark.h>

#include <array>

namespace
{
constexpr s32 Passes = 100000;
constexpr u32 NodesPerPass = 6;

double s_NativeSecondsPerPass = 0.0;

// A node whose Run does the least a script node does: it touches its own
// state.
class CTrivialNod : public CMwCmdScript
{
public:
    void Run() override { ++m_Runs; }
    u32 m_Runs = 0;
};

void BM_NativeRunCalls(benchmark::State& state)
{
    CBenchSchedulerClock scheduler;
    std::array<CMwNodRef<CMwCmdScript>, NodesPerPass> nods;
    for (CMwNodRef<CMwCmdScript>& nod : nods)
        nod = new CTrivialNod;
    CBenchLoopClock clock;
    for (auto _ : state)
    {
        for (s32 pass = 0; pass < Passes; ++pass)
            for (CMwNodRef<CMwCmdScript>& nod : nods)
            {
                CMwCmdScript* run = nod.Get();
                benchmark::DoNotOptimize(run);
                run->Run();
            }
    }
    const double passes = static_cast<double>(state.iterations()) * Passes;
    s_NativeSecondsPerPass = clock.SecondsPer(passes);
    state.SetItemsProcessed(static_cast<s64>(passes));
}
BENCHMARK(BM_NativeRunCalls)->Unit(benchmark::kMillisecond);

CMwCmdExpNum* IntLiteral(s32 value)
{
    CMwCmdExpNum* num = new CMwCmdExpNum;
    num->SetInteger(value);
    return num;
}

// main { x; for i = 1 .. Passes { x = x + this.Int } }
CMwNodRef<CMwCmdBlockMain> BuildLoop()
{
    CMwNodRef<CMwCmdBlockMain> main(new CMwCmdBlockMain);
    main->DeclareVariable(CFastString("x"), BlockVariable_Integer, 1);
    main->DeclareVariable(CFastString("i"), BlockVariable_Integer, 0);
    CMwCmdExpNumIdent* x = new CMwCmdExpNumIdent;
    x->m_Access.m_Name = "x";
    CMwCmdExpNumParam* member = new CMwCmdExpNumParam;
    member->m_Access.AddPath({CMwExample::Member_Int});
    CMwCmdExpAdd* sum = new CMwCmdExpAdd;
    sum->m_Value1 = x;
    sum->m_Value2 = member;
    CMwCmdAffectIdentNum* assign = new CMwCmdAffectIdentNum;
    assign->m_Target.m_Name = "x";
    assign->m_Source = sum;
    CMwCmdBlock* body = new CMwCmdBlock;
    body->AddCmd(assign);
    CMwCmdFor* loop = new CMwCmdFor;
    loop->m_VariableName = "i";
    loop->m_Min = IntLiteral(1);
    loop->m_Max = IntLiteral(Passes);
    loop->SetBlock(body);
    main->AddCmd(loop);
    main->SetParentBlock(nullptr);
    return main;
}

void BM_ScriptForLoop(benchmark::State& state)
{
    CBenchSchedulerClock scheduler;
    CMwExample::SetCounter(-1000);
    CMwNodRef<CMwExample> host(new CMwExample);
    host->m_Int = 1;
    CMwNodRef<CMwCmdBlockMain> main = BuildLoop();
    CBlockVariable* x = main->FindLiveVariable(CFastString("x"));
    CBenchLoopClock clock;
    for (auto _ : state)
    {
        x->SetWord(0);
        main->RunOnNod(host.Get());
    }
    const double passes = static_cast<double>(state.iterations()) * Passes;
    const double perPass = clock.SecondsPer(passes);
    if (x->GetInteger() != Passes)
        state.SkipWithError("the loop did not sum the member once per pass");
    state.SetItemsProcessed(static_cast<s64>(passes));
    state.counters["ratio_to_native"] = RatioCounter(perPass, s_NativeSecondsPerPass);
}
BENCHMARK(BM_ScriptForLoop)->Unit(benchmark::kMillisecond);
} // namespace
