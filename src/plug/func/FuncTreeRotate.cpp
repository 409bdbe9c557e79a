/*
 * Implements the rotation function: its one chunk holds the axis, and Apply builds the rotation
 * from a half-angle quaternion and writes it into the node's location.
 */
#include "plug/func/FuncTreeRotate.h"

#include "foundation/base/ClassicArchive.h"
#include "geometry/GmMat3.h"
#include "geometry/GmQuat.h"
#include "plug/tree/PlugTree.h"

#include <cmath>

MW_REGISTER_CLASS(CFuncTreeRotate, CFuncTree)

CFuncTreeRotate::CFuncTreeRotate() = default;

CFuncTreeRotate::~CFuncTreeRotate() = default;

u32 CFuncTreeRotate::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkAxis)
        return CFuncTree::ArchiveChunk(ar, chunkId);
    ar.ArchiveReal(&m_Axis.x, 3);
    return 0;
}

void CFuncTreeRotate::Apply(f32 phase, CPlugTree* tree, FuncApplyState&)
{
    const f32 squared = m_Axis.GetSquaredLength();
    if (!tree || !(squared > 1e-10f))
        return;
    const GmVec3 a = m_Axis * (1.f / std::sqrt(squared));
    // pi x phase is the half angle. Example: phase 0.5 gives q = (0, a), a half turn.
    const f32 half = 3.1415927f * phase;
    GmQuat q;
    q.SetScalarVector(std::cos(half), a * std::sin(half));
    GmMat3 rotation;
    rotation.SetFromQuat(q);
    tree->SetLocationRotation(rotation);
}
