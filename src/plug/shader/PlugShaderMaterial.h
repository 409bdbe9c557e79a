// CPlugShaderMaterial: the ordinary material: the generic colours plus up to
// five named texture maps, each an owned bitmap address in a fixed slot
// ("Diffuse", "LightMap", "BumpMap", "SelfIllum", "EnvMap"), six switches
// saying how opacity and shininess come from maps and colours, and the
// texture operation of the environment map. Its translucency and blend
// factors follow from these.
#pragma once

#include "plug/shader/PlugShaderGeneric.h"

class CPlugBitmap;

class CPlugShaderMaterial : public CPlugShaderGeneric
{
    MW_DECLARE_CLASS(CPlugShaderMaterial, 0x09063000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CPlugShaderGeneric, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_ReadWrite})

public:
    enum EMapSlot : u32
    {
        Map_Diffuse = 0,
        Map_LightMap = 1,
        Map_BumpMap = 2,
        Map_SelfIllum = 3,
        Map_EnvMap = 4,
        MapCount = 5,
    };
    enum : u32
    {
        Flag_IsFrameAdditive = 0x01,
        Flag_HasOpacityInVertexColors = 0x02,
        Flag_HasOpacityInDiffuse = 0x04,
        Flag_HasShinynessInDiffuse = 0x08,
        Flag_DoesEnvMapUseShinyness = 0x10,
        Flag_DoesSpecularUseShinyness = 0x20,
        MaterialFlagsMask = 0x3F,
        DefaultMaterialFlags = 0x30,
    };
    enum : u32
    {
        Member_IsFrameAdditive = ClassId,
        Member_HasOpacityInVertexColors,
        Member_HasOpacityInDiffuse,
        Member_HasShinynessInDiffuse,
        Member_DoesEnvMapUseShinyness,
        Member_DoesSpecularUseShinyness,
        Member_EnvMapTexOp,
    };

    CPlugShaderMaterial();
    ~CPlugShaderMaterial() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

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

    CPlugBitmapAddress* SetMapBitmap(u32 slot, CPlugBitmap* bitmap, s32 texCoordIndex, bool applyDefaults);
    void SetMapFrom(u32 slot, CPlugBitmapAddress* address);
    void ClearMap(u32 slot);
    void SetIsFrameAdditive(bool on);
    void SetHasOpacityInVertexColors(bool on);
    void SetHasOpacityInDiffuse(bool on);
    void SetHasShinynessInDiffuse(bool on);
    void SetEnvMapTexOp(u32 op);
    void SetEnvMapReflection();
    void SetEnvMapNormalModulate();
    void SetEnvMapNormalAdd();
    void SetEnvMapWorldBlend();

    u32 GetMaterialFlags() const { return m_MaterialFlags; }
    bool HasMaterialFlag(u32 flag) const { return (m_MaterialFlags & flag) != 0; }
    u32 GetEnvMapTexOp() const { return m_EnvMapTexOp; }
    // The material blends by alpha.
    bool IsAlphaBlended() const;

private:
    void SetMaterialFlag(u32 flag, bool on);
    void SetEnvMapNormal(u32 dynamicKind, u32 op);

    CPlugBitmapAddress* m_Maps[MapCount]; // owned (one reference each)
    u32 m_MaterialFlags;
    u32 m_EnvMapTexOp;
};
