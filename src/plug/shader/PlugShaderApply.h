// CPlugShaderApply: the multi-texture material: the generic colours, an
// explicit pair of blend factors, an optional alpha test and an ordered list
// of owned bitmap applys, applied one texture stage after the other.
#pragma once

#include "foundation/base/ExactArray.h"
#include "plug/shader/PlugShaderGeneric.h"

class CPlugBitmap;
class CPlugBitmapApply;

class CPlugShaderApply : public CPlugShaderGeneric
{
    // Member ids start at this class id.
    MW_DECLARE_CLASS(CPlugShaderApply, 0x09026000)
    MW_DECLARE_MEMBERS();
    // The older chunk is only loaded. The newer one is also saved and adds the flags word.
    MW_CHUNK_LIST(CPlugShaderGeneric, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})

public:
    // Layout of m_ApplyFlags: bit 0 enables the alpha test and bits 1 to 8 hold the reference, so
    // testing with ref 128 gives 0x101.
    enum : u32
    {
        Flag_TestAlpha = 0x1,
        AlphaRefShift = 1,
        AlphaRefMask = 0xFFu << AlphaRefShift,
    };
    // These ids must stay consecutive, because VirtualSet accepts the whole range from BlendSrc to
    // AlphaRef.
    enum : u32
    {
        Member_BlendSrc = ClassId,
        Member_BlendDst,
        Member_TestAlpha,
        Member_AlphaRef,
    };

    CPlugShaderApply();
    ~CPlugShaderApply() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    u32 IsApplyShader() const override;
    u32 GetMapCount() const override;
    u32 GetUsedMapCount() const override;
    void GetMapName(u32 index, CFastString& out) const override;
    CPlugBitmapAddress* GetMap(u32 index) const override;
    void SetMap(u32 index, CPlugBitmapAddress* address) override;
    void ClearMaps() override;
    u32 GetBitmapAddressCount() const override;
    CPlugBitmapAddress* GetBitmapAddress(u32 index) const override;
    s32 FindMap(const CPlugBitmapAddress* address) const override;
    CPlugBitmapAddress* GetSlotBitmapAddress(u32 index) const override;
    void UpdateTranslucency() override;
    void GetBlendFactors(u32& src, u32& dst) const override;

    // Recomputes translucency and marks the shader dirty only when the pair changes.
    void SetBlend(u32 src, u32 dst);
    void ResetBlend();
    void SetAlphaTest(bool enable, u32 ref);
    // A texCoordIndex of -1 means the apply uses no coordinate set.
    CPlugBitmapApply* AddBitmapApply(CPlugBitmap* bitmap, u32 textureOp, s32 texCoordIndex);
    CPlugBitmapApply* AddBitmapApplyFrom(CPlugBitmapAddress* address, u32 textureOp);
    CPlugBitmapApply* AddBitmapApplyCopy(CPlugBitmapApply* apply);
    void RemoveBitmapApply(u32 index);
    void RemoveBitmapApplyOfBitmap(CPlugBitmap* bitmap);
    void RemoveAllBitmapApplys();

    u32 GetBlendSrc() const { return m_SrcBlending; }
    u32 GetBlendDst() const { return m_DstBlending; }
    u32 GetApplyFlags() const { return m_ApplyFlags; }
    bool GetTestAlpha() const { return (m_ApplyFlags & Flag_TestAlpha) != 0; }
    u32 GetAlphaRef() const { return (m_ApplyFlags & AlphaRefMask) >> AlphaRefShift; }
    u32 GetBitmapApplyCount() const { return m_BitmapApplys.GetCount(); }
    // i must be below GetBitmapApplyCount(); unlike GetMap, this does no range check.
    CPlugBitmapApply* GetBitmapApply(u32 i) const { return m_BitmapApplys[i]; }

private:
    // A new apply owned by this shader, appended.
    CPlugBitmapApply* AppendNewApply();
    // Clamps to 255 and does not mark the shader dirty.
    void SetAlphaRef(u32 ref);

    // Values are EGxBlendFactor; loading resets values outside that range.
    u32 m_SrcBlending;
    u32 m_DstBlending;
    CExactArray<CPlugBitmapApply*> m_BitmapApplys; // owned (one reference each)
    // See the layout enum above; only the newer chunk saves it.
    u32 m_ApplyFlags;
};
