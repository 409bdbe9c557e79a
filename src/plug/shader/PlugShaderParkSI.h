// CPlugShaderParkSI: the self-illuminated park material that the renderer
// draws with its own vertex-shader code. Four bitmap addresses: 0 a built-in
// cube of normals (made by the constructor), 1 the same address as 0, 2 the
// map "Diffuse" and 3 the map "SelfIllum" (empty until set or loaded).
#pragma once

#include "plug/shader/PlugShader.h"

class CPlugShaderParkSI : public CPlugShader
{
    MW_DECLARE_CLASS(CPlugShaderParkSI, 0x09064000)
    MW_CHUNK_LIST(CPlugShader, {ClassId, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Address_CubeNormals = 0,
        Address_CubeNormalsAgain = 1,
        Address_Diffuse = 2,
        Address_SelfIllum = 3,
        AddressCount = 4,
        Map_Diffuse = 0,
        Map_SelfIllum = 1,
        MapCount = 2,
    };
    static constexpr u32 NotComputed = 0xFFFFFFFFu;
    // Constant registers of the class's vertex-shader loads (see ParkEnv).
    static u32 s_ParkSIConstantRegisterCount;

    CPlugShaderParkSI();
    ~CPlugShaderParkSI() override;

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
    u32 CanSetPassVertexShader(u32 index, CPlugFile* vsh) override;
    u32 CanSetPassPixelShader(u32 index, CPlugFile* psh) override;

private:
    CPlugBitmapAddress* m_Addresses[AddressCount]; // owned, except 1 (= 0)
};
