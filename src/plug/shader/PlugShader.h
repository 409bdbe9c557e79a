// CPlugShader: the abstract base of every material. One 32-bit flag word
// (fill mode, depth bias, culling, receivers, static lighting, translucency,
// change bits, draw order, fog), an ordered list of owned render passes with
// their vertex and pixel shaders, an optional animated function, an optional
// overlay for the solid-plus-wire fill mode, the light-map quality and the
// number of texture-coordinate sets its maps need. The concrete classes add
// named texture maps through the map operations.
//
// The renderer installs a class-wide change hook and the highest pixel-shader
// version of the device: a shader reports a change once per transition of
// IsChanged from 0 to 1, and the version decides which passes are drawn.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "plug/base/Plug.h"
#include "plug/shader/PlugShaderEnums.h"

class CFuncShader;
class CPlugBitmap;
class CPlugBitmapAddress;
class CPlugBitmapApply;
class CPlugFile;
class CPlugShaderPass;

class CPlugShader : public CPlug
{
    MW_DECLARE_CLASS(CPlugShader, 0x09002000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CPlug, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_Read}, {ClassId + 3, MwChunk_Read}, {ClassId + 4, MwChunk_Read},
                  {ClassId + 5, MwChunk_Read}, {ClassId + 6, MwChunk_Read}, {ClassId + 7, MwChunk_ReadWrite},
                  {ClassId + 8, MwChunk_Read}, {ClassId + 9, MwChunk_Read}, {ClassId + 10, MwChunk_Read})

public:
    // Fill modes.
    enum EFillMode : u32
    {
        FillMode_Solid = 0,
        FillMode_Wired = 1,
        FillMode_LineWired = 2,
        FillMode_SolidWired = 3,
    };
    // Draw-order positions.
    enum ESortPosition : u32
    {
        SortPosition_Beginning = 0,
        SortPosition_BetweenOpaqTrans = 1,
        SortPosition_Ending = 2,
    };
    // The flag word.
    enum : u32
    {
        Flags_FillMode = 0x3,
        Flags_BiasShift = 2,
        Flags_Bias = 0x1Fu << Flags_BiasShift,
        Flag_IsTranslucentBlended = 1u << 7,
        Flag_UsesVertexDiffuse = 1u << 8,
        Flag_UsesVertexTangent = 1u << 9,
        Flag_UsesVertexPointSize = 1u << 10,
        Flags_VertexInputs = 0x7u << 8,
        Flag_IsDoubleSided = 1u << 11,
        Flag_ShadowReceiver = 1u << 12,
        Flag_ProjectorReceiver = 1u << 13,
        Flag_StaticLighting = 1u << 14,
        Flag_IsChanged = 1u << 15,
        Flag_IsValueChanged = 1u << 16,
        Flag_SortCustom = 1u << 17,
        Flags_SortIndexShift = 18,
        Flags_SortIndex = 0x3Fu << Flags_SortIndexShift,
        Flags_SortPositionShift = 24,
        Flags_SortPosition = 0x3u << Flags_SortPositionShift,
        Flag_SortZTest = 1u << 26,
        Flag_SortZWrite = 1u << 27,
        Flag_IsFogEyeZEnable = 1u << 28,
        Flag_IsFogPlaneEnable = 1u << 29,
        Flags_Unused = 0xC0000000u,
        DefaultFlags = 0x3C01F000,
    };
    enum : u32
    {
        Member_IsDoubleSided = ClassId,
        Member_BiasZ,
        Member_FillMode,
        Member_ShadowReceiver,
        Member_ProjectorReceiver,
        Member_StaticLighting,
        Member_IsTranslucentBlended,
        Member_IsFogEyeZEnable,
        Member_IsFogPlaneEnable,
        Member_TexCoordCount,
        Member_LightMapQuality,
        Member_FuncShader,
        Member_Passes,
        Member_SolidWiredApply,
        Member_SortCustom,
        Member_SortPosition,
        Member_SortIndex,
        Member_SortZTest,
        Member_SortZWrite,
    };
    // Built-in files the shaders use.
    static constexpr u32 SystemFile_SolidWiredBitmap = 4;

    // The renderer's change callback, called with (context, shader).
    struct SChangedHook
    {
        void (*m_Callback)(void* context, CPlugShader* shader) = nullptr;
        void* m_Context = nullptr;
    };
    static SChangedHook s_ChangedHook;
    // Major * 256 + minor of the device's pixel shaders; 0 until set.
    static u32 s_MaxPixelShaderVersion;

    CPlugShader();
    // Releases the function, drops the overlay and every pass.
    ~CPlugShader() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void OnLoaded() override;

    // ---- Operations of the materials, in this order ----
    virtual u32 IsApplyShader() const;
    virtual u32 GetMapCount() const = 0;
    virtual u32 GetUsedMapCount() const = 0;
    virtual void GetMapName(u32 index, CFastString& out) const = 0;
    virtual CPlugBitmapAddress* GetMap(u32 index) const = 0;
    virtual void SetMap(u32 index, CPlugBitmapAddress* address) = 0;
    virtual void ClearMaps() = 0;
    virtual u32 GetBitmapAddressCount() const = 0;
    virtual CPlugBitmapAddress* GetBitmapAddress(u32 index) const = 0;
    virtual s32 FindMap(const CPlugBitmapAddress* address) const = 0;
    virtual CPlugBitmapAddress* GetSlotBitmapAddress(u32 index) const = 0;
    // Base: translucent shaders keep fog only with ("SrcAlpha", "1-SrcAlpha").
    virtual void UpdateTranslucency();
    virtual void GetBlendFactors(u32& src, u32& dst) const;
    virtual u32 CanSetPassVertexShader(u32 index, CPlugFile* vsh);
    virtual u32 CanSetPassPixelShader(u32 index, CPlugFile* psh);

    // ---- Change reporting ----
    void SetDirty(bool changed, bool valueChanged);

    // ---- Flag setters ----
    void SetIsDoubleSided(bool on);
    void SetBiasZ(u32 bias);
    void SetFillMode(u32 mode);
    void SetReceivers(bool shadow, bool projector);
    void SetStaticLighting(bool on);
    void SetSortParams(bool custom, u32 position, u32 index, bool zTest, bool zWrite);
    void SetFogEnables(bool eyeZ, bool plane);
    void SetHasSolidWiredApply(bool on);
    void SetFuncShader(CFuncShader* func);

    // ---- Passes ----
    void SetPassVertexShader(u32 index, CPlugFile* vsh);
    void SetPassPixelShader(u32 index, CPlugFile* psh);
    void DeleteAllPasses();
    u32 GetSupportedPassCount() const;
    CPlugShaderPass* GetSupportedPass(u32 index) const;
    void UpdateTexCoordIndexes();
    void UpdateVertexInputFlags();

    // ---- Maps by name ----
    s32 FindMapByName(const char* text) const;
    CPlugBitmapAddress* GetMapByName(const char* text) const;

    // ---- Effect values of a map (a key and four floats the renderer reads) ----
    // Sets the key's four floats on the map at the index, adding the value
    // when the map has none of that key; a change marks the shader changed.
    // False (nothing done) when the shader has no map there.
    bool SetMapFxValue(u32 mapIndex, u32 key, const f32 (&values)[4]);
    // Removes the key's value from the map at the index; false when the map
    // or the value is missing.
    bool RemoveMapFxValue(u32 mapIndex, u32 key);
    // A copy (count 0) sharing this shader's bitmaps; null when none was made.
    CPlugShader* DuplicateSharingBitmaps();

    // ---- Access ----
    u32 GetShaderFlags() const { return m_ShaderFlags; }
    bool HasFlag(u32 flag) const { return (m_ShaderFlags & flag) != 0; }
    u32 GetFillMode() const { return m_ShaderFlags & Flags_FillMode; }
    u32 GetBiasZ() const { return (m_ShaderFlags & Flags_Bias) >> Flags_BiasShift; }
    u32 GetSortIndex() const { return (m_ShaderFlags & Flags_SortIndex) >> Flags_SortIndexShift; }
    u32 GetSortPosition() const { return (m_ShaderFlags & Flags_SortPosition) >> Flags_SortPositionShift; }
    bool IsTranslucentBlended() const { return HasFlag(Flag_IsTranslucentBlended); }
    f32 GetLightMapQuality() const { return m_LightMapQuality; }
    u32 GetTexCoordCount() const { return m_NeededTexCoordCount; }
    u32 GetPassCount() const { return m_Passes.GetCount(); }
    CPlugShaderPass* GetPass(u32 i) const { return m_Passes[i]; }
    CFuncShader* GetFuncShader() const { return m_FuncShader; }
    CPlugBitmapApply* GetSolidWiredApply() const { return m_SolidWiredApply; }
    void* GetRendererData() const { return m_RendererData; }
    void SetRendererData(void* data) { m_RendererData = data; }

