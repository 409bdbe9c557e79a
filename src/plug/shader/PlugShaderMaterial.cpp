/*
 * CPlugShaderMaterial adds to the generic shader five texture slots, each holding an owned
 * CPlugBitmapAddress or null, plus a material flag word and an environment-map texture operation.
 * Slots are filled through SetMapBitmap, which creates the address on first use and grows the
 * shader's texture-coordinate count. Other methods copy, clear or retune the slots, and each
 * change ends in SetDirty. The flags decide alpha blending, which feeds UpdateTranslucency and
 * GetBlendFactors. The virtual accessors map the switch members to flag bits by their offset from
 * the first member id, and ArchiveChunk reads three chunk versions.
 */
#include "plug/shader/PlugShaderMaterial.h"

#include "foundation/base/ClassicArchive.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/shader/PlugReflect.h"

MW_REGISTER_CLASS(CPlugShaderMaterial, CPlugShaderGeneric)

namespace
{
constexpr u32 MaterialComputed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
// Names in slot order, indexed by slot number in GetMapName, so they must stay aligned with
// m_Maps.
constexpr const char* s_MaterialMapNames[] = {"Diffuse", "LightMap", "BumpMap", "SelfIllum", "EnvMap"};
// Dynamic kinds written into the environment bitmap by the two SetEnvMapNormal presets.
constexpr u32 MaterialDynamicKind_NormalModulate = 6;
constexpr u32 MaterialDynamicKind_NormalAdd = 7;
} // namespace

struct CPlugShaderMaterial::SMwMembers
{
    using C = CPlugShaderMaterial;
    static inline CMwMemberInfo IsFrameAdditive =
        MwMemberValue(EMwType_Bool, Member_IsFrameAdditive, "IsFrameAdditive", MW_NO_FIELD, "IsFrameAdditive",
                      MaterialComputed);
    static inline CMwMemberInfo HasOpacityInVertexColors =
        MwMemberValue(EMwType_Bool, Member_HasOpacityInVertexColors, "HasOpacityInVertexColors", MW_NO_FIELD,
                      "OpacitiyInCV", MaterialComputed);
    static inline CMwMemberInfo HasOpacityInDiffuse =
        MwMemberValue(EMwType_Bool, Member_HasOpacityInDiffuse, "HasOpacityInDiffuse", MW_NO_FIELD,
                      "OpacityInDiffuse", MaterialComputed);
    static inline CMwMemberInfo HasShinynessInDiffuse =
        MwMemberValue(EMwType_Bool, Member_HasShinynessInDiffuse, "HasShinynessInDiffuse", MW_NO_FIELD,
                      "ShinynessInDiffuse", MaterialComputed);
    static inline CMwMemberInfo DoesEnvMapUseShinyness =
        MwMemberValue(EMwType_Bool, Member_DoesEnvMapUseShinyness, "DoesEnvMapUseShinyness", MW_NO_FIELD,
                      "ShinynessForEnvMap", MaterialComputed);
    static inline CMwMemberInfo DoesSpecularUseShinyness =
        MwMemberValue(EMwType_Bool, Member_DoesSpecularUseShinyness, "DoesSpecularUseShinyness", MW_NO_FIELD,
                      "ShinynessForSpecular", MaterialComputed);
    // This member has a real field, so reads come straight from m_EnvMapTexOp and only writes go
    // through VirtualSet.
    static inline CMwMemberInfoEnum EnvMapTexOp = MwMemberEnum(
        Member_EnvMapTexOp, "EnvMapTexOp", MW_FIELD(C, m_EnvMapTexOp), "EnvMapTexOp",
        MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet, MwToolFlags_Default, "", g_GxTexOpNames);
    static inline CMwMemberInfo* const Table[] = {
        &IsFrameAdditive,        &HasOpacityInVertexColors, &HasOpacityInDiffuse, &HasShinynessInDiffuse,
        &DoesEnvMapUseShinyness, &DoesSpecularUseShinyness, &EnvMapTexOp};
};
MW_REGISTER_MEMBERS(CPlugShaderMaterial, CPlugShaderMaterial::SMwMembers::Table)

