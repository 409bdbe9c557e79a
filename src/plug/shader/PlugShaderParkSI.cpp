/*
 * Implements the self-illuminated park preset. The constructor makes the cube-of-normals address
 * that slots 0 and 1 share. The first construction also sums the constant registers of the class's
 * fixed vertex-shader loads into the static. The map calls cover only the Diffuse and SelfIllum
 * addresses, with map index i landing on address Address_Diffuse + i, and the one chunk reads or
 * writes those two addresses. Setting or clearing maps recomputes the texture-coordinate indexes
 * and marks the shader dirty.
 */
#include "plug/shader/PlugShaderParkSI.h"

#include "foundation/base/ClassicArchive.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/shader/PlugShaderPreset.h"

MW_REGISTER_CLASS(CPlugShaderParkSI, CPlugShader)

u32 CPlugShaderParkSI::s_ParkSIConstantRegisterCount = CPlugShaderParkSI::NotComputed;

namespace
{
constexpr const char* s_ParkSIMapNames[] = {"Diffuse", "SelfIllum"};
} // namespace

CPlugShaderParkSI::CPlugShaderParkSI() : m_Addresses{nullptr, nullptr, nullptr, nullptr}
{
    NewOwnedAddress(m_Addresses[Address_CubeNormals], PlugLoadSystemBitmap(PlugSystemBitmap_CubeNormals), -1);
    m_Addresses[Address_CubeNormalsAgain] = m_Addresses[Address_CubeNormals];
    if (s_ParkSIConstantRegisterCount == NotComputed)
        s_ParkSIConstantRegisterCount =
            PlugLoadRegisterCount({"VisualPrCamera", "LightAmbient", "LightD1Rgb", "LightD1Dir",
                                   "LightB1PosRad2", "LightB1RgbIRad2", "LightB2PosRad2", "LightB2RgbIRad2"});
}

CPlugShaderParkSI::~CPlugShaderParkSI()
{
    // Cleared before the loop so the address shared with slot 0 is dropped once, through slot 0,
    // and not a second time through its alias.
    m_Addresses[Address_CubeNormalsAgain] = nullptr;
    for (CPlugBitmapAddress*& address : m_Addresses)
        DropOwned(address);
}

u32 CPlugShaderParkSI::GetMapCount() const
{
    return MapCount;
}

u32 CPlugShaderParkSI::GetUsedMapCount() const
{
    // Counts only the two map slots; a diffuse layer with no self-illumination layer gives 1.
    return (m_Addresses[Address_Diffuse] ? 1u : 0u) + (m_Addresses[Address_SelfIllum] ? 1u : 0u);
}

void CPlugShaderParkSI::GetMapName(u32 index, CFastString& out) const
{
    if (index < MapCount)
        out.Set(s_ParkSIMapNames[index]);
}

CPlugBitmapAddress* CPlugShaderParkSI::GetMap(u32 index) const
{
    // Map index 1 (SelfIllum) reads address 3, that is Address_Diffuse + 1; an index of 2 or more
    // gives null.
    return index < MapCount ? m_Addresses[Address_Diffuse + index] : nullptr;
}

void CPlugShaderParkSI::SetMap(u32 index, CPlugBitmapAddress* address)
{
    if (index >= MapCount)
        return;
    SetOwnedAddressFrom(m_Addresses[Address_Diffuse + index], address);
    UpdateTexCoordIndexes();
    SetDirty(true, true);
}

void CPlugShaderParkSI::ClearMaps()
{
    DropOwned(m_Addresses[Address_Diffuse]);
    DropOwned(m_Addresses[Address_SelfIllum]);
    UpdateTexCoordIndexes();
    SetDirty(true, true);
}

u32 CPlugShaderParkSI::GetBitmapAddressCount() const
{
    return AddressCount;
}

CPlugBitmapAddress* CPlugShaderParkSI::GetBitmapAddress(u32 index) const
{
    return index < AddressCount ? m_Addresses[index] : nullptr;
}

s32 CPlugShaderParkSI::FindMap(const CPlugBitmapAddress* address) const
{
    // Searches all four slots and stops at the first match, so the cube-of-normals address is
    // reported at 0, never at its alias 1.
    return PlugFindAddress(m_Addresses, address);
}

CPlugBitmapAddress* CPlugShaderParkSI::GetSlotBitmapAddress(u32 index) const
{
    return GetBitmapAddress(index);
}

u32 CPlugShaderParkSI::CanSetPassVertexShader(u32, CPlugFile*)
{
    return 1;
}

u32 CPlugShaderParkSI::CanSetPassPixelShader(u32, CPlugFile*)
{
    return 1;
}

u32 CPlugShaderParkSI::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CPlugShader::ArchiveChunk(ar, chunkId);
    // Diffuse is archived before SelfIllum; this order is the chunk's layout, so reading and
    // writing must keep it.
    ArchiveOwnedAddress(ar, m_Addresses[Address_Diffuse]);
    ArchiveOwnedAddress(ar, m_Addresses[Address_SelfIllum]);
    return 0;
}

void CPlugShaderParkSI::OnLoaded()
{
    CPlugShader::OnLoaded();
    // Set after the base OnLoaded, so a loaded shader ends with per-vertex diffuse input on.
    SetFlag(Flag_UsesVertexDiffuse, true);
}
