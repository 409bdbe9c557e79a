/*
 * Implements a legacy shader that works in one of two modes, chosen by m_ShaderMode: a list of
 * owned bitmap applys with source and destination blend factors, or five fixed material map slots
 * with switches for opacity, shininess and the environment map. The colour and lighting fields are
 * shared by both modes, and ConvertToShader copies them into a new CPlugShaderMaterial or
 * CPlugShaderApply. Setters that belong to one mode first switch to it; a mode change recomputes
 * the texture coordinate count from the layers of the new mode, and the layers of the other mode
 * are kept, not freed. Reflected members that have no field or need side effects are routed
 * through VirtualGet, VirtualSet, VirtualAdd and VirtualSub, and ArchiveChunk reads and writes
 * several chunk layouts.
 */
#include "plug/shader/PlugShaderOld.h"

#include "plug/func/FuncShader.h"
#include "plug/func/FuncShaders.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "geometry/GmRecordBytes.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapApply.h"
#include "plug/shader/PlugReflect.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderEnums.h"
#include "plug/shader/PlugShaderFiles.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/text/PlugFilePsh.h"
#include "plug/text/PlugFileVsh.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisual.h"

#include <cmath>
#include <cstdio>
#include <vector>

// Registers the class with CPlug as its parent, so calls it does not handle go up to CPlug.
MW_REGISTER_CLASS(CPlugShaderOld, CPlug)

namespace
{
// Access flags for members that are read and written straight through their field.
constexpr u32 Plain = MwAccess_Read | MwAccess_Write;
// Adds MwAccess_VirtualSet, so writes to these members go to VirtualSet and through the setters,
// which switch the mode or update state that depends on the value.
constexpr u32 BySetter = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
// Adds MwAccess_VirtualGet as well, for members with no field (BiasZ and the map slots) whose
// value VirtualGet has to supply.
constexpr u32 ShaderOldComputed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
// Name tables indexed by enum value: the ShaderMode and FillMode values, and the slot order of the
// material maps that GetLayer uses for layer names.
constexpr const char* s_ShaderModeNames[] = {"MultiTexApply", "MaterialMap"};
constexpr const char* s_FillModeNames[] = {"Solid", "Wired", "LineWired"};
constexpr const char* s_LayerNames[] = {"Diffuse", "LightMap", "BumpMap", "SelfIllum", "EnvMap"};
// SetBiasZ stores at most 16, but keeps 255 as its own value; ConvertToShader turns 255, and
// anything above 31, into 31.
constexpr u32 MaxStoredBias = 16;
constexpr u8 BiasAsLargest = 255;
constexpr u32 MaxConvertedBias = 31;
// Dynamic kinds given to the environment map's bitmap by the PresetEnvMap presets below.
constexpr u32 DynamicKind_Static = 0;
constexpr u32 DynamicKind_NormalModulate = 6;
constexpr u32 DynamicKind_NormalAdd = 7;
// GetColors treats a diffuse colour whose three channels are all below this value in magnitude as
// black.
constexpr f32 ShaderOldTolerance = 0.00001f;

// Writes one line to the log, ending it with a carriage return and line feed.
void LogText(const char* text)
{
    LogLine.Clear();
    LogLine << text << "\r\n";
    LogFlush();
}

// Copies only the three colour channels from rgb; callers that also pass an alpha store it in a
// separate field.
void SetColor(SMwColor& color, const f32* rgb)
{
    color = SMwColor{rgb[0], rgb[1], rgb[2]};
}

// Packs the colour into a three-float array so that one ArchiveReal call serves both reading and
// writing, then stores the array back; when writing, the stored values are the ones just written.
void ArchiveColor(CClassicArchive& ar, SMwColor& color)
{
    f32 rgb[3] = {color.r, color.g, color.b};
    ar.ArchiveReal(rgb, 3);
    SetColor(color, rgb);
}

// The node a set gives, when of the class (or null); false for another class.
template <class T>
bool TakeNodOfClass(const void* value, u32 classId, T*& out)
{
    // A null value passes the class test, so setting a member to null is accepted and clears it.
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    if (nod && !nod->IsKindOf(classId))
        return false;
    out = static_cast<T*>(nod);
    return true;
}
} // namespace

