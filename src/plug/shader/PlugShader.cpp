/*
 * Implements the shader resource base: one packed flag word holds fill mode, z bias, receivers,
 * fog, sort parameters, vertex inputs and dirty bits, exposed as computed members, next to a list
 * of owned passes, a function shader and an optional solid-wired bitmap apply. Setters keep the
 * word in range and call SetDirty, which notifies a global hook when the shader turns from clean
 * to changed. Passes and bitmap addresses record this shader as owner, and one already owned is
 * refused. Loading reads the current or an older flag-word chunk, then OnLoaded rederives vertex
 * inputs, texture coordinate indexes and fog.
 */
#include "plug/shader/PlugShader.h"

#include "plug/func/FuncShader.h"
#include "plug/func/FuncShaders.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "plug/base/PlugFile.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapApply.h"
#include "plug/shader/PlugReflect.h"
#include "plug/shader/PlugShaderFiles.h"
#include "plug/shader/PlugShaderPass.h"
#include "system/SystemNodArchive.h"

#include <cctype>
#include <string_view>

MW_REGISTER_ABSTRACT(CPlugShader, CPlug)

CPlugShader::SChangedHook CPlugShader::s_ChangedHook;
// Zero, the start value, makes WalkSupportedPasses find no pass; otherwise a pass whose pixel
// shader version is above it is not usable.
u32 CPlugShader::s_MaxPixelShaderVersion = 0;

namespace
{
// Members kept in the flag word rather than a field: reads go through VirtualGet, and only the
// first form also allows writes through VirtualSet.
constexpr u32 Computed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
constexpr u32 ComputedReadOnly = MwAccess_Read | MwAccess_VirtualGet;
constexpr const char* s_FillModeNames[] = {"Solid", "Wired", "LineWired", "SolidWired"};
constexpr const char* s_SortPositionNames[] = {"Beginning", "Between Opaq/Trans", "Ending"};
// Clamps for BiasZ and SortIndex: a larger value is stored as the maximum, e.g. BiasZ 40 becomes
// 31.
constexpr u32 MaxBiasZ = 31;
constexpr u32 MaxSortIndex = 63;

// Bool members and the flag bit each one is; whether a set calls SetDirty.
struct SFlagMember
{
    u32 m_MemberId;
    u32 m_Flag;
    bool m_Dirty;
};
// Flag-backed bool members. Entries with m_Dirty false (translucency and the sort flags) change
// the word through VirtualSet without calling SetDirty.
constexpr SFlagMember s_FlagMembers[] = {
    {CPlugShader::Member_IsDoubleSided, CPlugShader::Flag_IsDoubleSided, true},
    {CPlugShader::Member_ShadowReceiver, CPlugShader::Flag_ShadowReceiver, true},
    {CPlugShader::Member_ProjectorReceiver, CPlugShader::Flag_ProjectorReceiver, true},
    {CPlugShader::Member_StaticLighting, CPlugShader::Flag_StaticLighting, true},
    {CPlugShader::Member_IsTranslucentBlended, CPlugShader::Flag_IsTranslucentBlended, false},
    {CPlugShader::Member_IsFogEyeZEnable, CPlugShader::Flag_IsFogEyeZEnable, true},
    {CPlugShader::Member_IsFogPlaneEnable, CPlugShader::Flag_IsFogPlaneEnable, true},
    {CPlugShader::Member_SortCustom, CPlugShader::Flag_SortCustom, false},
    {CPlugShader::Member_SortZTest, CPlugShader::Flag_SortZTest, false},
    {CPlugShader::Member_SortZWrite, CPlugShader::Flag_SortZWrite, false},
};

// Linear search; null means the id is not a flag member, and the caller then handles it by id or
// hands it to CPlug.
const SFlagMember* FindFlagMember(u32 id)
{
    for (const SFlagMember& m : s_FlagMembers)
        if (m.m_MemberId == id)
            return &m;
    return nullptr;
}

u32 Bit(u32 word, u32 bit)
{
    return (word >> bit) & 1u;
}

// The shared LogLine is cleared first so earlier text is not repeated, then ended with CRLF and
// flushed: one line per call.
void LogText(const char* text)
{
    LogLine.Clear();
    LogLine << text << "\r\n";
    LogFlush();
}
} // namespace

