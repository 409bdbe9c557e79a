// CPlugShaderOld: the earlier all-in-one shader that older files still hold,
// stand-alone or inside older tree chunks. Every setting of the present
// shader classes in one object, with a mode choosing between five named maps
// ("MaterialMap") and a list of bitmap applys with explicit blend factors
// ("MultiTexApply"). It is never drawn: readers turn it into a present
// shader with ConvertToShader as soon as it is read.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwParamColor.h"
#include "plug/base/Plug.h"

class CFuncShader;
class CPlugBitmap;
class CPlugBitmapAddress;
class CPlugBitmapApply;
class CPlugFile;
class CPlugShader;
class CPlugTree;
class CPlugVisual;

class CPlugShaderOld : public CPlug
{
    MW_DECLARE_CLASS(CPlugShaderOld, 0x09046000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CPlug, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read}, {ClassId + 2, MwChunk_Read},
                  {ClassId + 3, MwChunk_Read}, {ClassId + 4, MwChunk_ReadWrite}, {ClassId + 5, MwChunk_Read},
                  {ClassId + 6, MwChunk_Read}, {ClassId + 7, MwChunk_ReadWrite},
                  {ClassId + 8, MwChunk_ReadWrite}, {ClassId + 9, MwChunk_ReadWrite})

public:
    enum EShaderMode : u32
    {
        ShaderMode_MultiTexApply = 0,
        ShaderMode_MaterialMap = 1,
        ShaderMode_Count = 2,
    };
    enum EFillMode : u32
    {
        FillMode_Solid = 0,
        FillMode_Wired = 1,
        FillMode_LineWired = 2,
        FillMode_Count = 3,
    };
    enum EMapSlot : u32
    {
        Map_Diffuse = 0,
        Map_Light = 1,
        Map_Bump = 2,
        Map_SelfIllum = 3,
        Map_Env = 4,
        MapCount = 5,
    };
    enum : u32
    {
        Member_UseAmbient = ClassId,
        Member_UseAmbientCV,
        Member_AmbientRGB,
        Member_UseDiffuse,
        Member_UseDiffuseCV,
        Member_DiffuseRGB,
        Member_DiffuseAlpha,
        Member_UseSpecular,
        Member_SpecularRGB,
        Member_SpecularExp,
        Member_UseEmissive,
        Member_UseEmissiveCV,
        Member_EmissiveRGB,
        Member_IsDoubleSided,
        Member_NormalizeNs,
        Member_FillMode,
        Member_WireRGB,
        Member_WireAlpha,
        Member_ShadowReceiver,
        Member_ProjectorReceiver,
        Member_StaticLighting,
        Member_BiasZ,
        Member_ShaderMode,
        Member_TexCoordCount,
        Member_IsFrameAdditive,
        Member_HasOpacityInVertexColors,
        Member_EnvMapTexOp,
        Member_IsTranslucentBlended,
        Member_BlendSrc,
        Member_BlendDst,
        Member_BitmapApplys,
        Member_HasOpacityInDiffuse,
        Member_HasShinynessInDiffuse,
        Member_MapDiffuse,
        Member_MapLight,
        Member_MapBump,
        Member_MapSelfIllum,
        Member_MapEnv,
        Member_VertexShader,
        Member_PixelShader,
        Member_FuncShader,
    };

    CPlugShaderOld();
    // Drops the applys and maps, releases the three shader references.
    ~CPlugShaderOld() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Raises TexCoordCount to what the layers of the mode use.
    void OnLoaded() override;

    // A new present shader (no reference yet) with this shader's settings: a
    // material shader for "MaterialMap", an apply shader otherwise.
    CPlugShader* ConvertToShader() const;

    // ---- Mode, layers and texture coordinates ----
    void SetShaderMode(u32 mode);
    void UpdateTexCoordCount();
    void UpdateTranslucency();
    u32 GetTexCoordCount() const;
    bool UsesVertexTangent() const;
    bool UsesVertexPointSize() const;
    u32 GetLayerCount() const;
    // The layer's name and address (null when none).
    void GetLayer(u32 index, CFastString& name, CPlugBitmapAddress*& address) const;
    void SetLayer(u32 index, CPlugBitmapApply* apply);

    // ---- Colours and switches (stored as given, no change reports) ----
    void SetColors(const f32 (&rgba)[4], bool ambient, bool diffuse);
    bool GetColors(f32 (&rgba)[4], bool& ambient, bool& diffuse) const;
    void SetVertexColorLighting(bool ambient, bool diffuse);
    void SetUseAmbientDiffuse(bool ambient, bool diffuse);
    void SetAmbient(bool useCV, const f32 (&rgb)[3]);
    void SetDiffuse(bool useCV, const f32 (&rgba)[4]);
    void SetSpecular(bool use, const f32 (&rgb)[3], f32 exponent);
    void SetEmissive(bool use, const f32 (&rgb)[3], bool useCV);
    void SetIsDoubleSided(bool on) { m_IsDoubleSided = on; }
    void SetNormalizeNs(bool on) { m_NormalizeNs = on; }
    void SetFillMode(u32 mode) { m_FillMode = mode; }
    void SetWire(const f32 (&rgba)[4]);
    void SetReceivers(bool shadow, bool projector);
    void SetHighlight(const f32 (&rgb)[3]);
    void ClearHighlight();
    // Above 16 is stored as 16, except 255.
    void SetBiasZ(u8 bias);
    void SetStaticLighting(bool on);

    // ---- Blend and applys ("MultiTexApply") ----
    void ResetBlend();
    void SetBlend(u32 src, u32 dst);
    CPlugBitmapApply* AddBitmapApply(CPlugBitmap* bitmap, u32 textureOp, s32 texCoordIndex);
    CPlugBitmapApply* AddBitmapApplyFrom(CPlugBitmapAddress* address, u32 textureOp);
    CPlugBitmapApply* AddBitmapApplyCopy(CPlugBitmapApply* apply);
    void RemoveBitmapApply(u32 index);
    void RemoveBitmapApplyOfBitmap(CPlugBitmap* bitmap);
    void RemoveAllBitmapApplys();

    // ---- Maps and map flags ("MaterialMap") ----
    CPlugBitmapAddress* SetMapBitmap(u32 slot, CPlugBitmap* bitmap, s32 texCoordIndex);
    void SetMapFrom(u32 slot, CPlugBitmapAddress* address);
    void ClearMap(u32 slot);
    void ClearMaps();
    u32 GetUsedMapCount() const;
    void SetIsFrameAdditive(bool on);
    void SetHasOpacityInVertexColors(bool on);
    void SetHasOpacityInDiffuse(bool on);
    void SetHasShinynessInDiffuse(bool on);
    void SetEnvMapTexOp(u32 op);
    void SetEnvMapReflection();
    void SetEnvMapNormalModulate();
    void SetEnvMapNormalAdd();
    void SetEnvMapWorldBlend();

    // ---- Shader files and function ----
    void SetVertexShader(CPlugFile* vsh);
    void SetPixelShader(CPlugFile* psh);
    void SetFuncShader(CFuncShader* func);

    // ---- Texture-coordinate sets of a tree's visual ----
    void AttachToTree(CPlugTree* tree);
    // Gives the layers that share a set of the visual one index each, in
    // order of first use, and reorders the visual's sets to match (the other
    // sets removed when asked, else detached); whether an index changed.
    bool CompactTexCoordSets(bool removeOthers);

    void CopyFromLegacy(const CPlugShaderOld& other);

    // ---- Access ----
    u32 GetShaderMode() const { return m_ShaderMode; }
    u8 GetBiasZ() const { return m_BiasZ; }
    u32 GetStoredTexCoordCount() const { return m_TexCoordCount; }
    bool IsTranslucentBlended() const { return m_IsTranslucentBlended != 0; }
    u32 GetBlendSrc() const { return m_SrcBlending; }
    u32 GetBlendDst() const { return m_DstBlending; }
    u32 GetBitmapApplyCount() const { return m_BitmapApplys.GetCount(); }
    CPlugBitmapApply* GetBitmapApply(u32 i) const { return m_BitmapApplys[i]; }
    CPlugBitmapAddress* GetMap(u32 slot) const { return slot < MapCount ? m_Maps[slot] : nullptr; }
    bool IsFrameAdditive() const { return m_IsFrameAdditive != 0; }
    bool HasOpacityInVertexColors() const { return m_HasOpacityInVertexColors != 0; }
    bool HasOpacityInDiffuse() const { return m_HasOpacityInDiffuse != 0; }
    bool HasShinynessInDiffuse() const { return m_HasShinynessInDiffuse != 0; }
    u32 GetEnvMapTexOp() const { return m_EnvMapTexOp; }
    const CExactArray<u32>& GetStaticLightingData() const { return m_StaticLightingData; }
    CExactArray<u32>& StaticLightingData() { return m_StaticLightingData; }
    CPlugFile* GetVertexShader() const { return m_VertexShader; }
    CPlugFile* GetPixelShader() const { return m_PixelShader; }
    CFuncShader* GetFuncShader() const { return m_FuncShader; }
    u32 GetFillMode() const { return m_FillMode; }
    bool GetStaticLighting() const { return m_StaticLighting != 0; }
    bool GetShadowReceiver() const { return m_ShadowReceiver != 0; }
    bool GetProjectorReceiver() const { return m_ProjectorReceiver != 0; }

