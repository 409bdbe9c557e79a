// CFuncTreeRotate: turns a node about an axis, one full turn a period: at
// phase x the node's location rotation is the quaternion (cos(pi x),
// a sin(pi x)) with a the unit axis; its translation is kept. An axis of
// squared length 1e-10 or less leaves the node as it is. The axis is
// archived only (no member); the state slot is not used.
#pragma once

#include "geometry/GmVec3.h"
#include "plug/func/FuncTree.h"

class CFuncTreeRotate : public CFuncTree
{
    MW_DECLARE_CLASS(CFuncTreeRotate, 0x0501E000)
    MW_CHUNK_LIST(CFuncTree, {ClassId, MwChunk_ReadWrite})

public:
    static constexpr u32 ChunkAxis = ClassId;

    CFuncTreeRotate();
    ~CFuncTreeRotate() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void Apply(f32 phase, CPlugTree* tree, FuncApplyState& state) override;

    const GmVec3& GetAxis() const { return m_Axis; }
    void SetAxis(const GmVec3& axis) { m_Axis = axis; }

private:
    GmVec3 m_Axis = {1.f, 0.f, 0.f};
};