// Members with MW_NO_FIELD are bits of m_ShaderFlags answered by VirtualGet/VirtualSet;
// TexCoordCount and LightMapQuality are read straight from their fields.
struct CPlugShader::SMwMembers
{
    using C = CPlugShader;
    // Node members: reads use the field, but sets go through VirtualSet so the class, acceptance
    // and ownership checks apply.
    static constexpr u32 ByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
    static inline CMwMemberInfo IsDoubleSided =
        MwMemberValue(EMwType_Bool, Member_IsDoubleSided, "IsDoubleSided", MW_NO_FIELD, "DblSided", Computed);
    static inline CMwMemberInfo BiasZ =
        MwMemberValue(EMwType_Natural, Member_BiasZ, "BiasZ", MW_NO_FIELD, "BiasZ", Computed);
    static inline CMwMemberInfoEnum FillMode =
        MwMemberEnum(Member_FillMode, "FillMode", MW_NO_FIELD, "FillMode", Computed, MwToolFlags_Default, "",
                     s_FillModeNames);
    static inline CMwMemberInfo ShadowReceiver = MwMemberValue(
        EMwType_Bool, Member_ShadowReceiver, "ShadowReceiver", MW_NO_FIELD, "Shadow Receiver", Computed);
    static inline CMwMemberInfo ProjectorReceiver =
        MwMemberValue(EMwType_Bool, Member_ProjectorReceiver, "ProjectorReceiver", MW_NO_FIELD,
                      "Projector Receiver", Computed);
    static inline CMwMemberInfo StaticLighting = MwMemberValue(
        EMwType_Bool, Member_StaticLighting, "StaticLighting", MW_NO_FIELD, "StaticLighting", Computed);
    static inline CMwMemberInfo IsTranslucentBlended =
        MwMemberValue(EMwType_Bool, Member_IsTranslucentBlended, "IsTranslucentBlended", MW_NO_FIELD,
                      "IsTranslucent", ComputedReadOnly);
    static inline CMwMemberInfo IsFogEyeZEnable = MwMemberValue(
        EMwType_Bool, Member_IsFogEyeZEnable, "IsFogEyeZEnable", MW_NO_FIELD, "FogEyeZ", Computed);
    static inline CMwMemberInfo IsFogPlaneEnable = MwMemberValue(
        EMwType_Bool, Member_IsFogPlaneEnable, "IsFogPlaneEnable", MW_NO_FIELD, "FogPlane", Computed);
    static inline CMwMemberInfo TexCoordCount =
        MwMemberValue(EMwType_Natural, Member_TexCoordCount, "TexCoordCount",
                      MW_FIELD(C, m_NeededTexCoordCount), "NeededTexCoord", MwAccess_Read);
    static inline CMwMemberInfo LightMapQuality =
        MwMemberValue(EMwType_Real, Member_LightMapQuality, "LightMapQuality", MW_FIELD(C, m_LightMapQuality),
                      "LightMapQuality", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfoClass FuncShader =
        MwMemberClass(Member_FuncShader, "FuncShader", MW_FIELD(C, m_FuncShader), "FuncShader", ByNod,
                      MwToolFlags_Default, &CFuncShader::s_MwClassInfo);
    static inline CMwMemberInfoContainer Passes = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_ExactArray), Member_Passes, "Passes", MW_FIELD(C, m_Passes),
        "Passes",
        MwAccess_Read | MwAccess_Write | MwAccess_Add | MwAccess_Sub | MwAccess_VirtualSet |
            MwAccess_VirtualAdd | MwAccess_VirtualSub,
        MwToolFlags_Default, MwAccess_Read | MwAccess_Write, "Pass", &CPlugShaderPass::s_MwClassInfo);
    static inline CMwMemberInfoClass SolidWiredApply =
        MwMemberClass(Member_SolidWiredApply, "SolidWiredApply", MW_FIELD(C, m_SolidWiredApply),
                      "SolidWiredApply", ByNod, MwToolFlags_Default, &CPlugBitmapApply::s_MwClassInfo);
    static inline CMwMemberInfo SortCustom =
        MwMemberValue(EMwType_Bool, Member_SortCustom, "SortCustom", MW_NO_FIELD, "SortCustom", Computed);
    static inline CMwMemberInfoEnum SortPosition =
        MwMemberEnum(Member_SortPosition, "SortPosition", MW_NO_FIELD, "SortPosition", Computed,
                     MwToolFlags_Default, "", s_SortPositionNames);
    static inline CMwMemberInfo SortIndex =
        MwMemberValue(EMwType_Natural, Member_SortIndex, "SortIndex", MW_NO_FIELD, "SortIndex", Computed);
    static inline CMwMemberInfo SortZTest =
        MwMemberValue(EMwType_Bool, Member_SortZTest, "SortZTest", MW_NO_FIELD, "SortZTest", Computed);
    static inline CMwMemberInfo SortZWrite =
        MwMemberValue(EMwType_Bool, Member_SortZWrite, "SortZWrite", MW_NO_FIELD, "SortZWrite", Computed);
    static inline CMwMemberInfo* const Table[] = {&IsDoubleSided,
                                                  &BiasZ,
                                                  &FillMode,
                                                  &ShadowReceiver,
                                                  &ProjectorReceiver,
                                                  &StaticLighting,
                                                  &IsTranslucentBlended,
                                                  &IsFogEyeZEnable,
                                                  &IsFogPlaneEnable,
                                                  &TexCoordCount,
                                                  &LightMapQuality,
                                                  &FuncShader,
                                                  &Passes,
                                                  &SolidWiredApply,
                                                  &SortCustom,
                                                  &SortPosition,
                                                  &SortIndex,
                                                  &SortZTest,
                                                  &SortZWrite};
};
MW_REGISTER_MEMBERS(CPlugShader, CPlugShader::SMwMembers::Table)

CPlugShader::CPlugShader()
    : m_RendererData(nullptr), m_LightMapQuality(1.0f), m_ShaderFlags(DefaultFlags), m_NeededTexCoordCount(0),
      m_FuncShader(nullptr), m_SolidWiredApply(nullptr)
{
}

// Each pass has its owner cleared before its reference goes, so a pass still held elsewhere no
// longer points at this shader.
CPlugShader::~CPlugShader()
{
    MwStoreRef(m_FuncShader, nullptr);
    DropOwned(m_SolidWiredApply);
    DeleteAllPasses();
}

// ---------------------------------------------------------------------------
u32 CPlugShader::IsApplyShader() const
{
    return 0;
}

// Only a translucent shader is touched: unless its blend is SrcAlpha/InvSrcAlpha, both fog enables
// are cleared. With the One/Zero answer below, any translucent shader loses its fog.
void CPlugShader::UpdateTranslucency()
{
    if (!IsTranslucentBlended())
        return;
    u32 src = 0;
    u32 dst = 0;
    GetBlendFactors(src, dst);
    if (src != GxBlend_SrcAlpha || dst != GxBlend_InvSrcAlpha)
        m_ShaderFlags &= ~(Flag_IsFogEyeZEnable | Flag_IsFogPlaneEnable);
}

void CPlugShader::GetBlendFactors(u32& src, u32& dst) const
{
    src = GxBlend_One;
    dst = GxBlend_Zero;
}

// Any file is accepted on any pass; PassToSet consults this only when a file is given.
u32 CPlugShader::CanSetPassVertexShader(u32, CPlugFile*)
{
    return 1;
}

