// The renderer's per-frame reads of 10 000 shaders: the supported pass count
// and each supported pass, then the walk over the bitmap addresses. The
// baseline loop reads the same pass and address pointers from plain arrays
// gathered beforehand; the shader walk reports its time per shader over the
// baseline's.
#include "SameRunRatio.h"

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "plug/image/PlugBitmapApply.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderFiles.h"
#include "plug/shader/PlugShaderPass.h"
#include "plug/text/PlugFileText.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr u32 ShaderCount = 10000;
// Set by BM_PlainPointerWalk and used as the denominator of BM_ShaderFrameReads' ratio.
double s_PlainSecondsPerShader = 0.0;

struct SScene
{
    std::vector<CMwNodRef<CPlugShaderApply>> m_Shaders;
    std::vector<CMwNodRef<CPlugFileText>> m_Files;
    // The same pointers in plain arrays: passes then addresses of each shader.
    std::vector<void*> m_Pointers;
    // For each shader, the index just past its last pointer in m_Pointers; the values only grow.
    std::vector<u32> m_Ends;
};

SScene& Scene()
{
    // The scene is built once on first use, shared by both benchmarks and never freed.
    static SScene* s_Scene = nullptr;
    if (s_Scene)
        return *s_Scene;
    CMwClassInfo::InitAll();
    static SPlugShaderFileAccess s_Access;
    // Every file reports pixel shader version 0x101, the same value set as the maximum on the next
    // lines.
    s_Access.m_GetPshVersion = [](const CPlugFile*) { return 0x101u; };
    SetPlugShaderFileAccess(&s_Access);
    CPlugShader::s_MaxPixelShaderVersion = 0x101;
    s_Scene = new SScene;
    SScene& scene = *s_Scene;
    // Two text files are shared by all 10 000 shaders as their pass pixel shaders.
    scene.m_Files.emplace_back(new CPlugFileText);
    scene.m_Files.emplace_back(new CPlugFileText);
    for (u32 i = 0; i < ShaderCount; ++i)
    {
        CMwNodRef<CPlugShaderApply> shader = new CPlugShaderApply;
        shader->SetPassPixelShader(0, scene.m_Files[0].Get());
        // Odd shaders get a second pass, so pass counts alternate between one and two.
        if (i % 2)
            shader->SetPassPixelShader(1, scene.m_Files[1].Get());
        // 1 + i % 3 bitmap applies, cycling 1, 2, 3 across the shaders.
        for (u32 layer = 0; layer < 1 + i % 3; ++layer)
            shader->AddBitmapApply(nullptr, 1, 0);
        // The pointers are gathered through the same getters the timed walk calls, so both walks
        // read the same pointers.
        for (u32 p = 0; p < shader->GetSupportedPassCount(); ++p)
            scene.m_Pointers.push_back(shader->GetSupportedPass(p));
        for (u32 a = 0; a < shader->GetBitmapAddressCount(); ++a)
            scene.m_Pointers.push_back(shader->GetBitmapAddress(a));
        scene.m_Ends.push_back(static_cast<u32>(scene.m_Pointers.size()));
        scene.m_Shaders.push_back(shader);
    }
    return scene;
}

void BM_PlainPointerWalk(benchmark::State& state)
{
    SScene& scene = Scene();
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        // at is never reset between shaders; it runs from each previous end up to the next, one
        // pass over the whole array.
        u32 at = 0;
        for (u32 end : scene.m_Ends)
            for (; at < end; ++at)
                benchmark::DoNotOptimize(scene.m_Pointers[at]);
    }
    s_PlainSecondsPerShader = clock.SecondsPer(static_cast<double>(state.iterations()) * ShaderCount);
    state.SetItemsProcessed(state.iterations() * ShaderCount);
}
BENCHMARK(BM_PlainPointerWalk);

void BM_ShaderFrameReads(benchmark::State& state)
{
    SScene& scene = Scene();
    const CBenchLoopClock clock;
    for (auto _ : state)
        for (const CMwNodRef<CPlugShaderApply>& shader : scene.m_Shaders)
        {
            // Counts are read once per shader, then each pass and address is fetched through its
            // getter.
            const u32 passes = shader->GetSupportedPassCount();
            for (u32 p = 0; p < passes; ++p)
                benchmark::DoNotOptimize(shader->GetSupportedPass(p));
            const u32 addresses = shader->GetBitmapAddressCount();
            for (u32 a = 0; a < addresses; ++a)
                benchmark::DoNotOptimize(shader->GetBitmapAddress(a));
        }
    const double perShader = clock.SecondsPer(static_cast<double>(state.iterations()) * ShaderCount);
    state.SetItemsProcessed(state.iterations() * ShaderCount);
    state.counters["ratio_to_plain"] = RatioCounter(perShader, s_PlainSecondsPerShader);
}
BENCHMARK(BM_ShaderFrameReads);
} // namespace
