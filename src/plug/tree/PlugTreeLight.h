// CPlugTreeLight: a light placed in a tree. The node's location places the
// light description it holds; an optional light function animates it. The
// node draws nothing: it holds no visual and stays invisible.
#pragma once

#include "plug/tree/PlugTree.h"

class CFuncLight;
class GxLight;

class CPlugTreeLight : public CPlugTree
{
    MW_DECLARE_CLASS(CPlugTreeLight, 0x09062000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CPlugTree, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_Light = ClassId,
        Member_FuncLight,
        Member_MakePoint,
        Member_MakeBall,
        Member_MakeFrustrum,
    };
    enum : u32
    {
        Chunk_Light = ClassId + 1,
    };

    CPlugTreeLight();
    // Releases the light and the function, then the tree part.
    ~CPlugTreeLight() override;

    // ---- CMwNod ----
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // ---- Tree operations ----
    // The tree's copy, then the source's light and function shared.
    void CopyFrom(const CPlugTree* source, bool withLocation) override;
    using CPlugTree::CopyFrom;
    // The light and the function duplicated, then the tree's.
    bool MakeResourcesUnique(bool force) override;
    // The node is kept whole, as a copy; its subtree is not visited.
    void CollectByShader(TreeBatchList& list, const TreeMergeParams& params,
                         const TreeCollectLocation& parent) override;
    // The same as MakeBall.
    virtual void MakeDefaultLight();

    // ---- The light ----
    // A light set drops the visual and the shader and hides the node.
    void SetLight(GxLight* light);
    void SetFuncLight(CFuncLight* func);
    GxLight* GetLight() const { return m_GxLight.Get(); }
    CFuncLight* GetFuncLight() const { return m_FuncLight.Get(); }
    // A new light of that kind with its defaults, taking the colour,
    // intensity and flags of the light it replaces.
    void MakePoint();
    void MakeBall();
    void MakeFrustrum();

private:
    void TakeNewLight(GxLight* light);

    CMwNodRef<GxLight> m_GxLight;
    CMwNodRef<CFuncLight> m_FuncLight;
};