// Reflection table of the class. The first string is the member name and the second is its display
// name. TexCoordCount and IsTranslucentBlended are read-only because they are derived from the
// layers and the blend settings. BiasZ and the five map members have no field and are answered by
// VirtualGet.
struct CPlugShaderOld::SMwMembers
{
    using C = CPlugShaderOld;
    static inline CMwMemberInfo UseAmbient = MwMemberValue(EMwType_Bool, Member_UseAmbient, "UseAmbient",
                                                           MW_FIELD(C, m_UseAmbient), "Ambient", Plain);
    static inline CMwMemberInfo UseAmbientCV = MwMemberValue(
        EMwType_Bool, Member_UseAmbientCV, "UseAmbientCV", MW_FIELD(C, m_UseAmbientCV), "AmbientCV", Plain);
    static inline CMwMemberInfo AmbientRGB = MwMemberValue(EMwType_Color, Member_AmbientRGB, "AmbientRGB",
                                                           MW_FIELD(C, m_AmbientRGB), "AmbientRGB", Plain);
    static inline CMwMemberInfo UseDiffuse = MwMemberValue(EMwType_Bool, Member_UseDiffuse, "UseDiffuse",
                                                           MW_FIELD(C, m_UseDiffuse), "Diffuse", Plain);
    static inline CMwMemberInfo UseDiffuseCV = MwMemberValue(
        EMwType_Bool, Member_UseDiffuseCV, "UseDiffuseCV", MW_FIELD(C, m_UseDiffuseCV), "DiffuseCV", Plain);
    static inline CMwMemberInfo DiffuseRGB = MwMemberValue(EMwType_Color, Member_DiffuseRGB, "DiffuseRGB",
                                                           MW_FIELD(C, m_DiffuseRGB), "DiffuseRGB", Plain);
    static inline CMwMemberInfoRealRange DiffuseAlpha =
        MwMemberRealRange(Member_DiffuseAlpha, "DiffuseAlpha", MW_FIELD(C, m_DiffuseAlpha), "DiffuseAlpha",
                          Plain, MwToolFlags_Default, 0.0f, 1.0f);
    static inline CMwMemberInfo UseSpecular = MwMemberValue(EMwType_Bool, Member_UseSpecular, "UseSpecular",
                                                            MW_FIELD(C, m_UseSpecular), "Specular", Plain);
    static inline CMwMemberInfo SpecularRGB = MwMemberValue(EMwType_Color, Member_SpecularRGB, "SpecularRGB",
                                                            MW_FIELD(C, m_SpecularRGB), "SpecularRGB", Plain);
    static inline CMwMemberInfoRealRange SpecularExp =
        MwMemberRealRange(Member_SpecularExp, "SpecularExp", MW_FIELD(C, m_SpecularExp), "SpecularExp", Plain,
                          MwToolFlags_Default, 0.5f, 90.0f);
    static inline CMwMemberInfo UseEmissive = MwMemberValue(EMwType_Bool, Member_UseEmissive, "UseEmissive",
                                                            MW_FIELD(C, m_UseEmissive), "Emissive", Plain);
    static inline CMwMemberInfo UseEmissiveCV =
        MwMemberValue(EMwType_Bool, Member_UseEmissiveCV, "UseEmissiveCV", MW_FIELD(C, m_UseEmissiveCV),
                      "EmissiveCV", Plain);
    static inline CMwMemberInfo EmissiveRGB = MwMemberValue(EMwType_Color, Member_EmissiveRGB, "EmissiveRGB",
                                                            MW_FIELD(C, m_EmissiveRGB), "EmisiveRGB", Plain);
    static inline CMwMemberInfo IsDoubleSided = MwMemberValue(
        EMwType_Bool, Member_IsDoubleSided, "IsDoubleSided", MW_FIELD(C, m_IsDoubleSided), "DblSided", Plain);
    static inline CMwMemberInfo NormalizeNs = MwMemberValue(EMwType_Bool, Member_NormalizeNs, "NormalizeNs",
                                                            MW_FIELD(C, m_NormalizeNs), "NormalizeNs", Plain);
    static inline CMwMemberInfoEnum FillMode =
        MwMemberEnum(Member_FillMode, "FillMode", MW_FIELD(C, m_FillMode), "FillMode", Plain,
                     MwToolFlags_Default, "", s_FillModeNames);
    static inline CMwMemberInfo WireRGB =
        MwMemberValue(EMwType_Color, Member_WireRGB, "WireRGB", MW_FIELD(C, m_WireRGB), "WireRGB", Plain);
    static inline CMwMemberInfoRealRange WireAlpha =
        MwMemberRealRange(Member_WireAlpha, "WireAlpha", MW_FIELD(C, m_WireAlpha), "WireAlpha", Plain,
                          MwToolFlags_Default, 0.0f, 1.0f);
    static inline CMwMemberInfo ShadowReceiver =
        MwMemberValue(EMwType_Bool, Member_ShadowReceiver, "ShadowReceiver", MW_FIELD(C, m_ShadowReceiver),
                      "Shadow Receiver", Plain);
    static inline CMwMemberInfo ProjectorReceiver =
        MwMemberValue(EMwType_Bool, Member_ProjectorReceiver, "ProjectorReceiver",
                      MW_FIELD(C, m_ProjectorReceiver), "Projector Receiver", Plain);
    static inline CMwMemberInfo StaticLighting =
        MwMemberValue(EMwType_Bool, Member_StaticLighting, "StaticLighting", MW_FIELD(C, m_StaticLighting),
                      "StaticLighting", BySetter);
    static inline CMwMemberInfo BiasZ =
        MwMemberValue(EMwType_Natural, Member_BiasZ, "BiasZ", MW_NO_FIELD, "BiasZ", ShaderOldComputed);
    static inline CMwMemberInfoEnum ShaderMode =
        MwMemberEnum(Member_ShaderMode, "ShaderMode", MW_FIELD(C, m_ShaderMode), "ShaderMode", BySetter,
                     MwToolFlags_Default, "", s_ShaderModeNames);
    static inline CMwMemberInfo TexCoordCount =
        MwMemberValue(EMwType_Natural, Member_TexCoordCount, "TexCoordCount", MW_FIELD(C, m_TexCoordCount),
                      "NeededTexCoord", MwAccess_Read);
    static inline CMwMemberInfo IsFrameAdditive =
        MwMemberValue(EMwType_Bool, Member_IsFrameAdditive, "IsFrameAdditive", MW_FIELD(C, m_IsFrameAdditive),
                      "IsFrameAdditive", BySetter);
    static inline CMwMemberInfo HasOpacityInVertexColors =
        MwMemberValue(EMwType_Bool, Member_HasOpacityInVertexColors, "HasOpacityInVertexColors",
                      MW_FIELD(C, m_HasOpacityInVertexColors), "OpacitiyInCV", BySetter);
    static inline CMwMemberInfoEnum EnvMapTexOp =
        MwMemberEnum(Member_EnvMapTexOp, "EnvMapTexOp", MW_FIELD(C, m_EnvMapTexOp), "EnvMapTexOp", BySetter,
                     MwToolFlags_Default, "", g_GxTexOpNames);
    static inline CMwMemberInfo IsTranslucentBlended =
        MwMemberValue(EMwType_Bool, Member_IsTranslucentBlended, "IsTranslucentBlended",
                      MW_FIELD(C, m_IsTranslucentBlended), "IsTranslucent", MwAccess_Read);
    static inline CMwMemberInfoEnum BlendSrc =
        MwMemberEnum(Member_BlendSrc, "BlendSrc", MW_FIELD(C, m_SrcBlending), "BlendSrc", BySetter,
                     MwToolFlags_Default, "", g_GxBlendFactorNames);
    static inline CMwMemberInfoEnum BlendDst =
        MwMemberEnum(Member_BlendDst, "BlendDst", MW_FIELD(C, m_DstBlending), "BlendDst", BySetter,
                     MwToolFlags_Default, "", g_GxBlendFactorNames);
    // Adding and removing applys goes through VirtualAdd and VirtualSub, which store a new copy of
    // the value given and release the removed element's reference; the elements themselves are
    // read-only.
    static inline CMwMemberInfoContainer BitmapApplys = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_ExactArray), Member_BitmapApplys, "BitmapApplys",
        MW_FIELD(C, m_BitmapApplys), "Applys",
        MwAccess_Read | MwAccess_Add | MwAccess_Sub | MwAccess_VirtualAdd | MwAccess_VirtualSub,
        MwToolFlags_Default, MwAccess_Read, "Apply", &CPlugBitmapApply::s_MwClassInfo);
    static inline CMwMemberInfo HasOpacityInDiffuse =
        MwMemberValue(EMwType_Bool, Member_HasOpacityInDiffuse, "HasOpacityInDiffuse",
                      MW_FIELD(C, m_HasOpacityInDiffuse), "OpacityInDiffuse", BySetter);
    static inline CMwMemberInfo HasShinynessInDiffuse =
        MwMemberValue(EMwType_Bool, Member_HasShinynessInDiffuse, "HasShinynessInDiffuse",
                      MW_FIELD(C, m_HasShinynessInDiffuse), "ShinynessInDiffuse", BySetter);
    // The five map members must stay consecutive and in slot order: VirtualGet and VirtualSet turn
    // the member id into a slot by subtracting Member_MapDiffuse.
    static inline CMwMemberInfoClass MapDiffuse =
        MwMemberClass(Member_MapDiffuse, "MapDiffuse", MW_NO_FIELD, "Diffuse", ShaderOldComputed,
                      MwToolFlags_Default, &CPlugBitmapAddress::s_MwClassInfo);
    static inline CMwMemberInfoClass MapLight =
        MwMemberClass(Member_MapLight, "MapLight", MW_NO_FIELD, "Light", ShaderOldComputed,
                      MwToolFlags_Default, &CPlugBitmapAddress::s_MwClassInfo);
    static inline CMwMemberInfoClass MapBump =
        MwMemberClass(Member_MapBump, "MapBump", MW_NO_FIELD, "Bump", ShaderOldComputed, MwToolFlags_Default,
                      &CPlugBitmapAddress::s_MwClassInfo);
    static inline CMwMemberInfoClass MapSelfIllum =
        MwMemberClass(Member_MapSelfIllum, "MapSelfIllum", MW_NO_FIELD, "SelfIllum", ShaderOldComputed,
                      MwToolFlags_Default, &CPlugBitmapAddress::s_MwClassInfo);
    static inline CMwMemberInfoClass MapEnv =
        MwMemberClass(Member_MapEnv, "MapEnv", MW_NO_FIELD, "Environmt", ShaderOldComputed,
                      MwToolFlags_Default, &CPlugBitmapAddress::s_MwClassInfo);
    static inline CMwMemberInfoClass VertexShader =
        MwMemberClass(Member_VertexShader, "VertexShader", MW_FIELD(C, m_VertexShader), "VertexShader",
                      BySetter, MwToolFlags_Default, &CPlugFileVsh::s_MwClassInfo);
    static inline CMwMemberInfoClass PixelShader =
        MwMemberClass(Member_PixelShader, "PixelShader", MW_FIELD(C, m_PixelShader), "PixelShader", BySetter,
                      MwToolFlags_Default, &CPlugFilePsh::s_MwClassInfo);
    static inline CMwMemberInfoClass FuncShader =
        MwMemberClass(Member_FuncShader, "FuncShader", MW_FIELD(C, m_FuncShader), "FuncShader", BySetter,
                      MwToolFlags_Default, &CFuncShader::s_MwClassInfo);
    // Table of members registered for the class below.
    static inline CMwMemberInfo* const Table[] = {&UseAmbient,
                                                  &UseAmbientCV,
                                                  &AmbientRGB,
                                                  &UseDiffuse,
                                                  &UseDiffuseCV,
                                                  &DiffuseRGB,
                                                  &DiffuseAlpha,
                                                  &UseSpecular,
                                                  &SpecularRGB,
                                                  &SpecularExp,
                                                  &UseEmissive,
                                                  &UseEmissiveCV,
                                                  &EmissiveRGB,
                                                  &IsDoubleSided,
                                                  &NormalizeNs,
                                                  &FillMode,
                                                  &WireRGB,
                                                  &WireAlpha,
                                                  &ShadowReceiver,
                                                  &ProjectorReceiver,
                                                  &StaticLighting,
                                                  &BiasZ,
                                                  &ShaderMode,
                                                  &TexCoordCount,
                                                  &IsFrameAdditive,
                                                  &HasOpacityInVertexColors,
                                                  &EnvMapTexOp,
                                                  &IsTranslucentBlended,
                                                  &BlendSrc,
                                                  &BlendDst,
                                                  &BitmapApplys,
                                                  &HasOpacityInDiffuse,
                                                  &HasShinynessInDiffuse,
                                                  &MapDiffuse,
                                                  &MapLight,
                                                  &MapBump,
                                                  &MapSelfIllum,
                                                  &MapEnv,
                                                  &VertexShader,
                                                  &PixelShader,
                                                  &FuncShader};
};
MW_REGISTER_MEMBERS(CPlugShaderOld, CPlugShaderOld::SMwMembers::Table)