CPlugShaderMaterial::CPlugShaderMaterial()
    : m_Maps{nullptr, nullptr, nullptr, nullptr, nullptr}, m_MaterialFlags(DefaultMaterialFlags),
      m_EnvMapTexOp(GxTexOp_Add)
{
}

// Each non-empty slot owns its address, so every one is dropped here.
CPlugShaderMaterial::~CPlugShaderMaterial()
{
    for (CPlugBitmapAddress*& map : m_Maps)
        DropOwned(map);
}

void CPlugShaderMaterial::SetMaterialFlag(u32 flag, bool on)
{
    m_MaterialFlags = on ? (m_MaterialFlags | flag) : (m_MaterialFlags & ~flag);
}

// ---------------------------------------------------------------------------
u32 CPlugShaderMaterial::GetMapCount() const
{
    return MapCount;
}

// Counts filled slots only. GetBitmapAddressCount returns this, so bitmap-address indexes run over
// filled slots, not slot numbers.
u32 CPlugShaderMaterial::GetUsedMapCount() const
{
    u32 used = 0;
    for (const CPlugBitmapAddress* map : m_Maps)
        used += map ? 1u : 0u;
    return used;
}

void CPlugShaderMaterial::GetMapName(u32 index, CFastString& out) const
{
    if (index < MapCount)
        out.Set(s_MaterialMapNames[index]);
}

CPlugBitmapAddress* CPlugShaderMaterial::GetMap(u32 index) const
{
    return index < MapCount ? m_Maps[index] : nullptr;
}

void CPlugShaderMaterial::SetMap(u32 index, CPlugBitmapAddress* address)
{
    if (index >= MapCount)
        return;
    if (address)
        SetMapFrom(index, address);
    else
        ClearMap(index);
    SetDirty(true, true);
}

void CPlugShaderMaterial::ClearMaps()
{
    for (CPlugBitmapAddress*& map : m_Maps)
        DropOwned(map);
    SetTexCoordCount(0);
    SetDirty(true, true);
}

u32 CPlugShaderMaterial::GetBitmapAddressCount() const
{
    return GetUsedMapCount();
}

CPlugBitmapAddress* CPlugShaderMaterial::GetBitmapAddress(u32 index) const
{
    // The index is decremented only on filled slots. For example, with Diffuse and EnvMap filled,
    // index 1 returns the EnvMap address.
    for (CPlugBitmapAddress* map : m_Maps)
        if (map && index-- == 0)
            return map;
    return nullptr;
}

s32 CPlugShaderMaterial::FindMap(const CPlugBitmapAddress* address) const
{
    // A null address never matches. The result is the slot number, or -1 when the address is not
    // held.
    for (u32 i = 0; i < MapCount; ++i)
        if (address && m_Maps[i] == address)
            return static_cast<s32>(i);
    return -1;
}

// Indexed by slot number, unlike GetBitmapAddress, so empty slots return null here.
CPlugBitmapAddress* CPlugShaderMaterial::GetSlotBitmapAddress(u32 index) const
{
    return GetMap(index);
}

bool CPlugShaderMaterial::IsAlphaBlended() const
{
    // Vertex-colour opacity alone makes the shader alpha blended. Diffuse opacity also needs a
    // diffuse bitmap whose alpha is not one-bit.
    if (HasMaterialFlag(Flag_HasOpacityInVertexColors))
        return true;
    const CPlugBitmapAddress* diffuse = m_Maps[Map_Diffuse];
    return HasMaterialFlag(Flag_HasOpacityInDiffuse) && diffuse && diffuse->GetBitmap() &&
           !diffuse->GetBitmap()->IsOneBitAlpha();
}

void CPlugShaderMaterial::UpdateTranslucency()
{
    // The material's translucency is set before the generic update runs.
    SetTranslucentBlended(HasMaterialFlag(Flag_IsFrameAdditive) || IsAlphaBlended());
    CPlugShaderGeneric::UpdateTranslucency();
}