u32 CPlugShader::CanSetPassPixelShader(u32, CPlugFile*)
{
    return 1;
}

// ---------------------------------------------------------------------------
void CPlugShader::SetDirty(bool changed, bool valueChanged)
{
    // Flag_IsValueChanged is written on every call; Flag_IsChanged and the hook act only when that
    // state flips, and the hook fires only on the switch to changed with both callback and context
    // set. Two SetDirty(true, true) in a row call the hook once.
    SetFlag(Flag_IsValueChanged, valueChanged);
    if (HasFlag(Flag_IsChanged) == changed)
        return;
    SetFlag(Flag_IsChanged, changed);
    if (changed && s_ChangedHook.m_Callback && s_ChangedHook.m_Context)
        s_ChangedHook.m_Callback(s_ChangedHook.m_Context, this);
}

void CPlugShader::SetFlag(u32 flag, bool on)
{
    m_ShaderFlags = on ? (m_ShaderFlags | flag) : (m_ShaderFlags & ~flag);
}

// Only the bit changes: no SetDirty and no UpdateTranslucency.
void CPlugShader::SetTranslucentBlended(bool on)
{
    SetFlag(Flag_IsTranslucentBlended, on);
}

// Run after each flag-word chunk: a translucent shader never keeps the shadow-receiver bit, and
// static lighting is set whatever the archive held.
void CPlugShader::AdjustLoadedFlags()
{
    if (IsTranslucentBlended())
        m_ShaderFlags &= ~Flag_ShadowReceiver;
    m_ShaderFlags |= Flag_StaticLighting;
}

// Returns early when unchanged, so no SetDirty; the receiver, lighting and fog setters below mark
// dirty even when nothing changes.
void CPlugShader::SetIsDoubleSided(bool on)
{
    if (HasFlag(Flag_IsDoubleSided) == on)
        return;
    SetFlag(Flag_IsDoubleSided, on);
    SetDirty(true, true);
}

void CPlugShader::SetBiasZ(u32 bias)
{
    bias = bias > MaxBiasZ ? MaxBiasZ : bias;
    // The old bias bits are cleared before the clamped value is or'ed in.
    m_ShaderFlags = (m_ShaderFlags & ~Flags_Bias) | (bias << Flags_BiasShift);
    SetDirty(true, true);
}

void CPlugShader::SetFillMode(u32 mode)
{
    // Bits outside Flags_FillMode are dropped before the comparison, so an equal mode is a no-op.
    // Leaving solid-wired drops the solid-wired apply; entering it creates none.
    mode &= Flags_FillMode;
    if (mode == GetFillMode())
        return;
    m_ShaderFlags = (m_ShaderFlags & ~Flags_FillMode) | mode;
    if (mode != FillMode_SolidWired)
        DropOwned(m_SolidWiredApply);
    SetDirty(true, true);
}

void CPlugShader::SetReceivers(bool shadow, bool projector)
{
    SetFlag(Flag_ShadowReceiver, shadow);
    SetFlag(Flag_ProjectorReceiver, projector);
    SetDirty(true, true);
}

void CPlugShader::SetStaticLighting(bool on)
{
    SetFlag(Flag_StaticLighting, on);
    SetDirty(true, true);
}

// Position keeps its two low bits and the index clamps to 63. A translucent shader never gets the
// z-write bit. Unlike the other setters, nothing is marked dirty.
void CPlugShader::SetSortParams(bool custom, u32 position, u32 index, bool zTest, bool zWrite)
{
    index = index > MaxSortIndex ? MaxSortIndex : index;
    SetFlag(Flag_SortCustom, custom);
    m_ShaderFlags = (m_ShaderFlags & ~Flags_SortPosition) | ((position & 3u) << Flags_SortPositionShift);
    m_ShaderFlags = (m_ShaderFlags & ~Flags_SortIndex) | (index << Flags_SortIndexShift);
    SetFlag(Flag_SortZTest, zTest);
    SetFlag(Flag_SortZWrite, zWrite && !IsTranslucentBlended());
}

// Unlike setting the fog members through VirtualSet, this does not run UpdateTranslucency, so the
// bits stay as given.
void CPlugShader::SetFogEnables(bool eyeZ, bool plane)
{
    SetFlag(Flag_IsFogEyeZEnable, eyeZ);
    SetFlag(Flag_IsFogPlaneEnable, plane);
    SetDirty(true, true);
}

// A no-op when presence already matches. Turning on loads the system solid-wired bitmap; a missing
// node or one of another class leaves the bitmap null, yet the apply is still made, attached with
// a replace op and given world-vertex UVs. The fill mode is not checked and nothing is marked
// dirty.
void CPlugShader::SetHasSolidWiredApply(bool on)
{
    if (on == (m_SolidWiredApply != nullptr))
        return;
    if (!on)
    {
        DropOwned(m_SolidWiredApply);
        return;
    }
    CMwNod* nod = nullptr;
    LoadSystemNod(CSystemNodArchive::SystemFidBase | SystemFile_SolidWiredBitmap, nod);
    CPlugBitmap* bitmap =
        nod && nod->IsKindOf(CPlugBitmap::ClassId) ? static_cast<CPlugBitmap*>(nod) : nullptr;
    MwStoreRef(m_SolidWiredApply, new CPlugBitmapApply);
    m_SolidWiredApply->AttachWithOp(this, bitmap, -1, GxTexOp_Replace);
    m_SolidWiredApply->SetGenerateUV(GxUVGenerate_WorldVertex, false);
}

// A function shader refusing this shader is ignored and the old one kept; null always clears the
// reference.
void CPlugShader::SetFuncShader(CFuncShader* func)
{
    if (func && !func->AcceptsShader(this))
        return;
    MwStoreRef(m_FuncShader, func);
}