CPlugShaderOld::CPlugShaderOld()
    : m_ShaderMode(ShaderMode_MaterialMap), m_UseAmbient(1), m_UseAmbientCV(0), m_AmbientRGB{1, 1, 1},
      m_UseDiffuse(1), m_UseDiffuseCV(0), m_DiffuseRGB{1, 1, 1}, m_DiffuseAlpha(1),
      m_UseSpecular(0), m_SpecularRGB{1, 1, 1}, m_SpecularExp(20), m_UseEmissive(0),
      m_UseEmissiveCV(0), m_EmissiveRGB{0, 0, 0}, m_HighlightRGB{0, 0, 0}, m_IsDoubleSided(0),
      m_NormalizeNs(0), m_FillMode(FillMode_Solid), m_WireRGB{1, 1, 1}, m_WireAlpha(1), m_ShadowReceiver(0),
      m_ProjectorReceiver(0), m_StaticLighting(0), m_BiasZ(0), m_TexCoordCount(0), m_IsTranslucentBlended(0),
      m_SrcBlending(GxBlend_One),
      m_DstBlending(GxBlend_Zero), m_Maps{nullptr, nullptr, nullptr, nullptr, nullptr}, m_IsFrameAdditive(0),
      m_HasOpacityInVertexColors(0), m_HasOpacityInDiffuse(0), m_HasShinynessInDiffuse(0),
      m_EnvMapTexOp(GxTexOp_Add), m_VertexShader(nullptr), m_PixelShader(nullptr), m_FuncShader(nullptr),
      m_Tree(nullptr)
{
}

// Releases the one reference held on each apply, map and shader object; MwStoreRef with null lets
// go of the previous value.
CPlugShaderOld::~CPlugShaderOld()
{
    for (CPlugBitmapApply*& apply : m_BitmapApplys)
        MwStoreRef(apply, nullptr);
    m_BitmapApplys.SetCount(0);
    for (CPlugBitmapAddress*& map : m_Maps)
        MwStoreRef(map, nullptr);
    MwStoreRef(m_VertexShader, nullptr);
    MwStoreRef(m_PixelShader, nullptr);
    MwStoreRef(m_FuncShader, nullptr);
}

// ---------------------------------------------------------------------------
// Conversion
CPlugShader* CPlugShaderOld::ConvertToShader() const
{
    CPlugShaderGeneric* shader;
    // In map mode the flags and the environment texture operation are copied before the maps; each
    // empty slot is cleared explicitly on the new material.
    if (m_ShaderMode == ShaderMode_MaterialMap)
    {
        CPlugShaderMaterial* material = new CPlugShaderMaterial;
        material->SetIsFrameAdditive(IsFrameAdditive());
        material->SetHasOpacityInVertexColors(HasOpacityInVertexColors());
        material->SetHasOpacityInDiffuse(HasOpacityInDiffuse());
        material->SetHasShinynessInDiffuse(HasShinynessInDiffuse());
        material->SetEnvMapTexOp(m_EnvMapTexOp);
        for (u32 slot = 0; slot < MapCount; ++slot)
        {
            if (m_Maps[slot])
                material->SetMapFrom(slot, m_Maps[slot]);
            else
                material->ClearMap(slot);
        }
        shader = material;
    }
    else
    {
        // In apply mode, the blend is set, the default applys are removed, and each apply of this
        // shader is added as a copy, so the new shader owns its own layers.
        CPlugShaderApply* apply = new CPlugShaderApply;
        apply->SetBlend(m_SrcBlending, m_DstBlending);
        apply->RemoveAllBitmapApplys();
        for (CPlugBitmapApply* layer : m_BitmapApplys)
            apply->AddBitmapApplyCopy(layer);
        shader = apply;
    }
    // The colour fields are packed into plain float arrays for the generic shader's setters;
    // diffuse and wire carry their alpha as the fourth element.
    const f32 ambient[3] = {m_AmbientRGB.r, m_AmbientRGB.g, m_AmbientRGB.b};
    const f32 diffuse[4] = {m_DiffuseRGB.r, m_DiffuseRGB.g, m_DiffuseRGB.b, m_DiffuseAlpha};
    const f32 specular[3] = {m_SpecularRGB.r, m_SpecularRGB.g, m_SpecularRGB.b};
    const f32 emissive[3] = {m_EmissiveRGB.r, m_EmissiveRGB.g, m_EmissiveRGB.b};
    const f32 highlight[3] = {m_HighlightRGB.r, m_HighlightRGB.g, m_HighlightRGB.b};
    const f32 wire[4] = {m_WireRGB.r, m_WireRGB.g, m_WireRGB.b, m_WireAlpha};
    shader->SetUseAmbientDiffuse(m_UseAmbient != 0, m_UseDiffuse != 0);
    shader->SetAmbient(m_UseAmbientCV != 0, ambient);
    shader->SetDiffuse(m_UseDiffuseCV != 0, diffuse);
    shader->SetSpecular(m_UseSpecular != 0, specular, m_SpecularExp);
    shader->SetEmissive(m_UseEmissive != 0, emissive, m_UseEmissiveCV != 0);
    shader->SetHighlight(highlight);
    shader->SetNormalizeNs(m_NormalizeNs != 0);
    shader->SetIsDoubleSided(m_IsDoubleSided != 0);
    // Example: a stored bias of 12 passes as 12, while the marker 255, or any value above 31,
    // becomes 31.
    shader->SetBiasZ(m_BiasZ == BiasAsLargest || m_BiasZ > MaxConvertedBias ? MaxConvertedBias : m_BiasZ);
    shader->SetFillMode(m_FillMode);
    shader->SetWire(wire);
    shader->SetReceivers(m_ShadowReceiver != 0, m_ProjectorReceiver != 0);
    shader->SetPassVertexShader(0, m_VertexShader);
    shader->SetPassPixelShader(0, m_PixelShader);
    shader->SetFuncShader(m_FuncShader);
    return shader;
}

// ---------------------------------------------------------------------------
// Mode, layers and texture coordinates
void CPlugShaderOld::SetShaderMode(u32 mode)
{
    // Does nothing if the mode is unchanged; otherwise the texture coordinate count is recomputed
    // from the layers of the new mode.
    if (mode == m_ShaderMode)
        return;
    m_ShaderMode = mode;
    UpdateTexCoordCount();
}

CPlugBitmapAddress* CPlugShaderOld::LayerAddress(u32 index) const
{
    // In map mode the index is a slot number passed to GetMap; in apply mode an index past the
    // list gives null, which callers treat as an empty layer.
    if (m_ShaderMode == ShaderMode_MaterialMap)
        return GetMap(index);
    return index < m_BitmapApplys.GetCount() ? m_BitmapApplys[index] : nullptr;
}

u32 CPlugShaderOld::GetLayerCount() const
{
    // In map mode there are always five layers, even when some slots are empty.
    return m_ShaderMode == ShaderMode_MaterialMap ? static_cast<u32>(MapCount) : m_BitmapApplys.GetCount();
}

void CPlugShaderOld::UpdateTexCoordCount()
{
    // Starts at -1 so that a shader with no layers, or with only layers whose index is -1, gets a
    // count of 0. Example: layers with indices 0 and 2 give a largest index of 2 and a count of 3.
    s32 largest = -1;
    for (u32 i = 0; i < GetLayerCount(); ++i)
        if (const CPlugBitmapAddress* address = LayerAddress(i))
            largest = address->GetTexCoordIndex() > largest ? address->GetTexCoordIndex() : largest;
    m_TexCoordCount = static_cast<u32>(largest + 1);
}

// After loading, the count stored in the archive is raised if any layer of the current mode uses a
// higher index; it is never lowered here. An index of -1 is skipped.
void CPlugShaderOld::OnLoaded()
{
    CPlug::OnLoaded();
    for (u32 i = 0; i < GetLayerCount(); ++i)
    {
        const CPlugBitmapAddress* address = LayerAddress(i);
        if (address && address->GetTexCoordIndex() != -1 &&
            static_cast<u32>(address->GetTexCoordIndex()) + 1 > m_TexCoordCount)
            m_TexCoordCount = static_cast<u32>(address->GetTexCoordIndex()) + 1;
    }
}

