#include "plug/func/FuncVisualBlendShapeSequence.h"

#include "plug/visual/PlugBlendShapes.h"
#include "plug/visual/PlugVisual3D.h"

MW_REGISTER_CLASS(CFuncVisualBlendShapeSequence, CFuncVisual)

CFuncVisualBlendShapeSequence::CFuncVisualBlendShapeSequence() : m_Keys(new CFuncKeysReals) {}

CFuncVisualBlendShapeSequence::~CFuncVisualBlendShapeSequence() = default;

u32 CFuncVisualBlendShapeSequence::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkKeys)
        return CFuncVisual::ArchiveChunk(ar, chunkId);
    m_Keys->Archive(ar);
    return 0;
}

void CFuncVisualBlendShapeSequence::Apply(f32 phase, CPlugVisual* visual, FuncApplyState& state)
{
    if (!visual || !visual->IsKindOf(CPlugVisual3D::ClassId))
        return;
    CPlugVisual3D* target = static_cast<CPlugVisual3D*>(visual);
    CPlugBlendShapes* shapes = target->GetBlendShapes();
    if (!shapes)
        return;
    const u32 keyCount = m_Keys->GetKeyCount();
    const f32 last = keyCount ? m_Keys->GetXs()[keyCount - 1] : 0.f;
    // The weights take the keys' count of values, which a file may give
    // another count than the visual has blend shapes: each shape that has a
    // weight takes it, the others stay at rest.
    m_Keys->GetValues(last * phase, shapes->GetBlendVals(), &state);
    shapes->ApplyWeightsThereAre(target);
    target->AddFlags(CPlugVisual::Flag_DynamicVerticesChanged);
}