// ---------------------------------------------------------------------------
void CPlugShader::DeletePass(u32 index)
{
    // The index must lie inside the list. The owner is cleared before the reference goes; removing
    // the slot shifts later passes down.
    CPlugShaderPass*& slot = m_Passes[index];
    if (slot)
        slot->SetOwner(nullptr);
    MwStoreRef(slot, nullptr);
    m_Passes.RemoveRange(index, 1);
}

void CPlugShader::DeleteAllPasses()
{
    for (CPlugShaderPass*& pass : m_Passes)
    {
        if (pass)
            pass->SetOwner(nullptr);
        MwStoreRef(pass, nullptr);
    }
    m_Passes.SetCount(0);
}

CPlugShaderPass* CPlugShader::AppendPass(CPlugShaderPass* pass)
{
    const u32 count = m_Passes.GetCount();
    m_Passes.SetCount(count + 1);
    // The grown slot is nulled so MwStoreRef starts from an empty slot. The pass must not be null,
    // since its owner is set right after.
    m_Passes[count] = nullptr;
    MwStoreRef(m_Passes[count], pass);
    pass->SetOwner(this);
    return pass;
}

// The pass a shader file is set on: with a file, a new pass for the index
// just past the list (null when refused or beyond); without one, an
// existing pass only.
CPlugShaderPass* CPlugShader::PassToSet(u32 index, bool fileGiven, bool allowed)
{
    const u32 count = m_Passes.GetCount();
    if (!fileGiven)
        return index < count ? m_Passes[index] : nullptr;
    // With two passes and a file, index 2 appends a new pass and index 3 gives null; without a
    // file, index 1 gives pass 1 and index 2 gives null.
    if (!allowed || index > count)
        return nullptr;
    return index == count ? AppendPass(new CPlugShaderPass) : m_Passes[index];
}

// The index must be valid. A pass left with neither shader is removed, so clearing its last shader
// deletes the pass.
void CPlugShader::DeletePassIfEmpty(u32 index)
{
    const CPlugShaderPass* pass = m_Passes[index];
    if (!pass->GetVertexShader() && !pass->GetPixelShader())
        DeletePass(index);
}

// A null shader only reaches an existing pass; a non-null one may also append at the end if
// CanSetPassVertexShader agrees. Texture coordinate indexes depend on the vertex shaders, so they
// are recomputed.
void CPlugShader::SetPassVertexShader(u32 index, CPlugFile* vsh)
{
    CPlugShaderPass* pass = PassToSet(index, vsh != nullptr, vsh && CanSetPassVertexShader(index, vsh));
    if (!pass)
        return;
    pass->SetVertexShader(vsh);
    DeletePassIfEmpty(index);
    UpdateTexCoordIndexes();
    SetDirty(true, true);
}

void CPlugShader::SetPassPixelShader(u32 index, CPlugFile* psh)
{
    CPlugShaderPass* pass = PassToSet(index, psh != nullptr, psh && CanSetPassPixelShader(index, psh));
    if (!pass)
        return;
    pass->SetPixelShader(psh);
    DeletePassIfEmpty(index);
    SetDirty(true, true);
}

// The group is the first usable pass and the later passes without pixel
// shader or with the group's version. When the first usable pass has no pixel
// shader, the group's version is that of the first later usable pass with one.
CPlugShaderPass* CPlugShader::WalkSupportedPasses(u32 wanted, u32* count) const
{
    *count = 0;
    // With max 3 and passes whose pixel shader versions are 3, none, 2, 3, the group is passes 0,
    // 1 and 3: the count is 3 and wanted 2 gives pass 3. Null passes are never counted, and a
    // later pass above max never becomes the group's version.
    const u32 max = s_MaxPixelShaderVersion;
    if (max == 0 || m_Passes.GetCount() == 0)
        return nullptr;
    const auto usable = [max](const CPlugShaderPass* pass)
    { return pass && (!pass->GetPixelShader() || PlugPshVersion(pass->GetPixelShader()) <= max); };
    // The first usable pass is non-null, with no pixel shader or one whose version is at most max.
    u32 first = 0;
    while (first < m_Passes.GetCount() && !usable(m_Passes[first]))
        ++first;
    if (first == m_Passes.GetCount())
        return nullptr;
    bool hasVersion = m_Passes[first]->GetPixelShader() != nullptr;
    u32 version = hasVersion ? PlugPshVersion(m_Passes[first]->GetPixelShader()) : 0;
    CPlugShaderPass* found = nullptr;
    for (u32 i = first; i < m_Passes.GetCount(); ++i)
    {
        const CPlugShaderPass* pass = m_Passes[i];
        if (!pass)
            continue;
        if (i != first && pass->GetPixelShader())
        {
            const u32 v = PlugPshVersion(pass->GetPixelShader());
            if (!hasVersion && v <= max)
            {
                hasVersion = true;
                version = v;
            }
            if (v != version)
                continue;
        }
        // found is the wanted-th counted pass, from 0; count ends as the group's size whatever
        // wanted is, and found stays null when wanted is past it.
        if (*count == wanted)
            found = m_Passes[i];
        ++*count;
    }
    return found;
}

u32 CPlugShader::GetSupportedPassCount() const
{
    u32 count = 0;
    WalkSupportedPasses(0xFFFFFFFFu, &count);
    return count;
}

CPlugShaderPass* CPlugShader::GetSupportedPass(u32 index) const
{
    u32 count = 0;
    return WalkSupportedPasses(index, &count);
}

