/*
 * Implements the building material with two fixed map slots, Diffuse and SelfIllum, each holding
 * an owned bitmap address or null. SetMap copies the given address into its slot, and the other
 * map accessors read the slots directly. The first construction computes a register count shared
 * by the whole class. Saving writes both slots in order, and loading clears the shadow and
 * projector receiver flags after the base class has loaded. The lighting and fog checks always
 * answer 1.
 */
#include "plug/shader/PlugShaderBuild.h"

#include "foundation/base/ClassicArchive.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/shader/PlugShaderPreset.h"

MW_REGISTER_CLASS(CPlugShaderBuild, CPlugShader)

u32 CPlugShaderBuild::s_BuildConstantRegisterCount = CPlugShaderBuild::NotComputed;

namespace
{
// Indexed by Map_Diffuse and Map_SelfIllum.
constexpr const char* s_MapNames[] = {"Diffuse", "SelfIllum"};
} // namespace

CPlugShaderBuild::CPlugShaderBuild() : m_Addresses{nullptr, nullptr}
{
    // Computed once, on the first construction, and reused by every later instance.
    if (s_BuildConstantRegisterCount == NotComputed)
        s_BuildConstantRegisterCount =
            PlugLoadRegisterCount({"VisualPrCamera", "LightAmbient", "LightD1Rgb", "LightD1Dir",
                                   "LightB1PosRad2", "LightB1RgbIRad2", "LightB2PosRad2", "LightB2RgbIRad2",
                                   "EyeInVisual", "Time", "VisualToFogTnL"});
}

CPlugShaderBuild::~CPlugShaderBuild()
{
    for (CPlugBitmapAddress*& address : m_Addresses)
        DropOwned(address);
}

u32 CPlugShaderBuild::GetMapCount() const
{
    return MapCount;
}

u32 CPlugShaderBuild::GetUsedMapCount() const
{
    // Counts the non-null slots, from 0 to 2.
    return (m_Addresses[0] ? 1u : 0u) + (m_Addresses[1] ? 1u : 0u);
}

void CPlugShaderBuild::GetMapName(u32 index, CFastString& out) const
{
    // An out-of-range index leaves out unchanged.
    if (index < MapCount)
        out.Set(s_MapNames[index]);
}

CPlugBitmapAddress* CPlugShaderBuild::GetMap(u32 index) const
{
    return index < MapCount ? m_Addresses[index] : nullptr;
}

void CPlugShaderBuild::SetMap(u32 index, CPlugBitmapAddress* address)
{
    if (index >= MapCount)
        return;
    // The slot receives a copy made from address and stays owned by this shader.
    SetOwnedAddressFrom(m_Addresses[index], address);
    SetDirty(true, true);
}

void CPlugShaderBuild::ClearMaps()
{
    for (CPlugBitmapAddress*& address : m_Addresses)
        DropOwned(address);
    SetDirty(true, true);
}

u32 CPlugShaderBuild::GetBitmapAddressCount() const
{
    return MapCount;
}

CPlugBitmapAddress* CPlugShaderBuild::GetBitmapAddress(u32 index) const
{
    return GetMap(index);
}

s32 CPlugShaderBuild::FindMap(const CPlugBitmapAddress* address) const
{
    return PlugFindAddress(m_Addresses, address);
}

CPlugBitmapAddress* CPlugShaderBuild::GetSlotBitmapAddress(u32 index) const
{
    return GetMap(index);
}

u32 CPlugShaderBuild::CanLightWith(u32, u32, u32) const
{
    return 1;
}

u32 CPlugShaderBuild::CanFogWith(u32, u32, u32) const
{
    return 1;
}

u32 CPlugShaderBuild::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CPlugShader::ArchiveChunk(ar, chunkId);
    for (CPlugBitmapAddress*& address : m_Addresses)
        ArchiveOwnedAddress(ar, address);
    return 0;
}

void CPlugShaderBuild::OnLoaded()
{
    CPlugShader::OnLoaded();
    // Runs after the base load, so it overrides any loaded value of these two flags.
    SetFlag(Flag_ShadowReceiver | Flag_ProjectorReceiver, false);
}
