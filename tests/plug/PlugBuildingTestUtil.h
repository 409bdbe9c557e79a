// Building patterns and kits for the building tests: a pattern is a grid of
// the given unit exponents with filled cells, and a model solid whose tree
// is one plain node.
#pragma once

#include "modeling/CrystalBuilding.h"
#include "modeling/CrystalGridCell.h"
#include "plug/generator/PlugBuildingKit.h"
#include "plug/generator/PlugBuildingPattern.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"

#include <initializer_list>
#include <memory>

struct SBuildingTestCell
{
    s32 m_I, m_J, m_K;
    u8 m_State;
};

// A grid of the unit exponents holding the cells.
inline std::unique_ptr<CCrystalBuilding> MakeBuildingTestGrid(s32 w, s32 h,
                                                              std::initializer_list<SBuildingTestCell> cells)
{
    auto grid = std::make_unique<CCrystalBuilding>();
    grid->SetUnitSize(w, h);
    for (const SBuildingTestCell& c : cells)
        grid->CreateCell(c.m_I, c.m_J, c.m_K)->SetState(c.m_State);
    return grid;
}

inline CMwNodRef<CPlugSolid> MakeBuildingTestModel()
{
    CMwNodRef<CPlugSolid> model = new CPlugSolid;
    model->SetTree(new CPlugTree);
    return model;
}

inline CMwNodRef<CPlugBuildingPattern>
MakeBuildingTestPattern(s32 w, s32 h, std::initializer_list<SBuildingTestCell> cells = {{0, 0, 0, 85}})
{
    CMwNodRef<CPlugBuildingPattern> pattern = new CPlugBuildingPattern;
    CMwNodRef<CPlugSolid> model = MakeBuildingTestModel();
    pattern->SetBuilding(MakeBuildingTestGrid(w, h, cells), model.Get());
    return pattern;
}

// A kit of that many one-cell patterns of the unit exponents.
inline CMwNodRef<CPlugBuildingKit> MakeBuildingTestKit(s32 w, s32 h, u32 patterns)
{
    CMwNodRef<CPlugBuildingKit> kit = new CPlugBuildingKit;
    for (u32 n = 0; n < patterns; ++n)
        kit->AddPattern(MakeBuildingTestPattern(w, h).Get());
    return kit;
}
