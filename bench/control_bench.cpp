// The per-frame value refresh of a page of bound controls, beside a baseline
// measured in the same run: each call refreshes a page of 200 entries, checks
// and sliders bound to members of their own nodes (what the scheme 22
// refresh commands do each frame), and the baseline reads the same 200
// members with direct ParamGet calls. The ratio is the refresh's time per
// page over the baseline's.
#include "SameRunRatio.h"
#include "control/ControlCheck.h"
#include "control/ControlContainer.h"
#include "control/ControlEntry.h"
#include "control/ControlSlider.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// A node with one member of each kind the page binds to.
class CBenchValues : public CMwNod
{
    MW_DECLARE_CLASS(CBenchValues, 0x07FFC000)
    MW_DECLARE_MEMBERS();

public:
    u32 m_Flag = 1;
    u32 m_Level = 4;
    u32 m_Count = 1234;
};

constexpr u32 PageSize = 200;
double s_ParamGetSecondsPerPage = 0.0;

void Init()
{
    CMwClassInfo::InitAll();
}

// A page of controls, a third each kind, each bound to its own node.
struct SPage
{
    SPage()
    {
        static const char* const Members[] = {"Count", "Flag", "Level"};
        for (u32 i = 0; i < PageSize; ++i)
        {
            m_Values.emplace_back(new CBenchValues);
            CControl* control = i % 3 == 0   ? static_cast<CControl*>(new CControlEntry)
                                : i % 3 == 1 ? static_cast<CControl*>(new CControlCheck)
                                             : static_cast<CControl*>(new CControlSlider);
            m_Container->AddChild(control);
            control->BindMember(m_Values.back().Get(), Members[i % 3]);
        }
    }

    CMwNodRef<CControlContainer> m_Container = new CControlContainer;
    std::vector<CMwNodRef<CBenchValues>> m_Values;
};

void BM_ParamGetBaseline(benchmark::State& state)
{
    Init();
    SPage page;
    const CBenchLoopClock timer;
    u64 sum = 0;
    for (auto _ : state)
    {
        for (u32 i = 0; i < PageSize; ++i)
        {
            CControl* control = page.m_Container->GetChild(i);
            CMwValueHolder value;
            control->GetMemberPath().ResetCursor();
            page.m_Values[i]->ParamGet(&control->GetMemberPath(), &value);
            control->GetMemberPath().ResetCursor();
            sum += *static_cast<const u32*>(value.m_Value);
        }
        benchmark::DoNotOptimize(sum);
    }
    s_ParamGetSecondsPerPage = timer.SecondsPer(static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * PageSize);
}
BENCHMARK(BM_ParamGetBaseline);

void BM_PageRefresh(benchmark::State& state)
{
    Init();
    SPage page;
    const CBenchLoopClock timer;
    for (auto _ : state)
    {
        page.m_Container->RefreshValue();
        benchmark::ClobberMemory();
    }
    const double secondsPerPage = timer.SecondsPer(static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * PageSize);
    state.counters["ratio_to_paramget"] = RatioCounter(secondsPerPage, s_ParamGetSecondsPerPage);
}
BENCHMARK(BM_PageRefresh);
} // namespace

struct CBenchValues::SMwMembers
{
    using C = CBenchValues;
    static constexpr u32 RW = MwAccess_Read | MwAccess_Write;
    static inline CMwMemberInfo Flag =
        MwMemberValue(EMwType_Bool, ClassId, "Flag", MW_FIELD(C, m_Flag), "Flag", RW);
    static inline CMwMemberInfoNaturalRange Level = MwMemberNaturalRange(
        ClassId + 1, "Level", MW_FIELD(C, m_Level), "Level", RW, MwToolFlags_Default, 0u, 10u);
    static inline CMwMemberInfo Count =
        MwMemberValue(EMwType_Natural, ClassId + 2, "Count", MW_FIELD(C, m_Count), "Count", RW);
    static inline CMwMemberInfo* const Table[] = {&Flag, &Level, &Count};
};
MW_REGISTER_CLASS(CBenchValues, CMwNod)
MW_REGISTER_MEMBERS(CBenchValues, CBenchValues::SMwMembers::Table)