// Recomputes m_IsTranslucentBlended. In map mode the shader is translucent if it is frame
// additive, takes opacity from vertex colours, or takes opacity from a diffuse bitmap that is not
// one-bit alpha.
void CPlugShaderOld::UpdateTranslucency()
{
    bool translucent;
    if (m_ShaderMode == ShaderMode_MaterialMap)
    {
        const CPlugBitmapAddress* diffuse = m_Maps[Map_Diffuse];
        translucent = IsFrameAdditive() || HasOpacityInVertexColors() ||
                      (HasOpacityInDiffuse() && diffuse && diffuse->GetBitmap() &&
                       !diffuse->GetBitmap()->IsOneBitAlpha());
    }
    else if (m_DstBlending == GxBlend_InvSrcAlpha)
    {
        // With InvSrcAlpha as destination, the only case counted as opaque is a first apply whose
        // bitmap is one-bit alpha; with no applys it counts as translucent. Any other destination
        // besides Zero counts as translucent.
        const CPlugBitmapApply* first = m_BitmapApplys.GetCount() ? m_BitmapApplys[0] : nullptr;
        translucent = !(first && first->GetBitmap() && first->GetBitmap()->IsOneBitAlpha());
    }
    else
        translucent = m_DstBlending != GxBlend_Zero;
    m_IsTranslucentBlended = translucent ? 1 : 0;
}

u32 CPlugShaderOld::GetTexCoordCount() const
{
    // A vertex shader, when set, decides the count; m_TexCoordCount is used only without one.
    return m_VertexShader ? PlugVshTexCoordCount(m_VertexShader) : m_TexCoordCount;
}

bool CPlugShaderOld::UsesVertexTangent() const
{
    return m_VertexShader && (PlugVshInputs(m_VertexShader) & PlugVshInput_Tangent) != 0;
}

bool CPlugShaderOld::UsesVertexPointSize() const
{
    return m_VertexShader && (PlugVshInputs(m_VertexShader) & PlugVshInput_PointSize) != 0;
}

void CPlugShaderOld::GetLayer(u32 index, CFastString& name, CPlugBitmapAddress*& address) const
{
    // An index past the layers gives a null address. In map mode such an index also leaves name
    // untouched.
    address = LayerAddress(index);
    if (m_ShaderMode == ShaderMode_MaterialMap)
    {
        if (index < MapCount)
            name.Set(s_LayerNames[index]);
        return;
    }
    // Apply layers are named by position, for example "Apply 2"; 32 bytes hold the text for any
    // u32 index.
    char text[32];
    std::snprintf(text, sizeof(text), "Apply %u", index);
    name.Set(text);
}

void CPlugShaderOld::SetLayer(u32 index, CPlugBitmapApply* apply)
{
    // A layer counts as filled only if it has a bitmap. In map mode an unfilled layer clears the
    // slot. In apply mode an unfilled layer removes the apply at index, an existing apply copies
    // the new settings in place, and an index past the end appends a copy.
    const bool filled = apply && apply->GetBitmap();
    if (m_ShaderMode == ShaderMode_MaterialMap)
    {
        if (filled)
            SetMapFrom(index, apply);
        else
            ClearMap(index);
    }
    else if (!filled)
        RemoveBitmapApply(index);
    else if (index < m_BitmapApplys.GetCount())
        m_BitmapApplys[index]->CopyFrom(apply);
    else
        AddBitmapApplyCopy(apply);
}

// ---------------------------------------------------------------------------
// Colours and switches
void CPlugShaderOld::SetColors(const f32 (&rgba)[4], bool ambient, bool diffuse)
{
    // Sets one plain colour with no vertex colours: the ambient colour always takes rgba and
    // diffuse use is always turned on. Only the diffuse colour turns black when diffuse is false.
    m_UseAmbient = ambient;
    m_UseAmbientCV = m_UseDiffuseCV = 0;
    m_UseDiffuse = 1;
    SetColor(m_AmbientRGB, rgba);
    const f32 black[3] = {0.0f, 0.0f, 0.0f};
    SetColor(m_DiffuseRGB, diffuse ? rgba : black);
    m_DiffuseAlpha = rgba[3];
    // Emissive is used only when neither ambient nor diffuse is asked for. That lets GetColors
    // find the colour again from the emissive field.
    m_UseEmissive = !ambient && !diffuse;
    if (m_UseEmissive)
    {
        m_UseEmissiveCV = 0;
        SetColor(m_EmissiveRGB, rgba);
    }
}

bool CPlugShaderOld::GetColors(f32 (&rgba)[4], bool& ambient, bool& diffuse) const
{
    // Answers only for settings of the kind SetColors writes: diffuse on and no vertex colours in
    // use for diffuse, for ambient when ambient is on, or for emissive when emissive is on.
    if (!m_UseDiffuse || m_UseDiffuseCV || (m_UseAmbient && m_UseAmbientCV) ||
        (m_UseEmissive && m_UseEmissiveCV))
        return false;
    ambient = m_UseAmbient != 0;
    // Diffuse is reported from the colour, not from m_UseDiffuse. Example: SetColors(c, false,
    // false) stores a black diffuse and an emissive c, so this returns diffuse false and reads rgb
    // back from the emissive colour.
    diffuse = std::fabs(m_DiffuseRGB.r) >= ShaderOldTolerance ||
              std::fabs(m_DiffuseRGB.g) >= ShaderOldTolerance ||
              std::fabs(m_DiffuseRGB.b) >= ShaderOldTolerance;
    const SMwColor& from = diffuse ? m_DiffuseRGB : m_EmissiveRGB;
    rgba[0] = from.r;
    rgba[1] = from.g;
    rgba[2] = from.b;
    rgba[3] = m_DiffuseAlpha;
    return true;
}

void CPlugShaderOld::SetVertexColorLighting(bool ambient, bool diffuse)
{
    // Lighting from vertex colours: both colour-vertex switches are set and emissive is turned
    // off. The switches for ambient and diffuse use are set as given.
    m_UseAmbientCV = m_UseDiffuseCV = 1;
    m_UseAmbient = ambient;
    m_UseDiffuse = diffuse;
    m_UseEmissive = 0;
}

void CPlugShaderOld::SetUseAmbientDiffuse(bool ambient, bool diffuse)
{
    m_UseAmbient = ambient;
    m_UseDiffuse = diffuse;
}

void CPlugShaderOld::SetAmbient(bool useCV, const f32 (&rgb)[3])
{
    m_UseAmbientCV = useCV;
    SetColor(m_AmbientRGB, rgb);
}

void CPlugShaderOld::SetDiffuse(bool useCV, const f32 (&rgba)[4])
{
    m_UseDiffuseCV = useCV;
    SetColor(m_DiffuseRGB, rgba);
    m_DiffuseAlpha = rgba[3];
}

void CPlugShaderOld::SetSpecular(bool use, const f32 (&rgb)[3], f32 exponent)
{
    m_UseSpecular = use;
    SetColor(m_SpecularRGB, rgb);
    m_SpecularExp = exponent;
}

void CPlugShaderOld::SetEmissive(bool use, const f32 (&rgb)[3], bool useCV)
{
    m_UseEmissive = use;
    m_UseEmissiveCV = useCV;
    SetColor(m_EmissiveRGB, rgb);
}

void CPlugShaderOld::SetWire(const f32 (&rgba)[4])
{
    SetColor(m_WireRGB, rgba);
    m_WireAlpha = rgba[3];
}

void CPlugShaderOld::SetReceivers(bool shadow, bool projector)
{
    m_ShadowReceiver = shadow;
    m_ProjectorReceiver = projector;
}

void CPlugShaderOld::SetHighlight(const f32 (&rgb)[3])
{
    SetColor(m_HighlightRGB, rgb);
}

void CPlugShaderOld::ClearHighlight()
{
    m_HighlightRGB = SMwColor{0.0f, 0.0f, 0.0f};
}

void CPlugShaderOld::SetBiasZ(u8 bias)
{
    // Example: 10 is stored as 10, 40 as 16, and 255 stays 255 as a separate marker value.
    m_BiasZ = bias > MaxStoredBias && bias != BiasAsLargest ? MaxStoredBias : bias;
}

void CPlugShaderOld::SetStaticLighting(bool on)
{
    m_StaticLighting = on;
    // Turning static lighting off also drops its stored data, so a later save writes a count of
    // zero.
    if (!on)
        m_StaticLightingData.Clear();
}

// ---------------------------------------------------------------------------
// Blend and applys
void CPlugShaderOld::ResetBlend()
{
    // Returns to apply mode with One/Zero blending and marks the shader opaque directly, without
    // calling UpdateTranslucency.
    SetShaderMode(ShaderMode_MultiTexApply);
    m_SrcBlending = GxBlend_One;
    m_DstBlending = GxBlend_Zero;
    m_IsTranslucentBlended = 0;
}

void CPlugShaderOld::SetBlend(u32 src, u32 dst)
{
    // Setting a blend forces apply mode, and translucency is recomputed from the new destination
    // factor.
    SetShaderMode(ShaderMode_MultiTexApply);
    m_SrcBlending = src;
    m_DstBlending = dst;
    UpdateTranslucency();
}

