// CPlugShaderGeneric: the fixed-function lighting colours over the shader
// base: ambient, diffuse with alpha, specular with exponent, emissive, wire,
// highlight, and eight switches, all in one 88-byte colour block that files
// carry as is and that can be copied whole from one generic shader to another.
#pragma once

#include "foundation/base/MwTypes.h"
#include "plug/shader/PlugShader.h"

// The colour block: 21 floats then the flag word (88 bytes in files).
struct SPlugColorBlock
{
    enum : u32
    {
        AmbientRGB = 0,
        DiffuseRGB = 3,
        DiffuseAlpha = 6,
        SpecularRGB = 7,
        SpecularExp = 10,
        EmissiveRGB = 11,
        HighlightRGB = 14,
        WireRGB = 17,
        WireAlpha = 20,
        FloatCount = 21,
        Bytes = 88,
    };
    f32 m_Values[FloatCount];
    u32 m_GenericFlags;

    void ToBytes(u8 (&bytes)[Bytes]) const;
    void FromBytes(const u8 (&bytes)[Bytes]);
};
static_assert(sizeof(SPlugColorBlock) == SPlugColorBlock::Bytes, "the colour block is 88 bytes");

class CPlugShaderGeneric : public CPlugShader
{
    MW_DECLARE_CLASS(CPlugShaderGeneric, 0x09004000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CPlugShader, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Flag_UseAmbient = 0x01,
        Flag_UseAmbientCV = 0x02,
        Flag_UseDiffuse = 0x04,
        Flag_UseDiffuseCV = 0x08,
        Flag_UseSpecular = 0x10,
        Flag_UseEmissive = 0x20,
        Flag_UseEmissiveCV = 0x40,
        Flag_NormalizeNs = 0x80,
        GenericFlagsMask = 0xFF,
        DefaultGenericFlags = 5,
    };
    enum : u32
    {
        Member_UseAmbient = ClassId,
        Member_UseAmbientCV,
        Member_AmbientRGB,
        Member_UseDiffuse,
        Member_UseDiffuseCV,
        Member_DiffuseRGB,
        Member_DiffuseAlpha,
        Member_UseSpecular,
        Member_SpecularRGB,
        Member_SpecularExp,
        Member_UseEmissive,
        Member_UseEmissiveCV,
        Member_EmissiveRGB,
        Member_NormalizeNs,
        Member_WireRGB,
        Member_WireAlpha,
    };

    CPlugShaderGeneric();
    ~CPlugShaderGeneric() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    const SPlugColorBlock& GetColorBlock() const { return m_Colors; }
    bool HasGenericFlag(u32 flag) const { return (m_Colors.m_GenericFlags & flag) != 0; }
    const f32* GetColor(u32 offset) const { return &m_Colors.m_Values[offset]; }

    void SetColorBlock(const SPlugColorBlock& block);
    void SetColors(const f32 (&rgba)[4], bool ambient, bool diffuse);
    bool GetColors(f32 (&rgba)[4], bool& ambient, bool& diffuse) const;
    void SetVertexColorLighting(bool ambient, bool diffuse);
    void SetUseAmbientDiffuse(bool ambient, bool diffuse);
    void SetAmbient(bool useCV, const f32 (&rgb)[3]);
    void SetDiffuse(bool useCV, const f32 (&rgba)[4]);
    void SetSpecular(bool use, const f32 (&rgb)[3], f32 exponent);
    void SetEmissive(bool use, const f32 (&rgb)[3], bool useCV);
    void SetNormalizeNs(bool on);
    void SetWire(const f32 (&rgba)[4]);
    void SetHighlight(const f32 (&rgb)[3]);
    void ClearHighlight();

protected:
    void SetGenericFlag(u32 flag, bool on);
    // SetDirty (current IsChanged, 1): a change of values only.
    void SetValueDirty();

private:
    // A diffuse alpha change: reported unless the alpha was already below 0.99.
    void SetDiffuseAlpha(f32 alpha);

    SPlugColorBlock m_Colors;
};