protected:
    void SetFlag(u32 flag, bool on);
    void SetTranslucentBlended(bool on);
    // The bits that an after-load or after-transfer adjustment gives.
    void AdjustLoadedFlags();
    void SetTexCoordCount(u32 count) { m_NeededTexCoordCount = count; }
    // Takes an owned texture stage read from a file into its slot: refused
    // (null kept, a log line) when another shader or slot owns it already.
    bool AdoptOwned(CPlugBitmapAddress* address);
    // An owned texture stage through a chunk: written as a node reference;
    // read after dropping the current one, typed and adopted as above.
    void ArchiveOwnedAddress(CClassicArchive& ar, CPlugBitmapAddress*& slot);
    // A new texture stage owned by this shader in an empty slot.
    CPlugBitmapAddress* NewOwnedAddress(CPlugBitmapAddress*& slot, CPlugBitmap* bitmap, s32 texCoordIndex);
    // The settings of the given address in the slot's own address (made
    // from its bitmap and index when the slot is empty); null drops it.
    void SetOwnedAddressFrom(CPlugBitmapAddress*& slot, CPlugBitmapAddress* given);
    // Drops an owned texture stage (its owner cleared, its reference released).
    template <class T>
    static void DropOwned(T*& slot)
    {
        if (slot)
            slot->SetOwnerShader(nullptr);
        MwStoreRef(slot, nullptr);
    }
    void ArchiveFlagWord(CClassicArchive& ar);

private:
    void DeletePass(u32 index);
    void DeletePassIfEmpty(u32 index);
    CPlugShaderPass* AppendPass(CPlugShaderPass* pass);
    CPlugShaderPass* PassToSet(u32 index, bool fileGiven, bool allowed);
    void ReadOldFlags2005(CClassicArchive& ar);
    void ReadOldFlags2008(CClassicArchive& ar);
    void ReadOldFlags2009(CClassicArchive& ar);
    void ArchivePassesChunk(CClassicArchive& ar);
    // The supported passes: index-th of the group, or the group's size.
    CPlugShaderPass* WalkSupportedPasses(u32 wanted, u32* count) const;
    u32 SetPassesElement(CMwMemberPath* path, const void* value);

    void* m_RendererData; // the renderer's
    f32 m_LightMapQuality;
    u32 m_ShaderFlags;
    u32 m_NeededTexCoordCount;
    CExactArray<CPlugShaderPass*> m_Passes; // owned (one reference each)
    CFuncShader* m_FuncShader;              // counted
    CPlugBitmapApply* m_SolidWiredApply;    // owned (one reference)
};