void CPlugShaderMaterial::GetBlendFactors(u32& src, u32& dst) const
{
    const bool additive = HasMaterialFlag(Flag_IsFrameAdditive);
    const bool alpha = IsAlphaBlended();
    // Traced cases: additive only gives One/One, alpha only gives SrcAlpha/InvSrcAlpha, both give
    // SrcAlpha/One, and neither gives One/Zero.
    if (!additive && !alpha)
    {
        src = GxBlend_One;
        dst = GxBlend_Zero;
        return;
    }
    src = alpha ? GxBlend_SrcAlpha : GxBlend_One;
    dst = additive ? GxBlend_One : GxBlend_InvSrcAlpha;
}

// ---------------------------------------------------------------------------
CPlugBitmapAddress* CPlugShaderMaterial::SetMapBitmap(u32 slot, CPlugBitmap* bitmap, s32 texCoordIndex,
                                                      bool applyDefaults)
{
    if (slot >= MapCount)
        return nullptr;
    // An index of -1 leaves the count alone. Otherwise the count grows to cover the index (index 2
    // with count 1 gives count 3) and never shrinks here.
    if (texCoordIndex != -1 && texCoordIndex >= static_cast<s32>(GetTexCoordCount()))
        SetTexCoordCount(static_cast<u32>(texCoordIndex + 1));
    CPlugBitmapAddress*& map = m_Maps[slot];
    if (map)
    {
        map->SetTexCoordIndex(texCoordIndex);
        map->SetBitmap(bitmap);
    }
    else
    {
        // A new address is stored into the slot reference first and only then attached to this
        // shader with the bitmap and index.
        MwStoreRef(map, new CPlugBitmapAddress);
        map->Attach(this, bitmap, texCoordIndex);
    }
    // With defaults, a light map clamps in both directions, and an env map gets the reflection
    // setup, which also resets the operation to Add.
    if (applyDefaults && slot == Map_LightMap)
        map->SetTexAddress(GxTexAddress_Clamp, GxTexAddress_Clamp);
    if (applyDefaults && slot == Map_EnvMap)
        SetEnvMapReflection();
    SetDirty(true, true);
    return map;
}

void CPlugShaderMaterial::SetMapFrom(u32 slot, CPlugBitmapAddress* address)
{
    if (slot >= MapCount || !address)
        return;
    // Defaults are skipped because CopyFrom then takes the rest of the settings from the source
    // address.
    CPlugBitmapAddress* map = SetMapBitmap(slot, address->GetBitmap(), address->GetTexCoordIndex(), false);
    map->CopyFrom(address);
}

void CPlugShaderMaterial::ClearMap(u32 slot)
{
    if (slot >= MapCount || !m_Maps[slot])
        return;
    // Clearing the diffuse slot also clears the two flags that depend on the diffuse bitmap, then
    // the texture-coordinate indexes are updated.
    DropOwned(m_Maps[slot]);
    if (slot == Map_Diffuse)
        SetMaterialFlag(Flag_HasOpacityInDiffuse | Flag_HasShinynessInDiffuse, false);
    UpdateTexCoordIndexes();
    SetDirty(true, true);
}

void CPlugShaderMaterial::SetIsFrameAdditive(bool on)
{
    SetMaterialFlag(Flag_IsFrameAdditive, on);
    SetDirty(true, true);
}

void CPlugShaderMaterial::SetHasOpacityInVertexColors(bool on)
{
    SetMaterialFlag(Flag_HasOpacityInVertexColors, on);
    SetDirty(true, true);
}

void CPlugShaderMaterial::SetHasOpacityInDiffuse(bool on)
{
    SetMaterialFlag(Flag_HasOpacityInDiffuse, on);
    SetDirty(true, true);
}

void CPlugShaderMaterial::SetHasShinynessInDiffuse(bool on)
{
    SetMaterialFlag(Flag_HasShinynessInDiffuse, on);
    SetDirty(true, true);
}

void CPlugShaderMaterial::SetEnvMapTexOp(u32 op)
{
    m_EnvMapTexOp = op;
    SetDirty(true, true);
}

void CPlugShaderMaterial::SetEnvMapReflection()
{
    // Each env-map preset keeps the current projected-UV setting and sets the operation even when
    // no env map is held.
    if (CPlugBitmapAddress* env = m_Maps[Map_EnvMap])
        env->SetGenerateUV(GxUVGenerate_WorldReflectionVector, env->AreUVProjected());
    m_EnvMapTexOp = GxTexOp_Add;
    SetDirty(true, true);
}

