// One scheduler frame with 10 000 installed fast calls, per call, beside a
// plain loop of 10 000 virtual calls doing the same work.
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdContainer.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr u32 CallCount = 10000;

class CTicker : public CMwNod
{
public:
    virtual void Tick() { ++m_Ticks; }
    u32 m_Ticks = 0;
};

// Seconds per call, from the calls each iteration makes.
benchmark::Counter PerCall()
{
    return benchmark::Counter(CallCount,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// CMwCmdBufferCore::Run: the frame timer, the clock and the 36 per-frame
// buffers, one of which holds the 10 000 fast calls.
void BM_SchedulerStepFastCalls(benchmark::State& state)
{
    CMwClassInfo::InitAll();
    CMwCmdBufferCore* core = CMwCmdBufferCore::CreateInstance();
    core->CreateBuffers();
    core->SetRunSwitch(true);
    std::vector<std::unique_ptr<CTicker>> tickers;
    CMwNodRef<CMwCmdContainer> container(new CMwCmdContainer);
    for (u32 i = 0; i < CallCount; ++i)
    {
        tickers.push_back(std::make_unique<CTicker>());
        container->AddFastCall(tickers.back().get(), &CTicker::Tick, EMwScheme_Update);
    }
    container->InstallAll();
    for (auto _ : state)
        core->Run();
    benchmark::DoNotOptimize(tickers[0]->m_Ticks);
    state.SetItemsProcessed(state.iterations() * CallCount);
    state.counters["per_call"] = PerCall();
    container->UninstallAll();
    container.Reset();
    CMwCmdBufferCore::DeleteInstance();
}
BENCHMARK(BM_SchedulerStepFastCalls);

// The same work as a plain loop of virtual calls over the objects.
void BM_PlainVirtualCallLoop(benchmark::State& state)
{
    std::vector<std::unique_ptr<CTicker>> tickers;
    for (u32 i = 0; i < CallCount; ++i)
        tickers.push_back(std::make_unique<CTicker>());
    std::vector<CTicker*> objects;
    for (auto& t : tickers)
        objects.push_back(t.get());
    for (auto _ : state)
    {
        for (CTicker* t : objects)
            t->Tick();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(tickers[0]->m_Ticks);
    state.SetItemsProcessed(state.iterations() * CallCount);
    state.counters["per_call"] = PerCall();
}
BENCHMARK(BM_PlainVirtualCallLoop);
} // namespace