// m_NeededTexCoordCount ends as 0 with no used map, as the highest map index plus one when no
// vertex shader needs coordinates, else as the renumbered count. E.g. vshCount 2 and map indexes
// 0, -1, 3, 5 become 0, -1, 1, 1, giving 2 with the update logged; a single mapped map logs the
// warning and gives 1.
void CPlugShader::UpdateTexCoordIndexes()
{
    u32 vshCount = 0;
    for (const CPlugShaderPass* pass : m_Passes)
    {
        const u32 n = pass ? PlugVshTexCoordCount(pass->GetVertexShader()) : 0;
        vshCount = n > vshCount ? n : vshCount;
    }
    m_NeededTexCoordCount = 0;
    if (GetUsedMapCount() == 0)
        return;
    const u32 mapCount = GetMapCount();
    for (u32 i = 0; i < mapCount; ++i)
    {
        const CPlugBitmapAddress* map = GetMap(i);
        if (map && map->GetTexCoordIndex() >= static_cast<s32>(m_NeededTexCoordCount))
            m_NeededTexCoordCount = static_cast<u32>(map->GetTexCoordIndex() + 1);
    }
    if (vshCount == 0)
        return;
    s32 next = 0;
    s32 last = -1;
    bool unchanged = true;
    for (u32 i = 0; i < mapCount; ++i)
    {
        CPlugBitmapAddress* map = GetMap(i);
        if (!map || map->GetTexCoordIndex() == -1)
            continue;
        if (map->GetTexCoordIndex() != next)
        {
            map->SetTexCoordIndex(next);
            unchanged = false;
        }
        last = next;
        // next stops at vshCount - 1, so surplus maps share the last coordinate set.
        if (static_cast<u32>(next + 1) < vshCount)
            ++next;
    }
    if (!unchanged)
        LogText("BitmapAddress Indexs do not match with vsh => updated");
    if (static_cast<u32>(last + 1) != vshCount)
        LogText("Warning : Not enough valid layers for the Vsh");
    m_NeededTexCoordCount = static_cast<u32>(last + 1);
}

// With no passes the vertex-input bits stay as they were; otherwise they are rebuilt as the union
// of every pass vertex shader's inputs.
void CPlugShader::UpdateVertexInputFlags()
{
    if (m_Passes.GetCount() == 0)
        return;
    m_ShaderFlags &= ~Flags_VertexInputs;
    for (const CPlugShaderPass* pass : m_Passes)
        if (pass && pass->GetVertexShader())
            m_ShaderFlags |= PlugVshInputs(pass->GetVertexShader());
}

// ---------------------------------------------------------------------------
s32 CPlugShader::FindMapByName(const char* text) const
{
    // Case-insensitive substring search over map names; the first map whose name contains the text
    // wins, -1 when none does. E.g. "diff" finds "Diffuse". Null or empty text matches map 0
    // whenever there is a map.
    std::string_view wanted(text ? text : "");
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    const u32 count = GetMapCount();
    for (u32 i = 0; i < count; ++i)
    {
        CFastString name;
        GetMapName(i, name);
        const std::string_view hay(name.GetText(), name.GetLength());
        for (size_t at = 0; at + wanted.size() <= hay.size(); ++at)
        {
            size_t k = 0;
            while (k < wanted.size() && lower(hay[at + k]) == lower(wanted[k]))
                ++k;
            if (k == wanted.size())
                return static_cast<s32>(i);
        }
    }
    return -1;
}

CPlugBitmapAddress* CPlugShader::GetMapByName(const char* text) const
{
    const s32 index = FindMapByName(text);
    return index < 0 ? nullptr : GetMap(static_cast<u32>(index));
}

// False for an index past the maps, a missing map, or a key not found after the add. The four
// values are written only when one differs, so equal values do not mark the shader dirty.
bool CPlugShader::SetMapFxValue(u32 mapIndex, u32 key, const f32 (&values)[4])
{
    CPlugBitmapAddress* map = mapIndex < GetMapCount() ? GetMap(mapIndex) : nullptr;
    if (!map)
        return false;
    map->AddOrRemoveFxValue(key, true);
    f32* held = map->FindFxValue(key);
    if (!held)
        return false;
    if (held[0] != values[0] || held[1] != values[1] || held[2] != values[2] || held[3] != values[3])
    {
        for (u32 i = 0; i < 4; ++i)
            held[i] = values[i];
        SetDirty(true, true);
    }
    return true;
}

// False, changing nothing, when the map or the value is missing; a removal marks nothing dirty.
bool CPlugShader::RemoveMapFxValue(u32 mapIndex, u32 key)
{
    CPlugBitmapAddress* map = mapIndex < GetMapCount() ? GetMap(mapIndex) : nullptr;
    if (!map || !map->FindFxValue(key))
        return false;
    map->AddOrRemoveFxValue(key, false);
    return true;
}

// When no copy can be made, the kept bitmaps go back to this shader only.
CPlugShader* CPlugShader::DuplicateSharingBitmaps()
{
    // Each bitmap is taken off its address, with kept holding a reference meanwhile, so the
    // duplicate is made while the addresses hold no bitmap; afterwards the same bitmaps go back on
    // this shader and, at the same indexes, on the copy, which then shares them.
    const u32 count = GetBitmapAddressCount();
    CExactArray<CPlugBitmap*> kept;
    kept.SetCount(count);
    for (u32 i = 0; i < count; ++i)
    {
        kept[i] = nullptr;
        CPlugBitmapAddress* address = GetBitmapAddress(i);
        if (!address || !address->GetBitmap())
            continue;
        MwStoreRef(kept[i], address->GetBitmap());
        address->SetBitmap(nullptr);
    }
    CMwNod* copy = this;
    // The copy counts only when DuplicateNod succeeds with a different node of this class.
    const bool copied = DuplicateNod(copy, false) && copy && copy != this && copy->IsKindOf(ClassId);
    CPlugShader* shader = copied ? static_cast<CPlugShader*>(copy) : nullptr;
    for (u32 i = 0; i < count; ++i)
    {
        if (!kept[i])
            continue;
        if (CPlugBitmapAddress* address = GetBitmapAddress(i))
            address->SetBitmap(kept[i]);
        if (CPlugBitmapAddress* address = shader ? shader->GetBitmapAddress(i) : nullptr)
            address->SetBitmap(kept[i]);
        MwStoreRef(kept[i], nullptr);
    }
    return shader;
}

