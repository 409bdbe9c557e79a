/*
 * Holds the bitmap addresses of a park environment shader and exposes two of them, "Diffuse" and
 * "Bump", as editable maps, while the environment cube and cube-normal addresses are fixed at
 * construction. Map calls reach the diffuse and bump slots through MapAddress, which creates a
 * slot on first use. Archive chunks carry the diffuse and bump addresses. OnLoaded then gives any
 * address without a bitmap a default one. The constant register count is a static shared by every
 * instance and is computed by the first constructor.
 */
#include "plug/shader/PlugShaderParkEnv.h"

#include "foundation/base/ClassicArchive.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/shader/PlugShaderPreset.h"

MW_REGISTER_CLASS(CPlugShaderParkEnv, CPlugShader)

u32 CPlugShaderParkEnv::s_ParkEnvConstantRegisterCount = CPlugShaderParkEnv::NotComputed;

namespace
{
constexpr const char* s_ParkEnvMapNames[] = {"Diffuse", "Bump"};
constexpr u32 BumpSize = 16;
} // namespace

CPlugShaderParkEnv::CPlugShaderParkEnv() : m_Addresses{nullptr, nullptr, nullptr, nullptr, nullptr}
{
    // Both fixed addresses use texture-coordinate index -1. The second cube-normal slot aliases
    // the same address rather than owning a copy.
    NewOwnedAddress(m_Addresses[Address_EnvCube], PlugLoadSystemBitmap(PlugSystemBitmap_RenderEnvCube), -1);
    NewOwnedAddress(m_Addresses[Address_CubeNormals], PlugLoadSystemBitmap(PlugSystemBitmap_CubeNormals), -1);
    m_Addresses[Address_CubeNormalsAgain] = m_Addresses[Address_CubeNormals];
    SetTexCoordCount(2);
    // Only the first construction loads the count. Later instances see it already set and skip the
    // lookup.
    if (s_ParkEnvConstantRegisterCount == NotComputed)
        s_ParkEnvConstantRegisterCount =
            PlugLoadRegisterCount({"VisualPrCamera", "LightAmbient", "LightD1Rgb", "LightD1Dir",
                                   "LightB1PosRad2", "LightB1RgbIRad2", "LightB2PosRad2", "LightB2RgbIRad2",
                                   "VisualToCube1", "EyeInVisual", "Fx1InVisual"});
}

CPlugShaderParkEnv::~CPlugShaderParkEnv()
{
    // The alias is cleared before the loop so that the shared cube-normal address is dropped once,
    // not twice.
    m_Addresses[Address_CubeNormalsAgain] = nullptr;
    for (CPlugBitmapAddress*& address : m_Addresses)
        DropOwned(address);
}

// ---------------------------------------------------------------------------
CPlugBitmapAddress* CPlugShaderParkEnv::MapAddress(u32 map)
{
    // Map_Diffuse selects the diffuse slot and any other map index selects the bump slot. A
    // missing slot is created empty with texture-coordinate index 0.
    CPlugBitmapAddress*& slot = m_Addresses[map == Map_Diffuse ? Address_Diffuse : Address_Bump];
    if (!slot)
        NewOwnedAddress(slot, nullptr, 0);
    return slot;
}

u32 CPlugShaderParkEnv::GetMapCount() const
{
    return MapCount;
}

// Both maps always count as used, even when one holds only the default bitmap.
u32 CPlugShaderParkEnv::GetUsedMapCount() const
{
    return MapCount;
}

void CPlugShaderParkEnv::GetMapName(u32 index, CFastString& out) const
{
    if (index < MapCount)
        out.Set(s_ParkEnvMapNames[index]);
}

CPlugBitmapAddress* CPlugShaderParkEnv::GetMap(u32 index) const
{
    if (index >= MapCount)
        return nullptr;
    return m_Addresses[index == Map_Diffuse ? Address_Diffuse : Address_Bump];
}

