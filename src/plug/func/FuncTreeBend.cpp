/*
 * Implements the bend function, which archives Amplitude in its one chunk. Apply writes a swaying
 * up axis into the node's location, built from a base captured the first time each node is seen.
 */
#include "plug/func/FuncTreeBend.h"

#include "foundation/base/ClassicArchive.h"
#include "plug/tree/PlugTree.h"

#include <cmath>

MW_REGISTER_CLASS(CFuncTreeBend, CFuncTree)

struct CFuncTreeBend::SMwMembers
{
    using C = CFuncTreeBend;
    static inline CMwMemberInfo Amplitude =
        MwMemberValue(EMwType_Real, Member_Amplitude, "Amplitude", MW_FIELD(C, m_Amplitude), "Amplitude",
                      MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&Amplitude};
};
MW_REGISTER_MEMBERS(CFuncTreeBend, CFuncTreeBend::SMwMembers::Table)

CFuncTreeBend::CFuncTreeBend() = default;

CFuncTreeBend::~CFuncTreeBend() = default;

u32 CFuncTreeBend::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkAmplitude)
        return CFuncTree::ArchiveChunk(ar, chunkId);
    ar.ArchiveReal(&m_Amplitude);
    return 0;
}

void CFuncTreeBend::Apply(f32 phase, CPlugTree* tree, FuncApplyState&)
{
    if (!tree)
        return;
    // The base is taken again only when the node changes, so later calls start from the same
    // location and never add up.
    if (tree != m_LastTree)
    {
        m_LastTree = tree;
        if (!tree->UsesLocation())
        {
            tree->SetUseLocation(true);
            tree->SetLocation(GmIso4Identity);
        }
        m_Base = tree->GetLocation();
    }
    GmIso4 location = m_Base;
    const f32 wave = 2.f * 3.1415927f * phase;
    // Indices 1 and 7 of the 3x3 rotation are rows 0 and 2 of column 1. At phase 0.25, row 0 is 0
    // and row 2 is Amplitude x cos(pi/2 + 1), about -0.0067 at the default 0.008.
    location.m_Rot.m[1] = std::cos(wave) * m_Amplitude;
    location.m_Rot.m[7] = std::cos(wave + 1.f) * m_Amplitude;
    tree->SetLocation(location);
}