CPlugBitmapApply* CPlugShaderOld::AppendNewApply()
{
    SetShaderMode(ShaderMode_MultiTexApply);
    const u32 count = m_BitmapApplys.GetCount();
    // The new slot is set to null before MwStoreRef, so there is no earlier value for it to
    // release; the new apply then holds the only reference.
    m_BitmapApplys.SetCount(count + 1);
    m_BitmapApplys[count] = nullptr;
    MwStoreRef(m_BitmapApplys[count], new CPlugBitmapApply);
    return m_BitmapApplys[count];
}

CPlugBitmapApply* CPlugShaderOld::AddBitmapApply(CPlugBitmap* bitmap, u32 textureOp, s32 texCoordIndex)
{
    CPlugBitmapApply* apply = AppendNewApply();
    // The count is raised to cover the new index but never lowered. An index of -1 means the layer
    // has no texture coordinate set and does not change the count.
    if (texCoordIndex != -1 && texCoordIndex >= static_cast<s32>(m_TexCoordCount))
        m_TexCoordCount = static_cast<u32>(texCoordIndex + 1);
    // The new apply is attached to the bitmap with the given coordinate index and texture
    // operation.
    apply->AttachWithOp(nullptr, bitmap, texCoordIndex, textureOp);
    return apply;
}

CPlugBitmapApply* CPlugShaderOld::AddBitmapApplyFrom(CPlugBitmapAddress* address, u32 textureOp)
{
    CPlugBitmapApply* apply = AppendNewApply();
    if (address)
        apply->CopyFrom(address);
    apply->SetTextureOp(textureOp);
    return apply;
}

CPlugBitmapApply* CPlugShaderOld::AddBitmapApplyCopy(CPlugBitmapApply* other)
{
    CPlugBitmapApply* apply = AppendNewApply();
    if (other)
        apply->CopyFrom(other);
    return apply;
}

void CPlugShaderOld::RemoveBitmapApply(u32 index)
{
    SetShaderMode(ShaderMode_MultiTexApply);
    if (index >= m_BitmapApplys.GetCount())
        return;
    MwStoreRef(m_BitmapApplys[index], nullptr);
    m_BitmapApplys.RemoveRange(index, 1);
    UpdateTexCoordCount();
}

void CPlugShaderOld::RemoveBitmapApplyOfBitmap(CPlugBitmap* bitmap)
{
    // Only the first apply that uses the bitmap is removed; later ones stay.
    for (u32 i = 0; i < m_BitmapApplys.GetCount(); ++i)
        if (m_BitmapApplys[i] && m_BitmapApplys[i]->GetBitmap() == bitmap)
        {
            // Return at once: RemoveBitmapApply shifts the list, so i no longer names the next
            // element.
            RemoveBitmapApply(i);
            return;
        }
}

void CPlugShaderOld::RemoveAllBitmapApplys()
{
    SetShaderMode(ShaderMode_MultiTexApply);
    // Releases each apply before emptying the list, then recomputes the count, which gives 0 in
    // apply mode.
    for (CPlugBitmapApply*& apply : m_BitmapApplys)
        MwStoreRef(apply, nullptr);
    m_BitmapApplys.SetCount(0);
    UpdateTexCoordCount();
}

// ---------------------------------------------------------------------------
// Maps
CPlugBitmapAddress* CPlugShaderOld::SetMapBitmap(u32 slot, CPlugBitmap* bitmap, s32 texCoordIndex)
{
    // The mode switch happens before the slot check, so an out-of-range slot still puts the shader
    // into map mode and then returns null.
    SetShaderMode(ShaderMode_MaterialMap);
    if (slot >= MapCount)
        return nullptr;
    // Raises the count as AddBitmapApply does; -1 leaves it unchanged.
    if (texCoordIndex != -1 && texCoordIndex >= static_cast<s32>(m_TexCoordCount))
        m_TexCoordCount = static_cast<u32>(texCoordIndex + 1);
    CPlugBitmapAddress*& map = m_Maps[slot];
    // An existing address in the slot is reused and keeps its other settings; a new one is created
    // only for an empty slot.
    if (!map)
        MwStoreRef(map, new CPlugBitmapAddress);
    map->SetTexCoordIndex(texCoordIndex);
    map->SetBitmap(bitmap);
    // A light map is given clamped addressing on both axes.
    if (slot == Map_Light)
        map->SetTexAddress(GxTexAddress_Clamp, GxTexAddress_Clamp);
    // Giving the environment slot a bitmap applies the reflection preset, which also resets the
    // environment texture operation to Add.
    if (slot == Map_Env)
        SetEnvMapReflection();
    return map;
}

void CPlugShaderOld::SetMapFrom(u32 slot, CPlugBitmapAddress* address)
{
    if (slot >= MapCount || !address)
        return;
    // Goes through SetMapBitmap first, so the slot exists and the light-map and environment
    // presets run, and then copies the source address's settings into the slot's address.
    SetMapBitmap(slot, address->GetBitmap(), address->GetTexCoordIndex())->CopyFrom(address);
}

void CPlugShaderOld::ClearMap(u32 slot)
{
    SetShaderMode(ShaderMode_MaterialMap);
    if (slot >= MapCount || !m_Maps[slot])
        return;
    MwStoreRef(m_Maps[slot], nullptr);
    // The diffuse opacity and shininess switches refer to the diffuse map, so clearing that slot
    // turns them off.
    if (slot == Map_Diffuse)
        m_HasOpacityInDiffuse = m_HasShinynessInDiffuse = 0;
    UpdateTexCoordCount();
}

void CPlugShaderOld::ClearMaps()
{
    SetShaderMode(ShaderMode_MaterialMap);
    for (CPlugBitmapAddress*& map : m_Maps)
        MwStoreRef(map, nullptr);
    // Sets the count to zero directly instead of recomputing it, since no map is left.
    m_TexCoordCount = 0;
}

u32 CPlugShaderOld::GetUsedMapCount() const
{
    // Counts filled slots, from 0 to 5, whatever the current mode.
    u32 used = 0;
    for (const CPlugBitmapAddress* map : m_Maps)
        used += map ? 1u : 0u;
    return used;
}

void CPlugShaderOld::SetIsFrameAdditive(bool on)
{
    // The map-mode switches are stored through SetMapValue, which also puts the shader into map
    // mode; a bool becomes 0 or 1.
    SetMapValue(m_IsFrameAdditive, on);
}

void CPlugShaderOld::SetHasOpacityInVertexColors(bool on)
{
    SetMapValue(m_HasOpacityInVertexColors, on);
}

void CPlugShaderOld::SetHasOpacityInDiffuse(bool on)
{
    SetMapValue(m_HasOpacityInDiffuse, on);
}

void CPlugShaderOld::SetHasShinynessInDiffuse(bool on)
{
    SetMapValue(m_HasShinynessInDiffuse, on);
}

void CPlugShaderOld::SetEnvMapTexOp(u32 op)
{
    SetMapValue(m_EnvMapTexOp, op);
}

void CPlugShaderOld::SetMapValue(u32& field, u32 value)
{
    SetShaderMode(ShaderMode_MaterialMap);
    field = value;
}

// Sets how the environment map is sampled and combined.
static void PresetEnvMap(CPlugBitmapAddress* env, u32 generate, u32 dynamicKind)
{
    // Nothing is done without an environment address. Without a bitmap only the UV generation is
    // set, and the current projected-UV setting is kept.
    if (!env)
        return;
    if (CPlugBitmap* bitmap = env->GetBitmap())
        bitmap->SetDynamicKind(dynamicKind);
    env->SetGenerateUV(generate, env->AreUVProjected());
}

void CPlugShaderOld::SetEnvMapReflection()
{
    SetShaderMode(ShaderMode_MaterialMap);
    // Each preset forces map mode, changes the environment slot if one is filled, and always sets
    // the texture operation, even when the slot is empty. Reflection uses world reflection
    // vectors, a static bitmap and Add.
    PresetEnvMap(m_Maps[Map_Env], GxUVGenerate_WorldReflectionVector, DynamicKind_Static);
    m_EnvMapTexOp = GxTexOp_Add;
}

void CPlugShaderOld::SetEnvMapNormalModulate()
{
    SetShaderMode(ShaderMode_MaterialMap);
    // Camera-normal UVs with the normal-modulate dynamic kind, combined by Modulate.
    PresetEnvMap(m_Maps[Map_Env], GxUVGenerate_CameraNormal, DynamicKind_NormalModulate);
    m_EnvMapTexOp = GxTexOp_Modulate;
}

void CPlugShaderOld::SetEnvMapNormalAdd()
{
    SetShaderMode(ShaderMode_MaterialMap);
    // Camera-normal UVs with the normal-add dynamic kind, combined by Add.
    PresetEnvMap(m_Maps[Map_Env], GxUVGenerate_CameraNormal, DynamicKind_NormalAdd);
    m_EnvMapTexOp = GxTexOp_Add;
}

