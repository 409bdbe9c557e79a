// CFuncTreeBend: sways a node's up axis. The first call on a node takes its
// location as the base (switching the location on, as the identity, when
// the node had none); each call writes the base with row 0 and row 2 of
// column 1 (the image of the y axis) set to Amplitude x cos(2 pi x) and
// Amplitude x cos(2 pi x + 1): the up axis swings in x and in z, z one
// radian ahead. A new base is taken only when another node is given.
//
// The node given last is compared, never used: the function holds no
// reference on it. The state slot is not used.
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmIso4.h"
#include "plug/func/FuncTree.h"

class CFuncTreeBend : public CFuncTree
{
    MW_DECLARE_CLASS(CFuncTreeBend, 0x0501F000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CFuncTree, {ClassId, MwChunk_ReadWrite})

public:
    static constexpr u32 Member_Amplitude = ClassId;
    static constexpr u32 ChunkAmplitude = ClassId;

    CFuncTreeBend();
    ~CFuncTreeBend() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void Apply(f32 phase, CPlugTree* tree, FuncApplyState& state) override;

    f32 GetAmplitude() const { return m_Amplitude; }
    void SetAmplitude(f32 amplitude) { m_Amplitude = amplitude; }
    const GmIso4& GetBase() const { return m_Base; }

private:
    f32 m_Amplitude = 0.008f;
    const CPlugTree* m_LastTree = nullptr;
    GmIso4 m_Base = GmIso4Identity;
};
