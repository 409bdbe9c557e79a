// CPlugShaderParkEnv: the park environment material that the renderer draws
// with its own vertex-shader code. Five owned bitmap addresses: 0 the bump
// layer ("Bump"), 1 and 2 built-in environment bitmaps, 3 the same address
// as 2, 4 the diffuse layer ("Diffuse"). Loading fills in what a file left
// out: the default bitmap for a bare diffuse layer, a flat white height map
// for a bare bump layer.
#pragma once

#include "plug/shader/PlugShader.h"

class CPlugShaderParkEnv : public CPlugShader
{
    MW_DECLARE_CLASS(CPlugShaderParkEnv, 0x09066000)
    MW_CHUNK_LIST(CPlugShader, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Address_Bump = 0,
        Address_EnvCube = 1,
        Address_CubeNormals = 2,
        Address_CubeNormalsAgain = 3,
        Address_Diffuse = 4,
        AddressCount = 5,
        Map_Diffuse = 0,
        Map_Bump = 1,
        MapCount = 2,
    };
    // Constant registers of the class's vertex-shader loads, computed by the
    // first construction (NotComputed before); the renderer reads it.
    static constexpr u32 NotComputed = 0xFFFFFFFFu;
    static u32 s_ParkEnvConstantRegisterCount;

    CPlugShaderParkEnv();
    ~CPlugShaderParkEnv() override;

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

    // The node the oldest chunk names besides the diffuse layer.
    CMwNod* GetOldChunkNod() const { return m_OldChunkNod.Get(); }

private:
    // The address of a map; a shader that was not loaded gets it made here,
    // owned and attached as loading would.
    CPlugBitmapAddress* MapAddress(u32 map);

    CPlugBitmapAddress* m_Addresses[AddressCount]; // owned, except 3 (= 2)
    // Nothing reads it; it is held so that a node only this chunk names is
    // let go with the shader rather than left behind by the load.
    CMwNodRef<CMwNod> m_OldChunkNod;
};