void CPlugShaderOld::SetEnvMapWorldBlend()
{
    SetShaderMode(ShaderMode_MaterialMap);
    // World-vertex UVs with a static bitmap, combined by alpha blending.
    PresetEnvMap(m_Maps[Map_Env], GxUVGenerate_WorldVertex, DynamicKind_Static);
    m_EnvMapTexOp = GxTexOp_BlendAlpha;
}

// ---------------------------------------------------------------------------
// Shader files, function, tree
void CPlugShaderOld::SetVertexShader(CPlugFile* vsh)
{
    // Each setter takes a reference on the new object through MwStoreRef and releases the old one;
    // null clears it.
    MwStoreRef(m_VertexShader, vsh);
}

void CPlugShaderOld::SetPixelShader(CPlugFile* psh)
{
    MwStoreRef(m_PixelShader, psh);
}

void CPlugShaderOld::SetFuncShader(CFuncShader* func)
{
    MwStoreRef(m_FuncShader, func);
}

void CPlugShaderOld::AttachToTree(CPlugTree* tree)
{
    // The tree is kept as a plain pointer, and the visual is taken from it at this moment;
    // CompactTexCoordSets works on that visual.
    m_Tree = tree;
    m_TreeVisual = tree ? tree->GetVisual() : nullptr;
}

bool CPlugShaderOld::CompactTexCoordSets(bool removeOthers)
{
    // Renumbers the layers' texture coordinate sets so that they use sets 0..n-1 in the order
    // first used, and rebuilds the visual's sets to match. Without a visual, nothing changes and
    // it returns false.
    CPlugVisual* visual = m_TreeVisual.Get();
    if (!visual)
        return false;
    std::vector<GmVec2*> sets;
    std::vector<std::vector<CPlugBitmapAddress*>> groups;
    // Layers are grouped by the set pointer they use, not by index, so two indices that point at
    // the same set fall into one group. Layers with index -1 or an index past the visual's sets
    // are skipped and keep their index.
    for (u32 i = 0; i < GetLayerCount(); ++i)
    {
        CPlugBitmapAddress* layer = LayerAddress(i);
        if (!layer || layer->GetTexCoordIndex() < 0 ||
            static_cast<u32>(layer->GetTexCoordIndex()) >= visual->GetTexCoordSetCount())
            continue;
        GmVec2* set = visual->GetTexCoordSet(static_cast<u32>(layer->GetTexCoordIndex()));
        u32 group = 0;
        // Linear search for the group that already holds this set; if none does, a new group is
        // added at the end.
        while (group < sets.size() && sets[group] != set)
            ++group;
        if (group == sets.size())
        {
            sets.push_back(set);
            groups.emplace_back();
        }
        groups[group].push_back(layer);
    }
    // Example: layers using indices 2, 0 and 2 give the sets [S2, S0]; the count becomes 2, the
    // layers are renumbered 0, 1 and 0, and the function returns true.
    m_TexCoordCount = static_cast<u32>(sets.size());
    bool changed = false;
    for (u32 g = 0; g < groups.size(); ++g)
        for (CPlugBitmapAddress* layer : groups[g])
            if (layer->GetTexCoordIndex() != static_cast<s32>(g))
            {
                layer->SetTexCoordIndex(static_cast<s32>(g));
                changed = true;
            }
    // The sets in use are detached first, so that clearing the visual next neither frees nor keeps
    // them in place.
    for (GmVec2* set : sets)
        visual->DetachTexCoordSetPtr(set);
    // removeOthers chooses whether the sets no layer uses are removed or only detached from the
    // visual.
    if (removeOthers)
        visual->RemoveAllTexCoords();
    else
        visual->DetachAllTexCoords();
    // The kept sets are added back in group order, so that set g in the visual is the one the
    // layers of group g now name.
    for (GmVec2* set : sets)
        visual->AddTexCoordSet(set);
    return changed;
}

void CPlugShaderOld::CopyFromLegacy(const CPlugShaderOld& other)
{
    // Copying from itself would release the very maps and applys it is about to copy, so it
    // returns at once.
    if (&other == this)
        return;
    // All own applys and maps are released first, so only the other shader's layers of its current
    // mode are copied in.
    for (CPlugBitmapApply*& apply : m_BitmapApplys)
        MwStoreRef(apply, nullptr);
    m_BitmapApplys.SetCount(0);
    for (CPlugBitmapAddress*& map : m_Maps)
        MwStoreRef(map, nullptr);
    m_ShaderMode = other.m_ShaderMode;
    m_UseAmbient = other.m_UseAmbient;
    m_UseAmbientCV = other.m_UseAmbientCV;
    m_AmbientRGB = other.m_AmbientRGB;
    m_UseDiffuse = other.m_UseDiffuse;
    m_UseDiffuseCV = other.m_UseDiffuseCV;
    m_DiffuseRGB = other.m_DiffuseRGB;
    m_DiffuseAlpha = other.m_DiffuseAlpha;
    m_UseSpecular = other.m_UseSpecular;
    m_SpecularRGB = other.m_SpecularRGB;
    m_SpecularExp = other.m_SpecularExp;
    m_UseEmissive = other.m_UseEmissive;
    m_UseEmissiveCV = other.m_UseEmissiveCV;
    m_EmissiveRGB = other.m_EmissiveRGB;
    m_HighlightRGB = other.m_HighlightRGB;
    m_IsDoubleSided = other.m_IsDoubleSided;
    m_NormalizeNs = other.m_NormalizeNs;
    m_FillMode = other.m_FillMode;
    m_WireRGB = other.m_WireRGB;
    m_WireAlpha = other.m_WireAlpha;
    m_ShadowReceiver = other.m_ShadowReceiver;
    m_ProjectorReceiver = other.m_ProjectorReceiver;
    m_StaticLighting = other.m_StaticLighting;
    m_BiasZ = other.m_BiasZ;
    m_TexCoordCount = other.m_TexCoordCount;
    // Only the layers of the other shader's mode are copied. The maps go through SetMapFrom, which
    // may raise m_TexCoordCount above the value just copied.
    if (m_ShaderMode == ShaderMode_MaterialMap)
    {
        for (u32 slot = 0; slot < MapCount; ++slot)
            if (other.m_Maps[slot])
                SetMapFrom(slot, other.m_Maps[slot]);
        // These fields are copied after the maps, because SetMapFrom on the environment slot runs
        // the reflection preset and resets m_EnvMapTexOp to Add.
        m_IsFrameAdditive = other.m_IsFrameAdditive;
        m_HasOpacityInVertexColors = other.m_HasOpacityInVertexColors;
        m_HasOpacityInDiffuse = other.m_HasOpacityInDiffuse;
        m_HasShinynessInDiffuse = other.m_HasShinynessInDiffuse;
        m_EnvMapTexOp = other.m_EnvMapTexOp;
    }
    else
    {
        // The translucency flag is copied as stored, not recomputed; each apply is added as a new
        // copy.
        m_IsTranslucentBlended = other.m_IsTranslucentBlended;
        m_SrcBlending = other.m_SrcBlending;
        m_DstBlending = other.m_DstBlending;
        for (CPlugBitmapApply* apply : other.m_BitmapApplys)
            AddBitmapApplyCopy(apply);
    }
    // The shader objects are shared, not copied: each setter takes a new reference to the other
    // shader's object.
    SetVertexShader(other.m_VertexShader);
    SetPixelShader(other.m_PixelShader);
    SetFuncShader(other.m_FuncShader);
}

// ---------------------------------------------------------------------------
// Members
u32 CPlugShaderOld::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    // Only the members that have no field are answered here; the rest go to CPlug.
    const u32 id = MwCurrentMemberId(path);
    if (id == Member_BiasZ)
        return MwAnswerValue<u32>(path, out, m_BiasZ);
    // The member id minus Member_MapDiffuse gives the slot, from 0 to 4; an empty slot is answered
    // with null.
    if (id >= Member_MapDiffuse && id <= Member_MapEnv)
        return MwAnswerNod(path, out, m_Maps[id - Member_MapDiffuse]);
    return CPlug::VirtualGet(path, out);
}

u32 CPlugShaderOld::SetMapMember(u32 slot, CMwMemberPath* path, const void* value)
{
    u32 result = MwParam_Ok;
    // If the path goes on past this member, the set is passed to the map's own ParamSet and its
    // result is returned.
    if (MwForwardPastNod(path, m_Maps[slot], result,
                         [path, value](CMwNod& nod) { return nod.ParamSet(path, value); }))
        return result;
    // Otherwise the value is the new content of the slot: null clears the slot; a bitmap fills it
    // with coordinate set 0, or -1 for the environment slot; an address is copied in; any other
    // class gives MwParam_NotFound.
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    if (!nod)
        ClearMap(slot);
    else if (nod->IsKindOf(CPlugBitmap::ClassId))
        SetMapBitmap(slot, static_cast<CPlugBitmap*>(nod), slot == Map_Env ? -1 : 0);
    else if (nod->IsKindOf(CPlugBitmapAddress::ClassId))
        SetMapFrom(slot, static_cast<CPlugBitmapAddress*>(nod));
    else
        return MwParam_NotFound;
    return MwParam_Ok;
}

