// CPlugBitmapApply: a bitmap address that also carries the texture operation
// of its stage, for the multi-texture shaders.
#pragma once

#include "plug/image/PlugBitmapAddress.h"

class CPlugBitmapApply : public CPlugBitmapAddress
{
    MW_DECLARE_CLASS(CPlugBitmapApply, 0x09012000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CPlugBitmapAddress, {ClassId, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_TextureOp = ClassId,
    };

    CPlugBitmapApply();
    ~CPlugBitmapApply() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The address settings, then the texture operation of another apply;
    // tells the owner.
    void CopyFrom(const CMwNod* nod) override;

    void SetTextureOp(u32 op);
    void AttachWithOp(CPlugShader* owner, CPlugBitmap* bitmap, s32 texCoordIndex, u32 op);
    u32 GetTextureOp() const { return m_TexOp; }

private:
    u32 m_TexOp;
};