void CPlugShaderParkEnv::SetMap(u32 index, CPlugBitmapAddress* address)
{
    if (index >= MapCount)
        return;
    CPlugBitmapAddress* map = MapAddress(index);
    if (address)
        map->CopyFrom(address);
    else
        map->SetBitmap(PlugLoadSystemBitmap(PlugSystemBitmap_MeshDefault));
    // The map's index becomes its texture-coordinate index, within the two sets the constructor
    // declares.
    map->SetTexCoordIndex(static_cast<s32>(index));
    UpdateTexCoordIndexes();
    SetDirty(true, true);
}

void CPlugShaderParkEnv::ClearMaps()
{
    CPlugBitmap* bitmap = PlugLoadSystemBitmap(PlugSystemBitmap_MeshDefault);
    for (u32 map = 0; map < MapCount; ++map)
        MapAddress(map)->SetBitmap(bitmap);
    UpdateTexCoordIndexes();
    SetDirty(true, true);
}

u32 CPlugShaderParkEnv::GetBitmapAddressCount() const
{
    return AddressCount;
}

CPlugBitmapAddress* CPlugShaderParkEnv::GetBitmapAddress(u32 index) const
{
    return index < AddressCount ? m_Addresses[index] : nullptr;
}

s32 CPlugShaderParkEnv::FindMap(const CPlugBitmapAddress* address) const
{
    return PlugFindAddress(m_Addresses, address);
}

CPlugBitmapAddress* CPlugShaderParkEnv::GetSlotBitmapAddress(u32 index) const
{
    return GetBitmapAddress(index);
}

u32 CPlugShaderParkEnv::CanSetPassVertexShader(u32, CPlugFile*)
{
    return 1;
}

u32 CPlugShaderParkEnv::CanSetPassPixelShader(u32, CPlugFile*)
{
    return 1;
}

// ---------------------------------------------------------------------------
u32 CPlugShaderParkEnv::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // ClassId reads the diffuse address plus one node reference kept in m_OldChunkNod. ClassId+1
    // reads only the diffuse address. ClassId+2 reads the diffuse address then the bump address.
    if (chunkId < ClassId || chunkId > ClassId + 2)
        return CPlugShader::ArchiveChunk(ar, chunkId);
    ArchiveOwnedAddress(ar, m_Addresses[Address_Diffuse]);
    if (chunkId == ClassId)
    {
        CMwNod* nod = nullptr;
        ar.ArchiveNodRef(nod);
        m_OldChunkNod = nod;
    }
    else if (chunkId == ClassId + 2)
        ArchiveOwnedAddress(ar, m_Addresses[Address_Bump]);
    return 0;
}

void CPlugShaderParkEnv::OnLoaded()
{
    CPlugShader::OnLoaded();
    // The vertex-diffuse flag is set again after every load.
    SetFlag(Flag_UsesVertexDiffuse, true);
    CPlugBitmapAddress* diffuse = m_Addresses[Address_Diffuse];
    if (diffuse && !diffuse->GetBitmap())
    {
        diffuse->SetBitmap(PlugLoadSystemBitmap(PlugSystemBitmap_MeshDefault));
        diffuse->SetTexCoordIndex(0);
    }
    CPlugBitmapAddress* bump = m_Addresses[Address_Bump];
    // With no bump address read or created, loading ends here.
    if (!bump)
        return;
    if (!bump->GetBitmap())
    {
        constexpr f32 white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        // Replaces a missing bump bitmap with a flat white 16×16 image.
        CMwNodRef<CPlugBitmap> flat = new CPlugBitmap;
        flat->InitPlainImage(white, BumpSize, BumpSize, 1, CPlugBitmap::Light);
        bump->SetBitmap(flat.Get());
        bump->SetTexCoordIndex(0);
    }
    // The map store is set whether the bump bitmap was loaded or just made.
    bump->GetBitmap()->SetMapStore(CPlugBitmap::Height2NxNyNz);
}