void CPlugShaderMaterial::SetEnvMapNormal(u32 dynamicKind, u32 op)
{
    if (CPlugBitmapAddress* env = m_Maps[Map_EnvMap])
    {
        if (CPlugBitmap* bitmap = env->GetBitmap())
            bitmap->SetDynamicKind(dynamicKind);
        env->SetGenerateUV(GxUVGenerate_CameraNormal, env->AreUVProjected());
    }
    m_EnvMapTexOp = op;
    SetDirty(true, true);
}

void CPlugShaderMaterial::SetEnvMapNormalModulate()
{
    SetEnvMapNormal(MaterialDynamicKind_NormalModulate, GxTexOp_Modulate);
}

void CPlugShaderMaterial::SetEnvMapNormalAdd()
{
    SetEnvMapNormal(MaterialDynamicKind_NormalAdd, GxTexOp_Add);
}

void CPlugShaderMaterial::SetEnvMapWorldBlend()
{
    if (CPlugBitmapAddress* env = m_Maps[Map_EnvMap])
        env->SetGenerateUV(GxUVGenerate_WorldVertex, env->AreUVProjected());
    m_EnvMapTexOp = GxTexOp_BlendAlpha;
    SetDirty(true, true);
}

// ---------------------------------------------------------------------------
u32 CPlugShaderMaterial::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const u32 id = MwCurrentMemberId(path);
    // The flag bit is one shifted by the member's offset from IsFrameAdditive, so member ids must
    // follow the flag bits in order.
    if (id >= Member_IsFrameAdditive && id <= Member_DoesSpecularUseShinyness)
        return MwAnswerValue<u32>(path, out, HasMaterialFlag(1u << (id - Member_IsFrameAdditive)) ? 1u : 0u);
    return CPlugShaderGeneric::VirtualGet(path, out);
}

u32 CPlugShaderMaterial::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    // The range also covers EnvMapTexOp, which is stored through SetEnvMapTexOp with no range
    // check.
    if (id < Member_IsFrameAdditive || id > Member_EnvMapTexOp)
        return CPlugShaderGeneric::VirtualSet(path, value);
    u32 v;
    if (!MwTakeValue(path, value, v))
        return MwParam_NullOrRange;
    if (id == Member_EnvMapTexOp)
        SetEnvMapTexOp(v);
    else
    {
        SetMaterialFlag(1u << (id - Member_IsFrameAdditive), v != 0);
        SetDirty(true, true);
    }
    return MwParam_Ok;
}

u32 CPlugShaderMaterial::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Chunks ClassId to ClassId + 2 are handled here. The newest stores the flags as a raw word,
    // and the two older ones use PlugArchiveByteWord.
    if (chunkId < ClassId || chunkId > ClassId + 2)
        return CPlugShaderGeneric::ArchiveChunk(ar, chunkId);
    const bool writing = ar.IsWriting();
    m_MaterialFlags &= MaterialFlagsMask;
    if (chunkId == ClassId + 2)
        GxArchiveRawWord(ar, m_MaterialFlags);
    else
        PlugArchiveByteWord(ar, m_MaterialFlags);
    // After chunk ClassId, only the low four flag bits are kept and both shininess-use flags are
    // forced on.
    if (chunkId == ClassId)
        m_MaterialFlags =
            (m_MaterialFlags & 0x0Fu) | Flag_DoesEnvMapUseShinyness | Flag_DoesSpecularUseShinyness;
    m_MaterialFlags &= MaterialFlagsMask;
    ar.ArchiveNat32(&m_EnvMapTexOp);
    // A loaded operation outside GxTexOp_Count falls back to Add.
    if (!writing)
        m_EnvMapTexOp = PlugEnumInRange(m_EnvMapTexOp, GxTexOp_Count, GxTexOp_Add);
    // The five slots are archived in slot order, each as an owned address.
    for (CPlugBitmapAddress*& map : m_Maps)
        ArchiveOwnedAddress(ar, map);
    return 0;
}