u32 CPlugShaderOld::SetShaderMember(u32 id, CMwMemberPath* path, const void* value)
{
    // Picks the held object by id; any id other than the vertex or pixel shader is treated as the
    // function shader.
    CMwNod* held = id == Member_VertexShader  ? static_cast<CMwNod*>(m_VertexShader)
                   : id == Member_PixelShader ? static_cast<CMwNod*>(m_PixelShader)
                                              : static_cast<CMwNod*>(m_FuncShader);
    u32 result = MwParam_Ok;
    if (MwForwardPastNod(path, held, result,
                         [path, value](CMwNod& nod) { return nod.ParamSet(path, value); }))
        return result;
    const SPlugShaderFileAccess& files = GetPlugShaderFileAccess();
    if (id == Member_VertexShader)
    {
        CPlugFile* vsh = nullptr;
        // The value must be null or of the class named by the shader file access; null clears the
        // reference.
        if (!TakeNodOfClass(value, files.m_VshClassId, vsh))
            return MwParam_NotFound;
        SetVertexShader(vsh);
    }
    else if (id == Member_PixelShader)
    {
        CPlugFile* psh = nullptr;
        if (!TakeNodOfClass(value, files.m_PshClassId, psh))
            return MwParam_NotFound;
        SetPixelShader(psh);
    }
    else
    {
        CFuncShader* func = nullptr;
        if (!TakeNodOfClass(value, CFuncShader::ClassId, func))
            return MwParam_NotFound;
        // When the new function shader is a CFuncShaders and the current one is a single function
        // of another class, the current one is added to the new one before it is replaced, so it
        // is not lost.
        if (func && func != m_FuncShader && func->IsKindOf(CFuncShaders::ClassId) && m_FuncShader &&
            !m_FuncShader->IsKindOf(CFuncShaders::ClassId))
            static_cast<CFuncShaders*>(func)->AddFuncShader(m_FuncShader);
        SetFuncShader(func);
    }
    return MwParam_Ok;
}

u32 CPlugShaderOld::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    // The map and shader member ids are consecutive ranges, checked by bounds before the value
    // switch.
    if (id >= Member_MapDiffuse && id <= Member_MapEnv)
        return SetMapMember(id - Member_MapDiffuse, path, value);
    if (id >= Member_VertexShader && id <= Member_FuncShader)
        return SetShaderMember(id, path, value);
    u32 v = 0;
    // First pass: reads the value as a number for each member handled here and rejects a null or
    // out-of-range value before anything changes. Any other id is passed to CPlug.
    switch (id)
    {
    case Member_BiasZ:
    case Member_StaticLighting:
    case Member_ShaderMode:
    case Member_IsFrameAdditive:
    case Member_HasOpacityInVertexColors:
    case Member_HasOpacityInDiffuse:
    case Member_HasShinynessInDiffuse:
    case Member_EnvMapTexOp:
    case Member_BlendSrc:
    case Member_BlendDst:
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        break;
    default:
        return CPlug::VirtualSet(path, value);
    }
    switch (id)
    {
    case Member_BiasZ:
        // BiasZ is stored as the low byte of the value, without the clamp that SetBiasZ applies.
        m_BiasZ = static_cast<u8>(v);
        break;
    case Member_StaticLighting:
        SetStaticLighting(v != 0);
        break;
    // The mode picks which chunk layout is written, so values beyond the two known modes are
    // refused.
    case Member_ShaderMode:
        // The chunks' layout depends on the mode: only the two modes are taken.
        if (v >= ShaderMode_Count)
            return MwParam_NullOrRange;
        SetShaderMode(v);
        break;
    case Member_IsFrameAdditive:
        SetIsFrameAdditive(v != 0);
        break;
    case Member_HasOpacityInVertexColors:
        SetHasOpacityInVertexColors(v != 0);
        break;
    case Member_HasOpacityInDiffuse:
        SetHasOpacityInDiffuse(v != 0);
        break;
    case Member_HasShinynessInDiffuse:
        SetHasShinynessInDiffuse(v != 0);
        break;
    case Member_EnvMapTexOp:
        SetEnvMapTexOp(v);
        break;
    // Each blend factor is set together with the current other one, which forces apply mode and
    // recomputes translucency.
    case Member_BlendSrc:
        SetBlend(v, m_DstBlending);
        break;
    // The only id left at this point is Member_BlendDst.
    default:
        SetBlend(m_SrcBlending, v);
        break;
    }
    return MwParam_Ok;
}

u32 CPlugShaderOld::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_BitmapApplys)
        return CPlug::VirtualAdd(path, value);
    // Drops the member itself from the path; whatever remains names an element inside the list.
    path->Pop(nullptr);
    // With an element named, the add is passed to that apply; a missing or null element gives
    // MwParam_NullOrRange.
    if (path->HasCurrent())
    {
        CPlugBitmapApply** slot = GetElementSlotByPath(m_BitmapApplys, path);
        return slot && *slot ? (*slot)->ParamAdd(path, value) : MwParam_NullOrRange;
    }
    // Otherwise a new apply is appended. An apply is copied, an address is copied into a new apply
    // with Modulate, and a bitmap gets a new apply with Modulate and coordinate set 0. The node
    // passed in is never stored itself.
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    if (!nod)
        return MwParam_NullOrRange;
    if (nod->IsKindOf(CPlugBitmapApply::ClassId))
        AddBitmapApplyCopy(static_cast<CPlugBitmapApply*>(nod));
    else if (nod->IsKindOf(CPlugBitmapAddress::ClassId))
        AddBitmapApplyFrom(static_cast<CPlugBitmapAddress*>(nod), GxTexOp_Modulate);
    else if (nod->IsKindOf(CPlugBitmap::ClassId))
        AddBitmapApply(static_cast<CPlugBitmap*>(nod), GxTexOp_Modulate, 0);
    else
        return MwParam_NotFound;
    return MwParam_Ok;
}

u32 CPlugShaderOld::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_BitmapApplys)
        return CPlug::VirtualSub(path, value);
    path->Pop(nullptr);
    // The path must name an element; if it goes further, the removal is passed to that apply
    // instead.
    CPlugBitmapApply** slot = GetElementSlotByPath(m_BitmapApplys, path);
    if (!slot)
        return MwParam_NullOrRange;
    if (path->HasCurrent())
        return *slot ? (*slot)->ParamSub(path, value) : MwParam_NullOrRange;
    // The element's index is its offset from the start of the list.
    RemoveBitmapApply(static_cast<u32>(slot - m_BitmapApplys.GetData()));
    return MwParam_Ok;
}

// ---------------------------------------------------------------------------
// Chunks
void CPlugShaderOld::ArchiveColors(CClassicArchive& ar, bool withBiasZ)
{
    // The order of fields is the chunk's layout and is the same for reading and writing. The
    // emissive vertex-colour switch is not part of it.
    ar.ArchiveBool(&m_UseAmbient);
    ar.ArchiveBool(&m_UseAmbientCV);
    ArchiveColor(ar, m_AmbientRGB);
    ar.ArchiveBool(&m_UseDiffuse);
    ar.ArchiveBool(&m_UseDiffuseCV);
    ArchiveColor(ar, m_DiffuseRGB);
    ar.ArchiveReal(&m_DiffuseAlpha);
    ar.ArchiveBool(&m_UseSpecular);
    ArchiveColor(ar, m_SpecularRGB);
    ar.ArchiveReal(&m_SpecularExp);
    ar.ArchiveBool(&m_UseEmissive);
    ArchiveColor(ar, m_EmissiveRGB);
    ArchiveColor(ar, m_HighlightRGB);
    ar.ArchiveBool(&m_IsDoubleSided);
    ar.ArchiveBool(&m_NormalizeNs);
    ar.ArchiveNat32(&m_FillMode);
    ArchiveColor(ar, m_WireRGB);
    ar.ArchiveReal(&m_WireAlpha);
    ar.ArchiveBool(&m_ShadowReceiver);
    ar.ArchiveBool(&m_ProjectorReceiver);
    ar.ArchiveBool(&m_StaticLighting);
    // Static lighting data is saved as a count followed by that many 32-bit words. The count is
    // passed to PlugCheckCount before a buffer of count times four bytes is allocated.
    u32 count = m_StaticLightingData.GetCount();
    ar.ArchiveNat32(&count);
    PlugCheckCount(ar, count, 4);
    // The words go through a byte buffer with GmStoreU32 and GmLoadU32, so their byte order in the
    // archive does not depend on the machine.
    std::vector<u8> bytes(static_cast<size_t>(count) * 4);
    if (ar.IsWriting())
        for (u32 i = 0; i < count; ++i)
            GmStoreU32(&bytes[4 * i], m_StaticLightingData[i]);
    if (count)
        ar.ArchiveData(bytes.data(), count * 4);
    // After reading, a fill mode outside the known values becomes Solid and the words are unpacked
    // into m_StaticLightingData.
    if (!ar.IsWriting())
    {
        m_FillMode = PlugEnumInRange(m_FillMode, FillMode_Count, FillMode_Solid);
        m_StaticLightingData.SetCount(count);
        for (u32 i = 0; i < count; ++i)
            m_StaticLightingData[i] = GmLoadU32(&bytes[4 * i]);
    }
    // Only the later colour chunk has the depth bias byte.
    if (withBiasZ)
        ar.ArchiveNat8(&m_BiasZ);
}