// ---------------------------------------------------------------------------
u32 CPlugShader::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    // Flag members answer 0 or 1, the four word fields their decoded values; every other member is
    // CPlug's.
    const u32 id = MwCurrentMemberId(path);
    if (const SFlagMember* flag = FindFlagMember(id))
        return MwAnswerValue<u32>(path, out, HasFlag(flag->m_Flag) ? 1u : 0u);
    switch (id)
    {
    case Member_BiasZ:
        return MwAnswerValue<u32>(path, out, GetBiasZ());
    case Member_FillMode:
        return MwAnswerValue<u32>(path, out, GetFillMode());
    case Member_SortPosition:
        return MwAnswerValue<u32>(path, out, GetSortPosition());
    case Member_SortIndex:
        return MwAnswerValue<u32>(path, out, GetSortIndex());
    default:
        return CPlug::VirtualGet(path, out);
    }
}

// With more path left, the set goes into the pass at that slot. Otherwise value is a node that
// must be a pass owned by no shader; the same pass again is Ok with no change. A null value
// answers NotFound, so elements are cleared only through VirtualSub. The replaced pass loses its
// owner.
u32 CPlugShader::SetPassesElement(CMwMemberPath* path, const void* value)
{
    CPlugShaderPass** slot = GetElementSlotByPath(m_Passes, path);
    if (!slot)
        return MwParam_NullOrRange;
    if (path->HasCurrent())
        return *slot ? (*slot)->ParamSet(path, value) : MwParam_NullOrRange;
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    if (!nod || !nod->IsKindOf(CPlugShaderPass::ClassId))
        return MwParam_NotFound;
    CPlugShaderPass* pass = static_cast<CPlugShaderPass*>(nod);
    if (pass == *slot)
        return MwParam_Ok;
    if (pass->GetOwner())
        return MwParam_NotFound;
    if (*slot)
        (*slot)->SetOwner(nullptr);
    MwStoreRef(*slot, pass);
    pass->SetOwner(this);
    SetDirty(true, true);
    return MwParam_Ok;
}

u32 CPlugShader::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id == Member_Passes)
    {
        path->Pop(nullptr);
        return SetPassesElement(path, value);
    }
    if (id == Member_FuncShader)
    {
        path->Pop(nullptr);
        if (path->HasCurrent())
            return m_FuncShader ? m_FuncShader->ParamSet(path, value) : MwParam_NullOrRange;
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        if (nod && !nod->IsKindOf(CFuncShader::ClassId))
            return MwParam_NotFound;
        CFuncShader* func = static_cast<CFuncShader*>(nod);
        // Setting a function-shader set that accepts this shader while a single function shader is
        // held adds the held one into the set before it is replaced.
        if (func && func->AcceptsShader(this) && func->IsKindOf(CFuncShaders::ClassId) && m_FuncShader &&
            !m_FuncShader->IsKindOf(CFuncShaders::ClassId))
            static_cast<CFuncShaders*>(func)->AddFuncShader(m_FuncShader);
        // Null clears; a refusing function shader leaves the old one, yet the answer is still Ok.
        SetFuncShader(func);
        return MwParam_Ok;
    }
    if (id == Member_SolidWiredApply)
    {
        path->Pop(nullptr);
        if (path->HasCurrent())
            return m_SolidWiredApply ? m_SolidWiredApply->ParamSet(path, value) : MwParam_NullOrRange;
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        if (nod && !nod->IsKindOf(CPlugBitmapApply::ClassId))
            return MwParam_NotFound;
        CPlugBitmapApply* apply = static_cast<CPlugBitmapApply*>(nod);
        if (apply == m_SolidWiredApply)
            return MwParam_Ok;
        // An apply already owned by a shader is refused; the old one is dropped before the new one
        // is stored and owned. The fill mode is not checked here.
        if (apply && apply->GetOwnerShader())
            return MwParam_NotFound;
        DropOwned(m_SolidWiredApply);
        MwStoreRef(m_SolidWiredApply, apply);
        if (apply)
            apply->SetOwnerShader(this);
        return MwParam_Ok;
    }
    const SFlagMember* flag = FindFlagMember(id);
    // Only flag members and the four word fields are handled below; anything else goes to CPlug.
    if (!flag && id != Member_BiasZ && id != Member_FillMode && id != Member_SortPosition &&
        id != Member_SortIndex)
        return CPlug::VirtualSet(path, value);
    u32 v;
    if (!MwTakeValue(path, value, v))
        return MwParam_NullOrRange;
    if (flag)
    {
        SetFlag(flag->m_Flag, v != 0);
        // Fog flags rerun UpdateTranslucency, so on a translucent shader without alpha blending
        // the fog bit just set is cleared again.
        if (id == Member_IsFogEyeZEnable || id == Member_IsFogPlaneEnable)
            UpdateTranslucency();
        if (flag->m_Dirty)
            SetDirty(true, true);
        return MwParam_Ok;
    }
    switch (id)
    {
    case Member_BiasZ:
        SetBiasZ(v);
        break;
    case Member_FillMode:
        SetFillMode(v);
        break;
    // Sort position and sort index set this way mark nothing dirty; the position keeps two bits
    // and the index clamps to 63.
    case Member_SortPosition:
        m_ShaderFlags = (m_ShaderFlags & ~Flags_SortPosition) | ((v & 3u) << Flags_SortPositionShift);
        break;
    default:
        v = v > MaxSortIndex ? MaxSortIndex : v;
        m_ShaderFlags = (m_ShaderFlags & ~Flags_SortIndex) | (v << Flags_SortIndexShift);
        break;
    }
    return MwParam_Ok;
}

