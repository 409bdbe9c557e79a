// CVisionViewport: the software-skinned copy of a visual, for the pick tests
// of a skinned corpus's trees (their vertices only take their place once
// skinned).
#include "hms/HmsCorpus.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "vision/VisionViewport.h"

#include <algorithm>

std::vector<GmIso4> CVisionViewport::s_BoneMatrices;

CPlugVisualIndexedTriangles* CVisionViewport::MakeSkinnedCopy(CPlugVisualIndexedTriangles* visual)
{
    if (visual == nullptr)
        return nullptr;
    if (visual == m_SkinnedCopy.Get())
        return visual;
    if (!m_SkinnedCopy)
        m_SkinnedCopy = new CPlugVisualIndexedTriangles;
    CPlugVisualIndexedTriangles& copy = *m_SkinnedCopy;
    // Its vertex and index data are rebuilt whenever it is uploaded.
    copy.AddFlags(CPlugVisual::Flags_Changed | CPlugVisual::Flag_DynamicVerticesChanged);
    copy.SetBBox(visual->GetBBox());
    CFastBuffer<u16>& indices = copy.GetIndices();
    indices.Detach();
    indices.Adopt(visual->GetIndices().GetData(), visual->GetIndices().GetCount());

    // The rest pose first: a vertex the skinning leaves alone (another skin
    // code, a bone beyond the skeleton) keeps its own place instead of what
    // the previous copy left there.
    const u32 count = visual->GetVertexCount();
    copy.SetVertexCount(count);
    std::copy_n(visual->GetVertices(), count, copy.GetVertices());

    const CExactArray<GmIso4>& binds = visual->GetSkinBindLocations();
    const u32 bones = m_CurrentCorpus != nullptr ? m_CurrentCorpus->GetBoneMatrices().GetCount() : 0;
    const u32 n = std::min(bones, binds.GetCount());
    s_BoneMatrices.resize(n);
    for (u32 i = 0; i < n; ++i)
        s_BoneMatrices[i].SetProduct(binds.GetData()[i], m_CurrentCorpus->GetBoneMatrices().GetData()[i]);
    visual->SkinVertices(reinterpret_cast<u8*>(copy.GetVertices()), CPlugVertex::Bytes, s_BoneMatrices.data(),
                         n);
    return &copy;
}