private:
    // The address of a layer of the current mode (null when none).
    CPlugBitmapAddress* LayerAddress(u32 index) const;
    CPlugBitmapApply* AppendNewApply();
    // A map flag or the environment operation: "MaterialMap" first.
    void SetMapValue(u32& field, u32 value);
    // The colour record of chunks 0x09046006 and 0x09046007.
    void ArchiveColors(CClassicArchive& ar, bool withBiasZ);
    void ArchiveModeChunk(CClassicArchive& ar, bool old);
    void ReadApplys(CClassicArchive& ar);
    void ArchiveMapRef(CClassicArchive& ar, CPlugBitmapAddress*& map);
    u32 SetMapMember(u32 slot, CMwMemberPath* path, const void* value);
    u32 SetShaderMember(u32 id, CMwMemberPath* path, const void* value);

    u32 m_ShaderMode;
    u32 m_UseAmbient;
    u32 m_UseAmbientCV;
    SMwColor m_AmbientRGB;
    u32 m_UseDiffuse;
    u32 m_UseDiffuseCV;
    SMwColor m_DiffuseRGB;
    f32 m_DiffuseAlpha;
    u32 m_UseSpecular;
    SMwColor m_SpecularRGB;
    f32 m_SpecularExp;
    u32 m_UseEmissive;
    u32 m_UseEmissiveCV;
    SMwColor m_EmissiveRGB;
    SMwColor m_HighlightRGB;
    u32 m_IsDoubleSided;
    u32 m_NormalizeNs;
    u32 m_FillMode;
    SMwColor m_WireRGB;
    f32 m_WireAlpha;
    u32 m_ShadowReceiver;
    u32 m_ProjectorReceiver;
    u32 m_StaticLighting;
    u8 m_BiasZ;
    u32 m_TexCoordCount;
    u32 m_IsTranslucentBlended;
    u32 m_SrcBlending;
    u32 m_DstBlending;
    CExactArray<CPlugBitmapApply*> m_BitmapApplys; // owned (one reference each), no owner shader
    CPlugBitmapAddress* m_Maps[MapCount];          // counted, no owner shader
    u32 m_IsFrameAdditive;
    u32 m_HasOpacityInVertexColors;
    u32 m_HasOpacityInDiffuse;
    u32 m_HasShinynessInDiffuse;
    u32 m_EnvMapTexOp;
    CExactArray<u32> m_StaticLightingData;
    CPlugFile* m_VertexShader;           // counted
    CPlugFile* m_PixelShader;            // counted
    CFuncShader* m_FuncShader;           // counted
    CPlugTree* m_Tree;                   // not held
    CMwNodRef<CPlugVisual> m_TreeVisual; // held while attached
    // The older mode chunk's shininess and opacity references: only their
    // presence counts; held so that they are let go with the shader rather
    // than left behind by the load.
    CMwNodRef<CPlugBitmapAddress> m_OldFlagMaps[2];
};
