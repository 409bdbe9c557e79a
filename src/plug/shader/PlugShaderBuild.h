// CPlugShaderBuild: the building material that the renderer draws with its
// own vertex-shader code: two owned bitmap addresses, the maps "Diffuse" and
// "SelfIllum", both empty until set or loaded. A loaded building receives
// neither shadows nor projected textures.
#pragma once

#include "plug/shader/PlugShader.h"

class CPlugShaderBuild : public CPlugShader
{
    MW_DECLARE_CLASS(CPlugShaderBuild, 0x09065000)
    MW_CHUNK_LIST(CPlugShader, {ClassId, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Map_Diffuse = 0,
        Map_SelfIllum = 1,
        MapCount = 2,
    };
    static constexpr u32 NotComputed = 0xFFFFFFFFu;
    // Constant registers of the class's vertex-shader loads (see ParkEnv).
    static u32 s_BuildConstantRegisterCount;

    CPlugShaderBuild();
    ~CPlugShaderBuild() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void OnLoaded() override;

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

    // Whether the building's vertex shader can light it with that many
    // directional, point and ambient lights: always.
    virtual u32 CanLightWith(u32 directional, u32 point, u32 ambient) const;
    // Whether it can be drawn with that fog mode, eye fog and plane fog: always.
    virtual u32 CanFogWith(u32 mode, u32 eyeZ, u32 plane) const;

private:
    CPlugBitmapAddress* m_Addresses[MapCount]; // owned
};