// With more path left the add goes into the addressed pass; otherwise the value must be a pass
// owned by no shader, which is appended and owned. A null or owned node answers NotFound.
u32 CPlugShader::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Passes)
        return CPlug::VirtualAdd(path, value);
    path->Pop(nullptr);
    if (path->HasCurrent())
    {
        CPlugShaderPass** slot = GetElementSlotByPath(m_Passes, path);
        return slot && *slot ? (*slot)->ParamAdd(path, value) : MwParam_NullOrRange;
    }
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    if (!nod || !nod->IsKindOf(CPlugShaderPass::ClassId) || static_cast<CPlugShaderPass*>(nod)->GetOwner())
        return MwParam_NotFound;
    AppendPass(static_cast<CPlugShaderPass*>(nod));
    SetDirty(true, true);
    return MwParam_Ok;
}

u32 CPlugShader::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Passes)
        return CPlug::VirtualSub(path, value);
    path->Pop(nullptr);
    CPlugShaderPass** slot = GetElementSlotByPath(m_Passes, path);
    if (!slot)
        return MwParam_NullOrRange;
    if (path->HasCurrent())
        return *slot ? (*slot)->ParamSub(path, value) : MwParam_NullOrRange;
    // The element index is the slot's distance from the start of the array.
    DeletePass(static_cast<u32>(slot - m_Passes.GetData()));
    SetDirty(true, true);
    return MwParam_Ok;
}

// ---------------------------------------------------------------------------
void CPlugShader::ArchiveFlagWord(CClassicArchive& ar)
{
    // Unused bits are cleared before writing and again after reading, so they never reach an
    // archive nor survive a load.
    m_ShaderFlags &= ~Flags_Unused;
    GxArchiveRawWord(ar, m_ShaderFlags);
    m_ShaderFlags &= ~Flags_Unused;
}

// Two-word form: the first word gives only the fill mode, the second the rest, moved into the
// current layout, and the current sort fields are kept. E.g. a second word of 0x105 gives bias 5
// and the translucent bit; a non-translucent shader gets both fog enables.
void CPlugShader::ReadOldFlags2005(CClassicArchive& ar)
{
    u32 first = 0;
    u32 second = 0;
    GxArchiveRawWord(ar, first);
    GxArchiveRawWord(ar, second);
    const u32 translucent = Bit(second, 8);
    u32 word = m_ShaderFlags &
               (Flag_SortCustom | Flags_SortIndex | Flags_SortPosition | Flag_SortZTest | Flag_SortZWrite);
    word |= first & Flags_FillMode;
    word |= (second & 0x1Fu) << Flags_BiasShift;
    word |= translucent << 7;
    word |= ((second >> 9) & 0x7u) << 8;
    word |= Bit(second, 12) << 11;
    word |= Bit(second, 13) << 12;
    word |= Bit(second, 14) << 13;
    word |= Bit(second, 15) << 14;
    word |= ((second >> 16) & 0x3u) << 15;
    if (!translucent)
        word |= Flag_IsFogEyeZEnable | Flag_IsFogPlaneEnable;
    m_ShaderFlags = word;
}

void CPlugShader::ReadOldFlags2008(CClassicArchive& ar)
{
    u32 old = 0;
    GxArchiveRawWord(ar, old);
    u32 bias = (old >> 2) & 0xFFu;
    // The old bias had eight bits: 255 becomes 31 and values above 16 become 16, e.g. 20 gives 16
    // and 9 stays 9.
    bias = bias == 255 ? 31 : (bias > 16 ? 16 : bias);
    const u32 translucent = Bit(old, 10);
    u32 word = m_ShaderFlags & (Flag_SortZTest | Flag_SortZWrite);
    word |= old & Flags_FillMode;
    word |= bias << Flags_BiasShift;
    word |= translucent << 7;
    word |= ((old >> 11) & 0x7u) << 8;
    word |= Bit(old, 14) << 11;
    word |= Bit(old, 15) << 12;
    word |= Bit(old, 16) << 13;
    word |= Bit(old, 17) << 14;
    word |= ((old >> 18) & 0x3u) << 15;
    word |= (Bit(old, 20) ^ 1u) << 17;
    word |= ((old >> 21) & 0x3Fu) << Flags_SortIndexShift;
    word |= Bit(old, 29) << Flags_SortPositionShift;
    if (!translucent)
        word |= Flag_IsFogEyeZEnable | Flag_IsFogPlaneEnable;
    m_ShaderFlags = word;
}

// The word is mostly in place already: the sort index is copied at its position, the five-bit bias
// is capped at 16, bit 17 is inverted and bits 26 to 28 are moved; the fog enables are not forced.
void CPlugShader::ReadOldFlags2009(CClassicArchive& ar)
{
    u32 old = 0;
    GxArchiveRawWord(ar, old);
    u32 bias = (old >> 2) & 0x1Fu;
    bias = bias > 16 ? 16 : bias;
    u32 word = m_ShaderFlags & (Flag_SortZTest | Flag_SortZWrite);
    word |= old & Flags_FillMode;
    word |= bias << Flags_BiasShift;
    word |= old & 0x1FF80u; // bits 7-16
    word |= (Bit(old, 17) ^ 1u) << 17;
    word |= old & Flags_SortIndex;
    word |= Bit(old, 26) << Flags_SortPositionShift;
    word |= Bit(old, 27) << 28;
    word |= Bit(old, 28) << 29;
    m_ShaderFlags = word;
}

