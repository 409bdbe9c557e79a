// CFuncShaderFxFactor: drives one effect value of a material shader over the
// phase: the luminance of its self-illumination map (MapFx 0, effect key 1)
// or the intensity of its light map (MapFx 1, key 3), as the four floats
// (v, v, v, 0) of that map's effect value. Only a CPlugShaderMaterial that
// has the map is changed.
//
// With f the fractional part of phase + Offset, v is by Type:
//   0 "Linear":       Base + Amplitude x f, clamped to [0, 1];
//   1 "Smooth":       (sin(2 pi (phase + Offset)) + 1) x Amplitude x 0.5 + Base (not clamped);
//   2 "Refresh glow": with t = f x Amplitude, Base x t x e^(-t/2) / (2 e^-1), a pulse rising to
//                     Base at t = 2 and decaying after;
//   another type:     0.
// Unapply removes the effect value. Chunks: 0x05016000 (read only: MapFx,
// Type, Base, Amplitude, Offset, then the period) and 0x05016001 (MapFx,
// Type, Base, Amplitude, Offset).
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "plug/func/FuncShader.h"

class CFuncShaderFxFactor : public CFuncShader
{
    MW_DECLARE_CLASS(CFuncShaderFxFactor, 0x05016000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CFuncShader, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})

public:
    enum EMapFx : u32
    {
        MapFx_SelfIllumLuminance = 0,
        MapFx_LightMapIntensity = 1,
    };
    enum EFctType : u32
    {
        Type_Linear = 0,
        Type_Smooth = 1,
        Type_RefreshGlow = 2,
    };
    static constexpr u32 MemberMapFx = ClassId;
    static constexpr u32 MemberType = ClassId + 1;
    static constexpr u32 MemberBase = ClassId + 2;
    static constexpr u32 MemberAmplitude = ClassId + 3;
    static constexpr u32 MemberOffset = ClassId + 4;
    static constexpr u32 ChunkOld = ClassId;
    static constexpr u32 ChunkValues = ClassId + 1;
    // The effect keys of the two maps.
    static constexpr u32 FxKeySelfIllum = 1;
    static constexpr u32 FxKeyLightMap = 3;

    CFuncShaderFxFactor();
    ~CFuncShaderFxFactor() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void Apply(f32 phase, CMwNod* shader) override;
    void Unapply(CMwNod* shader) override;

    // The value Apply writes at the phase.
    f32 ComputeValue(f32 phase) const;

    u32 GetMapFx() const { return m_MapFx; }
    void SetMapFx(u32 mapFx) { m_MapFx = mapFx; }
    u32 GetType() const { return m_Type; }
    void SetType(u32 type) { m_Type = type; }
    f32 GetBase() const { return m_Base; }
    void SetBase(f32 base) { m_Base = base; }
    f32 GetAmplitude() const { return m_Amplitude; }
    void SetAmplitude(f32 amplitude) { m_Amplitude = amplitude; }
    f32 GetOffset() const { return m_Offset; }
    void SetOffset(f32 offset) { m_Offset = offset; }

private:
    // The material's map slot and effect key of MapFx; false for another value.
    bool FindMapAndKey(u32& slot, u32& key) const;

    u32 m_MapFx = MapFx_SelfIllumLuminance;
    u32 m_Type = Type_Smooth;
    f32 m_Base = 0.0f;
    f32 m_Amplitude = 1.0f;
    f32 m_Offset = 0.0f;
};