void CPlugShaderOld::ArchiveMapRef(CClassicArchive& ar, CPlugBitmapAddress*& map)
{
    // Writing stores the reference as is, even when it is null. Reading goes through
    // PlugArchiveRef with the address class, which takes the reference into map.
    if (ar.IsWriting())
    {
        CMwNod* nod = map;
        ar.ArchiveNodRef(nod);
        return;
    }
    PlugArchiveRef(ar, map, CPlugBitmapAddress::ClassId);
}

void CPlugShaderOld::ReadApplys(CClassicArchive& ar)
{
    // Reads a count and then that many apply references. The applys held before are released and
    // their slots set to null, so MwStoreRef below has no earlier value to release.
    u32 count = 0;
    ar.ArchiveNat32(&count);
    PlugCheckCount(ar, count, 4);
    for (CPlugBitmapApply*& apply : m_BitmapApplys)
        MwStoreRef(apply, nullptr);
    m_BitmapApplys.SetCount(count);
    for (CPlugBitmapApply*& apply : m_BitmapApplys)
        apply = nullptr;
    // kept counts the applys accepted so far; they are packed at the front of the list.
    u32 kept = 0;
    for (u32 i = 0; i < count; ++i)
    {
        CMwNod* nod = nullptr;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CPlugBitmapApply::ClassId);
        CPlugBitmapApply* apply = static_cast<CPlugBitmapApply*>(nod);
        if (!apply)
            continue;
        // An apply is skipped, with a log line, if another shader already owns it or it appears
        // earlier in this list; null references are skipped silently. Example: references A, null,
        // A, B keep A and B, and the count becomes 2.
        bool repeated = apply->GetOwnerShader() != nullptr;
        for (u32 k = 0; k < kept && !repeated; ++k)
            repeated = m_BitmapApplys[k] == apply;
        if (repeated)
        {
            LogText("Bitmap apply already owned by a shader: ignored");
            continue;
        }
        MwStoreRef(m_BitmapApplys[kept++], apply);
    }
    // Shrinks the list to the applys accepted.
    m_BitmapApplys.SetCount(kept);
}

void CPlugShaderOld::ArchiveModeChunk(CClassicArchive& ar, bool old)
{
    const bool writing = ar.IsWriting();
    // The mode is read first because it picks the rest of the layout; an unknown mode stops the
    // read with an exception.
    ar.ArchiveNat32(&m_ShaderMode);
    if (!writing && m_ShaderMode >= ShaderMode_Count)
        throw CClassicBufferException(0, CFastString("Legacy shader: unknown shader mode"));
    ar.ArchiveNat32(&m_TexCoordCount);
    // Apply layout: the translucency flag, the two blend factors, then a count and one reference
    // per apply.
    if (m_ShaderMode == ShaderMode_MultiTexApply)
    {
        ar.ArchiveBool(&m_IsTranslucentBlended);
        ar.ArchiveNat32(&m_SrcBlending);
        ar.ArchiveNat32(&m_DstBlending);
        if (writing)
        {
            u32 count = m_BitmapApplys.GetCount();
            ar.ArchiveNat32(&count);
            for (CPlugBitmapApply* apply : m_BitmapApplys)
            {
                CMwNod* nod = apply;
                ar.ArchiveNodRef(nod);
            }
        }
        else
        {
            // Read blend factors outside the known range are replaced by One for the source and
            // Zero for the destination.
            m_SrcBlending = PlugEnumInRange(m_SrcBlending, GxBlend_Count, GxBlend_One);
            m_DstBlending = PlugEnumInRange(m_DstBlending, GxBlend_Count, GxBlend_Zero);
            ReadApplys(ar);
        }
        return;
    }
    // Map layout: the old form has seven references and takes its two diffuse switches from
    // references 4 and 7; the new form has the five slots in order followed by two more switches.
    if (old)
    {
        // Seven references: the 4th and 7th only say that the diffuse map
        // carries shininess and opacity.
        ArchiveMapRef(ar, m_Maps[Map_Diffuse]);
        ArchiveMapRef(ar, m_Maps[Map_Light]);
        ArchiveMapRef(ar, m_Maps[Map_Bump]);
        PlugArchiveRef(ar, m_OldFlagMaps[0], CPlugBitmapAddress::ClassId);
        ArchiveMapRef(ar, m_Maps[Map_SelfIllum]);
        ArchiveMapRef(ar, m_Maps[Map_Env]);
        PlugArchiveRef(ar, m_OldFlagMaps[1], CPlugBitmapAddress::ClassId);
        if (m_OldFlagMaps[0])
            m_HasShinynessInDiffuse = 1;
        if (m_OldFlagMaps[1])
            m_HasOpacityInDiffuse = 1;
    }
    else
        for (CPlugBitmapAddress*& map : m_Maps)
            ArchiveMapRef(ar, map);
    // Both forms end with the frame-additive and vertex-colour opacity switches and the
    // environment texture operation; only the new form stores the diffuse opacity and shininess
    // switches here.
    ar.ArchiveBool(&m_IsFrameAdditive);
    ar.ArchiveBool(&m_HasOpacityInVertexColors);
    if (!old)
    {
        ar.ArchiveBool(&m_HasOpacityInDiffuse);
        ar.ArchiveBool(&m_HasShinynessInDiffuse);
    }
    ar.ArchiveNat32(&m_EnvMapTexOp);
    // A read operation outside the known range becomes Add.
    if (!writing)
        m_EnvMapTexOp = PlugEnumInRange(m_EnvMapTexOp, GxTexOp_Count, GxTexOp_Add);
}

u32 CPlugShaderOld::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    const bool writing = ar.IsWriting();
    const SPlugShaderFileAccess& files = GetPlugShaderFileAccess();
    // Chunks ClassId, +1 and +5 carry no data here. Chunk +2 uses the old mode layout and +9 the
    // new one. Chunks +6 and +7 hold the colours, with +7 adding the depth bias.
    switch (chunkId)
    {
    case ClassId:
    case ClassId + 1:
    case ClassId + 5:
        return 0;
    case ClassId + 2:
        ArchiveModeChunk(ar, true);
        return 0;
    case ClassId + 3:
    {
        // Shader references are read into a local ref and then installed through the setter, so
        // the member takes its reference through MwStoreRef like any other set.
        CMwNodRef<CPlugFile> psh = m_PixelShader;
        PlugArchiveRef(ar, psh, files.m_PshClassId);
        if (!writing)
            SetPixelShader(psh.Get());
        return 0;
    }
    case ClassId + 4:
    {
        CMwNodRef<CFuncShader> func = m_FuncShader;
        PlugArchiveRef(ar, func, CFuncShader::ClassId);
        if (!writing)
            SetFuncShader(func.Get());
        return 0;
    }
    case ClassId + 6:
    case ClassId + 7:
        ArchiveColors(ar, chunkId == ClassId + 7);
        return 0;
    // Holds the vertex shader followed by the pixel shader; each is checked against its own class
    // from the shader file access.
    case ClassId + 8:
    {
        CMwNodRef<CPlugFile> vsh = m_VertexShader;
        CMwNodRef<CPlugFile> psh = m_PixelShader;
        PlugArchiveRef(ar, vsh, files.m_VshClassId);
        PlugArchiveRef(ar, psh, files.m_PshClassId);
        if (!writing)
        {
            SetVertexShader(vsh.Get());
            SetPixelShader(psh.Get());
        }
        return 0;
    }
    case ClassId + 9:
        ArchiveModeChunk(ar, false);
        return 0;
    default:
        return CPlug::ArchiveChunk(ar, chunkId);
    }
}