// On read the function shader goes through SetFuncShader, so a refusing one is dropped. Pass
// references follow the count, then the solid-wired apply. The count is checked against the bytes
// left before the list is sized; null passes and already owned ones, a repeat of a pass just taken
// included, are skipped and the list compacted: three read with the second owned elsewhere leave
// two.
void CPlugShader::ArchivePassesChunk(CClassicArchive& ar)
{
    const bool writing = ar.IsWriting();
    CMwNod* func = m_FuncShader;
    CSystemNodArchive::ArchiveNodRefOfClass(ar, func, CFuncShader::ClassId);
    if (!writing)
        SetFuncShader(static_cast<CFuncShader*>(func));

    u32 count = m_Passes.GetCount();
    ar.ArchiveNat32(&count);
    if (writing)
    {
        for (CPlugShaderPass* pass : m_Passes)
        {
            CMwNod* nod = pass;
            ar.ArchiveNodRef(nod);
        }
        CMwNod* apply = m_SolidWiredApply;
        ar.ArchiveNodRef(apply);
        return;
    }
    PlugCheckCount(ar, count, 4);
    // The passes and applies read here are held counted by their shader: the
    // load lets go of its own reference with the load, so one the shader
    // refuses, or lets go later (OnLoaded drops the solid-wired apply of
    // another fill mode), is freed then.
    DeleteAllPasses();
    m_Passes.SetCount(count);
    for (CPlugShaderPass*& slot : m_Passes)
        slot = nullptr;
    u32 kept = 0;
    for (u32 i = 0; i < count; ++i)
    {
        CMwNod* nod = nullptr;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CPlugShaderPass::ClassId);
        CSystemNodArchive::DropReadNod(ar, nod);
        CPlugShaderPass* pass = static_cast<CPlugShaderPass*>(nod);
        if (!pass)
            continue;
        if (pass->GetOwner())
        {
            LogText("Shader pass already owned by a shader: ignored");
            continue;
        }
        MwStoreRef(m_Passes[kept], pass);
        pass->SetOwner(this);
        ++kept;
    }
    m_Passes.SetCount(kept);

    DropOwned(m_SolidWiredApply);
    CMwNod* nod = nullptr;
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CPlugBitmapApply::ClassId);
    CPlugBitmapApply* apply = static_cast<CPlugBitmapApply*>(nod);
    CSystemNodArchive::DropReadNod(ar, apply);
    // The apply is kept only when AdoptOwned accepts it; OnLoaded later drops it if the fill mode
    // is not solid-wired.
    if (apply && AdoptOwned(apply))
        MwStoreRef(m_SolidWiredApply, apply);
}

// Null gives false; an address owned by any shader, this one included, is logged and refused;
// otherwise this shader becomes its owner while the caller stores the reference.
bool CPlugShader::AdoptOwned(CPlugBitmapAddress* address)
{
    if (!address)
        return false;
    if (address->GetOwnerShader())
    {
        LogText("Bitmap address already owned by a shader: ignored");
        return false;
    }
    address->SetOwnerShader(this);
    return true;
}

// Writing stores the reference as it is. Reading first drops the held address, then stores the
// read one only when AdoptOwned accepts it, else leaves the slot empty.
void CPlugShader::ArchiveOwnedAddress(CClassicArchive& ar, CPlugBitmapAddress*& slot)
{
    if (ar.IsWriting())
    {
        CMwNod* nod = slot;
        ar.ArchiveNodRef(nod);
        return;
    }
    DropOwned(slot);
    CMwNod* nod = nullptr;
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CPlugBitmapAddress::ClassId);
    CPlugBitmapAddress* address = static_cast<CPlugBitmapAddress*>(nod);
    CSystemNodArchive::DropReadNod(ar, address);
    if (AdoptOwned(address))
        MwStoreRef(slot, address);
}

// The held address is dropped first; the new one is attached to this shader with the bitmap and
// coordinate index, and returned.
CPlugBitmapAddress* CPlugShader::NewOwnedAddress(CPlugBitmapAddress*& slot, CPlugBitmap* bitmap,
                                                 s32 texCoordIndex)
{
    DropOwned(slot);
    MwStoreRef(slot, new CPlugBitmapAddress);
    slot->Attach(this, bitmap, texCoordIndex);
    return slot;
}

// Null drops the held address. Otherwise a missing one is first made from the given bitmap and
// index, then every setting is copied in with CopyFrom; the given address itself is not adopted.
void CPlugShader::SetOwnedAddressFrom(CPlugBitmapAddress*& slot, CPlugBitmapAddress* given)
{
    if (!given)
    {
        DropOwned(slot);
        return;
    }
    if (!slot)
        NewOwnedAddress(slot, given->GetBitmap(), given->GetTexCoordIndex());
    slot->CopyFrom(given);
}

// ClassId holds the flag word and light map quality, ClassId + 10 the flag word alone, and +5, +8
// and +9 read older flag words. Chunks +1 to +4 and +6 archive nothing. The passes chunk returns
// before AdjustLoadedFlags, which each flag chunk runs.
u32 CPlugShader::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ClassId:
        ArchiveFlagWord(ar);
        ar.ArchiveReal(&m_LightMapQuality);
        break;
    case ClassId + 1:
    case ClassId + 2:
    case ClassId + 3:
    case ClassId + 4:
    case ClassId + 6:
        return 0;
    case ClassId + 5:
        ReadOldFlags2005(ar);
        break;
    case ClassId + 7:
        ArchivePassesChunk(ar);
        return 0;
    case ClassId + 8:
        ReadOldFlags2008(ar);
        break;
    case ClassId + 9:
        ReadOldFlags2009(ar);
        break;
    case ClassId + 10:
        ArchiveFlagWord(ar);
        break;
    default:
        return CPlug::ArchiveChunk(ar, chunkId);
    }
    AdjustLoadedFlags();
    return 0;
}

// Passes get this shader as owner again, then vertex inputs, texture coordinate indexes and fog
// are rederived, a solid-wired apply is dropped unless the fill mode is solid-wired, and the
// shader is marked dirty, firing the hook if it was clean.
void CPlugShader::OnLoaded()
{
    CPlug::OnLoaded();
    for (CPlugShaderPass* pass : m_Passes)
        if (pass)
            pass->SetOwner(this);
    UpdateVertexInputFlags();
    UpdateTexCoordIndexes();
    UpdateTranslucency();
    if (GetFillMode() != FillMode_SolidWired)
        DropOwned(m_SolidWiredApply);
    SetDirty(true, true);
}
